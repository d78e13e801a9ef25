/*
 * Finds the graphics under a point, topmost first. Root canvases are taken in scene order and
 * walked depth first with one draw counter running through them all, while the effect of groups,
 * masks and raycasters passes down by value. The hits are then sorted by layer, order and draw
 * index, highest first. RaycastFirst does the full pass and takes the front one.
 */
#include "engine/ui/UiHitTester.h"

#include <algorithm>

#include "engine/core/Component.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiRaycaster.h"

namespace engine {

namespace {

// Sibling indices from the root down to n. Compared element by element they give depth-first
// order: 0 comes before 0,2, which comes before 1.
std::vector<int> ScenePath(const Node* n) {
    std::vector<int> path;
    for (; n; n = n->parent()) path.push_back(n->GetSiblingIndex());
    std::reverse(path.begin(), path.end());
    return path;
}

// What the ancestors decide for everything below them, carried down the walk so each graphic
// does not walk up again.
struct Inherited {
    bool blocks = true;
    bool masked = false;  // a mask above hides the point
    bool switchedOff = false;  // a disabled UiRaycaster above
};

Inherited Apply(const Node* n, Inherited in, Vec2 p) {
    bool reset = false, groupBlocks = true;
    for (auto& c : n->components()) {
        if (auto* g = dynamic_cast<CanvasGroup*>(c.get()); g && g->enabled()) {
            groupBlocks = groupBlocks && g->blocksRaycasts;
            reset = reset || g->ignoreParentGroups;
        } else if (auto* m = dynamic_cast<RectMask*>(c.get()); m && m->enabled()) {
            if (auto* rt = n->GetComponent<RectTransform>()) {
                const Rect b = rt->WorldBounds();
                // The far edges are excluded, so a point on the border between two touching masks
                // belongs to one of them.
                if (!(p.x >= b.x && p.x < b.xMax() && p.y >= b.y && p.y < b.yMax()))
                    in.masked = true;
            }
        }
    }
    // Groups on one node are combined first. If one ignores its parents, the result replaces the
    // inherited value; otherwise a blocked ancestor keeps everything below blocked. masked is not
    // reset by this.
    in.blocks = reset ? groupBlocks : in.blocks && groupBlocks;
    return in;
}

void Walk(Node* n, Vec2 p, Inherited in, int& drawIndex, std::vector<UiHit>& out) {
    if (!n->activeInHierarchy()) return;
    in = Apply(n, in, p);
    if (!UiRaycaster::AllowsHits(n)) in.switchedOff = true;  // no group below can undo it
    for (auto& c : n->components()) {
        auto* g = dynamic_cast<Graphic*>(c.get());
        if (!g || !g->enabled() || g->IsDestroyRequested()) continue;
        // Numbered before the hit checks, so the index reflects the place among all enabled
        // graphics, whether or not they can be hit.
        const int index = drawIndex++;
        if (!g->raycastTarget || !in.blocks || in.masked || in.switchedOff) continue;
        if (!g->Raycast(p)) continue;
        Canvas* cv = Canvas::SortingCanvasOf(n);
        // Without a sorting canvas there is no layer or order to rank by, so the graphic gives no
        // hit.
        if (!cv) continue;
        out.push_back({Ref<Node>(n), g, cv, cv->sortingLayerIndex(), cv->sortingOrder, index, p});
    }
    // Children come after the node's own graphics and in sibling order, so they get higher indices
    // and rank above them.
    for (int i = 0; i < n->childCount(); ++i) Walk(n->GetChild(i), p, in, drawIndex, out);
}

}  // namespace

std::vector<Canvas*> UiHitTester::CanvasesInSceneOrder() {
    std::vector<std::pair<std::vector<int>, Canvas*>> keyed;
    for (Canvas* c : Canvas::RootCanvases()) keyed.emplace_back(ScenePath(c->node()), c);
    // Compares the paths only; the pair's own ordering would fall back on pointer values when
    // paths are equal.
    std::sort(keyed.begin(), keyed.end(), [](auto& a, auto& b) { return a.first < b.first; });
    std::vector<Canvas*> out;
    for (auto& k : keyed) out.push_back(k.second);
    return out;
}

void UiHitTester::RaycastAll(Vec2 p, std::vector<UiHit>& out) {
    out.clear();
    int drawIndex = 0;
    for (Canvas* c : CanvasesInSceneOrder()) {
        // Groups and masks above a root canvas still count.
        Inherited in;
        // The walk starts at the canvas itself, so the state from above it has to be filled in
        // here.
        in.blocks = CanvasGroup::BlocksRaycasts(c->node()->parent());
        in.masked = c->node()->parent() && !RectMask::IsVisibleThroughMasks(c->node()->parent(), p);
        Walk(c->node(), p, in, drawIndex, out);
    }
    std::stable_sort(out.begin(), out.end(), [](const UiHit& a, const UiHit& b) {
        if (a.sortingLayer != b.sortingLayer) return a.sortingLayer > b.sortingLayer;
        if (a.sortingOrder != b.sortingOrder) return a.sortingOrder > b.sortingOrder;
        // At equal layer and order, the graphic visited later wins.
        return a.drawIndex > b.drawIndex;
    });
}

std::optional<UiHit> UiHitTester::RaycastFirst(Vec2 p) {
    std::vector<UiHit> hits;
    RaycastAll(p, hits);
    if (hits.empty()) return std::nullopt;
    return hits.front();
}

}  // namespace engine
