// SFX reverb cost.
//
//   BM_SfxReverb/<setting>  one 512-frame block (48 kHz) through the reverb unit alone, on a
//                           noisy signal, with the mixer's flush-to-zero mode on as it is when
//                           the mixer runs units. "Death" and "Overlord" are those effects'
//                           values (mono); "HighCutStereo" turns on the high cut, the early
//                           reflections and a stereo signal; "Changing" reconfigures the unit
//                           before every block (decay time alternating).
#include <benchmark/benchmark.h>
#include <xmmintrin.h>

#include <cstdint>
#include <vector>

#include "mixer/dsp/SfxReverbUnit.h"

namespace {

constexpr int RATE = 48000;
constexpr int BLOCK = 512;

struct Setting {
    float values[13];
    int channels;
    bool changing;
};

void BM_SfxReverb(benchmark::State& state, Setting setting) {
    const unsigned int savedCsr = _mm_getcsr();
    _mm_setcsr(savedCsr | 0x8040);
    mixer::dsp::SfxReverbUnit reverb(RATE, BLOCK);
    for (int i = 0; i < 13; ++i) reverb.SetFloat(i, setting.values[i]);
    const int channels = setting.channels;
    // Ten blocks of noise with a slow envelope, so the tail decays between bursts.
    std::vector<float> in(static_cast<size_t>(BLOCK) * channels * 10), out(in.size());
    uint32_t seed = 12345;
    for (size_t i = 0; i < in.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        const float noise = static_cast<float>(static_cast<int32_t>(seed)) / 2147483648.0f;
        in[i] = noise * ((i / (BLOCK * channels)) % 3 == 0 ? 0.5f : 0.02f);
    }
    size_t block = 0;
    int64_t blocks = 0;
    for (auto _ : state) {
        if (setting.changing)
            reverb.SetFloat(mixer::SFXREVERB_DECAYTIME, (blocks & 1) ? 1500.0f : 3000.0f);
        const size_t at = block * BLOCK * channels;
        reverb.Render(in.data() + at, out.data() + at, BLOCK, channels);
        benchmark::DoNotOptimize(out.data());
        block = (block + 1) % 10;
        ++blocks;
    }
    state.counters["frames_per_s"] = benchmark::Counter(
        static_cast<double>(blocks) * BLOCK, benchmark::Counter::kIsRate);
    _mm_setcsr(savedCsr);
}

const Setting DEATH{{4000, 55, 81, 5000, 75, 100, 100, 400, 0, 20000, 100, -6, 0}, 1, false};
const Setting OVERLORD{{4500, 20, 40, 5000, 50, 100, 100, 250, 0, 20000, 100, -6, 0}, 1, false};
const Setting HIGH_CUT_STEREO{{2000, 10, 20, 4000, 60, 70, 60, 300, -6, 6000, 50, -6, -3}, 2,
                              false};
const Setting CHANGING{{1500, 20, 40, 5000, 50, 100, 100, 250, 0, 20000, 100, -6, 0}, 1, true};

BENCHMARK_CAPTURE(BM_SfxReverb, Death, DEATH)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SfxReverb, Overlord, OVERLORD)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SfxReverb, HighCutStereo, HIGH_CUT_STEREO)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SfxReverb, Changing, CHANGING)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
