/*
 * Combines the enabled groups from a node upwards into one opacity and two switches. Nothing is
 * cached: each query walks the parents again, and without a group on the way it yields 1 or true.
 */
#include "engine/ui/CanvasGroup.h"

#include <vector>

#include "engine/assets/ComponentRegistry.h"

namespace engine {

namespace {

// The stop flag is tested only after the whole node is done, so a group that ignores its parents
// still counts, as do others beside it. Disabled groups neither contribute nor stop the walk.
template <class F>
void ForEachGroup(const Node* node, F&& f) {
    std::vector<CanvasGroup*> groups;
    for (const Node* n = node; n; n = n->parent()) {
        groups.clear();
        n->GetComponents<CanvasGroup>(groups);
        bool stop = false;
        for (CanvasGroup* g : groups) {
            if (!g->enabled()) continue;
            f(*g);
            stop = stop || g->ignoreParentGroups;
        }
        if (stop) return;
    }
}

}  // namespace

float CanvasGroup::GroupAlpha(const Node* node) {
    float a = 1.0f;
    ForEachGroup(node, [&](CanvasGroup& g) { a *= g.alpha; });
    return a;
}

bool CanvasGroup::IsInteractable(const Node* node) {
    bool on = true;
    ForEachGroup(node, [&](CanvasGroup& g) { on = on && g.interactable; });
    return on;
}

bool CanvasGroup::BlocksRaycasts(const Node* node) {
    bool on = true;
    ForEachGroup(node, [&](CanvasGroup& g) { on = on && g.blocksRaycasts; });
    return on;
}

ENGINE_REGISTER_COMPONENT(CanvasGroup);

void CanvasGroup::Describe(Fields<CanvasGroup>& f) {
    f.Field("alpha", &CanvasGroup::alpha)
        .Field("interactable", &CanvasGroup::interactable)
        .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
        .Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
}

}  // namespace engine
