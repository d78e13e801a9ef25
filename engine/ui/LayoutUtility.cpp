/*
 * Answers size questions about a node by trying its sources in a fixed order: an enabled
 * LayoutElement, then an enabled LayoutGroup, then, for the preferred size alone, its graphics. A
 * negative number in the LayoutElement means unset and passes the question on. Group totals are
 * read as last stored, so a nested group has to be measured before its parent asks.
 */
#include "engine/ui/LayoutUtility.h"

#include <algorithm>

#include "engine/core/Component.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/LayoutGroup.h"

namespace engine {

namespace {

const LayoutElement* ElementOf(const Node* n) {
    auto* e = n->GetComponent<LayoutElement>();
    return e && e->enabled() ? e : nullptr;
}

const LayoutGroup* GroupOf(const Node* n) {
    auto* g = n->GetComponent<LayoutGroup>();
    return g && g->enabled() ? g : nullptr;
}

}  // namespace

bool LayoutUtility::IgnoresLayout(const Node* n) {
    const LayoutElement* e = ElementOf(n);
    return e && e->ignoreLayout;
}

float LayoutUtility::GetMinSize(const Node* n, int axis) {
    if (const LayoutElement* e = ElementOf(n)) {
        const float v = axis == 0 ? e->minWidth : e->minHeight;
        // Zero counts as set: it wins over the total of a group on the same node.
        if (v >= 0.0f) return v;
    }
    if (const LayoutGroup* g = GroupOf(n)) return g->GetTotalMinSize(axis);
    return 0.0f;
}

float LayoutUtility::GetPreferredSize(const Node* n, int axis) {
    const float min = GetMinSize(n, axis);
    if (const LayoutElement* e = ElementOf(n)) {
        const float v = axis == 0 ? e->preferredWidth : e->preferredHeight;
        // A min of 50 with a preferred size of 30 gives 50.
        if (v >= 0.0f) return std::max(min, v);
    }
    if (const LayoutGroup* g = GroupOf(n)) return std::max(min, g->GetTotalPreferredSize(axis));
    // With several enabled graphics on the node the largest one decides, separately for each axis.
    float pref = 0.0f;
    for (auto& c : n->components())
        if (auto* gr = dynamic_cast<const Graphic*>(c.get()); gr && gr->enabled()) {
            const Vec2 s = gr->PreferredSize();
            pref = std::max(pref, axis == 0 ? s.x : s.y);
        }
    return std::max(min, pref);
}

float LayoutUtility::GetFlexibleSize(const Node* n, int axis) {
    if (const LayoutElement* e = ElementOf(n)) {
        const float v = axis == 0 ? e->flexibleWidth : e->flexibleHeight;
        if (v >= 0.0f) return v;
    }
    if (const LayoutGroup* g = GroupOf(n)) return g->GetTotalFlexibleSize(axis);
    return 0.0f;
}

}  // namespace engine
