/*
 * Answers the capture library's preview request with the app's own preview screen. Install hooks
 * Open into the desktop environment's activity; Open shows the screen over the current one and
 * listens on that caller for the result that decides whether the video file is deleted.
 */
#include "app/video/DesktopVideoPreview.h"

#include <filesystem>
#include <memory>

#include "app/video/VideoPreviewScene.h"
#include "framework/logging/Logger.h"
#include "framework/subscenes/SubSceneManager.h"

Wendor::VideoCapture::DesktopAndroidEnvironment& DesktopVideoPreview::Install() {
    // Built on the first call and kept until the process ends, so the pointer handed to SetCurrent
    // stays valid.
    static Wendor::VideoCapture::DesktopAndroidEnvironment env;
    env.activity->previewVideo = [](const std::string& path) { return Open(path); };
    Wendor::VideoCapture::IAndroidEnvironment::SetCurrent(&env);
    return env;
}

bool DesktopVideoPreview::Open(const std::string& videoPath) {
    VideoPreviewScene* preview = VideoPreviewScene::instance;
    Wendor::SubSceneManager* navigator = Wendor::SubSceneManager::instance;
    Wendor::SubScene* caller = navigator ? navigator->GetCurrentSubScene() : nullptr;
    // The last test keeps the preview from being opened over itself.
    if (!preview || !caller || caller == preview) return false;
    // The caller deletes the file when the user confirmed it in the preview.
    auto handle = std::make_shared<engine::EventHandle>(0);
    *handle = caller->OnResultEvent.Add(
        [caller, preview, handle, videoPath](Wendor::SubScene* from, Wendor::Bundle& results) {
            // Results from other screens leave the listener in place.
            if (from != preview) return;
            caller->OnResultEvent.Remove(*handle);
            if (!results.GetBool(VideoPreviewScene::RESULT_DELETE_VIDEO_FILE)) return;
            std::error_code ec;
            std::filesystem::remove(videoPath, ec);
            if (ec) Wendor::Logger::WriteError("DesktopVideoPreview -> cannot delete " + videoPath);
        });
    caller->ShowSubScene(preview, [videoPath](Wendor::Bundle& args) {
        args.PutString(VideoPreviewScene::EXTRA_VIDEO_FILE_PATH, videoPath);
    });
    return true;
}
