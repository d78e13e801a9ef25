#pragma once
// The always-present sub-scene: what every screen shares. The navigator shows it before any
// screen and it stays shown for the whole run, never on the navigation stack.
//
//   backgroundSprite        "Scenes/_CommonScene/Content/Background", stretched to the screen's
//                           width
//   fadingSpriteVisibility  "~FadingSprite", a copy of the background beside it, drawn on the
//                           sorting layer "FadingImage" (in front of the characters), inactive
//                           while transparent. FadeOut covers the screen with it, FadeIn uncovers
//                           it; screens that show characters fade out at once when shown and
//                           fade in during their show transition.
//   videoRecorder           the play screen's video recorder ("Canvas/VideoRecorder"); the
//                           recorder is not part of the app yet, so this stays null
//
// Sprites that must stay in front of the fading copy (the microphone) draw on
// "InFrontOfFadingImage".
#include <functional>
#include <string>

#include "app/shell/ChirpPuppetSceneScript.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/render/SpriteRenderer.h"
#include "framework/graphics/SpriteVisibility.h"

class VideoRecorder;

namespace engine {
template <class C>
class Fields;
}

class CommonScene : public ChirpPuppetSceneScript {
public:
    static inline CommonScene* instance = nullptr;
    static inline const std::string SORTING_LAYER_FADING_IMAGE = "FadingImage";
    static inline const std::string SROTING_LAYER_IN_FRONT_OF_FADING_IMAGE = "InFrontOfFadingImage";
    // The root node holding every sub-scene, and the path of the background below it.
    static inline const std::string SCENES_ROOT = "Scenes";
    static inline const std::string BACKGROUND_PATH = "_CommonScene/Content/Background";
    static inline const std::string FADING_SPRITE_NAME = "~FadingSprite";

    // Null until the video recorder exists in the app.
    VideoRecorder* videoRecorder = nullptr;

    static void Describe(engine::Fields<CommonScene>& f);

    // The fading copy shows opaque and fades out over `seconds` with FadeInEase().
    void FadeIn(float seconds, std::function<void()> onComplete = {});
    // The fading copy fades in from transparent over `seconds` with FadeOutEase().
    void FadeOut(float seconds, std::function<void()> onComplete = {});

    engine::SpriteRenderer* GetBackgroundSprite() const { return backgroundSprite.get(); }
    Wendor::SpriteVisibility* GetFadingSpriteVisibility() const {
        return fadingSpriteVisibility.get();
    }

    // Finds and stretches the background and makes its fading copy; throws std::logic_error when
    // the background is missing.
    void OnSubSceneNodeAwake() override;
    void OnSubSceneNodeDestroy() override;

protected:
    // Scales the node's sprite to the screen's width in world units.
    static void StretchToScreen(engine::Node* n);

    engine::Ref<Wendor::SpriteVisibility> fadingSpriteVisibility;
    engine::Ref<engine::SpriteRenderer> backgroundSprite;
    engine::EventHandle resolutionListener = 0;
};
