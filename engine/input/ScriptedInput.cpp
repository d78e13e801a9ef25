/*
 * Turns a JSON list into checked steps, then plays them into Input from two systems hooked into
 * the world. Mistakes in the format throw while the text is parsed, before Install hooks anything;
 * nodes and cameras are looked up only when their step runs. Each frame RunDue first lifts the
 * previous tap, then runs steps from the cursor until one is not due or a wait holds. Screenshot
 * names it collects are written by WriteMarks in the Render phase. Both systems hold a pointer to
 * the script object, so it must stay at one address while they are registered.
 */
#include "engine/input/ScriptedInput.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <SDL.h>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/platform/Application.h"
#include "engine/platform/Display.h"
#include "engine/platform/InputFile.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/RectTransform.h"

namespace engine {

namespace {

using json = nlohmann::json;

// ReadStep counts these keys to insist on one action per step. A new action needs an entry here,
// one in ReadStep's list of known fields and its own branch there, because the last branch takes
// whatever is left to be "quit".
const char* ACTION_KEYS[] = {"touch", "key",      "text", "screenshot", "quit",
                             "wait",  "waitGone", "drop", "app"};

// Takes the zero-based index and prints it counted from 1, so index 0 in a.json gives "a.json:
// step 1: ".
std::string Where(const std::string& file, size_t index) {
    return file + ": step " + std::to_string(index + 1) + ": ";
}

Vec2 ReadPair(const json& j, const std::string& where, const char* what) {
    // Whole numbers and fractions both pass, so [10, 20.5] is fine; a string, a boolean or a third
    // element throws before the conversion below is tried.
    if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number())
        throw ScriptError(where + "\"" + what + "\" must be [x, y] numbers");
    return {j[0].get<float>(), j[1].get<float>()};
}

ScriptedInput::Point ReadPoint(const json& step, const std::string& where) {
    if (!step.contains("at")) throw ScriptError(where + "a touch needs \"at\"");
    const json& at = step["at"];
    // Demanding exactly one member rules out a point with two meanings, and it also guarantees
    // that at.begin() exists when the unknown kind is named further down.
    if (!at.is_object() || at.size() != 1)
        throw ScriptError(where +
                          "\"at\" must be one of {\"screen\": [x, y]}, {\"world\": [x, y]} or "
                          "{\"node\": \"path\"}");
    ScriptedInput::Point p;
    if (at.contains("screen")) {
        p.kind = ScriptedInput::Point::Kind::Screen;
        p.value = ReadPair(at["screen"], where, "screen");
    } else if (at.contains("world")) {
        p.kind = ScriptedInput::Point::Kind::World;
        p.value = ReadPair(at["world"], where, "world");
    } else if (at.contains("node")) {
        if (!at["node"].is_string() || at["node"].get<std::string>().empty())
            throw ScriptError(where + "\"node\" must be a node path");
        p.kind = ScriptedInput::Point::Kind::Node;
        p.node = at["node"].get<std::string>();
    } else {
        throw ScriptError(where + "unknown point kind \"" + at.begin().key() +
                          "\" (use screen, world or node)");
    }
    return p;
}

ScriptedInput::Step ReadStep(const json& j, const std::string& where) {
    using Action = ScriptedInput::Step::Action;
    if (!j.is_object()) throw ScriptError(where + "a step must be an object");
    ScriptedInput::Step s;
    const bool hasFrame = j.contains("frame"), hasTime = j.contains("time"),
               hasAfter = j.contains("after");
    // Zero or several timings are both refused, so after parsing exactly one of the three
    // optionals is set. Due relies on this when it reads time without checking it.
    if (int(hasFrame) + int(hasTime) + int(hasAfter) != 1)
        throw ScriptError(where + "give exactly one of \"frame\", \"time\" and \"after\"");
    if (hasFrame) {
        // The integer test goes by how the number is written: 3 passes, 3.0 is a float and throws.
        if (!j["frame"].is_number_integer() || j["frame"].get<int64_t>() < 0)
            throw ScriptError(where + "\"frame\" must be a whole number of at least 0");
        s.frame = j["frame"].get<int64_t>();
    } else if (hasAfter) {
        if (!j["after"].is_number_integer() || j["after"].get<int64_t>() < 0)
            throw ScriptError(where + "\"after\" must be a whole number of frames, at least 0");
        s.after = j["after"].get<int64_t>();
    } else {
        if (!j["time"].is_number() || !(j["time"].get<double>() >= 0.0))
            throw ScriptError(where + "\"time\" must be a number of seconds of at least 0");
        s.time = j["time"].get<double>();
    }

    int actions = 0;
    // Counts which keys are present, not their values, so {"quit": false} still counts as one
    // action and is refused later by the quit branch.
    for (const char* k : ACTION_KEYS) actions += j.contains(k) ? 1 : 0;
    if (actions != 1)
        throw ScriptError(
            where +
            "give exactly one action: touch, key, text, drop, app, screenshot, wait, waitGone or "
            "quit");

    static const char* known[] = {"frame", "time",       "after", "touch",  "key",
                                  "text",  "screenshot", "quit",  "wait",   "waitGone",
                                  "drop",  "app",        "at",    "finger", "mouse"};
    // A misspelt option such as "fingr" stops the script here instead of leaving the default
    // finger in use unnoticed. A misspelt action never gets this far, since the count above is
    // then 0.
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool ok = false;
        for (const char* k : known) ok = ok || it.key() == k;
        if (!ok) throw ScriptError(where + "unknown field \"" + it.key() + "\"");
    }

    if (j.contains("touch")) {
        const json& t = j["touch"];
        // A value that is not a string becomes "", which matches none of the kinds and so ends in
        // the same error as a wrong word.
        const std::string kind = t.is_string() ? t.get<std::string>() : "";
        if (kind == "down")
            s.action = Action::TouchDown;
        else if (kind == "move")
            s.action = Action::TouchMove;
        else if (kind == "up")
            s.action = Action::TouchUp;
        else if (kind == "tap")
            s.action = Action::Tap;
        else
            throw ScriptError(where + "\"touch\" must be \"down\", \"move\", \"up\" or \"tap\"");
        // Every kind of touch needs a point, "up" included. Finger and mouse are optional and keep
        // their defaults, finger 0 and no mouse; with mouse true, playback does not use the finger
        // number for the injection.
        s.at = ReadPoint(j, where);
        if (j.contains("finger")) {
            if (!j["finger"].is_number_integer() || j["finger"].get<int>() < 0)
                throw ScriptError(where + "\"finger\" must be a whole number of at least 0");
            s.finger = j["finger"].get<int>();
        }
        if (j.contains("mouse")) {
            if (!j["mouse"].is_boolean())
                throw ScriptError(where + "\"mouse\" must be true or false");
            s.mouse = j["mouse"].get<bool>();
        }
        return s;
    }
    // Touch steps have already returned, so a touch option found here sits on some other action,
    // where it would have no effect.
    if (j.contains("at") || j.contains("finger") || j.contains("mouse"))
        throw ScriptError(where + "\"at\", \"finger\" and \"mouse\" belong to touches");
    if (j.contains("key")) {
        s.action = Action::Key;
        // The type test comes first, so the name is only read from a string; KeyFromName then
        // fills in s.key. The error uses dump() so that a value of any type can be shown, for
        // example: unknown key 5.
        if (!j["key"].is_string() || !Input::KeyFromName(j["key"].get<std::string>(), s.key))
            throw ScriptError(where + "unknown key " + j["key"].dump() +
                              " (back, escape, return, backspace, delete, tab, space, left, "
                              "right, up, down, home, end)");
    } else if (j.contains("text")) {
        s.action = Action::Text;
        if (!j["text"].is_string() || j["text"].get<std::string>().empty())
            throw ScriptError(where + "\"text\" must be a text");
        s.text = j["text"].get<std::string>();
    } else if (j.contains("drop")) {
        s.action = Action::Drop;
        if (!j["drop"].is_string() || j["drop"].get<std::string>().empty())
            throw ScriptError(where + "\"drop\" must be the path of a file");
        s.text = j["drop"].get<std::string>();
    } else if (j.contains("app")) {
        const json& a = j["app"];
        const std::string what = a.is_string() ? a.get<std::string>() : "";
        if (what == "background")
            s.action = Action::Background;
        else if (what == "foreground")
            s.action = Action::Foreground;
        else
            throw ScriptError(where + "\"app\" must be \"background\" or \"foreground\"");
    } else if (j.contains("screenshot")) {
        s.action = Action::Screenshot;
        const json& n = j["screenshot"];
        const std::string name = n.is_string() ? n.get<std::string>() : "";
        // WriteMarks appends ".png" and joins the name to the screenshots folder, so "end" becomes
        // end.png there. Refusing both kinds of slash keeps the result directly inside that folder
        // on each platform.
        if (name.empty() || name.find_first_of("/\\") != std::string::npos || name == "." ||
            name == "..")
            throw ScriptError(where + "\"screenshot\" must be a file name without folders");
        s.text = name;
    } else if (j.contains("wait") || j.contains("waitGone")) {
        const bool gone = j.contains("waitGone");
        s.action = gone ? Action::WaitGone : Action::Wait;
        const json& n = j[gone ? "waitGone" : "wait"];
        if (!n.is_string() || n.get<std::string>().empty())
            throw ScriptError(where + (gone ? "\"waitGone\"" : "\"wait\"") +
                              " must be the path of a node");
        s.text = n.get<std::string>();
    } else {
        s.action = Action::Quit;
        // Compares with the JSON value true itself, so 1 and "true" are refused as well as false.
        if (j["quit"] != true) throw ScriptError(where + "\"quit\" must be true");
    }
    return s;
}

}  // namespace

ScriptedInput ScriptedInput::Parse(const std::string& text, const std::string& fileName) {
    json root;
    try {
        root = json::parse(text);
    } catch (const json::parse_error& e) {
        throw ScriptError(fileName + ": not valid JSON: " + e.what());
    }
    // The list may stand alone or be the sole member of an object. Either way root is the array
    // itself from here on; the assignment takes its argument by value, so the list is copied
    // before the object that holds it is replaced.
    if (root.is_object()) {
        if (!root.contains("steps") || root.size() != 1)
            throw ScriptError(fileName + ": expected a list of steps or {\"steps\": [...]}");
        root = root["steps"];
    }
    if (!root.is_array()) throw ScriptError(fileName + ": expected a list of steps");

    ScriptedInput script;
    script.file = fileName;
    // Frame and time are tracked apart, because the two clocks cannot be compared before the
    // script runs. Frame 10, time 0.1, frame 12 is accepted; frame 10, after 5, frame 8 throws,
    // since an "after" step leaves the last frame at 10. Equal values are allowed and run in list
    // order.
    std::optional<int64_t> lastFrame;
    std::optional<double> lastTime;
    for (size_t i = 0; i < root.size(); ++i) {
        const std::string where = Where(fileName, i);
        Step s = ReadStep(root[i], where);
        // Steps run in file order: a step that looks earlier than the one before is a mistake.
        if (s.after) {
            // relative to whatever ran before: nothing to compare
        } else if (s.frame) {
            if (lastFrame && *s.frame < *lastFrame)
                throw ScriptError(where + "frame " + std::to_string(*s.frame) +
                                  " comes before frame " + std::to_string(*lastFrame) +
                                  " of an earlier step");
            lastFrame = s.frame;
        } else {
            // The message prints the number through dump() to keep it close to the way the script
            // wrote it; std::to_string would pad it to six decimals.
            if (lastTime && *s.time < *lastTime)
                throw ScriptError(where + "time " + root[i]["time"].dump() +
                                  " comes before the time of an earlier step");
            lastTime = s.time;
        }
        script.stepList.push_back(std::move(s));
    }
    return script;
}

ScriptedInput ScriptedInput::Load(const std::string& path) {
    std::string text, error;
    if (!ReadSmallFile(path, MAX_SCRIPT_BYTES, text, error))
        throw ScriptError(path + ": cannot open the script: " + error);
    return Parse(text, path);
}

std::shared_ptr<ScriptedInput> ScriptedInput::Install(World& world, const std::string& path,
                                                      const std::string& screenshotsDir) {
    // Loading comes first, so a script that cannot be read or parsed throws before the world or
    // Input is touched.
    auto script = std::make_shared<ScriptedInput>(Load(path));
    script->Hook(world, screenshotsDir, script);
    return script;
}

void ScriptedInput::Play(World& world, const std::string& screenshotsDir) {
    // Passing no owner means the systems keep only a raw pointer: destroying or moving this object
    // while they can still run leaves them pointing at the old place.
    Hook(world, screenshotsDir, nullptr);
}

void ScriptedInput::Hook(World& world, const std::string& screenshotsDir,
                         std::shared_ptr<ScriptedInput> keep) {
    Input::Install(world);
    shotsDir = screenshotsDir;
    ScriptedInput* self = this;
    // The lambda's copy of keep is what holds an installed script alive; for Play it is null.
    // INJECT_ORDER works out as -500 - 100 = -600, which falls between the display's pump at -1000
    // and the latch at -500.
    world.AddSystem(
        FramePhase::Input, [self, keep] { self->RunDue(); }, INJECT_ORDER);
    world.AddSystem(
        FramePhase::Render, [self, keep] { self->WriteMarks(); }, SCREENSHOT_ORDER);
}

bool ScriptedInput::Due(const Step& s) const {
    // Counts from the frame in which the previous step really ran, however late that was: after a
    // wait that ended in frame 40, "after": 10 is due in frame 50. For a first step the count
    // starts at frame 0.
    if (s.after) return Time::frameCount() >= lastRunFrame + *s.after;
    // At least, not equal: a step held up by an earlier one runs late instead of being missed.
    if (s.frame) return Time::frameCount() >= *s.frame;
    return Time::unscaledTime() >= *s.time;
}

void ScriptedInput::Fail(size_t index, const std::string& problem) const {
    throw ScriptError(Where(file, index) + problem);
}

Vec2 ScriptedInput::ResolveScreenPoint(const Point& p, size_t index) const {
    auto throughCamera = [&](Vec3 world) {
        Camera* cam = Camera::main();
        // Fail throws and does not return, so cam is valid below. The same holds for the node
        // checks further down.
        if (!cam) Fail(index, "there is no main camera to place a world point");
        const Vec3 s = cam->WorldToScreenPoint(world);
        return Vec2{s.x, s.y};
    };
    switch (p.kind) {
        case Point::Kind::Screen:
            return p.value;
        case Point::Kind::World:
            // World points given as [x, y] are taken to lie on the plane z = 0.
            return throughCamera(Vec3{p.value.x, p.value.y, 0.0f});
        case Point::Kind::Node: {
            World* w = World::Current();
            Node* n = w ? w->FindNode(p.node) : nullptr;
            if (!n) Fail(index, "no node \"" + p.node + "\"");
            // An inactive node is an error even though it was found, so a script has to wait for
            // it before touching it.
            if (!n->activeInHierarchy()) Fail(index, "node \"" + p.node + "\" is not active");
            if (auto* rt = n->GetComponent<RectTransform>()) {
                const Rect r = rt->WorldBounds();  // screen pixels for screen-space canvases
                // The centre of the bounds is used as it is, without the camera: x 100, y 40,
                // width 60 and height 20 give (130, 50).
                return {r.x + r.width * 0.5f, r.y + r.height * 0.5f};
            }
            if (auto* sr = n->GetComponent<SpriteRenderer>()) {
                Vec3 c[4];
                sr->GetWorldCorners(c);
                // The mean of the four corners is the middle of the drawn sprite, which may differ
                // from the node's position.
                return throughCamera((c[0] + c[1] + c[2] + c[3]) * 0.25f);
            }
            return throughCamera(n->position());
        }
    }
    return {};
}

void ScriptedInput::RunDue() {
    // Runs before any new step, so for taps in frames 50 and 51 the first release is queued ahead
    // of the second press. It reuses the stored position, so it lands where the press did even if
    // the node has moved since.
    if (tapRelease) {
        const Release r = *tapRelease;
        tapRelease.reset();
        if (r.mouse)
            Input::InjectMouseButton(0, false, r.pos);
        else
            Input::InjectTouch(r.finger, r.pos, TouchAction::Up);
    }
    // Several steps can run in one frame; an "after" of 0 is due at once, in the same pass as the
    // step before it.
    while (cursor < stepList.size() && Due(stepList[cursor])) {
        const size_t index = cursor;
        const Step& s = stepList[index];
        if (s.action == Step::Action::Wait || s.action == Step::Action::WaitGone) {
            World* w = World::Current();
            Node* n = w ? w->FindNode(s.text) : nullptr;
            const bool active = n && n->activeInHierarchy();
            // Returning before the cursor moves keeps the wait as the current step and holds back
            // everything behind it, even steps whose frame has passed. WaitGone is satisfied by a
            // node that is missing as well as by an inactive one.
            if (active != (s.action == Step::Action::Wait)) return;  // held; tried next frame
        }
        // The cursor advances before the action runs, so a step that throws is not tried again.
        // Errors use the saved index, which still names this step.
        ++cursor;
        lastRunFrame = Time::frameCount();
        switch (s.action) {
            case Step::Action::TouchDown:
            case Step::Action::TouchMove:
            case Step::Action::TouchUp:
            case Step::Action::Tap: {
                const Vec2 p = ResolveScreenPoint(s.at, index);
                const bool tap = s.action == Step::Action::Tap;
                if (s.mouse) {
                    // A move must not change the button. Otherwise the button goes down for
                    // TouchDown and for Tap, and up only for TouchUp.
                    if (s.action == Step::Action::TouchMove)
                        Input::InjectMouseMove(p);
                    else
                        Input::InjectMouseButton(0, s.action != Step::Action::TouchUp, p);
                } else {
                    const TouchAction a = s.action == Step::Action::TouchMove ? TouchAction::Move
                                          : s.action == Step::Action::TouchUp ? TouchAction::Up
                                                                              : TouchAction::Down;
                    Input::InjectTouch(s.finger, p, a);
                }
                if (tap) tapRelease = Release{s.finger, s.mouse, p};
                break;
            }
            case Step::Action::Key:
                // Press and release are queued together, so a script cannot hold a key down across
                // frames.
                Input::InjectKey(s.key, true);
                Input::InjectKey(s.key, false);
                break;
            case Step::Action::Text:
                Input::InjectText(s.text);
                break;
            case Step::Action::Drop:
                Input::InjectDroppedFile(s.text);
                break;
            case Step::Action::Background:
            case Step::Action::Foreground:
                SendWindowState(s.action == Step::Action::Background);
                break;
            case Step::Action::Screenshot:
                pendingMarks.push_back(s.text);
                break;
            case Step::Action::Quit:
                Application::Quit();
                break;
            case Step::Action::Wait:
            case Step::Action::WaitGone:
                break;
        }
    }
}

void ScriptedInput::SendWindowState(bool minimised) {
    // What a desktop window gets when it is minimised and restored, through SDL's queue, so the
    // display and the input map it as they map the real ones (in the next frame's pump).
    // Without SDL's events (no display) the app is told directly.
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0) {
        Application::NotifyPause(minimised);
        return;
    }
    // The order of each pair matters: focus is lost before the window is minimised, and the window
    // is restored before it gains focus.
    const Uint8 order[2] = {
        static_cast<Uint8>(minimised ? SDL_WINDOWEVENT_FOCUS_LOST : SDL_WINDOWEVENT_RESTORED),
        static_cast<Uint8>(minimised ? SDL_WINDOWEVENT_MINIMIZED : SDL_WINDOWEVENT_FOCUS_GAINED)};
    for (Uint8 event : order) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = event;
        // Only a negative result is an error; SDL returns 0 when an event filter dropped the
        // event, and that passes without a warning.
        if (SDL_PushEvent(&e) < 0)
            Log::Warning(std::string("ScriptedInput: cannot send the window event: ") +
                         SDL_GetError());
    }
}

void ScriptedInput::WriteMarks() {
    if (pendingMarks.empty()) return;
    std::vector<std::string> marks;
    // Takes the whole list at once, so each mark is handled in a single frame, and skipped ones do
    // not come back in the next.
    marks.swap(pendingMarks);
    Display* d = Display::Current();
    for (const std::string& name : marks) {
        // With both the folder and the display missing, the warning gives "no display" as the
        // reason.
        if (shotsDir.empty() || !d) {
            Log::Warning("ScriptedInput: " + file + ": screenshot \"" + name + "\" skipped (" +
                         (d ? "no screenshots folder" : "no display") + ")");
            continue;
        }
        // Does nothing when the folder already exists, and throws if it cannot be created.
        std::filesystem::create_directories(shotsDir);
        const std::string path = (std::filesystem::path(shotsDir) / (name + ".png")).string();
        d->SaveScreenshot(path);
        Log::Info("ScriptedInput: screenshot " + path);
        written.push_back(path);
    }
}

}  // namespace engine
