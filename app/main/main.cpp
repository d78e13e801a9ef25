// chirppuppet: the app. Parses the command line, opens the display (a window, or headless when
// asked or when no display exists), loads the first scene and runs the frame loop.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/audio/AudioEngine.h"
#include "engine/assets/AssetError.h"
#include "engine/assets/SceneLoader.h"
#include "engine/audio/AudioPlayer.h"
#include "engine/audio/Microphone.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedInput.h"
#include "engine/platform/Application.h"
#include "engine/platform/Display.h"
#include "engine/platform/LaunchOptions.h"
#include "engine/platform/SettingsStore.h"
#include "framework/resources/StringResourceManager.h"

namespace {

constexpr const char* FIRST_SCENE = "Main";
constexpr float HEADLESS_FRAME_SECONDS = 1.0f / 60.0f;
constexpr int HEADLESS_DEMO_FRAMES = 180;  // a headless run without --frames ends on its own

}  // namespace

int main(int argc, char** argv) {
    using namespace engine;
    std::string error;
    const auto options = LaunchOptions::Parse({argv + 1, argv + argc}, error);
    if (!options) {
        std::fprintf(stderr, "chirppuppet: %s\n%s", error.c_str(), LaunchOptions::Usage());
        return 2;
    }
    if (options->version) {
        std::printf("ChirpPuppet %s\n", CHIRP_VERSION);
        return 0;
    }
    if (options->help) {
        std::fputs(LaunchOptions::Usage(), stdout);
        return 0;
    }

    const bool headless = Display::ShouldRunHeadless(options->headless);
    if (headless) {
        setenv("SDL_AUDIODRIVER", "dummy", 0);  // no sound card: never touch ALSA
        AudioPlayer::SetDefaultOutput(AudioPlayer::Output::FrameClock);
        AudioEngine::UseNonRealTimeOutput();  // the mixer runs in step with the frame clock
    }
    if (!options->dataDir.empty()) Application::SetPersistentDataPath(options->dataDir);
    if (!options->language.empty())
        Wendor::StringResourceManager::SetLanguageOverride(options->language);

    float frameSeconds = options->fixedDelta;
    if (headless && frameSeconds <= 0.0f) frameSeconds = HEADLESS_FRAME_SECONDS;
    Time::SetFixedDelta(frameSeconds);
    int frames = options->frames;
    if (headless && frames < 0) frames = HEADLESS_DEMO_FRAMES;

    if (!options->micFile.empty() &&
        !Microphone::SetVirtualInput(options->micFile, headless || frameSeconds > 0.0f
                                                           ? Microphone::VirtualInputMode::FrameClock
                                                           : Microphone::VirtualInputMode::RealTime)) {
        std::fprintf(stderr, "chirppuppet: cannot use '%s' as the microphone\n",
                     options->micFile.c_str());
        return 3;
    }

    try {
        World world;
        DisplayOptions displayOptions;
        displayOptions.mode = headless ? DisplayOptions::Mode::Headless : DisplayOptions::Mode::Window;
        Display display(displayOptions);
        display.Attach(world);
        Input::Install(world);  // latches input each frame and feeds the UI's pointer events
        if (!options->script.empty())
            ScriptedInput::Install(world, options->script, options->screenshotsDir);
        world.AddSystem(FramePhase::Input, [] { Microphone::Pump(); }, 100);
        if (!options->screenshotsDir.empty()) display.SetScreenshotSchedule(options->screenshotsDir);

        const std::string scene = options->scene.empty() ? FIRST_SCENE : options->scene;
        SceneLoader::Load("scenes/" + scene);
        std::printf("ChirpPuppet: the engine runs the scene '%s' (%s, %s renderer)%s.\n",
                    scene.c_str(), headless ? "headless" : "window", display.rendererName().c_str(),
                    options->scene.empty() ? "; the app's screens are not built yet" : "");
        if (headless)
            std::printf("ChirpPuppet: running %d frames of %.4f s%s\n", frames, frameSeconds,
                        options->screenshotsDir.empty() ? "" : ", writing screenshots");
        std::fflush(stdout);
        world.Run(frames);
        if (headless && options->screenshotsDir.empty()) {
            // A headless run shows nothing: leave its last frame where the user can look at it.
            const std::string shot = Application::persistentDataPath() + "/last-frame.png";
            display.SaveScreenshot(shot);
            std::printf("ChirpPuppet: the last frame is in %s\n", shot.c_str());
        }
        display.Detach();
    } catch (const AssetError& e) {
        std::fprintf(stderr, "chirppuppet: %s\n", e.what());
        return 3;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "chirppuppet: %s\n", e.what());
        return 1;
    }
    SettingsStore::Save();
    return 0;
}
