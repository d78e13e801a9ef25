#pragma once
// One character of an image text and the picture that draws it.
#include <memory>
#include <string>

#include "engine/assets/FieldReader.h"
#include "framework/ui/controls/SpriteField.h"

namespace Wendor {

struct UiSpriteCharacter {
    std::string character;                   // one character (UTF-8)
    std::shared_ptr<engine::Sprite> sprite;  // "sheet#part" when authored

    static void Describe(engine::Fields<UiSpriteCharacter>& f) {
        f.Field("character", &UiSpriteCharacter::character)
            .Custom("sprite", [](UiSpriteCharacter& c, const engine::FieldValue& v) {
                c.sprite = ReadSpriteField(v);
            });
    }
};

}  // namespace Wendor
