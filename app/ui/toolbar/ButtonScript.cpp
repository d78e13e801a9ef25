/*
 * Finds the button's parts in Awake and keeps the icon's rectangle at the size its picture asks
 * for. Both Awake and SetIcon end in FitIconToPicture, so an authored picture and one set later
 * are treated alike.
 */
#include "app/ui/toolbar/ButtonScript.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

using namespace engine;

ENGINE_REGISTER_COMPONENT(ButtonScript);

void ButtonScript::Awake() {
    if (Node* n = node()->Find("Icon")) icon = n->GetComponent<Image>();
    button = GetComponent<Button>();
    rectTransform = RectTransform::Of(node());
    FitIconToPicture();
}

void ButtonScript::SetIcon(std::shared_ptr<Sprite> picture) {
    // A picture may be set before the component wakes; without this lookup icon would still be
    // null and the picture would be dropped.
    if (!IsAwake()) Awake();
    if (!icon) return;
    icon->sprite = std::move(picture);
    FitIconToPicture();
}

void ButtonScript::FitIconToPicture() {
    Image* image = icon.get();
    // An icon without a picture keeps its authored size.
    if (!image || !image->sprite) return;
    const Vec2 natural = image->PreferredSize();
    RectTransform* rt = RectTransform::Of(image->node());
    rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, natural.x);
    rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, natural.y);
}

Image* ButtonScript::GetIcon() const { return icon.get(); }
Button* ButtonScript::GetButton() const { return button.get(); }
RectTransform* ButtonScript::GetRectTransform() const { return rectTransform.get(); }
