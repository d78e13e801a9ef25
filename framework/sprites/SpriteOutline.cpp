/*
 * Borrows sprite copies from the manager, keeps them in a ring around the sprite and returns them
 * on hide. ShowOutline fills outlineRenderers and HideOutline empties it. In between, PlaceOutline
 * carries the sprite's transform, picture and alpha over to the copies, from LateUpdate and again
 * when the manager calls it. The textures shown meanwhile are remembered by weak reference, which
 * does not keep them alive. The manager, the sprite and the copies are held as references that are
 * tested before use.
 */
#include "framework/sprites/SpriteOutline.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldReader.h"
#include "engine/core/Node.h"
#include "engine/render/Material.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "framework/sprites/SpriteOutlineManager.h"

namespace Wendor {

ENGINE_REGISTER_COMPONENT(SpriteOutline);

void SpriteOutline::Describe(engine::Fields<SpriteOutline>& f) {
    f.Field("isShowingOutline", &SpriteOutline::isShowingOutline);
}

engine::SpriteRenderer* SpriteOutline::GetCopy(int i) const {
    return outlineRenderers[static_cast<size_t>(i)].get();
}

void SpriteOutline::Awake() {
    sprite = GetComponent<engine::SpriteRenderer>();
    manager = SpriteOutlineManager::Current();
}

SpriteOutlineManager* SpriteOutline::Manager() {
    // Looked up again while empty, because the manager may wake after this component.
    if (!manager) manager = SpriteOutlineManager::Current();
    return manager.get();
}

void SpriteOutline::Start() {
    started = true;
    // A ShowOutline call made before the first frame may already have taken the copies.
    if (isShowingOutline && outlineRenderers.empty()) ShowOutline();
}

void SpriteOutline::OnEnable() {
    // Before the first frame the scene's manager may not be awake yet; Start shows then.
    if (started && isShowingOutline) ShowOutline();
}

void SpriteOutline::OnDisable() { HideOutline(); }

void SpriteOutline::LateUpdate() {
    if (isShowingOutline) PlaceOutline();
}

void SpriteOutline::ShowOutline() {
    isShowingOutline = true;
    SpriteOutlineManager* m = Manager();
    engine::SpriteRenderer* s = sprite.get();
    // The flag stays set although nothing was taken; LateUpdate then finds no copies and places
    // nothing.
    if (!m || !s) return;
    if (outlineRenderers.empty()) {
        for (int i = 0; i < m->numChildren; ++i) {
            engine::SpriteRenderer* copy = m->TakeOutlineSprite();
            copy->SetSortingLayerName(s->sortingLayerName());
            copy->sortingOrder = -1;
            copy->node()->SetActive(true);
            outlineRenderers.push_back(copy);
        }
        m->Register(this);
    }
    PlaceOutline();
}

void SpriteOutline::HideOutline() {
    isShowingOutline = false;
    SpriteOutlineManager* m = Manager();
    // The pool is a stack, so returning copies last first lets the next taker get them in the old
    // order: 7 to 0 are pushed, 0 to 7 come off.
    for (auto it = outlineRenderers.rbegin(); it != outlineRenderers.rend(); ++it) {
        engine::SpriteRenderer* copy = it->get();
        if (!copy) continue;
        if (m) {
            m->PoolOutlineSprite(copy);
        } else {
            // With no manager there is no pool to return to, so the copy is just emptied and
            // switched off.
            copy->sprite.reset();
            copy->node()->SetActive(false);
        }
    }
    // The silhouettes the copies drew would stay with the sprite's pictures for as long as the
    // character lives: an outline shows on one character at a time, so they go with it.
    if (m && m->material && m->material->fill == engine::Material::Fill::Silhouette)
        for (const auto& shown : shownTextures)
            if (auto t = shown.lock()) t->ReleaseSilhouette();
    shownTextures.clear();
    outlineRenderers.clear();
    if (m) m->Unregister(this);
}

void SpriteOutline::PlaceOutline() {
    engine::SpriteRenderer* s = sprite.get();
    SpriteOutlineManager* m = Manager();
    if (!s || !m || outlineRenderers.empty()) return;
    const engine::Node* n = s->node();
    const engine::Vec3 p = n->position();
    const engine::Quat rot = n->rotation();
    const engine::Vec3 scale = n->lossyScale();
    const bool visible = s->isActiveAndEnabled();
    if (visible && s->sprite && s->sprite->texture()) {
        const auto& t = s->sprite->texture();
        // An animated sprite can pass through several textures; each is noted once, however many
        // frames show it.
        if (std::none_of(shownTextures.begin(), shownTextures.end(),
                         [&](const auto& w) { return w.lock() == t; }))
            shownTextures.push_back(t);
    }
    const int count = static_cast<int>(outlineRenderers.size());
    for (int i = 0; i < count; ++i) {
        engine::SpriteRenderer* copy = outlineRenderers[static_cast<size_t>(i)].get();
        if (!copy) continue;
        // The copies are spread evenly over a full turn along the world axes, so the ring neither
        // turns nor grows with the sprite. With 8 copies and distance 0.05, copy 2 has the angle
        // pi / 2 and sits 0.05 straight above.
        const float angle =
            2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(count);
        engine::Node* cn = copy->node();
        cn->SetPosition(
            {p.x + m->distance * std::cos(angle), p.y + m->distance * std::sin(angle), p.z});
        cn->SetRotation(rot);
        // Copies sit under the manager: undo its scale so they match the sprite's world size.
        const engine::Vec3 parentScale =
            cn->parent() ? cn->parent()->lossyScale() : engine::Vec3::One();
        // A sprite of world scale 2 under a manager of scale 4 needs a local scale of 0.5. A zero
        // parent scale cannot be divided out, so the sprite's scale is then used as it is.
        cn->SetLocalScale({parentScale.x != 0 ? scale.x / parentScale.x : scale.x,
                           parentScale.y != 0 ? scale.y / parentScale.y : scale.y,
                           parentScale.z != 0 ? scale.z / parentScale.z : scale.z});
        // The copies hang under a manager, not under the sprite, so they do not vanish with it;
        // taking their picture away hides them.
        copy->sprite = visible ? s->sprite : nullptr;
        copy->flipX = s->flipX;
        copy->flipY = s->flipY;
        // Only alpha follows the sprite; the copy's other colour channels stay untouched.
        copy->color.a = s->color.a;
        if (copy->sortingLayerName() != s->sortingLayerName())
            copy->SetSortingLayerName(s->sortingLayerName());
    }
}

}  // namespace Wendor
