// Resampler cost per output sample: 512-frame blocks of a 10 s mono clip at the playback ratios
// the voice effects use (slower, faster, a 2:1 speed-up, backwards) and with a rate that glides
// every block. Reported as ns per output sample (the "ns/sample" counter).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "mixer/core/Resampler.h"

using mixer::detail::Resampler;

namespace {

constexpr int BLOCK = 512;
constexpr int64_t FRAMES = 480000;

const std::vector<float>& Clip() {
    static const std::vector<float> clip = [] {
        std::vector<float> x(FRAMES);
        uint32_t noise = 12345;
        for (int64_t i = 0; i < FRAMES; ++i) {
            noise = noise * 1664525u + 1013904223u;
            const double t = static_cast<double>(i) / 48000.0;
            x[static_cast<size_t>(i)] = static_cast<float>(
                0.3 * std::sin(2 * 3.14159265358979 * 220 * t) +
                0.2 * std::sin(2 * 3.14159265358979 * 3100 * t) +
                0.1 * (static_cast<double>(noise >> 8) / (1 << 24) - 0.5));
        }
        return x;
    }();
    return clip;
}

// Plays the clip block by block at `from`, gliding towards `to` and back when they differ.
void Play(benchmark::State& state, double from, double to) {
    const std::vector<float>& clip = Clip();
    Resampler::Warm();
    Resampler::Prepare(from);
    Resampler::Prepare(to);
    const Resampler::Level& level = Resampler::For(std::max(std::abs(from), std::abs(to)));
    std::vector<float> out(BLOCK);
    const double start = from < 0 ? static_cast<double>(FRAMES - 1000) : 1000.0;
    double pos = start;
    double step = from;
    int64_t samples = 0;
    for (auto _ : state) {
        const double next = step == from ? to : from;
        const Resampler::Glide glide(step, next, BLOCK);
        step = next;
        int done = 0;
        while (done < BLOCK) {
            const int n = Resampler::Render(level, clip.data(), FRAMES, pos, glide, done, 0.5f,
                                            out.data(), 1);
            if (n == 0) {  // near an end: start over
                pos = start;
                continue;
            }
            done += n;
        }
        samples += BLOCK;
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.counters["ns/sample"] = benchmark::Counter(
        static_cast<double>(samples), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Ratio(benchmark::State& state) {
    const double ratio = static_cast<double>(state.range(0)) / 100.0;
    Play(state, ratio, ratio);
}

void BM_Glide(benchmark::State& state) { Play(state, 0.80, 0.85); }

}  // namespace

BENCHMARK(BM_Ratio)->Arg(75)->Arg(160)->Arg(200)->Arg(-100)->Arg(45)->Arg(110);
BENCHMARK(BM_Glide);

BENCHMARK_MAIN();
