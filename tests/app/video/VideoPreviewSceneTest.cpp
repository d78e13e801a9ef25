// The preview screen from its shipped template, opened over another screen by the desktop's
// capture library preview: loading until the video is ready, playing, share, delete after the
// confirmation (the file goes), a bad file's alert, and an empty path.
#include "app/video/VideoPreviewScene.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <SDL.h>

#include "app/screens/ScreensFixture.h"
#include "app/ui/dialogs/AlertDialogScript.h"
#include "app/video/DesktopVideoPreview.h"
#include "engine/audio/AudioPlayer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"

namespace fs = std::filesystem;

namespace {

// Two screens share the fixture's world: home stands underneath, and preview opens over it through
// DesktopVideoPreview. Tests wait for a screen to settle rather than counting frames, because a
// load ends when the video is ready or has failed, not after a fixed time.
class VideoPreviewSceneThreaded : public screenstest::ScreensFixture {
    using Node = engine::Node;

protected:
    void SetUp() override {
        ScreensFixture::SetUp();
        // This default is static, so it is set before any screen exists and TearDown has to put it
        // back to Auto for the tests that follow.
        engine::AudioPlayer::SetDefaultOutput(engine::AudioPlayer::Output::FrameClock);
        common = AddCommonScene();
        home = AddScreen<ChirpPuppetSceneScript>("templates/screens/About");
        preview = AddScreen<VideoPreviewScene>("templates/video/VideoPreview");
        ASSERT_NE(home, nullptr);
        ASSERT_NE(preview, nullptr);
        AddNavigator(home, common);
        ASSERT_TRUE(StepUntil([&] { return Settled(home); }));
        // The opener records the URL and claims success, so nothing opens on the machine running
        // the tests. It captures this, which is why TearDown clears it while the fixture is still
        // alive.
        engine::Application::SetUrlOpener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        DesktopVideoPreview::Install();
    }
    void TearDown() override {
        engine::Application::SetUrlOpener(nullptr);
        engine::AudioPlayer::SetDefaultOutput(engine::AudioPlayer::Output::Auto);
        ScreensFixture::TearDown();
    }

    // Makes a real one-second clip (a tone over 30 orange frames) with the ffmpeg found on the
    // path. The name is fixed and -y overwrites, so a second call replaces the first clip. A
    // failed run is reported by the EXPECT, yet the path is still returned.
    fs::path Video() {
        const fs::path folder = dataDir.path() / "VideoCaptures";
        fs::create_directories(folder);
        const fs::path file = folder / "game_capturing-1.mp4";
        const std::string cmd =
            "ffmpeg -v error -y -f lavfi -i sine=sample_rate=16000:duration=1 -f lavfi -i "
            "color=orange:s=480x360:r=30:d=1 -c:v libx264 -preset veryfast -c:a aac -ac 1 "
            "-shortest '" +
            file.string() + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        return file;
    }
    // True means the loading ended, either settled or with an error, so callers must still check
    // which. False means that Open refused the path or the wait ran out.
    bool OpenAndSettle(const fs::path& file) {
        // Left set, an error from an earlier case would satisfy the wait below at once.
        preview->errorReceived = false;  // from an earlier showing; loading resets it too
        if (!DesktopVideoPreview::Open(file.string())) return false;
        world->Step();
        return StepUntilThreaded([&] { return Settled(preview) || preview->errorReceived; });
    }
    engine::Button* ButtonAt(const std::string& path) {
        engine::Node* n = preview->node()->Find(path);
        return n ? n->GetComponent<engine::Button>() : nullptr;
    }
    // Returns the first dialog under Overlay that is active along its whole parent chain, or null
    // when none is on show.
    AlertDialogScript* ShownDialog() {
        std::vector<AlertDialogScript*> found;
        world->FindNode("Overlay")->GetComponentsInChildren<AlertDialogScript>(found);
        for (auto* d : found)
            if (d->node()->activeInHierarchy()) return d;
        return nullptr;
    }

    CommonScene* common = nullptr;
    ChirpPuppetSceneScript* home = nullptr;
    VideoPreviewScene* preview = nullptr;
    std::vector<std::string> opened;
};

TEST_F(VideoPreviewSceneThreaded, ShowsPlaysSharesAndDeletesAfterTheConfirmation) {
    const fs::path file = Video();
    ASSERT_TRUE(OpenAndSettle(file));
    // OpenAndSettle also accepts an error, so this line rules that out before the player is used.
    ASSERT_TRUE(Settled(preview));
    ChirpPuppetVideoPlayer* player = preview->videoPlayer.get();
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(player->IsPrepared());
    EXPECT_EQ(preview->node()->Find("Canvas/Title")->GetComponent<engine::Label>()->text,
              preview->GetString("video_preview_title"));
    Seconds(1.5f);  // the video area fades in after the screen's own transition
    EXPECT_NEAR(preview->videoVisibility->GetAlpha(), 1.0f, 1e-3f);
    EXPECT_TRUE(preview->node()->Find("Canvas/VideoArea/Video/PlayButton")->activeSelf());

    Screenshot("video_preview_ready");
    ButtonAt("Canvas/VideoArea/Video/PlayButton")->Press();
    EXPECT_TRUE(player->IsPlaying());
    Steps(5);

    // Share: playback stops, the folder opens, the path is on the clipboard and in the message.
    ButtonAt("Canvas/Actions/Share")->Press();
    EXPECT_FALSE(player->IsPlaying());
    ASSERT_EQ(opened.size(), 1u);
    // The URL names the folder, not the clip: for VideoCaptures/game_capturing-1.mp4 it ends in
    // VideoCaptures.
    EXPECT_EQ(opened.front(), "file://" + file.parent_path().string());
    // SDL hands over a buffer that the caller must release with SDL_free, hence the copy into a
    // string first.
    char* clip = SDL_GetClipboardText();
    EXPECT_EQ(std::string(clip ? clip : ""), file.string());
    SDL_free(clip);
    Steps(10);
    EXPECT_NE(snackBar->GetCurrent().text.find(file.parent_path().string()), std::string::npos);

    // Delete: nothing goes before the confirmation; cancel keeps the screen.
    ButtonAt("Canvas/Actions/Delete")->Press();
    Seconds(0.5f);
    AlertDialogScript* confirm = ShownDialog();
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->GetTextLabel()->text, preview->GetString("delete_confirm"));
    confirm->GetNegativeButton()->Press();
    Seconds(0.5f);
    EXPECT_TRUE(Settled(preview));
    EXPECT_TRUE(fs::exists(file));
    // The cancelled dialog is gone, so Delete has to be pressed again, and the wait lets the new
    // one appear before ShownDialog is dereferenced.
    ButtonAt("Canvas/Actions/Delete")->Press();
    Seconds(0.5f);
    ShownDialog()->GetPositiveButton()->Press();
    ASSERT_TRUE(StepUntil([&] { return Settled(home); }));
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(VideoPreviewSceneThreaded, ABrokenFileEndsTheLoadingWithAnAlert) {
    const fs::path folder = dataDir.path() / "VideoCaptures";
    fs::create_directories(folder);
    // A take cut short: its index (written first) promises more than its data holds.
    const fs::path whole = Video();
    // Copying the streams to a second file re-encodes nothing; faststart puts the index ahead of
    // the media data, so a cut at the end leaves it whole.
    const fs::path indexed = folder / "indexed.mp4";
    ASSERT_EQ(std::system(("ffmpeg -v error -y -i '" + whole.string() +
                           "' -c copy -movflags +faststart '" + indexed.string() + "'")
                              .c_str()),
              0);
    std::ifstream in(indexed, std::ios::binary);
    // The bytes are held in memory, so both files can go and the cases below write their own.
    const std::string take{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    fs::remove(whole);
    fs::remove(indexed);
    // Four ways to be unreadable: plain text, no bytes at all, an index with about half its data
    // (10000 bytes of a 20000-byte take), and only the first 1500 bytes.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {{"text.mp4", "not a video"},
                 {"empty.mp4", ""},
                 {"half.mp4", take.substr(0, take.size() / 2)},
                 {"header.mp4", take.substr(0, 1500)}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const fs::path file = folder / k.name;
        std::ofstream(file, std::ios::binary) << k.bytes;
        ASSERT_TRUE(OpenAndSettle(file));
        ASSERT_TRUE(StepUntil([&] { return ShownDialog() != nullptr; }, 60));
        Seconds(0.5f);
        EXPECT_TRUE(preview->errorReceived);
        AlertDialogScript* alert = ShownDialog();
        EXPECT_EQ(alert->GetTitleLabel()->text, preview->GetString("error"));
        // The alert has to name the file that failed, not just say that something did.
        EXPECT_NE(alert->GetTextLabel()->text.find(k.name), std::string::npos);
        alert->GetPositiveButton()->Press();
        // Each case must return to home first, so that the next Open starts from the same state.
        ASSERT_TRUE(StepUntil([&] { return Settled(home); }));
        EXPECT_TRUE(fs::exists(file)) << "a failed preview deletes nothing";
    }
}

TEST_F(VideoPreviewSceneThreaded, AnEmptyPathClosesAtOnce) {
    ASSERT_TRUE(DesktopVideoPreview::Open(""));
    // Home was already settled before the call, so the second condition asks about the preview
    // itself.
    ASSERT_TRUE(StepUntil([&] { return Settled(home) && !preview->IsShown(); }));
    EXPECT_FALSE(preview->errorReceived);
    EXPECT_EQ(ShownDialog(), nullptr);
}

}  // namespace
