#pragma once
// Makes a world-space sprite behave like a button: it shows pressedSprite while pressed (when one
// is set), its own picture again on release, and raises onClick when released over itself.
//
// Touches reach world sprites through the touch system, so the node also needs a TouchArea,
// which takes this component as its listener. A touch that starts here stays bound here until it
// ends, wherever the finger goes.
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "framework/input/ITouchAreaEventListener.h"

namespace engine {
template <class C>
class Fields;
class Sprite;
class SpriteRenderer;
}  // namespace engine

namespace Wendor {

class SpriteButton final : public engine::Component, public ITouchAreaEventListener {
public:
    std::shared_ptr<engine::Sprite> pressedSprite;  // authored, optional
    engine::Event<> onClick;

    void OnPointerDown();
    void OnPointerUp();
    void OnPointerClick();

    void OnAreaTouched(TouchArea* area, TouchAreaEventArgs& e) override;

    const std::shared_ptr<engine::Sprite>& GetNormalSprite() const { return normalSprite; }

    static void Describe(engine::Fields<SpriteButton>& f);

protected:
    void Awake() override;

private:
    engine::Ref<engine::SpriteRenderer> spriteRenderer;
    std::shared_ptr<engine::Sprite> normalSprite;  // the picture it had on creation
    bool pressed = false;
};

}  // namespace Wendor
