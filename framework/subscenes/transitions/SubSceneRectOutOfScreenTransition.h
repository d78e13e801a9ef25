#pragma once
// Slides a UI rectangle between two places: where it was authored ("Initial"), where it is now
// ("Current"), or just outside one edge of the screen. The outside places are measured from the
// screen's safe area, so a rectangle leaving upwards clears a notch too: its lower edge sits the
// notch's height above the top of its parent's rectangle.
//
// Moving to a place may change the rectangle's anchors and pivot; the rectangle is kept where it
// is on screen while they change, and only its anchored position is tweened.
#include "engine/ui/RectTransform.h"
#include "framework/subscenes/transitions/SubSceneTweenTransition.h"

namespace Wendor {

class SubSceneRectOutOfScreenTransition : public SubSceneTweenTransition {
public:
    enum class Position {
        Initial = 0,
        Current = 1,
        OutsideScreenUp = 2,
        OutsideScreenDown = 3,
        OutsideScreenLeft = 4,
        OutsideScreenRight = 5,
    };

    Position srcPosition = Position::OutsideScreenUp;  // authored
    Position dstPosition = Position::Initial;          // authored
    static void Describe(engine::Fields<SubSceneRectOutOfScreenTransition>& f);

    // Puts the rectangle at the place (anchors, pivot and anchored position).
    void MoveTo(Position position);
    // Sets the anchors and pivot of the place, keeping the rectangle where it is, and returns the
    // place's anchored position.
    engine::Vec2 PrepareFor(Position position);

    engine::RectTransform* Rect() const { return rectTransform.get(); }
    engine::Vec2 InitialAnchoredPosition() const { return initialAnchoredPosition; }

protected:
    void Awake() override;  // records the initial placement
    engine::TweenBuilder<engine::Vec2> RunTween(float duration) override;

private:
    void SetPivotKeepingPlace(engine::Vec2 pivot);
    void SetAnchorsKeepingPlace(engine::Vec2 min, engine::Vec2 max);
    // The screen's unsafe strips (notch, gesture bar) in the rectangle's parent units.
    float UnsafeTopUnits() const;
    float UnsafeBottomUnits() const;
    float PixelsToParentUnits(float pixels) const;

    engine::Ref<engine::RectTransform> rectTransform;
    engine::Vec2 initialAnchorMin, initialAnchorMax, initialPivot, initialAnchoredPosition;
};

}  // namespace Wendor
