/*
 * Keeps one record per pointer id and turns each change of position or button into handler calls
 * on UI nodes. HandleSdlEvent translates SDL events and passes them to ProcessPointer or
 * ProcessScroll. ProcessPointer hit-tests the new position, updates hover, then runs the press,
 * drag or release step. The press step stores which nodes took the press and the drag, and later
 * moves and releases act on those stored nodes instead of searching again. Text and keys bypass
 * the pointer records and go to the selected node, which a press may change.
 */
#include "engine/ui/EventSystem.h"

#include <SDL.h>

#include <algorithm>

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Time.h"
#include "engine/platform/Display.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventInterfaces.h"

namespace engine {

void EventSystem::OnEnable() {
    // Enabling the system that is already current must not record it as its own predecessor, or
    // OnDisable would hand control back to the system being disabled.
    if (current != this) previous = current;
    current = this;
    if (listenToDisplay && Display::Current()) {
        // The display is remembered with the listener so that OnDisable can tell whether the
        // subscription still belongs to the open display.
        listenedDisplay = Display::Current();
        displayListener =
            listenedDisplay->OnSdlEvent.Add([this](const SDL_Event& e) { HandleSdlEvent(e); });
    }
}

void EventSystem::OnDisable() {
    // The stored raw pointer is compared with the current display before it is dereferenced. If
    // the display was closed or replaced in the meantime, the listener is just forgotten.
    if (displayListener && listenedDisplay && Display::Current() == listenedDisplay)
        listenedDisplay->OnSdlEvent.Remove(displayListener);
    displayListener = 0;
    listenedDisplay = nullptr;
    if (current == this) current = previous.get();
}

const PointerEventData* EventSystem::GetPointer(int pointerId) const {
    auto it = pointers.find(pointerId);
    return it == pointers.end() ? nullptr : &it->second;
}

bool EventSystem::IsPointerOverUi(int pointerId) const {
    const PointerEventData* p = GetPointer(pointerId);
    return p && p->pointerCurrentRaycast.has_value();
}

void EventSystem::SetSelected(Node* n) {
    // Selecting the same node again sends nothing, so repeated presses on a focused field don't
    // make it lose and regain focus.
    if (selected.get() == n) return;
    Node* old = selected.get();
    // Assigned before the callbacks, so a handler that reads currentSelected() already sees the
    // new node. The old node hears OnDeselect before the new one hears OnSelect, and null just
    // clears the focus.
    selected = n;
    if (old) ExecuteEvent<ISelectHandler>(old, [](ISelectHandler& h) { h.OnDeselect(); });
    if (n) ExecuteEvent<ISelectHandler>(n, [](ISelectHandler& h) { h.OnSelect(); });
}

// Compares the old and new chains of nodes from the hit node up to the root. Moving from A to its
// sibling B under P changes [A, P] to [B, P]: A exits, B enters and P hears nothing.
void EventSystem::UpdateHover(PointerEventData& p, Node* over) {
    std::vector<Ref<Node>> now;
    for (Node* n = over; n; n = n->parent()) now.emplace_back(n);
    auto& was = hovered[p.pointerId];
    auto contains = [](const std::vector<Ref<Node>>& list, const Ref<Node>& n) {
        return std::find(list.begin(), list.end(), n) != list.end();
    };
    // The old chain is copied and the new one stored before any handler runs, so a handler that
    // feeds in further pointer input finds the hover state already up to date and cannot alter the
    // list being walked.
    const auto old = was;
    was = now;
    p.pointerEnter = over;
    for (const Ref<Node>& n : old)  // deepest first
        if (n && !contains(now, n))
            ExecuteEvent<IPointerExitHandler>(n.get(), [&](auto& h) { h.OnPointerExit(p); });
    for (const Ref<Node>& n : now)
        if (n && !contains(old, n))
            ExecuteEvent<IPointerEnterHandler>(n.get(), [&](auto& h) { h.OnPointerEnter(p); });
}

void EventSystem::ProcessPointer(int id, Vec2 pos, PointerAction action) {
    auto [it, fresh] = pointers.try_emplace(id);
    // A std::map keeps this reference valid when a handler brings in another pointer id and so
    // inserts a new record.
    PointerEventData& p = it->second;
    p.pointerId = id;
    // A pointer seen for the first time has no earlier position, so its delta is zero, not a jump
    // from the origin.
    p.delta = fresh ? Vec2{} : pos - p.position;
    p.position = pos;
    p.scrollDelta = {};
    p.pointerCurrentRaycast = UiHitTester::RaycastFirst(pos);
    Node* over = p.pointerCurrentRaycast ? p.pointerCurrentRaycast->node.get() : nullptr;
    const bool touch = id != PointerEventData::MOUSE;

    switch (action) {
        case PointerAction::Down: {
            // A second Down without an Up closes the earlier press first, so its handlers still
            // get their up and end-drag events, but no click.
            if (p.pressed) ProcessPointer(id, pos, PointerAction::Cancel);
            UpdateHover(p, over);
            p.pressed = true;
            p.pressPosition = pos;
            p.delta = {};
            p.eligibleForClick = true;
            p.dragging = false;
            p.pointerPressRaycast = p.pointerCurrentRaycast;
            p.rawPointerPress = over;

            // Pressing where no node upwards handles selection gives null here, which clears the
            // keyboard focus.
            Node* focus = FindEventHandler<ISelectHandler>(over);
            SetSelected(focus);

            Node* press = FindEventHandler<IPointerDownHandler>(over);
            if (!press) press = FindEventHandler<IPointerClickHandler>(over);
            // Presses on the same element within DOUBLE_CLICK_SECS count up (double taps).
            const double t = Time::unscaledTime();
            // The time is measured from the previous press, not from the first of the series.
            // Presses on one element at 1.0, 1.2 and 1.4 seconds count 1, 2, 3, and one at 1.8
            // starts again at 1.
            const bool again =
                press && p.lastPressId == press->id() && t - p.lastPressTime < DOUBLE_CLICK_SECS;
            p.clickCount = again ? p.clickCount + 1 : 1;
            p.lastPressTime = t;
            p.lastPressId = press ? press->id() : 0;
            p.pointerPress = press;
            // Looked up separately from the press, so a button inside a draggable list can take
            // the press while the list is the drag candidate.
            p.pointerDrag = FindEventHandler<IDragHandler>(over);
            ExecuteEvent<IPointerDownHandler>(press, [&](auto& h) { h.OnPointerDown(p); });
            break;
        }
        case PointerAction::Move: {
            // A finger that isn't pressed doesn't hover, while the mouse does so with or without a
            // button down.
            if (!touch || p.pressed) UpdateHover(p, over);
            if (!p.pressed || !p.pointerDrag) break;
            if (!p.dragging) {
                // Measured from the press position, not the last move, so slow movement adds up.
                // With a threshold of 10, a press at (100, 100) becomes a drag at (106, 108),
                // exactly 10 pixels away, but not at (106, 107).
                const Vec2 moved = pos - p.pressPosition;
                if (moved.Length() < dragThreshold) break;
                p.dragging = true;
                ExecuteEvent<IBeginDragHandler>(p.pointerDrag.get(),
                                                [&](auto& h) { h.OnBeginDrag(p); });
                if (p.pointerPress && p.pointerPress.get() != p.pointerDrag.get()) {
                    ExecuteEvent<IPointerUpHandler>(p.pointerPress.get(),
                                                    [&](auto& h) { h.OnPointerUp(p); });
                    p.pointerPress = nullptr;
                }
                // Cleared even when one node takes both press and drag. That node keeps its press
                // and gets its up event on release, but no click.
                p.eligibleForClick = false;
            }
            ExecuteEvent<IDragHandler>(p.pointerDrag.get(), [&](auto& h) { h.OnDrag(p); });
            break;
        }
        case PointerAction::Up:
        case PointerAction::Cancel: {
            // A release without a press, such as one following a Cancel, sends no events.
            if (!p.pressed) break;
            Node* press = p.pointerPress.get();
            ExecuteEvent<IPointerUpHandler>(press, [&](auto& h) { h.OnPointerUp(p); });
            // The handler is searched again from the node now under the pointer, so pressing a
            // button's label and releasing over its icon still clicks the button.
            if (action == PointerAction::Up && press && p.eligibleForClick &&
                FindEventHandler<IPointerClickHandler>(over) == press)
                ExecuteEvent<IPointerClickHandler>(press, [&](auto& h) { h.OnPointerClick(p); });
            if (p.dragging && p.pointerDrag)
                ExecuteEvent<IEndDragHandler>(p.pointerDrag.get(),
                                              [&](auto& h) { h.OnEndDrag(p); });
            // The record is reset after the up, click and end-drag calls, so those handlers can
            // still read the press and drag state.
            p.pressed = false;
            p.dragging = false;
            p.eligibleForClick = false;
            p.pointerPress = nullptr;
            p.pointerDrag = nullptr;
            UpdateHover(p, touch ? nullptr : over);
            break;
        }
    }
}

void EventSystem::ProcessScroll(int id, Vec2 pos, Vec2 scrollDelta) {
    // The Move refreshes the hit and the hover for this position. It also zeroes scrollDelta, so
    // the delta has to be stored afterwards.
    ProcessPointer(id, pos, PointerAction::Move);
    PointerEventData& p = pointers[id];
    p.scrollDelta = scrollDelta;
    Node* over = p.pointerCurrentRaycast ? p.pointerCurrentRaycast->node.get() : nullptr;
    ExecuteEvent<IScrollHandler>(FindEventHandler<IScrollHandler>(over),
                                 [&](auto& h) { h.OnScroll(p); });
}

// Scales window units to frame pixels and flips y. In an 800x600 window with a 1600x1200 frame,
// (100, 50) becomes (200, 1100). An unknown window or one without size keeps a scale of 1.
Vec2 EventSystem::WindowToScreen(uint32_t windowId, float x, float y) const {
    // Window coordinates (y down) may differ from the frame's pixels on high-density displays.
    const Vec2 screen = Canvas::screenSize();
    float sx = 1.0f, sy = 1.0f;
    if (SDL_Window* w = SDL_GetWindowFromID(windowId)) {
        int ww = 0, wh = 0;
        SDL_GetWindowSize(w, &ww, &wh);
        if (ww > 0 && wh > 0) {
            sx = screen.x / static_cast<float>(ww);
            sy = screen.y / static_cast<float>(wh);
        }
    }
    return {x * sx, screen.y - y * sy};
}

bool EventSystem::HandleSdlEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // SDL can synthesize mouse events from touches. They are skipped because the finger
            // cases below handle the same touch, which would otherwise press twice.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT)
                return false;
            const Vec2 p = WindowToScreen(e.button.windowID, static_cast<float>(e.button.x),
                                          static_cast<float>(e.button.y));
            ProcessPointer(PointerEventData::MOUSE, p,
                           e.type == SDL_MOUSEBUTTONDOWN ? PointerAction::Down : PointerAction::Up);
            return IsPointerOverUi(PointerEventData::MOUSE);
        }
        case SDL_MOUSEMOTION: {
            if (e.motion.which == SDL_TOUCH_MOUSEID) return false;
            const Vec2 p = WindowToScreen(e.motion.windowID, static_cast<float>(e.motion.x),
                                          static_cast<float>(e.motion.y));
            ProcessPointer(PointerEventData::MOUSE, p, PointerAction::Move);
            return IsPointerOverUi(PointerEventData::MOUSE);
        }
        case SDL_MOUSEWHEEL: {
            if (e.wheel.which == SDL_TOUCH_MOUSEID) return false;
            // The wheel scrolls at the last known mouse position, so it is ignored until a mouse
            // button or motion event has created the record.
            const PointerEventData* m = GetPointer(PointerEventData::MOUSE);
            if (!m) return false;
            ProcessScroll(PointerEventData::MOUSE, m->position,
                          {static_cast<float>(e.wheel.x), static_cast<float>(e.wheel.y)});
            return IsPointerOverUi(PointerEventData::MOUSE);
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: {
            const Vec2 s = Canvas::screenSize();
            // SDL gives finger positions as fractions of the window with y down. On a 1600x1200
            // frame, (0.25, 0.25) becomes (400, 900).
            const Vec2 p{e.tfinger.x * s.x, s.y - e.tfinger.y * s.y};
            // SDL finger ids are 64-bit. The mask keeps the low 31 bits, so the map key is never
            // negative.
            const int id = static_cast<int>(e.tfinger.fingerId & 0x7fffffff);
            const PointerAction a = e.type == SDL_FINGERDOWN ? PointerAction::Down
                                    : e.type == SDL_FINGERUP ? PointerAction::Up
                                                             : PointerAction::Move;
            ProcessPointer(id, p, a);
            return IsPointerOverUi(id);
        }
        case SDL_TEXTINPUT: {
            Node* s = selected.get();
            if (!s) return false;
            const std::string text = e.text.text;
            // True when the selected node has a live text handler, so a selected node without one
            // leaves the event to others.
            return ExecuteEvent<ITextInputHandler>(s, [&](auto& h) { h.OnTextInput(text); });
        }
        case SDL_KEYDOWN: {
            Node* s = selected.get();
            if (!s) return false;
            return ExecuteEvent<ITextInputHandler>(
                s, [&](auto& h) { h.OnKeyDown(e.key.keysym.sym, e.key.keysym.mod); });
        }
        default:
            return false;
    }
}

ENGINE_REGISTER_COMPONENT(EventSystem);

void EventSystem::Describe(Fields<EventSystem>& f) {
    f.Field("dragThreshold", &EventSystem::dragThreshold)
        .Field("listenToDisplay", &EventSystem::listenToDisplay);
}

}  // namespace engine
