#pragma once
// One interface to a node's picture, whether it is a sprite renderer or a UI image: each call
// acts on the sprite renderer when the node has one, else on the image. Both are looked up on
// creation and again on use while both are missing.
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
template <class C>
class Fields;
class Image;
class Material;
class Node;
class Sprite;
class SpriteRenderer;
}  // namespace engine

namespace Wendor {

class SpriteUiFacade : public engine::Component {
public:
    static void Describe(engine::Fields<SpriteUiFacade>& f);

    engine::Image* image();
    engine::SpriteRenderer* spriteRenderer();

    bool IsEnabled();
    void SetEnabled(bool value);
    std::shared_ptr<const engine::Material> GetMaterial();
    void SetMaterial(std::shared_ptr<const engine::Material> material);
    std::shared_ptr<engine::Sprite> GetSprite();
    void SetSprite(std::shared_ptr<engine::Sprite> sprite);

    // For every sprite renderer among the node's descendants (every UI image when the node
    // itself has no sprite renderer), inactive ones included: that node's facade, added when
    // missing.
    static std::vector<SpriteUiFacade*> GetOrAddSpriteUiFacadeRecursive(engine::Node* node);

protected:
    void Awake() override;

private:
    void Fetch();
    engine::Ref<engine::Image> imageRef;
    engine::Ref<engine::SpriteRenderer> spriteRef;
};

}  // namespace Wendor
