/*
 * Switches toggles on and off and lets a group hold one choice. Changes to the on flag go through
 * Toggle::Set, which updates the graphic, has the group switch the others off and then raises the
 * event. Toggle and group point at each other with plain pointers, so SetGroup edits both sides
 * and each destructor clears the other's link.
 */
#include "engine/ui/Toggle.h"

#include <algorithm>

#include "engine/assets/ComponentRegistry.h"
#include "engine/ui/Graphic.h"

namespace engine {

void Toggle::SetIsOn(bool value) { Set(value, true); }
void Toggle::SetIsOnWithoutNotify(bool value) { Set(value, false); }

void Toggle::Set(bool value, bool notify) {
    // The last toggle on in a group without switch-off stays on.
    if (!value && on && toggleGroup && !toggleGroup->allowSwitchOff &&
        toggleGroup->ActiveToggle() == this)
        value = true;
    // Also reached when the value was forced back to on. The graphic is refreshed even so, since
    // its enabled state may not match yet.
    if (value == on) {
        ShowGraphic();
        return;
    }
    on = value;
    ShowGraphic();
    if (on && toggleGroup) toggleGroup->NotifyToggleOn(this);
    if (notify) onValueChanged.Invoke(on);
}

void Toggle::ShowGraphic() {
    if (graphic) graphic->SetEnabled(on);
}

void Toggle::SetGroup(ToggleGroup* g) {
    // Leaving first means that joining the same group again makes no duplicate entry.
    if (toggleGroup) std::erase(toggleGroup->toggles, this);
    toggleGroup = g;
    if (g) {
        g->toggles.push_back(this);
        // A toggle that joins while on switches the earlier members off.
        if (on) g->NotifyToggleOn(this);
    }
}

void Toggle::OnPointerClick(PointerEventData&) {
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    SetIsOn(!on);
}

bool ToggleGroup::AnyTogglesOn() const { return ActiveToggle() != nullptr; }

Toggle* ToggleGroup::ActiveToggle() const {
    for (Toggle* t : toggles)
        if (t->isOn()) return t;
    return nullptr;
}

void ToggleGroup::SetAllTogglesOff() {
    // Lifted during the loop because Set would otherwise keep the last toggle on.
    const bool keep = allowSwitchOff;
    allowSwitchOff = true;
    // Walks a copy, since a listener may move a toggle to another group and so edit toggles.
    for (Toggle* t : std::vector<Toggle*>(toggles)) t->SetIsOn(false);
    allowSwitchOff = keep;
}

ToggleGroup::~ToggleGroup() {
    // Cuts the link so that a toggle outliving the group does not reach into it from its own
    // destructor.
    for (Toggle* t : std::vector<Toggle*>(toggles)) t->toggleGroup = nullptr;
    toggles.clear();
}

// Runs when the new toggle is already on. ActiveToggle may still return the earlier one, and Set
// would refuse to switch that off unless allowSwitchOff is raised for the loop.
void ToggleGroup::NotifyToggleOn(Toggle* on) {
    const bool keep = allowSwitchOff;
    allowSwitchOff = true;
    for (Toggle* t : std::vector<Toggle*>(toggles))
        if (t != on) t->SetIsOn(false);
    allowSwitchOff = keep;
}

ENGINE_REGISTER_COMPONENT(Toggle);

void Toggle::Describe(Fields<Toggle>& f) {
    f.Include<Selectable>()
        .Field("graphic", &Toggle::graphic)
        .Custom("isOn",
                [](Toggle& t, const FieldValue& v) { t.SetIsOnWithoutNotify(v.As<bool>()); })
        .Custom("group", [](Toggle& t, const FieldValue& v) {
            const std::string path = v.json().is_null() ? std::string() : v.As<std::string>();
            if (path.empty()) return t.SetGroup(nullptr);
            Toggle* toggle = &t;
            // Holds a plain pointer, so the toggle must still exist when this runs. It returns a
            // message if the node has no ToggleGroup, otherwise an empty string.
            v.context().Defer(path, [toggle](Node* n) -> std::string {
                auto* g = n->GetComponent<ToggleGroup>();
                if (!g) return "node '" + n->Path() + "' has no ToggleGroup";
                toggle->SetGroup(g);
                return {};
            });
        });
}

ENGINE_REGISTER_COMPONENT(ToggleGroup);

void ToggleGroup::Describe(Fields<ToggleGroup>& f) {
    f.Field("allowSwitchOff", &ToggleGroup::allowSwitchOff);
}

}  // namespace engine
