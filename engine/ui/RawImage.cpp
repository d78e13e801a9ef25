#include "engine/ui/RawImage.h"

#include "engine/render/Texture.h"
#include "engine/ui/RectTransform.h"

namespace engine {

Vec2 RawImage::PreferredSize() const {
    if (!texture) return {};
    return {texture->width() * uvRect.width, texture->height() * uvRect.height};
}

void RawImage::PopulateMesh(UiMesh& mesh) {
    mesh.AddQuad(texture.get(), rectTransform()->rect(), uvRect, color);
}

}  // namespace engine
