/*
 * Turns SDL events and injected input into per-frame state that game code polls, and into pointer,
 * key and text calls for the UI. Both sources append to one queue. Latch, run by a system in the
 * world's Input phase, clears last frame's one-frame values, applies the queue in order, rebuilds
 * the touch list and calls the UI last. Touches, buttons and keys therefore hold still between two
 * latches. The shared State serves one world at a time, and queries read as empty once that world
 * is gone or no longer current.
 */
#include "engine/input/Input.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <set>
#include <stdexcept>
#include <utility>

#include "engine/core/Event.h"
#include "engine/core/World.h"
#include "engine/platform/Display.h"
#include "engine/platform/Screen.h"
#include "engine/ui/EventInterfaces.h"
#include "engine/ui/EventSystem.h"

namespace engine {

namespace {

// One event waiting for the next latch; kind decides which of the other fields count.
struct Queued {
    enum class Kind {
        Finger,
        MouseButton,
        MouseMove,
        MouseWheel,
        Key,
        Text,
        Composition,
        CancelAll,
        DropFile
    };
    Kind kind = Kind::Finger;
    int id = 0;  // finger id, mouse button or scancode
    // In screen pixels with y up, except for the wheel, where it is the amount scrolled.
    Vec2 pos;
    TouchAction action = TouchAction::Down;
    bool down = false;
    bool repeat = false;
    SDL_Keycode sym = SDLK_UNKNOWN;
    uint16_t mod = 0;
    // Typed text, the composition or the path of a dropped file, by kind.
    std::string text;
};

// A finger lives from its Down until the latch after the frame that reported its end. Its end is
// never reported in the frame that reports Began, so a quick tap is visible for two frames.
struct Finger {
    int id = 0;
    Vec2 pos, previous;
    bool began = false;
    TouchPhase finished = TouchPhase::Began;  // Ended or Canceled once done; Began: still down
    TouchPhase heldOver = TouchPhase::Began;  // an end that waits for the next frame
    bool done() const { return finished != TouchPhase::Began; }
    bool ending() const { return done() || heldOver != TouchPhase::Began; }
};

// What the UI is told, after the frame's state is complete.
struct UiAction {
    enum class Kind { Pointer, Key, Text };
    Kind kind = Kind::Pointer;
    int pointerId = PointerEventData::MOUSE;
    Vec2 pos;
    PointerAction action = PointerAction::Move;
    SDL_Keycode sym = SDLK_UNKNOWN;
    uint16_t mod = 0;
    std::string text;
};

struct State {
    World* world = nullptr;
    // The world's address alone cannot tell a destroyed world from a new one made in the same
    // place.
    std::weak_ptr<int> worldAlive;  // expires with the world's latch system
    Display* display = nullptr;
    EventHandle displayHandle = 0;
    std::vector<Queued> queue;

    // held lasts from press to release; down and up last one frame and may both be set in it.
    bool held[Input::MOUSE_BUTTONS] = {};
    bool down[Input::MOUSE_BUTTONS] = {};
    bool up[Input::MOUSE_BUTTONS] = {};
    Vec2 mousePos, mousePrevious;
    Vec2 wheel;  // this frame's scrolling
    bool mouseSeen = false;
    // An emulated touch still owes its Ended, because press and release fell in one frame.
    bool mouseTouchEndNext = false;

    std::vector<Finger> fingers;
    std::vector<Touch> touches;

    // Scancodes. keysHeld lasts until the release, the other two for one frame.
    std::set<int> keysHeld, keysDown, keysUp;
    std::string composition;
    std::vector<std::string> dropped;  // this frame's files dropped on the window
    bool emulate = true;

    ~State() {
        // Only the display that is still open can be unsubscribed from.
        if (display && Display::Current() == display && displayHandle)
            display->OnSdlEvent.Remove(displayHandle);
    }
};

std::shared_ptr<State>& Current() {
    static std::shared_ptr<State> s;
    return s;
}

// Queries come through here and so go quiet when another world is current. Feeding and Latch use
// Current() directly, so events still queue up meanwhile.
State* Live() {
    auto& s = Current();
    // A destroyed world's input (a new world may reuse its address) reads as nothing.
    if (!s || s->worldAlive.expired() || s->world != World::Current()) return nullptr;
    return s.get();
}

void Queue(Queued q) {
    // Before the first Install there is no state and the event is dropped.
    if (State* s = Current().get()) s->queue.push_back(std::move(q));
}

Vec2 WindowToScreen(uint32_t windowId, float x, float y) {
    // Window coordinates (y down) may differ from the frame's pixels on high-density displays.
    const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    float sx = 1.0f, sy = 1.0f;
    if (SDL_Window* win = SDL_GetWindowFromID(windowId)) {
        int ww = 0, wh = 0;
        SDL_GetWindowSize(win, &ww, &wh);
        if (ww > 0 && wh > 0) {
            sx = w / static_cast<float>(ww);
            sy = h / static_cast<float>(wh);
        }
    }
    // With a 400x300 window and an 800x600 screen both scales are 2, so the window point (100, 50)
    // becomes (200, 500). If the window is unknown or has no size the scales stay 1.
    return {x * sx, h - y * sy};
}

int MouseButtonIndex(uint8_t sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT:
            return 0;
        case SDL_BUTTON_RIGHT:
            return 1;
        case SDL_BUTTON_MIDDLE:
            return 2;
        default:
            // Apply still takes the mouse position from such an event but changes no button.
            return -1;
    }
}

struct KeyInfo {
    const char* name;
    KeyCode key;
    SDL_Keycode sym;
};
// Names must be lower case, because KeyFromName lowers its input before comparing. A key may have
// several names; SymOf takes the first row that has the key.
constexpr KeyInfo KEYS[] = {
    {"back", KeyCode::Escape, SDLK_ESCAPE},
    {"escape", KeyCode::Escape, SDLK_ESCAPE},
    {"return", KeyCode::Return, SDLK_RETURN},
    {"enter", KeyCode::Return, SDLK_RETURN},
    {"backspace", KeyCode::Backspace, SDLK_BACKSPACE},
    {"delete", KeyCode::Delete, SDLK_DELETE},
    {"tab", KeyCode::Tab, SDLK_TAB},
    {"space", KeyCode::Space, SDLK_SPACE},
    {"left", KeyCode::Left, SDLK_LEFT},
    {"right", KeyCode::Right, SDLK_RIGHT},
    {"up", KeyCode::Up, SDLK_UP},
    {"down", KeyCode::Down, SDLK_DOWN},
    {"home", KeyCode::Home, SDLK_HOME},
    {"end", KeyCode::End, SDLK_END},
};

SDL_Keycode SymOf(KeyCode key) {
    for (const KeyInfo& k : KEYS)
        if (k.key == key) return k.sym;
    return SDLK_UNKNOWN;
}

Finger* FindFinger(State& s, int id) {
    // A finger whose end is pending no longer counts as down. If finger 3 goes up and down again
    // within a frame, the second down starts a new entry, and the touch list shows id 3 twice: one
    // Ended, one Began.
    for (Finger& f : s.fingers)
        if (f.id == id && !f.ending()) return &f;
    return nullptr;
}

// Down and Up in frame 1 report Began there with the end held over; the latch of frame 2 moves it
// to finished, which reports Ended; the latch of frame 3 removes the finger.
void EndFinger(Finger& f, TouchPhase how) {
    if (f.began)
        f.heldOver = how;  // it still reports Began in this frame
    else
        f.finished = how;
}

// Changes the state for one event and notes in ui what the UI is to hear once the whole queue is
// in. An event that changes nothing, such as the release of a button that is not held, returns
// early and tells the UI nothing.
void Apply(State& s, const Queued& q, std::vector<UiAction>& ui) {
    using K = Queued::Kind;
    switch (q.kind) {
        case K::Finger: {
            Finger* f = FindFinger(s, q.id);
            PointerAction a = PointerAction::Move;
            if (q.action == TouchAction::Down) {
                if (f) {
                    f->pos = q.pos;  // a second down of a finger that is down: a move
                } else {
                    Finger n;
                    n.id = q.id;
                    n.pos = n.previous = q.pos;
                    n.began = true;
                    s.fingers.push_back(n);
                    a = PointerAction::Down;
                }
            } else {
                if (!f) return;  // nothing is down under that id
                f->pos = q.pos;
                if (q.action == TouchAction::Up) {
                    EndFinger(*f, TouchPhase::Ended);
                    a = PointerAction::Up;
                } else if (q.action == TouchAction::Cancel) {
                    EndFinger(*f, TouchPhase::Canceled);
                    a = PointerAction::Cancel;
                }
            }
            ui.push_back({UiAction::Kind::Pointer, q.id, q.pos, a});
            break;
        }
        case K::MouseButton: {
            s.mousePos = q.pos;
            s.mouseSeen = true;
            if (q.id < 0 || q.id >= Input::MOUSE_BUTTONS) return;
            // After CancelAll has let go of the buttons, the real release ends here and gives no
            // second up.
            if (q.down == s.held[q.id]) return;  // no change
            s.held[q.id] = q.down;
            (q.down ? s.down : s.up)[q.id] = true;
            // Only the left button acts as a pointer for the UI; the others can just be polled.
            if (q.id == 0)
                ui.push_back({UiAction::Kind::Pointer, PointerEventData::MOUSE, q.pos,
                              q.down ? PointerAction::Down : PointerAction::Up});
            break;
        }
        case K::MouseWheel:
            // Several wheel events in a frame add up: steps of 1 and 2 read as 3.
            s.wheel = s.wheel + q.pos;
            break;
        case K::MouseMove:
            s.mousePos = q.pos;
            s.mouseSeen = true;
            ui.push_back(
                {UiAction::Kind::Pointer, PointerEventData::MOUSE, q.pos, PointerAction::Move});
            break;
        case K::Key:
            if (q.down) {
                // Auto-repeat does not set keysDown again, since insert succeeds only for a key
                // not yet held. The UI call below is made for repeats too, so a text handler hears
                // them.
                if (!q.repeat && s.keysHeld.insert(q.id).second) s.keysDown.insert(q.id);
                UiAction k{UiAction::Kind::Key};
                k.sym = q.sym;
                k.mod = q.mod;
                ui.push_back(std::move(k));
            } else if (s.keysHeld.erase(q.id)) {
                s.keysUp.insert(q.id);
            }
            break;
        case K::Text: {
            // Committed text replaces the composition it came from.
            s.composition.clear();
            UiAction t{UiAction::Kind::Text};
            t.text = q.text;
            ui.push_back(std::move(t));
            break;
        }
        case K::Composition:
            s.composition = q.text;
            break;
        case K::DropFile:  // kept by the latch, not the UI's
            break;
        case K::CancelAll:
            // Ends fingers and mouse buttons as if let go; held keys are not touched. Polling sees
            // a mouse release, while the UI is told Cancel instead of Up.
            for (Finger& f : s.fingers) {
                // A finger that is already ending keeps the end it has.
                if (f.ending()) continue;
                EndFinger(f, TouchPhase::Canceled);
                ui.push_back({UiAction::Kind::Pointer, f.id, f.pos, PointerAction::Cancel});
            }
            for (int b = 0; b < Input::MOUSE_BUTTONS; ++b) {
                if (!s.held[b]) continue;
                s.held[b] = false;
                s.up[b] = true;
                if (b == 0)
                    ui.push_back({UiAction::Kind::Pointer, PointerEventData::MOUSE, s.mousePos,
                                  PointerAction::Cancel});
            }
            break;
    }
}

// Lists the real fingers, or, if there are none and emulation is on, at most one touch made from
// the left mouse button. With a finger present the mouse adds nothing, and an end it still owed is
// dropped.
void BuildTouches(State& s) {
    s.touches.clear();
    for (const Finger& f : s.fingers) {
        Touch t;
        t.fingerId = f.id;
        t.position = f.pos;
        // A new finger can already have moved: Down at (10, 10) and a move to (14, 10) in one
        // frame give Began with a delta of (4, 0).
        t.deltaPosition = f.pos - f.previous;
        t.type = TouchType::Direct;
        if (f.began)
            t.phase = TouchPhase::Began;
        else if (f.done())
            t.phase = f.finished;
        else
            t.phase = f.pos == f.previous ? TouchPhase::Stationary : TouchPhase::Moved;
        s.touches.push_back(t);
    }
    if (!s.touches.empty() || !s.emulate) {
        s.mouseTouchEndNext = false;
        return;
    }
    Touch m;
    m.fingerId = 0;
    m.type = TouchType::Mouse;
    m.position = s.mousePos;
    m.deltaPosition = s.mousePos - s.mousePrevious;
    // Press and release in frame 5 gave Began there; frame 6 gives the Ended here.
    if (s.mouseTouchEndNext) {
        m.phase = TouchPhase::Ended;
        s.mouseTouchEndNext = false;
    } else if (s.down[0]) {
        m.phase = TouchPhase::Began;
        // The mouse may have travelled before the press, and that motion is not part of the touch.
        m.deltaPosition = {};
        s.mouseTouchEndNext = s.up[0];  // pressed and released within the frame
    } else if (s.up[0]) {
        m.phase = TouchPhase::Ended;
    } else if (s.held[0]) {
        m.phase = m.deltaPosition == Vec2{} ? TouchPhase::Stationary : TouchPhase::Moved;
    } else {
        return;
    }
    s.touches.push_back(m);
}

void DispatchToUi(const std::vector<UiAction>& actions) {
    for (const UiAction& a : actions) {
        // Read again for each action, because a handler may have replaced or removed the event
        // system. Once there is none, the remaining actions are dropped.
        EventSystem* es = EventSystem::current;
        if (!es) return;
        switch (a.kind) {
            case UiAction::Kind::Pointer:
                es->ProcessPointer(a.pointerId, a.pos, a.action);
                break;
            case UiAction::Kind::Key:
                // Keys and text go to the selected node and are dropped if there is none. The
                // selection is read per action, so a change made by an earlier action of the same
                // frame counts.
                if (Node* sel = es->currentSelected())
                    ExecuteEvent<ITextInputHandler>(
                        sel, [&](ITextInputHandler& h) { h.OnKeyDown(a.sym, a.mod); });
                break;
            case UiAction::Kind::Text:
                if (Node* sel = es->currentSelected())
                    ExecuteEvent<ITextInputHandler>(
                        sel, [&](ITextInputHandler& h) { h.OnTextInput(a.text); });
                break;
        }
    }
}

// Runs at every latch as well as at Install, so a display opened or replaced later is picked up.
void Subscribe(State& s) {
    Display* d = Display::Current();
    if (d == s.display) return;
    if (s.display && s.displayHandle && Display::Current() == s.display)
        s.display->OnSdlEvent.Remove(s.displayHandle);
    s.display = d;
    s.displayHandle =
        d ? d->OnSdlEvent.Add([](const SDL_Event& e) { Input::HandleSdlEvent(e); }) : 0;
}

}  // namespace

void Input::Install(World& world) {
    auto& cur = Current();
    // A second Install for the same living world keeps its state, including queued events.
    if (cur && cur->world == &world && !cur->worldAlive.expired()) return;
    auto state = std::make_shared<State>();
    state->world = &world;
    // Once Install returns, the system's function holds the token, so worldAlive expires when the
    // world frees its systems.
    auto token = std::make_shared<int>(0);
    state->worldAlive = token;
    cur = state;
    // A strong pointer here would keep a replaced state alive as long as the old world.
    std::weak_ptr<State> weak = state;
    // The system holds the token, so the state knows when its world is gone.
    world.AddSystem(
        FramePhase::Input,
        [token, weak] {
            auto s = weak.lock();
            // The system of a world whose state has been replaced does nothing, so it cannot drain
            // the newer world's queue.
            if (s && Current() == s) Latch();
        },
        LATCH_ORDER);
    Subscribe(*state);
}

bool Input::IsInstalled() { return Live() != nullptr; }

void Input::Latch() {
    State* s = Current().get();
    if (!s) return;
    Subscribe(*s);

    // What was for one frame only ends now.
    for (int b = 0; b < MOUSE_BUTTONS; ++b) s->down[b] = s->up[b] = false;
    s->keysDown.clear();
    s->keysUp.clear();
    // Must come before the loop that moves heldOver into finished; the other way round, a
    // held-over end would be erased without having been reported.
    std::erase_if(s->fingers, [](const Finger& f) { return f.done(); });
    for (Finger& f : s->fingers) {
        f.began = false;
        f.previous = f.pos;
        if (f.heldOver != TouchPhase::Began) {
            f.finished = f.heldOver;
            f.heldOver = TouchPhase::Began;
        }
    }
    // Taken before the queue is applied, so the delta covers all of this frame's motion.
    s->mousePrevious = s->mousePos;
    s->wheel = {};
    s->dropped.clear();

    std::vector<Queued> events;
    // What a UI handler injects during the dispatch below lands in the emptied queue and waits for
    // the next latch.
    events.swap(s->queue);
    std::vector<UiAction> ui;
    for (const Queued& q : events) {
        if (q.kind == Queued::Kind::DropFile) {
            s->dropped.push_back(q.text);
            continue;
        }
        Apply(*s, q, ui);
    }
    // Needs the finished state, and must come before the dispatch, so handlers that poll touches
    // see this frame's.
    BuildTouches(*s);
    DispatchToUi(ui);
}

// Queries

bool Input::GetMouseButtonDown(int b) {
    // False with no live state or with a button number out of range, as in the two queries below.
    const State* s = Live();
    return s && b >= 0 && b < MOUSE_BUTTONS && s->down[b];
}
bool Input::GetMouseButtonUp(int b) {
    const State* s = Live();
    return s && b >= 0 && b < MOUSE_BUTTONS && s->up[b];
}
bool Input::GetMouseButton(int b) {
    const State* s = Live();
    return s && b >= 0 && b < MOUSE_BUTTONS && s->held[b];
}
Vec2 Input::mousePosition() {
    const State* s = Live();
    return s ? s->mousePos : Vec2{};
}
Vec2 Input::mouseScrollDelta() {
    const State* s = Live();
    return s ? s->wheel : Vec2{};
}
bool Input::mousePresent() {
    const State* s = Live();
    return s && s->mouseSeen;
}

int Input::touchCount() { return static_cast<int>(touches().size()); }

Touch Input::GetTouch(int index) {
    // The index is a place in this frame's list, which closes up as fingers go. To follow a finger
    // over frames, compare fingerId.
    const auto& t = touches();
    if (index < 0 || index >= static_cast<int>(t.size()))
        throw std::out_of_range("Input::GetTouch: no touch " + std::to_string(index));
    return t[static_cast<size_t>(index)];
}

// The reference is to the live list, which the next latch rewrites; copy what must last longer.
const std::vector<Touch>& Input::touches() {
    static const std::vector<Touch> none;
    const State* s = Live();
    return s ? s->touches : none;
}

void Input::SetMouseEmulatesTouch(bool value) {
    // Takes effect at the next latch. Before the first Install the value is lost, and each new
    // state starts with emulation on.
    if (State* s = Current().get()) s->emulate = value;
}
bool Input::mouseEmulatesTouch() {
    const State* s = Live();
    return s ? s->emulate : true;
}

bool Input::GetKeyDown(KeyCode key) {
    const State* s = Live();
    // The number behind a KeyCode is compared with the stored scancodes, so the enum's values must
    // match SDL's.
    return s && s->keysDown.count(static_cast<int>(key));
}
bool Input::GetKeyUp(KeyCode key) {
    const State* s = Live();
    return s && s->keysUp.count(static_cast<int>(key));
}
bool Input::GetKey(KeyCode key) {
    const State* s = Live();
    return s && s->keysHeld.count(static_cast<int>(key));
}

// Ignores case: "Enter" and "return" both give KeyCode::Return. An unknown name leaves out as it
// was.
bool Input::KeyFromName(std::string_view name, KeyCode& out) {
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const KeyInfo& k : KEYS)
        if (lower == k.name) {
            out = k.key;
            return true;
        }
    return false;
}

const std::string& Input::compositionString() {
    static const std::string none;
    const State* s = Live();
    // Stays from frame to frame until a new composition or committed text arrives.
    return s ? s->composition : none;
}

// Feeding

void Input::HandleSdlEvent(const SDL_Event& e) {
    // Translates one event and queues it; state changes only at the next latch. Events of no use
    // here return without queuing.
    Queued q;
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID) return;  // SDL's copy of a finger
            if (e.button.button == SDL_BUTTON_X1) {  // the mouse's back button is the back key
                q.kind = Queued::Kind::Key;
                q.down = e.type == SDL_MOUSEBUTTONDOWN;
                q.id = SDL_SCANCODE_ESCAPE;
                q.sym = SDLK_ESCAPE;
                break;
            }
            q.kind = Queued::Kind::MouseButton;
            q.id = MouseButtonIndex(e.button.button);
            q.down = e.type == SDL_MOUSEBUTTONDOWN;
            q.pos = WindowToScreen(e.button.windowID, static_cast<float>(e.button.x),
                                   static_cast<float>(e.button.y));
            break;
        case SDL_MOUSEMOTION:
            // SDL can make mouse events out of touches and touches out of the mouse; without these
            // checks one gesture would count twice.
            if (e.motion.which == SDL_TOUCH_MOUSEID) return;
            q.kind = Queued::Kind::MouseMove;
            q.pos = WindowToScreen(e.motion.windowID, static_cast<float>(e.motion.x),
                                   static_cast<float>(e.motion.y));
            break;
        case SDL_MOUSEWHEEL: {
            if (e.wheel.which == SDL_TOUCH_MOUSEID) return;
            // SDL reverses the signs when the direction is flipped; the factor turns them back.
            const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            q.kind = Queued::Kind::MouseWheel;
            q.pos = {flip * static_cast<float>(e.wheel.x), flip * static_cast<float>(e.wheel.y)};
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: {
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) return;  // SDL's copy of the mouse
            const float w = static_cast<float>(Screen::width());
            const float h = static_cast<float>(Screen::height());
            q.kind = Queued::Kind::Finger;
            // SDL's finger ids are 64 bits wide; the mask keeps the low 31, which fit an int and
            // are never negative.
            q.id = static_cast<int>(e.tfinger.fingerId & 0x7fffffff);
            // SDL gives fingers as fractions of the window, so no window scale is needed: y 0.25
            // on a screen 600 high becomes 450.
            q.pos = {e.tfinger.x * w, h - e.tfinger.y * h};
            q.action = e.type == SDL_FINGERDOWN ? TouchAction::Down
                       : e.type == SDL_FINGERUP ? TouchAction::Up
                                                : TouchAction::Move;
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            q.kind = Queued::Kind::Key;
            q.down = e.type == SDL_KEYDOWN;
            q.repeat = e.key.repeat != 0;
            q.id = e.key.keysym.scancode;
            q.sym = e.key.keysym.sym;
            q.mod = e.key.keysym.mod;
            if (e.key.keysym.scancode == SDL_SCANCODE_AC_BACK) {  // Android's back key
                q.id = SDL_SCANCODE_ESCAPE;
                q.sym = SDLK_ESCAPE;
            }
            break;
        }
        case SDL_TEXTINPUT:
            q.kind = Queued::Kind::Text;
            q.text = e.text.text;
            break;
        case SDL_TEXTEDITING:
            q.kind = Queued::Kind::Composition;
            q.text = e.edit.text;
            break;
        case SDL_DROPFILE:
            if (!e.drop.file) return;
            q.kind = Queued::Kind::DropFile;
            q.text = e.drop.file;
            SDL_free(e.drop.file);  // SDL hands the path's ownership to whoever handles the event
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            q.kind = Queued::Kind::CancelAll;
            break;
        case SDL_WINDOWEVENT:
            // The releases may never reach a window without focus, so what is down is cancelled.
            if (e.window.event != SDL_WINDOWEVENT_FOCUS_LOST) return;
            q.kind = Queued::Kind::CancelAll;
            break;
        default:
            return;
    }
    Queue(std::move(q));
}

// Takes screen pixels with y up, as touches report them; no window scaling is applied. The event
// waits in the same queue as SDL's, so order between the two is kept.
void Input::InjectTouch(int fingerId, Vec2 p, TouchAction action) {
    Queued q;
    q.kind = Queued::Kind::Finger;
    q.id = fingerId;
    q.pos = p;
    q.action = action;
    Queue(std::move(q));
}

void Input::InjectMouseButton(int button, bool down, Vec2 p) {
    Queued q;
    q.kind = Queued::Kind::MouseButton;
    q.id = button;
    q.down = down;
    q.pos = p;
    Queue(std::move(q));
}

void Input::InjectMouseMove(Vec2 p) {
    Queued q;
    q.kind = Queued::Kind::MouseMove;
    q.pos = p;
    Queue(std::move(q));
}

void Input::InjectMouseWheel(Vec2 delta) {
    Queued q;
    q.kind = Queued::Kind::MouseWheel;
    q.pos = delta;
    Queue(std::move(q));
}

// A second down without a release is no new press for polling, but the UI still hears it. No
// modifiers are passed.
void Input::InjectKey(KeyCode key, bool down) {
    Queued q;
    q.kind = Queued::Kind::Key;
    q.id = static_cast<int>(key);
    q.down = down;
    q.sym = SymOf(key);
    Queue(std::move(q));
}

// Reaches the selected node through the UI; polling shows it only by the composition being
// cleared.
void Input::InjectText(std::string utf8) {
    Queued q;
    q.kind = Queued::Kind::Text;
    q.text = std::move(utf8);
    Queue(std::move(q));
}

void Input::InjectDroppedFile(std::string path) {
    Queued q;
    q.kind = Queued::Kind::DropFile;
    q.text = std::move(path);
    Queue(std::move(q));
}

const std::vector<std::string>& Input::droppedFiles() {
    static const std::vector<std::string> none;
    const State* s = Live();
    return s ? s->dropped : none;
}

// Queued like any event, so input already waiting is applied first and a later press is not
// cancelled.
void Input::CancelAll() {
    Queued q;
    q.kind = Queued::Kind::CancelAll;
    Queue(std::move(q));
}

}  // namespace engine
