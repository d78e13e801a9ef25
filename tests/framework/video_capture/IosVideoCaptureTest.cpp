// The iOS back-ends against the scripted screen recorder: answers, silence, late answers, the
// warm-up recording and its retries.
#include "framework/video_capture/IosVideoCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "VideoCaptureTestSupport.h"
#include "engine/core/Time.h"
#include "framework/video_capture/Ios11BugVideoCapture.h"
#include "framework/video_capture/ScriptedScreenRecordingPlatform.h"

using namespace Wendor::VideoCapture;
using Answer = ScriptedScreenRecordingPlatform::Answer;
using ::testing::ElementsAre;
using videocapturetest::EventLog;

namespace {

// Every test advances time in steps of 0.1 s, so the waits and limits below are met to the nearest
// frame.
constexpr float DT = 0.1f;

class IosCaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        videocapturetest::LoadStrings();
        engine::Time::Reset();
        engine::Time::SetFixedDelta(DT);
        engine::Time::AdvanceFrame();  // the first frame of a run has no length
        // Read after LoadStrings, because the message is put together from the string table.
        failure = IosVideoCapture::FailureMessage();
    }
    // The engine clock is shared by the whole process, so the fixed step is taken back before
    // other tests run.
    void TearDown() override { engine::Time::SetFixedDelta(0.0f); }

    void Seconds(IVideoCapture& c, float s) {
        // The added half rounds to the nearest frame, as a float quotient can fall just under the
        // whole number and lose a frame to the cast. 19.9 s gives 199 updates and 0.3 s gives 3.
        for (int i = 0; i < static_cast<int>(s / DT + 0.5f); ++i) {
            engine::Time::AdvanceFrame();
            c.Update();
        }
    }

    ScriptedScreenRecordingPlatform platform;
    EventLog events;
    std::string failure;
};

TEST_F(IosCaptureTest, FailureMessageIsTwoLocalizedLines) {
    EXPECT_EQ(failure, Wendor::ResourceManager::GetString("record_video_error") + "\n" +
                           Wendor::ResourceManager::GetString("try_again_later"));
}

TEST_F(IosCaptureTest, ATakeMovesThroughTheStates) {
    IosVideoCapture c(platform);
    events.Watch(c);
    c.StartRecording();
    EXPECT_EQ(c.state(), IosVideoCapture::State::STARTED);
    EXPECT_TRUE(c.IsRecording());
    c.StopRecording();
    EXPECT_EQ(c.state(), IosVideoCapture::State::STOPPED);
    EXPECT_THAT(events.log, ElementsAre("starting", "started", "stopping", "stopped"));
    // A discard goes out ahead of each start, so the call list opens with it.
    EXPECT_THAT(platform.calls, ElementsAre("discard", "start", "stop"));
    // Even a finished take has no file path here; it is reached through the preview instead.
    EXPECT_EQ(c.GetVideoFilePath(), std::nullopt);
    c.ShowRecordingPreview();
    platform.CompletePreview();
    EXPECT_THAT(platform.calls, ElementsAre("discard", "start", "stop", "preview", "discard"));
}

TEST_F(IosCaptureTest, StartWhileThePlatformRecordsFailsAndStopsItShortlyAfter) {
    platform.recording = true;
    IosVideoCapture c(platform);
    events.Watch(c);
    c.StartRecording();
    // The refusal comes before the "starting" event, so listeners hear only the failure.
    EXPECT_THAT(events.log, ElementsAre("startFailed:" + failure));
    EXPECT_EQ(c.state(), IosVideoCapture::State::ERROR);
    EXPECT_EQ(platform.Count("start"), 0);
    // One frame is too early for the stop. Two more bring the total to 0.3 s, by when it must have
    // been sent exactly once.
    Seconds(c, 0.1f);
    EXPECT_EQ(platform.Count("stop"), 0);
    Seconds(c, 0.2f);
    EXPECT_EQ(platform.Count("stop"), 1);
    EXPECT_EQ(events.log.size(), 1u);  // the stop after an error raises nothing
}

TEST_F(IosCaptureTest, UnansweredStartOrStopFailsAfterTwentySeconds) {
    const struct {
        const char* name;
        bool stopPhase;
        // The last entry is the timeout's failure. While the wait lasts the log is therefore one
        // shorter: one entry in the start case, three in the stop case.
        std::vector<std::string> expected;
    } cases[] = {
        {"start", false, {"starting", "startFailed:" + failure}},
        {"stop", true, {"starting", "started", "stopping", "stopFailed:" + failure}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        ScriptedScreenRecordingPlatform p;
        // The stop case needs a confirmed start, or it would never get as far as waiting for the
        // stop.
        p.startAnswer = k.stopPhase ? Answer::Confirm : Answer::Later;
        p.stopAnswer = Answer::Later;
        IosVideoCapture c(p);
        EventLog log;
        log.Watch(c);
        c.StartRecording();
        if (k.stopPhase) c.StopRecording();
        // No frame passes between the calls above and this line, so both waits begin at zero. 199
        // frames stay just below the limit of 20 s, and three more reach 20.2 s.
        Seconds(c, 19.9f);
        EXPECT_EQ(log.log.size(), k.expected.size() - 1) << "still waiting";
        Seconds(c, 0.3f);
        EXPECT_EQ(log.log, k.expected);
        EXPECT_EQ(c.state(), IosVideoCapture::State::ERROR);
    }
}

TEST_F(IosCaptureTest, ALateStartConfirmationIsStoppedNotReported) {
    platform.startAnswer = Answer::Later;
    IosVideoCapture c(platform);
    events.Watch(c);
    c.StartRecording();
    Seconds(c, 20.5f);
    ASSERT_EQ(c.state(), IosVideoCapture::State::ERROR);
    // The platform is now really recording although the take was already reported as failed. The
    // log must stay as it was, and the unwanted recording must be stopped within the next three
    // frames.
    platform.ConfirmStart();
    EXPECT_THAT(events.log, ElementsAre("starting", "startFailed:" + failure));
    Seconds(c, 0.3f);
    EXPECT_EQ(platform.Count("stop"), 1);
    // After the error only a new start is heard; it works again.
    platform.startAnswer = Answer::Confirm;
    // Cleared so that the check sees the second take alone.
    events.log.clear();
    c.StartRecording();
    EXPECT_THAT(events.log, ElementsAre("starting", "started"));
}

TEST_F(IosCaptureTest, FirstTakeMakesASilentWarmUpRecordingFirst) {
    int64_t now = 1'000'000'000'000LL;
    // The lambda reads now by reference, so the test moves this millisecond clock by hand. Seconds
    // advances only the engine's time and leaves it alone.
    Ios11BugVideoCapture c(platform, [&] { return now; });
    events.Watch(c);
    EXPECT_EQ(c.state(), Ios11BugVideoCapture::State::STOPPED);
    platform.stopAnswer = Answer::Confirm;
    c.StartRecording();
    EXPECT_TRUE(c.IsWarmingUp());
    // The platform has been told to start, yet listeners hear nothing until the real take begins.
    EXPECT_TRUE(events.log.empty());
    EXPECT_THAT(platform.calls, ElementsAre("discard", "start"));
    Seconds(c, 0.2f);  // the warm-up records 0.2 s, stops, and the real start follows
    EXPECT_THAT(platform.calls, ElementsAre("discard", "start", "stop", "discard", "start"));
    EXPECT_THAT(events.log, ElementsAre("starting", "started"));
    EXPECT_TRUE(c.IsRecording());
    c.StopRecording();
    EXPECT_THAT(events.log, ElementsAre("starting", "started", "stopping", "stopped"));

    // A take soon after needs no warm-up; one more than 365 days later does.
    platform.calls.clear();
    now += 60'000;
    c.StartRecording();
    EXPECT_THAT(platform.calls, ElementsAre("discard", "start"));
    EXPECT_TRUE(c.IsRecording());
    c.StopRecording();
    platform.calls.clear();
    // One millisecond past the limit is enough to ask for the warm-up again.
    now += Ios11BugVideoCapture::WARM_UP_AFTER_MS + 1;
    c.StartRecording();
    EXPECT_TRUE(c.IsWarmingUp());
    EXPECT_FALSE(c.IsRecording());
    Seconds(c, 0.2f);
    // The call list was cleared above, so the two starts are the warm-up's and the real one.
    EXPECT_EQ(platform.Count("start"), 2);
    EXPECT_TRUE(c.IsRecording());
}

TEST_F(IosCaptureTest, AWarmUpStopIsRetriedFiveTimesThenReported) {
    const struct {
        const char* name;
        // Silence and an outright failure must both use up the same number of retries and end in
        // the same report.
        Answer stopAnswer;
    } cases[] = {{"unanswered for 3 s", Answer::Later}, {"failed", Answer::Fail}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        ScriptedScreenRecordingPlatform p;
        p.stopAnswer = k.stopAnswer;
        Ios11BugVideoCapture c(p, [] { return int64_t{1'000'000'000'000LL}; });
        EventLog log;
        log.Watch(c);
        c.StartRecording();
        // With five retries there are six attempts. In the slower case each records 0.2 s and
        // waits 3 s, about 19.2 s together, so 40 s leaves ample room.
        Seconds(c, 40.0f);
        // A retry is a whole new recording, not just another stop, so starts are counted: the
        // first attempt plus the retries.
        EXPECT_EQ(p.Count("start"), 1 + Ios11BugVideoCapture::WARM_UP_MAX_RETRIES);
        EXPECT_EQ(c.warmUpRetries(), Ios11BugVideoCapture::WARM_UP_MAX_RETRIES);
        // No "starting" comes before the failure, because the real take was never reached.
        EXPECT_THAT(log.log, ElementsAre("stopFailed:" + failure));
        EXPECT_EQ(c.state(), Ios11BugVideoCapture::State::ERROR);
    }
}

}  // namespace
