#pragma once
// Makes a rectangle of the sprite scene fade out into the background and back, without touching
// the sprites in it: a UI rectangle laid over the region shows what a second camera sees from
// z = 5, behind the characters, that is the background alone. The rectangle's opacity is
// 1 - visibility: at 1 the region looks normal, at 0 only the background shows there.
//
//   {"type": "InvisibilityMaskWithCamera", "size": [2.4, 3.4], "offset": [0, 1.6]}
//
// First frame: the canvas of the sub-scene holding the node (else the first root canvas); the
// shared camera "~InvisibilityMaskCamera" (made once from the main camera, at z = 5; its RGB565
// render texture, no taller than the screen, exists only while some mask is active); an instance of
// the template "templates/InvisibilityMaskWithCamera" (a clipping rectangle with a child
// "RawImage") as the canvas's first child, behind every other element of it. After every frame's
// animation update (and again right before drawing, after tweens): the mask is active exactly while
// visibility < 1 and the region is on screen; it is placed on the region (the node's world position
// + offset, size and offset scaled with the node's world scale) and its picture, as large as the
// screen, stays fixed to the screen. The shared camera draws only while some mask is active.
//
// Clip points: "MaskShow", "MaskHide", "MaskFadeIn" / "MaskFadeOut" (float: seconds),
// "MaskShowAndFadeOut" / "MaskHideAndFadeIn" (float: seconds; linear).
#include <functional>
#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/World.h"
#include "engine/math/Vector.h"
#include "engine/tween/Ease.h"
#include "engine/tween/TweenRecord.h"

namespace engine {
template <class C>
class Fields;
class Camera;
class Canvas;
class RawImage;
class RectTransform;
class Texture;
}  // namespace engine

class InvisibilityMaskWithCamera : public engine::Component {
public:
    static inline const std::string MASK_CAMERA_NAME = "~InvisibilityMaskCamera";
    static inline const std::string MASK_TEMPLATE = "templates/InvisibilityMaskWithCamera";
    static constexpr float MASK_CAMERA_Z = 5.0f;

    float visibility = 0.0f;          // 0..1; the mask's opacity is 1 - visibility
    engine::Vec2 size{1.0f, 1.0f};    // world units
    engine::Vec2 offset{0.0f, 0.0f};  // of the rectangle's centre from the node

    static void Describe(engine::Fields<InvisibilityMaskWithCamera>& f);

    void SetVisible(bool visible);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }

    void Fade(bool visible, float fadeTime, engine::Ease ease,
              std::function<void()> onComplete = {});
    void FadeIn(float fadeTime, engine::Ease ease = engine::Ease::Linear,
                std::function<void()> onComplete = {});
    void FadeIn(float fadeTime, std::function<void()> onComplete);
    void FadeOut(float fadeTime, engine::Ease ease = engine::Ease::Linear,
                 std::function<void()> onComplete = {});
    void FadeOut(float fadeTime, std::function<void()> onComplete);
    void ShowAndFadeOut(float fadeTime, engine::Ease ease = engine::Ease::Linear);
    void HideAndFadeIn(float fadeTime, engine::Ease ease = engine::Ease::Linear);

    // What was set up on the first frame (null before).
    engine::Node* maskNode() const { return mask.get(); }
    engine::Camera* maskCamera() const;
    engine::RawImage* rawImage() const;
    engine::Vec2 unitToPixelRatio() const { return ratio; }
    bool IsFading() const;
    // The region's on-screen test, with the main camera.
    bool IsOnScreen() const;

protected:
    void Start() override;
    void LateUpdate() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void SetUp();
    void SetUpCamera(engine::Camera& main);
    void Place();
    void SetMaskActive(bool active);
    void EnsureTargetTexture();
    void CancelFade();
    static void UpdateCameraUse();

    engine::Ref<engine::Node> mask;
    engine::Ref<engine::RectTransform> maskRect;
    engine::Ref<engine::Camera> camera;
    engine::Ref<engine::Canvas> canvas;
    engine::Ref<engine::RawImage> raw;
    engine::Ref<engine::RectTransform> rawRect;
    engine::Vec2 ratio{1.0f, 1.0f};
    int targetWidth = 0, targetHeight = 0;  // of the shared camera's render texture
    std::optional<engine::TweenId> fadeTweenId;
    bool counted = false;  // this mask is among the active ones
    engine::World::SystemId placeSystem = 0;
    engine::World* systemWorld = nullptr;

    static inline int activeMasks = 0;
};
