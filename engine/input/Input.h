#pragma once
// The input service: mouse, touches, keys and text, latched once per frame.
//
// Feeding: Install(world) adds a system to the world's Input phase (after the display's event
// pump) and listens to Display::OnSdlEvent of whichever display is current. SDL events and
// injected ones (scripts, tests: Inject*) wait in a queue; the latch step at the start of each
// frame applies them in order, so every component sees the same state for the whole frame.
//
// Per frame:
//   mouse      GetMouseButtonDown/Up(b) are true in the one frame the button went down/up (both
//              when it went down and up within one frame); GetMouseButton(b) while held.
//              Buttons: 0 left, 1 right, 2 middle. mousePosition() in screen pixels.
//   touches    one record per finger, in the order the fingers went down: Began in the frame it
//              went down, then Moved (it moved since the previous frame) or Stationary, then
//              Ended (lifted) or Canceled (the app lost focus), after which it is gone. A finger
//              lifted in the frame it went down reports Began, then Ended the next frame.
//              When no finger is down and mouseEmulatesTouch is set (the default), the left
//              mouse button shows as touch 0 of type Mouse, so touch code works on the desktop.
//   keys       GetKeyDown/Up(k) for one frame, GetKey(k) while held. The device back key
//              (SDL_SCANCODE_AC_BACK on Android) reads as KeyCode::Escape.
//   text       typed text (SDL_TEXTINPUT) goes to the UI's selected input field; the composition
//              of an input method (SDL_TEXTEDITING) is kept in compositionString().
// Screen pixels: origin at the bottom-left corner, y up (as cameras and the UI layer take them).
//
// The UI: each latched pointer change is handed to the current EventSystem in order (the mouse
// as PointerEventData::MOUSE, fingers by id), and text and keys to its selected node.
//
// Main thread only. Queries without an installed input read as "nothing pressed".
#include <SDL_keycode.h>
#include <SDL_scancode.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Vector.h"

union SDL_Event;

namespace engine {

class World;

enum class TouchPhase { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };
enum class TouchType { Direct, Mouse };

struct Touch {
    int fingerId = 0;
    Vec2 position;       // screen pixels, y up
    Vec2 deltaPosition;  // since the previous frame
    TouchPhase phase = TouchPhase::Began;
    TouchType type = TouchType::Direct;
};

// Keys by their SDL scancode; the named ones are those the app and scripts use.
enum class KeyCode : int {
    Escape = SDL_SCANCODE_ESCAPE,  // also the device back key
    Return = SDL_SCANCODE_RETURN,
    Backspace = SDL_SCANCODE_BACKSPACE,
    Delete = SDL_SCANCODE_DELETE,
    Tab = SDL_SCANCODE_TAB,
    Space = SDL_SCANCODE_SPACE,
    Left = SDL_SCANCODE_LEFT,
    Right = SDL_SCANCODE_RIGHT,
    Up = SDL_SCANCODE_UP,
    Down = SDL_SCANCODE_DOWN,
    Home = SDL_SCANCODE_HOME,
    End = SDL_SCANCODE_END,
};

// What an injected pointer does.
enum class TouchAction { Down, Move, Up, Cancel };

class Input {
public:
    static constexpr int MOUSE_BUTTONS = 3;
    static constexpr int LATCH_ORDER = -500;  // Input phase: after the display's pump (-1000)

    // Hooks the service into the world (idempotent for the same world); a new world replaces
    // the previous one's state.
    static void Install(World& world);
    static bool IsInstalled();

    // Mouse
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    static bool GetMouseButton(int button);
    static Vec2 mousePosition();
    static bool mousePresent();
    // Wheel clicks scrolled this frame (x right, y away from the user), 0 without scrolling.
    static Vec2 mouseScrollDelta();  // the mouse has reported a position

    // Touches
    static int touchCount();
    static Touch GetTouch(int index);  // std::out_of_range outside [0, touchCount())
    static const std::vector<Touch>& touches();
    static void SetMouseEmulatesTouch(bool value);
    static bool mouseEmulatesTouch();

    // Keys
    static bool GetKeyDown(KeyCode key);
    static bool GetKeyUp(KeyCode key);
    static bool GetKey(KeyCode key);
    // "back", "escape", "return", "enter", "backspace", "delete", "tab", "space", "left",
    // "right", "up", "down", "home", "end" (any case); false when the name is unknown.
    static bool KeyFromName(std::string_view name, KeyCode& out);

    // Text
    static const std::string& compositionString();
    // The files dropped on the window this frame (SDL_DROPFILE), in the order they came.
    static const std::vector<std::string>& droppedFiles();

    // Feeding. Each queues the change for the next latch.
    static void HandleSdlEvent(const SDL_Event& e);
    static void InjectTouch(int fingerId, Vec2 screenPosition, TouchAction action);
    static void InjectMouseButton(int button, bool down, Vec2 screenPosition);
    static void InjectMouseMove(Vec2 screenPosition);
    static void InjectMouseWheel(Vec2 delta);
    static void InjectKey(KeyCode key, bool down);
    static void InjectText(std::string utf8);
    static void InjectDroppedFile(std::string path);
    // Ends every finger (Canceled) and releases the mouse buttons: the app lost focus.
    static void CancelAll();

    // The latch step (the installed system runs it; tests without a world may call it).
    static void Latch();
};

}  // namespace engine
