/*
 * Shows one texture as a single quad over the element's rect. The texture is either read directly
 * or taken from a camera on another node, and that second way is deferred until the node can be
 * looked up.
 */
#include "engine/ui/RawImage.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/Texture.h"
#include "engine/ui/RectTransform.h"

namespace engine {

Vec2 RawImage::PreferredSize() const {
    if (!texture) return {};
    // A 200 by 100 texture with a uvRect 0.5 wide and 1 high prefers 100 by 100.
    return {texture->width() * uvRect.width, texture->height() * uvRect.height};
}

void RawImage::PopulateMesh(UiMesh& mesh) {
    mesh.AddQuad(texture.get(), rectTransform()->rect(), uvRect, color);
}

ENGINE_REGISTER_COMPONENT(RawImage);

void RawImage::Describe(Fields<RawImage>& f) {
    f.Include<Graphic>()
        .Custom("texture",
                [](RawImage& r, const FieldValue& v) { r.texture = ReadTextureField(v); })
        .Custom("cameraTexture",
                [](RawImage& r, const FieldValue& v) {
                    // A null or empty path leaves the texture as it is.
                    if (v.json().is_null()) return;
                    const std::string path = v.As<std::string>();
                    if (path.empty()) return;
                    // The camera may come later in the file: take its texture once all is built.
                    RawImage* image = &r;
                    // The lambda keeps a plain pointer, so the component must still exist when it
                    // runs. It returns an error text, or an empty string on success. The texture
                    // is fetched once: a target given to the camera later is not followed.
                    v.context().Defer(path, [image](Node* n) -> std::string {
                        const Camera* camera = n->GetComponent<Camera>();
                        if (!camera) return "node '" + n->Path() + "' has no Camera";
                        if (!camera->targetTexture)
                            return "the camera on '" + n->Path() + "' has no targetTexture";
                        image->texture = camera->targetTexture;
                        return {};
                    });
                })
        .Custom("uvRect", [](RawImage& r, const FieldValue& v) {
            const Vec4 u = v.As<Vec4>();
            r.uvRect = {u.x, u.y, u.z, u.w};
        });
}

}  // namespace engine
