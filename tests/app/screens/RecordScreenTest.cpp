// The record screen from its template: the microphone character, the two monitors, the capture
// into the working recording and the way on to the play screen.
#include <sndfile.h>

#include <fstream>
#include <iterator>

#include "ScreensFixture.h"
#include "app/screens/PlaySceneScript.h"
#include "app/screens/RecordSceneScript.h"
#include "app/ui/micro/MicrophoneScript.h"
#include "app/ui/monitors/MonitorTimeScript.h"
#include "app/ui/monitors/MonitorVuScript.h"
#include "engine/anim/Animator.h"
#include "engine/ui/CanvasGroup.h"

namespace screenstest {
namespace {

namespace fs = std::filesystem;
using Status = RecordSceneScript::Status;

// Frames of a WAV file (0 when it cannot be read).
sf_count_t WavFrames(const fs::path& p, int* rate = nullptr) {
    // libsndfile wants the format field zeroed before a file is opened for reading, hence the
    // empty braces.
    SF_INFO info{};
    SNDFILE* f = sf_open(p.c_str(), SFM_READ, &info);
    if (!f) return 0;
    sf_close(f);
    // Written only after a successful open, so a caller that starts with 0 still sees 0 when the
    // file is missing or is not audio.
    if (rate) *rate = info.samplerate;
    return info.frames;
}

// Whole content of a file, read in binary so that no newline translation changes it; a file that
// cannot be opened gives an empty string.
std::string Bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Puts the record screen and a bare play screen into the world but leaves the navigator to the
// tests, so that a test can choose which of the two opens first. Both screens must exist before
// that call, because the navigator registers the screens when it is made.
class RecordScreenTest : public ScreensFixture {
protected:
    void SetUp() override {
        ScreensFixture::SetUp();
        UseMicrophone(testsupport::Fixture("speech_en_16k.wav"));
        common = AddCommonScene();
        record = AddScreen<RecordSceneScript>("templates/screens/Record");
        // AddScreen gives null when the template does not load or its root lacks the script;
        // stopping here keeps the tests from using a null record.
        ASSERT_NE(record, nullptr);
        // The play screen without its panel and toolbar; its own tests cover those.
        Node* p = Node::Create("Play", scenes);
        // Inactive while it is being put together, like the screens AddScreen makes; the script is
        // attached last, when Canvas and Content are already there.
        p->SetActive(false);
        Node* canvas = Node::Create("Canvas", p);
        RectTransform::Of(canvas);
        canvas->AddComponent<Canvas>();
        Node::Create("Content", p);
        play = p->AddComponent<PlaySceneScript>();
        PlaySceneScript::instance = play;
    }
    void TearDown() override {
        // Cleared before the base class resets the world, so the static pointer does not outlive
        // the node it refers to.
        PlaySceneScript::instance = nullptr;
        ScreensFixture::TearDown();
    }

    // Makes record the initial screen and waits for both the end of the transition and the
    // sleeping microphone, the state from which a tap starts the waking. StepUntil gives up after
    // 600 frames, 20 s at the usual 1/30 s step. It returns void because the ASSERT macros need
    // that.
    void OpenRecordFirst() {
        AddNavigator(record, common);
        ASSERT_TRUE(
            StepUntil([&] { return Settled(record) && record->GetStatus() == Status::SLEEP; }));
    }
    Vec2 MicrophonePoint() const {
        const Vec3 p = record->GetMicrophone()->node()->position();
        return {p.x, p.y};
    }
    // Steps the world twice, finger down and then up, so a status read after it is the one left by
    // the second frame.
    void TapMicrophone() { TapWorld(MicrophonePoint()); }
    // Tap, the waking animation, recording.
    void StartRecording() {
        TapMicrophone();
        ASSERT_EQ(record->GetStatus(), Status::WAKE_UP);
        // 120 frames are 4 s at the usual step, the longest the waking animation may take here.
        ASSERT_TRUE(StepUntil([&] { return record->GetStatus() == Status::RECORD; }, 120));
    }
    std::string SnackText() const { return snackBar->GetCurrent().text; }

    CommonScene* common = nullptr;
    RecordSceneScript* record = nullptr;
    PlaySceneScript* play = nullptr;
};

TEST_F(RecordScreenTest, FirstRunRecordsWhatTheMicrophoneHearsAndMovesOnToThePlayScreen) {
    OpenRecordFirst();
    EXPECT_TRUE(record->GetMicrophone()->IsSleeping());
    EXPECT_TRUE(record->IsRecording());  // warm, paused
    EXPECT_TRUE(recorder->IsPaused());
    EXPECT_EQ(SnackText(), "Touch the microphone to start recording");
    Seconds(0.5f);
    // Also draws the frame, and CountColour reads the frame drawn last, so the screenshot has to
    // come before the pixel counts.
    Screenshot("record_idle");
    const Color LCD{0x7C / 255.0f, 1.0f, 0xB2 / 255.0f, 1};
    EXPECT_EQ(CountColour(20, 180, 520, 340, LCD), 0);  // both monitors off
    // The rectangle is 240 x 460, about 110,000 pixels, so 2000 asks for roughly 2 % of it in this
    // colour, with a wider tolerance of 40 a channel.
    EXPECT_GT(CountColour(150, 440, 390, 900, Color{1.0f, 0x5A / 255.0f, 0x6E / 255.0f, 1}, 40),
              2000)
        << "no microphone";
    EXPECT_FALSE(fs::exists(Files::RECORDING_FILE_PATH));
    // Planted so that the check after the start can show that a new recording drops the saved path
    // of the former one.
    Files::SetRecordingSavedFilePath(dataDir.path() / "saved_recordings" / "old.wav");

    StartRecording();
    EXPECT_FALSE(recorder->IsPaused());
    EXPECT_TRUE(record->GetMicrophone()->IsRecording());
    EXPECT_EQ(SnackText(), "Touch the microphone to stop recording");
    EXPECT_FALSE(Files::GetRecordingSavedFilePath().has_value());
    EXPECT_TRUE(analyzer->IsExecuting());
    // 63 frames, which puts the clock just past two seconds: the digits must read "02" while the
    // elapsed time is at least 2.0.
    Seconds(2.1f);
    Screenshot("record_recording");
    {
        const Color LCD{0x7C / 255.0f, 1.0f, 0xB2 / 255.0f, 1};
        EXPECT_GT(CountColour(50, 210, 230, 280, LCD), 300) << "no digits";
        EXPECT_GT(CountColour(330, 200, 480, 310, LCD), 50) << "no level";
    }
    EXPECT_GE(record->GetTimeMonitor()->GetSecondsElapsed(), 2.0f);
    EXPECT_EQ(record->GetTimeMonitor()->GetSecondsText()->text, "02");

    TapMicrophone();
    EXPECT_EQ(record->GetStatus(), Status::STOP);
    ASSERT_TRUE(StepUntil([&] { return Settled(play); }));
    EXPECT_EQ(nav->SubSceneStack(), std::vector<Wendor::SubScene*>{play});  // record left the stack
    EXPECT_FALSE(record->IsRecording());
    EXPECT_FALSE(analyzer->IsExecuting());
    int rate = 0;
    const sf_count_t frames = WavFrames(Files::RECORDING_FILE_PATH, &rate);
    EXPECT_EQ(rate, 16000);
    // About the two seconds between the taps (the last taps' frames on either side).
    EXPECT_NEAR(static_cast<double>(frames) / rate, 2.1, 0.25);
    EXPECT_EQ(record->GetStatus(), Status::UNDEFINED);
}

TEST_F(RecordScreenTest, OpenedFromThePlayScreenItReturnsToIt) {
    std::ofstream(Files::RECORDING_FILE_PATH) << "an older recording";
    AddNavigator(play, common);
    ASSERT_TRUE(StepUntil([&] { return Settled(play); }));
    nav->ShowSubScene(record);
    ASSERT_TRUE(StepUntil([&] { return Settled(record); }));
    StartRecording();
    Seconds(0.5f);
    TapMicrophone();
    ASSERT_TRUE(StepUntil([&] { return Settled(play); }));
    EXPECT_EQ(nav->SubSceneStack(), std::vector<Wendor::SubScene*>{play});
    // The older file was plain text, which WavFrames counts as 0, so a positive count proves that
    // the new capture took its place.
    EXPECT_GT(WavFrames(Files::RECORDING_FILE_PATH), 0);
}

TEST_F(RecordScreenTest, AnExistingRecordingIsAnnouncedBeforeTheInvitationToStart) {
    std::ofstream(Files::RECORDING_FILE_PATH) << "old";
    OpenRecordFirst();
    EXPECT_EQ(SnackText(), "The current recording will be overwritten. Continue?");
    // The invitation is held back in the queue behind the warning, and the wait below outlasts the
    // warning by a second so that it can come up.
    EXPECT_EQ(snackBar->QueuedCount(), 1u);
    Seconds(SnackBar::SECONDS_LONG + 1.0f);
    EXPECT_EQ(SnackText(), "Touch the microphone to start recording");
}

TEST_F(RecordScreenTest, TheBackKeyWaitsWhileWakingAndStopsARecording) {
    OpenRecordFirst();
    TapMicrophone();
    ASSERT_EQ(record->GetStatus(), Status::WAKE_UP);
    // Called directly, with no frame in between, so the next line sees what the key itself did to
    // the status.
    record->OnBackButtonClick();
    EXPECT_EQ(record->GetStatus(), Status::WAKE_UP);
    ASSERT_TRUE(StepUntil([&] { return record->GetStatus() == Status::RECORD; }, 120));
    Seconds(0.5f);
    record->OnBackButtonClick();
    EXPECT_EQ(record->GetStatus(), Status::STOP);
    ASSERT_TRUE(StepUntil([&] { return Settled(play); }));
    EXPECT_GT(WavFrames(Files::RECORDING_FILE_PATH), 0);
}

TEST_F(RecordScreenTest, ATapWhileTheMicrophoneWakesUpIsNotTaken) {
    OpenRecordFirst();
    TapMicrophone();
    ASSERT_EQ(record->GetStatus(), Status::WAKE_UP);
    TapMicrophone();  // mid-animation
    ASSERT_TRUE(StepUntil([&] { return record->GetStatus() == Status::RECORD; }, 120));
    // Nine more frames, so that a tap merely remembered during the animation would have time to
    // show up as a stop.
    Seconds(0.3f);
    EXPECT_EQ(record->GetStatus(), Status::RECORD);
}

TEST_F(RecordScreenTest, AfterTheTimeLimitItStopsByItselfAndTheDigitsBlinkInTheLastTenSeconds) {
    // The frame limits of StepUntil now stand for more time: 120 frames are 30 s and 2000 are 500
    // s. Seconds() still divides by the fixture's 1/30 s, so Seconds(1) would advance this clock
    // by 7.5 s; the test therefore counts frames or watches the monitor.
    Time::SetFixedDelta(0.25f);  // 300 s in 1200 frames
    OpenRecordFirst();
    StartRecording();
    MonitorTimeScript* monitor = record->GetTimeMonitor();
    ASSERT_TRUE(StepUntil([&] { return monitor->GetSecondsElapsed() >= 289.0f; }, 2000));
    EXPECT_FALSE(monitor->IsBlinking());
    // From 289 to 290 s is four frames of 0.25 s, so ten are enough. Stopping at the first frame
    // past 290 makes the text exactly 04:50, as 4 x 60 + 50 = 290.
    ASSERT_TRUE(StepUntil([&] { return monitor->GetSecondsElapsed() >= 290.0f; }, 10));
    EXPECT_TRUE(monitor->IsBlinking());
    EXPECT_EQ(monitor->GetMinutesText()->text + ":" + monitor->GetSecondsText()->text, "04:50");
    Steps(1);
    Screenshot("record_near_limit");
    // The last ten seconds take 40 frames; 60 leaves some slack without letting a missed limit
    // pass.
    ASSERT_TRUE(StepUntil([&] { return record->GetStatus() == Status::STOP; }, 60));
    EXPECT_FALSE(monitor->IsBlinking());
    EXPECT_NEAR(monitor->GetSecondsElapsed(), 300.0f, 0.5f);
    ASSERT_TRUE(StepUntil([&] { return Settled(play); }));
    int rate = 0;
    EXPECT_NEAR(static_cast<double>(WavFrames(Files::RECORDING_FILE_PATH, &rate)) / rate, 300.0,
                0.6);
}

// Away for a while (frames go on): the time monitor stops with the capture and shows the time
// captured, not the time away too.
TEST_F(RecordScreenTest, SentToTheBackgroundWhileRecordingItKeepsWhatItHeardAndMovesOn) {
    OpenRecordFirst();
    StartRecording();
    Seconds(1.5f);
    nav->OnApplicationPause(true);
    EXPECT_FALSE(record->IsRecording());
    // Read with no step after the pause, so the file has to be complete when OnApplicationPause
    // returns. 12000 frames are 0.75 s at 16 kHz, half of the time recorded.
    const sf_count_t frames = WavFrames(Files::RECORDING_FILE_PATH);
    EXPECT_GT(frames, 12000);  // the file is finished at the pause
    MonitorTimeScript* monitor = record->GetTimeMonitor();
    // If the monitor kept counting while away it would reach about 2.5 s and show 00:02; stopped
    // with the capture it stays at 00:01.
    Seconds(1.0f);
    EXPECT_FALSE(monitor->IsRecording());
    EXPECT_NEAR(monitor->GetSecondsElapsed(), static_cast<double>(frames) / 16000, 0.1);
    EXPECT_EQ(monitor->GetMinutesText()->text + ":" + monitor->GetSecondsText()->text, "00:01");
    nav->OnApplicationPause(false);
    ASSERT_TRUE(StepUntil([&] { return Settled(play); }));
    // An exact match: coming back neither adds to the finished file nor starts it again.
    EXPECT_EQ(WavFrames(Files::RECORDING_FILE_PATH), frames);
    EXPECT_NEAR(monitor->GetSecondsElapsed(), static_cast<double>(frames) / 16000, 0.1);
}

TEST_F(RecordScreenTest, AMicrophoneThatGoesAwayEndsTheRecordingWithWhatItCaptured) {
    OpenRecordFirst();
    StartRecording();
    Seconds(1.0f);
    // Ends the capture from outside the screen, with no tap or back key, so the screen has to
    // notice by itself and still finish the file.
    Microphone::End("");  // unplugged
    ASSERT_TRUE(StepUntil([&] { return Settled(play); }, 120));
    EXPECT_NEAR(static_cast<double>(WavFrames(Files::RECORDING_FILE_PATH)) / 16000, 1.0, 0.2);
}

TEST_F(RecordScreenTest, ThePreviousRecordingStaysWholeUntilTheNewOneIsFinished) {
    std::ofstream(Files::RECORDING_FILE_PATH, std::ios::binary) << "previous recording";
    OpenRecordFirst();
    StartRecording();
    Seconds(1.0f);
    // A kill now would leave this file: the capture writes beside it.
    EXPECT_EQ(Bytes(Files::RECORDING_FILE_PATH), "previous recording");
    TapMicrophone();
    ASSERT_TRUE(StepUntil([&] { return Settled(play); }));
    EXPECT_GT(WavFrames(Files::RECORDING_FILE_PATH), 0);
}

TEST_F(RecordScreenTest, MonitorsShowTheirScreensOnlyWhileOn) {
    OpenRecordFirst();
    MonitorVuScript* vu = record->GetVuMonitor();
    MonitorTimeScript* time = record->GetTimeMonitor();
    Steps(1);
    EXPECT_EQ(vu->GetFadeGroup()->alpha, 0.0f);
    EXPECT_EQ(time->GetFadeGroup()->alpha, 0.0f);
    TapMicrophone();
    ASSERT_TRUE(StepUntil([&] { return record->GetStatus() == Status::RECORD; }, 120));
    Steps(2);
    EXPECT_EQ(vu->GetFadeGroup()->alpha, 1.0f);
    EXPECT_EQ(time->GetFadeGroup()->alpha, 1.0f);
    EXPECT_TRUE(time->GetController()->GetCurrentAnimatorStateInfo(0).IsName("Monitor_Recording"));
    // The speech lights the meter.
    bool lit = false;
    // Speech has pauses, so up to 90 frames (3 s) are searched for a lit one. The exact colour
    // match accepts a fully lit cell and not the fainter glow around it.
    for (int i = 0; i < 90 && !lit; ++i) {
        Steps(1);
        lit = vu->GetLed(1, 5)->color == vu->onColor;
    }
    EXPECT_TRUE(lit);
}

// The meter lights outward from the middle row; the side columns read two levels lower; the two
// rings beyond the lit cells glow at 0.4 and 0.15.
TEST_F(RecordScreenTest, TheLevelMeterLightsCellsByLevel) {
    OpenRecordFirst();
    MonitorVuScript* vu = record->GetVuMonitor();
    struct Case {
        int level;
        std::vector<float> middle;  // rows 0..10 of the middle column: share of the lit colour
        std::vector<float> side;    // rows 0..10 of either side column
    };
    // A column at level n lights the rows less than n away from row 5. Level 3 lights rows 3 to 7
    // of the middle, with 0.4 on rows 2 and 8 and 0.15 on rows 1 and 9; the sides then read 3 - 2
    // = 1 and light row 5 alone. A column that reads 0 has no glow either, as the sides at level 2
    // show.
    const std::vector<Case> cases = {
        {6, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {0.15f, 0.4f, 1, 1, 1, 1, 1, 1, 1, 0.4f, 0.15f}},
        {2, {0, 0, 0.15f, 0.4f, 1, 1, 1, 0.4f, 0.15f, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {3,
         {0, 0.15f, 0.4f, 1, 1, 1, 1, 1, 0.4f, 0.15f, 0},
         {0, 0, 0, 0.15f, 0.4f, 1, 0.4f, 0.15f, 0, 0, 0}},
        {0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // No frame is stepped between setting the level and reading the cells, so the colours must
        // change within this call. The levels go down, up and down to 0 on the same meter, so
        // light left over from the previous case would fail.
        vu->SetAudioLevel(c.level);
        for (int col = 0; col < MonitorVuScript::NUM_COLS; ++col) {
            for (int row = 0; row < MonitorVuScript::NUM_ROWS; ++row) {
                const float t = (col == 1 ? c.middle : c.side)[row];
                const Color want = Color::Lerp(vu->offColor, vu->onColor, t);
                const Color got = vu->GetLed(col, row)->color;
                EXPECT_NEAR(got.g, want.g, 1e-4f)
                    << "level " << c.level << " cell " << col << "," << row;
                EXPECT_NEAR(got.r, want.r, 1e-4f)
                    << "level " << c.level << " cell " << col << "," << row;
            }
        }
    }
}

// The cells stand in a 3 x 11 grid centred on the monitor's screen, row 5 in the middle.
TEST_F(RecordScreenTest, TheMeterCellsSitOnTheMonitorScreen) {
    OpenRecordFirst();
    MonitorVuScript* vu = record->GetVuMonitor();
    const Rect middle = vu->GetLed(1, 5)->rectTransform()->WorldBounds();
    const Vec3 screen =
        camera->WorldToScreenPoint(vu->node()->Find("monitor-body/screen")->position());
    // The cell's bounds are compared directly with a screen point, so the meter's canvas has to be
    // laid out in screen pixels; the centres may differ by one pixel.
    EXPECT_NEAR(middle.x + middle.width / 2, screen.x, 1.0f);
    EXPECT_NEAR(middle.y + middle.height / 2, screen.y, 1.0f);
    const Rect left = vu->GetLed(0, 0)->rectTransform()->WorldBounds();
    const Rect right = vu->GetLed(2, 10)->rectTransform()->WorldBounds();
    // Opposite corner cells fix the direction of the grid: x grows with the column and y with the
    // row.
    EXPECT_LT(left.x, middle.x);
    EXPECT_GT(right.x, middle.x);
    EXPECT_LT(left.y, middle.y);
    EXPECT_GT(right.y, middle.y);
}

}  // namespace
}  // namespace screenstest
