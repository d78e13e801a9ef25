// Voice effect costs.
//
//   BM_EffectRender/<Name>  the offline render of the 60 s speech clip through one effect, as
//                           chirppuppet-fx does it (frames of 1/60 s, tail until the chain is
//                           removed); "x_realtime" = seconds of clip rendered per second.
//   BM_EffectStream/<Name>  the same render streamed to a sink, as the tool writes its file.
//   BM_OverlordBlock        the mixer's cost of one 512-sample block (48 kHz mono) through the
//                           heaviest chain, "Overlord", built with the same units and values.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/audio/effects/EffectRenderer.h"
#include "framework/logging/Logger.h"
#include "mixer/Mixer.h"

namespace {

const std::string SPEECH_60S = std::string(CHIRP_FIXTURES_DIR) + "/speech_60s_48k.wav";

void BM_EffectRender(benchmark::State& state, std::string effect) {
    Wendor::Logger::active = false;
    double clipSeconds = 0, renderedSeconds = 0;
    for (auto _ : state) {
        EffectRenderer::Output out;
        std::string error;
        if (!EffectRenderer::Render(SPEECH_60S, effect, -1, out, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        clipSeconds = out.clipLengthMs / 1000.0;
        renderedSeconds = static_cast<double>(out.samples.size()) / out.sampleRate;
        benchmark::DoNotOptimize(out.samples.data());
    }
    state.counters["x_realtime"] =
        benchmark::Counter(clipSeconds, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["rendered_s"] = renderedSeconds;
}

// The same render streamed, as chirppuppet-fx runs it, to a sink that only keeps the peak: no
// buffer of the render's length.
void BM_EffectStream(benchmark::State& state, std::string effect) {
    Wendor::Logger::active = false;
    double clipSeconds = 0;
    for (auto _ : state) {
        EffectRenderer::Output out;
        std::string error;
        float peak = 0;
        const EffectRenderer::Sink sink = [&peak](const float* s, size_t n) {
            for (size_t i = 0; i < n; ++i) peak = std::max(peak, s[i]);
            return true;
        };
        if (!EffectRenderer::Render(SPEECH_60S, effect, -1, sink, out, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        clipSeconds = out.clipLengthMs / 1000.0;
        benchmark::DoNotOptimize(peak);
    }
    state.counters["x_realtime"] =
        benchmark::Counter(clipSeconds, benchmark::Counter::kIsIterationInvariantRate);
}

const bool registered = [] {
    for (const std::string& name : EffectRenderer::EffectNames()) {
        benchmark::RegisterBenchmark(("BM_EffectRender/" + name).c_str(), BM_EffectRender, name)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(2);
        benchmark::RegisterBenchmark(("BM_EffectStream/" + name).c_str(), BM_EffectStream, name)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(2);
    }
    return true;
}();

// The mixer alone: one Update of a clock-less non-real-time system mixes exactly one block.
void BM_OverlordBlock(benchmark::State& state) {
    constexpr unsigned int BLOCK = 512;
    mixer::System::SetOutputOverride(mixer::OutputType::NoSoundNrt);
    mixer::System system;
    mixer::System::Create(system);
    system.SetSoftwareFormat(48000, mixer::SpeakerMode::Mono, 0);
    system.SetDSPBufferSize(BLOCK, 4);
    system.Init(32, mixer::INIT_THREAD_UNSAFE, nullptr);
    mixer::ChannelGroup group;
    system.CreateChannelGroup("1000", group);
    mixer::Sound sound;
    if (system.CreateSound(SPEECH_60S, mixer::MODE_CREATE_SAMPLE | mixer::MODE_LOOP_NORMAL,
                           sound) != mixer::Result::Ok) {
        state.SkipWithError("cannot load the speech clip");
        return;
    }
    mixer::Channel channel;
    system.PlaySound(sound, group, false, channel);  // loops for as long as the benchmark runs
    channel.SetFrequency(48000.0f * 0.75f);
    const auto add = [&](mixer::DspType type, std::vector<float> values) {
        mixer::DSP dsp;
        system.CreateDSPByType(type, dsp);
        group.AddDSP(mixer::ChannelGroup::DSP_HEAD, dsp);
        for (size_t i = 0; i < values.size(); ++i)
            dsp.SetParameterFloat(static_cast<int>(i), values[i]);
        return dsp;
    };
    const mixer::DSP fft = add(mixer::DspType::Fft, {});
    fft.SetParameterInt(mixer::FFT_WINDOWSIZE, 4096);
    fft.SetParameterInt(mixer::FFT_WINDOWTYPE, mixer::FFT_WINDOW_BLACKMANHARRIS);
    add(mixer::DspType::PitchShift, {1.0f, 256, 4, 0});
    add(mixer::DspType::SfxReverb, {4500, 20, 40, 5000, 50, 100, 100, 250, 0, 20000, 100, -6, 0});
    add(mixer::DspType::Echo, {450, 50, 0, -60});
    const mixer::DSP pitch = [&] {
        mixer::DSP d;
        group.GetDSP(2, d);  // head = echo, 1 = reverb, 2 = pitch shifter
        return d;
    }();
    int64_t blocks = 0;
    for (auto _ : state) {
        // The warble of the effect: a new pitch every 1/15 s, about every 6 blocks.
        if (blocks % 6 == 0)
            pitch.SetParameterFloat(mixer::PITCHSHIFT_PITCH, (blocks / 6) % 2 ? 0.85f : 0.95f);
        system.Update();
        ++blocks;
    }
    state.counters["blocks_per_s"] =
        benchmark::Counter(static_cast<double>(blocks), benchmark::Counter::kIsRate);
    state.counters["cpu_share"] =
        benchmark::Counter(static_cast<double>(blocks) * BLOCK / 48000.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    system.Release();
    mixer::System::SetOutputOverride(mixer::OutputType::AutoDetect);
}
BENCHMARK(BM_OverlordBlock)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
