// Mixer costs: one 512-frame block through the heaviest chain (two pitch shifters at FFT 4096,
// echo, reverb and the analyser on a 48 kHz mono clip), each unit alone on the same block size,
// and offline rendering of a 60 s clip. Target: a block costs under 1 % of the 10.67 ms it
// plays for.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "VoiceSignal.h"
#include "mixer/Mixer.h"
#include "mixer/core/SoundLoader.h"
#include "mixer/dsp/EchoUnit.h"
#include "mixer/dsp/FftAnalyserUnit.h"
#include "mixer/dsp/FlangeUnit.h"
#include "mixer/dsp/PitchShiftUnit.h"
#include "mixer/dsp/SfxReverbUnit.h"

using namespace mixer;

namespace {

const std::string CLIP = std::string(CHIRP_FIXTURES_DIR) + "/speech_60s_48k.wav";

struct Offline {
    System sys;
    ChannelGroup group;
    Sound sound;
    Channel channel;

    explicit Offline(unsigned block) {
        System::Create(sys);
        sys.SetSoftwareFormat(48000, SpeakerMode::Mono, 0);
        sys.SetOutput(OutputType::NoSoundNrt);
        sys.SetDSPBufferSize(block, 4);
        sys.Init(32, INIT_THREAD_UNSAFE, nullptr);
        sys.CreateChannelGroup("1000", group);
        sys.CreateSound(CLIP, MODE_CREATE_SAMPLE | MODE_LOOP_NORMAL, sound);
    }
    ~Offline() { sys.Release(); }
    DSP Add(DspType type) {
        DSP d;
        sys.CreateDSPByType(type, d);
        group.AddDSP(ChannelGroup::DSP_HEAD, d);
        return d;
    }
    void Play(float factor) {
        sys.PlaySound(sound, group, true, channel);
        channel.SetFrequency(48000.0f * factor);
        channel.SetPaused(false);
    }
};

void BM_HeavyChainBlock512(benchmark::State& state) {
    Offline m(512);
    DSP fft = m.Add(DspType::Fft);
    fft.SetParameterInt(FFT_WINDOWSIZE, 4096);
    fft.SetParameterInt(FFT_WINDOWTYPE, FFT_WINDOW_BLACKMANHARRIS);
    for (float pitch : {2.0f, 0.6f}) {
        DSP p = m.Add(DspType::PitchShift);
        p.SetParameterFloat(PITCHSHIFT_PITCH, pitch);
        p.SetParameterFloat(PITCHSHIFT_FFTSIZE, 4096);
        p.SetParameterFloat(PITCHSHIFT_OVERLAP, 4);
    }
    DSP reverb = m.Add(DspType::SfxReverb);
    const float r[13] = {4500, 20, 40, 5000, 50, 100, 100, 250, 0, 20000, 100, -6, 0};
    for (int i = 0; i < 13; ++i) reverb.SetParameterFloat(i, r[i]);
    DSP echo = m.Add(DspType::Echo);
    echo.SetParameterFloat(ECHO_DELAY, 450);
    echo.SetParameterFloat(ECHO_FEEDBACK, 50);
    echo.SetParameterFloat(ECHO_WETLEVEL, -60);
    m.Play(0.75f);
    for (int i = 0; i < 50; ++i) m.sys.Update();  // past the start-up
    for (auto _ : state) m.sys.Update();          // one block per Update without a clock
    const double blockSeconds = 512.0 / 48000.0;
    state.counters["block_us"] =
        benchmark::Counter(static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime_share_pct"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * blockSeconds / 100.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_HeavyChainBlock512)->Unit(benchmark::kMicrosecond);

// ---- One unit, one 512-frame mono block at 48 kHz ------------------------------------------

constexpr int RATE = 48000;
constexpr int BLOCK = 512;

const std::vector<float>& Voice() {
    static const std::vector<float> v = VoiceSignal(RATE, 1);
    return v;
}

// Renders blocks through the unit; reports the block's cost and its share of real time.
void RunUnit(benchmark::State& state, mixer::dsp::DspUnit& unit) {
    const auto& voice = Voice();
    std::vector<float> out(BLOCK);
    size_t at = 0;
    auto next = [&] {
        unit.Render(&voice[at], out.data(), BLOCK, 1);
        at += BLOCK;
        if (at + BLOCK > voice.size()) at = 0;
    };
    for (int i = 0; i < 40; ++i) next();  // past the start-up
    for (auto _ : state) {
        next();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["realtime_share_pct"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * BLOCK / RATE / 100.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Pitch 2 (the helium voices) and 0.6 (the deep ones) at each FFT size in use.
void BM_UnitPitchShift(benchmark::State& state) {
    mixer::dsp::PitchShiftUnit unit(RATE, BLOCK);
    unit.SetFloat(PITCHSHIFT_PITCH, static_cast<float>(state.range(1)) / 100.0f);
    unit.SetFloat(PITCHSHIFT_FFTSIZE, static_cast<float>(state.range(0)));
    unit.SetFloat(PITCHSHIFT_OVERLAP, 4);
    RunUnit(state, unit);
}
BENCHMARK(BM_UnitPitchShift)
    ->ArgsProduct({{1024, 2048, 4096}, {200, 60}})
    ->ArgNames({"fft", "pitch_pct"})
    ->Unit(benchmark::kMicrosecond);

void BM_UnitSfxReverb(benchmark::State& state) {
    mixer::dsp::SfxReverbUnit unit(RATE, BLOCK);
    const float r[13] = {4500, 20, 40, 5000, 50, 100, 100, 250, 0, 20000, 100, -6, 0};
    for (int i = 0; i < 13; ++i) unit.SetFloat(i, r[i]);
    RunUnit(state, unit);
}
BENCHMARK(BM_UnitSfxReverb)->Unit(benchmark::kMicrosecond);

void BM_UnitEcho(benchmark::State& state) {
    mixer::dsp::EchoUnit unit(RATE, BLOCK);
    unit.SetFloat(ECHO_DELAY, 450);
    unit.SetFloat(ECHO_FEEDBACK, 50);
    RunUnit(state, unit);
}
BENCHMARK(BM_UnitEcho)->Unit(benchmark::kMicrosecond);

void BM_UnitFlange(benchmark::State& state) {
    mixer::dsp::FlangeUnit unit(RATE, BLOCK);
    unit.SetFloat(FLANGE_MIX, 100);
    unit.SetFloat(FLANGE_DEPTH, 0.75f);
    unit.SetFloat(FLANGE_RATE, 0.1f);
    RunUnit(state, unit);
}
BENCHMARK(BM_UnitFlange)->Unit(benchmark::kMicrosecond);

// The analyser's mixer-thread share (it stores the block in its ring) at each window size;
// second argument 1: the mixer runs on the reader's thread (an offline render), plain copies.
void BM_UnitFftAnalyser(benchmark::State& state) {
    mixer::dsp::FftAnalyserUnit unit(RATE, BLOCK, 1, state.range(1) != 0);
    unit.SetInt(FFT_WINDOWSIZE, static_cast<int>(state.range(0)));
    unit.SetInt(FFT_WINDOWTYPE, FFT_WINDOW_BLACKMANHARRIS);
    RunUnit(state, unit);
}
BENCHMARK(BM_UnitFftAnalyser)
    ->ArgsProduct({{1024, 4096, 16384}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// The analyser's API-thread share: reading the spectrum after each block transforms it.
void BM_FftAnalyserBlockAndRead(benchmark::State& state) {
    mixer::dsp::FftAnalyserUnit unit(RATE, BLOCK, 1);
    unit.SetInt(FFT_WINDOWSIZE, static_cast<int>(state.range(0)));
    unit.SetInt(FFT_WINDOWTYPE, FFT_WINDOW_BLACKMANHARRIS);
    const auto& voice = Voice();
    std::vector<float> out(BLOCK);
    size_t at = 0;
    for (auto _ : state) {
        unit.Render(&voice[at], out.data(), BLOCK, 1);
        at = at + 2 * BLOCK > voice.size() ? 0 : at + BLOCK;
        const void* data = nullptr;
        unit.GetData(FFT_SPECTRUMDATA, &data, nullptr);
        benchmark::DoNotOptimize(data);
    }
}
BENCHMARK(BM_FftAnalyserBlockAndRead)
    ->Arg(1024)
    ->Arg(4096)
    ->Arg(16384)
    ->Unit(benchmark::kMicrosecond);

// Whole 60 s clip rendered offline; reports the speed as a multiple of real time.
void BM_OfflineRender60s(benchmark::State& state) {
    const bool withChain = state.range(0) != 0;
    for (auto _ : state) {
        Offline m(1024);
        if (withChain) {
            DSP p = m.Add(DspType::PitchShift);
            p.SetParameterFloat(PITCHSHIFT_PITCH, 2.0f);
            p.SetParameterFloat(PITCHSHIFT_FFTSIZE, 2048);
        }
        m.Play(1.0f);
        m.channel.SetLoopCount(0);
        bool playing = true;
        while (playing) {
            m.sys.Update();
            m.sys.IsAnyChannelPlaying(playing);
        }
    }
    state.counters["x_realtime"] = benchmark::Counter(
        60.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OfflineRender60s)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Decoding the 60 s clip (16-bit mono) into a fresh buffer, as a render's set-up does: the read,
// the page faults of 11.5 MB of new floats and the conversion.
void BM_LoadClip60s(benchmark::State& state) {
    for (auto _ : state) {
        detail::SoundData data;
        if (SoundLoader::LoadFile(CLIP, data) != Result::Ok) state.SkipWithError("no clip");
        benchmark::DoNotOptimize(data.samples.data());
    }
}
BENCHMARK(BM_LoadClip60s)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
