/*
 * Runs captures from a sound file or an SDL device and compares what lands in the clip with what
 * was fed in. On the frame clock, Frame moves time and pumps the microphone, so the number of
 * samples due is known after each step; the threaded tests wait for the position to move by
 * itself. A looping clip overwrites its old samples, so Listener collects the new ones every
 * frame. The microphone's state is static and shared by the tests, and the fixtures therefore end
 * the capture and drop the virtual input after each test.
 */
#include "engine/audio/Microphone.h"

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "engine/core/Log.h"
#include "support/TestSupport.h"

using engine::Microphone;
using engine::Time;
using namespace audio_test;

namespace {

// What a reader of the capture hears: the samples between its last position and the current
// one, read each frame the way the recorder does.
class Listener {
public:
    explicit Listener(std::shared_ptr<engine::AudioClip> clip) : clip(std::move(clip)) {}
    // Must run at least once per clip length: after a full lap the position is back where it was,
    // and the samples in between would count as none.
    void Listen() {
        const int pos = Microphone::GetPosition("");
        int n = pos - last;
        // A negative difference means the writer has wrapped. With last at 15733 and the position
        // at 0 in a 16000-sample clip, n becomes 267.
        if (n < 0) n += clip->samples();
        std::vector<float> chunk(static_cast<size_t>(n));
        // The span may cross the clip's end; GetData wraps, so one call fetches both parts in
        // order.
        clip->GetData(chunk.data(), n, last);
        heard.insert(heard.end(), chunk.begin(), chunk.end());
        last = pos;
    }
    std::shared_ptr<engine::AudioClip> clip;
    std::vector<float> heard;
    int last = 0;
};

class MicrophoneFrameClock : public ::testing::Test {
protected:
    // Runs even when an ASSERT leaves the test early, so a running capture or a loaded file cannot
    // carry over into the next test.
    void TearDown() override {
        Microphone::End("");
        Microphone::ClearVirtualInput();
    }
    // The order matters: Pump has to see the new frame's delta, and the same delta is then added
    // to seconds, which keeps Due in step with the capture.
    void Frame() {
        Time::AdvanceFrame();
        Microphone::Pump();
        seconds += Time::unscaledDeltaTime();
    }
    // Rounds the total down, not each frame. At 16000 Hz a frame is 266.67 samples, so three
    // frames are due 800, where rounding each one would give 798. The result does not wrap;
    // callers compare it modulo the clip length.
    long long Due(int rate) const { return static_cast<long long>(std::floor(seconds * rate)); }

    FixedClock clock;
    double seconds = 0.0;  // frame time since the capture started
};

TEST_F(MicrophoneFrameClock, DeliversTheFileInOrderThenSilence) {
    const std::string path = testsupport::Fixture("speech_en_16k.wav").string();
    const Wav file = ReadWav(path);
    ASSERT_EQ(file.rate, 16000);
    ASSERT_TRUE(Microphone::SetVirtualInput(path, Microphone::VirtualInputMode::FrameClock));
    EXPECT_EQ(Microphone::devices(), std::vector<std::string>{Microphone::VIRTUAL_DEVICE_NAME});
    // Starts at -1 so that the values checked below must have been written by the call.
    int minFreq = -1, maxFreq = -1;
    Microphone::GetDeviceCaps("", &minFreq, &maxFreq);
    EXPECT_EQ(minFreq, 16000);
    EXPECT_EQ(maxFreq, 16000);

    const auto clip = Microphone::Start("", true, 1, 16000);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->samples(), 16000);
    EXPECT_EQ(clip->channels(), 1);
    EXPECT_EQ(clip->frequency(), 16000);
    EXPECT_TRUE(Microphone::IsRecording(""));
    EXPECT_EQ(Microphone::GetPosition(""), 0);

    Listener listener(clip);
    const size_t silence = 8000;
    // Runs half a second beyond the file, at 16000 Hz, to see what follows its last sample.
    while (listener.heard.size() < file.samples.size() + silence) {
        Frame();
        // The clip lasts one second, so the write index is the total due modulo 16000.
        ASSERT_EQ(Microphone::GetPosition(""), Due(16000) % 16000) << "after " << seconds << " s";
        listener.Listen();
    }
    ASSERT_EQ(static_cast<long long>(listener.heard.size()), Due(16000)) << "no sample lost";
    const std::vector<float> speech(
        listener.heard.begin(), listener.heard.begin() + static_cast<long>(file.samples.size()));
    // Exact equality is possible because the capture runs at the file's own rate, so no resampling
    // alters the values.
    EXPECT_EQ(speech, file.samples);
    for (size_t i = file.samples.size(); i < listener.heard.size(); ++i) {
        ASSERT_EQ(listener.heard[i], 0.0f) << "at " << i;
    }
}

TEST_F(MicrophoneFrameClock, WithoutLoopCaptureStopsWhenTheClipIsFull) {
    const std::string path = testsupport::Fixture("speech_en_16k.wav").string();
    const Wav file = ReadWav(path);
    // The mode is left at its default, which has to be the frame clock for Frame to drive this
    // capture.
    ASSERT_TRUE(Microphone::SetVirtualInput(path));
    const auto clip = Microphone::Start("", false, 1, 16000);
    ASSERT_NE(clip, nullptr);
    // After 59 frames 15733 of the 16000 samples are in, one frame short of full. The three frames
    // further down run past the end.
    for (int i = 0; i < 59; ++i) Frame();
    EXPECT_TRUE(Microphone::IsRecording(""));
    EXPECT_EQ(Microphone::GetPosition(""), Due(16000));
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_FALSE(Microphone::IsRecording(""));
    EXPECT_EQ(Microphone::GetPosition(""), 0);
    std::vector<float> held(16000);
    clip->GetData(held.data(), 16000, 0);
    // The clip still starts with the file's first sample, so the extra frames did not wrap round
    // and overwrite it.
    EXPECT_EQ(held, std::vector<float>(file.samples.begin(), file.samples.begin() + 16000));
}

TEST_F(MicrophoneFrameClock, MixesChannelsDownAndResamplesToTheAskedRate) {
    testsupport::TempDir temp;
    const int fileRate = 16000;
    // Both channels carry the same tone in phase, so their average is a clean sine of amplitude
    // (0.6 + 0.2) / 2 = 0.4.
    const std::vector<float> left = Sine(1000.0, 0.6f, fileRate, fileRate);
    const std::vector<float> right = Sine(1000.0, 0.2f, fileRate, fileRate);
    std::vector<float> stereo;
    for (int i = 0; i < fileRate; ++i) {
        stereo.push_back(left[static_cast<size_t>(i)]);
        stereo.push_back(right[static_cast<size_t>(i)]);
    }
    const auto path = temp / "stereo.wav";
    WriteWav(path, fileRate, 2, stereo);
    ASSERT_TRUE(Microphone::SetVirtualInput(path.string()));

    // Covers the file's own rate, an uneven ratio and an exact threefold one. Each pass starts a
    // new capture without ending the previous one.
    for (const int rate : {16000, 22050, 48000}) {
        SCOPED_TRACE(rate);
        int minFreq = 0, maxFreq = 0;
        Microphone::GetDeviceCaps(Microphone::VIRTUAL_DEVICE_NAME, &minFreq, &maxFreq);
        EXPECT_EQ(minFreq, fileRate);
        EXPECT_EQ(maxFreq, fileRate);
        const auto clip = Microphone::Start("", true, 2, rate);
        ASSERT_NE(clip, nullptr);
        Listener listener(clip);
        // Start begins a new capture at the first sample, so the frame time behind it has to start
        // over too.
        seconds = 0.0;
        // Stops before the one-second file runs out, so no trailing silence enters the
        // measurements, and the two-second clip does not wrap.
        while (seconds < 0.9) {
            Frame();
            listener.Listen();
        }
        const std::vector<float>& h = listener.heard;
        // The measurements below read up to 0.8 s into the block, so it must be longer than that.
        ASSERT_GT(h.size(), static_cast<size_t>(rate * 0.8));
        if (rate == fileRate) {
            for (size_t i = 0; i < h.size(); ++i) {
                ASSERT_NEAR(h[i], (left[i] + right[i]) / 2, 1e-6f) << "at " << i;
            }
        }
        // Away from the edges the resampled sine keeps its pitch and level.
        const size_t from = static_cast<size_t>(rate / 10), to = static_cast<size_t>(rate * 8 / 10);
        EXPECT_NEAR(ZeroCrossingFrequency(h, from, to, rate), 1000.0, 2.0);
        // A sine's RMS is its amplitude over the square root of two, here about 0.283. Taking only
        // one channel, or summing both, would miss it.
        EXPECT_NEAR(Rms(h, from, to), 0.4 / std::sqrt(2.0), 0.005);
    }
}

TEST_F(MicrophoneFrameClock, EndStopsTheCaptureAndKeepsTheClip) {
    ASSERT_TRUE(Microphone::SetVirtualInput(testsupport::Fixture("speech_en_16k.wav").string()));
    const auto clip = Microphone::Start("", true, 1, 16000);
    ASSERT_NE(clip, nullptr);
    // Half a second fills 8000 samples and leaves more of the file to come, so a capture that kept
    // running would change the clip.
    for (int i = 0; i < 30; ++i) Frame();
    std::vector<float> before(16000);
    clip->GetData(before.data(), 16000, 0);
    Microphone::End("");
    EXPECT_FALSE(Microphone::IsRecording(""));
    EXPECT_EQ(Microphone::GetPosition(""), 0);
    // Time and Pump go on after End, which gives a capture still attached to the clip the chance
    // to write.
    for (int i = 0; i < 30; ++i) Frame();
    std::vector<float> after(16000);
    clip->GetData(after.data(), 16000, 0);
    EXPECT_EQ(before, after) << "nothing written after End";
}

TEST_F(MicrophoneFrameClock, RestartBeginsTheFileAgainInANewClip) {
    const std::string path = testsupport::Fixture("speech_en_16k.wav").string();
    const Wav file = ReadWav(path);
    ASSERT_TRUE(Microphone::SetVirtualInput(path));
    const auto first = Microphone::Start("", true, 1, 16000);
    // Takes the first capture about 5333 samples into the file, so a second one that carried on
    // from there would not match the file's beginning.
    for (int i = 0; i < 20; ++i) Frame();
    const auto second = Microphone::Start("", true, 1, 16000);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(Microphone::GetPosition(""), 0);
    seconds = 0.0;
    Frame();
    Frame();
    // Two frames at 16000 Hz make 533 samples, all before the first wrap.
    const int n = Microphone::GetPosition("");
    ASSERT_GT(n, 0);
    std::vector<float> got(static_cast<size_t>(n));
    second->GetData(got.data(), n, 0);
    EXPECT_EQ(got, std::vector<float>(file.samples.begin(), file.samples.begin() + n));
}

TEST(Microphone, RefusesBadFilesAndBadArguments) {
    std::vector<std::string> warnings;
    // Declared after the vector it writes to, so it is destroyed first and no line can reach a
    // vector that is gone.
    engine::Log::ScopedSink sink(
        [&](engine::LogLevel, std::string_view line) { warnings.emplace_back(line); });
    testsupport::TempDir temp;
    const auto garbage = temp / "garbage.wav";
    {
        // The inner scope closes the stream, so the text is on disk before the microphone tries to
        // read it.
        std::ofstream out(garbage);
        out << "this is not a sound file";
    }
    for (const std::string& path : {(temp / "missing.wav").string(), garbage.string()}) {
        EXPECT_FALSE(Microphone::SetVirtualInput(path));
        EXPECT_FALSE(Microphone::HasVirtualInput());
        ASSERT_FALSE(warnings.empty());
        EXPECT_NE(warnings.back().find(path), std::string::npos) << warnings.back();
    }
    // With a good input in place, the refusals below come from the one bad argument in each call
    // and not from the lack of a device.
    ASSERT_TRUE(Microphone::SetVirtualInput(testsupport::Fixture("speech_en_16k.wav").string()));
    EXPECT_EQ(Microphone::Start("", true, 0, 16000), nullptr);
    EXPECT_EQ(Microphone::Start("", true, 1, 0), nullptr);
    EXPECT_EQ(Microphone::Start("", true, Microphone::MAX_LENGTH_SEC + 1, 16000), nullptr);
    EXPECT_EQ(Microphone::Start("some other device", true, 1, 16000), nullptr);
    EXPECT_FALSE(Microphone::IsRecording(""));
    Microphone::ClearVirtualInput();
    EXPECT_FALSE(Microphone::HasVirtualInput());
}

TEST(Microphone, RealDevicesAcceptAnyRate) {
    PreferDummyAudioDriver();
    // While a virtual input is set, the device list holds only that one.
    Microphone::ClearVirtualInput();
    for (const std::string& device : Microphone::devices()) {
        int minFreq = -1, maxFreq = -1;
        Microphone::GetDeviceCaps(device, &minFreq, &maxFreq);
        // Zero for both means that no range is imposed, whereas the virtual input reports its
        // file's rate. With no device present the loop does not run and the test passes.
        EXPECT_EQ(minFreq, 0) << device;
        EXPECT_EQ(maxFreq, 0) << device;
    }
}

// Captures fed by other threads: the real-time virtual microphone and an SDL capture device.
class MicrophoneThreaded : public ::testing::Test {
protected:
    void TearDown() override {
        Microphone::End("");
        Microphone::ClearVirtualInput();
    }
};

TEST_F(MicrophoneThreaded, RealTimeVirtualInputDeliversTheFileAsTimePasses) {
    const std::string path = testsupport::Fixture("speech_en_16k.wav").string();
    const Wav file = ReadWav(path);
    ASSERT_TRUE(Microphone::SetVirtualInput(path, Microphone::VirtualInputMode::RealTime));
    const auto clip = Microphone::Start("", true, 10, 16000);
    ASSERT_NE(clip, nullptr);
    // 3200 samples are 0.2 s at 16000 Hz, far from the end of the ten-second clip.
    ASSERT_TRUE(Eventually([] { return Microphone::GetPosition("") >= 3200; }));
    // The feeding thread goes on writing, so the position is read once and kept. The comparison
    // relies on the samples before that position being in the clip already.
    const int n = Microphone::GetPosition("");
    ASSERT_LT(n, clip->samples()) << "the test reads before the first wrap";
    std::vector<float> got(static_cast<size_t>(n));
    clip->GetData(got.data(), n, 0);
    EXPECT_EQ(got, std::vector<float>(file.samples.begin(), file.samples.begin() + n));
    Microphone::Pump();  // no effect on a real-time capture, and no race with its thread
    Microphone::End("");
    EXPECT_FALSE(Microphone::IsRecording(""));
}

TEST_F(MicrophoneThreaded, SdlCaptureDeviceFillsTheLoopingClip) {
    PreferDummyAudioDriver();
    Microphone::ClearVirtualInput();
    if (Microphone::devices().empty()) GTEST_SKIP() << "no capture device";
    const auto clip = Microphone::Start("", true, 1, 16000);
    if (!clip) GTEST_SKIP() << "the capture device did not open";
    EXPECT_TRUE(Microphone::IsRecording(""));
    // The write index moves and wraps: it is seen both past the middle and back before it.
    bool pastMiddle = false;
    // The flag stays set between polls. Having been past 8000 and then being below 4000 can only
    // happen after the index has wrapped.
    ASSERT_TRUE(Eventually([&] {
        const int pos = Microphone::GetPosition("");
        EXPECT_GE(pos, 0);
        EXPECT_LT(pos, clip->samples());
        std::vector<float> tail(64);
        // Starts at the write index, where the device writes next, so reader and writer meet on
        // the same samples.
        clip->GetData(tail.data(), 64, pos);  // reads race-free beside the writer
        if (pos > 8000) pastMiddle = true;
        return pastMiddle && pos < 4000;
    }));
    Microphone::End("");
    EXPECT_FALSE(Microphone::IsRecording(""));
}

}  // namespace
