// One 2048-band output spectrum of the audio player: what the voice analysis asks of the
// recorder's monitor player every frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioPlayer.h"
#include "engine/core/Time.h"

namespace {

void BM_AudioPlayerSpectrum(benchmark::State& state) {
    const int bands = static_cast<int>(state.range(0));
    engine::Time::SetFixedDelta(0.2f);
    engine::Time::Reset();
    engine::Time::AdvanceFrame();
    engine::Time::AdvanceFrame();

    const int rate = 48000;
    auto clip = std::make_shared<engine::AudioClip>("sine", rate, 1, rate);
    std::vector<float> sine(rate);
    for (int i = 0; i < rate; ++i)
        sine[i] = 0.5f * std::sin(2.0 * std::acos(-1.0) * 440.0 * i / rate);
    clip->SetData(sine.data(), rate, 0);

    engine::AudioPlayer player(engine::AudioPlayer::Output::FrameClock, rate);
    player.SetClip(clip);
    player.SetLoop(true);
    player.Play();
    player.Update();  // 0.2 s of output, more than one window

    std::vector<float> spectrum(static_cast<size_t>(bands));
    player.GetSpectrumData(spectrum.data(), bands);  // first call sets up the transform
    for (auto _ : state) {
        player.GetSpectrumData(spectrum.data(), bands);
        benchmark::DoNotOptimize(spectrum.data());
        benchmark::ClobberMemory();
    }
    engine::Time::SetFixedDelta(0.0f);
    engine::Time::Reset();
}
BENCHMARK(BM_AudioPlayerSpectrum)->Arg(2048)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
