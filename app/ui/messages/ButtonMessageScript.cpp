/*
 * Scales a bubble between nothing and full size and wiggles the button's icon on the way in. Show
 * and Hide share one flag and return early if the bubble is already in the wanted state; otherwise
 * they cancel the earlier tweens and keep the ids of the new ones for the next call. If the bubble
 * node is missing, the flag still changes but no new animation starts.
 */
#include "app/ui/messages/ButtonMessageScript.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/tween/Tween.h"

ENGINE_REGISTER_COMPONENT(ButtonMessageScript);

using engine::Ease;
using engine::Tween;

void ButtonMessageScript::Awake() {
    iconNode = node()->Find("Icon");
    message = node()->Find("Container/ButtonMessage");
    if (engine::Node* t = node()->Find("Container/ButtonMessage/MessageText"))
        messageText = t->GetComponent<engine::Label>();
    // If Show was called before this, the flag is already true and the bubble keeps its authored
    // scale.
    if (message && !showing) message->SetLocalScale({0.0f, 0.0f, 1.0f});
}

void ButtonMessageScript::SetText(const std::string& text) {
    if (messageText) messageText->SetText(text);
}

void ButtonMessageScript::ResetIcon() {
    if (iconNode) iconNode->SetLocalRotation(engine::Quat{});
}

void ButtonMessageScript::CancelAnimations() {
    if (messageTweenId) Tween::Cancel(messageTweenId);
    if (iconTweenId) Tween::Cancel(iconTweenId);
}

void ButtonMessageScript::Show(float t) {
    if (showing) return;
    showing = true;
    // A hide cut short leaves the bubble partly shrunk and the icon tilted, so both go back to
    // their starting pose before the pop-up begins.
    if (messageTweenId) {
        Tween::Cancel(messageTweenId);
        if (message) message->SetLocalScale({0.0f, 0.0f, 1.0f});
    }
    if (iconTweenId) {
        Tween::Cancel(iconTweenId);
        ResetIcon();
    }
    if (!message) return;
    if (t <= 0.0f) {
        message->SetLocalScale(engine::Vec3::One());
        return;
    }
    messageTweenId = Tween::Scale(message.get(), 1.0f, t).SetEase(Ease::OutBack).Start();
    if (!iconNode) return;
    engine::Node* icon = iconNode.get();
    // Four equal steps fill the whole time: with t = 0.4 the icon turns to -15, 15, -15 and 0
    // degrees, 0.1 s each.
    const float step = t / 4.0f;
    engine::Ref<engine::Node> iconRef = icon;
    iconTweenId = Tween::Sequence()
                      .Append(Tween::RotateZ(icon, -WIGGLE_DEGREES, step).SetEase(Ease::InSine))
                      .Append(Tween::RotateZ(icon, WIGGLE_DEGREES, step).SetEase(Ease::InSine))
                      .Append(Tween::RotateZ(icon, -WIGGLE_DEGREES, step).SetEase(Ease::InSine))
                      .Append(Tween::RotateZ(icon, 0.0f, step).SetEase(Ease::InSine))
                      .SetTarget(icon)
                      .OnComplete([iconRef] {
                          if (iconRef) iconRef->SetLocalRotation(engine::Quat{});
                      })
                      .Start();
}

void ButtonMessageScript::Hide(float t) {
    if (!showing) return;
    showing = false;
    // The scale is not reset here, so a bubble caught in mid pop-up shrinks from the size it had
    // reached.
    CancelAnimations();
    if (!message) return;
    if (t <= 0.0f) {
        message->SetLocalScale({0.0f, 0.0f, 1.0f});
        // The cancelled wiggle may have stopped at an angle, and no tween follows on this path to
        // turn the icon back.
        ResetIcon();
        return;
    }
    messageTweenId = Tween::Scale(message.get(), engine::Vec3{0.0f, 0.0f, 1.0f}, t)
                         .SetEase(Ease::OutQuad)
                         .Start();
    if (!iconNode) return;
    engine::Ref<engine::Node> iconRef = iconNode;
    iconTweenId = Tween::RotateZ(iconNode.get(), 0.0f, t)
                      .SetEase(Ease::OutQuad)
                      .OnComplete([iconRef] {
                          if (iconRef) iconRef->SetLocalRotation(engine::Quat{});
                      })
                      .Start();
}
