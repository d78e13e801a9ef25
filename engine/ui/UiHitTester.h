#pragma once
// Which UI graphics lie under a screen point, front-most first.
//
// A graphic can be hit when its node is active, it is enabled with raycastTarget set, no canvas
// group above it has blocksRaycasts off, no rect mask above hides the point, and the point lies on
// its shape. Order: sorting layer (higher first), then order in layer (higher first), then drawing
// order reversed (what is drawn last, over the rest, comes first).
#include <optional>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Vector.h"

namespace engine {

class Canvas;
class Graphic;
class Node;

struct UiHit {
    Ref<Node> node;
    Graphic* graphic = nullptr;
    Canvas* canvas = nullptr;  // the canvas whose layer and order apply
    int sortingLayer = 0;      // SortingLayers index
    int sortingOrder = 0;
    int drawIndex = 0;  // position in drawing order (higher: drawn later)
    Vec2 screenPosition;
};

class UiHitTester {
public:
    // Screen points are pixels, origin bottom-left, y up.
    static void RaycastAll(Vec2 screenPoint, std::vector<UiHit>& out);
    static std::optional<UiHit> RaycastFirst(Vec2 screenPoint);
    // Root canvases in scene order (the order the scene renderer draws them).
    static std::vector<Canvas*> CanvasesInSceneOrder();
};

}  // namespace engine
