#pragma once
// Base of every drawn UI element: a colour, whether it can be hit, and the mesh it draws. Once a
// frame the scene renderer calls Submit; the graphic then builds its mesh (PopulateMesh), lets
// the node's mesh modifiers (Outline) change it, multiplies in the canvas groups' alpha, clips it
// to the rect masks above and submits it as a screen-space item on its canvas's layer and order.
// A graphic outside any canvas draws nothing.
#include <memory>
#include <optional>

#include "engine/math/Color.h"
#include "engine/render/RenderQueue.h"
#include "engine/render/Renderer.h"
#include "engine/ui/UiMesh.h"

namespace engine {

template <class C>
class Fields;

class Canvas;
class Material;
class RectTransform;

class Graphic : public Renderer {
public:
    Color color = Color::White();
    bool raycastTarget = true;
    // Multiplies every vertex colour when drawn; set by controls for their state tint, so that
    // `color` stays what was authored.
    Color tint = Color::White();
    // How the pictures are painted (see Material.h); null: as they are.
    std::shared_ptr<const Material> material;

    RectTransform* rectTransform() const;
    Canvas* canvas() const;

    // True when the screen point (pixels, y up) lies on this graphic. The hit tester checks
    // activity, masks and groups itself; this tells only the graphic's own shape.
    virtual bool Raycast(Vec2 screenPoint) const;
    // Natural size for layout groups and size fitters (0: none).
    virtual Vec2 PreferredSize() const { return {}; }

    static void Describe(Fields<Graphic>& f);  // color, raycastTarget, material

    void Submit(RenderQueue& queue) override;
    // The mesh as it will be drawn, with modifiers applied, in local space (tests, benchmarks).
    const UiMesh& BuildMesh();

    // Local space (canvas units, y up) to screen pixels (origin top-left, y down).
    static Mat4 ScreenPixelMatrix(const Node* node);

protected:
    void Awake() override;
    virtual void PopulateMesh(UiMesh& mesh) = 0;

private:
    UiMesh mesh;
};

}  // namespace engine
