#pragma once
// Draws the graphic's mesh four more times behind it, shifted diagonally by effectDistance in the
// effect colour: a thin outline around text and shapes.
#include "engine/core/Component.h"
#include "engine/math/Color.h"
#include "engine/math/Vector.h"
#include "engine/ui/UiMesh.h"

namespace engine {

template <class C>
class Fields;

class Outline final : public Component, public IMeshModifier {
public:
    Color effectColor{0.0f, 0.0f, 0.0f, 0.5f};
    Vec2 effectDistance{1.0f, -1.0f};  // canvas units
    bool useGraphicAlpha = true;       // multiply the effect alpha by each vertex's alpha

    void ModifyMesh(UiMesh& mesh) override;

    static void Describe(Fields<Outline>& f);
};

}  // namespace engine
