/*
 * Lends outline copies from a stack shared by all managers and re-places the showing outlines in
 * the render phase. Awake makes this manager the current one, fills the pool and adds the placing
 * system; OnDestroy undoes the registration. An outline takes its copies, registers, and on hide
 * pools them and unregisters. Copies are children of the manager that made them, so pool entries
 * can outlive their nodes and are checked when taken.
 */
#include "framework/sprites/SpriteOutlineManager.h"

#include <algorithm>
#include <string>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldReader.h"
#include "engine/core/Node.h"
#include "engine/render/Material.h"
#include "engine/render/SpriteRenderer.h"
#include "framework/sprites/SpriteOutline.h"

namespace Wendor {

ENGINE_REGISTER_COMPONENT(SpriteOutlineManager);

void SpriteOutlineManager::Describe(engine::Fields<SpriteOutlineManager>& f) {
    f.Field("material", &SpriteOutlineManager::material)
        .Field("numChildren", &SpriteOutlineManager::numChildren)
        .Field("distance", &SpriteOutlineManager::distance)
        .Field("initialPooledOutlines", &SpriteOutlineManager::initialPooledOutlines);
}

SpriteOutlineManager* SpriteOutlineManager::Current() { return current.get(); }

size_t SpriteOutlineManager::PooledCount() {
    // Entries whose renderer is gone stay on the stack until they are popped, so they are left out
    // of the count.
    return static_cast<size_t>(
        std::count_if(pool.begin(), pool.end(), [](const auto& r) { return r.get() != nullptr; }));
}

void SpriteOutlineManager::Awake() {
    current = this;
    numChildren = std::max(numChildren, 0);
    // Negative settings count as 0. The defaults give 8 x 2 = 16 copies.
    const int initial = numChildren * std::max(initialPooledOutlines, 0);
    for (int i = 0; i < initial; ++i) PoolOutlineSprite(CreateOutlineSprite());

    // Tweens move sprites after the late updates: place the copies again right before drawing.
    systemWorld = node()->world();
    // The callback holds a checked reference instead of a bare this, so a call after the manager's
    // end does nothing.
    engine::Ref<SpriteOutlineManager> self = this;
    placeSystem = systemWorld->AddSystem(
        engine::FramePhase::Render,
        [self] {
            if (SpriteOutlineManager* m = self.get()) m->PlaceAll();
        },
        -100);
}

void SpriteOutlineManager::OnDestroy() {
    // The stored world pointer is used only while that world is still the current one.
    if (systemWorld && engine::World::Current() == systemWorld)
        systemWorld->RemoveSystem(placeSystem);
    // A manager created later may have taken over; it must stay current.
    if (current.get() == this) current = nullptr;
}

engine::SpriteRenderer* SpriteOutlineManager::CreateOutlineSprite() {
    engine::Node* n = engine::Node::Create("~Outline", node());
    auto* r = n->AddComponent<engine::SpriteRenderer>();
    r->material = material;
    return r;
}

engine::SpriteRenderer* SpriteOutlineManager::TakeOutlineSprite() {
    while (!pool.empty()) {
        engine::SpriteRenderer* r = pool.back().get();
        pool.pop_back();
        if (r) {
            // The stack is shared, so the copy may carry another manager's material. It also comes
            // back inactive and without a sprite, and the caller has to set both.
            r->material = material;
            return r;
        }
    }
    return CreateOutlineSprite();
}

void SpriteOutlineManager::PoolOutlineSprite(engine::SpriteRenderer* copy) {
    if (!copy) return;
    copy->sprite.reset();
    copy->node()->SetActive(false);
    // Pool a copy once per take: a second entry would hand the same renderer to two outlines.
    pool.push_back(copy);
}

void SpriteOutlineManager::Register(SpriteOutline* outline) {
    for (const auto& o : showing)
        if (o.get() == outline) return;
    showing.push_back(outline);
}

void SpriteOutlineManager::Unregister(SpriteOutline* outline) {
    // Entries of destroyed outlines are dropped on the same pass.
    std::erase_if(showing, [outline](const auto& o) { return o.get() == outline || !o; });
}

void SpriteOutlineManager::PlaceAll() {
    for (const auto& o : showing)
        if (SpriteOutline* s = o.get()) s->PlaceOutline();
}

}  // namespace Wendor
