/*
 * Edits one line of UTF-8 text held in value, with the caret kept as a byte offset into it. Typed
 * text and keys arrive through OnTextInput and OnKeyDown and act only while the field is focused;
 * each edit there ends in Changed, which restarts the blink, updates the label and raises
 * onValueChanged. OnSelect starts the focus and EndEdit ends it, and the two pair SDL's text input
 * on and off. LateUpdate then copies the text to the label again and places the caret image.
 */
#include "engine/ui/InputField.h"

#include <SDL.h>

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Time.h"
#include "engine/render/TextRenderer.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Utf8.h"

namespace engine {

namespace {
// Steps over whole characters, so the cut cannot split a multi-byte one: a limit of 2 on "éab"
// stops after byte 3. A limit of 0 or less returns everything.
std::string Truncate(const std::string& s, int limit) {
    if (limit <= 0) return s;
    size_t i = 0;
    for (int n = 0; n < limit && i < s.size(); ++n) i = utf8::Next(s, i);
    return s.substr(0, i);
}
}  // namespace

void InputField::SetTextWithoutNotify(const std::string& t) {
    value = Truncate(utf8::Sanitize(t), characterLimit);
    // A shorter text must not leave the caret past its end, where string insert and substr throw.
    if (caretByte > value.size()) caretByte = value.size();
    Refresh();
}

void InputField::SetText(const std::string& t) {
    const std::string old = value;
    SetTextWithoutNotify(t);
    // Compared after sanitizing and cutting, so input that comes down to the present text raises
    // nothing.
    if (value != old) onValueChanged.Invoke(value);
}

void InputField::MoveCaretTo(size_t b) {
    if (b > value.size()) b = value.size();
    // Snap back to the start of the character that holds the byte.
    size_t i = 0;
    while (i < value.size() && utf8::Next(value, i) <= b) i = utf8::Next(value, i);
    caretByte = i;
    // The visible half of the blink comes first, so restarting it shows the caret at once after a
    // move.
    blinkStart = Time::unscaledTime();
    Refresh();
}

bool InputField::IsCaretVisible() const {
    if (!focused) return false;
    // Also keeps a rate of zero out of the division below.
    if (caretBlinkRate <= 0.0f) return true;
    const double period = 1.0 / caretBlinkRate;
    // At 0.85 blinks per second the period is about 1.18 s, and the caret shows for the first 0.59
    // s of it.
    const double t = std::fmod(Time::unscaledTime() - blinkStart, period);
    return t < period * 0.5;
}

void InputField::ActivateInputField() {
    if (EventSystem::current)
        EventSystem::current->SetSelected(node());
    else
        OnSelect();
}

void InputField::DeactivateInputField() { EndEdit(false); }

void InputField::OnSelect() {
    if (focused || !IsInteractable()) return;
    focused = true;
    caretByte = value.size();
    blinkStart = Time::unscaledTime();
    SDL_StartTextInput();
    Refresh();
}

void InputField::OnDeselect() { EndEdit(false); }

void InputField::EndEdit(bool submit) {
    if (!focused) return;
    // Cleared before the selection is dropped: if that leads back to OnDeselect, the nested call
    // returns at the check above and onEndEdit is raised once.
    focused = false;
    SDL_StopTextInput();
    if (EventSystem::current && EventSystem::current->currentSelected() == node())
        EventSystem::current->SetSelected(nullptr);
    Refresh();
    onEndEdit.Invoke(value);
    if (submit) onSubmit.Invoke(value);
}

void InputField::Insert(const std::string& utf8in) {
    std::string add = utf8::Sanitize(utf8in);
    if (characterLimit > 0) {
        // Counted in characters, not bytes: with a limit of 10 and 8 present, a paste of 5 keeps
        // 2. Room can be 0 or negative, and Truncate would read that as "no limit", hence the test
        // on the next line.
        const int room = characterLimit - static_cast<int>(utf8::CodePointCount(value));
        add = room > 0 ? Truncate(add, room) : std::string{};
    }
    if (add.empty()) return;
    value.insert(caretByte, add);
    caretByte += add.size();
    Changed();
}

void InputField::Changed() {
    blinkStart = Time::unscaledTime();
    Refresh();
    onValueChanged.Invoke(value);
}

void InputField::OnTextInput(const std::string& s) {
    if (!focused || !IsInteractable()) return;
    Insert(s);
}

void InputField::OnKeyDown(SDL_Keycode key, uint16_t modifiers) {
    if (!focused) return;
    // Ctrl+V and Shift+Insert paste the clipboard's text at the caret (line breaks dropped).
    if ((key == SDLK_v && (modifiers & KMOD_CTRL)) ||
        (key == SDLK_INSERT && (modifiers & KMOD_SHIFT))) {
        if (!IsInteractable() || !SDL_HasClipboardText()) return;
        if (char* text = SDL_GetClipboardText()) {
            Insert(text);
            // SDL hands out an allocated copy that the caller must release with SDL_free.
            SDL_free(text);
        }
        return;
    }
    switch (key) {
        case SDLK_BACKSPACE:
            if (caretByte > 0) {
                const size_t start = utf8::Previous(value, caretByte);
                value.erase(start, caretByte - start);
                // Moved before Changed, so handlers of onValueChanged already see the caret at its
                // new place.
                caretByte = start;
                Changed();
            }
            break;
        case SDLK_DELETE:
            if (caretByte < value.size()) {
                value.erase(caretByte, utf8::Next(value, caretByte) - caretByte);
                Changed();
            }
            break;
        case SDLK_LEFT:
            MoveCaretTo(utf8::Previous(value, caretByte));
            break;
        case SDLK_RIGHT:
            MoveCaretTo(utf8::Next(value, caretByte));
            break;
        case SDLK_HOME:
            MoveCaretTo(0);
            break;
        case SDLK_END:
            MoveCaretTo(value.size());
            break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            EndEdit(true);
            break;
        case SDLK_ESCAPE:
            EndEdit(false);
            break;
        default:
            break;
    }
}

void InputField::Refresh() {
    if (textComponent) {
        // Typed markup must appear as plain characters, not as formatting.
        textComponent->richText = false;
        textComponent->text = value;
    }
    if (placeholder) placeholder->SetEnabled(value.empty() && !focused);
}

void InputField::LateUpdate() {
    Selectable::LateUpdate();
    // Repeated here so that a label or placeholder assigned after the text was set still shows the
    // right state.
    Refresh();
    if (!caret) return;
    const bool show = IsCaretVisible();
    caret->SetEnabled(show);
    if (!show || !textComponent) return;
    // Stays 0 when measuring throws, which puts the caret at the label's left edge.
    float x = 0.0f;
    try {
        TextStyle st;
        st.size = static_cast<int>(textComponent->fontSize);
        st.bold = textComponent->bold;
        st.font = textComponent->font;
        x = TextRenderer::Measure(value.substr(0, caretByte), st).x;
    } catch (const std::exception&) {
    }
    const Rect tr = textComponent->rectTransform()->rect();
    const Vec3 world =
        textComponent->node()->TransformPoint({tr.x + x, tr.y + tr.height * 0.5f, 0});
    Node* cn = caret->node();
    // The caret may hang under a different parent than the label, so the point goes through world
    // space into the caret's parent space. Its own z is kept.
    const Vec3 local = cn->parent() ? cn->parent()->InverseTransformPoint(world) : world;
    cn->SetLocalPosition({local.x, local.y, cn->localPosition().z});
}

ENGINE_REGISTER_COMPONENT(InputField);

void InputField::Describe(Fields<InputField>& f) {
    f.Include<Selectable>()
        .Field("textComponent", &InputField::textComponent)
        .Field("placeholder", &InputField::placeholder)
        .Field("caret", &InputField::caret)
        .Field("characterLimit", &InputField::characterLimit)
        .Field("caretBlinkRate", &InputField::caretBlinkRate)
        .Custom("text", [](InputField& i, const FieldValue& v) {
            // Loading goes through the quiet setter, so the initial text raises no onValueChanged.
            i.SetTextWithoutNotify(v.As<std::string>());
        });
}

}  // namespace engine
