#pragma once
// Turns pointer input into UI events: enter and exit as the pointer moves over elements, down, up
// and click, begin drag, drag and end drag; keyboard focus for input fields.
//
// Feeding it: whoever reads input calls ProcessPointer once per pointer change, with screen
// pixels (origin bottom-left, y up), or hands SDL events to HandleSdlEvent, which converts window
// coordinates itself. Both run the handlers synchronously.
//
// Rules: the press goes to the first down handler (or, failing that, click handler) from the hit
// node upwards. A click fires on release when the click handler under the pointer is the one that
// took the press. Moving a pressed pointer by dragThreshold starts a drag on the first drag
// handler upwards; when that is not the pressed element, the press is cancelled (it gets its up
// event, and no click), so dragging a list does not tap its rows. A finger's release also exits
// what it was over; the mouse keeps hovering.
#include <SDL_events.h>

#include <map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/ui/PointerEventData.h"

namespace engine {

template <class C>
class Fields;

class Display;

enum class PointerAction { Down, Up, Move, Cancel };

class EventSystem final : public Component {
public:
    static inline EventSystem* current = nullptr;  // the last enabled one
    static constexpr double DOUBLE_CLICK_SECS = 0.3;
    float dragThreshold = 10.0f;  // pixels
    // Listen to the open Display's SDL events (mouse, fingers, wheel, text, keys) while enabled,
    // so the UI works in a window with nothing else set up. Turn off when an input layer feeds
    // ProcessPointer itself, or events would arrive twice. Read when the component is enabled.
    bool listenToDisplay = true;

    void ProcessPointer(int pointerId, Vec2 screenPosition, PointerAction action);
    void ProcessScroll(int pointerId, Vec2 screenPosition, Vec2 scrollDelta);
    // Mouse, finger, wheel, text and key events. True when the event was meant for the UI (a
    // pointer over a UI element or a key while something is selected).
    bool HandleSdlEvent(const SDL_Event& e);

    // Keyboard focus.
    Node* currentSelected() const { return selected.get(); }
    void SetSelected(Node* node);

    // The record of a pointer, or null when it has never been seen.
    const PointerEventData* GetPointer(int pointerId) const;
    bool IsPointerOverUi(int pointerId = PointerEventData::MOUSE) const;

    static void Describe(Fields<EventSystem>& f);  // dragThreshold, listenToDisplay

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void UpdateHover(PointerEventData& p, Node* over);
    Vec2 WindowToScreen(uint32_t windowId, float x, float y) const;

    std::map<int, PointerEventData> pointers;
    std::map<int, std::vector<Ref<Node>>>
        hovered;  // per pointer: the nodes it is over, deepest first
    Ref<Node> selected;
    Ref<EventSystem> previous;
    EventHandle displayListener = 0;
    Display* listenedDisplay = nullptr;
};

// Finds handlers: the first node from `start` upwards with a live handler of type I.
template <class I>
Node* FindEventHandler(Node* start) {
    for (Node* n = start; n; n = n->parent()) {
        if (!n->activeInHierarchy()) continue;
        for (auto& c : n->components())
            if (dynamic_cast<I*>(c.get()) && c->enabled() && !c->IsDestroyRequested()) return n;
    }
    return nullptr;
}

// Calls fn on every live handler of type I on the node; false when there was none.
template <class I, class F>
bool ExecuteEvent(Node* n, F&& fn) {
    if (!n || !n->activeInHierarchy()) return false;
    std::vector<I*> found;
    for (auto& c : n->components())
        if (auto* h = dynamic_cast<I*>(c.get()); h && c->enabled() && !c->IsDestroyRequested())
            found.push_back(h);
    const ObjectId id = n->id();
    for (I* h : found) {
        if (!Object::Find(id)) break;  // a handler destroyed the node at once
        fn(*h);
    }
    return !found.empty();
}

}  // namespace engine
