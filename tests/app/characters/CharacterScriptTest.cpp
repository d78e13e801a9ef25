// A character item: season windows, blinking, the status read from its visual part's
// controller and its polling, the talk controls, the playback relay, and a visual part that
// cannot be built.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/characters/CharacterLoader.h"
#include "app/characters/CharacterScript.h"
#include "app/characters/EyeBlink.h"
#include "app/characters/Seasons.h"
#include "engine/anim/Animator.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "framework/graphics/InitialValues.h"
#include "framework/swipepanel/SwipePanel.h"
#include "support/ContentTest.h"

using namespace engine;
using Status = CharacterScript::Status;

// What a visual part implements to follow playback; registered so a template can carry it.
class AudioEventsProbe : public Component, public CharacterScript::IAudioEvents {
public:
    // No fields are described, so a template carries this component by its type alone, as
    // Good.json does.
    static void Describe(Fields<AudioEventsProbe>&) {}
    void OnPlayStart(uint32_t length, float f) override {
        // std::to_string writes a float with six decimals, so a factor of 0.5 is recorded as
        // "0.500000", the text the relay test compares with.
        calls.push_back("start " + std::to_string(length) + " " + std::to_string(f));
    }
    void OnPlayStop() override { calls.push_back("stop"); }
    // The third argument is left out of the record, so a matching tick line says nothing about the
    // factor passed with it.
    void OnPlayTick(uint32_t p, uint32_t l, float) override {
        calls.push_back("tick " + std::to_string(p) + "/" + std::to_string(l));
    }
    std::vector<std::string> calls;
};
ENGINE_REGISTER_COMPONENT(AudioEventsProbe);

namespace {

using Wendor::Seasons;
using Wendor::SeasonsMethods;

TEST(SeasonsTest, EachSeasonIsOfferedOnlyInsideItsDates) {
    struct Case {
        int month, day;
        bool christmas, halloween, valentine;
    };
    // The rows sit on both sides of the window edges. Christmas runs over the year's end, from 8
    // December to 6 January, so a plain first-to-last comparison within one year would fail here.
    // Halloween runs from 16 October to 1 November. For Valentine's Day the end, 14 February, is
    // pinned, but for the start the table says only that 1 February is inside.
    const Case cases[] = {
        {12, 7, false, false, false},  {12, 8, true, false, false},  {12, 31, true, false, false},
        {1, 1, true, false, false},    {1, 6, true, false, false},   {1, 7, false, false, false},
        {10, 15, false, false, false}, {10, 16, false, true, false}, {10, 31, false, true, false},
        {11, 1, false, true, false},   {11, 2, false, false, false}, {2, 1, false, false, true},
        {2, 14, false, false, true},   {2, 15, false, false, false}, {6, 15, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.day) + "." + std::to_string(c.month));
        EXPECT_TRUE(SeasonsMethods::IsOn(Seasons::WholeYear, c.month, c.day));
        EXPECT_EQ(SeasonsMethods::IsOn(Seasons::Christmas, c.month, c.day), c.christmas);
        EXPECT_EQ(SeasonsMethods::IsOn(Seasons::Halloween, c.month, c.day), c.halloween);
        EXPECT_EQ(SeasonsMethods::IsOn(Seasons::StValentinesDay, c.month, c.day), c.valentine);
        // A bare 7 cast to a season has to be off on each of these dates, in contrast to
        // WholeYear, which is on for all of them.
        EXPECT_FALSE(SeasonsMethods::IsOn(static_cast<Seasons>(7), c.month, c.day));
    }
    // A local date reads its own fields, whatever the time of day.
    using namespace std::chrono;
    // One minute before midnight is the hour at which a time zone shift shows. If the local time
    // were moved forward by an hour, the 7 December date below would read as the 8th and the
    // second check would fail.
    const auto date = local_days{year{2026} / December / 8} + hours{23} + minutes{59};
    EXPECT_TRUE(SeasonsMethods::IsOn(Seasons::Christmas, time_point_cast<milliseconds>(date)));
    EXPECT_FALSE(
        SeasonsMethods::IsOn(Seasons::Christmas, time_point_cast<milliseconds>(date - days{1})));
}

// Blinks --------------------------------------------------------------------------------------

class EyeBlinkTest : public ::testing::Test {
protected:
    static constexpr float DT = 1.0f / 100.0f;
    // The step length is set before the world exists, so its first step already advances by DT and
    // durations can be counted in steps.
    void SetUp() override {
        Time::SetFixedDelta(DT);
        Time::Reset();
        world = std::make_unique<World>();
    }
    void TearDown() override {
        // The world goes first, while its step length still holds. Time is shared between tests,
        // so the fixed length is then taken back to zero.
        world.reset();
        Time::SetFixedDelta(0.0f);
    }
    EyeBlink* Blink(const std::string& name, EyeBlink* leader, float pauseMin, float pauseMax) {
        Node* n = Node::Create(name);
        // The node is inactive while it is put together, so the leader and the pause bounds are in
        // place before the blink is first enabled. The three colour channels differ from each
        // other and from the usual white, which lets a test see that a blink leaves them alone.
        n->SetActive(false);
        n->AddComponent<SpriteRenderer>()->color = Color{0.5f, 0.25f, 1.0f, 1.0f};
        auto* b = n->AddComponent<EyeBlink>();
        b->parentEyeBlink = leader;
        b->invisibleDurationMin = pauseMin;
        b->invisibleDurationMax = pauseMax;
        n->SetActive(true);
        return b;
    }
    static float Alpha(EyeBlink* b) { return b->node()->GetComponent<SpriteRenderer>()->color.a; }
    // Seconds of simulated time until the blink's alpha changes (bounded).
    float UntilChange(EyeBlink* b) {
        // The alpha is compared exactly, and time is counted in whole steps: a change on step 50
        // gives 50 * 0.01 = 0.5 s. After 1999 steps without a change the result is -1, so callers
        // need only look at the sign.
        const float start = Alpha(b);
        for (int i = 1; i < 2000; ++i) {
            world->Step();
            if (Alpha(b) != start) return i * DT;
        }
        return -1.0f;
    }
    std::unique_ptr<World> world;
};

TEST_F(EyeBlinkTest, ALeaderPausesThenShowsBrieflyAndItsFollowerBlinksInTheSameCall) {
    EyeBlink* leader = Blink("Left", nullptr, 0.5f, 0.5f);
    EyeBlink* follower = Blink("Right", leader, 9.0f, 9.0f);  // a follower's own timing is unused
    std::vector<std::string> calls;
    // The listeners go on before the first step so that the initial hide is counted too: 1 + 3 * 2
    // = 7 calls at the end.
    leader->onShow.Add([&] { calls.push_back("show"); });
    leader->onHide.Add([&] { calls.push_back("hide"); });
    world->Step();  // the first frame hides the lid
    EXPECT_EQ(Alpha(leader), 0.0f);
    EXPECT_EQ(Alpha(follower), 0.0f);
    for (int cycle = 0; cycle < 3; ++cycle) {
        // Each cycle starts hidden. The first wait covers the pause and ends with the lid shown,
        // the second covers the short show and ends hidden again. Two steps of slack, 0.02 s,
        // allow for rounding to whole frames. The follower is read without another step, so it
        // must have changed within the leader's own.
        EXPECT_NEAR(UntilChange(leader), 0.5f, 2 * DT);
        EXPECT_EQ(Alpha(leader), 1.0f);
        EXPECT_EQ(Alpha(follower), 1.0f);
        EXPECT_NEAR(UntilChange(leader), 0.1f, 2 * DT);
        EXPECT_EQ(Alpha(follower), 0.0f);
    }
    EXPECT_EQ(calls.size(), 7u);  // the first hide, then three shows and hides
    // Only the alpha changes.
    const Color c = follower->node()->GetComponent<SpriteRenderer>()->color;
    EXPECT_EQ(c.r, 0.5f);
    EXPECT_EQ(c.g, 0.25f);
}

TEST_F(EyeBlinkTest, PausesAreRandomWithinTheirBounds) {
    EyeBlink* leader = Blink("Eyes", nullptr, 0.2f, 0.6f);
    world->Step();
    std::vector<float> pauses;
    for (int cycle = 0; cycle < 12; ++cycle) {
        // The length is read while the lid is hidden, so it belongs to the pause now running. The
        // two waits below then carry the blink through one show and into its next pause.
        pauses.push_back(leader->lastInvisibleDuration());
        ASSERT_GT(UntilChange(leader), 0.0f);  // shown
        ASSERT_GT(UntilChange(leader), 0.0f);  // hidden again
    }
    for (float p : pauses) {
        EXPECT_GE(p, 0.2f);
        EXPECT_LE(p, 0.6f);
    }
    const auto [lo, hi] = std::minmax_element(pauses.begin(), pauses.end());
    // The bounds are 0.4 s apart, so twelve evenly drawn pauses all lying within 0.05 s of each
    // other is too unlikely to disturb the test.
    EXPECT_GT(*hi - *lo, 0.05f);  // not one fixed pause
}

TEST_F(EyeBlinkTest, AFollowerWhoseLeaderIsDestroyedKeepsItsLastAlpha) {
    EyeBlink* leader = Blink("Left", nullptr, 0.3f, 0.3f);
    // The follower gets a 1 s pause of its own. If it fell back to that timing once its leader was
    // gone, the 20 s wait below would see it blink.
    EyeBlink* follower = Blink("Right", leader, 1.0f, 1.0f);
    world->Step();
    ASSERT_GT(UntilChange(leader), 0.0f);
    ASSERT_EQ(Alpha(follower), 1.0f);
    Destroy(leader->node());
    EXPECT_LT(UntilChange(follower), 0.0f);  // nothing for 20 s
    EXPECT_EQ(Alpha(follower), 1.0f);
}

// Characters ----------------------------------------------------------------------------------

// A controller with the character contract, plus one state the contract does not name.
std::string Controller() {
    // The short clips do not loop and are left by exit time, so they pass by themselves. Settle
    // stands between PostTalk and PreIdle, which makes each talk end pass through a state that has
    // no status.
    std::string states = R"({"name": "Idle", "clip": {"length": 1, "loop": true, "curves": []}},
        {"name": "PreIdle", "clip": {"length": 0.1, "curves": []}},
        {"name": "PreTalk", "clip": {"length": 0.1, "curves": []}},
        {"name": "PostTalk", "clip": {"length": 0.1, "curves": []}},
        {"name": "Settle", "clip": {"length": 0.1, "curves": []}})";
    // A whole talk runs Idle, PreTalk, Talk0, PostTalk, Settle, PreIdle, Idle. Only the click and
    // the stop need a trigger; reset leads to Idle from any state.
    std::string transitions = R"(
        {"from": "*", "to": "Idle", "conditions": [{"parameter": "reset", "mode": "if"}]},
        {"from": "Idle", "to": "PreTalk", "conditions": [{"parameter": "click", "mode": "if"}]},
        {"from": "PreTalk", "to": "Talk0", "exitTime": 1},
        {"from": "PostTalk", "to": "Settle", "exitTime": 1},
        {"from": "Settle", "to": "PreIdle", "exitTime": 1},
        {"from": "PreIdle", "to": "Idle", "exitTime": 1})";
    // Seven looping talk states, one for each level from 0 to 6. The added pieces begin with a
    // comma because both lists already hold entries.
    for (int i = 0; i <= 6; ++i) {
        const std::string from = "Talk" + std::to_string(i);
        states +=
            R"(, {"name": ")" + from + R"(", "clip": {"length": 0.2, "loop": true, "curves": []}})";
        transitions +=
            R"(, {"from": ")" + from +
            R"(", "to": "PostTalk", "conditions": [{"parameter": "stop_talk", "mode": "if"}]})";
        // Each talk state leads straight to the six others, 42 transitions in all, so a level can
        // jump from 3 to 6 without passing 4 and 5. The state's own level is skipped: the
        // parameter keeps its value, so a transition to itself would hold its condition for as
        // long as the level lasts.
        for (int j = 0; j <= 6; ++j)
            if (j != i)
                transitions +=
                    R"(, {"from": ")" + from + R"(", "to": "Talk)" + std::to_string(j) +
                    R"(", "conditions": [{"parameter": "talk_level", "mode": "equals", "threshold": )" +
                    std::to_string(j) + "}]}";
    }
    return R"({"parameters": [{"name": "talk_level", "type": "int"}, {"name": "click", "type": "trigger"},
        {"name": "stop_talk", "type": "trigger"}, {"name": "reset", "type": "trigger"}],
        "layers": [{"name": "Base Layer", "defaultState": "Idle", "states": [)" +
           states + "], \"transitions\": [" + transitions + "]}]}";
}

class CharacterScriptTest : public testsupport::ContentTest {
protected:
    void SetUp() override {
        ContentTest::SetUp();
        Write("anim/test/Character.json", Controller());
        // The full part: a controller, a playback listener and a child whose authored position,
        // (0, 1, 0), the kept-part test expects to get back.
        Write("templates/test/Good.json", R"({"name": "Visual",
            "components": [{"type": "Animator", "controller": "anim/test/Character"},
                           {"type": "AudioEventsProbe"}],
            "children": [{"name": "Mouth", "position": [0, 1, 0]}]})");
        Write("templates/test/Bare.json", R"({"name": "Visual"})");
        // The key is misspelt on purpose; the loader has to name it in its error.
        Write("templates/test/BadField.json", R"({"name": "Visual",
            "components": [{"type": "Animator", "controler": "anim/test/Character"}]})");
        // Here the template itself is well formed and the bad property sits in the controller it
        // refers to, so the error must name this file and not just the template.
        Write("anim/test/BadClip.json", R"({"layers": [{"states": [{"name": "Idle",
            "clip": {"length": 1, "curves": [{"path": "", "property": "wobble", "keys": [[0, 1]]}]}}]}]})");
        Write("templates/test/BadClip.json", R"({"name": "Visual",
            "components": [{"type": "Animator", "controller": "anim/test/BadClip"}]})");
        Node* cam = Node::Create("Main Camera");
        cam->SetPosition({0, 0, -10});
        auto* c = cam->AddComponent<Camera>();
        c->isMainCamera = true;
    }

    CharacterScript* Character(const std::string& name, const std::string& templ,
                               Node* parent = nullptr) {
        Node* n = Node::Create(name, parent);
        // The loader gets its path and the character its neighbours before anything is enabled.
        // The characterLoader field is not set here: the character finds the loader on its own
        // node.
        n->SetActive(false);
        auto* loader = n->AddComponent<CharacterLoader>();
        loader->templateResourcePath = templ;
        n->AddComponent<Wendor::InitialValuesRecursive>();
        auto* ch = n->AddComponent<CharacterScript>();
        n->SetActive(true);
        return ch;
    }
    bool Load(CharacterScript* ch) {
        // This call only starts the load, and stepping the world lets it finish. A part that fails
        // does not become loaded, so the malformed-part test waits for the end of loading instead.
        ch->characterLoader->LoadTemplate();
        return StepUntil([&] { return ch->characterLoader->IsLoaded(); });
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Step();
    }
    std::string State(CharacterScript* ch) const {
        // This goes straight through the animator, so call it only once a part with a controller
        // is loaded.
        return ch->animator->GetCurrentAnimatorStateInfo(0).name;
    }
};

TEST_F(CharacterScriptTest, EachControllerStateMapsToItsStatus) {
    CharacterScript* ch = Character("Helium", "templates/test/Good");
    EXPECT_EQ(ch->GetStatus(), Status::UNDEFINED);  // nothing loaded yet
    ASSERT_TRUE(Load(ch));
    struct Case {
        const char* state;
        Status status;
    };
    const Case cases[] = {
        {"Idle", Status::IDLE},
        {"PreIdle", Status::IDLE},
        {"PreTalk", Status::PRE_TALKING},
        {"Talk0", Status::TALKING},
        {"Talk3", Status::TALKING},
        {"Talk6", Status::TALKING},
        {"PostTalk", Status::POST_TALKING},
        {"Settle", Status::UNDEFINED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        // No frame is stepped between Play and the check, so the status has to be read from the
        // controller at the moment of asking, not kept from an earlier poll.
        ASSERT_TRUE(ch->animator->Play(c.state, 0));
        EXPECT_EQ(ch->GetStatus(), c.status);
    }
    // The last case left the controller in Settle, which is UNDEFINED by itself. Playing Idle
    // first means the answer below can come only from the part being inactive.
    ch->animator->Play("Idle", 0);
    ch->dynamicNode->SetActive(false);
    EXPECT_EQ(ch->GetStatus(), Status::UNDEFINED);
}

TEST_F(CharacterScriptTest, ATalkCycleReportsEachMappedStatusOnceAndSkipsUnmappedStates) {
    CharacterScript* ch = Character("Helium", "templates/test/Good");
    std::vector<std::string> events;
    ASSERT_TRUE(Load(ch));
    EXPECT_EQ(ch->previousStatus, Status::IDLE);  // taken at load, without an event
    ch->OnStatusChanged.Add([&](Status now, Status old) {
        events.push_back(std::string(CharacterScript::StatusName(old)) + ">" +
                         std::string(CharacterScript::StatusName(now)));
    });
    Frames(3);
    EXPECT_TRUE(events.empty());

    ch->OnClick();  // the panel's click
    // Time enough for PreTalk's 0.1 s clip to run out and hand over to Talk0.
    Frames(12);
    EXPECT_EQ(State(ch), "Talk0");
    // The levels go up, to the top and back to 0, one frame for each. All of them are TALKING, so
    // these moves must add nothing to the events.
    for (int level : {3, 6, 0}) {
        ch->SetTalkLevel(level);
        Frames(1);
        EXPECT_EQ(State(ch), "Talk" + std::to_string(level));
    }
    ch->OnUnselected();  // leaving the centre stops the talk
    // PostTalk, Settle and PreIdle take 0.1 s each before Idle is reached.
    Frames(30);
    EXPECT_EQ(State(ch), "Idle");
    // Settle leaves no entry, so POST_TALKING is followed directly by IDLE. That event comes with
    // PreIdle, and the step from there to Idle keeps the same status and is silent.
    EXPECT_EQ(events, (std::vector<std::string>{"IDLE>PRE_TALKING", "PRE_TALKING>TALKING",
                                                "TALKING>POST_TALKING", "POST_TALKING>IDLE"}));
}

TEST_F(CharacterScriptTest, WithoutListenersNoStatusIsTaken) {
    CharacterScript* ch = Character("Helium", "templates/test/Good");
    ASSERT_TRUE(Load(ch));
    ch->Click();
    Frames(12);
    // GetStatus works the status out on request, while previousStatus moves only when polling
    // takes a change. With no listener it still holds the value from loading.
    ASSERT_EQ(ch->GetStatus(), Status::TALKING);
    EXPECT_EQ(ch->previousStatus, Status::IDLE);
}

TEST_F(CharacterScriptTest, AClickClearsAStopAskedForBeforeIt) {
    CharacterScript* ch = Character("Helium", "templates/test/Good");
    ASSERT_TRUE(Load(ch));
    ch->StopTalking();  // pending: nothing consumes it while idle
    ch->Click();
    Frames(12);
    EXPECT_EQ(State(ch), "Talk0");
    // A stop left over from before the click would send Talk0 to PostTalk as soon as it was
    // entered. The second stretch of frames shows that none was waiting.
    Frames(12);
    EXPECT_EQ(State(ch), "Talk0");  // still talking

    // A click resets the level; Reset clears the triggers and returns to idle.
    ch->SetTalkLevel(4);
    Frames(1);
    ch->StopTalking();
    ch->Reset();
    // Checked before any step, so the trigger was cleared by Reset itself and not used up by a
    // transition.
    EXPECT_FALSE(ch->animator->GetBool("stop_talk"));
    Frames(1);
    EXPECT_EQ(State(ch), "Idle");
    ch->Click();
    EXPECT_EQ(ch->animator->GetInteger("talk_level"), 0);
}

TEST_F(CharacterScriptTest, PlaybackCallbacksReachTheVisualPartWhenItListens) {
    CharacterScript* good = Character("Helium", "templates/test/Good");
    CharacterScript* bare = Character("Robot", "templates/test/Bare");
    // Before loading, and for a part without a controller or listener, nothing happens.
    for (CharacterScript* ch : {good, bare}) {
        ch->OnPlayStart(1000, 1.0f);
        ch->Click();
        ch->SetTalkLevel(3);
        ch->StopTalking();
        ch->Reset();
    }
    ASSERT_TRUE(Load(good));
    ASSERT_TRUE(Load(bare));
    EXPECT_EQ(bare->GetStatus(), Status::UNDEFINED);
    bare->OnPlayStart(1000, 1.0f);
    bare->Click();
    for (CharacterScript* ch : {good, bare}) {
        ch->OnPlayStart(2500, 0.5f);
        ch->OnPlayTick(200, 2500, 0.5f);
        ch->OnPlayStop();
    }
    auto* probe = good->dynamicNode->GetComponent<AudioEventsProbe>();
    // The start with length 1000, sent before the load, is missing from the list: such calls are
    // dropped, not held back for the part.
    EXPECT_EQ(probe->calls,
              (std::vector<std::string>{"start 2500 0.500000", "tick 200/2500", "stop"}));
    EXPECT_EQ(good->GetLocalizedName(), "[no-name]");
}

TEST_F(CharacterScriptTest, AKeptPartComesBackInItsAuthoredPose) {
    CharacterScript* ch = Character("Helium", "templates/test/Good");
    ch->characterLoader->assetsToUnloadResourcePaths = {"anim/test/Character"};
    ASSERT_TRUE(Load(ch));
    // This pointer is used again after the unload and the second load, which works only because
    // the part's nodes are kept rather than built anew.
    Node* mouth = ch->dynamicNode->Find("Mouth");
    mouth->SetLocalPosition({5, 5, 0});
    mouth->SetActive(false);
    ch->characterLoader->UnloadTemplate();
    ASSERT_TRUE(Load(ch));
    EXPECT_EQ(mouth->localPosition(), (Vec3{0, 1, 0}));
    EXPECT_TRUE(mouth->activeSelf());
}

TEST_F(CharacterScriptTest, AMalformedPartIsLoggedByFileAndFieldAndItsCharacterLeftOut) {
    struct Case {
        const char* templ;
        std::vector<std::string> expectedInError;
    };
    const Case cases[] = {
        {"templates/test/BadField", {"templates/test/BadField", "controler"}},
        {"templates/test/BadClip", {"anim/test/BadClip", "wobble"}},
        {"templates/test/Missing", {"templates/test/Missing"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.templ);
        std::vector<std::string> errors;
        // Only lines of level Error are collected, and only while the sink is in scope, so each
        // case sees its own errors.
        Log::ScopedSink sink([&](LogLevel level, std::string_view line) {
            if (level == LogLevel::Error) errors.emplace_back(line);
        });
        Node* panelNode = Node::Create("Panel");
        // With the panel inactive the characters under it wait as well, and all three are in place
        // when it is switched on. The selected index 2 is then Duck, the item behind the one that
        // will fail.
        panelNode->SetActive(false);
        CharacterScript* a = Character("Helium", "templates/test/Good", panelNode);
        CharacterScript* bad = Character("Robot", c.templ, panelNode);
        CharacterScript* b = Character("Duck", "templates/test/Good", panelNode);
        auto* panel = panelNode->AddComponent<Wendor::SwipePanel>();
        panel->selectedItemIndex = 2;
        panelNode->SetActive(true);
        ASSERT_EQ(panel->ItemCount(), 3);

        std::string reported;
        bad->characterLoader->OnLoadFailed.Add(
            [&](CharacterLoader*, const std::string& e) { reported = e; });
        for (CharacterScript* ch : {a, bad, b}) ch->characterLoader->LoadTemplate();
        // The two good parts must be loaded, but the bad one need only have stopped loading, since
        // it will not become loaded.
        ASSERT_TRUE(StepUntil([&] {
            return a->characterLoader->IsLoaded() && b->characterLoader->IsLoaded() &&
                   !bad->characterLoader->IsLoading();
        }));
        EXPECT_TRUE(bad->characterLoader->LoadFailed());
        EXPECT_FALSE(bad->node()->activeSelf());
        ASSERT_FALSE(errors.empty());
        // The last error is the one that must be complete, with the character's name, the file and
        // the field together; earlier lines may say less. The text handed to OnLoadFailed needs
        // the file and the field but not the name.
        const std::string& logged = errors.back();
        EXPECT_NE(logged.find("Robot"), std::string::npos) << logged;
        for (const std::string& part : c.expectedInError) {
            EXPECT_NE(logged.find(part), std::string::npos) << logged;
            EXPECT_NE(reported.find(part), std::string::npos) << reported;
        }
        // The rest of the panel: two items, the selected one still centred.
        EXPECT_EQ(panel->ItemCount(), 2);
        // Removing Robot moves Duck from index 2 to 1, so the selection has to follow the item and
        // not the number. Comparing nodes shows this.
        EXPECT_EQ(panel->GetSelectedItem(), b->node());
        EXPECT_EQ(b->node()->position().x, 0.0f);
        EXPECT_EQ(b->GetStatus(), Status::IDLE);
        // The failure listener refers to this iteration's string, so the panel and its characters
        // are destroyed before the locals go and the next case builds its own panel.
        Destroy(panelNode);
        Frames(1);
    }
}

}  // namespace
