/*
 * Plays the user's part in a video take as a small state machine. Install puts the clip in place
 * and registers Step, which runs in the input phase of a frame and moves on one phase once the
 * screen it waits for is ready. The recorder's events end the take: a stop leads to Finish, a
 * cancel or an error to Fail. Both set Done and quit the application, and the first outcome
 * stands. The world must outlive this object once Install has succeeded, since the destructor
 * removes the step from it.
 */
#include "app/video/CommandLineTake.h"

#include <filesystem>
#include <system_error>

#include "app/recordings/Files.h"
#include "app/screens/PlaySceneScript.h"
#include "app/screens/menu/MenuSceneScript.h"
#include "app/shell/CommonScene.h"
#include "app/video/VideoRecorder.h"
#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/platform/Application.h"
#include "framework/swipepanel/SwipePanel.h"
#include "framework/video_capture/IVideoCapture.h"

namespace fs = std::filesystem;

CommandLineTake::CommandLineTake(Options o) : options(std::move(o)) {}

CommandLineTake::~CommandLineTake() {
    // The recorder is a bare pointer, so it is touched only while the common scene still holds the
    // same one.
    if (recorder && CommonScene::instance && CommonScene::instance->videoRecorder == recorder) {
        recorder->OnStopped.Remove(stoppedHandle);
        recorder->OnCanceled.Remove(canceledHandle);
        recorder->OnError.Remove(errorHandle);
    }
    // The step captures this object and must not run after it is gone.
    if (world && system) world->RemoveSystem(system);
}

bool CommandLineTake::Install(engine::World& w) {
    std::error_code ec;
    if (!fs::is_regular_file(options.clipPath, ec)) {
        error = "the clip '" + options.clipPath + "' is not a readable file";
        return false;
    }
    // Paths that are already set are kept.
    if (Files::RECORDING_FILE_PATH.empty()) Files::Initialize();
    fs::create_directories(fs::path(Files::RECORDING_FILE_PATH).parent_path(), ec);
    fs::copy_file(options.clipPath, Files::RECORDING_FILE_PATH,
                  fs::copy_options::overwrite_existing, ec);
    // Also catches a folder that could not be created above, because the copy into it then fails.
    if (ec) {
        error = "cannot use '" + options.clipPath + "' as the recording: " + ec.message();
        return false;
    }
    // A clip of its own: no sidecar of a saved recording applies to it.
    fs::remove(Files::RECORDING_SAVED_METADATA_FILE_PATH, ec);
    // Set only after the clip is in place, so a failed Install leaves the destructor nothing to
    // remove.
    world = &w;
    system = w.AddSystem(
        engine::FramePhase::Input, [this] { Step(); }, 1000);
    return true;
}

void CommandLineTake::Fail(const std::string& message) {
    // Keeps the first outcome: an error event that follows a timeout does not replace the
    // timeout's message.
    if (phase == Phase::Done) return;
    error = message;
    succeeded = false;
    phase = Phase::Done;
    engine::Application::Quit();
}

void CommandLineTake::Subscribe(VideoRecorder* r) {
    recorder = r;
    stoppedHandle = r->OnStopped.Add([this] { Finish(); });
    canceledHandle = r->OnCanceled.Add([this] { Fail("the take was canceled"); });
    errorHandle = r->OnError.Add([this](const std::string& m) { Fail("the take failed: " + m); });
}

// The stop event alone is not success: the capture must also name a file that exists.
void CommandLineTake::Finish() {
    if (phase == Phase::Done) return;
    std::optional<std::string> file = recorder && recorder->videoCapture
                                          ? recorder->videoCapture->GetVideoFilePath()
                                          : std::nullopt;
    std::error_code ec;
    if (!file || !fs::is_regular_file(*file, ec)) {
        Fail("the take ended without a video file");
        return;
    }
    const fs::path out(options.outputPath);
    // A bare name such as "out.mp4" has no parent, so there is no folder to make.
    if (out.has_parent_path()) fs::create_directories(out.parent_path(), ec);
    // Written beside the target first, so a failed copy never leaves half a file under its name.
    const fs::path temporary = out.string() + ".part";
    fs::copy_file(*file, temporary, fs::copy_options::overwrite_existing, ec);
    // The temporary file lies in the target's own folder, so "out.mp4.part" becomes "out.mp4" by a
    // rename, which also replaces an older file.
    if (!ec) fs::rename(temporary, out, ec);
    if (ec) {
        // A separate code, so that removing the temporary file does not overwrite the error
        // reported below.
        std::error_code ignored;
        fs::remove(temporary, ignored);
        Fail("cannot write '" + options.outputPath + "': " + ec.message());
        return;
    }
    succeeded = true;
    phase = Phase::Done;
    engine::Application::Quit();
}

void CommandLineTake::Step() {
    if (phase == Phase::Done) return;
    // Unscaled time keeps the limit independent of the game's time scale. It adds up over all
    // phases, the wait for the menu included.
    seconds += engine::Time::unscaledDeltaTime();
    if (seconds > TIME_LIMIT_SECONDS) {
        Fail("the take did not end within " + std::to_string(int(TIME_LIMIT_SECONDS)) + " s");
        return;
    }
    PlaySceneScript* play = PlaySceneScript::instance;
    switch (phase) {
        case Phase::WaitMenu: {
            MenuSceneScript* menu = MenuSceneScript::instance;
            // Returning without changing the phase means the same test runs again in the next
            // frame.
            if (!menu || !menu->IsResumed() || !menu->IsShowTransitionFinished()) return;
            VideoRecorder* r =
                CommonScene::instance ? CommonScene::instance->videoRecorder : nullptr;
            if (!r || !r->IsAvailable()) {
                Fail("video takes are not available here");
                return;
            }
            // Subscribed before the click that leads to the take, so none of its events can come
            // too early to be heard.
            Subscribe(r);
            menu->OnPlayButtonClick();
            phase = Phase::WaitPlayScreen;
            return;
        }
        case Phase::WaitPlayScreen: {
            if (!play || !play->IsResumed() || !play->IsShowTransitionFinished()) return;
            Wendor::SwipePanel* panel = play->GetSwipePanel();
            if (!panel) {
                Fail("the play screen has no characters");
                return;
            }
            engine::Node* item = nullptr;
            std::string names;
            // Inactive items count as absent. The names of the active ones are gathered for the
            // failure message, for example "Helium, Echo".
            for (int i = 0; i < panel->ItemCount(); ++i) {
                engine::Node* n = panel->GetItemAt(i);
                if (!n || !n->activeInHierarchy()) continue;
                names += (names.empty() ? "" : ", ") + n->name();
                if (n->name() == options.character) item = n;
            }
            if (!item) {
                Fail("no character '" + options.character +
                     "' on the play screen (there are: " + names + ")");
                return;
            }
            panel->SelectItem(item, false);
            phase = Phase::Framing;
            return;
        }
        case Phase::Framing: {
            // The character centred, its picture loaded and the play screen's name message settled.
            if (!play || !play->IsResumed()) return;
            Wendor::SwipePanel* panel = play->GetSwipePanel();
            CharacterScript* c = play->GetSelectedCharacter();
            // Waits until the panel rests on the requested character; if that does not happen, the
            // time limit ends the take.
            if (!panel || !panel->IsStopped() || !c || c->node()->name() != options.character)
                return;
            // One loader still at work holds the take back, whichever character it belongs to.
            for (CharacterLoader* l : play->GetCharacterLoaders())
                if (l->IsLoading()) return;
            play->OnRecordVideoButtonClick();
            phase = Phase::Recording;
            return;
        }
        case Phase::Recording:
            // Nothing is driven in this phase. The check ends the take at once when the screen
            // goes away, instead of leaving it to the time limit.
            if (!play || !play->IsStarted()) Fail("the play screen closed during the take");
            return;
        case Phase::Done:
            return;
    }
}
