#pragma once
// Draws a short text as a row of pictures, one image per character (digits of a counter, a
// time). The node's first child with an image is the template: further images are copies of it,
// made as children of the node with the same local layout (a layout group on the node lines them
// up). On creation there are numCachedImages of them; a longer text makes more.
//
// Each frame the images are redrawn when `text` changed. Every character of the text must have
// a picture in `chars`: a missing one is a std::invalid_argument.
#include <map>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "framework/ui/controls/UiSpriteCharacter.h"

namespace engine {
template <class C>
class Fields;
class Image;
}  // namespace engine

namespace Wendor {

class ImageText final : public engine::Component {
public:
    std::string text;                      // authored; change it to redraw
    int numCachedImages = 5;               // authored
    std::vector<UiSpriteCharacter> chars;  // authored; each character once

    void SetText(std::string value) { text = std::move(value); }
    const std::string& GetTextInImages() const { return textInImages; }
    // Draws `text` now.
    void Draw();
    // The images, the template first (active ones show the text).
    const std::vector<engine::Ref<engine::Image>>& GetImages() const { return images; }

    static void Describe(engine::Fields<ImageText>& f);

protected:
    void Awake() override;
    void Update() override;

private:
    engine::Image* AddCopy();

    std::map<char32_t, std::shared_ptr<engine::Sprite>> charToSprite;
    std::vector<engine::Ref<engine::Image>> images;
    std::string textInImages;
    bool drawn = false;
};

}  // namespace Wendor
