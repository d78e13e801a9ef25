#pragma once
// The app's screens as a user meets them, headless: a 540 x 960 world seen by a camera of
// orthographic size 4.8, stepped 1/30 s a frame, with the shipped templates (content roots: the
// generated sprites, then the source content), the app's services on their nodes (recorder and
// voice analyser, snack bar, popups and alerts, background worker, touch input), a file-backed
// microphone delivered on the frame clock and the mixer in step with the frame clock.
//
// Screens are added as authored (from their template files) under "Scenes" before the navigator,
// which registers them when it is made. The app world itself (clock, data folder, display,
// camera, navigator, stepping) is the shell fixture's.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "app/audio/AudioEngine.h"
#include "app/audio/AudioPlayerComponent.h"
#include "app/audio/AudioRecorder.h"
#include "app/audio/VoiceAnalyzer.h"
#include "app/recordings/Files.h"
#include "app/services/AdvertisingService.h"
#include "app/shell/ChirpPuppetCanvas.h"
#include "app/shell/ChirpPuppetSceneManager.h"
#include "app/shell/ChirpPuppetSceneScript.h"
#include "app/shell/CommonScene.h"
#include "app/shell/ShellFixture.h"
#include "app/ui/dialogs/AlertDialogManager.h"
#include "app/ui/snackbar/SnackBar.h"
#include "engine/assets/Assets.h"
#include "engine/assets/ContentRoots.h"
#include "engine/assets/Template.h"
#include "engine/audio/AudioPlayer.h"
#include "engine/audio/Microphone.h"
#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/platform/Application.h"
#include "engine/platform/Display.h"
#include "engine/platform/SettingsStore.h"
#include "engine/render/Camera.h"
#include "engine/render/SortingLayers.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/SpriteSheet.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiRaycaster.h"
#include "framework/input/TouchInputManager.h"
#include "framework/logging/Logger.h"
#include "framework/pool/TemplatePool.h"
#include "framework/resources/ResourceManager.h"
#include "framework/threading/BackgroundWorker.h"
#include "framework/ui/popups/PopupManager.h"

namespace screenstest {

using namespace engine;

inline constexpr float DT = 1.0f / 30.0f;

class ScreensFixture : public shelltest::ShellFixture {
protected:
    void SetUp() override {
        Assets::Clear();
        // Sheets cached by an earlier test hold textures of that test's (closed) display.
        SpriteSheet::ClearCache();
        ContentRoots::SetRoots({CHIRP_GENERATED_CONTENT_DIR, CHIRP_SOURCE_CONTENT_DIR});
        AudioPlayer::SetDefaultOutput(AudioPlayer::Output::FrameClock);
        AudioEngine::UseNonRealTimeOutput();
        SetUpAppWorld(DT, {"Background", "Shadows", "Default", "Characters", "Microphone",
                           "FadingImage", "InFrontOfFadingImage", "UI", "Popups", "Foreground"});
        Files::Initialize();
        world->AddSystem(FramePhase::Input, [] { Microphone::Pump(); }, 100);
        camera->backgroundColor = Color{0.55f, 0.78f, 0.95f, 1};

        Node::Create("Resources")->AddComponent<Wendor::ResourceManager>();
        Node::Create("EventSystem")->AddComponent<EventSystem>();
        touch = Node::Create("Input")->AddComponent<Wendor::TouchInputManager>();
        Node::Create("Pool")->AddComponent<Wendor::TemplatePool>();

        Node* recorderNode = Node::Create("AudioRecorder");
        recorderNode->SetActive(false);
        recorderNode->AddComponent<AudioPlayerComponent>()->volume = 0.0f;
        recorder = recorderNode->AddComponent<AudioRecorder>();
        recorderNode->SetActive(true);
        analyzer = Node::Create("VoiceAnalyzer")->AddComponent<VoiceAnalyzer>();
        // Each frame's level is that frame's spectrum however busy the machine is (a starved worker
        // let the record meter fall dark at the moment a test looked at it).
        analyzer->waitForReduction = true;
        audioEngine = Node::Create("AudioEngine")->AddComponent<AudioEngine>();

        scenes = Node::Create("Scenes");

        // The app-wide overlay canvas: snack bar, popups, busy indicator.
        Node* overlay = Node::Create("Overlay");
        overlay->AddComponent<Canvas>()->sortingLayerName = "Popups";
        auto* scaler = overlay->AddComponent<CanvasScaler>();
        scaler->referenceResolution = {720, 1280};
        scaler->matchWidthOrHeight = 1;
        overlay->AddComponent<UiRaycaster>();
        Node* bar = Node::Create("SnackBar", overlay);
        auto* brt = RectTransform::Of(bar);
        brt->SetAnchors({0, 1}, {1, 1});
        brt->SetPivot({0.5f, 1});
        brt->SetSizeDelta({0, 110});
        bar->AddComponent<Image>()->color = Color{0.17f, 0.11f, 0.18f, 0.92f};
        Node* text = Node::Create("Text", bar);
        auto* trt = RectTransform::Of(text);
        trt->SetAnchors({0, 0}, {1, 1});
        trt->SetSizeDelta({-48, 0});
        auto* tl = text->AddComponent<Label>();
        tl->fontSize = 30;
        tl->alignment = TextAnchor::MiddleCenter;
        tl->color = Color::White();
        snackBar = bar->AddComponent<SnackBar>();
        Node* popupsNode = Node::Create("Popups", overlay);
        auto* prt = RectTransform::Of(popupsNode);
        prt->SetAnchors({0, 0}, {1, 1});
        prt->SetSizeDelta({0, 0});
        Node* pm = Node::Create("PopupManager");
        pm->SetActive(false);
        popups = pm->AddComponent<Wendor::PopupManager>();
        popups->parentRect = prt;
        popups->overlayPanelTemplate = Load("templates/ui/PopupOverlay");
        pm->SetActive(true);
        Node* am = Node::Create("AlertDialogManager");
        am->SetActive(false);
        alerts = am->AddComponent<AlertDialogManager>();
        alerts->alertDialogTemplate = Load("templates/ui/AlertDialog");
        am->SetActive(true);
        Node* worker = Node::Create("BackgroundWorker", overlay);
        auto* wrt = RectTransform::Of(worker);
        wrt->SetAnchors({0, 0}, {1, 1});
        wrt->SetSizeDelta({0, 0});
        worker->SetActive(false);
        Node* indicator = Node::Create("Indicator", worker);
        RectTransform::Of(indicator)->SetSizeDelta({96, 96});
        indicator->AddComponent<Image>();
        Node* blocker = Node::Create("TouchBlocker", worker);
        auto* blrt = RectTransform::Of(blocker);
        blrt->SetAnchors({0, 0}, {1, 1});
        blrt->SetSizeDelta({0, 0});
        blocker->AddComponent<Image>()->color = Color{0, 0, 0, 0};
        blocker->SetActive(false);
        indicator->SetActive(false);
        worker->AddComponent<Wendor::BackgroundWorker>();
        worker->SetActive(true);
    }

    void TearDown() override {
        world.reset();
        display.reset();
        Microphone::End("");
        Microphone::ClearVirtualInput();
        AudioPlayer::SetDefaultOutput(AudioPlayer::Output::Auto);
        AudioEngine::RestoreDefaultOutput();
        ShellFixture::TearDown();
        Wendor::ResourceManager::stringResources.reset();
        ContentRoots::SetRoots({});
        Assets::Clear();
        SpriteSheet::ClearCache();
    }

    static TemplateHandle Load(const std::string& path) {
        auto t = Assets::Load<Template>(path).get();
        EXPECT_TRUE(t) << path;
        return t;
    }

    // The common sub-scene with a plain background, as the app authors it.
    CommonScene* AddCommonScene() {
        Node* n = Node::Create("_CommonScene", scenes);
        n->SetActive(false);
        Node* canvas = Node::Create("Canvas", n);
        RectTransform::Of(canvas);
        canvas->AddComponent<Canvas>()->sortingLayerName = "UI";
        Node* content = Node::Create("Content", n);
        Node* bg = Node::Create("Background", content);
        bg->SetLocalPosition({0, 0, 10});
        auto* r = bg->AddComponent<SpriteRenderer>();
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_RGBA32);
        SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 140, 200, 242, 255));
        r->sprite = Sprite::Create(Texture::FromSurface(s, "background"));
        SDL_FreeSurface(s);
        r->SetSortingLayerName("Background");
        bg->SetLocalScale({16, 16, 1});
        return n->AddComponent<CommonScene>();
    }

    // A screen from its template file, inactive under "Scenes".
    template <class S>
    S* AddScreen(const std::string& templatePath) {
        auto t = Load(templatePath);
        if (!t) return nullptr;
        Node* n = Instantiate(*t, InstantiateParams{scenes});
        n->SetActive(false);
        return n->GetComponent<S>();
    }

    using ShellFixture::AddNavigator;
    ChirpPuppetSceneManager* AddNavigator(Wendor::SubScene* initial, Wendor::SubScene* common) {
        return ShellFixture::AddNavigator(initial, nullptr, common);
    }

    void UseMicrophone(const std::filesystem::path& wav) {
        ASSERT_TRUE(Microphone::SetVirtualInput(wav.string())) << wav;
    }

    void Seconds(float s) { Steps(static_cast<int>(s / DT + 0.5f)); }
    template <class Pred>
    bool StepUntil(Pred pred, int maxFrames = 600) {
        for (int i = 0; i < maxFrames; ++i) {
            if (pred()) return true;
            world->Step();
        }
        return pred();
    }
    // The same for a condition that waits on a thread (a file read): each frame hands it the CPU.
    template <class Pred>
    bool StepUntilThreaded(Pred pred, int maxFrames = 2000) {
        for (int i = 0; i < maxFrames; ++i) {
            if (pred()) return true;
            world->Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return pred();
    }
    bool Settled(Wendor::SubScene* s) const {
        return nav && nav->GetCurrentSubScene() == s && !nav->IsDoingSubSceneTransition();
    }

    // A tap at a world point: down in one frame, up in the next.
    void TapWorld(Vec2 p) {
        const Vec3 s = camera->WorldToScreenPoint({p.x, p.y, 0});
        TapScreen({s.x, s.y});
    }
    void TapScreen(Vec2 s) {
        Input::InjectTouch(0, s, TouchAction::Down);
        world->Step();
        Input::InjectTouch(0, s, TouchAction::Up);
        world->Step();
    }

    // Pixels of the frame drawn last near a colour, in a rectangle (x right, y down).
    int CountColour(int x0, int y0, int x1, int y1, Color c, int tolerance = 16) {
        const FrameImage img = display->CaptureFrame();
        const int r = static_cast<int>(c.r * 255 + 0.5f), g = static_cast<int>(c.g * 255 + 0.5f),
                  b = static_cast<int>(c.b * 255 + 0.5f);
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const auto p = img.At(x, y);
                if (std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance &&
                    std::abs(p.b - b) <= tolerance)
                    ++n;
            }
        return n;
    }

    void Screenshot(const std::string& name) {
        display->RenderFrame(*world);
        const auto dir = std::filesystem::path(CHIRP_TEST_SHOTS_DIR);
        std::filesystem::create_directories(dir);
        display->SaveScreenshot((dir / (name + ".png")).string());
    }

    Wendor::PopupManager* popups = nullptr;
    AlertDialogManager* alerts = nullptr;
    Wendor::TouchInputManager* touch = nullptr;
    AudioRecorder* recorder = nullptr;
    VoiceAnalyzer* analyzer = nullptr;
    AudioEngine* audioEngine = nullptr;
};

}  // namespace screenstest
