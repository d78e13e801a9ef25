// The Android back-end against a recording bridge: the calls it makes, in order, with their
// arguments; its failure table; frame pacing; the audio hand-over; the library's stop control.
#include "framework/video_capture/AndroidVideoCapture.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "VideoCaptureTestSupport.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "framework/video_capture/AndroidUtils.h"
#include "framework/video_capture/FakeVideoCapture.h"

using namespace Wendor::VideoCapture;
using ::testing::ElementsAre;
using videocapturetest::EventLog;
using videocapturetest::FakeAudioSource;

namespace {

// The library object: logs every call; answers as scripted.
struct RecordingCapturing : ICapturing {
    // A reference to the environment's log, so calls on successive objects land in the one list
    // that the tests read and clear.
    std::vector<std::string>& log;
    bool storageMounted = true, startResult = true, stopResult = true;
    int frames = 0;
    std::vector<int64_t> capturedOnFrames;
    std::vector<int> chunkLengths;
    std::optional<std::string> path = "/videos/game_capturing-1.mp4";

    explicit RecordingCapturing(std::vector<std::string>& l) : log(l) {}
    void initCapturing(int w, int h, int fps, int rate) override {
        log.push_back("initCapturing " + std::to_string(w) + " " + std::to_string(h) + " " +
                      std::to_string(fps) + " " + std::to_string(rate));
    }
    bool isExternalStorageMounted() override {
        log.push_back("isExternalStorageMounted");
        return storageMounted;
    }
    bool startCapturing(int rate, int block) override {
        log.push_back("startCapturing " + std::to_string(rate) + " " + std::to_string(block));
        return startResult;
    }
    // Frames and audio chunks are kept out of the log, so the ordered comparisons there see only
    // the control calls. The frame number is stored so that the pacing test can measure the gaps
    // between captures.
    void captureFrame(int) override {
        ++frames;
        capturedOnFrames.push_back(engine::Time::frameCount());
    }
    void captureAudioChunk(const float*, int length) override { chunkLengths.push_back(length); }
    void showNativeUiOverlay(AndroidActivity&) override { log.push_back("showNativeUiOverlay"); }
    void hideNativeUiOverlay() override { log.push_back("hideNativeUiOverlay"); }
    bool stopCapturing() override {
        log.push_back("stopCapturing");
        return stopResult;
    }
    bool previewRecordedVideo(AndroidActivity&) override {
        log.push_back("previewRecordedVideo");
        return true;
    }
    bool discardRecordedVideo() override {
        log.push_back("discardRecordedVideo");
        return true;
    }
    std::optional<std::string> getRecordedVideoFilePath() override { return path; }
};

// Plays both the environment and the class found in it: FindCapturingClass hands out this same
// object, whose NewObject then builds a RecordingCapturing. With hasClass or constructs set to
// false the back-end ends up without a capture object.
struct RecordingEnvironment : IAndroidEnvironment, ICapturingClass {
    std::vector<std::string> log;
    std::optional<int> sdk = 30;
    bool hasClass = true, constructs = true;
    std::shared_ptr<AndroidActivity> activity = std::make_shared<AndroidActivity>();
    // Borrowed: NewObject gives the ownership to its caller, so this is valid only as long as the
    // caller keeps the object.
    RecordingCapturing* object = nullptr;  // the last one made
    std::string constructedWith;
    // Scripted answers for the next object
    bool storageMounted = true, startResult = true, stopResult = true;

    std::optional<int> GetStaticIntField(const std::string& cls,
                                         const std::string& field) override {
        if (cls == "android/os/Build$VERSION" && field == "SDK_INT") return sdk;
        return std::nullopt;
    }
    std::shared_ptr<AndroidActivity> GetCurrentActivity() override { return activity; }
    ICapturingClass* FindCapturingClass() override { return hasClass ? this : nullptr; }
    bool HasMethod(const std::string&, const std::string&) override { return true; }
    std::unique_ptr<ICapturing> NewObject(AndroidActivity&, int w, int h, const std::string& folder,
                                          const std::string& prefix,
                                          const std::string& node) override {
        // Noted before the constructs check, so a refused attempt is recorded too.
        constructedWith =
            std::to_string(w) + "x" + std::to_string(h) + " " + folder + " " + prefix + " " + node;
        if (!constructs) return nullptr;
        auto o = std::make_unique<RecordingCapturing>(log);
        // The answers are copied when the object is made. Changing them on the environment later
        // has no effect on an existing object, so a test sets them before Make().
        o->storageMounted = storageMounted;
        o->startResult = startResult;
        o->stopResult = stopResult;
        object = o.get();
        return o;
    }
};

class AndroidVideoCaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        videocapturetest::LoadStrings();
        engine::Time::Reset();
        // A fixed 1/60 s a frame makes the capture pacing repeatable, whatever the speed of the
        // machine.
        engine::Time::SetFixedDelta(1.0f / 60.0f);
        // Set before any back-end is created. The pointer refers to a fixture member, so TearDown
        // clears it before the fixture goes away.
        IAndroidEnvironment::SetCurrent(&env);
    }
    void TearDown() override {
        IAndroidEnvironment::SetCurrent(nullptr);
        engine::Time::SetFixedDelta(0.0f);
    }

    // The main camera's node with the back-end, set up (its first two frames).
    AndroidVideoCapture* Make() {
        engine::Node* audioNode = engine::Node::Create("AudioEngine");
        // Each call of Make adds a new source and camera to the same world, and audio then points
        // at the newest source.
        audio = audioNode->AddComponent<FakeAudioSource>();
        // Fields are set before the component wakes, as a scene loads them.
        engine::Node* cam = engine::Node::Create("Main Camera");
        cam->SetActive(false);
        auto* c = cam->AddComponent<AndroidVideoCapture>();
        c->audioDataSourceNode = audioNode;
        cam->SetActive(true);
        // Watched from before the first frame, so an event raised during set-up would be logged.
        // WithoutAnObjectStopDoesNothing relies on this when it expects an empty log.
        events.Watch(*c);
        world.Step();
        world.Step();
        return c;
    }

    engine::World world;
    RecordingEnvironment env;
    FakeAudioSource* audio = nullptr;
    EventLog events;
};

TEST_F(AndroidVideoCaptureTest, ConstructsTheLibraryObjectOnTheSecondFrame) {
    engine::Node* cam = engine::Node::Create("Main Camera");
    auto* c = cam->AddComponent<AndroidVideoCapture>();
    world.Step();
    EXPECT_FALSE(c->HasCapturingObject());
    world.Step();
    ASSERT_TRUE(c->HasCapturingObject());
    // NewObject wrote this text as width, height, folder, prefix and node name, the last being the
    // name of the camera's own node.
    EXPECT_EQ(env.constructedWith, "540x960 VideoCaptures game_capturing- Main Camera");
}

TEST_F(AndroidVideoCaptureTest, ATakeCallsTheLibraryInOrder) {
    AndroidVideoCapture* c = Make();
    // Drops whatever the set-up logged, so the list below holds the calls of StartRecording alone.
    env.log.clear();
    c->StartRecording();
    // The numbers follow the parameter order: width, height, frames per second and rate, then the
    // audio rate and block size. The storage question comes before startCapturing, and the overlay
    // is shown last.
    EXPECT_THAT(env.log, ElementsAre("initCapturing 480 360 30 320", "isExternalStorageMounted",
                                     "startCapturing 16000 512", "showNativeUiOverlay"));
    EXPECT_THAT(events.log, ElementsAre("starting", "started"));
    EXPECT_TRUE(c->IsRecording());
    EXPECT_EQ(audio->listeners(), 1u);

    env.log.clear();
    events.log.clear();
    c->StopRecording();
    // The overlay is taken down before the library stops.
    EXPECT_THAT(env.log, ElementsAre("hideNativeUiOverlay", "stopCapturing"));
    EXPECT_THAT(events.log, ElementsAre("stopping", "stopped"));
    EXPECT_FALSE(c->IsRecording());
    EXPECT_EQ(audio->listeners(), 0u);

    env.log.clear();
    c->ShowRecordingPreview();
    c->DiscardRecording();
    EXPECT_THAT(env.log, ElementsAre("previewRecordedVideo", "discardRecordedVideo"));
    EXPECT_EQ(c->GetVideoFilePath(), std::optional<std::string>("/videos/game_capturing-1.mp4"));
}

TEST_F(AndroidVideoCaptureTest, FailureTable) {
    // Each row turns exactly one of the four answers to false. Without an object, stopping raises
    // no event at all; in the two rows where an object exists but the start failed, stopping still
    // reports a result, because the scripted stopCapturing answers true.
    const struct {
        const char* name;
        bool constructs, mounted, startResult, stopResult;
        std::vector<std::string> startEvents, stopEvents;
    } cases[] = {
        {"no capture object",
         false,
         true,
         true,
         true,
         {"starting", "startFailed:" + Wendor::ResourceManager::GetString("record_video_error")},
         {}},
        {"storage not mounted",
         true,
         false,
         true,
         true,
         {"starting", "startFailed:" + Wendor::ResourceManager::GetString("insert_sd_card")},
         {"stopping", "stopped"}},
        {"startCapturing false",
         true,
         true,
         false,
         true,
         {"starting", "startFailed:" + Wendor::ResourceManager::GetString("record_video_error")},
         {"stopping", "stopped"}},
        {"stopCapturing false",
         true,
         true,
         true,
         false,
         {"starting", "started"},
         {"stopping", "stopFailed:" + Wendor::ResourceManager::GetString("record_video_error")}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // The script has to be complete before Make(), because the object copies it when it is
        // constructed.
        env.constructs = k.constructs;
        env.storageMounted = k.mounted;
        env.startResult = k.startResult;
        env.stopResult = k.stopResult;
        AndroidVideoCapture* c = Make();
        events.log.clear();
        c->StartRecording();
        EXPECT_EQ(events.log, k.startEvents);
        // Every row has start events, so back() is valid, and the last one tells whether the take
        // should be running.
        const bool started = k.startEvents.back() == "started";
        EXPECT_EQ(c->IsRecording(), started);
        EXPECT_EQ(audio->listeners(), started ? 1u : 0u);  // a failed start leaves no callback
        events.log.clear();
        c->StopRecording();  // also without a take: the library reports the result
        EXPECT_EQ(events.log, k.stopEvents);
        EXPECT_EQ(audio->listeners(), 0u);
    }
}

TEST_F(AndroidVideoCaptureTest, AvailableFromApiLevel18) {
    const struct {
        std::optional<int> sdk;
        bool available;
    } cases[] = {{17, false}, {18, true}, {33, true}, {std::nullopt, false}};
    AndroidVideoCapture* c = Make();
    for (const auto& k : cases) {
        // Changed under a back-end that already exists, so the level must be read on each question
        // and not remembered from set-up.
        env.sdk = k.sdk;
        EXPECT_EQ(c->IsAvailable(), k.available) << k.sdk.value_or(-1);
        // An unknown level reads as 0, which is below 18 and therefore not available.
        EXPECT_EQ(Wendor::AndroidUtils::GetSDKLevel(), k.sdk.value_or(0));
    }
}

TEST_F(AndroidVideoCaptureTest, CapturesEverySecondFrameAt30On60AndTheFirstAtOnce) {
    AndroidVideoCapture* c = Make();
    c->StartRecording();
    world.Step();
    EXPECT_EQ(env.object->frames, 1);
    // With the frame above this makes 120 frames, or 2 s. A gap of two frames throughout would
    // give 60 captures and a gap of three 40, which are the bounds below.
    for (int i = 0; i < 119; ++i) world.Step();
    // Roughly every second frame: never two in a row, never more than two missed (a capture
    // due between two frames waits for the later one).
    EXPECT_GE(env.object->frames, 40);
    EXPECT_LE(env.object->frames, 60);
    const auto& at = env.object->capturedOnFrames;
    // Neighbouring frame numbers are compared: a difference of 1 would be two captures in a row, a
    // difference of 4 three missed frames.
    for (size_t i = 1; i < at.size(); ++i) {
        EXPECT_GE(at[i] - at[i - 1], 2) << i;
        EXPECT_LE(at[i] - at[i - 1], 3) << i;
    }
    c->StopRecording();
    const int after = env.object->frames;
    for (int i = 0; i < 10; ++i) world.Step();
    EXPECT_EQ(env.object->frames, after);
}

TEST_F(AndroidVideoCaptureTest, AudioBlocksReachTheLibraryOnlyWhileRunning) {
    AndroidVideoCapture* c = Make();
    // The block sizes tell the moments apart: 300 before the take, 512 and 100 during it, 512
    // after it. Only the middle two may arrive.
    audio->Emit(300);
    c->StartRecording();
    audio->Emit(512);
    audio->Emit(100);
    c->StopRecording();
    audio->Emit(512);
    EXPECT_THAT(env.object->chunkLengths, ElementsAre(512, 100));
}

TEST_F(AndroidVideoCaptureTest, TheLibraryControlStopsTheTake) {
    AndroidVideoCapture* c = Make();
    c->StartRecording();
    events.log.clear();
    // The text passed in plays no part: the take stops with an argument that names no control.
    c->OnRecordButtonClick("ignored");
    EXPECT_THAT(events.log, ElementsAre("stopping", "stopped"));
    EXPECT_FALSE(c->IsRecording());
}

TEST_F(AndroidVideoCaptureTest, WithoutAnObjectStopDoesNothing) {
    env.hasClass = false;
    AndroidVideoCapture* c = Make();
    EXPECT_FALSE(c->HasCapturingObject());
    c->StopRecording();
    EXPECT_TRUE(events.log.empty());
}

TEST(FakeVideoCaptureTest, SucceedsAtOnceAndStopsEvenWhenNotRecording) {
    FakeVideoCapture fake;
    EventLog events;
    events.Watch(fake);
    EXPECT_TRUE(fake.IsAvailable());
    // No take is running yet, and both events are still raised.
    fake.StopRecording();
    EXPECT_THAT(events.log, ElementsAre("stopping", "stopped"));
    events.log.clear();
    fake.StartRecording();
    EXPECT_TRUE(fake.IsRecording());
    EXPECT_THAT(events.log, ElementsAre("starting", "started"));
    fake.StopRecording();
    EXPECT_FALSE(fake.IsRecording());
    EXPECT_EQ(fake.GetVideoFilePath(), std::nullopt);
}

}  // namespace
