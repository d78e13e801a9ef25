#pragma once
// A control that runs its click listeners when tapped (pressed and released on it) while it is
// interactable.
#include "engine/core/Event.h"
#include "engine/ui/Selectable.h"

namespace engine {

template <class C>
class Fields;

class Button final : public Selectable, public IPointerClickHandler {
public:
    Event<> onClick;

    void OnPointerClick(PointerEventData& e) override;
    // Clicks from code (keyboard, tests of screens), under the same interactable rule.
    void Press();

    static void Describe(Fields<Button>& f);
};

}  // namespace engine
