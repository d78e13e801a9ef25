/*
 * Builds a small fixed pool of ripple children in Start and hands presses to them in rotation.
 * Awake must run first, as it finds the mask, rectangle and button the later steps use.
 * OnPointerDown moves currentIndex on and starts that ripple; OnPointerUp ends whichever ripple
 * currentIndex names. The appearance is read once, in Start, so later changes to shape, shapeColor
 * or overlay do not reach ripples already made.
 */
#include "framework/ui/ripple/UiRippleEffect.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"
#include "framework/ui/ripple/UiRipple.h"

namespace Wendor {

ENGINE_REGISTER_COMPONENT_AS(Wendor::UiRippleEffect, "UiRippleEffect");

void UiRippleEffect::Describe(engine::Fields<UiRippleEffect>& f) {
    // "shape": a sprite name ("ui/Common#ripple"), or null for a plain square.
    f.Custom("shape",
             [](UiRippleEffect& e, const engine::FieldValue& v) {
                 if (v.json().is_null()) return e.shape.reset();
                 // Converted outside the try, so a value that is not a string is not reported as a
                 // missing sprite.
                 const std::string name = v.As<std::string>();
                 try {
                     e.shape = engine::Sprite::Find(name);
                 } catch (const std::exception& ex) {
                     v.Fail("cannot find the sprite '" + name + "': " + ex.what());
                 }
             })
        .Field("shapeColor", &UiRippleEffect::shapeColor)
        .Field("overlay", &UiRippleEffect::overlay);
}

engine::Color UiRippleEffect::UnpackColor(uint32_t c) {
    const auto byte = [c](int shift) { return static_cast<uint8_t>((c >> shift) & 0xFFu); };
    // 0x00FF8000 is below the limit and gives 255, 128, 0 at alpha 255, while 0x40FFFFFF keeps its
    // own alpha of 64.
    const uint8_t a = c < 0x1000000u ? 255 : byte(24);
    return engine::Color::FromBytes(byte(16), byte(8), byte(0), a);
}

UiRipple* UiRippleEffect::GetRipple(int index) const {
    // Covers the -1 that currentIndex holds before the first press, so callers need only a null
    // test.
    if (index < 0 || index >= rippleCount()) return nullptr;
    return ripples[static_cast<size_t>(index)].get();
}

void UiRippleEffect::Awake() {
    engine::Node* n = node();
    engine::RectMask* m = n->GetComponent<engine::RectMask>();
    if (!m) m = n->AddComponent<engine::RectMask>();  // ripples must not spill past the element
    m->SetEnabled(true);
    mask = m;
    image = n->GetComponent<engine::Image>();
    rect = engine::RectTransform::Of(n);
    button = n->GetComponent<engine::Button>();
}

void UiRippleEffect::Start() {
    // A fully transparent image stays so: the rect mask clips by the rectangle, so the image
    // needs no opaque stencil, and it keeps taking the presses.
    const engine::Color color = UnpackColor(shapeColor);
    for (int i = 0; i < RIPPLE_COUNT; ++i) {
        engine::Node* r = engine::Node::Create("Ripple (Clone)", node());
        if (overlay)
            r->SetAsLastSibling();
        else
            r->SetAsFirstSibling();
        auto* rt = engine::RectTransform::Of(r);
        engine::Vec2 size{DEFAULT_RIPPLE_SIZE, DEFAULT_RIPPLE_SIZE};
        // A sprite without a positive width falls back to the default square, as no sprite does.
        if (shape && shape->rect().width > 0.0f) size = {shape->rect().width, shape->rect().height};
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition({0, 0});
        auto* img = r->AddComponent<engine::Image>();
        img->sprite = std::const_pointer_cast<engine::Sprite>(shape);
        img->color = color;
        img->raycastTarget = false;  // the element takes the presses, not its ripples
        ripples.emplace_back(r->AddComponent<UiRipple>());
    }
}

void UiRippleEffect::OnPointerDown(engine::PointerEventData& e) {
    // Before Start has filled the pool there is nothing to show, and the modulo below would divide
    // by zero.
    if (ripples.empty()) return;
    if (engine::Button* b = button.get(); b && !b->IsInteractable()) return;
    const engine::Vec2 local = rect ? rect->WorldToLocal(e.position) : e.position;
    // With two ripples the index runs -1, 0, 1, 0, so a quick second press leaves the previous
    // ripple to finish its fade.
    currentIndex = (currentIndex + 1) % rippleCount();
    if (UiRipple* r = GetRipple(currentIndex)) r->StartRipple(local);
}

void UiRippleEffect::OnPointerUp(engine::PointerEventData&) {
    if (UiRipple* r = GetRipple(currentIndex)) r->EndRipple();
}

}  // namespace Wendor
