/*
 * Drives a real navigator through opening, finishing and interrupting sub-scenes, and checks what
 * its screens saw. Recording screens append "Name.hook" to one shared log, so comparing the whole
 * log checks the order of hooks as well as which ones ran. A move is requested first and takes
 * place when the world is stepped, so the tests ask, settle, then compare the log, the stack and
 * the state flags. The later parts cover the touch switch, the back key, going to the background,
 * frame-by-frame loading and the culture chosen at start-up.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "Locales.h"
#include "SubSceneFixture.h"
#include "TestSupport.h"
#include "engine/platform/SettingsStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiHitTester.h"
#include "framework/resources/Culture.h"
#include "framework/resources/StringResourceManager.h"

using namespace subscenetest;
using Wendor::Bundle;
using Wendor::SubScene;

namespace {

// Menu at the bottom; Record, Play and Modal to move to.
class SubSceneManagerTest : public NavigatorFixture {
public:
    // The four scenes must exist before the navigator is added, because it lists them and opens
    // the menu while settling. The log is cleared last, so that start-up hooks do not show up in
    // the exact log comparisons of the tests.
    void SetUp() override {
        NavigatorFixture::SetUp();
        menu = AddScene("Menu");
        record = AddScene("Record");
        play = AddScene("Play");
        modal = AddScene("Modal");
        AddNavigator(menu);
        Settle();
        ASSERT_EQ(nav->GetCurrentSubScene(), menu);
        log.clear();
    }
    // Gets a test to its starting point: the move is run to its end and its hooks are dropped from
    // the log, so what follows is logged from an empty start.
    void Open(SubScene* from, SubScene* to) {
        from->ShowSubScene(to);
        Settle();
        log.clear();
    }
    RecordingScene *menu = nullptr, *record = nullptr, *play = nullptr, *modal = nullptr;
};

// The complete log of a plain move from menu to record. The menu is taken through all of its six
// closing hooks before the record screen is even created, and it gets no destroy because it stays
// on the stack.
const Log OPEN_RECORD = {"Menu.hideTransition",
                         "Menu.hideTransitionFinished",
                         "Menu.pause",
                         "Menu.stop",
                         "Menu.unload",
                         "Menu.hide",
                         "Record.create",
                         "Record.show",
                         "Record.loading",
                         "Record.loaded",
                         "Record.start",
                         "Record.resume",
                         "Record.showTransition",
                         "Record.showTransitionFinished"};

}  // namespace

TEST_F(SubSceneManagerTest, StartUpOpensTheInitialScreenAsTheBottomOfTheStack) {
    // Four is the number of AddScene calls in SetUp; the list holds the known sub-scenes, while
    // the stack holds just the opened one.
    EXPECT_EQ(nav->SubSceneList().size(), 4u);
    EXPECT_EQ(nav->SubSceneStack(), (std::vector<SubScene*>{menu}));
    EXPECT_TRUE(menu->IsResumed());
    EXPECT_TRUE(menu->IsActive());
    for (SubScene* s : {static_cast<SubScene*>(record), static_cast<SubScene*>(play)}) {
        EXPECT_FALSE(s->node()->activeSelf()) << "preloaded sub-scenes go back to inactive";
        EXPECT_FALSE(s->IsCreated());
    }
}

TEST_F(SubSceneManagerTest, OpenRunsTheHooksOfBothInOrder) {
    // The callback fills the argument bag of the target: the 3 put in here is read back from the
    // record screen's own arguments once the move is over.
    menu->ShowSubScene(record, [](Bundle& args) { args.PutInt("level", 3); });
    Settle();
    EXPECT_EQ(log, OPEN_RECORD);
    EXPECT_EQ(nav->SubSceneStack(), (std::vector<SubScene*>{menu, record}));
    EXPECT_EQ(record->GetArgs().GetInt("level"), 3);
    EXPECT_EQ(nav->GetLastSubScene(), menu);
    EXPECT_EQ(nav->GetPreviousSubScene(), menu);
    EXPECT_TRUE(menu->IsCreated()) << "the screen below stays on the stack";
    EXPECT_FALSE(menu->IsShown());
    EXPECT_FALSE(menu->IsActive());
    EXPECT_TRUE(record->IsShowTransitionFinished());
}

TEST_F(SubSceneManagerTest, OpenWaitsForTheEndOfTheFrame) {
    // The request itself runs no hook. With no transition seconds set, one step is then enough for
    // all fourteen hooks.
    menu->ShowSubScene(record);
    EXPECT_TRUE(log.empty()) << "nothing happens inside the caller's frame step";
    Steps(1);
    EXPECT_EQ(log, OPEN_RECORD);
}

TEST_F(SubSceneManagerTest, ModalOverlayOnlyPausesTheScreenBelow) {
    menu->ShowSubSceneModal(modal);
    Settle();
    // Compared with a plain move, the menu gets a pause and nothing else: no stop, unload or hide.
    // That is why it is still shown, started and active below, and merely not resumed.
    EXPECT_EQ(log, (Log{"Menu.pause", "Modal.create", "Modal.show", "Modal.loading", "Modal.loaded",
                        "Modal.start", "Modal.resume", "Modal.showTransition",
                        "Modal.showTransitionFinished"}));
    EXPECT_TRUE(modal->IsModal());
    EXPECT_TRUE(menu->IsShown());
    EXPECT_TRUE(menu->IsStarted());
    EXPECT_FALSE(menu->IsResumed());
    EXPECT_TRUE(menu->IsActive());
}

TEST_F(SubSceneManagerTest, FinishHandsTheResultsBackAndBringsTheScreenBelowUp) {
    Open(menu, record);
    // This callback fills the result bag of the finishing screen. The 42 travels from there to the
    // menu's result hook, and the bag is empty afterwards.
    record->FinishSubScene([](Bundle& results) { results.PutInt("answer", 42); });
    Settle();
    // The result hook comes after the finished screen is destroyed but before the menu is shown,
    // so a screen can react to a result before it is visible. The menu was kept on the stack, so
    // no second "Menu.create" appears.
    EXPECT_EQ(log,
              (Log{"Menu.preResult", "Record.hideTransition", "Record.hideTransitionFinished",
                   "Record.pause", "Record.stop", "Record.unload", "Record.hide", "Record.destroy",
                   "Menu.result", "Menu.show", "Menu.loading", "Menu.loaded", "Menu.start",
                   "Menu.resume", "Menu.showTransition", "Menu.showTransitionFinished"}));
    EXPECT_EQ(menu->lastResults.GetInt("answer"), 42);
    EXPECT_TRUE(record->GetResultArgs().IsEmpty()) << "results are cleared once handed over";
    EXPECT_TRUE(record->GetArgs().IsEmpty());
    EXPECT_EQ(nav->SubSceneStack(), (std::vector<SubScene*>{menu}));
}

TEST_F(SubSceneManagerTest, FinishingAModalOverlayOnlyResumesTheScreenBelow) {
    menu->ShowSubSceneModal(modal);
    Settle();
    log.clear();
    modal->FinishSubScene();
    Settle();
    // The mirror image of opening the overlay: the menu was never hidden or stopped, so after its
    // two result hooks a resume is all it needs.
    EXPECT_EQ(log, (Log{"Menu.preResult", "Modal.hideTransition", "Modal.hideTransitionFinished",
                        "Modal.pause", "Modal.stop", "Modal.unload", "Modal.hide", "Modal.destroy",
                        "Menu.result", "Menu.resume"}));
    EXPECT_TRUE(menu->IsResumed());
}

TEST_F(SubSceneManagerTest, RemoveFromStackDestroysTheCurrentScreenAndIsNotPassedOn) {
    Open(menu, record);
    // The key travels in the arguments meant for the next screen, but it is about the screen being
    // left. The navigator takes it out of the bag, so the new screen does not find it among its
    // own arguments.
    auto openPlay = [](Bundle& args) { args.PutBool("RemoveFromStack", true); };
    record->ShowSubScene(play, openPlay);
    Settle();
    // Entries 0 to 5 are the record screen's closing hooks, from hideTransition to hide, so its
    // destroy must be entry 6. Using at() turns a log that is too short into an exception instead
    // of a read past the end.
    EXPECT_EQ(log.at(6), "Record.destroy");
    EXPECT_FALSE(play->GetArgs().ContainsKey("RemoveFromStack"));
    EXPECT_EQ(nav->SubSceneStack(), (std::vector<SubScene*>{menu, play}));

    play->FinishSubScene();
    Settle();
    EXPECT_EQ(nav->GetCurrentSubScene(), menu) << "the back step skips the removed screen";

    Open(menu, record);  // the key was removed: the same bag can take it again
    EXPECT_NO_THROW(record->ShowSubScene(play, openPlay));
    Settle();
    EXPECT_EQ(nav->SubSceneStack(), (std::vector<SubScene*>{menu, play}));
}

TEST_F(SubSceneManagerTest, OpeningAScreenAlreadyOnTheStackAppendsItAgain) {
    Open(menu, record);
    // The menu is now on the stack twice, as one and the same object. Finishing it takes off the
    // top entry alone and leaves the one at the bottom, so the way back leads through the record
    // screen.
    Open(record, menu);
    EXPECT_EQ(nav->SubSceneStack(), (std::vector<SubScene*>{menu, record, menu}));
    menu->FinishSubScene();
    Settle();
    EXPECT_EQ(nav->GetCurrentSubScene(), record);
    EXPECT_EQ(nav->SubSceneStack(), (std::vector<SubScene*>{menu, record}));
}

TEST_F(SubSceneManagerTest, FinishingTheBottomScreenQuitsAfterStoppingIt) {
    // There is no Settle here: quitting happens inside the call, not at the end of the frame. With
    // no screen below to go to, the menu gets no hide or destroy.
    menu->FinishSubScene();
    EXPECT_TRUE(engine::Application::IsQuitRequested());
    EXPECT_EQ(log, (Log{"Menu.pause", "Menu.stop"})) << "quitting pauses and stops";
}

// A screen that opens another from inside its own create hook gets only create; the nested move
// runs at once and the outer one skips the rest of its target.
TEST_F(SubSceneManagerTest, ScreenOpeningAnotherFromItsCreateHook) {
    RecordingScene* permission = play;
    bool asked = false;
    // The flag lets the hook ask for the permission screen once, however often create may run. It
    // is captured by reference, so it has to outlive the settling below.
    record->actions["create"] = [&] {
        if (!asked) {
            asked = true;
            record->ShowSubScene(permission);
        }
    };
    menu->ShowSubScene(record);
    Settle();
    // "Play.create" follows "Record.create" directly, because the record screen was never shown
    // and so has nothing to hide, pause or stop.
    EXPECT_EQ(log, (Log{"Menu.hideTransition", "Menu.hideTransitionFinished", "Menu.pause",
                        "Menu.stop", "Menu.unload", "Menu.hide", "Record.create", "Play.create",
                        "Play.show", "Play.loading", "Play.loaded", "Play.start", "Play.resume",
                        "Play.showTransition", "Play.showTransitionFinished"}));
    // The record screen keeps its place on the stack although it was never shown; that place is
    // what the permission screen returns to.
    EXPECT_EQ(nav->SubSceneStack(), (std::vector<SubScene*>{menu, record, permission}));
    EXPECT_FALSE(record->IsShown());

    log.clear();
    permission->FinishSubScene();
    Settle();
    // Coming back gives the record screen the show, loading and start hooks it missed the first
    // time, without a second create.
    EXPECT_EQ(
        log, (Log{"Record.preResult", "Play.hideTransition", "Play.hideTransitionFinished",
                  "Play.pause", "Play.stop", "Play.unload", "Play.hide", "Play.destroy",
                  "Record.result", "Record.show", "Record.loading", "Record.loaded", "Record.start",
                  "Record.resume", "Record.showTransition", "Record.showTransitionFinished"}));
}

// The outer move ends while the nested one still runs its transition seconds: the navigator is in
// a move (touch off, the back key ignored) until the nested one has finished.
TEST_F(SubSceneManagerTest, ANestedMoveIsInProgressUntilItsOwnTransitionEnds) {
    RecordingScene* permission = play;
    // Only the nested target has transition seconds, so any time spent with touch off belongs to
    // the nested move.
    permission->showSecs = 0.25f;
    record->actions["create"] = [&] { record->ShowSubScene(permission); };
    menu->ShowSubScene(record);
    int framesOffOutsideAMove = 0, frames = 0;
    bool sawTouchOff = false;
    // The step has to come before the check, since a requested move starts during a step and the
    // loop could otherwise end at once. The limit of 60 frames keeps a move that never ends from
    // hanging the test.
    do {
        world.Step();
        sawTouchOff |= !nav->IsTouchEnabled();
        // Counts frames in which touch is off although no move is reported. One such frame would
        // mean the outer move had declared itself over while the nested one was still running.
        if (!nav->IsTouchEnabled() && !nav->IsDoingSubSceneTransition()) ++framesOffOutsideAMove;
    } while (nav->IsDoingSubSceneTransition() && ++frames < 60);
    EXPECT_TRUE(sawTouchOff);
    EXPECT_EQ(framesOffOutsideAMove, 0);
    EXPECT_FALSE(nav->IsDoingSubSceneTransition());
    EXPECT_TRUE(nav->IsTouchEnabled());
    EXPECT_EQ(log.back(), "Play.showTransitionFinished");
}

TEST_F(SubSceneManagerTest, ScreenFinishingFromItsResultHookSkipsItsOwnShow) {
    RecordingScene* permission = play;
    bool asked = false;
    record->actions["create"] = [&] {
        if (!asked) {
            asked = true;
            record->ShowSubScene(permission);
        }
    };
    // Finishing from the result hook starts a second way back while the first one has not yet
    // shown the record screen.
    record->actions["result"] = [&] { record->FinishSubScene(); };
    Open(menu, record);
    permission->FinishSubScene();
    Settle();
    // After "Record.result" the record screen goes straight to destroy: it was never shown, so no
    // closing hooks run for it. Its pending show is dropped, and the menu becomes the screen that
    // is brought up.
    EXPECT_EQ(log, (Log{"Record.preResult", "Play.hideTransition", "Play.hideTransitionFinished",
                        "Play.pause", "Play.stop", "Play.unload", "Play.hide", "Play.destroy",
                        "Record.result", "Menu.preResult", "Record.destroy", "Menu.result",
                        "Menu.show", "Menu.loading", "Menu.loaded", "Menu.start", "Menu.resume",
                        "Menu.showTransition", "Menu.showTransitionFinished"}));
    EXPECT_EQ(nav->SubSceneStack(), (std::vector<SubScene*>{menu}));
    EXPECT_FALSE(nav->IsDoingSubSceneTransition());
}

// Touch ------------------------------------------------------------------------------------------

TEST_F(SubSceneManagerTest, TouchIsOffExactlyWhileTransitionSecondsRun) {
    // Different lengths for the two halves make it possible to tell which pair of switches belongs
    // to hiding and which to showing.
    menu->hideSecs = 0.5f;
    record->showSecs = 0.25f;
    // A button on the record screen, to see the UI hit testers switch.
    engine::Node* b = engine::Node::Create("Button", record->GetCanvas()->node());
    auto* rt = engine::RectTransform::Of(b);
    rt->SetSizeDelta({100, 100});
    b->AddComponent<engine::Image>();
    // The point has to lie on the button, or the check for hits while touch is off would pass
    // without testing anything. The raycast at the end shows that it does.
    const engine::Vec2 centre{270, 480};

    std::vector<std::pair<std::string, double>> switches;
    // Storing the time with each switch lets the test measure how long touch stayed off, not just
    // that it went off.
    nav->OnTouchDisabled.Add([&] { switches.emplace_back("off", engine::Time::time()); });
    nav->OnTouchEnabled.Add([&] { switches.emplace_back("on", engine::Time::time()); });
    std::vector<bool> touchAtHook;
    // Eight actions are set but four run in this move: the two hide hooks of the menu and the two
    // show hooks of the record screen. Hence the four values expected below.
    for (auto* s : {menu, record})
        for (const char* hook : {"hideTransition", "hideTransitionFinished", "showTransition",
                                 "showTransitionFinished"})
            s->actions[hook] = [&] { touchAtHook.push_back(nav->IsTouchEnabled()); };

    menu->ShowSubScene(record);
    Steps(1);
    EXPECT_FALSE(nav->IsTouchEnabled());
    EXPECT_FALSE(menu->IsUiRaycastersEnabled());
    int hitFramesWhileOff = 0, frames = 0;
    // Limited to 50 frames so that a stuck move ends in a failed check and not in an endless loop.
    while (nav->IsDoingSubSceneTransition() && frames++ < 50) {
        world.Step();
        // Looks just at frames where the button is already on show but touch is off; there the
        // button must not be hit.
        if (!nav->IsTouchEnabled() && record->IsShown() &&
            engine::UiHitTester::RaycastFirst(centre))
            ++hitFramesWhileOff;
    }
    // One off and on pair for the menu's 0.5 seconds and another for the record screen's 0.25.
    // Touch comes back between the two halves, it does not stay off for the whole 0.75.
    ASSERT_EQ(switches.size(), 4u);
    EXPECT_EQ(switches[0].first, "off");
    EXPECT_DOUBLE_EQ(switches[1].second - switches[0].second, 0.5);
    EXPECT_EQ(switches[2].first, "off");
    EXPECT_DOUBLE_EQ(switches[3].second - switches[2].second, 0.25);
    EXPECT_EQ(touchAtHook, (std::vector<bool>{true, true, true, true}))
        << "the hooks run before touch goes off and after it is back";
    EXPECT_EQ(hitFramesWhileOff, 0);
    auto hit = engine::UiHitTester::RaycastFirst(centre);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->node.get(), b);
    // The menu is hidden by now, yet its hit testers must be on again, or it would come back
    // without reacting to touch.
    EXPECT_TRUE(menu->IsUiRaycastersEnabled());
}

TEST_F(SubSceneManagerTest, NoTransitionSecondsNeverTouchTheSwitch) {
    int switches = 0;
    nav->OnTouchDisabled.Add([&] { ++switches; });
    nav->OnTouchEnabled.Add([&] { ++switches; });
    // Neither screen is given transition seconds here, so the move has no time during which touch
    // would have to be off.
    Open(menu, record);
    EXPECT_EQ(switches, 0);
}

TEST_F(SubSceneManagerTest, TouchSwitchTwiceInARowAndScreensOpenedWhileOff) {
    int offs = 0;
    nav->OnTouchDisabled.Add([&] { ++offs; });
    nav->SetTouchEnabled(false);
    // Switching to the state that already holds must not raise the event a second time, so the
    // count stays at 1.
    nav->SetTouchEnabled(false);
    EXPECT_EQ(offs, 1);
    EXPECT_FALSE(menu->IsUiRaycastersEnabled());
    // The record screen is not on the stack when touch goes off, so its hit testers stay on;
    // switching back on then has to restore the menu's.
    Open(menu, record);
    EXPECT_TRUE(record->IsUiRaycastersEnabled()) << "only the stack at the switch goes off";
    nav->SetTouchEnabled(true);
    EXPECT_TRUE(menu->IsUiRaycastersEnabled());
}

// Back key ---------------------------------------------------------------------------------------

namespace {
// Stands in for the popups, which are offered the back key before the screen is. It counts the
// offers and lets the test choose whether the key stops here (true) or goes on to the screen
// (false).
struct FakePopups : Wendor::IBackKeyHandler {
    bool consume = false;
    int offered = 0;
    bool OnBackButtonClick() override {
        ++offered;
        return consume;
    }
};

// A back button in the middle of the record screen's canvas.
engine::Button* AddBackButton(RecordingScene* s) {
    engine::Node* b = engine::Node::Create("Back", s->GetCanvas()->node());
    engine::RectTransform::Of(b)->SetSizeDelta({80, 80});
    // The hit tester finds images, so the button needs one to be reachable by a tap; the "Covered"
    // case below relies on the same thing to block it.
    b->AddComponent<engine::Image>();
    auto* button = b->AddComponent<engine::Button>();
    // Has to be set before the screen resumes, because that is when a screen starts listening to
    // its button. On a screen that is already resumed it takes a pause and a resume to have an
    // effect.
    s->backButton = button;
    return button;
}
}  // namespace

TEST_F(SubSceneManagerTest, BackKeyGoesToThePopupsFirst) {
    FakePopups popups;
    Wendor::SubSceneManager::SetBackKeyHandler(&popups);
    Open(menu, record);
    popups.consume = true;
    // The popups take this press, so the screen's back hook must not run and the log stays empty.
    PressBack();
    EXPECT_EQ(popups.offered, 1);
    EXPECT_TRUE(log.empty());
    popups.consume = false;
    PressBack();
    EXPECT_EQ(popups.offered, 2);
    EXPECT_EQ(log, (Log{"Record.back"})) << "without a back button the screen decides";
    EXPECT_EQ(nav->GetCurrentSubScene(), record);
}

TEST_F(SubSceneManagerTest, BackKeyIsIgnoredDuringATransition) {
    // Half a second of showing keeps the move going after the single step below, so the press
    // falls inside it.
    record->showSecs = 0.5f;
    menu->ShowSubScene(record);
    Steps(1);
    ASSERT_TRUE(nav->IsDoingSubSceneTransition());
    PressBack();
    // The press is dropped, not kept for later: after settling, one more press brings the count to
    // 1, not 2.
    EXPECT_EQ(std::count(log.begin(), log.end(), "Record.back"), 0);
    Settle();
    PressBack();
    EXPECT_EQ(std::count(log.begin(), log.end(), "Record.back"), 1);
}

struct BackButtonCase {
    // The name becomes part of the test's name, change alters the opened record screen, and
    // finishes says whether a back press must then lead to the menu.
    const char* name;
    std::function<void(engine::Button*, RecordingScene*)> change;
    bool finishes;
};

class SubSceneBackButtonTest : public SubSceneManagerTest,
                               public ::testing::WithParamInterface<BackButtonCase> {};

TEST_P(SubSceneBackButtonTest, BackKeyFinishesOnlyWhenTheBackButtonCouldBeTapped) {
    // The button is attached before opening, so the record screen listens to it. The change comes
    // after opening, so a case differs from "Visible" in just one respect at the moment of the
    // press.
    engine::Button* button = AddBackButton(record);
    Open(menu, record);
    GetParam().change(button, record);
    PressBack();
    Settle();
    EXPECT_EQ(nav->GetCurrentSubScene() == menu, GetParam().finishes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SubSceneBackButtonTest,
    ::testing::Values(
        BackButtonCase{"Visible", [](engine::Button*, RecordingScene*) {}, true},
        BackButtonCase{"Hidden",
                       [](engine::Button* b, RecordingScene*) { b->node()->SetActive(false); },
                       false},
        BackButtonCase{"NotInteractable",
                       [](engine::Button* b, RecordingScene*) { b->interactable = false; }, false},
        BackButtonCase{"OffScreen",
                       [](engine::Button* b, RecordingScene*) {
                           // The button stays active and interactable here; its position alone has
                           // to make the press fail.
                           engine::RectTransform::Of(b->node())->SetAnchoredPosition({300, 0});
                       },
                       false},
        BackButtonCase{"Covered",
                       [](engine::Button*, RecordingScene* s) {
                           // The cover is added after the button on the same canvas and, at 200 by
                           // 200, is larger than the 80 by 80 button, so it takes the hit in the
                           // button's place.
                           engine::Node* cover =
                               engine::Node::Create("Cover", s->GetCanvas()->node());
                           engine::RectTransform::Of(cover)->SetSizeDelta({200, 200});
                           cover->AddComponent<engine::Image>();
                       },
                       false}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(SubSceneManagerTest, BackButtonClickFinishesWhileResumedOnly) {
    engine::Button* button = AddBackButton(record);
    Open(menu, record);
    button->Press();
    Settle();
    EXPECT_EQ(nav->GetCurrentSubScene(), menu);
    log.clear();
    // The button object outlives the finish, so it can still be pressed. Two steps would be enough
    // for a move to begin and reach the log.
    button->Press();  // paused screens no longer listen
    Steps(2);
    EXPECT_TRUE(log.empty());
}

TEST_F(SubSceneManagerTest, BackKeyOnTheBottomScreenWithABackButtonQuits) {
    AddBackButton(menu);
    // SetUp has already resumed the menu, before the button existed. Without this pause and resume
    // the menu would not be listening to it.
    menu->OnSubScenePause();  // re-subscribe to the new button
    menu->OnSubSceneResume();
    PressBack();
    EXPECT_TRUE(engine::Application::IsQuitRequested());
}

// Background -------------------------------------------------------------------------------------

TEST_F(SubSceneManagerTest, BackgroundWhileLoadingPausesTheLoadingAndSavesSettings) {
    // Gives the store something to write, so that going to the background has a reason to create
    // the file checked below.
    engine::SettingsStore::SetInt("subscene_test", 7);

    bool ready = false;
    // Answering no keeps the record screen in its loading phase until the test sets ready, so the
    // pause is sure to arrive in the middle of it.
    record->finishedLoading = [&] { return ready; };
    menu->ShowSubScene(record);
    Steps(3);
    ASSERT_TRUE(record->IsLoading());
    log.clear();
    engine::Application::NotifyPause(true);
    // A screen that is still loading has not been started or resumed, so it gets loadingPause and
    // neither pause nor stop.
    EXPECT_EQ(log, (Log{"Record.loadingPause"}));
    EXPECT_TRUE(std::filesystem::exists(engine::SettingsStore::FilePath()));
    engine::Application::NotifyPause(false);
    EXPECT_EQ(log, (Log{"Record.loadingPause", "Record.loadingResume"}));
    ready = true;
    Settle();
    EXPECT_TRUE(record->IsResumed());
    EXPECT_GT(record->LoadingTime(), 0.0f);
}

TEST_F(SubSceneManagerTest, BackgroundStopsEveryShownScreenAndResumesOnlyTheForeground) {
    menu->ShowSubSceneModal(modal);
    Settle();
    log.clear();
    engine::Application::NotifyPause(true);
    // The order runs from the bottom of the stack to the top. The overlay had already paused the
    // menu, so the menu is stopped without a second pause.
    EXPECT_EQ(log, (Log{"Menu.stop", "Modal.pause", "Modal.stop"}));
    log.clear();
    engine::Application::NotifyPause(false);
    EXPECT_EQ(log, (Log{"Menu.start", "Modal.start", "Modal.resume"}));
    EXPECT_FALSE(menu->IsResumed()) << "the screen under the overlay stays paused";
}

TEST_F(SubSceneManagerTest, TheLoadingIsAskedOnceAFrame) {
    // Screens that load count the questions (the record screen gives up after some frames).
    std::vector<int64_t> asked;
    int answerYesAt = 3;
    // Says no on the first two questions and yes on the third, noting the frame of each. Asking
    // twice in one frame or skipping a frame would break the run of consecutive frame numbers
    // checked below.
    record->finishedLoading = [&] {
        asked.push_back(engine::Time::frameCount());
        return static_cast<int>(asked.size()) >= answerYesAt;
    };
    menu->ShowSubScene(record);
    SettleOn(record);
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[1], asked[0] + 1);
    EXPECT_EQ(asked[2], asked[1] + 1);
}

TEST_F(SubSceneManagerTest, CreationHoldsTheFrameRateAtSixty) {
    // No step is needed: the navigator was created in SetUp, and that is what sets the rate.
    EXPECT_EQ(engine::Application::targetFrameRate(), 60);
}

// Start-up with a preloading screen whose preloading takes frames: each sub-scene is asked once
// per frame.
TEST_F(NavigatorFixture, PreloadingIsAskedOncePerFrame) {
    RecordingScene* menu = AddScene("Menu");
    RecordingScene* slow = AddScene("Slow");
    std::vector<int64_t> asked;
    slow->finishedPreloading = [&] {
        asked.push_back(engine::Time::frameCount());
        return asked.size() >= 3;
    };
    AddNavigator(menu);
    Settle();
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[1], asked[0] + 1);
    EXPECT_EQ(asked[2], asked[1] + 1);
}

// The culture ------------------------------------------------------------------------------------

namespace {
class NavigatorCulture : public NavigatorFixture {
protected:
    void SetUp() override {
        NavigatorFixture::SetUp();
        // An empty answer means both locales are available; otherwise it holds the reason.
        // Skipping in SetUp leaves out the test body, but TearDown still runs.
        if (const std::string why = testsupport::UseLocales({"en_US.UTF-8", "de_DE.UTF-8"});
            !why.empty())
            GTEST_SKIP() << why;
    }
    void TearDown() override {
        // The language override and the culture are static state, so they would leak into the
        // tests that follow. They are put back before the base class tears down the world.
        Wendor::StringResourceManager::SetLanguageOverride("");
        Wendor::Culture::Reset();
        NavigatorFixture::TearDown();
    }
};
}  // namespace

TEST_F(NavigatorCulture, CreationMakesTheCultureOfTheDeviceLanguageOrKeepsTheDefault) {
    struct Case {
        const char* language;
        const char* culture;
    };
    // "xx" has no locale: the error is caught and the culture made before stays.
    const Case cases[] = {{"en", "en_US.UTF-8"}, {"de", "de_DE.UTF-8"}, {"xx", "de_DE.UTF-8"}};
    // The order of the cases matters: "xx" expects "de_DE.UTF-8" because the round before it made
    // that culture.
    for (const Case& c : cases) {
        Wendor::StringResourceManager::SetLanguageOverride(c.language);
        engine::Node* n = engine::Node::Create(std::string("Navigator-") + c.language);
        // The node stays inactive while the component is added, so logging is already off when
        // activation starts the navigator.
        n->SetActive(false);
        n->AddComponent<Wendor::SubSceneManager>()->log = false;
        n->SetActive(true);
        EXPECT_EQ(Wendor::SubSceneManager::currentCulture().name(), c.culture) << c.language;
        EXPECT_EQ(Wendor::Culture::CurrentUI().name(), c.culture) << c.language;
        world.DestroyImmediate(n);
    }
    // A default-constructed std::locale is a copy of the global one, and its name stays "C" until
    // std::locale::global installs another. The cultures above must therefore live beside the
    // global locale, not replace it.
    EXPECT_EQ(std::locale().name(), "C") << "never installed process-wide";
}
