// The video take from the play screen's menu entry, with the recorder in the common scene and the
// Android back-end on the main camera served by the desktop capture library (a real encoder on
// its own thread): the layout and the banner during the take and after it, the preview it opens,
// cancels during the performance and during the ending wait, and the failures a user can meet
// (a videos folder that cannot be written, an encoder that does not open, a disk that fills):
// the alert, no file left behind, the screen back to idle.
#include <sys/mount.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "PlayScreenFixture.h"
#include "app/services/AdvertisingService.h"
#include "app/ui/dialogs/AlertDialogScript.h"
#include "app/ui/toolbar/ToolBar.h"
#include "app/video/DesktopVideoPreview.h"
#include "app/video/VideoPreviewScene.h"
#include "app/video/VideoRecorder.h"
#include "engine/ui/Button.h"
#include "framework/graphics/UiVisibility.h"
#include "framework/video_capture/AndroidVideoCapture.h"
#include "framework/video_capture/DesktopAndroidEnvironment.h"
#include "framework/video_capture/DesktopCapturing.h"

namespace screenstest {
namespace {

namespace fs = std::filesystem;
using RStatus = VideoRecorder::Status;
using PStatus = PlaySceneScript::Status;
using CStatus = CharacterScript::Status;

constexpr float BANNER_HEIGHT = 0.5f;

class PlayScreenTakeThreaded : public PlayScreenTest {
public:
    Wendor::VideoCapture::DesktopCapturing* Library() const { return env.made; }

protected:
    void SetUp() override {
        PlayScreenTest::SetUp();
        // The desktop's preview: the preview screen over the play screen.
        preview = AddScreen<VideoPreviewScene>("templates/video/VideoPreview");
        ASSERT_NE(preview, nullptr);
        env.activity->previewVideo = [this](const std::string& path) {
            previewed.push_back(path);
            return DesktopVideoPreview::Open(path);
        };
        Wendor::VideoCapture::IAndroidEnvironment::SetCurrent(&env);
        AdvertisingService::Settings ads;
        ads.simulatedBannerHeight = BANNER_HEIGHT;
        AdvertisingService::Instance().Configure(ads);
        AdvertisingService::Instance().EnableAds(0.0f);

        // The recorder as the common scene authors it: a panel with the ending screen that drops
        // in from above.
        Node* rec = Node::Create("VideoRecorder", common->node()->Find("Canvas"));
        rec->SetActive(false);
        auto* rt = RectTransform::Of(rec);
        rt->SetAnchors({0, 0}, {1, 1});
        rt->SetSizeDelta({0, 0});
        rec->AddComponent<Wendor::UiVisibility>();
        ending = Node::Create("EndingScreen", rec);
        ending->SetActive(false);
        RectTransform::Of(ending)->SetSizeDelta({540, 300});
        ending->AddComponent<Image>()->color = Color::FromBytes(255, 246, 229);
        videoRecorder = rec->AddComponent<VideoRecorder>();
        videoRecorder->endingScreen = ending;
        videoRecorder->endingScreenHiddenPos = 1500;
        videoRecorder->endingScreenShownPos = 480;

        Node* cam = camera->node();
        cam->SetActive(false);
        capture = cam->AddComponent<Wendor::VideoCapture::AndroidVideoCapture>();
        capture->audioDataSourceNode = audioEngine->node();
        cam->SetActive(true);
    }
    void TearDown() override {
        AdvertisingService::Instance().SetBannerAdsEnabled(true);  // a take stopped halfway
        PlayScreenTest::TearDown();
        Wendor::VideoCapture::IAndroidEnvironment::SetCurrent(nullptr);
    }

    // The play screen with a clip, the first character centred and idle.
    void OpenPlayWithClip(double seconds = 0.6) {
        WriteWav(Files::RECORDING_FILE_PATH, seconds, 0.3f);
        OpenPlay();
        ASSERT_EQ(common->videoRecorder, videoRecorder);
        videoRecorder->OnStarted.Add([this] { ++startedOrFailed; });
        videoRecorder->OnError.Add([this](const std::string&) { ++startedOrFailed; });
        ASSERT_TRUE(capture->HasCapturingObject());
        ASSERT_TRUE(StepUntilThreaded([&] { return Selected()->GetStatus() == CStatus::IDLE; }));
        defaultRate = audioEngine->GetSampleRate();
        ASSERT_NE(defaultRate, 16000);
    }
    // Presses the menu entry and waits for the framing to end in a running capture or an error.
    void StartTake() {
        const int before = startedOrFailed;
        play->OnRecordVideoButtonClick();
        ASSERT_EQ(play->GetStatus(), PStatus::RECORD_VIDEO);
        ASSERT_TRUE(StepUntil([&] { return startedOrFailed > before; }, 60));
    }
    std::vector<std::string> FilesInVideoCaptures() const {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(dataDir.path() / "VideoCaptures", ec))
            names.push_back(e.path().filename().string());
        return names;
    }
    AlertDialogScript* TopAlert() const {
        auto nodes = popups->StackNodes();
        return nodes.empty() ? nullptr : nodes.back()->GetComponent<AlertDialogScript>();
    }
    // The screen as it was before the take: idle, the panel at rest and live, the engine at its
    // own rate, the banner back, the recorder's panel gone.
    void ExpectBackToIdle() {
        EXPECT_EQ(play->GetStatus(), PStatus::IDLE);
        ASSERT_TRUE(StepUntil([&] { return !play->IsDoingStatusTransition(); }, 120));
        Seconds(0.6f);
        EXPECT_NEAR(Panel()->node()->localScale().x, 1.0f, 1e-4f);
        EXPECT_TRUE(Panel()->enabled());
        EXPECT_TRUE(play->GetToolbar()->IsVisible());
        EXPECT_TRUE(AdvertisingService::Instance().IsBannerAdsEnabled());
        EXPECT_EQ(audioEngine->GetSampleRate(), defaultRate);
        EXPECT_FALSE(videoRecorder->IsRecording());
        EXPECT_FALSE(videoRecorder->IsEndingScreenShown());
        EXPECT_LT(videoRecorder->selfVisibility->GetAlpha(), 0.01f);
    }

    struct Environment : Wendor::VideoCapture::DesktopAndroidEnvironment {
        Wendor::VideoCapture::DesktopCapturing* made = nullptr;
        std::unique_ptr<Wendor::VideoCapture::ICapturing> NewObject(
            Wendor::VideoCapture::AndroidActivity& a, int w, int h, const std::string& f,
            const std::string& p, const std::string& n) override {
            auto o = DesktopAndroidEnvironment::NewObject(a, w, h, f, p, n);
            made = static_cast<Wendor::VideoCapture::DesktopCapturing*>(o.get());
            return o;
        }
    } env;
    std::vector<std::string> previewed;
    VideoPreviewScene* preview = nullptr;
    Node* ending = nullptr;
    VideoRecorder* videoRecorder = nullptr;
    Wendor::VideoCapture::AndroidVideoCapture* capture = nullptr;
    int defaultRate = 0;
    int startedOrFailed = 0;
};

TEST_F(PlayScreenTakeThreaded, ATakeFramesTheCharacterRecordsItAndOpensThePreview) {
    OpenPlayWithClip();
    ASSERT_TRUE(AdvertisingService::Instance().IsBannerAdsEnabled());
    const float restY = Panel()->node()->localPosition().y;
    StartTake();
    // The framing: no banner, no toolbar, no name message; the panel grows and rises.
    EXPECT_FALSE(AdvertisingService::Instance().IsBannerAdsEnabled());
    EXPECT_FALSE(Panel()->enabled());
    EXPECT_FALSE(play->GetToolbar()->IsVisible());
    ASSERT_EQ(videoRecorder->status, RStatus::Started);
    EXPECT_NEAR(Panel()->node()->localScale().x, PlaySceneScript::SWIPE_PANEL_VIDEO_RECORD_SCALE,
                1e-3f);
    EXPECT_NEAR(Panel()->node()->localPosition().y,
                restY + PlaySceneScript::SWIPE_PANEL_VIDEO_RECORD_POS_Y_DIFF, 1e-3f);
    EXPECT_EQ(audioEngine->GetSampleRate(), 16000);
    EXPECT_FALSE(snackBar->IsShown());

    // The character speaks once; the ending shows; three seconds later the capture stops.
    ASSERT_TRUE(StepUntil([&] { return videoRecorder->IsEndingScreenShown(); }, 120));
    EXPECT_FALSE(AdvertisingService::Instance().IsBannerAdsEnabled());
    ASSERT_TRUE(StepUntil([&] { return videoRecorder->status == RStatus::Stopped; }, 150));
    EXPECT_TRUE(videoRecorder->IsRecordingAvailable());
    ASSERT_EQ(previewed.size(), 1u);
    EXPECT_EQ(fs::path(previewed[0]).parent_path(), dataDir.path() / "VideoCaptures");
    EXPECT_TRUE(fs::is_regular_file(previewed[0]));
    EXPECT_EQ(FilesInVideoCaptures().size(), 1u);
    EXPECT_EQ(TopAlert(), nullptr);
    // The preview comes over the play screen with the new video; back from it, the play screen
    // is as it was before the take.
    ASSERT_TRUE(StepUntilThreaded([&] { return Settled(preview); }));
    EXPECT_TRUE(preview->videoPlayer->IsPrepared());
    EXPECT_FALSE(preview->errorReceived);
    preview->FinishSubScene();
    ASSERT_TRUE(StepUntilThreaded([&] { return Settled(play); }));
    ExpectBackToIdle();
    EXPECT_EQ(FilesInVideoCaptures().size(), 1u);
}

// Canceling: by leaving the screen or with the capture's own stop button, during the framing
// second, the performance or the ending's three seconds.
TEST_F(PlayScreenTakeThreaded, ACanceledTakeLeavesNoFileAndTheScreenIdle) {
    enum class How { LeaveScreen, OverlayButton };
    enum class When { Framing, Performance, Ending };
    const struct {
        const char* name;
        How how;
        When when;
    } cases[] = {
        {"overlay button during the performance", How::OverlayButton, When::Performance},
        {"overlay button during the ending wait", How::OverlayButton, When::Ending},
        {"leaving the screen during the performance", How::LeaveScreen, When::Performance},
        {"leaving the screen during the ending wait", How::LeaveScreen, When::Ending},
        {"leaving the screen during the framing", How::LeaveScreen, When::Framing},
    };
    OpenPlayWithClip(1.5);
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const int startsBefore = startedOrFailed;
        const RStatus before = videoRecorder->status;
        if (k.when == When::Framing) {
            play->OnRecordVideoButtonClick();
            Seconds(0.3f);
            ASSERT_EQ(videoRecorder->status, before);
        } else {
            StartTake();
            ASSERT_EQ(videoRecorder->status, RStatus::Started);
        }
        if (k.when == When::Ending) {
            ASSERT_TRUE(StepUntil([&] { return videoRecorder->IsEndingScreenShown(); }, 150));
            Seconds(1.0f);
            ASSERT_EQ(videoRecorder->status, RStatus::Started);
        } else if (k.when == When::Performance) {
            Seconds(0.5f);
            ASSERT_EQ(Selected()->GetStatus(), CStatus::TALKING);
        }
        if (k.how == How::OverlayButton) {
            ASSERT_NE(Library()->overlay(), nullptr);
            Library()
                ->overlay()
                ->Find(Wendor::VideoCapture::DesktopCapturing::OVERLAY_BUTTON_NAME)
                ->GetComponent<engine::Button>()
                ->Press();
        } else {
            play->OnRecordButtonClick();
        }
        const RStatus ended = k.when == When::Framing ? before : RStatus::Canceled;
        ASSERT_TRUE(StepUntil([&] { return play->GetStatus() == PStatus::IDLE; }, 60));
        EXPECT_EQ(videoRecorder->status, ended);
        Seconds(1.5f);  // past the end of the framing: no capture starts behind the user's back
        EXPECT_EQ(videoRecorder->status, ended);
        EXPECT_EQ(startedOrFailed, startsBefore + (k.when == When::Framing ? 0 : 1));
        EXPECT_TRUE(FilesInVideoCaptures().empty());
        EXPECT_TRUE(previewed.empty());
        EXPECT_FALSE(videoRecorder->IsEndingScreenShown()) << "the ending is withdrawn";
        // The canceled message is for release builds only.
        AlertDialogScript* alert = TopAlert();
        if (engine::Application::isDebugBuild || k.when == When::Framing) {
            EXPECT_EQ(alert, nullptr);
        } else {
            ASSERT_NE(alert, nullptr);
            EXPECT_EQ(alert->GetTextLabel()->text, play->GetString("video_recording_canceled"));
            alert->GetPositiveButton()->Press();
        }
        if (k.how == How::LeaveScreen) {
            ASSERT_TRUE(StepUntilThreaded([&] { return Settled(record); }));
            record->FinishSubScene();
            ASSERT_TRUE(StepUntilThreaded([&] { return Settled(play); }));
        }
        ExpectBackToIdle();
        ASSERT_TRUE(StepUntil([&] { return Selected()->GetStatus() == CStatus::IDLE; }, 60));
    }
}

// What can go wrong with the file: each failure gives the alert without a title, whose button
// brings the screen back; nothing half-written stays in the videos folder.
TEST_F(PlayScreenTakeThreaded, AFailedTakeShowsTheAlertLeavesNoFileAndReturnsToIdle) {
    const fs::path folder = dataDir.path() / "VideoCaptures";
    struct Case {
        const char* name;
        std::function<bool(PlayScreenTakeThreaded&)> arrange;  // false: cannot here, skipped
        bool failsAtStart;
    };
    const auto mountTmpfs = [folder](unsigned long flags, const char* options) {
        fs::create_directories(folder);
        return ::mount("tmpfs", folder.c_str(), "tmpfs", flags, options) == 0;
    };
    const std::vector<Case> cases = {
        {"VideoCaptures is a file",
         [folder](PlayScreenTakeThreaded&) {
             std::ofstream(folder) << "not a folder";
             return true;
         },
         true},
        {"VideoCaptures is read-only",
         [mountTmpfs](PlayScreenTakeThreaded&) { return mountTmpfs(MS_RDONLY, "size=64k"); }, true},
        {"the encoder cannot open",
         [](PlayScreenTakeThreaded& t) {
             t.Library()->videoCodec = "no-such-encoder";
             return true;
         },
         true},
        {"the disk fills during the take",
         [mountTmpfs](PlayScreenTakeThreaded&) { return mountTmpfs(0, "size=8k"); }, false},
    };
    OpenPlayWithClip();
    std::string skipped;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::error_code ec;
        fs::remove_all(folder, ec);
        Library()->videoCodec = "libx264";
        if (!k.arrange(*this)) {
            skipped += std::string(skipped.empty() ? "" : ", ") + k.name;
            continue;
        }
        StartTake();
        if (k.failsAtStart) {
            EXPECT_EQ(videoRecorder->status, RStatus::Error);
        } else {
            EXPECT_EQ(videoRecorder->status, RStatus::Started);
            ASSERT_TRUE(StepUntil([&] { return videoRecorder->status == RStatus::Error; }, 300));
        }
        EXPECT_FALSE(videoRecorder->IsRecording());
        Seconds(0.5f);
        AlertDialogScript* alert = TopAlert();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->GetTextLabel()->text, play->GetString("record_video_error"));
        EXPECT_EQ(alert->GetTitleLabel()->text, "");
        EXPECT_FALSE(Library()->lastError().empty());
        // Until the alert is answered the screen stays in its take layout.
        EXPECT_EQ(play->GetStatus(), PStatus::RECORD_VIDEO);
        EXPECT_FALSE(videoRecorder->IsEndingScreenShown());
        alert->GetPositiveButton()->Press();
        ExpectBackToIdle();
        EXPECT_TRUE(previewed.empty());
        for (const std::string& name : FilesInVideoCaptures())
            ADD_FAILURE() << "left behind: " << name;
        ::umount2(folder.c_str(), MNT_DETACH);
    }

    // With the folder fixed the next take works.
    fs::remove_all(folder);
    StartTake();
    ASSERT_TRUE(StepUntil([&] { return videoRecorder->status == RStatus::Stopped; }, 300));
    EXPECT_EQ(FilesInVideoCaptures().size(), 1u);
    if (!skipped.empty()) GTEST_SKIP() << "needs the right to mount a tmpfs: " << skipped;
}

}  // namespace
}  // namespace screenstest
