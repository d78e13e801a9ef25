/*
 * Turns the text of a JSON theme file into a shared, read-only table of colour pairs. The asset
 * kind's decoder reads the file and hands its text to Parse, which fills the table through the
 * described fields and rejects an empty list.
 */
#include "app/characters/themes/ColorGradientTable.h"

#include <nlohmann/json.hpp>

#include "engine/assets/FieldReader.h"
#include "engine/assets/NodeDesc.h"

void ColorGradientTable::Describe(engine::Fields<ColorGradientTable>& f) {
    f.Field("firstIndex", &ColorGradientTable::firstIndex)
        .Field("colorGradients", &ColorGradientTable::colorGradients);
}

std::shared_ptr<const ColorGradientTable> ColorGradientTable::Parse(std::string_view json,
                                                                    std::string file) {
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(json);
    } catch (const nlohmann::json::parse_error& e) {
        // Translated so that malformed JSON reaches the caller as the same error type as other
        // asset failures, with the file named.
        throw engine::AssetError(file, std::string("not JSON: ") + e.what());
    }
    auto table = std::make_shared<ColorGradientTable>();
    engine::FieldContext ctx(file, "", "ColorGradientTable", nullptr);
    engine::detail::ReadObject(*table, j, ctx);
    if (table->colorGradients.empty()) {
        // The scope makes the failure message point at this field.
        engine::FieldContext::Scope scope(ctx, "colorGradients");
        ctx.Fail("the list of colour pairs is empty");
    }
    return table;
}

engine::Assets::Kind<ColorGradientTable> ColorGradientTable::AssetKind() {
    engine::Assets::Kind<ColorGradientTable> k;
    k.name = "colour table";
    k.extensions = {".json"};
    k.decode = [](const engine::AssetSource& s) {
        return Parse(engine::ReadTextFile(s.file, s.displayName), s.displayName);
    };
    return k;
}
