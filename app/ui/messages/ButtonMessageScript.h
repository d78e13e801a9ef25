#pragma once
// A small speech bubble attached to a button: it pops up (scaling in with a slight overshoot while
// the button's icon wiggles) and goes away again. Parts, found on creation by child path: "Icon"
// (the button's icon), "Container/ButtonMessage" (the bubble) and
// "Container/ButtonMessage/MessageText" (its text). Bubbles start hidden (scale 0).
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/tween/TweenRecord.h"
#include "engine/ui/Label.h"

class ButtonMessageScript : public engine::Component {
public:
    static constexpr float DEFAULT_TRANSITION_SECS = 0.3f;
    static constexpr float WIGGLE_DEGREES = 15.0f;

    // t <= 0: at once.
    void Show(float transitionSecs = DEFAULT_TRANSITION_SECS);
    void Hide(float transitionSecs = DEFAULT_TRANSITION_SECS);
    void SetText(const std::string& text);

    bool IsShowing() const { return showing; }
    engine::Node* bubble() const { return message.get(); }
    engine::Node* icon() const { return iconNode.get(); }

protected:
    void Awake() override;

private:
    void CancelAnimations();
    void ResetIcon();

    engine::Ref<engine::Node> iconNode;
    engine::Ref<engine::Node> message;
    engine::Ref<engine::Label> messageText;
    bool showing = false;
    engine::TweenId messageTweenId = 0;  // 0 until an animation was started
    engine::TweenId iconTweenId = 0;
};
