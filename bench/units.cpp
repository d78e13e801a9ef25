// Per-block cost of the delay-line units as the voice chains use them: one 512-frame block at
// 48 kHz, mono (the renderer) and stereo (live mixing), for each echo delay and flange setting
// a chain asks for. A unit's block should cost a small fraction of a microsecond per frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "VoiceSignal.h"
#include "mixer/dsp/EchoUnit.h"
#include "mixer/dsp/FlangeUnit.h"

using namespace mixer;

namespace {

constexpr int RATE = 48000;
constexpr int BLOCK = 512;

std::vector<float> Voice(int channels) { return VoiceSignal(RATE, channels); }

void RunUnit(benchmark::State& state, dsp::DspUnit& unit, int channels) {
    const auto voice = Voice(channels);
    const size_t step = static_cast<size_t>(BLOCK) * channels;
    std::vector<float> out(step);
    size_t at = 0;
    auto next = [&] {
        unit.Render(&voice[at], out.data(), BLOCK, channels);
        at += step;
        if (at + step > voice.size()) at = 0;
    };
    for (int i = 0; i < 40; ++i) next();  // past the start-up
    for (auto _ : state) {
        next();
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_frame"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * BLOCK * 1e-9,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Echo at the delays the chains use (5 ms under a flange, 12, 450 ms) by channel count.
void BM_Echo(benchmark::State& state) {
    dsp::EchoUnit unit(RATE, BLOCK);
    unit.SetFloat(ECHO_DELAY, static_cast<float>(state.range(0)));
    unit.SetFloat(ECHO_FEEDBACK, 50);
    unit.SetFloat(ECHO_WETLEVEL, -5);
    RunUnit(state, unit, static_cast<int>(state.range(1)));
}
BENCHMARK(BM_Echo)
    ->ArgsProduct({{5, 12, 450}, {1, 2}})
    ->ArgNames({"delay_ms", "channels"})
    ->Unit(benchmark::kMicrosecond);

// Flange at the chains' slow sweep and a fast one, full and half depth, by channel count.
void BM_Flange(benchmark::State& state) {
    dsp::FlangeUnit unit(RATE, BLOCK);
    unit.SetFloat(FLANGE_MIX, 100);
    unit.SetFloat(FLANGE_DEPTH, static_cast<float>(state.range(1)) / 100.0f);
    unit.SetFloat(FLANGE_RATE, static_cast<float>(state.range(0)) / 10.0f);
    RunUnit(state, unit, static_cast<int>(state.range(2)));
}
BENCHMARK(BM_Flange)
    ->ArgsProduct({{1, 50}, {75, 100}, {1, 2}})
    ->ArgNames({"rate_dHz", "depth_pct", "channels"})
    ->Unit(benchmark::kMicrosecond);

// A parameter change every block (an automated sweep rate): the reconfiguring must stay cheap.
void BM_FlangeRetuned(benchmark::State& state) {
    dsp::FlangeUnit unit(RATE, BLOCK);
    unit.SetFloat(FLANGE_MIX, 50);
    const auto voice = Voice(1);
    std::vector<float> out(BLOCK);
    size_t at = 0;
    int n = 0;
    for (auto _ : state) {
        unit.SetFloat(FLANGE_RATE, 0.1f + 0.01f * static_cast<float>(n++ % 100));
        unit.Render(&voice[at], out.data(), BLOCK, 1);
        at = at + 2 * BLOCK > voice.size() ? 0 : at + BLOCK;
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FlangeRetuned)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
