// The first run of the real binary, as a user meets it: the menu, the record screen, a clip
// spoken into the (virtual) microphone, the play screen, a tap on the centred character, a swipe,
// a tap on the next one. The mixed sound is the offline render of the same recording through the
// same voice, to within the 16-bit rounding of the render's file.
#include <cmath>
#include <cstdlib>
#include <vector>

#include "AppRun.h"

namespace {

using e2e::AppRun;
using e2e::FirstSound;
using e2e::ReadMono;
using e2e::Rgb;

TEST(PerformanceJourney, FirstRunRecordPlaySwipePlay) {
    AppRun app;
    app.permission = "grant";
    app.audioOut = true;
    app.micFile = testsupport::Fixture("speech_en_48k.wav").string();
    const std::string mic = "Scenes/Record/Content/Microphone";
    // Each step counts frames from the one before.
    app.WaitForMenu()
        .Tap(0, "Scenes/Menu/Canvas/PlayButton")
        .Tap(36, mic)
        .Shot(60, "recording")
        .Tap(20, mic)
        .Shot(53, "play")
        .TapWorld(2, 0.0f, -1.5f)
        .Key(80, "right")
        .Key(40, "space")
        .Shot(20, "second")
        .Quit(10);
    ASSERT_EQ(app.Run(), 0) << app.output();
    EXPECT_TRUE(app.Reached("Record"));
    EXPECT_TRUE(app.Reached("Play"));
    const int helium = app.FrameOf("AudioEngine -> PlayEffect Helium");
    const int devil = app.FrameOf("AudioEngine -> PlayEffect Devil");
    ASSERT_GT(helium, app.FrameOf("Play: OnSubSceneShow")) << app.output();
    ASSERT_GT(devil, helium + 80) << app.output();

    // The recording screen lit its level meter; the play screen shows a character and its name.
    const auto recording = app.Screenshot("recording");
    EXPECT_GT(recording.Count(340, 215, 470, 300, Rgb{0x7C, 0xFF, 0xB2}, 20), 200);
    const auto play = app.Screenshot("play");
    EXPECT_GT(play.Count(0, 0, 540, 80, Rgb{0xFF, 0xFF, 0xFF}, 10), 300) << "no name message";

    // The app's sound from the tap on: the offline render of the working recording.
    const auto render = app.Root() / "helium.wav";
    const std::string fx = (AppRun::AppBinary().parent_path() / "chirppuppet-fx").string();
    ASSERT_EQ(
        std::system(("'" + fx + "' --effect Helium '" + (app.DataDir() / "record.wav").string() +
                     "' '" + render.string() + "' > /dev/null")
                        .c_str()),
        0);
    int rate = 0, renderRate = 0;
    const auto mixed = ReadMono(app.AudioOut(), &rate);
    const auto offline = ReadMono(render, &renderRate);
    ASSERT_EQ(rate, renderRate);
    ASSERT_FALSE(offline.empty());
    // The output file runs from the play screen's start of the mixer: nothing sounds before the
    // tap, then the render, from the recording's own first sound on.
    const int begin = app.FrameOf("AudioEngine -> Begin", true);
    ASSERT_GT(begin, 0);
    ASSERT_LT(begin, helium);
    auto sampleAt = [&](int frame) {
        return static_cast<size_t>((frame - begin) * app.fixedDt * rate);
    };
    const size_t a = FirstSound(mixed), b = FirstSound(offline);
    ASSERT_LT(a, mixed.size());
    EXPECT_GE(a + rate / 30, sampleAt(helium));
    const size_t devilSample = sampleAt(devil);
    const size_t n = std::min({offline.size() - b, devilSample - a, static_cast<size_t>(rate) * 2});
    // (the swipe stops the first voice: compare up to it)
    ASSERT_GT(n, static_cast<size_t>(rate) / 2);
    double worst = 0;
    for (size_t i = 0; i < n; ++i)
        worst = std::max(worst, std::fabs(double(mixed[a + i]) - offline[b + i]));
    EXPECT_LE(worst, 1.01 / 32768.0) << "over " << n << " samples";

    // The second character spoke too.
    const size_t second = FirstSound(mixed, devilSample);
    EXPECT_LT(second, mixed.size());
}

}  // namespace
