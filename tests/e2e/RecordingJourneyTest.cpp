// Recording with the real binary when something else happens: the app sent to the background
// mid-recording, the time limit reached, the process killed mid-recording and started again.
// Judged by the working recording in the data folder, the log and the screenshots.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "AppRun.h"

namespace {

namespace fs = std::filesystem;
using e2e::AppRun;
using e2e::MOVE_FRAMES;
using e2e::Rgb;
using e2e::SETTLE_FRAMES;

const char* PLAY_BUTTON = "Scenes/Menu/Canvas/PlayButton";
const char* MIC = "Scenes/Record/Content/Microphone";
const char* RECORD_STARTED = "SnackBar -> Touch the microphone to stop recording";
constexpr Rgb LCD{0x7C, 0xFF, 0xB2};  // the monitors' lit digits

std::string Bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Seconds of a WAV file (-1 when it cannot be read).
double Seconds(const fs::path& p) {
    int rate = 0;
    const auto s = e2e::ReadMono(p, &rate);
    return rate > 0 ? static_cast<double>(s.size()) / rate : -1.0;
}

double Rms(const std::vector<float>& s) {
    double sum = 0;
    for (float v : s) sum += double(v) * v;
    return s.empty() ? 0.0 : std::sqrt(sum / s.size());
}

// The lit pixels of the time monitor's digits.
int Digits(const e2e::Image& s) { return s.Count(50, 212, 230, 268, LCD, 20); }

// The hidden temporaries the app's writers leave while they work (".part-...").
std::vector<std::string> Temporaries(const fs::path& dir) {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind(".part", 0) == 0)
            found.push_back(e.path().filename().string());
    return found;
}

// First run, sent to the background (the window minimised) 1.2 s into the recording and brought
// back a second later: the capture stopped at the pause with what it had, nothing of the time
// away is in it, and the return moves on to the play screen with it.
TEST(RecordingJourney, SentToTheBackgroundTheRecordingStopsAndIsKept) {
    AppRun app;
    app.permission = "grant";
    app.micFile = testsupport::Fixture("speech_en_48k.wav").string();
    app.WaitForMenu()
        .Tap(0, PLAY_BUTTON)
        .WaitFor(MIC)
        .Tap(SETTLE_FRAMES, MIC)
        .Shot(45, "recording")
        .App(0, "background")
        .Shot(30, "away")
        .App(0, "foreground")
        .WaitFor("Scenes/Play/Canvas/ToolBar")
        .Shot(SETTLE_FRAMES + 10, "play")
        .Quit(2);
    ASSERT_EQ(app.Run(), 0) << app.output();

    const int recording = app.FrameOf(RECORD_STARTED);
    const int paused = app.FrameOf("OnApplicationPause: true");
    const int resumed = app.FrameOf("OnApplicationPause: false");
    ASSERT_GT(recording, 0) << app.output();
    ASSERT_GT(paused, recording) << app.output();
    ASSERT_GT(resumed, paused) << app.output();
    // The capture ended in the frame of the pause, and the screen waited for the return.
    EXPECT_EQ(app.FrameOf("AudioRecorder -> StopRecording"), paused) << app.output();
    EXPECT_FALSE(app.Logged("the microphone stopped delivering")) << app.output();
    EXPECT_GE(app.FrameOf("Record: OnSubSceneHideTransition"), resumed) << app.output();
    EXPECT_TRUE(app.Reached("Play")) << app.output();
    EXPECT_GT(app.FrameOf("Play: OnSubSceneShow"), resumed);

    // The file holds the speech from the start of the recording to the pause, no more.
    const double heard = (paused - recording) * app.fixedDt;
    EXPECT_NEAR(Seconds(app.DataDir() / "record.wav"), heard, 2 * app.fixedDt);
    EXPECT_GT(Rms(e2e::ReadMono(app.DataDir() / "record.wav")), 0.02) << "no speech in it";
    EXPECT_TRUE(app.Logged("AudioEngine -> Begin " + (app.DataDir() / "record.wav").string()));
    const auto play = app.Screenshot("play");
    EXPECT_GT(play.Count(0, 0, 540, 80, Rgb{0xFF, 0xFF, 0xFF}, 10), 300) << "no name message";
    // The message bar hides the whole toolbar: none of its purple below the bar's text.
    EXPECT_EQ(play.Count(0, 82, 540, 94, Rgb{0x6A, 0x4F, 0xC8}, 24), 0) << "toolbar under the bar";
}

// The 300 s limit with quarter-second frames (1200 of them): no blink 15 s before the end, the
// digits blinking in the last ten seconds (a quarter second each way: lit and dark frame by
// frame), and the recording stopping by itself at 300 s, then the play screen with it.
TEST(RecordingJourney, AtTheTimeLimitItStopsByItselfAfterTheDigitsBlink) {
    AppRun app;
    app.permission = "grant";
    app.fixedDt = 0.25f;
    app.micFile = testsupport::Fixture("speech_en_16k.wav").string();
    // The tap wakes the microphone, which records 0.8 s (4 frames) later.
    app.WaitForMenu().Tap(0, PLAY_BUTTON).WaitFor(MIC).Tap(4, MIC);
    app.Shot(4 + 1140, "before-1").Shot(1, "before-2");  // 285 s
    app.Shot(26, "last-1");                              // 291.5 s
    for (int i = 2; i <= 4; ++i) app.Shot(1, "last-" + std::to_string(i));
    app.WaitFor("Scenes/Play/Canvas/ToolBar").Shot(SETTLE_FRAMES / 4, "play").Quit(2);
    ASSERT_EQ(app.Run(), 0) << app.output();

    const int recording = app.FrameOf(RECORD_STARTED);
    const int stopped = app.FrameOf("Record: OnSubSceneHideTransition");
    ASSERT_GT(recording, 0) << app.output();
    EXPECT_NEAR((stopped - recording) * app.fixedDt, 300.0, 0.5) << app.output();
    int rate = 0;
    const auto clip = e2e::ReadMono(app.DataDir() / "record.wav", &rate);
    ASSERT_GT(rate, 0);
    EXPECT_NEAR(static_cast<double>(clip.size()) / rate, 300.0, 0.5);
    // The virtual microphone speaks its 12.45 s file, then silence to the end.
    EXPECT_GT(Rms({clip.begin(), clip.begin() + 12 * rate}), 0.02);
    float after = 0;
    for (size_t i = 14 * static_cast<size_t>(rate); i < clip.size(); ++i)
        after = std::max(after, std::fabs(clip[i]));
    EXPECT_EQ(after, 0.0f);
    EXPECT_TRUE(app.Reached("Play")) << app.output();

    const int before1 = Digits(app.Screenshot("before-1"));
    const int before2 = Digits(app.Screenshot("before-2"));
    EXPECT_GT(before1, 1500) << "no digits";
    EXPECT_GT(before2, 1500) << "blinking too early";
    std::vector<int> last;
    for (int i = 1; i <= 4; ++i)
        last.push_back(Digits(app.Screenshot("last-" + std::to_string(i))));
    for (size_t i = 0; i < last.size(); ++i) {
        // One frame lit, the next dark (the bar's end may show under the digits).
        const bool lit = last[i] > 1500, dark = last[i] < 300;
        EXPECT_TRUE(lit || dark) << "frame " << i << ": " << last[i];
        if (i > 0) {
            EXPECT_NE(last[i] > 1500, last[i - 1] > 1500) << "frame " << i << " did not blink";
        }
    }
}

// Killed (SIGKILL) 1 s into a new recording, with an older one as the working recording: the
// older one is still whole on disk, and the next start goes straight to the play screen with
// it, where a character speaks it.
TEST(RecordingJourney, AKillDuringARecordingKeepsThePreviousOneForTheNextStart) {
    AppRun app;
    app.permission = "grant";
    app.audioOut = true;
    app.micFile = testsupport::Fixture("speech_en_48k.wav").string();
    const fs::path working = app.DataDir() / "record.wav";
    fs::copy_file(testsupport::Fixture("speech_en_44k.wav"), working);
    const std::string previous = Bytes(working);

    app.killWhenLogged = "screenshot " + (app.ShotsDir() / "recording.png").string();
    app.WaitForMenu()
        .Tap(0, PLAY_BUTTON)
        .WaitFor("Scenes/Play/Canvas/ToolBar")
        .Tap(SETTLE_FRAMES + 20, "Scenes/Play/Canvas/ToolBar/Buttons/Left/RecordButton")
        .WaitFor(MIC)
        .Tap(MOVE_FRAMES, MIC)
        .Shot(45, "recording")
        .Tap(300, MIC)  // only if the kill never came (then the exit status says so)
        .Quit(60);
    EXPECT_EQ(app.Run(), 128 + SIGKILL) << app.output();
    EXPECT_TRUE(app.WasKilled());
    ASSERT_TRUE(app.Logged(RECORD_STARTED)) << app.output();
    EXPECT_EQ(Bytes(working), previous) << "the kill damaged the previous recording";
    // The kill came while the capture was writing: its hidden temporary beside the working
    // recording holds speech already (a 44-byte header and more).
    const auto left = Temporaries(app.DataDir());
    ASSERT_EQ(left.size(), 1u) << "no capture was being written";
    EXPECT_GT(fs::file_size(app.DataDir() / left[0]), 44u + 48000u);

    // Started again: the menu's play button leads to the play screen (not the record screen)
    // with the previous recording, and the centred character speaks it.
    app.ClearSteps();
    app.killWhenLogged.clear();
    app.WaitForMenu()
        .Tap(0, PLAY_BUTTON)
        .WaitFor("Scenes/Play/Canvas/ToolBar")
        .Shot(SETTLE_FRAMES + 20, "play")
        .TapWorld(2, 0.0f, -1.5f)
        .Quit(60);
    ASSERT_EQ(app.Run(), 0) << app.output();
    EXPECT_TRUE(app.Reached("Play")) << app.output();
    EXPECT_FALSE(app.Logged("Record: OnSubSceneShow")) << app.output();
    EXPECT_TRUE(app.Logged("AudioEngine -> Begin " + working.string())) << app.output();
    EXPECT_GT(app.FrameOf("AudioEngine -> PlayEffect Helium"), 0) << app.output();
    const auto mixed = e2e::ReadMono(app.AudioOut());
    EXPECT_LT(e2e::FirstSound(mixed), mixed.size()) << "the character said nothing";
    EXPECT_EQ(Bytes(working), previous);
    // The start removed the killed capture's temporary.
    EXPECT_TRUE(app.Logged("Files -> removed 1 half-written file(s) left in")) << app.output();
    EXPECT_EQ(Temporaries(app.DataDir()), std::vector<std::string>{});
}

}  // namespace
