// Outputs: the real-time thread (device or none) under concurrent API use, the WAV writer and
// the host clock of the non-real-time output.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "TestSupport.h"
#include "mixer/MixerTestUtil.h"
#include "mixer/Mixer.h"

using namespace mixer;
using namespace mixertest;

namespace {

// Polls until the predicate holds; the deadline only guards against a hang.
template <typename F>
bool WaitFor(F&& done, std::chrono::seconds limit = std::chrono::seconds(20)) {
    // The steady clock can't be set back or forward, so a change of the system time neither cuts
    // the wait short nor stretches it.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        // The deadline is looked at only after done() has said no, and done() runs again after
        // each sleep, so a condition that comes true during the last 2 ms still counts as success.
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Written on the thread that mixes and read by the test thread while mixing goes on, hence the
// atomics.
struct Counter {
    std::atomic<long long> frames{0};
    std::atomic<int> blocks{0};
};

// Runs inside the mix as a unit's read callback. It reads the whole interleaved input, length *
// channels samples, so the buffer has to stay valid while the other thread changes chains. It
// doesn't touch the output and reaches the test only through userData.
Result CountBlocks(DspState* s, const float* in, float*, unsigned length, int channels, int*) {
    auto* c = static_cast<Counter*>(s->userData);
    double sum = 0;
    for (unsigned i = 0; i < length * static_cast<unsigned>(channels); ++i) sum += in[i];
    (void)sum;
    // Frames, not samples: 256 stereo frames add 256. They are added before the block is counted,
    // so a reader that sees the new block count also sees that block's frames.
    c->frames.fetch_add(length);
    c->blocks.fetch_add(1);
    return Result::Ok;
}

}  // namespace

// The API thread hammers a playing system while the mixer thread renders: chains change, units
// are released mid-block, parameters and channel values change, spectra are read.
void HammerRealtime(OutputType type) {
    testsupport::TempDir dir;
    const auto path = (dir / "tone.wav").string();
    ASSERT_TRUE(WriteWav(path, Sine(440, 48000, 24000, 0.5), 48000, 1));  // 0.5 s
    System sys;
    ASSERT_EQ(System::Create(sys), Result::Ok);
    // Format, output and buffer size are set before Init, which starts the output with them; the
    // other tests here keep the same order.
    ASSERT_EQ(sys.SetSoftwareFormat(48000, SpeakerMode::Mono, 0), Result::Ok);
    ASSERT_EQ(sys.SetOutput(type), Result::Ok);
    // 256 frames at 48000 Hz are about 5.3 ms, so blocks come often and many of the changes below
    // land while one is being mixed.
    ASSERT_EQ(sys.SetDSPBufferSize(256, 4), Result::Ok);
    // The system's API is called from this one thread throughout; the read callback touches
    // nothing but the Counter.
    ASSERT_EQ(sys.Init(32, INIT_THREAD_UNSAFE, nullptr), Result::Ok);
    OutputType used{};
    ASSERT_EQ(sys.GetOutput(used), Result::Ok);
    // Falling back to NoSound is accepted, so the AutoDetect run also passes on a machine with no
    // usable audio device.
    EXPECT_TRUE(used == OutputType::NoSound || used == type);
    ChannelGroup master, g;
    ASSERT_EQ(sys.GetMasterChannelGroup(master), Result::Ok);
    ASSERT_EQ(sys.CreateChannelGroup("1000", g), Result::Ok);
    Counter counter;
    DspDescription desc{};
    desc.read = &CountBlocks;
    // The unit keeps a bare pointer to this local, so the system has to be released before the
    // function returns.
    desc.userData = &counter;
    DSP capture;
    ASSERT_EQ(sys.CreateDSP(desc, capture), Result::Ok);
    // The counting unit sits on the master group while the units that come and go are added to g,
    // so their changes don't take it out of its chain.
    ASSERT_EQ(master.AddDSP(0, capture), Result::Ok);
    Sound sound;
    ASSERT_EQ(sys.CreateSound(path, MODE_LOOP_NORMAL, sound), Result::Ok);

    // 30 rounds fit in the 32 channels given to Init even if no earlier play has ended, so a new
    // play need not take a channel from an old one.
    for (int round = 0; round < 30; ++round) {
        Channel ch;
        // Started paused, so that loop count, frequency and position are in place before the first
        // sample is heard.
        ASSERT_EQ(sys.PlaySound(sound, g, true, ch), Result::Ok);
        // The sound was created looping; a count of 0 lets it play through once. The wait for
        // silence after the rounds depends on this.
        ch.SetLoopCount(0);
        DSP fft, pitch, echo;
        ASSERT_EQ(sys.CreateDSPByType(DspType::Fft, fft), Result::Ok);
        ASSERT_EQ(sys.CreateDSPByType(DspType::PitchShift, pitch), Result::Ok);
        ASSERT_EQ(sys.CreateDSPByType(DspType::Echo, echo), Result::Ok);
        ASSERT_EQ(g.AddDSP(0, fft), Result::Ok);
        ASSERT_EQ(g.AddDSP(0, pitch), Result::Ok);
        ASSERT_EQ(g.AddDSP(0, echo), Result::Ok);
        // Set after the unit has joined the chain, so the size changes on a unit the mixer may
        // already be running.
        pitch.SetParameterFloat(PITCHSHIFT_FFTSIZE, 256);
        // Even rounds play at 57600 Hz, odd ones backwards at 48000 Hz. A reversed channel needs
        // sound behind its position, so the next line moves it off the start.
        ch.SetFrequency(48000.0f * (round % 2 ? -1.0f : 1.2f));
        if (round % 2) ch.SetPosition(499);
        ch.SetPaused(false);
        for (int i = 0; i < 50; ++i) {
            pitch.SetParameterFloat(PITCHSHIFT_PITCH, i % 2 ? 0.95f : 0.85f);
            // Climbs from 0.5 to 0.99 over the 50 passes, so each pass sets a new value; the pitch
            // above flips between 0.85 and 0.95.
            ch.SetVolume(0.5f + 0.01f * i);
            const void* data = nullptr;
            // Must succeed from the first pass on, even if the unit has not been given a block
            // yet.
            ASSERT_EQ(fft.GetParameterData(FFT_SPECTRUMDATA, &data, nullptr), Result::Ok);
            unsigned pos = 0;
            ch.GetPosition(pos);
            sys.Update();
            // Offers the processor to the mixer thread without waiting for it, so how many passes
            // fall into one block varies from run to run.
            std::this_thread::yield();
        }
        // Release while the mixer may be inside them: they leave the chain first.
        ASSERT_EQ(pitch.Release(), Result::Ok);
        // Both ways out are used: echo is taken off the chain and then released, while pitch and
        // fft are released straight from it.
        ASSERT_EQ(g.RemoveDSP(echo), Result::Ok);
        ASSERT_EQ(echo.Release(), Result::Ok);
        ASSERT_EQ(fft.Release(), Result::Ok);
        // Stops 10 of the 30 plays early; the others run on under the following rounds, so several
        // channels can sound at once.
        if (round % 3 == 0) ch.Stop();
    }
    // Everything ends by itself: the last plays are 0.5 s at most.
    ASSERT_TRUE(WaitFor([&] {
        sys.Update();
        bool playing = true;
        sys.IsAnyChannelPlaying(playing);
        return !playing;
    }));
    // Counted after the last channel has ended: at least four more blocks must arrive, which shows
    // that the thread keeps mixing silence.
    const int before = counter.blocks.load();
    ASSERT_TRUE(WaitFor([&] { return counter.blocks.load() > before + 3; }));
    long long mixed = 0;
    ASSERT_EQ(sys.GetMixedFrames(mixed), Result::Ok);
    // The callback counts a block while it is still being mixed, so its total may be one block of
    // 256 ahead of the system's. The system's may be larger, because it was mixing before the
    // counting unit was added.
    EXPECT_GE(mixed, counter.frames.load() - 256);
    ASSERT_EQ(sys.Release(), Result::Ok);
}

TEST(MixerOutputThreaded, NoSoundThreadSurvivesConcurrentChanges) { HammerRealtime(OutputType::NoSound); }

TEST(MixerOutputThreaded, AutoDetectDeviceSurvivesConcurrentChanges) {
    HammerRealtime(OutputType::AutoDetect);
}

TEST(MixerOutputThreaded, ManySystemsStartAndStop) {
    for (int i = 0; i < 5; ++i) {
        System sys;
        ASSERT_EQ(System::Create(sys), Result::Ok);
        ASSERT_EQ(sys.SetOutput(i % 2 ? OutputType::AutoDetect : OutputType::NoSound), Result::Ok);
        ASSERT_EQ(sys.Init(8, INIT_NORMAL, nullptr), Result::Ok);
        long long mixed = 0;
        // There is no Update here, so the count can grow only if the output drives the mixing
        // itself. Waiting for it means Release stops a thread that has really begun to work.
        ASSERT_TRUE(WaitFor([&] {
            sys.GetMixedFrames(mixed);
            return mixed > 0;
        }));
        ASSERT_EQ(sys.Release(), Result::Ok);
    }
}

TEST(MixerWavWriter, WritesWhatWasMixedAndAppearsOnlyWhenFinished) {
    testsupport::TempDir dir;
    const auto in = (dir / "in.wav").string();
    const auto out = (dir / "out.wav").string();
    const auto tone = Sine(1000, 16000, 8000, 0.5);
    ASSERT_TRUE(WriteWav(in, tone, 16000, 1));
    System sys;
    ASSERT_EQ(System::Create(sys), Result::Ok);
    // Same rate and channel count as the input file, so the result can be compared with the tone
    // sample by sample.
    ASSERT_EQ(sys.SetSoftwareFormat(16000, SpeakerMode::Mono, 0), Result::Ok);
    ASSERT_EQ(sys.SetOutput(OutputType::WavWriter), Result::Ok);
    ASSERT_EQ(sys.SetOutputFile(out), Result::Ok);
    ASSERT_EQ(sys.Init(4, INIT_NORMAL, nullptr), Result::Ok);
    Sound s;
    ASSERT_EQ(sys.CreateSound(in, MODE_DEFAULT, s), Result::Ok);
    Channel ch;
    ASSERT_EQ(sys.PlaySound(s, {}, false, ch), Result::Ok);
    for (int i = 0; i < 10; ++i) ASSERT_EQ(sys.Update(), Result::Ok);  // 10 blocks of 1024
    // While mixing goes on nothing may stand under the final name, so nobody can pick up a
    // half-written file. Release puts it there.
    EXPECT_FALSE(std::filesystem::exists(out));
    ASSERT_EQ(sys.Release(), Result::Ok);
    ASSERT_TRUE(std::filesystem::exists(out));
    EXPECT_FALSE(std::filesystem::exists(out + ".part"));
    SF_INFO info{};
    SNDFILE* f = sf_open(out.c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(info.frames, 10240);
    EXPECT_EQ(info.samplerate, 16000);
    std::vector<float> got(static_cast<size_t>(info.frames));
    sf_readf_float(f, got.data(), info.frames);
    sf_close(f);
    // The comparison skips the first 200 samples and ends with the tone at 8000. The rest, up to
    // 10240, must be silent, with 10 samples left for the end to settle.
    for (size_t i = 200; i < 8000; ++i) ASSERT_NEAR(got[i], tone[i], 1e-5) << i;
    EXPECT_LT(Rms(got, 8010, 10240), 1e-6);

    System bad;
    ASSERT_EQ(System::Create(bad), Result::Ok);
    ASSERT_EQ(bad.SetOutput(OutputType::WavWriter), Result::Ok);
    // A path in a folder that doesn't exist is accepted here; the failure shows only at Init.
    ASSERT_EQ(bad.SetOutputFile((dir / "no" / "such" / "dir.wav").string()), Result::Ok);
    EXPECT_EQ(bad.Init(4, INIT_NORMAL, nullptr), Result::OutputInitFailed);
    bad.Release();
}

// A link named as the file keeps pointing where it did; its target receives the mix.
TEST(MixerWavWriter, ALinkKeepsPointingAndItsTargetGetsTheMix) {
    testsupport::TempDir dir;
    const auto in = (dir / "in.wav").string();
    ASSERT_TRUE(WriteWav(in, Sine(1000, 16000, 4000, 0.5), 16000, 1));
    std::filesystem::create_directory(dir / "mixes");
    const auto target = dir / "mixes" / "take.wav";
    { std::ofstream(target) << "old"; }
    const auto link = dir / "link.wav";
    // The link's target is relative, so it has to be resolved from the link's own folder and not
    // from the working directory.
    std::filesystem::create_symlink("mixes/take.wav", link);
    System sys;
    ASSERT_EQ(System::Create(sys), Result::Ok);
    ASSERT_EQ(sys.SetSoftwareFormat(16000, SpeakerMode::Mono, 0), Result::Ok);
    ASSERT_EQ(sys.SetOutput(OutputType::WavWriter), Result::Ok);
    ASSERT_EQ(sys.SetOutputFile(link.string()), Result::Ok);
    ASSERT_EQ(sys.Init(4, INIT_NORMAL, nullptr), Result::Ok);
    Sound s;
    ASSERT_EQ(sys.CreateSound(in, MODE_DEFAULT, s), Result::Ok);
    Channel ch;
    ASSERT_EQ(sys.PlaySound(s, {}, false, ch), Result::Ok);
    for (int i = 0; i < 4; ++i) ASSERT_EQ(sys.Update(), Result::Ok);
    ASSERT_EQ(sys.Release(), Result::Ok);
    // Renaming a finished file onto the link's name would replace the link with a plain file and
    // leave "old" in the target.
    ASSERT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(std::filesystem::read_symlink(link), "mixes/take.wav");
    SF_INFO info{};
    SNDFILE* f = sf_open(target.c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr);
    sf_close(f);
    // The 4000 frames of the tone and 96 of silence; the old text in the target is gone.
    EXPECT_EQ(info.frames, 4 * 1024);
}

// A host that keeps the mix in memory gets, block by block, exactly what the file receives.
TEST(MixerWavWriter, BlockSinkGetsTheSameFramesAsTheFile) {
    testsupport::TempDir dir;
    const auto in = (dir / "in.wav").string();
    const auto out = (dir / "out.wav").string();
    ASSERT_TRUE(WriteWav(in, Sine(440, 48000, 6000, 0.5), 48000, 1));
    std::vector<float> sunk;
    int sinkChannels = 0, sinkCalls = 0;
    // The override belongs to the System class, not to one system, so it is set before Create. sys
    // never calls SetOutput: the WAV writer comes from here. The sink holds references to this
    // test's locals, so the override must not outlast them.
    System::SetOutputOverride(OutputType::WavWriter, {},
                              [&](const float* block, int frames, int channels) {
                                  sunk.insert(sunk.end(), block, block + frames * channels);
                                  sinkChannels = channels;
                                  ++sinkCalls;
                              });
    System sys;
    ASSERT_EQ(System::Create(sys), Result::Ok);
    ASSERT_EQ(sys.SetSoftwareFormat(48000, SpeakerMode::Stereo, 0), Result::Ok);
    ASSERT_EQ(sys.SetOutputFile(out), Result::Ok);
    ASSERT_EQ(sys.Init(4, INIT_NORMAL, nullptr), Result::Ok);
    Sound s;
    ASSERT_EQ(sys.CreateSound(in, MODE_DEFAULT, s), Result::Ok);
    Channel ch;
    ASSERT_EQ(sys.PlaySound(s, {}, false, ch), Result::Ok);
    for (int i = 0; i < 8; ++i) ASSERT_EQ(sys.Update(), Result::Ok);
    ASSERT_EQ(sys.Release(), Result::Ok);
    // Put back before the checks below, since a failing ASSERT leaves the test at once and would
    // carry the sink into later tests.
    System::SetOutputOverride(OutputType::AutoDetect);
    EXPECT_EQ(sinkCalls, 8);
    EXPECT_EQ(sinkChannels, 2);
    SF_INFO info{};
    SNDFILE* f = sf_open(out.c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr);
    std::vector<float> written(static_cast<size_t>(info.frames) * info.channels);
    sf_readf_float(f, written.data(), info.frames);
    sf_close(f);
    ASSERT_EQ(sunk.size(), 8u * 1024 * 2);
    // Exact equality leaves no room for rounding to a coarser sample format on the way to the
    // file.
    EXPECT_EQ(sunk, written);
    // Two silent mixes would be equal too, so this makes sure that the tone was in them.
    EXPECT_GT(Rms(sunk, 0, 4000), 0.1);

    // Clearing the override takes the sink away from systems made afterwards.
    sinkCalls = 0;
    System later;
    ASSERT_EQ(System::Create(later), Result::Ok);
    ASSERT_EQ(later.SetOutput(OutputType::NoSoundNrt), Result::Ok);
    ASSERT_EQ(later.Init(4, INIT_NORMAL, nullptr), Result::Ok);
    ASSERT_EQ(later.Update(), Result::Ok);
    later.Release();
    EXPECT_EQ(sinkCalls, 0);
}

// Non-real-time mixing keeps step with the host's clock, in whole blocks.
TEST(MixerNonRealtime, UpdateMixesUpToTheHostClock) {
    double now = 100.0;  // the clock's origin is wherever it stands at Init
    System sys;
    ASSERT_EQ(System::Create(sys), Result::Ok);
    ASSERT_EQ(sys.SetOutput(OutputType::NoSoundNrt), Result::Ok);
    ASSERT_EQ(sys.SetDSPBufferSize(480, 2), Result::Ok);
    // The clock reads now by reference, so the test moves time by assigning to it and never has to
    // sleep.
    ASSERT_EQ(sys.SetClock([&] { return now; }), Result::Ok);
    ASSERT_EQ(sys.Init(4, INIT_NORMAL, nullptr), Result::Ok);
    long long mixed = -1;
    // The clock hasn't moved since Init, so nothing is due. Starting mixed at -1 shows that the 0
    // was really written.
    ASSERT_EQ(sys.Update(), Result::Ok);
    ASSERT_EQ(sys.GetMixedFrames(mixed), Result::Ok);
    EXPECT_EQ(mixed, 0);
    // With blocks of 480 the due frames are 800, 1600, 25600, 25600 and 25792, which give 480,
    // 1440, 25440, 25440 and 25440 mixed. The last two steps complete no block and so add nothing.
    const double steps[] = {1.0 / 60, 1.0 / 60, 0.5, 0.0, 0.004};
    double total = 0;
    for (double dt : steps) {
        now += dt;
        total += dt;
        ASSERT_EQ(sys.Update(), Result::Ok);
        ASSERT_EQ(sys.GetMixedFrames(mixed), Result::Ok);
        // Worked out from the total, because the part of a block left over must carry on: rounding
        // each 800 by itself would give 960 after two steps, not 1440. The 1e-6 keeps a product
        // just under a whole number from being cut to the one below.
        EXPECT_EQ(mixed, static_cast<long long>(total * 48000 + 1e-6) / 480 * 480);
    }
    sys.Release();

    // A headless host can force the non-real-time output on systems that ask for a device.
    System::SetOutputOverride(OutputType::NoSoundNrt, [&] { return now; });
    System forced;
    ASSERT_EQ(System::Create(forced), Result::Ok);
    ASSERT_EQ(forced.SetOutput(OutputType::AutoDetect), Result::Ok);
    ASSERT_EQ(forced.Init(4, INIT_NORMAL, nullptr), Result::Ok);
    OutputType used{};
    ASSERT_EQ(forced.GetOutput(used), Result::Ok);
    // The override wins over the output the system asked for, and GetOutput reports the one in
    // use.
    EXPECT_EQ(used, OutputType::NoSoundNrt);
    now += 1.0;
    ASSERT_EQ(forced.Update(), Result::Ok);
    ASSERT_EQ(forced.GetMixedFrames(mixed), Result::Ok);
    // One second at the default 48000 Hz and 1024-frame block: 46 whole blocks, 47104 frames. The
    // clock's earlier movement doesn't count, only what came after Init.
    EXPECT_EQ(mixed, 48000 / 1024 * 1024);
    forced.Release();
    System::SetOutputOverride(OutputType::AutoDetect);
}

// The app restarts its mixer within a run (a recording loaded, a video take at its own rate):
// every restart onto the same path adds to the one file, in order, in the first start's format.
TEST(MixerWavWriter, RestartsOntoTheSamePathAppendToOneFile) {
    struct Start {
        int rate;
        SpeakerMode mode;
        double tone;
    };
    const struct {
        const char* name;
        Start first, second;
    } cases[] = {
        {"same format", {16000, SpeakerMode::Mono, 500}, {16000, SpeakerMode::Mono, 1500}},
        {"lower rate later", {48000, SpeakerMode::Mono, 500}, {16000, SpeakerMode::Mono, 1500}},
        {"higher rate, stereo later",
         {16000, SpeakerMode::Mono, 500},
         {48000, SpeakerMode::Stereo, 1500}},
        {"stereo first, mono later",
         {22050, SpeakerMode::Stereo, 500},
         {22050, SpeakerMode::Mono, 1500}},
    };
    constexpr int BLOCKS = 8, BLOCK = 1024;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const auto out = (dir / "mix.wav").string();
        for (const Start& s : {c.first, c.second}) {
            const auto in = (dir / "in.wav").string();
            // One second of tone is at least 16000 frames, more than the 8192 mixed per start, so
            // neither part runs into silence.
            ASSERT_TRUE(
                WriteWav(in, Sine(s.tone, s.rate, static_cast<size_t>(s.rate), 0.5), s.rate, 1));
            System sys;
            ASSERT_EQ(System::Create(sys), Result::Ok);
            ASSERT_EQ(sys.SetSoftwareFormat(s.rate, s.mode, 0), Result::Ok);
            ASSERT_EQ(sys.SetOutput(OutputType::WavWriter), Result::Ok);
            ASSERT_EQ(sys.SetOutputFile(out), Result::Ok);
            ASSERT_EQ(sys.Init(4, INIT_NORMAL, nullptr), Result::Ok);
            Sound snd;
            ASSERT_EQ(sys.CreateSound(in, MODE_DEFAULT, snd), Result::Ok);
            Channel ch;
            ASSERT_EQ(sys.PlaySound(snd, {}, false, ch), Result::Ok);
            for (int i = 0; i < BLOCKS; ++i) ASSERT_EQ(sys.Update(), Result::Ok);
            ASSERT_EQ(sys.Release(), Result::Ok);
            ASSERT_TRUE(std::filesystem::exists(out));  // complete after every stop
            EXPECT_FALSE(std::filesystem::exists(out + ".part"));
        }
        SF_INFO info{};
        SNDFILE* f = sf_open(out.c_str(), SFM_READ, &info);
        ASSERT_NE(f, nullptr);
        const int fileChannels = c.first.mode == SpeakerMode::Stereo ? 2 : 1;
        EXPECT_EQ(info.samplerate, c.first.rate);
        EXPECT_EQ(info.channels, fileChannels);
        const double firstFrames = BLOCKS * BLOCK;
        // The second part is converted to the file's rate, so its length scales: 8192 frames at
        // 16000 Hz become 24576 in a 48000 Hz file, and 8192 at 48000 Hz become about 2730.7 in a
        // 16000 Hz one. The fraction is why the length check allows 2 frames.
        const double secondFrames = firstFrames * c.first.rate / c.second.rate;
        EXPECT_NEAR(static_cast<double>(info.frames), firstFrames + secondFrames, 2.0);
        std::vector<float> all(static_cast<size_t>(info.frames) * info.channels);
        sf_readf_float(f, all.data(), info.frames);
        sf_close(f);
        std::vector<float> left(static_cast<size_t>(info.frames));
        for (size_t i = 0; i < left.size(); ++i)
            left[i] = all[i * static_cast<size_t>(info.channels)];
        // Each part's pitch, from its sign changes away from the seam: the first tone, then the
        // second.
        const auto pitch = [&](double from, double to) {
            int changes = 0;
            // Starts one past from, because each step looks back at the sample before it.
            for (auto i = static_cast<size_t>(from) + 1; i < static_cast<size_t>(to); ++i)
                changes += (left[i - 1] < 0) != (left[i] < 0);
            // A sine changes sign twice per cycle. For 500 Hz at 48000 Hz the window is about 6554
            // frames, some 136 changes, which gives about 498 Hz. Using the file's rate for both
            // parts catches a missing conversion: 1500 Hz made at 16000 Hz and stored unconverted
            // at 48000 Hz would read as 4500.
            return changes / 2.0 * c.first.rate / (to - from);
        };
        const double seam = firstFrames;
        EXPECT_NEAR(pitch(0.1 * seam, 0.9 * seam), c.first.tone, 0.03 * c.first.tone);
        EXPECT_NEAR(pitch(seam + 0.1 * secondFrames, seam + 0.9 * secondFrames), c.second.tone,
                    0.03 * c.second.tone);
        // The pitch looks only at signs and would accept a barely audible tone, so the level is
        // checked as well; a sine of amplitude 0.5 has an RMS of about 0.35.
        EXPECT_GT(Rms(left, static_cast<size_t>(0.1 * seam), static_cast<size_t>(0.9 * seam)), 0.1);
        EXPECT_GT(Rms(left, static_cast<size_t>(seam + 0.1 * secondFrames),
                      static_cast<size_t>(seam + 0.9 * secondFrames)),
                  0.1);
    }
}
