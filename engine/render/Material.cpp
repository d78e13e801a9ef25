/*
 * Turns JSON material files into shared read-only objects and picks the texture drawn under a
 * material. The asset kind's decode step reads the text and hands it to Parse, which fills the
 * fields listed in Describe.
 */
#include "engine/render/Material.h"

#include <nlohmann/json.hpp>

#include "engine/assets/FieldReader.h"
#include "engine/assets/NodeDesc.h"
#include "engine/render/Texture.h"

namespace engine {

void Material::Describe(Fields<Material>& f) {
    f.Field("name", &Material::name)
        .Field("fill", &Material::fill,
               {{"Picture", Fill::Picture}, {"Silhouette", Fill::Silhouette}})
        .Field("color", &Material::color);
}

std::shared_ptr<const Material> Material::Parse(std::string_view json, std::string file) {
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(json);
    } catch (const nlohmann::json::parse_error& e) {
        // Rethrown as AssetError, so callers meet one error type and the message names the file.
        throw AssetError(file, "", "", "", std::string("not JSON: ") + e.what());
    }
    auto m = std::make_shared<Material>();
    FieldContext ctx(file, "", "Material", nullptr);
    detail::ReadObject(*m, j, ctx);
    return m;
}

Assets::Kind<Material> Material::AssetKind() {
    Assets::Kind<Material> k;
    k.name = "material";
    k.extensions = {".json"};
    k.decode = [](const AssetSource& s) {
        return Parse(ReadTextFile(s.file, s.displayName), s.displayName);
    };
    return k;
}

const Texture* Material::TextureFor(const Material* material, const Texture* texture) {
    // A null texture is passed through before Silhouette could be called on it.
    if (!material || material->fill == Fill::Picture || !texture) return texture;
    return texture->Silhouette();
}

}  // namespace engine
