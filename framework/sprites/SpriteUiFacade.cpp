/*
 * Forwards picture settings to a node's sprite renderer or, failing that, its UI image. The
 * accessors go through spriteRenderer() and image(), which call Fetch first, so a facade may be
 * used before its Awake or before the picture component is added. With neither component, setters
 * do nothing and getters return false or null. The static helper equips a whole subtree with
 * facades.
 */
#include "framework/sprites/SpriteUiFacade.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldReader.h"
#include "engine/core/Node.h"
#include "engine/render/Material.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Image.h"

namespace Wendor {

ENGINE_REGISTER_COMPONENT(SpriteUiFacade);

void SpriteUiFacade::Describe(engine::Fields<SpriteUiFacade>&) {}

void SpriteUiFacade::Awake() { Fetch(); }

void SpriteUiFacade::Fetch() {
    // One hit is enough to stop searching: once an image is found, a sprite renderer added later
    // is not picked up while that reference holds.
    if (imageRef || spriteRef) return;
    imageRef = GetComponent<engine::Image>();
    spriteRef = GetComponent<engine::SpriteRenderer>();
}

engine::Image* SpriteUiFacade::image() {
    Fetch();
    return imageRef.get();
}

engine::SpriteRenderer* SpriteUiFacade::spriteRenderer() {
    Fetch();
    return spriteRef.get();
}

bool SpriteUiFacade::IsEnabled() {
    if (auto* s = spriteRenderer()) return s->enabled();
    if (auto* i = image()) return i->enabled();
    return false;
}

void SpriteUiFacade::SetEnabled(bool value) {
    // On a node with both components only the sprite renderer is switched; the image keeps its
    // state.
    if (auto* s = spriteRenderer())
        s->SetEnabled(value);
    else if (auto* i = image())
        i->SetEnabled(value);
}

std::shared_ptr<const engine::Material> SpriteUiFacade::GetMaterial() {
    if (auto* s = spriteRenderer()) return s->material;
    if (auto* i = image()) return i->material;
    return nullptr;
}

void SpriteUiFacade::SetMaterial(std::shared_ptr<const engine::Material> material) {
    // The pointer is moved in one branch only, so the component that receives it gets the real
    // value.
    if (auto* s = spriteRenderer())
        s->material = std::move(material);
    else if (auto* i = image())
        i->material = std::move(material);
}

std::shared_ptr<engine::Sprite> SpriteUiFacade::GetSprite() {
    if (auto* s = spriteRenderer()) return s->sprite;
    if (auto* i = image()) return i->sprite;
    return nullptr;
}

void SpriteUiFacade::SetSprite(std::shared_ptr<engine::Sprite> sprite) {
    if (auto* s = spriteRenderer())
        s->sprite = std::move(sprite);
    else if (auto* i = image())
        i->sprite = std::move(sprite);
}

std::vector<SpriteUiFacade*> SpriteUiFacade::GetOrAddSpriteUiFacadeRecursive(engine::Node* node) {
    std::vector<SpriteUiFacade*> out;
    if (!node) return out;
    std::vector<engine::Node*> nodes;
    // The given node alone decides the kind for the whole subtree. If it has no sprite renderer,
    // only images are collected, even when children have sprite renderers.
    if (node->GetComponent<engine::SpriteRenderer>()) {
        std::vector<engine::SpriteRenderer*> found;
        node->GetComponentsInChildren(found, true);
        for (auto* r : found) nodes.push_back(r->node());
    } else {
        std::vector<engine::Image*> found;
        node->GetComponentsInChildren(found, true);
        for (auto* i : found) nodes.push_back(i->node());
    }
    // The nodes were gathered beforehand, so adding components here cannot disturb the search.
    // Existing facades are reused, and a second call on an unchanged subtree adds none.
    for (engine::Node* n : nodes) {
        auto* f = n->GetComponent<SpriteUiFacade>();
        if (!f) f = n->AddComponent<SpriteUiFacade>();
        out.push_back(f);
    }
    return out;
}

}  // namespace Wendor
