#pragma once
// The background themes as data: a file below the content roots ("themes/Backgrounds.json")
// holding the colour pairs the background themer chooses from.
//
//   {"firstIndex": 0,
//    "colorGradients": [{"color1": "#FFE9B8", "color2": "#F59E4C"}, ...]}
//
// color1 is the colour at the centre of the screen, color2 the colour at its edge (the one the
// characters and themed buttons take). The list must not be empty.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/characters/themes/BackgroundSpriteThemer.h"
#include "engine/assets/Assets.h"

class ColorGradientTable {
public:
    int firstIndex = 0;
    std::vector<BackgroundSpriteThemer::ColorGradient> colorGradients;

    static void Describe(engine::Fields<ColorGradientTable>& f);

    // Parses a table's text; `file` names it in messages. Throws AssetError (also for an empty
    // list).
    static std::shared_ptr<const ColorGradientTable> Parse(std::string_view json, std::string file);
    static engine::Assets::Kind<ColorGradientTable> AssetKind();
};
