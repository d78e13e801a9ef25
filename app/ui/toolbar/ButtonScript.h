#pragma once
// A plain icon button: the button on the node and the icon image at child "Icon", which is
// always sized to its picture's natural size.
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Button;
class Image;
class RectTransform;
class Sprite;
}  // namespace engine

class ButtonScript : public engine::Component {
public:
    // Sets the icon's picture and resizes the icon to the picture's natural size.
    void SetIcon(std::shared_ptr<engine::Sprite> picture);

    engine::Image* GetIcon() const;     // null without an "Icon" child
    engine::Button* GetButton() const;  // null without a button
    engine::RectTransform* GetRectTransform() const;

protected:
    void Awake() override;

private:
    void FitIconToPicture();

    engine::Ref<engine::Image> icon;
    engine::Ref<engine::Button> button;
    engine::Ref<engine::RectTransform> rectTransform;
};
