// The preview's player in a headless world: buttons through preparing, playing and the end,
// the stop button on a touch of the picture, and errors. Decoding runs on the player's thread.
#include "app/video/ChirpPuppetVideoPlayer.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/audio/AudioPlayer.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/platform/Display.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/SortingLayers.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "framework/input/TapInputModule.h"
#include "framework/input/TouchInputManager.h"

using namespace engine;

namespace {

constexpr float DT = 1.0f / 30.0f;

// Runs the player against a fixed clock of 30 frames a second while decoding goes on in another
// thread. The helpers wait for the decoder before stepping the world, so the frame counts in the
// tests do not depend on how fast the machine decodes.
class ChirpPuppetVideoPlayerThreaded : public ::testing::Test {
protected:
    void SetUp() override {
        Time::Reset();
        Time::SetFixedDelta(DT);
        AudioPlayer::SetDefaultOutput(AudioPlayer::Output::FrameClock);  // as headless runs do
        SortingLayers::SetNames({"Default", "UI"});
        display =
            std::make_unique<Display>(DisplayOptions{DisplayOptions::Mode::Headless, 540, 960});
        world = std::make_unique<World>();
        display->Attach(*world);
        Canvas::SetScreenSize({});
        Node* cam = Node::Create("Main Camera");
        cam->SetPosition({0, 0, -10});
        auto* c = cam->AddComponent<Camera>();
        c->isMainCamera = true;
        Node* es = Node::Create("EventSystem");
        es->AddComponent<EventSystem>();
        es->AddComponent<Wendor::TapInputModule>();
        input = Node::Create("TouchInputManager")->AddComponent<Wendor::TouchInputManager>();

        Node* canvasNode = Node::Create("Canvas");
        auto* canvas = canvasNode->AddComponent<Canvas>();
        canvas->sortingLayerName = "UI";
        canvas->UpdateLayout();
        Node* video = Node::Create("Video", canvasNode);
        // Inactive while the components are added and the player's fields are filled, so the node
        // goes live only with its buttons and touch input in place.
        video->SetActive(false);
        RectTransform::Of(video)->SetSizeDelta({400, 300});  // centred: 70..470 x 330..630
        video->AddComponent<RawImage>();
        playButton = Node::Create("PlayButton", video);
        RectTransform::Of(playButton)->SetSizeDelta({80, 80});
        playButton->AddComponent<Image>();
        stopButton = Node::Create("StopButton", video);
        auto* stopRt = RectTransform::Of(stopButton);
        stopRt->SetSizeDelta({60, 60});
        // The offset is from the centre (270, 480), so the button covers 390..450 x 550..610,
        // inside the picture. A tap on it is therefore also a tap within the picture's rectangle.
        stopRt->SetAnchoredPosition({150, 100});  // top right corner of the picture
        stopButton->AddComponent<Image>();
        player = video->AddComponent<ChirpPuppetVideoPlayer>();
        player->playButton = playButton;
        player->stopButton = stopButton;
        player->touchInputManager = input;
        video->SetActive(true);
        // The handler writes into this fixture, which outlives the player: TearDown destroys the
        // world before the members go.
        player->OnError.Add([this](const std::string& m) { errors.push_back(m); });
        world->Step();
    }
    void TearDown() override {
        // Detached while the world still exists; then the world goes before the display, the
        // reverse of their creation. The resets after that undo process-wide settings that later
        // tests would inherit.
        display->Detach();
        world.reset();
        display.reset();
        SortingLayers::SetNames({});
        Time::SetFixedDelta(0.0f);
        AudioPlayer::SetDefaultOutput(AudioPlayer::Output::Auto);
    }

    // Makes a clip of a green 64 x 48 picture at 10 frames a second with a 440 Hz mono tone, both
    // of the given length. It needs an ffmpeg with libx264 on the path, and a failed command is
    // reported here but the path is returned all the same.
    std::filesystem::path Clip(const std::string& name, int seconds = 1) {
        const auto path = dir / name;
        const std::string d = std::to_string(seconds);
        const std::string cmd =
            "ffmpeg -v error -y -f lavfi -i sine=frequency=440:sample_rate=16000:duration=" + d +
            " -f lavfi -i color=green:s=64x48:r=10:d=" + d +
            " -c:v libx264 -preset veryfast -c:a aac -ac 1 -shortest '" + path.string() + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        return path;
    }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            // Asks for decoding two frames beyond the present time, so the coming step does not
            // run ahead of the decoder.
            player->videoPlayer().WaitForDecoding(player->videoPlayer().time() + 2 * DT);
            world->Step();
        }
    }
    // Returns when the player is prepared, when an error has arrived, or after 300 steps, without
    // saying which; callers have to check. Both buttons must already be hidden right after
    // Prepare, before any step.
    void PrepareAndWait(const std::filesystem::path& file) {
        player->Prepare(file.string());
        EXPECT_FALSE(playButton->activeSelf());
        EXPECT_FALSE(stopButton->activeSelf());
        for (int i = 0; i < 300 && !player->IsPrepared() && errors.empty(); ++i) {
            player->videoPlayer().WaitForDecoding(0.0, 20);
            world->Step();
        }
    }
    // Down and up are injected in separate frames so that each is seen by a step of its own. A tap
    // thus costs two frames, which the timing in the tests has to count.
    void Tap(Vec2 px) {
        Input::InjectTouch(0, px, TouchAction::Down);
        Step();
        Input::InjectTouch(0, px, TouchAction::Up);
        Step();
    }

    testsupport::TempDir dir;
    std::unique_ptr<Display> display;
    std::unique_ptr<World> world;
    Wendor::TouchInputManager* input = nullptr;
    ChirpPuppetVideoPlayer* player = nullptr;
    Node* playButton = nullptr;
    Node* stopButton = nullptr;
    std::vector<std::string> errors;
};

TEST_F(ChirpPuppetVideoPlayerThreaded, PlaysOnceAndComesBackToTheFirstFrame) {
    PrepareAndWait(Clip("clip.mp4"));
    ASSERT_TRUE(player->IsPrepared());
    EXPECT_TRUE(playButton->activeSelf());
    EXPECT_EQ(player->image()->texture, player->videoPlayer().texture());
    ASSERT_NE(player->image()->texture, nullptr);

    player->PlayVideo();
    EXPECT_FALSE(playButton->activeSelf());
    EXPECT_TRUE(player->IsPlaying());
    // Ten frames are a third of the one-second clip, so the sound must still be running.
    Step(10);
    EXPECT_TRUE(player->soundSource().isPlaying());
    Step(30);  // past the end: the player loops, the preview stops and rewinds
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_TRUE(playButton->activeSelf());
    EXPECT_FALSE(stopButton->activeSelf());
    // Gives the rewind a few frames to take effect before the first picture and the silence are
    // checked.
    Step(3);
    EXPECT_EQ(player->videoPlayer().frame(), 0);
    EXPECT_FALSE(player->soundSource().isPlaying());
    EXPECT_TRUE(errors.empty());
}

TEST_F(ChirpPuppetVideoPlayerThreaded, TouchingThePictureShowsTheStopButtonForThreeSeconds) {
    // The steps below add up to 2 + 2 + 44 + 2 + 44 + 2 + 60 = 156 frames, or 5.2 s, so a clip of
    // six seconds does not end by itself and hide what is tested.
    PrepareAndWait(Clip("long.mp4", 6));
    player->PlayVideo();
    Step(2);
    Tap({200, 420});  // on the picture, away from the buttons
    EXPECT_TRUE(stopButton->activeSelf());
    Step(44);
    // A touch on the stop button itself is not a touch of the picture: no new three seconds.
    Tap({270 + 150, 480 + 100});
    EXPECT_TRUE(stopButton->activeSelf());
    // 44 + 2 + 44 = 90 frames since the first tap ended. Had the tap on the button restarted the
    // time, only about 1.5 s of it would have passed and the button would still show.
    Step(44);  // 3 s after the first touch
    EXPECT_FALSE(stopButton->activeSelf());
    EXPECT_TRUE(player->IsPlaying());
    Tap({200, 420});
    // Two seconds, safely inside the new three, so StopVideo is called while the stop button is
    // still showing.
    Step(60);  // a new touch of the picture: three seconds again
    EXPECT_TRUE(stopButton->activeSelf());
    player->StopVideo();
    EXPECT_TRUE(playButton->activeSelf());
    // While stopped a touch does nothing.
    Tap({200, 420});
    EXPECT_FALSE(stopButton->activeSelf());
}

TEST_F(ChirpPuppetVideoPlayerThreaded, ABadFileRaisesTheErrorWithTheReason) {
    // Plain text under a video's name: the file exists and can be opened, so the failure has to
    // come from its content.
    std::ofstream(dir / "broken.mp4") << "not a video";
    PrepareAndWait(dir / "broken.mp4");
    // Exactly one report is expected, and its text must name the file.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors.front().find("broken.mp4"), std::string::npos);
    EXPECT_FALSE(player->IsPrepared());
    EXPECT_FALSE(playButton->activeSelf());
    // Playing after a failed preparation must have no effect, even some frames later.
    player->PlayVideo();
    Step(3);
    EXPECT_FALSE(player->IsPlaying());
}

}  // namespace
