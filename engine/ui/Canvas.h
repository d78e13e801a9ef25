#pragma once
// The root of a screen-space UI tree. Everything under it is laid out in canvas units and drawn
// as an overlay over the world cameras' image, sorted among canvases by sorting layer (by name,
// from the project's list) and order in layer.
//
// Canvas units and screen pixels: the root canvas's RectTransform covers the whole screen; its
// size is the screen size divided by the scale factor (from a CanvasScaler on the same node, else
// 1). World coordinates of UI nodes are screen pixels, origin bottom-left, y up.
//
// A canvas below another one is part of its parent's tree; with overrideSorting it draws and hit
// tests with its own layer and order.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Vector.h"

namespace engine {

template <class C>
class Fields;

class RectTransform;

class Canvas final : public Component {
public:
    std::string sortingLayerName = "Default";
    int sortingOrder = 0;
    bool overrideSorting = false;  // nested canvases only
    // Root canvases only: a strip of this many screen pixels at the bottom edge is left out, so
    // the canvas covers the screen above it (an advert banner sits in the strip). 0: none.
    float bottomInsetPixels = 0.0f;

    // Screen size in pixels: the Screen's frame, unless overridden here (tests, tools; a zero
    // size returns to the Screen).
    static void SetScreenSize(Vec2 pixels);
    static Vec2 screenSize();

    bool isRootCanvas() const;
    Canvas* rootCanvas();
    int sortingLayerIndex() const;
    float scaleFactor() const;
    RectTransform* rectTransform() const;

    // The canvas whose layer and order apply to `node`: the nearest enclosing canvas that is a
    // root or overrides sorting. Null when the node is not under any canvas.
    static Canvas* SortingCanvasOf(const Node* node);
    // Root canvases that are active and enabled, in the order they were enabled.
    static const std::vector<Canvas*>& RootCanvases();

    // Lays out every root canvas now: screen fit and dirty layout groups.
    static void ForceUpdateCanvases();
    void UpdateLayout();

    static void Describe(Fields<Canvas>& f);

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

private:
    void FitToScreen();
};

}  // namespace engine
