#pragma once
// Scene fields of the render components (Camera, SpriteRenderer) and the readers they share with
// the UI graphics that show sprites and textures. RenderComponents.cpp also registers the render
// components by name; a program that links the engine as a static library keeps those
// registrations as soon as it uses one of the readers below (the UI images do).
#include <memory>
#include <vector>

namespace engine {

class FieldValue;
class Sprite;
class Texture;

// "<sheet>#<part>" ("characters/Helium#mouth_3"), or null or "" for none. A missing sheet or
// part fails the field with the reason.
std::shared_ptr<Sprite> ReadSpriteField(const FieldValue& value);
// A list of those: ["characters/Drunk#bubble_1", ...]; the failing entry is named by its index.
std::vector<std::shared_ptr<Sprite>> ReadSpriteListField(const FieldValue& value);

// A resource path of a PNG below the content roots ("textures/Checker", ".png" optional), or
// null or "" for none. Needs an open Display (textures live on its renderer).
std::shared_ptr<Texture> ReadTextureField(const FieldValue& value);

}  // namespace engine
