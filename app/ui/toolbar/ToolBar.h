#pragma once
// The bar at the top of a screen, with a left and a right group of buttons under "Buttons". The
// bar, or only its buttons, slides up out of view and back in. Positions are vertical anchored
// positions in the parent's units: 0 is shown, the rectangle's own height is hidden.
//
// A show always starts from the hidden position and a hide from the initial one, whatever the
// bar's position was; each slide cancels the previous one. The calling screen chooses durations
// and ease curves; a duration of 0 moves at once.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Vector.h"
#include "engine/tween/Ease.h"
#include "engine/tween/TweenRecord.h"

namespace engine {
template <class C>
class Fields;
class RectTransform;
}  // namespace engine

class ToolBar final : public engine::Component {
public:
    void Show(float transitionSecs, engine::Ease ease);
    void Hide(float transitionSecs, engine::Ease ease);
    // The same moves for the button container alone; the bar stays where it is.
    void ShowButtons(float transitionSecs, engine::Ease ease);
    void HideButtons(float transitionSecs, engine::Ease ease);
    bool IsVisible() const { return isVisible; }

    // The child of that name in the left group, else in the right group, else null; also
    // before the bar has woken.
    engine::Node* GetButton(const std::string& name) const;
    engine::Node* GetLeftButtonsContainer() const { return leftButtonsContaniner.get(); }
    engine::Node* GetRightButtonsContainer() const { return rightButtonsContainer.get(); }

    // Cancels the running slide and puts the bar and the container back at their initial
    // heights (horizontal positions unchanged).
    void ResetPositionAndCancelTween();

    engine::TweenId GetTweenId() const { return tweenId; }  // 0: no slide stored

    static void Describe(engine::Fields<ToolBar>& f);

protected:
    void Awake() override;

private:
    void Slide(engine::RectTransform* target, float fromY, float toY, float secs,
               engine::Ease ease);

    engine::Ref<engine::Node> buttonsContainer;       // "Buttons"
    engine::Ref<engine::Node> leftButtonsContaniner;  // "Buttons/Left"
    engine::Ref<engine::Node> rightButtonsContainer;  // "Buttons/Right"
    engine::Ref<engine::RectTransform> rectTransform;
    engine::Ref<engine::RectTransform> buttonsContainerRectTransform;
    engine::Vec2 initialAnchoredPos;
    engine::Vec2 buttonsContainerInitialAnchoredPos;
    engine::TweenId tweenId = 0;
    bool isVisible = true;
};
