// Pitch shifter costs: one 512-frame block of real speech through the shifter at each FFT size
// the voice effects use, at pitch 2 (helium voices), 0.6 and 0.75 (deep ones), the warbling case
// (a new pitch every 1/15 s), and the real FFT alone at each size.
#include <benchmark/benchmark.h>

#include <complex>
#include <string>
#include <vector>

#include <sndfile.h>

#include "mixer/dsp/Fft.h"
#include "mixer/dsp/PitchShiftUnit.h"

using namespace mixer;

namespace {

constexpr int RATE = 48000;
constexpr int BLOCK = 512;

// Ten seconds of the speech clip, mono.
const std::vector<float>& Speech() {
    static const std::vector<float> v = [] {
        const std::string path = std::string(CHIRP_FIXTURES_DIR) + "/speech_60s_48k.wav";
        SF_INFO info{};
        SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
        std::vector<float> s;
        if (!f) return s;
        std::vector<float> all(static_cast<size_t>(info.frames) * info.channels);
        sf_readf_float(f, all.data(), info.frames);
        sf_close(f);
        const size_t frames = std::min<size_t>(static_cast<size_t>(info.frames), 10 * RATE);
        s.resize(frames);
        for (size_t i = 0; i < frames; ++i) s[i] = all[i * info.channels];
        return s;
    }();
    return v;
}

void Run(benchmark::State& state, dsp::PitchShiftUnit& unit, float warbleLo, float warbleHi) {
    const auto& voice = Speech();
    if (voice.size() < 2 * BLOCK) {
        state.SkipWithError("speech clip missing");
        return;
    }
    std::vector<float> out(BLOCK);
    size_t at = 0;
    long blocks = 0;
    auto next = [&] {
        if (warbleLo > 0 && blocks % 6 == 0)  // every 1/15 s
            unit.SetFloat(PITCHSHIFT_PITCH, (blocks / 6) % 2 ? warbleLo : warbleHi);
        unit.Render(&voice[at], out.data(), BLOCK, 1);
        ++blocks;
        at += BLOCK;
        if (at + BLOCK > voice.size()) at = 0;
    };
    for (int i = 0; i < 40; ++i) next();  // past the start-up
    for (auto _ : state) {
        next();
        benchmark::DoNotOptimize(out.data());
    }
}

void BM_PitchShiftBlock(benchmark::State& state) {
    dsp::PitchShiftUnit unit(RATE, BLOCK);
    unit.SetFloat(PITCHSHIFT_PITCH, static_cast<float>(state.range(1)) / 100.0f);
    unit.SetFloat(PITCHSHIFT_FFTSIZE, static_cast<float>(state.range(0)));
    unit.SetFloat(PITCHSHIFT_OVERLAP, 4);
    Run(state, unit, 0, 0);
}
BENCHMARK(BM_PitchShiftBlock)
    ->ArgsProduct({{256, 512, 1024, 2048}, {200, 60, 75}})
    ->ArgNames({"fft", "pitch_pct"})
    ->Unit(benchmark::kMicrosecond);

// The warbling voices: FFT 256, pitch flipping between 0.85 and 0.95.
void BM_PitchShiftWarble(benchmark::State& state) {
    dsp::PitchShiftUnit unit(RATE, BLOCK);
    unit.SetFloat(PITCHSHIFT_FFTSIZE, 256);
    unit.SetFloat(PITCHSHIFT_OVERLAP, 4);
    Run(state, unit, 0.85f, 0.95f);
}
BENCHMARK(BM_PitchShiftWarble)->Unit(benchmark::kMicrosecond);

void BM_FftRoundTrip(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    dsp::Fft fft(n);
    std::vector<float> x(Speech().begin(), Speech().begin() + n), y(n);
    std::vector<std::complex<float>> bins(n / 2 + 1);
    for (auto _ : state) {
        fft.Forward(x.data(), bins.data());
        fft.Inverse(bins.data(), y.data());
        benchmark::DoNotOptimize(y.data());
    }
}
BENCHMARK(BM_FftRoundTrip)->RangeMultiplier(2)->Range(256, 2048)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
