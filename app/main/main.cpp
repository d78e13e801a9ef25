// chirppuppet: the app. Parses the command line, opens the display (a window, or headless when
// asked or when no display exists), loads the splash scene (which brings up the Game scene with
// every screen) and runs the frame loop until the app quits or the frame budget is spent.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/audio/AudioEngine.h"
#include "app/recordings/Files.h"
#include "app/screens/PlaySceneScript.h"
#include "app/screens/start/SplashScreen.h"
#include "app/video/CommandLineTake.h"
#include "app/video/DesktopVideoPreview.h"
#include "engine/assets/AssetError.h"
#include "engine/assets/ContentRoots.h"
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
#include "engine/platform/OutputFile.h"
#include "engine/platform/PermissionPlatform.h"
#include "engine/platform/SettingsStore.h"
#include "framework/resources/StringResourceManager.h"
#include "mixer/output/AlsaDiagnostics.h"

namespace {

constexpr const char* FIRST_SCENE = "Splash";
constexpr const char* WINDOW_ICON = "sprites/ui/AppIcon/icon@2x.png";
constexpr float HEADLESS_FRAME_SECONDS = 1.0f / 60.0f;
// A headless run without --frames ends on its own, once the menu has come up.
constexpr int HEADLESS_DEMO_FRAMES = 420;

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

    OutputFile::RemoveTemporariesOnSignals();  // a half-written screenshot or take goes on ^C
    const bool taking = !options->take.empty();
    const bool headless = taking || Display::ShouldRunHeadless(options->headless);
    if (headless) {
        setenv("SDL_AUDIODRIVER", "dummy", 0);  // no sound card: never touch ALSA
        AudioPlayer::SetDefaultOutput(AudioPlayer::Output::FrameClock);
    } else {
        // A missing sound card is said in one line of ours, not the library's dozen.
        mixer::SilenceAlsaDiagnostics();
    }
    // The mixer runs in step with the frame clock when there is no sound card to pace it, or
    // when its output goes to a file instead.
    if (headless || !options->audioOut.empty())
        AudioEngine::UseNonRealTimeOutput(options->audioOut);
    // A take never touches the user's own recording: without --data-dir it works in a folder
    // of its own, removed afterwards.
    std::string takeDataDir;
    if (taking && options->dataDir.empty()) {
        std::error_code ec;
        char pattern[] = "/tmp/chirppuppet-take-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made) {
            std::fprintf(stderr, "chirppuppet: cannot make a folder for the take\n");
            return 1;
        }
        takeDataDir = made;
        Application::SetPersistentDataPath(takeDataDir);
    }
    struct RemoveTakeData {
        std::string dir;
        ~RemoveTakeData() {
            std::error_code ec;
            if (!dir.empty()) std::filesystem::remove_all(dir, ec);
        }
    } removeTakeData{takeDataDir};
    if (!options->dataDir.empty()) Application::SetPersistentDataPath(options->dataDir);
    // A capture killed outright (SIGKILL, a crash) left its half-written file behind.
    Files::Initialize();
    Files::RemoveAbandonedTemporaries();
    if (!options->language.empty())
        Wendor::StringResourceManager::SetLanguageOverride(options->language);
    if (!options->permission.empty())
        if (DesktopPermissionPlatform* permissions = DesktopPermissions())
            permissions->SetScriptedAnswer(ParsePermissionAnswer(options->permission));

    // The play screen opens it as the working recording once it is up.
    if (!options->file.empty()) PlaySceneScript::pendingImport = options->file;

    float frameSeconds = options->fixedDelta;
    if (headless && frameSeconds <= 0.0f) frameSeconds = HEADLESS_FRAME_SECONDS;
    Time::SetFixedDelta(frameSeconds);
    int frames = options->frames;
    if (headless && frames < 0 && options->script.empty() && !taking) frames = HEADLESS_DEMO_FRAMES;

    // A take speaks the clip as its recording; the microphone stays unused.
    if (!taking && !options->micFile.empty() &&
        !Microphone::SetVirtualInput(options->micFile,
                                     headless || frameSeconds > 0.0f
                                         ? Microphone::VirtualInputMode::FrameClock
                                         : Microphone::VirtualInputMode::RealTime)) {
        std::fprintf(stderr, "chirppuppet: cannot use '%s' as the microphone\n",
                     options->micFile.c_str());
        return 3;
    }

    try {
        World world;
        DisplayOptions displayOptions;
        displayOptions.mode =
            headless ? DisplayOptions::Mode::Headless : DisplayOptions::Mode::Window;
        Display display(displayOptions);
        if (!headless)
            if (auto icon = ContentRoots::Resolve(WINDOW_ICON)) display.SetIcon(icon->string());
        display.Attach(world);
        Input::Install(world);  // latches input each frame and feeds the UI's pointer events
        if (!options->script.empty())
            ScriptedInput::Install(world, options->script, options->screenshotsDir);
        world.AddSystem(
            FramePhase::Input, [] { Microphone::Pump(); }, 100);
        DesktopVideoPreview::Install();  // the capture library's desktop side and its preview
        // With a script, its screenshot steps say what to keep; without one, every frame.
        if (!options->screenshotsDir.empty() && options->script.empty())
            display.SetScreenshotSchedule(options->screenshotsDir);

        std::unique_ptr<CommandLineTake> take;
        if (taking) {
            take = std::make_unique<CommandLineTake>(
                CommandLineTake::Options{options->take, options->micFile, options->takeOut});
            if (!take->Install(world)) {
                std::fprintf(stderr, "chirppuppet: %s\n", take->Error().c_str());
                display.Detach();
                return 1;
            }
        }
        const std::string scene = options->scene.empty() ? FIRST_SCENE : options->scene;
        SceneLoader::Load("scenes/" + scene);
        std::printf("ChirpPuppet: the scene '%s' runs (%s, %s renderer).\n", scene.c_str(),
                    headless ? "headless" : "window", display.rendererName().c_str());
        if (headless)
            std::printf("ChirpPuppet: %s of %.4f s%s\n",
                        frames < 0 ? "frames" : (std::to_string(frames) + " frames").c_str(),
                        frameSeconds,
                        options->screenshotsDir.empty() ? "" : ", writing screenshots");
        std::fflush(stdout);
        world.Run(frames);
        if (take) {
            const bool ok = take->Succeeded();
            if (ok)
                std::printf("ChirpPuppet: the take of '%s' is in %s\n", options->take.c_str(),
                            options->takeOut.c_str());
            else
                std::fprintf(
                    stderr, "chirppuppet: %s\n",
                    take->Error().empty() ? "the take did not finish" : take->Error().c_str());
            take.reset();
            display.Detach();
            return ok ? 0 : 1;
        }
        if (headless && options->screenshotsDir.empty()) {
            // A headless run shows nothing: leave its last frame where the user can look at it.
            const std::string shot = Application::persistentDataPath() + "/last-frame.png";
            display.SaveScreenshot(shot);
            std::printf("ChirpPuppet: the last frame is in %s\n", shot.c_str());
        }
        const int failedShots = display.FailedScreenshots();
        display.Detach();
        if (failedShots > 0) {
            std::fprintf(stderr, "chirppuppet: %d screenshot%s could not be written\n", failedShots,
                         failedShots == 1 ? "" : "s");
            return 1;
        }
    } catch (const AssetError& e) {
        std::fprintf(stderr, "chirppuppet: %s\n", e.what());
        return 3;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "chirppuppet: %s\n", e.what());
        return 1;
    }
    SettingsStore::Save();
    if (!SplashScreen::loadError.empty()) {
        std::fprintf(stderr, "chirppuppet: %s\n", SplashScreen::loadError.c_str());
        return 3;
    }
    return 0;
}
