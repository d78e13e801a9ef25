#pragma once
// Makes and pools the copies that draw sprite outlines (one manager per scene). An outline is
// `numChildren` copies of the sprite, painted with `material` (a silhouette material gives a
// solid colour), set `distance` world units off the sprite in every direction and drawn behind
// it.
//
//   {"type": "SpriteOutlineManager", "material": "materials/OutlineGlow", "numChildren": 8,
//    "distance": 0.05, "initialPooledOutlines": 2}
//
// Copies are child nodes of the manager; pooled ones are inactive, with no sprite, on one stack
// shared by every manager. At creation numChildren x initialPooledOutlines copies are pooled.
// The copies of showing outlines are placed again just before every frame is drawn, so they
// stay on their sprites through tweens that run after the frame's late updates.
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/World.h"

namespace engine {
template <class C>
class Fields;
class Material;
class SpriteRenderer;
}  // namespace engine

namespace Wendor {

class SpriteOutline;

class SpriteOutlineManager : public engine::Component {
public:
    std::shared_ptr<const engine::Material> material;  // of the outline copies
    int numChildren = 8;                               // copies per outline
    float distance = 0.05f;                            // world units
    int initialPooledOutlines = 2;

    // The scene's manager (the last one created that still lives), or null.
    static SpriteOutlineManager* Current();

    static void Describe(engine::Fields<SpriteOutlineManager>& f);

    // An outline copy: from the pool, or a new child of this manager.
    engine::SpriteRenderer* TakeOutlineSprite();
    // Back to the pool: no sprite, inactive.
    void PoolOutlineSprite(engine::SpriteRenderer* copy);

    static size_t PooledCount();

    // Outlines register while they show, so the manager can place them before drawing.
    void Register(SpriteOutline* outline);
    void Unregister(SpriteOutline* outline);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    engine::SpriteRenderer* CreateOutlineSprite();
    void PlaceAll();

    static inline std::vector<engine::Ref<engine::SpriteRenderer>> pool;  // shared stack
    static inline engine::Ref<SpriteOutlineManager> current;
    std::vector<engine::Ref<SpriteOutline>> showing;
    engine::World::SystemId placeSystem = 0;
    engine::World* systemWorld = nullptr;
};

}  // namespace Wendor
