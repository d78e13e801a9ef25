/*
 * Flattens a subtree into a list of its enabled groups and fitters, then walks that list backwards
 * to measure and forwards to place, once per axis. Both entry points share these steps; one of
 * them first asks the listed groups and fitters whether anything needs work. The list holds plain
 * pointers and lasts for a single call.
 */
#include "engine/ui/LayoutRebuilder.h"

#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/LayoutGroup.h"

namespace engine {

namespace {

struct Entry {
    // Either pointer may be null, but not both: Collect leaves out nodes that have neither.
    LayoutGroup* group = nullptr;
    ContentSizeFitter* fitter = nullptr;
};

// Pre-order list of the active nodes that carry a group or a fitter.
void Collect(Node* n, std::vector<Entry>& out) {
    // An inactive node ends the walk for its whole subtree.
    if (!n->activeInHierarchy()) return;
    Entry e;
    if (auto* g = n->GetComponent<LayoutGroup>(); g && g->enabled()) e.group = g;
    if (auto* f = n->GetComponent<ContentSizeFitter>(); f && f->enabled()) e.fitter = f;
    if (e.group || e.fitter) out.push_back(e);
    for (int i = 0; i < n->childCount(); ++i) Collect(n->GetChild(i), out);
}

void Run(const std::vector<Entry>& list) {
    for (int axis = 0; axis < 2; ++axis) {
        // Measure (and fit) children first: reverse pre-order visits every child before its parent.
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            if (it->group) it->group->CalculateLayout(axis);
            // After the group of the same node, whose totals for this axis are then up to date.
            if (it->fitter) it->fitter->Fit(axis);
        }
        for (const Entry& e : list)
            if (e.group) e.group->SetLayout(axis);
    }
    for (const Entry& e : list)
        if (e.group) e.group->MarkBuilt();
}

}  // namespace

void LayoutRebuilder::ForceRebuild(Node* root) {
    std::vector<Entry> list;
    Collect(root, list);
    Run(list);
}

bool LayoutRebuilder::RebuildIfNeeded(Node* root) {
    std::vector<Entry> list;
    Collect(root, list);
    bool needed = false;
    for (const Entry& e : list)
        needed =
            needed || (e.group && e.group->NeedsRebuild()) || (e.fitter && e.fitter->NeedsFit());
    if (!needed) return false;
    Run(list);
    return true;
}

}  // namespace engine
