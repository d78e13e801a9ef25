#pragma once
// Reads an authored picture: a sprite name of the form "sheet#part", or null for none. A name
// that finds no sprite fails the read with the reason, so the file's error names the field.
#include <exception>
#include <memory>
#include <string>

#include "engine/assets/FieldReader.h"
#include "engine/render/Sprite.h"

namespace Wendor {

inline std::shared_ptr<engine::Sprite> ReadSpriteField(const engine::FieldValue& v) {
    if (v.json().is_null()) return nullptr;
    const auto name = v.As<std::string>();
    std::shared_ptr<engine::Sprite> sprite;
    try {
        sprite = engine::Sprite::Find(name);
    } catch (const std::exception& e) {
        v.Fail(e.what());
    }
    if (!sprite) v.Fail("no sprite named '" + name + "'");
    return sprite;
}

}  // namespace Wendor
