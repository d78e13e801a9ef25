// The navigator's touch switch reaches world-space input: the touch input manager (touch areas
// of the characters and the swipe panel, raw listeners such as the popups' tap outside) and the
// main camera's hit-test switch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SubSceneFixture.h"
#include "engine/render/Camera.h"
#include "engine/ui/UiRaycaster.h"
#include "framework/input/ITouchAreaEventListener.h"
#include "framework/input/TouchArea.h"
#include "framework/input/TouchEventArgs.h"
#include "framework/input/TouchInputManager.h"

using namespace subscenetest;

namespace {

// Notes the type of each event its touch area delivers. `heard` must point to a list before the
// first touch, because the handler writes through it.
class Listener : public engine::Component, public Wendor::ITouchAreaEventListener {
public:
    std::vector<Wendor::TouchAreaEventType>* heard = nullptr;
    void OnAreaTouched(Wendor::TouchArea*, Wendor::TouchAreaEventArgs& e) override {
        heard->push_back(e.type);
        e.handled = true;
    }
};

// A main camera with a hit-test switch (100 px a unit, world (0, 0) at the screen centre), a
// 2 x 2 touch area at the centre, Menu at the bottom and Record to open. The touch input manager
// is made after the navigator, as a scene may order them.
class NavigatorTouchTest : public NavigatorFixture {
public:
    void SetUp() override {
        NavigatorFixture::SetUp();
        engine::Node* cam = engine::Node::Create("Main Camera");
        cam->SetPosition({0, 0, -10});
        auto* c = cam->AddComponent<engine::Camera>();
        // Half the view height: 4.8 units over the 480 pixels from the bottom to CENTRE gives the
        // 100 pixels a unit. The 2 x 2 area then covers 200 x 200 pixels around CENTRE, so a tap
        // there hits it.
        c->orthographicSize = 4.8f;
        c->isMainCamera = true;
        cameraSwitch = cam->AddComponent<engine::UiRaycaster>();

        menu = AddScene("Menu");
        record = AddScene("Record");
        AddNavigator(menu);
        manager =
            engine::Node::Create("TouchInputManager")->AddComponent<Wendor::TouchInputManager>();
        // Counts what the manager itself reports, while `heard` holds what reaches the area, so a
        // test can tell the two paths apart.
        raw = manager->OnTouched.Add([this](Wendor::TouchEventArgs&) { ++rawTouches; });
        engine::Node* area = engine::Node::Create("Character");
        area->AddComponent<Listener>()->heard = &heard;
        area->AddComponent<Wendor::TouchArea>()->size = {2, 2};
        // Start-up is a move of its own, so the tests begin only when Menu is current.
        Settle();
    }

    // Down and Up get a frame each, so a tap takes two frames, or 0.25 s. The transition test
    // counts on this.
    void Tap() {
        engine::Input::InjectTouch(0, CENTRE, engine::TouchAction::Down);
        world.Step();
        engine::Input::InjectTouch(0, CENTRE, engine::TouchAction::Up);
        world.Step();
    }

    static constexpr engine::Vec2 CENTRE{270, 480};
    RecordingScene *menu = nullptr, *record = nullptr;
    Wendor::TouchInputManager* manager = nullptr;
    engine::UiRaycaster* cameraSwitch = nullptr;
    engine::EventHandle raw = 0;
    int rawTouches = 0;
    std::vector<Wendor::TouchAreaEventType> heard;
};

using T = Wendor::TouchAreaEventType;

}  // namespace

TEST_F(NavigatorTouchTest, ATransitionBlocksTheWorldsTouchesAndTheCameraUntilItEnds) {
    // One second is 8 frames of 0.125 s. The two steps and the tap below use 4 of them, so the tap
    // falls inside the transition.
    record->showSecs = 1.0f;
    menu->ShowSubScene(record);
    Steps(2);
    ASSERT_FALSE(nav->IsTouchEnabled());
    EXPECT_EQ(nav->touchInputManager.get(), manager) << "found, though made after the navigator";
    EXPECT_EQ(nav->camera2DRaycaster.get(), cameraSwitch) << "found on the main camera";
    EXPECT_FALSE(manager->enabled());
    EXPECT_FALSE(cameraSwitch->enabled());
    Tap();
    ASSERT_TRUE(nav->IsDoingSubSceneTransition()) << "the tap fell inside the transition";
    EXPECT_EQ(rawTouches, 0);
    EXPECT_TRUE(heard.empty());

    SettleOn(record);
    EXPECT_TRUE(manager->enabled());
    EXPECT_TRUE(cameraSwitch->enabled());
    // The same tap as before, now heard, which shows that the silence came from the switch and not
    // from a missed area.
    Tap();
    EXPECT_GT(rawTouches, 0);
    EXPECT_EQ(heard, (std::vector<T>{T::Down, T::Up}));
}

TEST_F(NavigatorTouchTest, TouchGoingOffEndsADragInProgressWithOneExit) {
    engine::Input::InjectTouch(0, CENTRE, engine::TouchAction::Down);
    world.Step();
    ASSERT_EQ(heard, (std::vector<T>{T::Down}));
    nav->SetTouchEnabled(false);
    // No frame runs in between: the Exit is sent from inside SetTouchEnabled, in place of the Up
    // that the area will not get.
    EXPECT_EQ(heard, (std::vector<T>{T::Down, T::Exit})) << "the panel is not left dragging";
    EXPECT_EQ(manager->lastTouchedTouchArea(), nullptr);
    // The finger is still down as far as the input is concerned. Its move and release must reach
    // nobody, so the list stays at Down and Exit.
    engine::Input::InjectTouch(0, CENTRE + engine::Vec2{50, 0}, engine::TouchAction::Move);
    world.Step();
    engine::Input::InjectTouch(0, CENTRE, engine::TouchAction::Up);
    world.Step();
    EXPECT_EQ(heard.size(), 2u) << "nothing while off";
    nav->SetTouchEnabled(true);
}

TEST_F(NavigatorFixture, PreloadingBlocksTheWorldsTouches) {
    RecordingScene* loading = AddScene("Loading");
    RecordingScene* menu = AddScene("Menu");
    RecordingScene* slow = AddScene("Slow");
    bool ready = false;
    slow->finishedPreloading = [&] { return ready; };
    // Here the manager is made before the navigator, the reverse of the fixture above; it must be
    // found either way.
    auto* manager =
        engine::Node::Create("TouchInputManager")->AddComponent<Wendor::TouchInputManager>();
    AddNavigator(menu, loading);
    Steps(3);
    ASSERT_FALSE(nav->GetCurrentSubScene() == menu) << "still preloading";
    EXPECT_FALSE(manager->enabled());
    // The predicate captured `ready` by reference, so the next poll lets preloading finish and
    // touch comes back on.
    ready = true;
    SettleOn(menu);
    EXPECT_TRUE(manager->enabled());
}
