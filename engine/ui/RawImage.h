#pragma once
// A texture shown as it is, for example what a camera renders into a target texture.
#include <memory>

#include "engine/ui/Graphic.h"

namespace engine {

template <class C>
class Fields;

class Texture;

class RawImage final : public Graphic {
public:
    std::shared_ptr<Texture> texture;
    Rect uvRect{0, 0, 1, 1};  // part of the texture shown (0..1, top-left origin)

    Vec2 PreferredSize() const override;

    // Authored fields: the Graphic ones; "texture" (a PNG's resource path), or "cameraTexture"
    // (the node path of a camera whose render texture it shows); "uvRect" [x, y, width, height].
    static void Describe(Fields<RawImage>& f);

protected:
    void PopulateMesh(UiMesh& mesh) override;
};

}  // namespace engine
