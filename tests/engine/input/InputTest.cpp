// The per-frame input latch: touch phases, mouse buttons, keys, the back key, the UI feed.
#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/platform/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"

using namespace engine;

namespace {

// Fixture for the input tests: each one starts with a fresh World that has Input installed. A test
// queues events with the Inject calls or HandleSdlEvent, runs world->Step() to latch them, and
// then reads the result through Input's static getters. What is queued stays invisible until that
// Step, so the order of queueing, stepping and checking is what each test is about.
class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fixed step makes each frame last 1/60 s however fast the test runs.
        Time::SetFixedDelta(1.0f / 60.0f);
        Time::Reset();
        world = std::make_unique<World>();
        Input::Install(*world);
    }
    void TearDown() override {
        // The world goes first, then the time setting is put back, because Time is static and
        // would carry the fixed step into later tests.
        world.reset();
        Time::SetFixedDelta(0.0f);
    }
    std::unique_ptr<World> world;
};

// Writes the current touches in list order as "finger:phase" joined by commas, or "-" for none, so
// one string comparison checks count, order, ids and phases together. Finger 7 moving while finger
// 3 lands gives "7:Moved,3:Began".
std::string Phases() {
    std::string s;
    for (const Touch& t : Input::touches()) {
        // Indexed by the numeric value of the phase, so the names must stay in the order of
        // TouchPhase's enumerators; a phase beyond these five would read past the end.
        static const char* names[] = {"Began", "Moved", "Stationary", "Ended", "Canceled"};
        if (!s.empty()) s += ",";
        s += std::to_string(t.fingerId) + ":" + names[static_cast<int>(t.phase)];
    }
    return s.empty() ? "-" : s;
}

// Each row is one frame, and the finger's state carries over from row to row, so rows cannot be
// reordered or dropped on their own. The first Up row also shifts the finger from x 20 to 25 and
// still expects Ended: lifting outranks moving.
TEST_F(InputTest, TouchPhasesFollowTheFingerFrameByFrame) {
    struct Frame {
        std::vector<std::pair<TouchAction, Vec2>> events;  // finger 0
        const char* expected;
    };
    const std::vector<Frame> frames = {
        {{{TouchAction::Down, {10, 10}}}, "0:Began"},
        {{}, "0:Stationary"},
        {{{TouchAction::Move, {20, 10}}}, "0:Moved"},
        {{{TouchAction::Move, {20, 10}}}, "0:Stationary"},  // no distance moved
        {{{TouchAction::Up, {25, 10}}}, "0:Ended"},
        {{}, "-"},
        // Down and up within one frame: Began now, Ended next frame.
        {{{TouchAction::Down, {5, 5}}, {TouchAction::Up, {5, 5}}}, "0:Began"},
        {{}, "0:Ended"},
        {{}, "-"},
        {{{TouchAction::Down, {5, 5}}}, "0:Began"},
        {{{TouchAction::Cancel, {5, 5}}}, "0:Canceled"},
        {{}, "-"},
    };
    for (size_t i = 0; i < frames.size(); ++i) {
        // The whole row is queued before the single Step, which is how a down and an up come to
        // share one latch.
        for (auto& [a, p] : frames[i].events) Input::InjectTouch(0, p, a);
        world->Step();
        EXPECT_EQ(Phases(), frames[i].expected) << "frame " << i;
    }
}

TEST_F(InputTest, TouchesKeepTheOrderTheFingersWentDownInAndReportTheirMoves) {
    Input::InjectTouch(7, {100, 100}, TouchAction::Down);
    world->Step();
    Input::InjectTouch(3, {200, 200}, TouchAction::Down);
    Input::InjectTouch(7, {110, 95}, TouchAction::Move);
    world->Step();
    EXPECT_EQ(Phases(), "7:Moved,3:Began");
    // Measured from the previous frame's position: (110 - 100, 95 - 100) = (10, -5).
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, (Vec2{10, -5}));
    EXPECT_EQ(Input::GetTouch(0).position, (Vec2{110, 95}));
    // Two touches are listed, so index 2 is the first one past the end and must throw.
    EXPECT_THROW(Input::GetTouch(2), std::out_of_range);
    Input::InjectTouch(7, {110, 95}, TouchAction::Up);
    // The first Step reports finger 7 as Ended and still lists it; the second drops it, and finger
    // 3 moves up to index 0.
    world->Step();
    world->Step();
    EXPECT_EQ(Phases(), "3:Stationary");
    EXPECT_EQ(Input::GetTouch(0).fingerId, 3);  // the first touch is now the other finger
}

// Walks button 0 through press, drag and release, then a click within one frame, then the cases
// where the emulated touch has to stay away.
TEST_F(InputTest, MouseButtonsHoldOneFrameFlagsAndEmulateTouchZero) {
    Input::InjectMouseButton(0, true, {50, 60});
    world->Step();
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_FALSE(Input::GetMouseButtonUp(0));
    // Stops the test here if there is no touch, since GetTouch(0) would throw on an empty list.
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).type, TouchType::Mouse);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(Input::mousePosition(), (Vec2{50, 60}));

    // The button is still held, so the emulated finger travels from x 50 to 70 and reads as Moved,
    // while the one-frame down flag has already dropped.
    Input::InjectMouseMove({70, 60});
    world->Step();
    EXPECT_FALSE(Input::GetMouseButtonDown(0));
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);

    Input::InjectMouseButton(0, false, {70, 60});
    world->Step();
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    world->Step();
    EXPECT_EQ(Input::touchCount(), 0);

    // A click within one frame: both one-frame flags, then the emulated touch ends next frame.
    Input::InjectMouseButton(0, true, {1, 1});
    Input::InjectMouseButton(0, false, {1, 1});
    world->Step();
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    // The held state is what remains after both events, so it is false even though both one-frame
    // flags are set.
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_EQ(Phases(), "0:Began");
    world->Step();
    EXPECT_EQ(Phases(), "0:Ended");

    // A real finger hides the emulated touch; without emulation the mouse is no touch at all.
    Input::InjectMouseButton(0, true, {1, 1});
    Input::InjectTouch(4, {9, 9}, TouchAction::Down);
    world->Step();
    EXPECT_EQ(Phases(), "4:Began");
    // Button 0 is still down from the press above; switching emulation off must leave the button
    // readable but take its touch away.
    Input::SetMouseEmulatesTouch(false);
    Input::InjectTouch(4, {9, 9}, TouchAction::Up);
    // Finger 4 is Ended in the first Step and gone after the second, so a count of 0 then shows
    // that the held mouse adds nothing.
    world->Step();
    world->Step();
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::touchCount(), 0);
}

// The mouse's back (thumb) button reads as the back key, and never as a mouse click.
TEST_F(InputTest, MouseBackButtonIsTheBackKey) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_X1;
    e.button.x = 10;
    e.button.y = 10;
    Input::HandleSdlEvent(e);
    world->Step();
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
    for (int b = 0; b < 3; ++b) EXPECT_FALSE(Input::GetMouseButtonDown(b)) << b;
    EXPECT_EQ(Input::touchCount(), 0);
    // The same event is reused with a new type; the button field still says X1.
    e.type = SDL_MOUSEBUTTONUP;
    Input::HandleSdlEvent(e);
    world->Step();
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Escape));
    EXPECT_FALSE(Input::GetKey(KeyCode::Escape));
}

TEST_F(InputTest, BackKeyIsDownForExactlyOneFrame) {
    // The Android back key arrives as its own scancode and reads as Escape.
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_AC_BACK;
    e.key.keysym.sym = SDLK_AC_BACK;
    Input::HandleSdlEvent(e);
    world->Step();
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(Input::GetKey(KeyCode::Escape));
    world->Step();
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(Input::GetKey(KeyCode::Escape));  // still held
    e.key.repeat = 1;                             // auto-repeat is no new press
    Input::HandleSdlEvent(e);
    world->Step();
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape));
    e.type = SDL_KEYUP;
    // The struct is reused, so the repeat mark from the event above is cleared before the release
    // is sent.
    e.key.repeat = 0;
    Input::HandleSdlEvent(e);
    world->Step();
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Escape));
    EXPECT_FALSE(Input::GetKey(KeyCode::Escape));
    world->Step();
    EXPECT_FALSE(Input::GetKeyUp(KeyCode::Escape));

    // Pressed and released between two frames: still seen, in one frame.
    Input::InjectKey(KeyCode::Escape, true);
    Input::InjectKey(KeyCode::Escape, false);
    world->Step();
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Escape));
    world->Step();
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape));
}

// Every component of a frame sees the same input, whenever it runs in that frame.
class KeyWatcher : public Component {
public:
    // One entry per frame, 1 if Escape went down in it. Update fills the first list and LateUpdate
    // the second, so equal lists show that the flag holds through the frame.
    std::vector<int> updates, lates;
    void Update() override { updates.push_back(Input::GetKeyDown(KeyCode::Escape)); }
    void LateUpdate() override { lates.push_back(Input::GetKeyDown(KeyCode::Escape)); }
};

TEST_F(InputTest, AKeyQueuedDuringAFrameShowsFromTheNextLatch) {
    auto* w = Node::Create("Watcher")->AddComponent<KeyWatcher>();
    world->Step();
    Input::InjectKey(KeyCode::Escape, true);  // arrives between frames, as from the pump
    world->Step();
    world->Step();
    // The key is never released, so the 0 in the third frame is the down flag expiring while the
    // key is still held.
    EXPECT_EQ(w->updates, (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(w->lates, (std::vector<int>{0, 1, 0}));
}

TEST_F(InputTest, LosingFocusCancelsFingersAndReleasesButtons) {
    Input::InjectTouch(0, {1, 1}, TouchAction::Down);
    Input::InjectMouseButton(1, true, {1, 1});
    world->Step();
    // Neither the finger nor the button gets an up event; the loss of focus alone has to end both.
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    Input::HandleSdlEvent(e);
    world->Step();
    EXPECT_EQ(Phases(), "0:Canceled");
    // The release shows as a one-frame flag too, so code that waits for the button to come up is
    // not left hanging.
    EXPECT_TRUE(Input::GetMouseButtonUp(1));
    EXPECT_FALSE(Input::GetMouseButton(1));
}

// SDL can repeat a touch as a mouse event and a mouse press as a finger, marking each copy with a
// reserved id. Accepting the copies would count one press twice.
TEST_F(InputTest, SdlCopiesOfFingersAsMouseAndOfTheMouseAsFingersAreIgnored) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.which = SDL_TOUCH_MOUSEID;
    e.button.button = SDL_BUTTON_LEFT;
    Input::HandleSdlEvent(e);
    // SDL_Event is a union, so the button fields are cleared before the same memory is filled in
    // as a finger event.
    e = {};
    e.type = SDL_FINGERDOWN;
    e.tfinger.touchId = SDL_MOUSE_TOUCHID;
    Input::HandleSdlEvent(e);
    world->Step();
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::touchCount(), 0);

    // A real finger at normalized (0.25, 0.25): pixels with y from the bottom.
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = 2;
    e.tfinger.x = 0.25f;
    e.tfinger.y = 0.25f;
    Input::HandleSdlEvent(e);
    world->Step();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_FLOAT_EQ(Input::GetTouch(0).position.x, 0.25f * Screen::width());
    // SDL measures y from the top, so 0.25 down the window is 1 - 0.25 = 0.75 of the height from
    // the bottom.
    EXPECT_FLOAT_EQ(Input::GetTouch(0).position.y, 0.75f * Screen::height());
}

TEST_F(InputTest, ANewWorldStartsWithNoInput) {
    Input::InjectKey(KeyCode::Return, true);
    Input::InjectTouch(0, {1, 1}, TouchAction::Down);
    world->Step();
    EXPECT_TRUE(Input::GetKey(KeyCode::Return));
    world = std::make_unique<World>();  // may reuse the old one's address
    // Installation belongs to one world. Until Install runs for the new one, the getters answer
    // false and 0 instead of the old world's state.
    EXPECT_FALSE(Input::IsInstalled());
    EXPECT_FALSE(Input::GetKey(KeyCode::Return));
    EXPECT_EQ(Input::touchCount(), 0);
    Input::Install(*world);
    world->Step();
    // Stepping after Install shows that no press or touch from the old world waits in the queue
    // either.
    EXPECT_FALSE(Input::GetKey(KeyCode::Return));
    EXPECT_EQ(Input::touchCount(), 0);
}

// The latch hands pointer changes and typed text to the UI.
class InputUiTest : public InputTest {
protected:
    // The base SetUp must run first, because the nodes created here need its world.
    void SetUp() override {
        InputTest::SetUp();
        // Set before the canvas is laid out, so the button's place follows from 800 x 600 and not
        // from the real screen: the centre is (400, 300).
        Canvas::SetScreenSize({800, 600});
        Node::Create("EventSystem")->AddComponent<EventSystem>();
        Node* c = Node::Create("Canvas");
        c->AddComponent<Canvas>()->UpdateLayout();
        Node* b = Node::Create("Button", c);
        RectTransform::Of(b)->SetSizeDelta({100, 40});  // 350..450 x 280..320
        b->AddComponent<Image>();
        button = b->AddComponent<Button>();
        button->onClick.Add([this] { ++clicks; });
    }
    void TearDown() override {
        // The screen size is static and would otherwise carry over into later tests.
        Canvas::SetScreenSize({});
        InputTest::TearDown();
    }
    Button* button = nullptr;
    int clicks = 0;
};

TEST_F(InputUiTest, FingersAndTheMouseClickUiButtons) {
    Input::InjectTouch(0, {400, 300}, TouchAction::Down);
    world->Step();
    // A press alone is no click; the count rises on release.
    EXPECT_EQ(clicks, 0);
    Input::InjectTouch(0, {400, 300}, TouchAction::Up);
    world->Step();
    EXPECT_EQ(clicks, 1);

    // Move, press and release share one latch. The UI has to receive each change in turn, since
    // the held state at the end of the frame shows no press at all.
    Input::InjectMouseMove({400, 300});
    Input::InjectMouseButton(0, true, {400, 300});
    Input::InjectMouseButton(0, false, {400, 300});
    world->Step();
    EXPECT_EQ(clicks, 2);

    Input::InjectMouseButton(1, true, {400, 300});  // the right button is no UI press
    Input::InjectMouseButton(1, false, {400, 300});
    world->Step();
    EXPECT_EQ(clicks, 2);

    Input::InjectTouch(0, {400, 300}, TouchAction::Down);  // released outside: no click
    Input::InjectTouch(0, {700, 500}, TouchAction::Up);
    world->Step();
    EXPECT_EQ(clicks, 2);
}

// A file dropped on the window is there for the one frame after it came, in order, and SDL's
// copy of its path is released (the sanitizer build sees a leak otherwise).
TEST_F(InputTest, DroppedFilesShowForOneFrameInTheOrderTheyCame) {
    for (const char* path : {"/music/a take.flac", "/music/b.wav"}) {
        SDL_Event e{};
        e.type = SDL_DROPFILE;
        // The receiver of a drop event frees its path with SDL_free, so the string must come from
        // SDL's allocator and not be the literal itself.
        e.drop.file = SDL_strdup(path);
        Input::HandleSdlEvent(e);
    }
    SDL_Event begin{};
    begin.type = SDL_DROPBEGIN;  // no path: nothing to open
    Input::HandleSdlEvent(begin);
    EXPECT_TRUE(Input::droppedFiles().empty()) << "shown before the latch";
    world->Step();
    EXPECT_EQ(Input::droppedFiles(),
              (std::vector<std::string>{"/music/a take.flac", "/music/b.wav"}));
    world->Step();
    EXPECT_TRUE(Input::droppedFiles().empty());
}

TEST_F(InputUiTest, TypedTextGoesToTheFocusedInputField) {
    // Root 1 is the canvas because SetUp creates the event system first; a root added before the
    // canvas would shift this index.
    Node* f = Node::Create("Field", world->GetRoot(1));  // under the canvas
    RectTransform::Of(f)->SetSizeDelta({200, 40});
    RectTransform::Of(f)->SetAnchoredPosition({0, -200});  // 300..500 x 80..120
    f->AddComponent<Image>();
    auto* field = f->AddComponent<InputField>();
    Input::InjectText("ignored");  // nothing has the focus yet
    // The tap lands at the field's centre, (400, 300 - 200), and gives it the focus. The text
    // queued before it must already have been dropped by then.
    Input::InjectTouch(0, {400, 100}, TouchAction::Down);
    Input::InjectTouch(0, {400, 100}, TouchAction::Up);
    world->Step();
    ASSERT_TRUE(field->isFocused());
    Input::InjectText("Hé");
    Input::InjectText("y");
    // Text and keys have to be applied in the order they came: "Hé" and "y" make "Héy", then
    // Backspace takes the "y". Handled first, Backspace would leave "Héy".
    Input::InjectKey(KeyCode::Backspace, true);
    Input::InjectKey(KeyCode::Backspace, false);
    world->Step();
    EXPECT_EQ(field->text(), "Hé");
}

}  // namespace
