/*
 * Adds a text label to the icon button: Awake does the base lookups before its own, and SetText
 * runs Awake itself when it is called early.
 */
#include "app/ui/toolbar/TextButtonScript.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/ui/Label.h"

using namespace engine;

ENGINE_REGISTER_COMPONENT(TextButtonScript);

void TextButtonScript::Awake() {
    ButtonScript::Awake();
    if (Node* n = node()->Find("Text")) text = n->GetComponent<Label>();
}

void TextButtonScript::SetText(std::string value) {
    if (!IsAwake()) Awake();
    if (text) text->SetText(std::move(value));
}

Label* TextButtonScript::GetText() const { return text.get(); }
