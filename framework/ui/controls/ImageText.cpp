/*
 * Turns a text into code points and shows the picture of each one on a child image. Awake finds
 * the template image, builds the character map, makes the spare copies and draws once. After that
 * Update compares text with textInImages and calls Draw on a difference, so a changed text shows
 * at the next Update unless Draw is called directly.
 */
#include "framework/ui/controls/ImageText.h"

#include <stdexcept>

#include "engine/assets/ComponentRegistry.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace Wendor {

ENGINE_REGISTER_COMPONENT(ImageText);

namespace {

// Code points of a UTF-8 text; a byte that starts no valid sequence stands for itself.
std::vector<char32_t> CodePoints(const std::string& s) {
    std::vector<char32_t> out;
    size_t i = 0;
    while (i < s.size()) {
        const auto lead = static_cast<unsigned char>(s[i]);
        // The high bits of the first byte tell how many continuation bytes follow.
        size_t extra = lead < 0x80           ? 0
                       : (lead >> 5) == 0x6  ? 1
                       : (lead >> 4) == 0xE  ? 2
                       : (lead >> 3) == 0x1E ? 3
                                             : 0;
        // Keeps the payload bits of the first byte. For the bytes C3 A9, extra is 1 and the mask
        // 0x1F, so cp starts as 3; the loop then makes 3 * 64 + 0x29 = 233, which is U+00E9.
        char32_t cp = extra ? lead & (0x3F >> extra) : lead;
        // A sequence cut off by the end of the text is rejected before its missing bytes are read.
        bool valid = i + extra < s.size();
        for (size_t k = 1; valid && k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(s[i + k]);
            valid = (next & 0xC0) == 0x80;
            cp = (cp << 6) | (next & 0x3F);
        }
        if (!valid) {
            cp = lead;
            extra = 0;
        }
        out.push_back(cp);
        i += 1 + extra;
    }
    return out;
}

}  // namespace

void ImageText::Describe(engine::Fields<ImageText>& f) {
    f.Field("text", &ImageText::text)
        .Field("numCachedImages", &ImageText::numCachedImages)
        .Field("chars", &ImageText::chars);
}

void ImageText::Awake() {
    for (int i = 0; i < node()->childCount() && images.empty(); ++i)
        if (auto* image = node()->GetChild(i)->GetComponent<engine::Image>())
            images.emplace_back(image);
    if (images.empty())
        throw std::logic_error("ImageText on '" + node()->Path() + "' has no image child");
    for (const auto& c : chars) {
        const auto cps = CodePoints(c.character);
        // Rejects an empty string as well as a letter followed by a separate combining accent,
        // which is two code points.
        if (cps.size() != 1)
            throw std::invalid_argument("ImageText: '" + c.character + "' is not one character");
        // emplace keeps the first picture if a character is listed twice.
        charToSprite.emplace(cps[0], c.sprite);
    }
    while (static_cast<int>(images.size()) < numCachedImages) AddCopy();
    Draw();
}

engine::Image* ImageText::AddCopy() {
    engine::Image* original = images.front().get();
    engine::Node* source = original->node();
    engine::Node* copy = engine::Node::Create(source->name(), node());
    copy->SetLocalPosition(source->localPosition());
    copy->SetLocalRotation(source->localRotation());
    copy->SetLocalScale(source->localScale());
    const engine::RectTransform* from = engine::RectTransform::Of(source);
    engine::RectTransform* to = engine::RectTransform::Of(copy);
    to->SetAnchors(from->anchorMin(), from->anchorMax());
    to->SetPivot(from->pivot());
    to->SetSizeDelta(from->sizeDelta());
    to->SetAnchoredPosition(from->anchoredPosition());
    auto* image = copy->AddComponent<engine::Image>();
    image->color = original->color;
    image->raycastTarget = original->raycastTarget;
    image->sprite = original->sprite;
    image->preserveAspect = original->preserveAspect;
    images.emplace_back(image);
    return image;
}

void ImageText::Draw() {
    const auto cps = CodePoints(text);
    // All characters are checked before an image is touched, so a text that fails leaves the
    // previous picture whole.
    for (char32_t cp : cps)
        if (!charToSprite.count(cp))
            throw std::invalid_argument("ImageText on '" + node()->Path() +
                                        "': no picture for a character of '" + text + "'");
    while (images.size() < cps.size()) AddCopy();
    for (size_t i = 0; i < images.size(); ++i) {
        engine::Image* image = images[i].get();
        if (!image) continue;
        if (i >= cps.size()) {
            // Surplus images are hidden, not destroyed, and serve again when the text grows.
            image->node()->SetActive(false);
            continue;
        }
        image->node()->SetActive(true);
        image->sprite = charToSprite[cps[i]];
        // Read after the sprite is assigned, so each image takes the size of its own character.
        const engine::Vec2 natural = image->PreferredSize();
        engine::RectTransform* rt = engine::RectTransform::Of(image->node());
        rt->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Horizontal, natural.x);
        rt->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Vertical, natural.y);
    }
    // Reached only on success; after an exception the texts still differ and the next Update tries
    // again.
    textInImages = text;
    drawn = true;
}

void ImageText::Update() {
    if (!drawn || text != textInImages) Draw();
}

}  // namespace Wendor
