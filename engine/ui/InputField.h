#pragma once
// A one-line text entry. A press on it takes the keyboard focus (SDL text input starts); typed
// text goes in at the caret, Backspace and Delete remove whole characters, Left, Right, Home and
// End move the caret by characters, Ctrl+V pastes; Enter confirms (onEndEdit, then onSubmit) and
// Escape or a press elsewhere ends editing (onEndEdit only). The placeholder shows while the text
// is empty.
#include <string>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/ui/Selectable.h"

namespace engine {

template <class C>
class Fields;

class Graphic;
class Image;
class Label;

class InputField final : public Selectable, public ISelectHandler, public ITextInputHandler {
public:
    Ref<Label> textComponent;      // shows the text
    Ref<Graphic> placeholder;      // shown while the text is empty
    Ref<Image> caret;              // optional: a thin image placed and blinked at the caret
    int characterLimit = 0;        // in characters; 0: no limit
    float caretBlinkRate = 0.85f;  // blinks per second; 0: always on

    Event<const std::string&> onValueChanged;
    Event<const std::string&> onEndEdit;
    Event<const std::string&> onSubmit;

    const std::string& text() const { return value; }
    // Replaces the text (cut to the limit); raises onValueChanged when it changes.
    void SetText(const std::string& text);
    void SetTextWithoutNotify(const std::string& text);
    size_t caretPosition() const { return caretByte; }  // byte offset, on a character boundary
    void MoveCaretTo(size_t byteOffset);
    bool isFocused() const { return focused; }
    bool IsCaretVisible() const;

    void ActivateInputField();    // takes the focus
    void DeactivateInputField();  // ends editing

    void OnSelect() override;
    void OnDeselect() override;
    void OnTextInput(const std::string& utf8) override;
    void OnKeyDown(SDL_Keycode key, uint16_t modifiers) override;

    // Authored fields: the Selectable ones, textComponent, placeholder, caret, characterLimit,
    // caretBlinkRate and the initial "text".
    static void Describe(Fields<InputField>& f);

protected:
    void LateUpdate() override;

private:
    void Insert(const std::string& utf8);
    void EndEdit(bool submit);
    void Changed();
    void Refresh();
    std::string value;
    size_t caretByte = 0;
    bool focused = false;
    double blinkStart = 0.0;
};

}  // namespace engine
