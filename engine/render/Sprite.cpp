/*
 * Makes sprites and works out the rectangles needed to draw them. Both Create overloads end in the
 * one that takes a region, which checks its arguments before it allocates the sprite. Find splits
 * a full name and hands the halves to FromSheet, which returns the sprite a SpriteSheet already
 * built, so lookups share one object while the sheet stays cached. localBounds and uvRect compute
 * their answers from the stored region on each call.
 */
#include "engine/render/Sprite.h"

#include <stdexcept>

#include "engine/render/SpriteSheet.h"
#include "engine/render/Texture.h"

namespace engine {

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> texture, Rect rect, Vec2 pivot,
                                       float pixelsPerUnit, std::string name) {
    if (!texture) throw std::invalid_argument("Sprite::Create: no texture");
    // Written as a negated comparison so that NaN is refused along with zero and negatives.
    if (!(pixelsPerUnit > 0.0f))
        throw std::invalid_argument("Sprite::Create: pixelsPerUnit must be above 0");
    if (rect.width <= 0.0f || rect.height <= 0.0f)
        throw std::invalid_argument("Sprite::Create: empty region");
    if (texture->isLoaded() &&
        (rect.x < 0 || rect.y < 0 || rect.xMax() > static_cast<float>(texture->width()) ||
         rect.yMax() > static_cast<float>(texture->height())))
        throw std::invalid_argument("Sprite::Create: region outside the " +
                                    std::to_string(texture->width()) + "x" +
                                    std::to_string(texture->height()) + " texture");
    // The constructor is private, so std::make_shared could not call it.
    auto s = std::shared_ptr<Sprite>(new Sprite());
    s->tex = std::move(texture);
    s->region = rect;
    s->pivotPoint = pivot;
    s->ppu = pixelsPerUnit;
    // Reads the name through s->tex because texture has been moved from by now.
    s->spriteName = name.empty() ? s->tex->name() : std::move(name);
    return s;
}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> texture, Vec2 pivot,
                                       float pixelsPerUnit) {
    if (!texture) throw std::invalid_argument("Sprite::Create: no texture");
    if (!texture->isLoaded())
        throw std::invalid_argument("Sprite::Create: the texture's size is not known yet (" +
                                    texture->name() + ")");
    return Create(texture,
                  Rect{0, 0, static_cast<float>(texture->width()),
                       static_cast<float>(texture->height())},
                  pivot, pixelsPerUnit);
}

std::shared_ptr<Sprite> Sprite::FromSheet(const std::string& sheetJson, const std::string& name) {
    auto sheet = SpriteSheet::Get(sheetJson);
    auto s = sheet->GetSprite(name);
    if (!s) {
        // Tells a container, which exists without a sprite, from an id the sheet lacks.
        if (sheet->FindPart(name))
            throw std::runtime_error("Sprite: part \"" + name + "\" of " + sheetJson +
                                     " has no picture");
        throw std::runtime_error("Sprite: no part \"" + name + "\" in " + sheetJson);
    }
    return s;
}

std::shared_ptr<Sprite> Sprite::Find(const std::string& fullName) {
    const size_t hash = fullName.find('#');
    // Both halves must be non-empty: "Helium#" has its hash at 6 and size 7, so it is refused.
    if (hash == std::string::npos || hash == 0 || hash + 1 == fullName.size())
        throw std::invalid_argument("Sprite::Find: \"" + fullName +
                                    "\" is not of the form sheet#part");
    return FromSheet("sprites/" + fullName.substr(0, hash) + ".json", fullName.substr(hash + 1));
}

Rect Sprite::localBounds() const {
    const Vec2 s = size();
    // A 200x100 region at 100 pixels per unit with pivot (0.5, 0) gives x -1, y 0, width 2, height
    // 1.
    return {-pivotPoint.x * s.x, -pivotPoint.y * s.y, s.x, s.y};
}

Rect Sprite::uvRect() const {
    // Also keeps the divisions below from dividing by zero.
    if (!tex || tex->width() <= 0 || tex->height() <= 0) return {0, 0, 1, 1};
    const float w = static_cast<float>(tex->width()), h = static_cast<float>(tex->height());
    return {region.x / w, region.y / h, region.width / w, region.height / h};
}

}  // namespace engine
