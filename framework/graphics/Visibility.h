#pragma once
// Shows, hides and fades one element, and deactivates its node once it is fully transparent so
// a hidden element costs nothing and takes no touches. Subclasses say what the element's alpha
// is: UiVisibility (a UI subtree's group alpha), SpriteVisibility (a sprite's colour alpha).
//
// Every immediate change and the end of every fade go through one rule: a positive alpha
// activates the node first; then the element's alpha is set; an alpha of 0 then deactivates the
// node when deactivateOnHide is set. GetAlpha() reads 0 while the node is inactive itself,
// whatever alpha the element keeps. A new call always cancels the running fade, whatever its
// form: a tween, or a stepwise fade, which stops where it is at its next step.
//
// Fades run on the tween facility (real time with ignoreTimeScale); the *Routine forms step
// once a frame instead, for a caller that runs them and waits (the routine is the caller's; it
// ends when a later call cancels it or this component is destroyed).
#include <cstdint>
#include <functional>
#include <optional>

#include "engine/assets/FieldReader.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/tween/Ease.h"
#include "engine/tween/TweenRecord.h"

namespace Wendor {

class Visibility : public engine::Component {
public:
    static constexpr engine::Ease DEFAULT_FADE_EASE = engine::Ease::Linear;

    bool deactivateOnHide = true;  // reaching alpha 0 deactivates the node
    bool ignoreTimeScale = false;  // fades run on real time

    static void Describe(engine::Fields<Visibility>& f);

    bool IsVisible();  // alpha above 0
    float GetAlpha();  // 0 while the node is inactive itself, else the element's alpha
    void SetAlpha(float alpha);
    void SetVisible(bool visible);
    void Show();
    void Hide();

    using Done = std::function<void()>;
    void FadeIn(float duration, engine::Ease ease = DEFAULT_FADE_EASE, Done onComplete = {});
    void FadeOut(float duration, engine::Ease ease = DEFAULT_FADE_EASE, Done onComplete = {});
    void HideAndFadeIn(float duration, engine::Ease ease = DEFAULT_FADE_EASE, Done onComplete = {});
    void ShowAndFadeOut(float duration, engine::Ease ease = DEFAULT_FADE_EASE,
                        Done onComplete = {});
    void Fade(float duration, float finalAlpha, engine::Ease ease = DEFAULT_FADE_EASE,
              Done onComplete = {});
    void Cancel();
    bool IsFading() const;

    engine::Routine FadeInRoutine(float duration);
    engine::Routine FadeOutRoutine(float duration);
    engine::Routine HideAndFadeInRoutine(float duration);
    engine::Routine ShowAndFadeOutRoutine(float duration);

    // The element: the base versions only mark the component initialized (base alpha 0).
    virtual void Init();
    virtual void SetElementAlpha(float alpha);
    virtual float GetElementAlpha();

    bool isInitialized() const { return initialized; }

protected:
    void Awake() override { EnsureInit(); }
    void OnDestroy() override { Cancel(); }
    void EnsureInit() {
        if (!initialized) Init();
    }
    void SetAlphaAndActiveStatus(float alpha);
    engine::Routine FadeRoutine(float duration, float finalAlpha);

    std::optional<engine::TweenId> fadeTweenId;
    uint64_t fadeSerial = 0;            // grows with every call that ends the running fade
    uint64_t runningRoutineSerial = 0;  // the stepwise fade in progress (0: none)
    bool initialized = false;
};

}  // namespace Wendor
