/*
 * Takes a snapshot of a node's look and writes it back on request, for one node or a whole
 * subtree. The base class records and restores its own node and then calls a hook; the recursive
 * class uses the hooks to handle the children. Each child's hook does the same for its own
 * children, so the work descends level by level. A node without a recording restores nothing and
 * also stops the descent there.
 */
#include "framework/graphics/InitialValues.h"

#include <vector>

#include "engine/assets/ComponentRegistry.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"

namespace Wendor {

ENGINE_REGISTER_COMPONENT_AS(Wendor::InitialValues, "InitialValues");
ENGINE_REGISTER_COMPONENT_AS(Wendor::InitialValuesRecursive, "InitialValuesRecursive");

void InitialValues::Describe(engine::Fields<InitialValues>& f) {
    f.Field("autoInitialize", &InitialValues::autoInitialize);
}

void InitialValuesRecursive::Describe(engine::Fields<InitialValuesRecursive>& f) {
    f.Include<InitialValues>().Field("restoreChildrenActiveStatus",
                                     &InitialValuesRecursive::restoreChildrenActiveStatus);
}

void InitialValues::Awake() {
    if (autoInitialize) Initialize();
}

// In the recursive class this records the node again, but children that already have the component
// keep their old recording.
void InitialValues::ForceInitialize() {
    initialized = false;
    Initialize();
}

void InitialValues::Initialize() {
    if (initialized) return;
    engine::Node* n = node();
    rect = n->GetComponent<engine::RectTransform>();
    group = n->GetComponent<engine::CanvasGroup>();
    spriteRenderer = n->GetComponent<engine::SpriteRenderer>();

    initialActive = n->activeSelf();
    localPosition = n->localPosition();
    localScale = n->localScale();
    localRotation = n->localRotation();
    anchoredPosition = rect ? rect->anchoredPosition() : engine::Vec2{};
    groupAlpha = group ? group->alpha : 0.0f;
    if (engine::SpriteRenderer* s = spriteRenderer.get()) {
        // Shared ownership keeps the recorded sprite alive while the renderer shows another.
        sprite = s->sprite;
        spriteEnabled = s->enabled();
        spriteColor = s->color;
    } else {
        sprite.reset();
        spriteEnabled = true;
        spriteColor = engine::Color::Black();
    }
    // Marked first: children recorded from OnInitialize may look back up the tree.
    initialized = true;
    OnInitialize();
}

void InitialValues::RestoreValues(bool restoreActiveStatus) {
    if (!initialized) return;
    engine::Node* n = node();
    // Done before the other values, so anything activation changes in them is overwritten below.
    if (restoreActiveStatus && n->activeSelf() != initialActive) n->SetActive(initialActive);
    n->SetLocalPosition(localPosition);
    n->SetLocalScale(localScale);
    n->SetLocalRotation(localRotation);
    if (engine::RectTransform* r = rect.get()) r->SetAnchoredPosition(anchoredPosition);
    if (engine::CanvasGroup* g = group.get()) g->alpha = groupAlpha;
    if (engine::SpriteRenderer* s = spriteRenderer.get()) {
        s->sprite = sprite;
        s->SetEnabled(spriteEnabled);
        s->color = spriteColor;
    }
    OnRestoreValues();
}

void InitialValuesRecursive::OnInitialize() {
    engine::Node* n = node();
    std::vector<engine::Node*> children;
    // The children are copied first, so the loop does not depend on the child list while
    // components are added.
    for (int i = 0; i < n->childCount(); ++i) children.push_back(n->GetChild(i));
    for (engine::Node* child : children) {
        if (child->GetComponent<InitialValuesRecursive>()) continue;
        auto* iv = child->AddComponent<InitialValuesRecursive>();
        iv->Initialize();  // at once, even on an inactive child that will not wake yet
    }
}

void InitialValuesRecursive::RestoreValues(bool restoreActiveStatus, bool childrenActive) {
    // The choice is stored, so later one-argument restores use it too.
    restoreChildrenActiveStatus = childrenActive;
    InitialValues::RestoreValues(restoreActiveStatus);
}

void InitialValuesRecursive::OnRestoreValues() {
    RestoreChildrenValues(restoreChildrenActiveStatus);
}

void InitialValuesRecursive::RestoreChildrenValues(bool restoreActiveStatus) {
    engine::Node* n = node();
    for (int i = 0; i < n->childCount(); ++i) {
        auto* iv = n->GetChild(i)->GetComponent<InitialValuesRecursive>();
        if (!iv) continue;
        // After RestoreValues(true, false) the direct children keep their current active flags,
        // while this line makes the grandchildren get their recorded ones back.
        iv->restoreChildrenActiveStatus = true;
        // The qualified name runs the base version, whose call to the virtual OnRestoreValues
        // continues the descent.
        iv->InitialValues::RestoreValues(restoreActiveStatus);
    }
}

}  // namespace Wendor
