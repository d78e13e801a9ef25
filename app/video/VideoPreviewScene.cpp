/*
 * Shows a finished video with share and delete actions. Loading takes the path from the arguments
 * and prepares the player, and the screen counts as loaded once the video is ready or has failed.
 * The video area stays hidden until the show transition fades it in. A confirmed delete only
 * returns a flag as the result; removing the file is left to whoever opened the screen. A playback
 * error closes the screen, after an alert if one can be shown.
 */
#include "app/video/VideoPreviewScene.h"

#include <filesystem>

#include <SDL.h>

#include "app/ui/dialogs/AlertDialogManager.h"
#include "app/ui/snackbar/SnackBar.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldReader.h"
#include "engine/platform/Application.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "framework/logging/Logger.h"

ENGINE_REGISTER_COMPONENT(VideoPreviewScene);

void VideoPreviewScene::Describe(engine::Fields<VideoPreviewScene>& f) {
    f.Include<ChirpPuppetSceneScript>();
}

void VideoPreviewScene::OnSubSceneNodeAwake() {
    ChirpPuppetSceneScript::OnSubSceneNodeAwake();
    // DesktopVideoPreview::Open finds the screen through this pointer.
    instance = this;
    if (engine::Node* area = node()->Find("Canvas/VideoArea"))
        videoVisibility = area->GetComponent<Wendor::UiVisibility>();
    if (engine::Node* v = node()->Find("Canvas/VideoArea/Video"))
        videoPlayer = v->GetComponent<ChirpPuppetVideoPlayer>();
    if (engine::Node* b = node()->Find("Canvas/Actions/Share"))
        if (auto* button = b->GetComponent<engine::Button>())
            button->onClick.Add([this] { OnShareButtonClick(); });
    if (engine::Node* b = node()->Find("Canvas/Actions/Delete"))
        if (auto* button = b->GetComponent<engine::Button>())
            button->onClick.Add([this] { OnDeleteButtonClick(); });
}

void VideoPreviewScene::OnSubSceneNodeStart() {
    ChirpPuppetSceneScript::OnSubSceneNodeStart();
    // A missing node or label is skipped, leaving the rest of the texts to be set.
    const auto label = [this](const char* path, const char* key) {
        if (engine::Node* n = node()->Find(path))
            if (auto* l = n->GetComponent<engine::Label>()) l->text = GetString(key);
    };
    label("Canvas/Title", "video_preview_title");
    label("Canvas/Actions/Share/Label", "video_share");
    label("Canvas/Actions/Delete/Label", "video_delete");
}

void VideoPreviewScene::OnSubSceneNodeDestroy() {
    // Another screen that has taken over the pointer in the meantime is left registered.
    if (instance == this) instance = nullptr;
    ChirpPuppetSceneScript::OnSubSceneNodeDestroy();
}

void VideoPreviewScene::OnSubSceneShow() {
    ChirpPuppetSceneScript::OnSubSceneShow();
    // Keeps the area out of sight until the delayed fade in OnSubSceneShowTransition.
    if (auto* v = videoVisibility.get()) v->Hide();
}

void VideoPreviewScene::OnSubSceneLoading() {
    ChirpPuppetSceneScript::OnSubSceneLoading();
    // An error left from an earlier showing would make SubSceneFinishedLoading report true at
    // once.
    errorReceived = false;
    path = GetArgs().GetString(EXTRA_VIDEO_FILE_PATH).value_or("");
    if (path.empty()) {
        FinishSubScene();
        return;
    }
    if (auto* p = videoPlayer.get()) {
        // Listening from here, not only once resumed: an error while loading must end the wait.
        if (!errorHandle)
            errorHandle = p->OnError.Add([this](const std::string& m) { OnVideoError(m); });
        p->Prepare(path);
    }
}

// An error also counts as finished, because a video that failed to load may not become prepared
// and the wait would go on.
bool VideoPreviewScene::SubSceneFinishedLoading() {
    const ChirpPuppetVideoPlayer* p = videoPlayer.get();
    return (p && p->IsPrepared()) || errorReceived;
}

float VideoPreviewScene::OnSubSceneShowTransition(Wendor::SubSceneTransitionType type,
                                                  Wendor::SubScene* lastScene) {
    const float base = ChirpPuppetSceneScript::OnSubSceneShowTransition(type, lastScene);
    const float secs = DefaultTransitionSecs();
    // The delayed call holds this reference instead of the screen, and tests it before use in case
    // the area has gone by then.
    engine::Ref<Wendor::UiVisibility> area = videoVisibility;
    engine::Tween::DelayedCall(secs, [area, secs] {
        if (auto* v = area.get()) v->FadeIn(secs, engine::Ease::Linear);
    }).Start();
    // The fade begins after one transition time and lasts another. With secs 0.3 and base 0.3 it
    // ends at 0.6, which is the value returned.
    return std::max(base, 2.0f * secs);
}

float VideoPreviewScene::OnSubSceneHideTransition(Wendor::SubSceneTransitionType type,
                                                  Wendor::SubScene* nextScene) {
    const float base = ChirpPuppetSceneScript::OnSubSceneHideTransition(type, nextScene);
    const float secs = DefaultTransitionSecs();
    if (auto* v = videoVisibility.get()) v->FadeOut(secs, engine::Ease::Linear);
    // Here the fade starts at once, so one transition time is enough.
    return std::max(base, secs);
}

void VideoPreviewScene::OnSubSceneResume() {
    ChirpPuppetSceneScript::OnSubSceneResume();
    // Pausing drops the error listener, so it is added again here. On the first resume the one
    // from loading is still there, and the handle test prevents a second alert for the same error.
    if (auto* p = videoPlayer.get(); p && !errorHandle)
        errorHandle = p->OnError.Add([this](const std::string& m) { OnVideoError(m); });
}

void VideoPreviewScene::OnSubScenePause() {
    ChirpPuppetSceneScript::OnSubScenePause();
    if (auto* p = videoPlayer.get()) {
        p->StopVideo();
        if (errorHandle) p->OnError.Remove(errorHandle);
    }
    errorHandle = 0;
}

void VideoPreviewScene::OnSubSceneDestroy() {
    // Matters when the video is still playing; after a pause StopVideo has already halted it and
    // this does nothing.
    if (auto* p = videoPlayer.get()) p->Stop();
    ChirpPuppetSceneScript::OnSubSceneDestroy();
}

void VideoPreviewScene::OnVideoError(const std::string& message) {
    // Set before the alert opens, so the loading wait ends without the user having to answer
    // first.
    errorReceived = true;
    if (AlertDialogManager::instance)
        AlertDialogManager::instance->ShowAlert(GetString("error"), message,
                                                [this] { FinishSubScene(); });
    else
        FinishSubScene();
}

void VideoPreviewScene::OnDeleteButtonClick() {
    if (auto* p = videoPlayer.get()) p->StopVideo();
    // Without a way to ask for confirmation nothing is deleted.
    if (!AlertDialogManager::instance) return;
    AlertDialogManager::instance->ShowConfirm("", GetString("delete_confirm"), [this] {
        // Runs only on confirmation; otherwise the screen stays open with the video rewound.
        FinishSubScene([](Wendor::Bundle& r) { r.PutBool(RESULT_DELETE_VIDEO_FILE, true); });
    });
}

void VideoPreviewScene::OnShareButtonClick() {
    if (auto* p = videoPlayer.get()) p->StopVideo();
    if (path.empty()) return;
    // What a desktop offers: the file in its folder, and its path ready to paste.
    const std::string folder = std::filesystem::path(path).parent_path().string();
    engine::Application::OpenURL("file://" + folder);
    if (SDL_SetClipboardText(path.c_str()) != 0)
        Wendor::Logger::WriteWarning(std::string("VideoPreviewScene -> clipboard: ") +
                                     SDL_GetError());
    if (SnackBar::instance)
        SnackBar::instance->Show(GetString("video_share_path_copied", path),
                                 SnackBar::Length::Long);
}
