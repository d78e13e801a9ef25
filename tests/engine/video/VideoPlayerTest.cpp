/*
 * Plays short generated clips through the video player and checks pictures, sound, events and
 * errors against a clock that moves in fixed steps. The clips come from the ffmpeg program, which
 * must be on the path with the encoders named below. Each clip is red and then blue, so the centre
 * pixel tells which half is showing. A test prepares a file, starts it and steps frame by frame;
 * waiting for the decoder before every update keeps the results independent of the machine's
 * speed.
 */
#include "engine/video/VideoPlayer.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioPlayer.h"
#include "engine/core/Time.h"
#include "engine/platform/Display.h"
#include "engine/render/Texture.h"

namespace {

using engine::AudioPlayer;
using engine::Time;
using engine::VideoPlayer;

// Three steps make one picture of a 10 fps clip.
constexpr float DT = 1.0f / 30.0f;

// Makes a clip with the ffmpeg program: half a second of red, then half a second of blue, 64 x 48
// at 10 fps, and (when `tone`) a 440 Hz tone at 16000 Hz of `toneSeconds`.
std::filesystem::path MakeClip(const testsupport::TempDir& dir, const std::string& name, bool tone,
                               double toneSeconds = 1.0, const std::string& container = "mp4") {
    const auto path = dir / (name + "." + container);
    std::string cmd = "ffmpeg -v error -y";
    if (tone)
        cmd += " -f lavfi -i sine=frequency=440:sample_rate=16000:duration=" +
               std::to_string(toneSeconds);
    // Five pictures of each colour are joined, so frames 0 to 4 are red and 5 to 9 blue.
    cmd +=
        " -filter_complex \"color=red:s=64x48:r=10:d=0.5[a];color=blue:s=64x48:r=10:d=0.5[b];"
        "[a][b]concat=n=2:v=1:a=0,format=yuv420p[v]\" -map '[v]'";
    // The tone, when there is one, is the only -i input and so is number 0; the colours are
    // sources inside the filter graph. The sound codec has to suit the container: AAC for mp4,
    // Opus otherwise.
    if (tone)
        cmd += container == "mp4" ? " -map 0:a -c:a aac -ac 1" : " -map 0:a -c:a libopus -ac 1";
    cmd += container == "mp4" ? " -c:v libx264 -preset veryfast" : " -c:v libvpx";
    cmd += " '" + path.string() + "' 2>&1";
    // ADD_FAILURE marks the test as failed but does not stop it, so the path is returned even when
    // no clip was made.
    if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << "ffmpeg failed: " << cmd;
    return path;
}

// The clip rewritten with its index before its data (as takes are written), as bytes.
std::string Indexed(const std::filesystem::path& clip, const std::filesystem::path& out) {
    // The streams are copied and not encoded again, so only the file's layout changes.
    const std::string cmd = "ffmpeg -v error -y -i '" + clip.string() +
                            "' -c copy -movflags +faststart '" + out.string() + "'";
    if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << "ffmpeg failed: " << cmd;
    std::ifstream in(out, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Rgb {
    int r, g, b;
};

// The centre pixel of the player's texture (ARGB words on the software renderer).
Rgb Centre(const VideoPlayer& player) {
    const auto& px = player.texture()->softwarePixels();
    const int w = player.texture()->width(), h = player.texture()->height();
    // Row h / 2, column w / 2: for 64 x 48 that is 24 * 64 + 32 = 1568. A buffer too small for it
    // makes at() throw.
    const uint32_t p = px.at(static_cast<size_t>(h / 2 * w + w / 2));
    return {static_cast<int>(p >> 16 & 255), static_cast<int>(p >> 8 & 255),
            static_cast<int>(p & 255)};
}
// The limits are loose because the lossy YUV encoding does not give back exact colours.
bool IsRed(Rgb c) { return c.r > 200 && c.g < 60 && c.b < 60; }
bool IsBlue(Rgb c) { return c.b > 200 && c.r < 60 && c.g < 60; }

// Holds one player wired to a sound output and counts the events it raises. PrepareAndWait loads a
// file and Step moves the clock; both wait for decoding before they call Update, as nothing else
// here updates the player.
class VideoPlayerThreaded : public ::testing::Test {
protected:
    void SetUp() override {
        Time::Reset();
        Time::SetFixedDelta(DT);
        display = std::make_unique<engine::Display>(
            engine::DisplayOptions{engine::DisplayOptions::Mode::Headless, 64, 64});
        player.SetTargetAudioPlayer(&sound);
        player.prepareCompleted.Add([this] { ++prepared; });
        player.loopPointReached.Add([this] { ++loops; });
        player.errorReceived.Add([this](const std::string& m) { errors.push_back(m); });
    }
    void TearDown() override {
        // The player is a member and outlives the display reset below, so it is moved off its clip
        // while the display still exists.
        player.SetUrl("");
        display.reset();
        Time::SetFixedDelta(0.0f);
    }

    // Prepares and waits (bounded) for the worker to report.
    void PrepareAndWait(const std::filesystem::path& file) {
        player.SetUrl(file.string());
        player.Prepare();
        // Stops at the first prepared event or error, or after 500 rounds so that a silent failure
        // cannot hang the test. Both records must be empty on entry: left over from an earlier
        // file, they would end the wait at once.
        for (int i = 0; i < 500 && prepared == 0 && errors.empty(); ++i) {
            player.WaitForDecoding(0.0, 20);
            player.Update();
        }
    }

    // One fixed frame: the clock moves, the worker is given time to decode what is due.
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            Time::AdvanceFrame();
            // Waiting up to two frames beyond the player's current time covers the picture that
            // the following Update may need.
            player.WaitForDecoding(player.time() + 2 * DT);
            player.Update();
        }
    }

    testsupport::TempDir dir;
    std::unique_ptr<engine::Display> display;
    // Declared before the player, which is given its address, so it is destroyed after the player.
    AudioPlayer sound{AudioPlayer::Output::FrameClock, 48000};
    VideoPlayer player;
    int prepared = 0;
    int loops = 0;
    std::vector<std::string> errors;
};

TEST_F(VideoPlayerThreaded, PreparesWithFirstPictureAndTheSoundTrack) {
    PrepareAndWait(MakeClip(dir, "clip", true));
    ASSERT_TRUE(errors.empty()) << errors.front();
    ASSERT_EQ(prepared, 1);
    EXPECT_TRUE(player.isPrepared());
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(player.width(), 64);
    EXPECT_EQ(player.height(), 48);
    EXPECT_NEAR(player.frameRate(), 10.0, 1e-6);
    EXPECT_NEAR(player.length(), 1.0, 0.1);
    ASSERT_TRUE(player.hasAudio());
    ASSERT_NE(sound.clip(), nullptr);
    EXPECT_EQ(sound.clip()->frequency(), 16000);
    // The encoder works in blocks of 1024 samples, so the decoded length may be off by about one
    // block.
    EXPECT_NEAR(sound.clip()->samples(), 16000, 1100);  // AAC priming and padding
    ASSERT_NE(player.texture(), nullptr);
    EXPECT_EQ(player.frame(), 0);
    EXPECT_TRUE(IsRed(Centre(player)));
    // Preparing alone does not play.
    Step(10);
    EXPECT_FALSE(sound.isPlaying());
    EXPECT_TRUE(IsRed(Centre(player)));
}

TEST_F(VideoPlayerThreaded, PicturesFollowTheClockAndTheEndIsReportedOnce) {
    const struct {
        bool tone;
        const char* container;
    } cases[] = {{true, "mp4"}, {false, "mp4"}, {false, "webm"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.container) + (c.tone ? " with sound" : " silent"));
        // The same player serves every case, so the counts are cleared before the next file is
        // prepared.
        prepared = loops = 0;
        errors.clear();
        PrepareAndWait(MakeClip(dir, std::string("clip_") + c.container + std::to_string(c.tone),
                                c.tone, 1.0, c.container));
        ASSERT_EQ(prepared, 1);
        player.Play();
        EXPECT_TRUE(player.isPlaying());
        EXPECT_EQ(sound.isPlaying(), c.tone);
        // Nine steps of 1/30 s reach 0.3 s, which is inside the red half.
        Step(9);  // 0.3 s
        EXPECT_TRUE(IsRed(Centre(player)));
        EXPECT_NEAR(player.time(), 0.3, 0.05);
        // The sound position in samples, divided by the clip's rate, must agree with the picture
        // clock.
        if (c.tone) EXPECT_NEAR(sound.timeSamples() / 16000.0, player.time(), 1e-3);
        Step(12);  // 0.7 s
        EXPECT_TRUE(IsBlue(Centre(player)));
        // At 0.7 s frame 7 is due; accepting 6 leaves room for one picture of delay.
        EXPECT_GE(player.frame(), 6);
        EXPECT_EQ(loops, 0);
        Step(12);  // 1.1 s: past the end
        EXPECT_EQ(loops, 1);
        EXPECT_FALSE(player.isPlaying());
        // Steps well past the end show that the event is not raised again.
        Step(12);
        EXPECT_EQ(loops, 1);
        EXPECT_TRUE(errors.empty());
    }
}

TEST_F(VideoPlayerThreaded, LoopingStartsAgainFromTheFirstPicture) {
    PrepareAndWait(MakeClip(dir, "loop", true));
    player.isLooping = true;
    player.Play();
    Step(33);  // 1.1 s
    EXPECT_EQ(loops, 1);
    EXPECT_TRUE(player.isPlaying());
    // 1.1 s into a clip of about one second leaves roughly 0.1 s of the second round.
    EXPECT_LT(player.time(), 0.2);
    EXPECT_TRUE(IsRed(Centre(player)));
    EXPECT_TRUE(sound.isPlaying());
    // 16000 / 5 samples are 0.2 s, the same bound as for the picture.
    EXPECT_LT(sound.timeSamples(), 16000 / 5);
}

TEST_F(VideoPlayerThreaded, PauseHoldsAndStopRewindsToFrameZero) {
    PrepareAndWait(MakeClip(dir, "pause", true));
    player.Play();
    Step(21);  // 0.7 s, blue
    player.Pause();
    EXPECT_FALSE(sound.isPlaying());
    const double heldAt = player.time();
    Step(10);
    // Ten clock steps pass during the pause, and the position must not move at all.
    EXPECT_DOUBLE_EQ(player.time(), heldAt);
    EXPECT_TRUE(IsBlue(Centre(player)));
    player.Play();  // goes on from where it was
    Step(1);
    // One step after resuming adds one DT, so the time spent paused is not caught up.
    EXPECT_NEAR(player.time(), heldAt + DT, 0.01);
    player.Stop();
    EXPECT_FALSE(player.isPlaying());
    Step(3);
    EXPECT_EQ(player.frame(), 0);
    EXPECT_DOUBLE_EQ(player.time(), 0.0);
    EXPECT_TRUE(IsRed(Centre(player)));
    player.Play();
    Step(3);
    // Three steps after Stop and Play the sound is at 0.1 s, so it began again from the start and
    // not from the 0.7 s where it was paused.
    EXPECT_NEAR(sound.timeSamples() / 16000.0, 0.1, 0.01);
    EXPECT_EQ(loops, 0);
}

TEST_F(VideoPlayerThreaded, SeekToFirstFrameWhilePlaying) {
    PrepareAndWait(MakeClip(dir, "seek", true));
    player.Play();
    // 24 steps are 0.8 s, well inside the blue half, so red after the seek can only come from the
    // new position.
    Step(24);
    ASSERT_TRUE(IsBlue(Centre(player)));
    player.SetFrame(0);
    Step(1);
    EXPECT_TRUE(player.isPlaying());
    EXPECT_TRUE(IsRed(Centre(player)));
    EXPECT_LT(player.time(), 0.1);
    // 16000 / 10 samples are 0.1 s: the sound has to jump back together with the picture.
    EXPECT_LT(sound.timeSamples(), 16000 / 10);
}

TEST_F(VideoPlayerThreaded, BadFilesReportAnErrorAndNeverPrepare) {
    const auto good = MakeClip(dir, "good", true);
    std::ifstream in(good, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto write = [&](const std::string& name, const std::string& content) {
        // The temporary stream closes at the end of this statement, so the content is on disk
        // before the path is used.
        std::ofstream(dir / name, std::ios::binary) << content;
        return dir / name;
    };
    // A take's file has its index first: cut short, it still opens, but its data ends early.
    const std::string indexed = Indexed(good, dir / "indexed.mp4");
    // A valid file with a sound track but no picture stream must be refused as well.
    const auto soundOnly = dir / "sound.m4a";
    ASSERT_EQ(std::system(("ffmpeg -v error -y -f lavfi -i sine=duration=0.5 -c:a aac '" +
                           soundOnly.string() + "'")
                              .c_str()),
              0);
    const std::filesystem::path cases[] = {
        dir / "missing.mp4",
        write("empty.mp4", ""),
        write("text.mp4", "this is not a video at all\n"),
        write("truncated.mp4", bytes.substr(0, bytes.size() / 2)),
        write("head.mp4", bytes.substr(0, 64)),
        write("indexed-half.mp4", indexed.substr(0, indexed.size() / 2)),
        soundOnly,
    };
    for (const auto& file : cases) {
        SCOPED_TRACE(file.filename().string());
        prepared = 0;
        errors.clear();
        PrepareAndWait(file);
        EXPECT_EQ(prepared, 0);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_FALSE(errors.front().empty());
        EXPECT_FALSE(player.isPrepared());
        // Play after a failed prepare must neither start the player nor report the error a second
        // time.
        player.Play();
        Step(3);
        EXPECT_FALSE(player.isPlaying());
        EXPECT_EQ(errors.size(), 1u);
    }
}

// Without sound only the picture decoding reads the file: the cut shows as soon as it reaches
// it (while preparing, for a clip this short, or while playing).
TEST_F(VideoPlayerThreaded, ASilentFileCutShortReportsTheError) {
    const std::string indexed = Indexed(MakeClip(dir, "silent", false), dir / "indexed.mp4");
    const auto cut = dir / "cut.mp4";
    // The index sits at the front and survives the cut, so the file still opens and the loss shows
    // only when the missing pictures are read.
    std::ofstream(cut, std::ios::binary) << indexed.substr(0, indexed.size() * 2 / 3);
    PrepareAndWait(cut);
    player.Play();
    // Forty steps are about 1.3 s, longer than the whole clip, so the cut is reached unless it was
    // already reported while preparing.
    for (int i = 0; i < 40 && errors.empty(); ++i) Step();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors.front().find("incomplete"), std::string::npos) << errors.front();
    Step(3);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(errors.size(), 1u);
}

}  // namespace
