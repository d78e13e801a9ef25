#pragma once
// The more-options button: a click unfolds the panel of option buttons below it (the sibling node
// "OptionsPanel") while the arrow at child "Icon" turns to 180°; the next click folds it again.
//
// One animation of TRANSITION_DURATION, with the ease-out quad curve. Opening: the panel fades in
// during the first half while the options stand edge-on (tilted 90° about the horizontal axis),
// and the options turn face-on during the second half as they slide to their places; closing
// runs the halves the other way round. A click during an animation restarts it from the current
// angle, height and positions towards the other state.
//
// The options accept clicks only while the menu is fully open. Choosing an option also folds the
// menu (OnClick is one of every option's click listeners), and so does a touch that begins
// outside the panel and outside this button while the menu is open.
//
// Sizes and positions are the panel's and options' rectangles in their parents' units: options
// are anchored at the panel's top (y = -h/2 is folded against it), the panel's authored height is
// its closed height.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"

namespace engine {
template <class C>
class Fields;
class Button;
class RectTransform;
}  // namespace engine

namespace Wendor {
class TouchEventArgs;
class TouchInputManager;
class UiVisibility;
}  // namespace Wendor

class MoreOptionsButton final : public engine::Component {
public:
    enum class Status { CLOSED = 0, OPEN = 1 };

    static constexpr float TRANSITION_DURATION = 0.3f;

    engine::Event<> onOpen;    // opening starts
    engine::Event<> onOpened;  // opening finished
    engine::Event<> onClose;   // closing starts
    engine::Event<> onClosed;  // closing finished

    // Authored. Without a touch manager the app-wide one is used.
    engine::Ref<Wendor::TouchInputManager> touchInputManager;
    float paddingTop = 0.0f;
    float paddingBottom = 0.0f;
    float paddingLeft = 0.0f;
    float paddingRight = 0.0f;
    float buttonSeparation = 10.0f;  // vertical gap between options

    // Toggles the menu. Bound to this node's button on creation and to every option's button.
    void OnClick();
    Status GetStatus() const { return status; }
    // An animation of the button node is running.
    bool IsDoingTransition() const;

    // Lays the active options out for the open panel and returns the open height: the panel
    // takes the widest option's width plus the side paddings; every option is centred in it
    // (shifted by paddingRight). Remembers each active option's current height position.
    float UpdateSize();

    engine::RectTransform* GetPanel() const;
    engine::RectTransform* GetIcon() const;
    float GetHeightClosed() const { return heightClosed; }

    static void Describe(engine::Fields<MoreOptionsButton>& f);

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void OnTouched(Wendor::TouchEventArgs& e);
    void Apply(float v, bool opening, float notedAngle, float notedHeight, float openHeight);
    void Finish();
    // Steps write the panel's alpha alone; its visibility component shows and hides it.
    void SetPanelAlpha(float alpha);
    Wendor::TouchInputManager* TouchManager() const;

    engine::Ref<engine::RectTransform> icon;                      // "Icon"
    engine::Ref<engine::RectTransform> panel;                     // sibling "OptionsPanel"
    engine::Ref<Wendor::UiVisibility> panelUiVisibility;          // added when missing
    std::vector<engine::Ref<engine::RectTransform>> buttonRects;  // panel children, child order
    std::vector<engine::Ref<engine::Button>> buttons;             // their buttons (may be null)
    std::vector<float> currentButtonsYPos;  // per option, its y when the animation started
    float heightClosed = 0.0f;
    Status status = Status::CLOSED;
    engine::EventHandle touchHandle = 0;
    engine::Ref<Wendor::TouchInputManager> subscribedManager;
};
