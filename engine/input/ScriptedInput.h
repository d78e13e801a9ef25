#pragma once
// Timed touches, keys, text and screenshot marks read from a JSON file (--script FILE, tests).
// The format is in engine/input/README.md.
//
//   auto script = ScriptedInput::Load("journey.json");      // throws ScriptError
//   ScriptedInput::Install(world, "journey.json", shotsDir); // what the app does for --script
//
// Steps run in file order: a step runs in the first frame whose number (Time::frameCount) or
// unscaled time (Time::unscaledTime, so a time scale of 0 does not stall a script) has reached
// its own, once every step before it has run. Input steps go into Input's queue before the
// frame's latch, so the frame they run in already sees them; screenshot marks are written after
// that frame is drawn. A step whose node cannot be found when it runs stops the run with a
// ScriptError naming the file and the step.
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/math/Vector.h"

namespace engine {

class World;

// "<file>: step <n>: <problem>" (steps count from 1), or "<file>: <problem>".
class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ScriptedInput {
public:
    static constexpr int INJECT_ORDER = Input::LATCH_ORDER - 100;  // just before the latch
    static constexpr int SCREENSHOT_ORDER = 2000;                  // after the display draws

    // Where a touch lands.
    struct Point {
        enum class Kind { Screen, World, Node };
        Kind kind = Kind::Screen;
        Vec2 value;        // screen pixels (y up) or world units
        std::string node;  // a node path from the top of the world ("Game/Canvas/Button")
    };

    struct Step {
        enum class Action {
            TouchDown,
            TouchMove,
            TouchUp,
            Tap,
            Key,
            Text,
            Screenshot,
            Quit,
            Wait,
            WaitGone,
            Drop,
            Background,  // the window is minimised: the app goes to the background
            Foreground   // and is brought back
        };
        std::optional<int64_t> frame;  // exactly one of frame, time and after
        std::optional<double> time;
        std::optional<int64_t> after;  // frames after the step before it ran
        Action action = Action::Quit;
        Point at;            // touches
        int finger = 0;      // touches by a finger
        bool mouse = false;  // touches by the left mouse button instead
        KeyCode key = KeyCode::Escape;
        std::string text;  // Text: the typed text; Drop: the file's path; Screenshot: the mark's
                           // name; Wait(Gone): the node
    };

    // A script is a few kilobytes; a larger file is refused before it fills memory.
    static constexpr size_t MAX_SCRIPT_BYTES = 4 << 20;
    // Parses a script file; ScriptError names the file and the step at fault. Only a regular file
    // of at most MAX_SCRIPT_BYTES is read (a FIFO or a device is refused, never waited on).
    static ScriptedInput Load(const std::string& path);
    static ScriptedInput Parse(const std::string& jsonText, const std::string& fileName);

    // Loads the script and plays it in the world (installs Input too). Screenshot marks are
    // written into screenshotsDir as "<name>.png"; without a folder (or without a display) they
    // are logged and skipped. The world's systems keep the player alive.
    static std::shared_ptr<ScriptedInput> Install(World& world, const std::string& path,
                                                  const std::string& screenshotsDir = "");
    // Plays this script in the world; the caller keeps it alive as long as the world runs.
    void Play(World& world, const std::string& screenshotsDir = "");

    const std::vector<Step>& steps() const { return stepList; }
    const std::string& fileName() const { return file; }
    size_t nextStep() const { return cursor; }  // index of the first step not yet run
    bool finished() const { return cursor >= stepList.size() && !tapRelease; }
    // Screenshots written so far (full paths).
    const std::vector<std::string>& screenshotsWritten() const { return written; }

    // Where a point lands on the screen now (pixels, y up). ScriptError when it cannot be found.
    Vec2 ResolveScreenPoint(const Point& p, size_t stepIndex) const;

private:
    void Hook(World& world, const std::string& screenshotsDir, std::shared_ptr<ScriptedInput> keep);
    void RunDue();
    void WriteMarks();
    void SendWindowState(bool minimised);
    bool Due(const Step& s) const;
    [[noreturn]] void Fail(size_t stepIndex, const std::string& problem) const;

    std::string file;
    std::vector<Step> stepList;
    size_t cursor = 0;
    int64_t lastRunFrame = 0;  // the frame the last step ran in
    std::string shotsDir;
    std::vector<std::string> pendingMarks;
    std::vector<std::string> written;
    // A tap's release, sent in the frame after its press.
    struct Release {
        int finger;
        bool mouse;
        Vec2 pos;
    };
    std::optional<Release> tapRelease;
};

}  // namespace engine
