/*
 * Feeds pointer events at fixed screen positions to an EventSystem and checks what reaches the UI
 * elements below them. Most tests call ProcessPointer directly, and one goes through SDL events to
 * reach the same path. The fixture puts one button at the centre of a canvas and counts its
 * clicks; small helper components record events or take drags. A click needs a press and a release
 * on the same element without a drag in between, so the tests vary the positions and the order of
 * these steps.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "UiTestWorld.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventInterfaces.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/Toggle.h"

using namespace engine;

namespace {

// Records every pointer event it gets as "<node>.<event>".
class Recorder : public Component,
                 public IPointerEnterHandler,
                 public IPointerExitHandler,
                 public IPointerDownHandler,
                 public IPointerUpHandler,
                 public IPointerClickHandler,
                 public IBeginDragHandler,
                 public IDragHandler,
                 public IEndDragHandler {
public:
    // Keeps a reference and not a copy, so several recorders can write to one list and their
    // events appear in the order they happened.
    explicit Recorder(std::vector<std::string>& l) : log(l) {}
    void OnPointerEnter(PointerEventData&) override { Add("enter"); }
    void OnPointerExit(PointerEventData&) override { Add("exit"); }
    void OnPointerDown(PointerEventData&) override { Add("down"); }
    void OnPointerUp(PointerEventData&) override { Add("up"); }
    void OnPointerClick(PointerEventData&) override { Add("click"); }
    void OnBeginDrag(PointerEventData&) override { Add("begindrag"); }
    void OnDrag(PointerEventData&) override { Add("drag"); }
    void OnEndDrag(PointerEventData&) override { Add("enddrag"); }

private:
    void Add(const char* e) { log.push_back(node()->name() + "." + e); }
    std::vector<std::string>& log;
};

// Takes drags only: a list that scrolls.
class DragOnly : public Component, public IDragHandler, public IBeginDragHandler {
public:
    int drags = 0;
    // Does nothing, but taking part in the start of a drag is what makes this component a drag
    // target along with OnDrag.
    void OnBeginDrag(PointerEventData&) override {}
    void OnDrag(PointerEventData&) override { ++drags; }
};

class ButtonTest : public uitest::UiWorld {
protected:
    void SetUp() override {
        // The base set-up comes first, since the nodes below are created in the world it prepares.
        UiWorld::SetUp();
        es = Node::Create("EventSystem")->AddComponent<EventSystem>();
        canvas = MakeCanvas("Canvas");
        // A 100 x 40 button at the screen centre (350..450, 280..320).
        Image* img = MakeImage("Button", canvas->node(), {0, 0}, {100, 40});
        // The button sits on the image's node, and that image becomes the graphic it tints and is
        // hit through.
        button = img->node()->AddComponent<Button>();
        button->onClick.Add([this] { ++clicks; });
    }
    void Tap(Vec2 down, Vec2 up, int id = PointerEventData::MOUSE) {
        es->ProcessPointer(id, down, PointerAction::Down);
        // The move to the release point comes before Up, as with a real pointer. If it is far
        // enough from the press it counts as a drag.
        es->ProcessPointer(id, up, PointerAction::Move);
        es->ProcessPointer(id, up, PointerAction::Up);
    }
    EventSystem* es = nullptr;
    Canvas* canvas = nullptr;
    Button* button = nullptr;
    int clicks = 0;
};

}  // namespace

TEST_F(ButtonTest, ClickFiresOnceForDownAndUpInside) {
    Tap({400, 300}, {405, 302});
    EXPECT_EQ(clicks, 1);
    // Any id other than MOUSE stands for a finger; it follows the same path to the click.
    Tap({400, 300}, {400, 300}, 0);  // a finger
    EXPECT_EQ(clicks, 2);
}

TEST_F(ButtonTest, NoClickWhenReleasedOutsideOrPressedOutside) {
    Tap({400, 300}, {600, 300});
    EXPECT_EQ(clicks, 0);
    // The release is over the button but the press was not, so there is nothing to click. The
    // pointer still hovers there afterwards.
    Tap({600, 300}, {400, 300});
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(button->currentState(), Selectable::State::Highlighted);  // the mouse hovers it
}

TEST_F(ButtonTest, NoClickWhenNotInteractable) {
    button->interactable = false;
    Tap({400, 300}, {400, 300});
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(button->currentState(), Selectable::State::Disabled);
    button->interactable = true;
    // The group sits on an ancestor of the button. Switching it off blocks the button although the
    // button's own flag is on.
    auto* group = canvas->node()->AddComponent<CanvasGroup>();
    group->interactable = false;
    Tap({400, 300}, {400, 300});
    EXPECT_EQ(clicks, 0);
    group->interactable = true;
    Tap({400, 300}, {400, 300});
    EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, PressedStateAndTintFollowThePointer) {
    es->ProcessPointer(PointerEventData::MOUSE, {400, 300}, PointerAction::Down);
    EXPECT_EQ(button->currentState(), Selectable::State::Pressed);
    EXPECT_EQ(button->targetGraphic->tint, button->pressedColor);
    es->ProcessPointer(PointerEventData::MOUSE, {600, 300}, PointerAction::Move);
    // Leaving the button while still holding drops the pressed look, in step with the release
    // there giving no click.
    EXPECT_EQ(button->currentState(), Selectable::State::Normal);
    es->ProcessPointer(PointerEventData::MOUSE, {600, 300}, PointerAction::Up);
    EXPECT_EQ(clicks, 0);
}

TEST_F(ButtonTest, EventSequenceWithEnterExitAndDrag) {
    std::vector<std::string> log;
    // Offset -100 from the centre puts the item at y = 200, covering 350..450 by 180..220.
    Node* item = MakeImage("Item", canvas->node(), {0, -100}, {100, 40})->node();
    item->AddComponent<Recorder>(log);
    // Release after a drag on the element that took the press: still a click there.
    es->ProcessPointer(PointerEventData::MOUSE, {400, 200}, PointerAction::Move);
    es->ProcessPointer(PointerEventData::MOUSE, {400, 200}, PointerAction::Down);
    // A single move of 20 px passes the drag threshold and delivers both the begin and the first
    // drag.
    es->ProcessPointer(PointerEventData::MOUSE, {420, 200}, PointerAction::Move);
    es->ProcessPointer(PointerEventData::MOUSE, {420, 200}, PointerAction::Up);
    es->ProcessPointer(PointerEventData::MOUSE, {700, 500}, PointerAction::Move);
    // The order is part of the check: up comes before enddrag, and no click follows because the
    // press turned into a drag.
    EXPECT_EQ(log, (std::vector<std::string>{"Item.enter", "Item.down", "Item.begindrag",
                                             "Item.drag", "Item.up", "Item.enddrag", "Item.exit"}));
}

TEST_F(ButtonTest, DraggingAScrollingParentCancelsTheTap) {
    // The button takes no drags itself, so the event system looks further up and finds this
    // component on the canvas node.
    auto* list = canvas->node()->AddComponent<DragOnly>();
    es->ProcessPointer(0, {400, 300}, PointerAction::Down);
    es->ProcessPointer(0, {400, 330}, PointerAction::Move);  // 30 px: a drag
    // Being back over the button is not enough: once the drag has begun, the tap is lost for this
    // press.
    es->ProcessPointer(0, {400, 300}, PointerAction::Up);    // back over the button
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(list->drags, 1);
    // Below the threshold it stays a tap.
    es->ProcessPointer(0, {400, 300}, PointerAction::Down);
    // A move of 4 and 3 px is 5 px in a straight line, too short to start a drag.
    es->ProcessPointer(0, {404, 303}, PointerAction::Move);
    es->ProcessPointer(0, {404, 303}, PointerAction::Up);
    EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, SdlMouseEventsDriveTheSameClick) {
    // The window is not open: screen pixels are the window pixels, y flipped.
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 400;
    e.button.y = 290;  // 600 - 290 = 310, inside
    // The result tells whether the UI took the event, so a press on empty space further down
    // returns false.
    EXPECT_TRUE(es->HandleSdlEvent(e));
    // Only the type changes; button and position are kept from the press, so both events hit the
    // same spot.
    e.type = SDL_MOUSEBUTTONUP;
    es->HandleSdlEvent(e);
    EXPECT_EQ(clicks, 1);
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.y = 100;  // 500 from the bottom: empty space
    EXPECT_FALSE(es->HandleSdlEvent(e));
}

TEST_F(ButtonTest, TogglesFlipAndGroupsKeepOneOn) {
    auto makeToggle = [&](const char* name, Vec2 at) {
        Image* img = MakeImage(name, canvas->node(), at, {40, 40});
        auto* t = img->node()->AddComponent<Toggle>();
        // The check mark is a child at the toggle's centre, so the taps below also land within its
        // area. Its enabled flag follows isOn.
        t->graphic = MakeImage(std::string(name) + "Check", img->node(), {0, 0}, {20, 20});
        return t;
    };
    Toggle* a = makeToggle("A", {-200, 0});
    Toggle* b = makeToggle("B", {200, 0});
    std::vector<bool> changes;
    a->onValueChanged.Add([&](bool on) { changes.push_back(on); });
    Tap({200, 300}, {200, 300});
    EXPECT_TRUE(a->isOn());
    EXPECT_TRUE(a->graphic->enabled());
    Tap({200, 300}, {200, 300});
    EXPECT_FALSE(a->isOn());
    EXPECT_FALSE(a->graphic->enabled());
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));

    auto* group = canvas->node()->AddComponent<ToggleGroup>();
    a->SetGroup(group);
    b->SetGroup(group);
    // Turned on from code, so the tap on b has a toggle in the group to switch off.
    a->SetIsOn(true);
    Tap({600, 300}, {600, 300});
    EXPECT_TRUE(b->isOn());
    EXPECT_FALSE(a->isOn());
    Tap({600, 300}, {600, 300});  // the only one on stays on
    EXPECT_TRUE(b->isOn());
    // With this set, a tap may turn off the last toggle that is on, and the group can be left with
    // none.
    group->allowSwitchOff = true;
    Tap({600, 300}, {600, 300});
    EXPECT_FALSE(group->AnyTogglesOn());
}

TEST_F(ButtonTest, DestroyedPartsAndEventSystemsAreLetGo) {
    // The tint target goes away: the button still clicks.
    world.DestroyImmediate(button->targetGraphic.get());
    // The button holds its graphic through a handle that turns false when the object is destroyed,
    // so it is not left pointing at freed memory.
    EXPECT_FALSE(button->targetGraphic);
    es->ProcessPointer(PointerEventData::MOUSE, {400, 300}, PointerAction::Down);
    es->ProcessPointer(PointerEventData::MOUSE, {400, 300}, PointerAction::Up);
    // Without the graphic nothing is hit there any more, so no click either.
    EXPECT_EQ(clicks, 0);

    // A second event system becomes current; destroying the first one first leaves no dangling
    // fallback.
    auto* second = Node::Create("Second")->AddComponent<EventSystem>();
    // The newest event system becomes the current one, while the fixture's own stays alive behind
    // it.
    EXPECT_EQ(EventSystem::current, second);
    world.DestroyImmediate(es->node());
    // When the current one goes, falling back to the first would reach an object already
    // destroyed, so current must end up null.
    world.DestroyImmediate(second->node());
    EXPECT_EQ(EventSystem::current, nullptr);
}
