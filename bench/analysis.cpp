// Voice analysis and recording costs: one reduction of a 2048-band spectrum, one frame of the
// recorder (microphone delivery, conversion and file write, monitor player), one frame of the
// analyser's main-loop half with its worker round trip. Each frame benchmark also reports the
// heap allocations per frame ("allocs_per_frame"), which must be 0.
#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "app/audio/AudioAnalyzer.h"
#include "app/audio/AudioPlayerComponent.h"
#include "app/audio/AudioRecorder.h"
#include "app/audio/VoiceAnalyzer.h"
#include "engine/audio/AudioPlayer.h"
#include "engine/audio/Microphone.h"
#include "engine/audio/SpectrumAnalyzer.h"
#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "framework/logging/Logger.h"

#include "AllocationCounter.h"

using benchcount::allocations;

namespace {

const std::string SPEECH = std::string(CHIRP_FIXTURES_DIR) + "/speech_60s_48k.wav";

// The spectrum of half a second into the speech (a vowel), as the player would hand it out.
std::vector<float> SpeechSpectrum() {
    SF_INFO info{};
    SNDFILE* f = sf_open(SPEECH.c_str(), SFM_READ, &info);
    std::vector<float> samples(4096, 0.0f);
    if (f) {
        sf_seek(f, info.samplerate / 2, SEEK_SET);
        sf_readf_float(f, samples.data(), 4096);
        sf_close(f);
    }
    engine::SpectrumAnalyzer analyzer(2048);
    std::vector<float> spectrum(2048);
    analyzer.Compute(samples.data(), spectrum.data());
    return spectrum;
}

void BM_SpectrumReduction(benchmark::State& state) {
    const std::vector<float> spectrum = SpeechSpectrum();
    for (auto _ : state) {
        AudioAnalyzer::Result r = AudioAnalyzer::Reduce(spectrum.data(), 2048, 48000, 100, 3000);
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations() * 2048);
}
BENCHMARK(BM_SpectrumReduction);

struct FrameClock {
    FrameClock() {
        Wendor::Logger::active = false;
        engine::Time::Reset();
        engine::Time::SetFixedDelta(1.0f / 60.0f);
        engine::AudioPlayer::SetDefaultOutput(engine::AudioPlayer::Output::FrameClock);
    }
    ~FrameClock() { engine::Time::SetFixedDelta(0.0f); }
};

// One 60 fps frame of a recording in progress at 48000 Hz: 800 samples converted and written,
// the monitor player rendered and nudged.
void BM_RecorderFrame(benchmark::State& state) {
    FrameClock clock;
    if (!engine::Microphone::SetVirtualInput(SPEECH)) {
        state.SkipWithError("no speech fixture");
        return;
    }
    const auto dir = std::filesystem::temp_directory_path() / "chirp_bench_recorder";
    std::filesystem::create_directories(dir);
    {
        engine::World world;
        world.AddSystem(
            engine::FramePhase::Input, [] { engine::Microphone::Pump(); }, 100);
        engine::Node* node = engine::Node::Create("AudioRecorder");
        node->AddComponent<AudioPlayerComponent>()->player().SetVolume(0.0f);
        auto* recorder = node->AddComponent<AudioRecorder>();
        world.Step();
        recorder->StartRecording((dir / "record.wav").string());
        for (int i = 0; i < 10; ++i) world.Step();  // monitor started, buffers grown
        const long long before = allocations.load();
        long long frames = 0;
        for (auto _ : state) {
            world.Step();
            ++frames;
            // The 2 s buffer is 120 frames; a run of 5 minutes is a full-length recording.
            if (frames % 18000 == 0) {
                state.PauseTiming();
                recorder->StartRecording((dir / "record.wav").string());
                state.ResumeTiming();
            }
        }
        state.counters["allocs_per_frame"] =
            static_cast<double>(allocations.load() - before) / static_cast<double>(frames);
        recorder->StopRecording();
    }
    engine::Microphone::ClearVirtualInput();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_RecorderFrame)->Unit(benchmark::kMicrosecond);

class StillSource : public ISpectrumDataSource {
public:
    StillSource() : spectrum(SpeechSpectrum()) {}
    const float* GetSpectrumData() override { return spectrum.data(); }
    int GetSamplingFrequency() override { return 48000; }
    float GetFrequencyFactor() override { return 1.0f; }
    std::vector<float> spectrum;
};

// One frame of the analyser: hand-over, worker reduction, talk level.
void BM_AnalyzerFrame(benchmark::State& state) {
    FrameClock clock;
    StillSource source;
    {
        engine::World world;
        auto* voice = engine::Node::Create("VoiceAnalyzer")->AddComponent<VoiceAnalyzer>();
        world.Step();
        voice->spectrumDataSource = &source;
        voice->waitForReduction = true;  // the frame includes the worker's reduction
        voice->Execute();
        for (int i = 0; i < 10; ++i) world.Step();
        const long long before = allocations.load();
        long long frames = 0;
        for (auto _ : state) {
            world.Step();
            ++frames;
        }
        state.counters["allocs_per_frame"] =
            static_cast<double>(allocations.load() - before) / static_cast<double>(frames);
        state.counters["talk_level"] = voice->GetTalkLevel();
        voice->Cancel(false);
    }
}
BENCHMARK(BM_AnalyzerFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
