// Mixer costs: one 512-frame block through the heaviest chain (two pitch shifters at FFT 4096,
// echo, reverb and the analyser on a 48 kHz mono clip), and offline rendering of a 60 s clip.
// Target: a block costs under 1 % of the 10.67 ms it plays for.
#include <benchmark/benchmark.h>

#include <string>

#include "mixer/Mixer.h"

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
    state.counters["block_us"] = benchmark::Counter(
        static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime_share_pct"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * blockSeconds / 100.0,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_HeavyChainBlock512)->Unit(benchmark::kMicrosecond);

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

}  // namespace

BENCHMARK_MAIN();
