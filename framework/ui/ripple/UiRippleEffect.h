#pragma once
// Draws an expanding circle under the finger on a pressed UI element. On its first frame it
// makes two ripples ("Ripple (Clone)" children with an image of `shape` in `shapeColor`, above
// the element's children when `overlay`, else below them) and clips them with the element's
// rect mask. Each press (when the element's button, if any, is interactable) starts the next
// ripple in turn at the pressed point; the release lets the current one fade.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/assets/FieldReader.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Color.h"
#include "engine/ui/EventInterfaces.h"

namespace engine {
class Button;
class Image;
class RectMask;
class RectTransform;
class Sprite;
}  // namespace engine

namespace Wendor {

class UiRipple;

class UiRippleEffect : public engine::Component,
                       public engine::IPointerDownHandler,
                       public engine::IPointerUpHandler {
public:
    static constexpr int RIPPLE_COUNT = 2;
    static constexpr float DEFAULT_RIPPLE_SIZE = 100.0f;  // canvas units, without a shape

    std::shared_ptr<const engine::Sprite> shape;  // the ripple picture (null: a plain square)
    uint32_t shapeColor = 0x40FFFFFFu;            // 0xAARRGGBB: white at alpha 64/255
    bool overlay = true;                          // ripples draw above the element's children

    static void Describe(engine::Fields<UiRippleEffect>& f);
    // The packed colour's bytes over 255; a value without an alpha byte (below 0x1000000) is
    // opaque.
    static engine::Color UnpackColor(uint32_t argb);

    void OnPointerDown(engine::PointerEventData& e) override;
    void OnPointerUp(engine::PointerEventData& e) override;

    int rippleCount() const { return static_cast<int>(ripples.size()); }
    UiRipple* GetRipple(int index) const;
    int currentRippleIndex() const { return currentIndex; }

protected:
    void Awake() override;
    void Start() override;

private:
    engine::Ref<engine::RectMask> mask;
    engine::Ref<engine::Image> image;
    engine::Ref<engine::RectTransform> rect;
    engine::Ref<engine::Button> button;
    std::vector<engine::Ref<UiRipple>> ripples;
    int currentIndex = -1;
};

}  // namespace Wendor
