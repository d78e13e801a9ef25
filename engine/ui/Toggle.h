#pragma once
// An on/off control (a check box): a tap flips it; its graphic (the check mark) shows only while
// it is on. In a ToggleGroup at most one toggle is on.
#include "engine/core/Event.h"
#include "engine/ui/Selectable.h"

namespace engine {

template <class C>
class Fields;

class ToggleGroup;

class Toggle final : public Selectable, public IPointerClickHandler {
public:
    Ref<Graphic> graphic;  // the check mark
    Event<bool> onValueChanged;

    bool isOn() const { return on; }
    void SetIsOn(bool value);  // raises onValueChanged when it changes
    void SetIsOnWithoutNotify(bool value);
    ToggleGroup* group() const { return toggleGroup; }
    void SetGroup(ToggleGroup* g);

    // Authored fields: the Selectable ones, graphic, isOn, and "group" (the node path of a
    // ToggleGroup).
    static void Describe(Fields<Toggle>& f);

    void OnPointerClick(PointerEventData& e) override;
    ~Toggle() override { SetGroup(nullptr); }

private:
    friend class ToggleGroup;
    void Set(bool value, bool notify);
    void ShowGraphic();
    bool on = false;
    ToggleGroup* toggleGroup = nullptr;
};

class ToggleGroup final : public Component {
public:
    bool allowSwitchOff = false;  // all toggles may be off

    bool AnyTogglesOn() const;
    Toggle* ActiveToggle() const;
    void SetAllTogglesOff();

    ~ToggleGroup() override;

    static void Describe(Fields<ToggleGroup>& f);  // allowSwitchOff

private:
    friend class Toggle;
    void NotifyToggleOn(Toggle* t);
    std::vector<Toggle*> toggles;
};

}  // namespace engine
