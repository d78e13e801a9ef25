// The take's controller against a scripted back-end: every status change, the ending screen and
// its three seconds, cancellation at each point, failures, and events that arrive too late.
#include "app/video/VideoRecorder.h"

#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "framework/graphics/UiVisibility.h"
#include "framework/resources/ResourceManager.h"
#include "framework/video_capture/FakeVideoCapture.h"

using Status = VideoRecorder::Status;
using ::testing::ElementsAre;
using Wendor::VideoCapture::IVideoCapture;

namespace {

// Thirty steps make one second of game time.
constexpr float DT = 1.0f / 30.0f;

// A back-end whose answers the test chooses: at once, never (Later), or a failure.
struct ScriptedCapture : IVideoCapture {
    // Confirm and Fail answer before the call returns; Later sends only the starting or stopping
    // event and leaves the recorder waiting until the test calls ConfirmStart or ConfirmStop.
    enum class Answer { Confirm, Later, Fail };
    bool available = true, recording = false;
    Answer startAnswer = Answer::Confirm, stopAnswer = Answer::Confirm;
    // Requests in the order they came, logged even when the answer is a failure. Update is counted
    // separately so that frames do not fill this list.
    std::vector<std::string> calls;
    int updates = 0;

    bool IsAvailable() override { return available; }
    bool IsRecording() override { return recording; }
    // The starting event goes out before the answer. With Confirm, the started event therefore
    // reaches the recorder while it is still inside its own call to this method.
    void StartRecording() override {
        calls.push_back("start");
        OnRecordingStarting();
        if (startAnswer == Answer::Confirm) ConfirmStart();
        if (startAnswer == Answer::Fail) OnRecordingStartFailed("start broke");
    }
    void StopRecording() override {
        calls.push_back("stop");
        OnRecordingStopping();
        if (stopAnswer == Answer::Confirm) ConfirmStop();
        if (stopAnswer == Answer::Fail) OnRecordingStopFailed("stop broke");
    }
    // The flag changes before the event, so a listener that asks IsRecording sees the new state.
    void ConfirmStart() {
        recording = true;
        OnRecordingStarted();
    }
    // Called without a StopRecording before it, this plays a back-end that ended the take by
    // itself.
    void ConfirmStop() {
        recording = false;
        OnRecordingStopped();
    }
    void ShowRecordingPreview() override { calls.push_back("preview"); }
    void DiscardRecording() override { calls.push_back("discard"); }
    std::optional<std::string> GetVideoFilePath() override { return std::nullopt; }
    void Update() override { ++updates; }
};

class VideoRecorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The string table is static and survives from test to test, so it is loaded only when no
        // earlier test has done so.
        if (!Wendor::ResourceManager::stringResources) Wendor::ResourceManager::Initialize("");
        engine::Time::Reset();
        // With a fixed delta each step adds exactly DT, so the timings below do not depend on the
        // machine's speed.
        engine::Time::SetFixedDelta(DT);
        engine::Node* canvas = engine::Node::Create("Canvas");
        canvas->AddComponent<engine::Canvas>();
        engine::Node* rec = engine::Node::Create("VideoRecorder", canvas);
        // The node stays inactive while it is put together, so the recorder has its ending screen
        // and both heights before it is first activated.
        rec->SetActive(false);
        rec->AddComponent<engine::Image>();
        rec->AddComponent<Wendor::UiVisibility>();
        engine::Node* button = engine::Node::Create("StopRecordingButton", rec);
        button->AddComponent<engine::Image>();
        button->AddComponent<engine::Button>();
        ending = engine::Node::Create("EndingScreen");
        ending->SetActive(false);
        recorder = rec->AddComponent<VideoRecorder>();
        recorder->endingScreen = ending;
        recorder->endingScreenHiddenPos = 10.0f;
        recorder->endingScreenShownPos = 0.0f;
        rec->SetActive(true);
        recorder->UseVideoCapture(&capture);
        // All four events go into one list, which lets a test check their order as well as their
        // number.
        recorder->OnStarted.Add([this] { events.push_back("OnStarted"); });
        recorder->OnStopped.Add([this] { events.push_back("OnStopped"); });
        recorder->OnCanceled.Add([this] { events.push_back("OnCanceled"); });
        recorder->OnError.Add([this](const std::string& m) { events.push_back("OnError:" + m); });
        world.Step();
    }
    // The delta is global too and must not leak into other tests.
    void TearDown() override { engine::Time::SetFixedDelta(0.0f); }

    void Seconds(float s) {
        // Adding a half rounds to the nearest step: 0.6 s is 18 steps even if the division gives
        // 17.99.
        for (int i = 0; i < static_cast<int>(s / DT + 0.5f); ++i) world.Step();
    }
    // A take that has started and whose character has just finished talking.
    void StartAndFinishTalking() {
        // The final StopRecording only begins the ending wait; the back-end hears of it three
        // seconds later. On return the status is still Started and the ending screen is up.
        recorder->Prepare();
        recorder->StartRecording();
        ASSERT_EQ(recorder->status, Status::Started);
        Seconds(1.0f);
        recorder->StopRecording();
    }

    ScriptedCapture capture;  // outlives the world, as the recorder keeps its subscriptions
    engine::World world;
    VideoRecorder* recorder = nullptr;
    engine::Node* ending = nullptr;
    std::vector<std::string> events;
};

TEST_F(VideoRecorderTest, ARegularTakeEndsStoppedWithAVideo) {
    EXPECT_EQ(recorder->status, Status::Stopped);
    EXPECT_FALSE(ending->activeSelf());
    StartAndFinishTalking();
    EXPECT_NEAR(recorder->recordingSeconds, 1.0f, DT);
    EXPECT_THAT(events, ElementsAre("OnStarted"));
    // The ending screen drops in from its hidden height.
    EXPECT_TRUE(ending->activeSelf());
    EXPECT_NEAR(ending->position().y, 10.0f, 1e-4f);
    // The drop has finished by now, 18 steps after it began.
    Seconds(0.6f);
    EXPECT_NEAR(ending->position().y, 0.0f, 1e-4f);
    Seconds(2.3f);  // 2.9 s into the wait
    EXPECT_EQ(recorder->status, Status::Started);
    EXPECT_THAT(capture.calls, ElementsAre("start"));
    // Six more steps make 93 since the stop was asked for, past the 90 that three seconds take.
    Seconds(0.2f);
    EXPECT_EQ(recorder->status, Status::Stopped);
    EXPECT_TRUE(recorder->IsRecordingAvailable());
    EXPECT_THAT(capture.calls, ElementsAre("start", "stop"));
    EXPECT_THAT(events, ElementsAre("OnStarted", "OnStopped"));
    // Once stopped, the ending screen travels back to its hidden height and is switched off.
    Seconds(0.4f);
    EXPECT_FALSE(ending->activeSelf());
    EXPECT_NEAR(ending->position().y, 10.0f, 1e-4f);
    recorder->PreviewRecordedVideo();
    EXPECT_THAT(capture.calls, ElementsAre("start", "stop", "preview"));
    // The test has run 135 steps (1.0 + 0.6 + 2.3 + 0.2 + 0.4 s) plus the one in SetUp, so 100
    // leaves a wide margin.
    EXPECT_GT(capture.updates, 100);  // the back-end runs every frame
}

TEST_F(VideoRecorderTest, NoBackEndOrAnUnavailableOneIsAnError) {
    const std::string text = Wendor::ResourceManager::GetString("feature_not_supported");
    // First a back-end that is present but unavailable, then none at all; both must give the same
    // message, and the first must never be asked to record.
    capture.available = false;
    recorder->StartRecording();
    recorder->UseVideoCapture(nullptr);
    recorder->StartRecording();
    EXPECT_THAT(events, ElementsAre("OnError:" + text, "OnError:" + text));
    EXPECT_EQ(recorder->status, Status::Error);
    EXPECT_TRUE(capture.calls.empty());
    EXPECT_FALSE(recorder->IsAvailable());
    EXPECT_FALSE(recorder->IsRecording());
}

TEST_F(VideoRecorderTest, StartingWhileATakeRunsNamesTheStatus) {
    // Each reach function drives the recorder into one busy status by real calls. Starting,
    // Stopping and Canceling hold only because the back-end withholds its answer.
    const struct {
        const char* name;
        std::function<void()> reach;
        const char* status;
    } cases[] = {
        {"Started", [&] { recorder->StartRecording(); }, "Started"},
        {"Starting",
         [&] {
             capture.startAnswer = ScriptedCapture::Answer::Later;
             recorder->StartRecording();
         },
         "Starting"},
        {"Stopping",
         [&] {
             capture.stopAnswer = ScriptedCapture::Answer::Later;
             StartAndFinishTalking();
             // Just past the three-second wait, so the stop has been requested but not confirmed.
             Seconds(3.1f);
         },
         "Stopping"},
        {"Canceling",
         [&] {
             capture.stopAnswer = ScriptedCapture::Answer::Later;
             recorder->StartRecording();
             recorder->CancelRecording();
         },
         "Canceling"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // The previous case ends in Error with the back-end possibly still mid-request, so it is
        // detached, reset and attached again, and the status is written directly.
        recorder->UseVideoCapture(nullptr);
        capture.calls.clear();
        capture.recording = false;
        capture.startAnswer = capture.stopAnswer = ScriptedCapture::Answer::Confirm;
        recorder->status = Status::Stopped;
        recorder->UseVideoCapture(&capture);
        k.reach();
        ASSERT_EQ(VideoRecorder::StatusName(recorder->status), k.status);
        // The count differs by case, one call for Started and two (start, stop) for Stopping, so
        // it is compared with its own earlier value.
        const size_t starts = capture.calls.size();
        events.clear();
        recorder->StartRecording();
        EXPECT_THAT(events,
                    ElementsAre(std::string("OnError:Cannot record while status is ") + k.status));
        EXPECT_EQ(capture.calls.size(), starts) << "the back-end is not called again";
        // The refusal moves the status to Error even though a take was under way.
        EXPECT_EQ(recorder->status, Status::Error);
    }
}

TEST_F(VideoRecorderTest, StopOutsideStartedDoesNothing) {
    capture.startAnswer = ScriptedCapture::Answer::Later;
    // The statuses are assigned directly, with no take behind them. Running 3.5 s outlasts the
    // ending wait, so a stop that was only delayed would show up here.
    for (Status s : {Status::Stopped, Status::Canceled, Status::Error, Status::Starting}) {
        SCOPED_TRACE(VideoRecorder::StatusName(s));
        recorder->status = s;
        recorder->StopRecording();
        Seconds(3.5f);
        EXPECT_EQ(recorder->status, s);
        EXPECT_FALSE(ending->activeSelf());
        EXPECT_TRUE(capture.calls.empty());
    }
}

TEST_F(VideoRecorderTest, CancelDuringTheEndingWaitWithdrawsTheEndingScreen) {
    StartAndFinishTalking();
    Seconds(1.0f);
    ASSERT_TRUE(ending->activeSelf());
    // One second into the wait the back-end has not been stopped yet, so the cancel must stop it
    // and then discard the take. The stop is confirmed within the call, hence Canceled at once and
    // no OnStopped.
    recorder->CancelRecording();
    EXPECT_EQ(recorder->status, Status::Canceled);
    EXPECT_THAT(capture.calls, ElementsAre("start", "stop", "discard"));
    EXPECT_THAT(events, ElementsAre("OnStarted", "OnCanceled"));
    Seconds(4.0f);  // the ending routine is gone: no second stop
    EXPECT_THAT(capture.calls, ElementsAre("start", "stop", "discard"));
    EXPECT_FALSE(ending->activeSelf());
    EXPECT_FALSE(recorder->IsRecordingAvailable());
    recorder->PreviewRecordedVideo();  // nothing after a cancel
    EXPECT_THAT(capture.calls, ElementsAre("start", "stop", "discard"));
}

// The missing "stop" in the calls is the point: the recorder did not ask for this end, so it
// discards the take and reports a cancel. The second case also starts from the Canceled status
// left by the first.
TEST_F(VideoRecorderTest, AStopTheBackEndMakesByItselfCancelsTheTake) {
    const struct {
        const char* name;
        bool endingShown;
    } cases[] = {{"while talking", false}, {"during the ending wait", true}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        events.clear();
        capture.calls.clear();
        recorder->StartRecording();
        if (k.endingShown) recorder->StopRecording();
        Seconds(0.5f);
        EXPECT_EQ(ending->activeSelf(), k.endingShown);
        capture.ConfirmStop();  // the library's own stop control
        EXPECT_EQ(recorder->status, Status::Canceled);
        EXPECT_THAT(events, ElementsAre("OnStarted", "OnCanceled"));
        EXPECT_THAT(capture.calls, ElementsAre("start", "discard"));
        // An ending routine left running would have 2.5 s to go, so three seconds are enough to
        // expose a late stop.
        Seconds(3.0f);
        EXPECT_FALSE(ending->activeSelf());
        EXPECT_THAT(capture.calls, ElementsAre("start", "discard"));
    }
}

TEST_F(VideoRecorderTest, BackEndFailuresEndInErrorWithTheirMessage) {
    // When the start fails there is no take, so nothing is discarded; a failed stop further down
    // does discard.
    capture.startAnswer = ScriptedCapture::Answer::Fail;
    recorder->StartRecording();
    EXPECT_EQ(recorder->status, Status::Error);
    EXPECT_THAT(events, ElementsAre("OnError:start broke"));

    // Only the events are cleared. The calls keep the failed start, which is why "start" appears
    // twice in the list below.
    events.clear();
    capture.startAnswer = ScriptedCapture::Answer::Confirm;
    capture.stopAnswer = ScriptedCapture::Answer::Fail;
    StartAndFinishTalking();
    Seconds(3.1f);
    EXPECT_EQ(recorder->status, Status::Error);
    EXPECT_THAT(events, ElementsAre("OnStarted", "OnError:stop broke"));
    EXPECT_THAT(capture.calls, ElementsAre("start", "start", "stop", "discard"));
    Seconds(0.4f);
    EXPECT_FALSE(ending->activeSelf());
    EXPECT_FALSE(recorder->IsRecordingAvailable());
}

TEST_F(VideoRecorderTest, EventsWhileTheNodeIsInactiveAreDropped) {
    capture.startAnswer = ScriptedCapture::Answer::Later;
    recorder->StartRecording();
    // The back-end is still subscribed, yet a confirmation, both failures and a stop must all pass
    // without changing the status or raising an event.
    recorder->node()->SetActive(false);
    capture.ConfirmStart();
    EXPECT_EQ(recorder->status, Status::Starting);
    capture.OnRecordingStartFailed("late");
    capture.OnRecordingStopFailed("late");
    capture.ConfirmStop();
    EXPECT_EQ(recorder->status, Status::Starting);
    EXPECT_TRUE(events.empty());
    EXPECT_THAT(capture.calls, ElementsAre("start"));
}

TEST_F(VideoRecorderTest, RecordingSecondsCountOnlyWhileStarted) {
    Seconds(1.0f);
    EXPECT_EQ(recorder->recordingSeconds, 0.0f);
    recorder->StartRecording();
    Seconds(2.0f);
    recorder->CancelRecording();
    // The time is kept after the take ends, so it can still be read until Prepare sets it back to
    // zero.
    const float took = recorder->recordingSeconds;
    EXPECT_NEAR(took, 2.0f, DT);
    Seconds(1.0f);
    EXPECT_EQ(recorder->recordingSeconds, took);
    recorder->Prepare();
    EXPECT_EQ(recorder->recordingSeconds, 0.0f);
}

TEST_F(VideoRecorderTest, TheStopButtonIsLiveOnlyDuringATakeWithTheTestBackEnd) {
    engine::Button* button = recorder->cancelRecordingButton.get();
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->interactable);
    recorder->StartRecording();
    EXPECT_FALSE(button->interactable) << "other back-ends keep it off";
    // The take is ended before the back-end is exchanged.
    recorder->CancelRecording();

    Wendor::VideoCapture::FakeVideoCapture fake;
    recorder->UseVideoCapture(&fake);
    recorder->StartRecording();
    EXPECT_TRUE(button->interactable);
    // The press takes the cancel path, so the status becomes Canceled, not Stopped.
    button->Press();  // abandons the take
    EXPECT_EQ(recorder->status, Status::Canceled);
    EXPECT_FALSE(button->interactable);
    // The fake is local to this test while the recorder lives until the fixture goes, so it has to
    // be detached before it is destroyed.
    recorder->UseVideoCapture(nullptr);
}

}  // namespace
