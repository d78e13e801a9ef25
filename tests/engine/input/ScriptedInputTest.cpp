// Scripts: parsing with clear errors, replay through the input latch, points, screenshot marks.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "TestSupport.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedInput.h"
#include "engine/platform/Application.h"
#include "engine/platform/Display.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

using namespace engine;

namespace {

// The temporary stream closes at the end of the statement, so the text is on disk before the
// caller goes on to load it. Binary mode keeps line ends as given.
void WriteFile(const std::filesystem::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

// Feeds Parse one faulty script after another and looks for the matching complaint. Messages count
// steps from 1, so the misspelt key in the second list entry is reported as step 2.
TEST(ScriptParse, BadScriptsNameTheFileAndTheStep) {
    struct Case {
        const char* json;
        // A part of the expected error text; some cases include the "s.json" prefix and others
        // start at the step.
        const char* message;
    };
    const Case cases[] = {
        {"[{\"frame\": 1, \"key\": \"back\"", "s.json: not valid JSON"},
        {"{\"frames\": []}", "s.json: expected a list of steps"},
        {"[{\"key\": \"back\"}]",
         "s.json: step 1: give exactly one of \"frame\", \"time\" and \"after\""},
        {"[{\"frame\": 1, \"after\": 1, \"key\": \"back\"}]", "step 1: give exactly one of"},
        {"[{\"after\": -2, \"key\": \"back\"}]", "step 1: \"after\" must be a whole number"},
        {"[{\"after\": 1, \"wait\": \"\"}]", "step 1: \"wait\" must be the path of a node"},
        {"[{\"after\": 1, \"wait\": \"A\", \"quit\": true}]", "step 1: give exactly one action"},
        {"[{\"frame\": 1, \"time\": 1, \"key\": \"back\"}]", "step 1: give exactly one of"},
        {"[{\"frame\": -1, \"key\": \"back\"}]", "step 1: \"frame\" must be a whole number"},
        {"[{\"frame\": 1.5, \"key\": \"back\"}]", "step 1: \"frame\" must be a whole number"},
        {"[{\"time\": \"soon\", \"key\": \"back\"}]", "step 1: \"time\" must be a number"},
        {"[{\"frame\": 1}]", "step 1: give exactly one action"},
        {"[{\"frame\": 1, \"key\": \"back\", \"text\": \"x\"}]", "step 1: give exactly one action"},
        {"[{\"frame\": 1, \"key\": \"back\"}, {\"frame\": 2, \"key\": \"bak\"}]",
         "s.json: step 2: unknown key \"bak\""},
        {"[{\"frame\": 1, \"touch\": \"press\", \"at\": {\"screen\": [1, 2]}}]",
         "step 1: \"touch\" must be"},
        {"[{\"frame\": 1, \"touch\": \"down\"}]", "step 1: a touch needs \"at\""},
        {"[{\"frame\": 1, \"touch\": \"down\", \"at\": {\"screen\": [1]}}]",
         "step 1: \"screen\" must be [x, y] numbers"},
        {"[{\"frame\": 1, \"touch\": \"down\", \"at\": {\"pixel\": [1, 2]}}]",
         "step 1: unknown point kind \"pixel\""},
        {"[{\"frame\": 1, \"touch\": \"down\", \"at\": {\"node\": \"\"}}]",
         "step 1: \"node\" must be a node path"},
        {"[{\"frame\": 1, \"key\": \"back\", \"at\": {\"screen\": [1, 2]}}]",
         "step 1: \"at\", \"finger\" and \"mouse\" belong to touches"},
        {"[{\"frame\": 1, \"screenshot\": \"../x\"}]",
         "step 1: \"screenshot\" must be a file name"},
        {"[{\"frame\": 1, \"quit\": false}]", "step 1: \"quit\" must be true"},
        {"[{\"frame\": 1, \"app\": \"minimise\"}]",
         "step 1: \"app\" must be \"background\" or \"foreground\""},
        {"[{\"frame\": 1, \"key\": \"back\", \"when\": 3}]", "step 1: unknown field \"when\""},
        {"[{\"frame\": 5, \"key\": \"back\"}, {\"frame\": 4, \"key\": \"back\"}]",
         "step 2: frame 4 comes before frame 5"},
    };
    for (const Case& c : cases) {
        try {
            // The second argument is just the name to show in messages; no such file exists here.
            ScriptedInput::Parse(c.json, "s.json");
            // Records the failure and carries on, so one wrongly accepted script does not hide the
            // cases after it.
            ADD_FAILURE() << "accepted: " << c.json;
        } catch (const ScriptError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << c.json << "\n  got: " << e.what();
        }
    }
}

TEST(ScriptParse, ReadsEveryStepKindAndBothFileShapes) {
    // This script wraps its steps in an object under "steps"; the replay tests below pass a bare
    // list, which is the other accepted shape.
    const auto s = ScriptedInput::Parse(R"({"steps": [
        {"frame": 1, "touch": "down", "at": {"screen": [10, 20]}, "finger": 2},
        {"frame": 2, "touch": "tap", "at": {"world": [1.5, -2]}, "mouse": true},
        {"time": 0.5, "touch": "up", "at": {"node": "Canvas/Button"}},
        {"frame": 3, "key": "Enter"},
        {"frame": 3, "text": "abc"},
        {"frame": 4, "screenshot": "menu"},
        {"frame": 9, "quit": true}]})",
                                        "s.json");
    using A = ScriptedInput::Step::Action;
    // Fatal on a wrong count, because the checks below index the list directly.
    ASSERT_EQ(s.steps().size(), 7u);
    EXPECT_EQ(s.steps()[0].action, A::TouchDown);
    EXPECT_EQ(s.steps()[0].finger, 2);
    EXPECT_EQ(s.steps()[0].at.value, (Vec2{10, 20}));
    EXPECT_EQ(s.steps()[1].action, A::Tap);
    EXPECT_TRUE(s.steps()[1].mouse);
    EXPECT_EQ(s.steps()[1].at.kind, ScriptedInput::Point::Kind::World);
    EXPECT_EQ(*s.steps()[2].time, 0.5);
    EXPECT_EQ(s.steps()[2].at.node, "Canvas/Button");
    // The script's name "Enter" stands for KeyCode::Return.
    EXPECT_EQ(s.steps()[3].key, KeyCode::Return);
    // A screenshot step keeps its file name in the same field that a text step uses for its text.
    EXPECT_EQ(s.steps()[5].text, "menu");
    EXPECT_EQ(s.steps()[6].action, A::Quit);
}

// A script that cannot be read names the file and why; a FIFO is never waited on, a huge file
// never read.
TEST(ScriptParse, LoadNamesAFileItCannotReadAndWhy) {
    testsupport::TempDir dir;
    // Opening a FIFO to read normally blocks until a writer appears, and none ever does here. Load
    // must therefore look at the kind of file first, or the test would hang.
    ASSERT_EQ(::mkfifo((dir / "fifo.json").c_str(), 0600), 0);
    { std::ofstream(dir / "big.json") << "["; }
    // Extends the file to one byte over the limit without writing the content out. The limit is 4
    // * 1024 * 1024 = 4194304 bytes, the figure in the expected message.
    std::filesystem::resize_file(dir / "big.json", ScriptedInput::MAX_SCRIPT_BYTES + 1);
    std::filesystem::create_directory(dir / "folder.json");
    const struct {
        const char* name;
        const char* reason;
    } cases[] = {
        {"none.json", "no such file"},
        {"fifo.json", "is not a regular file (a FIFO)"},
        {"big.json", "is larger than 4194304 bytes"},
        {"folder.json", "is a folder"},
    };
    for (const auto& c : cases) {
        const std::string path = (dir / c.name).string();
        try {
            ScriptedInput::Load(path);
            ADD_FAILURE() << c.name;
        } catch (const ScriptError& e) {
            // Compares the whole message, so the path, the fixed wording and the reason must all
            // match exactly.
            EXPECT_EQ(std::string(e.what()), path + ": cannot open the script: " + c.reason);
        }
    }
}

// Fixture for replaying scripts: a world with an event system and a canvas holding one button,
// which notes the frame of each click. Play installs a script, and each world->Step() then runs
// the steps that have come due. No test calls Input::Install itself, so installing the script has
// to be enough for the input getters to work.
class ScriptReplay : public ::testing::Test {
protected:
    void SetUp() override {
        // At 0.1 s a frame, the frame in which a "time" step falls due can be worked out by hand.
        Time::SetFixedDelta(0.1f);
        Time::Reset();
        // The quit request is static, so one left by an earlier test would spoil the checks here.
        Application::ClearQuitRequest();
        Screen::ReportFrameSize(Screen::DEFAULT_WIDTH, Screen::DEFAULT_HEIGHT);
        world = std::make_unique<World>();
        Node::Create("EventSystem")->AddComponent<EventSystem>();
        Node* c = Node::Create("Canvas");
        c->AddComponent<Canvas>()->UpdateLayout();
        Node* b = Node::Create("Button", c);
        RectTransform::Of(b)->SetSizeDelta({100, 40});
        // Offset from the canvas centre. The tests reach the button at screen point (370, 280), or
        // by its path "Canvas/Button".
        RectTransform::Of(b)->SetAnchoredPosition({100, -200});
        b->AddComponent<Image>();
        b->AddComponent<Button>()->onClick.Add(
            [this] { clickFrames.push_back(Time::frameCount()); });
    }
    void TearDown() override {
        // The world goes before the static screen, quit and time settings are put back for the
        // next test.
        world.reset();
        Screen::ReportFrameSize(Screen::DEFAULT_WIDTH, Screen::DEFAULT_HEIGHT);
        Application::ClearQuitRequest();
        Time::SetFixedDelta(0.0f);
    }
    // Writes the script to the temporary folder and installs it from there, so loading from disk
    // is exercised too. Some tests ignore the returned pointer and the script still runs, so its
    // life must not depend on the caller holding it.
    std::shared_ptr<ScriptedInput> Play(const std::string& json, const std::string& shots = "") {
        WriteFile(dir / "script.json", json);
        return ScriptedInput::Install(*world, (dir / "script.json").string(), shots);
    }
    // Declared before the world, so it is destroyed after it and the folder outlasts whatever the
    // world still uses.
    testsupport::TempDir dir;
    std::unique_ptr<World> world;
    std::vector<int64_t> clickFrames;
};

TEST_F(ScriptReplay, ATapOnANodeClicksItsButtonInAHeadlessWorld) {
    auto script = Play(R"([{"frame": 3, "touch": "tap", "at": {"node": "Canvas/Button"}},
                           {"time": 0.65, "touch": "down", "at": {"screen": [370, 280]}},
                           {"time": 0.65, "touch": "up", "at": {"screen": [370, 280]}}])");
    for (int i = 0; i < 4; ++i) world->Step();
    EXPECT_EQ(clickFrames, (std::vector<int64_t>{4}));  // down in frame 3, up (and click) in 4
    // nextStep counts from 0: step 0, the tap, is done and step 1 is the next to run.
    EXPECT_EQ(script->nextStep(), 1u);
    // Unscaled time 0.7 s is reached in frame 8 (the first frame has no duration).
    Time::setTimeScale(0.0f);
    // Frame n starts at (n - 1) * 0.1 s, so 0.65 s is passed in frame 8 (0.7 s) and not in frame 7
    // (0.6 s). With the time scale at 0, scaled time stands still, which shows that "time" steps
    // follow unscaled time.
    for (int i = 0; i < 4; ++i) world->Step();
    EXPECT_EQ(clickFrames, (std::vector<int64_t>{4, 8}));
    EXPECT_TRUE(script->finished());
}

TEST_F(ScriptReplay, KeysAndQuitRunInTheirFrame) {
    Play(R"([{"frame": 2, "key": "back"}, {"frame": 3, "quit": true}])");
    std::vector<int> backs;
    for (int i = 0; i < 3; ++i) {
        // Checked before each Step, so the request must not appear until the third Step has run.
        EXPECT_FALSE(Application::IsQuitRequested());
        world->Step();
        backs.push_back(Input::GetKeyDown(KeyCode::Escape));
    }
    EXPECT_EQ(backs, (std::vector<int>{0, 1, 0}));
    EXPECT_TRUE(Application::IsQuitRequested());
}

// A journey that follows the app: it holds on "wait" until the node is active, however many
// frames that takes, and "after" counts from the step before.
TEST_F(ScriptReplay, WaitHoldsTheScriptUntilTheNodeIsActiveAndAfterCountsFromThere) {
    Node* later = Node::Create("Later");
    later->SetActive(false);
    auto script = Play(R"([{"frame": 2, "key": "back"},
                           {"after": 0, "wait": "Later"},
                           {"after": 3, "touch": "tap", "at": {"node": "Canvas/Button"}},
                           {"after": 0, "key": "back"}])");
    std::vector<int64_t> backs;
    for (int i = 0; i < 12; ++i) {
        // i counts from 0 and frames from 1, so this takes effect just before the seventh Step.
        if (i == 6) later->SetActive(true);  // in frame 7
        world->Step();
        if (Input::GetKeyDown(KeyCode::Escape)) backs.push_back(Time::frameCount());
    }
    // Held at the wait until frame 7, the tap 3 frames later (down 10, up and click 11), the
    // second back key in the tap's frame.
    EXPECT_EQ(clickFrames, (std::vector<int64_t>{11}));
    EXPECT_EQ(backs, (std::vector<int64_t>{2, 10}));
    EXPECT_TRUE(script->finished());
}

// The mirror image of "wait": the script holds for as long as the node is active.
TEST_F(ScriptReplay, WaitGoneHoldsTheScriptWhileTheNodeIsActive) {
    Node* leaving = Node::Create("Leaving");
    auto script = Play(R"([{"after": 0, "waitGone": "Leaving"}, {"after": 0, "key": "back"}])");
    std::vector<int64_t> backs;
    for (int i = 0; i < 6; ++i) {
        // Deactivating is enough to count as gone; the node is not destroyed. The key step, with
        // "after" 0, then runs in that same frame 4.
        if (i == 3) leaving->SetActive(false);  // in frame 4
        world->Step();
        if (Input::GetKeyDown(KeyCode::Escape)) backs.push_back(Time::frameCount());
    }
    EXPECT_EQ(backs, (std::vector<int64_t>{4}));
    EXPECT_TRUE(script->finished());
}

// A node that never comes keeps the script waiting, without an error.
TEST_F(ScriptReplay, AWaitForANodeThatNeverComesHoldsTheRestBack) {
    auto script = Play(R"([{"after": 0, "wait": "Nowhere"}, {"after": 0, "quit": true}])");
    for (int i = 0; i < 5; ++i) world->Step();
    // The wait itself is still the next step, so the quit behind it is never reached.
    EXPECT_EQ(script->nextStep(), 0u);
    EXPECT_FALSE(Application::IsQuitRequested());
}

TEST_F(ScriptReplay, WorldPointsGoThroughTheMainCamera) {
    Node* cam = Node::Create("Main Camera");
    cam->SetPosition({0, 0, -10});
    auto* c = cam->AddComponent<Camera>();
    c->orthographicSize = 4.8f;  // 960 px high: 100 px a unit
    c->isMainCamera = true;
    Play(R"([{"frame": 1, "touch": "down", "at": {"world": [1, -2]}},
             {"frame": 2, "touch": "move", "at": {"world": [0, 0]}, "mouse": true}])");
    world->Step();
    ASSERT_EQ(Input::touchCount(), 1);
    const Vec2 p = Input::GetTouch(0).position;
    // World point (1, -2) lies 1 unit right of and 2 below the camera's centre; at 100 px a unit
    // that is +100 and -200 px from the middle of the view.
    EXPECT_NEAR(p.x, c->pixelWidth() / 2.0f + 100.0f, 1e-3);
    EXPECT_NEAR(p.y, c->pixelHeight() / 2.0f - 200.0f, 1e-3);
    world->Step();
    // The second step is marked "mouse", so it moves the pointer and not the finger. World (0, 0)
    // is straight ahead of the camera, hence the middle.
    EXPECT_NEAR(Input::mousePosition().x, c->pixelWidth() / 2.0f, 1e-3);
}

TEST_F(ScriptReplay, AMissingNodeStopsTheRunNamingTheStep) {
    Play(
        R"([{"frame": 1, "key": "back"}, {"frame": 2, "touch": "tap", "at": {"node": "Canvas/Nope"}}])");
    // The first frame passes without an error: a node path is looked up when its step runs, not
    // when the script is installed.
    world->Step();
    try {
        // The error has to come out of Step itself, so the caller that drives the frames gets it.
        world->Step();
        FAIL();
    } catch (const ScriptError& e) {
        // Matched in part, because the full message begins with the path of the temporary folder.
        EXPECT_NE(std::string(e.what()).find("script.json: step 2: no node \"Canvas/Nope\""),
                  std::string::npos)
            << e.what();
    }
}

// "app" steps minimise and restore the window through SDL's queue: the display reports the
// pause in the next frame's pump, as for a real window, and a finger that was down is cancelled.
TEST_F(ScriptReplay, BackgroundAndForegroundReachTheAppThroughTheWindowsEvents) {
    // The fixture's world is replaced by one created after the display, and its button and event
    // system go with it. Play must come after this, since a script is installed on one particular
    // world.
    world.reset();
    Display display(DisplayOptions{DisplayOptions::Mode::Headless, 64, 48});
    world = std::make_unique<World>();
    display.Attach(*world);
    std::vector<std::pair<int64_t, bool>> pauses;
    // The listener refers to the local list of pauses, while the event is static. The handle is
    // kept so that it can be removed before the list goes out of scope.
    const auto listener = Application::OnApplicationPause.Add(
        [&](bool paused) { pauses.emplace_back(Time::frameCount(), paused); });
    Play(R"([{"frame": 1, "touch": "down", "at": {"screen": [10, 10]}},
             {"frame": 2, "app": "background"},
             {"frame": 5, "app": "foreground"}])");
    // The background step runs in frame 2 but merely queues a window event; the pump of frame 3
    // delivers it, so after two Steps the finger is still down and no pause has been told.
    for (int i = 0; i < 2; ++i) world->Step();
    EXPECT_EQ(Input::touchCount(), 1);
    EXPECT_TRUE(pauses.empty()) << "told before the window's events were pumped";
    world->Step();
    EXPECT_EQ(pauses, (std::vector<std::pair<int64_t, bool>>{{3, true}}));
    EXPECT_TRUE(Application::isPaused());
    // Either outcome will do: the touch already gone, or in its Canceled frame. Testing the count
    // first keeps GetTouch(0) from throwing on an empty list.
    EXPECT_TRUE(Input::touchCount() == 0 || Input::GetTouch(0).phase == TouchPhase::Canceled)
        << "the finger outlived the focus";
    // Frames 4 to 7. The foreground step runs in frame 5 although the app is paused, and the pump
    // of frame 6 reports the return.
    for (int i = 0; i < 4; ++i) world->Step();
    EXPECT_EQ(pauses, (std::vector<std::pair<int64_t, bool>>{{3, true}, {6, false}}));
    EXPECT_FALSE(Application::isPaused());
    Application::OnApplicationPause.Remove(listener);
    // The display is a local, but the world belongs to the fixture and would outlive it, so they
    // are parted and the world is destroyed here. The reset in TearDown then finds nothing to do.
    display.Detach();
    world.reset();
}

TEST_F(ScriptReplay, ScreenshotMarksWriteTheDrawnFrame) {
    world.reset();
    Display display(DisplayOptions{DisplayOptions::Mode::Headless, 64, 48});
    world = std::make_unique<World>();
    display.Attach(*world);
    Node* cam = Node::Create("Main Camera");
    cam->SetPosition({0, 0, -10});
    cam->AddComponent<Camera>()->isMainCamera = true;
    // The test does not create this folder, so taking the screenshot has to.
    const auto shots = dir / "shots";
    auto script = Play(R"([{"frame": 2, "screenshot": "second"}])", shots.string());
    world->Step();
    EXPECT_FALSE(std::filesystem::exists(shots / "second.png"));
    world->Step();
    // Checked right after the second Step, so the picture must be on disk, with ".png" added to
    // the name, by the time that Step returns.
    EXPECT_TRUE(std::filesystem::exists(shots / "second.png"));
    EXPECT_EQ(script->screenshotsWritten().size(), 1u);
    display.Detach();
    world.reset();
}

}  // namespace
