#pragma once
// Records how a node looked when it was created (active flag, placement, scale, rotation, UI
// anchored position, group alpha, sprite, its enabled flag and colour) so animated elements can
// be put back exactly. Recorded once (on creation with autoInitialize, or at the first
// Initialize); ForceInitialize records again; RestoreValues can be repeated.
#include <memory>

#include "engine/assets/FieldReader.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Color.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector.h"

namespace engine {
class CanvasGroup;
class RectTransform;
class Sprite;
class SpriteRenderer;
}  // namespace engine

namespace Wendor {

class InitialValues : public engine::Component {
public:
    bool autoInitialize = true;

    static void Describe(engine::Fields<InitialValues>& f);

    void Initialize();       // records, once
    void ForceInitialize();  // records again
    // Puts the recorded values back; the active flag only when asked. Nothing before recording.
    virtual void RestoreValues(bool restoreActiveStatus);
    bool isInitialized() const { return initialized; }

    bool GetInitialActive() const { return initialActive; }
    engine::Vec3 GetInitialLocalPosition() const { return localPosition; }
    engine::Vec3 GetInitialLocalScale() const { return localScale; }
    engine::Quat GetInitialLocalRotation() const { return localRotation; }
    engine::Vec2 GetInitialAnchoredPosition() const { return anchoredPosition; }
    float GetInitialGroupAlpha() const { return groupAlpha; }
    engine::Color GetInitialSpriteColor() const { return spriteColor; }

protected:
    void Awake() override;
    virtual void OnInitialize() {}
    virtual void OnRestoreValues() {}

    bool initialized = false;

private:
    engine::Ref<engine::RectTransform> rect;
    engine::Ref<engine::CanvasGroup> group;
    engine::Ref<engine::SpriteRenderer> spriteRenderer;

    bool initialActive = true;
    engine::Vec3 localPosition;
    engine::Vec3 localScale{1, 1, 1};
    engine::Quat localRotation;
    engine::Vec2 anchoredPosition;  // (0, 0) without a UI rectangle
    float groupAlpha = 0.0f;        // 0 without a group
    std::shared_ptr<engine::Sprite> sprite;
    bool spriteEnabled = true;                           // true without a sprite renderer
    engine::Color spriteColor = engine::Color::Black();  // opaque black without one
};

// Records a whole subtree: on recording, every direct child without one gets its own
// InitialValuesRecursive, recorded at once (so the subtree is recorded level by level).
// Restoring restores the children too; below the first level children always get their
// active flags back.
class InitialValuesRecursive : public InitialValues {
public:
    bool restoreChildrenActiveStatus = true;

    static void Describe(engine::Fields<InitialValuesRecursive>& f);

    using InitialValues::RestoreValues;
    void RestoreValues(bool restoreActiveStatus, bool restoreChildrenActiveStatus);
    void RestoreChildrenValues(bool restoreActiveStatus);

protected:
    void OnInitialize() override;
    void OnRestoreValues() override;
};

}  // namespace Wendor
