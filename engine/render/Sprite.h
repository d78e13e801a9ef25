#pragma once
// A region of a texture placed in the world: which pixels, where its pivot is, and how many of
// its pixels make one world unit.
//
//   rect          the region, in texture pixels from the texture's top-left corner
//   pivot         normalized within the region: (0, 0) bottom-left, (0.5, 0.5) centre,
//                 (1, 1) top-right; the node's position lands on it
//   pixelsPerUnit region pixels per world unit: the sprite is rect / pixelsPerUnit units large
//
// Sprites from the art pipeline's sheets are found by "<sheet>#<part>", e.g.
// "characters/Helium#mouth_3" (see SpriteSheet.h). Sprites are shared (shared_ptr) and
// immutable once made.
#include <memory>
#include <string>

#include "engine/math/Vector.h"
#include "engine/render/RenderQueue.h"

namespace engine {

class Texture;

class Sprite {
public:
    static constexpr float DEFAULT_PIXELS_PER_UNIT = 100.0f;

    // The whole texture (or a region of it). Throws std::invalid_argument for a null texture, a
    // region outside the texture (once its size is known), or pixelsPerUnit <= 0.
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture, Rect rect,
                                          Vec2 pivot = {0.5f, 0.5f},
                                          float pixelsPerUnit = DEFAULT_PIXELS_PER_UNIT,
                                          std::string name = "");
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture,
                                          Vec2 pivot = {0.5f, 0.5f},
                                          float pixelsPerUnit = DEFAULT_PIXELS_PER_UNIT);

    // A sprite of a generated sheet: `sheetJson` is the sheet file (a path, or relative to the
    // content roots like "sprites/characters/Helium.json"), `name` the part's id ("mouth_3").
    // Throws std::runtime_error when the sheet cannot be read or has no such part.
    static std::shared_ptr<Sprite> FromSheet(const std::string& sheetJson, const std::string& name);
    // "characters/Helium#mouth_3": the sheet "sprites/characters/Helium.json", part "mouth_3".
    static std::shared_ptr<Sprite> Find(const std::string& fullName);

    const std::shared_ptr<Texture>& texture() const { return tex; }
    Rect rect() const { return region; }
    Vec2 pivot() const { return pivotPoint; }
    float pixelsPerUnit() const { return ppu; }
    const std::string& name() const { return spriteName; }

    // Size in world units, and the local rectangle around the pivot (what a renderer draws).
    Vec2 size() const { return {region.width / ppu, region.height / ppu}; }
    Rect localBounds() const;
    // The region in 0..1 texture coordinates (top-left origin); the whole texture while its size
    // is still unknown (an async load in flight).
    Rect uvRect() const;

private:
    Sprite() = default;
    std::shared_ptr<Texture> tex;
    Rect region;
    Vec2 pivotPoint{0.5f, 0.5f};
    float ppu = DEFAULT_PIXELS_PER_UNIT;
    std::string spriteName;
};

}  // namespace engine
