#pragma once
// Shows a finished video full size with its sound; the user plays it, stops it, shares it or
// deletes it. Opened with "videoFilePath"; finishes without a result (back, an error, an empty
// path) or with "deleteVideoFile" = true once the user confirmed the delete (the caller deletes).
//
// Nodes: "Canvas/VideoArea" (its fade), "Canvas/VideoArea/Video" (the player),
// "Canvas/Actions/Share" and "Canvas/Actions/Delete" (the buttons).
//
// Share, on the desktop: the file is shown in the file manager and its path goes to the
// clipboard; the snack bar says where it is.
#include <string>

#include "app/shell/ChirpPuppetSceneScript.h"
#include "app/video/ChirpPuppetVideoPlayer.h"
#include "engine/core/Ref.h"
#include "framework/graphics/UiVisibility.h"

namespace engine {
template <class C>
class Fields;
}

class VideoPreviewScene : public ChirpPuppetSceneScript {
public:
    static inline const std::string EXTRA_VIDEO_FILE_PATH = "videoFilePath";
    static inline const std::string RESULT_DELETE_VIDEO_FILE = "deleteVideoFile";
    static inline VideoPreviewScene* instance = nullptr;

    engine::Ref<Wendor::UiVisibility> videoVisibility;
    engine::Ref<ChirpPuppetVideoPlayer> videoPlayer;
    bool errorReceived = false;

    static void Describe(engine::Fields<VideoPreviewScene>& f);

    void OnDeleteButtonClick();
    void OnShareButtonClick();
    // The file being shown ("" before loading).
    const std::string& videoFilePath() const { return path; }

    // Hooks
    void OnSubSceneNodeAwake() override;
    void OnSubSceneNodeStart() override;
    void OnSubSceneNodeDestroy() override;
    void OnSubSceneShow() override;
    void OnSubSceneLoading() override;
    bool SubSceneFinishedLoading() override;
    float OnSubSceneShowTransition(Wendor::SubSceneTransitionType type,
                                   Wendor::SubScene* lastScene) override;
    float OnSubSceneHideTransition(Wendor::SubSceneTransitionType type,
                                   Wendor::SubScene* nextScene) override;
    void OnSubSceneResume() override;
    void OnSubScenePause() override;
    void OnSubSceneDestroy() override;

private:
    void OnVideoError(const std::string& message);

    std::string path;
    engine::EventHandle errorHandle = 0;
};
