/*
 * Converts authored JSON fields into the values that cameras and sprite renderers hold. The two
 * Describe methods bind field names to members, and use the readers above them where a name must
 * be looked up or a resource loaded. A reader reports bad input through the field's own Fail, so
 * the message carries the place in the file, and exceptions from loading are turned into the same
 * kind of failure.
 */
#include "engine/render/RenderComponents.h"

#include <exception>
#include <string>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/ContentRoots.h"
#include "engine/assets/FieldReader.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/SortingLayers.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"

namespace engine {

namespace {

std::string KnownLayers() {
    std::string list;
    for (const auto& n : SortingLayers::Names()) list += (list.empty() ? "" : ", ") + n;
    return list;
}

// A layer name must be one of the project's: a typo would otherwise draw on "Default" unnoticed.
int LayerIndexOf(const FieldValue& v, const std::string& name) {
    const auto index = SortingLayers::Find(name);
    if (!index) v.Fail("no sorting layer '" + name + "' (layers: " + KnownLayers() + ")");
    // Dereferencing relies on Fail not returning for an unknown name.
    return *index;
}

// "targetTexture": {"width": W, "height": H}, or null for the screen.
std::shared_ptr<Texture> ReadRenderTarget(const FieldValue& v) {
    const nlohmann::json& j = v.json();
    if (j.is_null()) return nullptr;
    // The size test also rejects extra keys, so a misspelt third entry is reported instead of
    // ignored.
    if (!j.is_object() || !j.contains("width") || !j.contains("height") || j.size() != 2)
        v.Fail("expected {\"width\": W, \"height\": H} or null");
    FieldContext& ctx = v.context();
    int size[2] = {};
    const char* keys[2] = {"width", "height"};
    for (int i = 0; i < 2; ++i) {
        // Adds the key to the context while this pass of the loop runs, so an error points at
        // "width" or "height" and not just at the whole object.
        FieldContext::Scope scope(ctx, keys[i]);
        size[i] = detail::Integer<int>(j[keys[i]], ctx);
        // Both ends are allowed: 1 and 4096 pass, 0 and 4097 fail. The check runs before any
        // texture is created.
        if (size[i] < 1 || size[i] > 4096) ctx.Fail("expected 1 to 4096 pixels");
    }
    try {
        return Texture::CreateRenderTarget(size[0], size[1]);
    } catch (const std::exception& e) {
        v.Fail(std::string("cannot make the render texture: ") + e.what());
    }
}

}  // namespace

std::shared_ptr<Sprite> ReadSpriteField(const FieldValue& v) {
    if (v.json().is_null()) return nullptr;
    const std::string name = v.As<std::string>();
    // An empty name means no sprite, the same as null, and never reaches the lookup.
    if (name.empty()) return nullptr;
    try {
        return Sprite::Find(name);
    } catch (const std::exception& e) {
        v.Fail("cannot find the sprite '" + name + "': " + e.what());
    }
}

std::vector<std::shared_ptr<Sprite>> ReadSpriteListField(const FieldValue& v) {
    const nlohmann::json& j = v.json();
    if (!j.is_array())
        v.Fail(std::string("expected a list of sprite names (got ") + j.type_name() + ")");
    std::vector<std::shared_ptr<Sprite>> out;
    out.reserve(j.size());
    FieldContext& ctx = v.context();
    for (size_t i = 0; i < j.size(); ++i) {
        FieldContext::Scope scope(ctx, "[" + std::to_string(i) + "]");
        // A null or empty entry is stored as a null pointer, not skipped, so positions in the
        // result match those in the file.
        out.push_back(ReadSpriteField(FieldValue(j[i], ctx)));
    }
    return out;
}

std::shared_ptr<Texture> ReadTextureField(const FieldValue& v) {
    if (v.json().is_null()) return nullptr;
    const std::string path = v.As<std::string>();
    if (path.empty()) return nullptr;
    auto file = ContentRoots::Resolve(path);
    // The path is tried as written first, then with ".png". If "textures/Checker" is missing or is
    // a folder, "textures/Checker.png" is looked up instead.
    if (!file || !std::filesystem::is_regular_file(*file))
        file = ContentRoots::Resolve(path + ".png");
    if (!file) v.Fail("no image '" + path + "' in the content roots");
    try {
        return Texture::Load(file->string());
    } catch (const std::exception& e) {
        v.Fail("cannot load the image '" + path + "': " + e.what());
    }
}

ENGINE_REGISTER_COMPONENT(Camera);
ENGINE_REGISTER_COMPONENT(SpriteRenderer);

void Camera::Describe(Fields<Camera>& f) {
    f.Field("orthographicSize", &Camera::orthographicSize)
        .Field("nearClipPlane", &Camera::nearClipPlane)
        .Field("farClipPlane", &Camera::farClipPlane)
        .Field("depth", &Camera::depth)
        .Field("backgroundColor", &Camera::backgroundColor)
        .Field("clearFlags", &Camera::clearFlags,
               {{"SolidColor", ClearFlags::SolidColor}, {"Nothing", ClearFlags::Nothing}})
        .Field("cullingMask", &Camera::cullingMask)
        .Custom("cullingLayers",
                [](Camera& c, const FieldValue& v) {
                    // Starts from no layers, so the list replaces the mask instead of adding to
                    // it: layers 0 and 2 give 5, and an empty list hides every layer. It writes
                    // the same member as "cullingMask".
                    uint32_t mask = 0;
                    for (const auto& name : v.As<std::vector<std::string>>())
                        mask |= 1u << LayerIndexOf(v, name);
                    // Assigned only after every name was found, so a failing name leaves the
                    // camera's mask as it was.
                    c.cullingMask = mask;
                })
        .Custom("targetTexture",
                [](Camera& c, const FieldValue& v) { c.targetTexture = ReadRenderTarget(v); })
        .Field("isMainCamera", &Camera::isMainCamera);
}

void SpriteRenderer::Describe(Fields<SpriteRenderer>& f) {
    f.Custom("sprite",
             [](SpriteRenderer& r, const FieldValue& v) { r.sprite = ReadSpriteField(v); })
        .Field("color", &SpriteRenderer::color)
        .Field("flipX", &SpriteRenderer::flipX)
        .Field("flipY", &SpriteRenderer::flipY)
        .Custom("sortingLayerName",
                [](SpriteRenderer& r, const FieldValue& v) {
                    const std::string name = v.As<std::string>();
                    // Called only for its check; the index is dropped because the renderer is
                    // given the name.
                    LayerIndexOf(v, name);
                    r.SetSortingLayerName(name);
                })
        .Field("sortingOrder", &SpriteRenderer::sortingOrder)
        .Field("material", &SpriteRenderer::material);
}

}  // namespace engine
