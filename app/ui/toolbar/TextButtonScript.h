#pragma once
// A button with a rich-text label at child "Text" besides its icon.
#include <string>

#include "app/ui/toolbar/ButtonScript.h"

namespace engine {
class Label;
}

class TextButtonScript final : public ButtonScript {
public:
    void SetText(std::string value);
    engine::Label* GetText() const;  // null without a "Text" child

protected:
    void Awake() override;

private:
    engine::Ref<engine::Label> text;
};
