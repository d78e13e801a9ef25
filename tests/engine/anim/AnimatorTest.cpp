// Animator: transitions on triggers, integers and exit times; clip events once per pass; curves
// at chosen times; controller and clip files with clear errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/anim/AnimationOperations.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/assets/Assets.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/ContentRoots.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/render/SpriteRenderer.h"

using namespace engine;

namespace {

// Records every event it is sent, with the frame it came in.
class EventProbe : public Component {
public:
    // Tests compare this whole list, so order and repeats count as much as the calls themselves.
    // Tests with several parts clear it between them.
    std::vector<std::string> calls;
    // The suffix tells which step made the call. The count reads 20 after 20 steps, so "Ping@2"
    // came in the second one.
    void Ping() { calls.push_back("Ping@" + std::to_string(Time::frameCount())); }
    void Count(int n) { calls.push_back("Count(" + std::to_string(n) + ")"); }
    void Say(const std::string& s) { calls.push_back("Say(" + s + ")"); }
};
// A clip event finds its handler by the string given here, matched with the event's "function".
// The handler's signature decides what it is passed: Ping takes nothing, Count gets the event's
// "int" and Say its "string".
ENGINE_REGISTER_OPERATION(EventProbe, "Ping", &EventProbe::Ping);
ENGINE_REGISTER_OPERATION(EventProbe, "Count", &EventProbe::Count);
ENGINE_REGISTER_OPERATION(EventProbe, "Say", &EventProbe::Say);
// A handler may also take the event itself and read its fields. A "float" of 1.5 is doubled to 3,
// which std::to_string prints with six decimals as 3.000000.
ENGINE_REGISTER_OPERATION(EventProbe, "Scaled", [](EventProbe& p, const AnimationEvent& e) {
    p.calls.push_back("Scaled(" + std::to_string(e.floatParameter * 2) + ")");
});

// The character's talk graph, reduced: a click starts it, an exit time ends the pre-talk, the
// talk level picks the talk state, stop_talk ends it through an empty state.
const char* TALK_GRAPH = R"({
  "parameters": [
    {"name": "click", "type": "trigger"},
    {"name": "stop_talk", "type": "trigger"},
    {"name": "talk_level", "type": "int"}
  ],
  "layers": [{
    "name": "Base Layer",
    "states": [
      {"name": "Idle", "clip": {"length": 1, "loop": true}},
      {"name": "PreTalk", "clip": {"length": 0.5}},
      {"name": "Talk0", "clip": {"length": 1, "loop": true}},
      {"name": "Talk1", "clip": {"length": 1, "loop": true}},
      {"name": "PostTalk", "clip": {"length": 0.25}},
      {"name": "PreIdle"}
    ],
    "transitions": [
      {"from": "Idle", "to": "PreTalk", "conditions": [{"parameter": "click", "mode": "if"}]},
      {"from": "PreTalk", "to": "Talk0", "exitTime": 1,
       "conditions": [{"parameter": "talk_level", "mode": "equals", "threshold": 0}]},
      {"from": "PreTalk", "to": "Talk1", "exitTime": 1,
       "conditions": [{"parameter": "talk_level", "mode": "greater", "threshold": 0}]},
      {"from": "Talk0", "to": "Talk1", "conditions": [{"parameter": "talk_level", "mode": "equals", "threshold": 1}]},
      {"from": "Talk1", "to": "Talk0", "conditions": [{"parameter": "talk_level", "mode": "equals", "threshold": 0}]},
      {"from": "*", "to": "PostTalk", "conditions": [{"parameter": "stop_talk", "mode": "if"}]},
      {"from": "PostTalk", "to": "PreIdle", "exitTime": 1},
      {"from": "PreIdle", "to": "Idle", "exitTime": 0}
    ]
  }]
})";

// Gives each test a new world holding one node, with a probe and an animator side by side on it. A
// test installs a controller with Use, moves time with Frames or Animator::Evaluate, then reads
// State() or the probe's calls. The times worked out in the tests depend on the clock being reset
// in SetUp.
class AnimatorTest : public ::testing::Test {
protected:
    // The step is fixed before the clock is reset, so frames don't depend on real time. The first
    // frame after the reset carries no time: n frames from here make (n - 1) x 0.1 s, and later
    // frames add 0.1 s each.
    void SetUp() override {
        Time::SetFixedDelta(0.1f);
        Time::Reset();
        world = std::make_unique<World>();
        // The world is made first because Node::Create is not told which world the node belongs
        // to.
        root = Node::Create("Character");
        probe = root->AddComponent<EventProbe>();
        animator = root->AddComponent<Animator>();
    }
    // Destroying the world ends the life of the node and its components, so root, probe and
    // animator must not be used after this. The fixed step is a setting of Time, not of the world,
    // and has to be put back separately or it would carry over into later tests.
    void TearDown() override {
        world.reset();
        Time::SetFixedDelta(0.0f);
    }
    // The text is parsed directly, without a file; "test.json" is just the name a parse error
    // would show. None of the controllers passed here names a default state, and the tests count
    // on the first listed state being the one that starts.
    void Use(const std::string& json) {
        animator->SetController(AnimatorController::ParseText(json, "test.json"));
    }
    // The bare state name in layer 0, without the "Base Layer." prefix that IsName also accepts.
    std::string State() const { return animator->GetCurrentAnimatorStateInfo(0).name; }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world->Step();
    }
    std::unique_ptr<World> world;
    // Plain pointers into the world's objects; they are good only while the world lives.
    Node* root = nullptr;
    EventProbe* probe = nullptr;
    Animator* animator = nullptr;
};

// Walks the graph once round: Idle, PreTalk, Talk1, Talk0, PostTalk, PreIdle and back to Idle.
// Each wait is counted in 0.1 s frames against the length of the state's clip.
TEST_F(AnimatorTest, TriggersIntegersAndExitTimesDriveTheTalkCycle) {
    Use(TALK_GRAPH);
    Frames(3);
    EXPECT_EQ(State(), "Idle");
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Base Layer.Idle"));

    // The level is set before the click but first matters when PreTalk ends, where it chooses
    // between Talk0 and Talk1.
    animator->SetInteger("talk_level", 1);
    animator->SetTrigger("click");
    Frames(1);
    EXPECT_EQ(State(), "PreTalk");
    EXPECT_FALSE(animator->GetBool("click"));  // consumed by the transition
    Frames(4);                                 // 0.4 s of 0.5 s
    EXPECT_EQ(State(), "PreTalk");
    // The fifth frame brings PreTalk to 0.5 s, its exit time of 1. With talk_level at 1 the
    // "greater than 0" transition passes and the "equals 0" one does not.
    Frames(1);
    EXPECT_EQ(State(), "Talk1");
    animator->SetInteger("talk_level", 0);
    // The transitions between the talk states have no exit time, so one frame is enough, wherever
    // the clip stands.
    Frames(1);
    EXPECT_EQ(State(), "Talk0");
    Frames(5);
    EXPECT_EQ(State(), "Talk0");  // no trigger: it stays

    // The transition from "*" has no start state of its own, so it leaves Talk0 here without Talk0
    // listing it.
    animator->SetTrigger("stop_talk");
    Frames(1);
    EXPECT_EQ(State(), "PostTalk");
    // PreIdle's exit time of 0 is met at once, yet Idle is reached only a frame later. The empty
    // state is therefore visible for one frame, and a change that chains transitions within a
    // frame would break this check.
    Frames(3);  // past 0.25 s: into the empty state
    EXPECT_EQ(State(), "PreIdle");
    Frames(1);
    EXPECT_EQ(State(), "Idle");
}

TEST_F(AnimatorTest, ATriggerWaitsUntilUsedAndResetTriggerClearsIt) {
    Use(TALK_GRAPH);
    Frames(1);
    // Had the reset not worked, the "*" transition on stop_talk could have led to PostTalk instead
    // of PreTalk.
    animator->SetTrigger("stop_talk");
    animator->ResetTrigger("stop_talk");
    animator->SetTrigger("click");
    Frames(1);
    EXPECT_EQ(State(), "PreTalk");
    EXPECT_FALSE(animator->GetBool("stop_talk"));

    // A trigger that no transition of the current state tests stays set.
    animator->Play("Talk0");
    // Only Idle has a transition on click. Talk0 can leave on a talk_level of 1 or on stop_talk,
    // and neither is set, so the trigger has nothing to consume it.
    animator->SetTrigger("click");
    Frames(3);
    EXPECT_EQ(State(), "Talk0");
    EXPECT_TRUE(animator->GetBool("click"));

    // Unknown names and wrong types change nothing.
    animator->SetTrigger("nope");
    // click is a trigger, so an integer write must neither clear it nor give it a value. Reading
    // an unknown integer yields 0 rather than an error.
    animator->SetInteger("click", 3);
    EXPECT_TRUE(animator->GetBool("click"));
    EXPECT_EQ(animator->GetInteger("nope"), 0);
}

// With an exit time of 0.75 on a looping clip, the transition may be taken at 0.75, 1.75 and so
// on, not at any moment after the first 0.75.
TEST_F(AnimatorTest, AnExitTimeBelowOneComesRoundOnEveryLoop) {
    Use(R"({"parameters": [{"name": "go", "type": "bool"}],
            "layers": [{"states": [{"name": "Loop", "clip": {"length": 1, "loop": true}},
                                   {"name": "Next", "clip": {"length": 1, "loop": true}}],
                        "transitions": [{"from": "Loop", "to": "Next", "exitTime": 0.75,
                                         "conditions": [{"parameter": "go", "mode": "if"}]}]}]})");
    Frames(3);  // normalized 0.2
    animator->SetBool("go", true);
    Frames(4);  // 0.6: not yet
    EXPECT_EQ(State(), "Loop");
    Frames(2);  // 0.8
    EXPECT_EQ(State(), "Next");

    // Starting at 0.9 puts the state already past 0.75 of the first loop, so the next chance to
    // leave is at 1.75.
    animator->Play("Loop", 0, 0.9f);
    animator->SetBool("go", false);
    Frames(3);  // 1.2: past this loop's exit time with the condition false
    animator->SetBool("go", true);
    Frames(3);  // 1.5
    // A plain test of 1.5 >= 0.75 would have left by now. The state must stay until the frame that
    // crosses 1.75.
    EXPECT_EQ(State(), "Loop");
    Frames(3);  // 1.8
    EXPECT_EQ(State(), "Next");
}

// Normalized time is the state's played time divided by the clip's length, and the whole part
// counts finished passes. The state's speed, its speed parameter and the animator's speed multiply
// together.
TEST_F(AnimatorTest, NormalizedTimeGrowsPastOneAndFollowsSpeeds) {
    Use(R"({"parameters": [{"name": "pace", "type": "float", "default": 1}],
            "layers": [{"states": [{"name": "Spin", "clip": {"length": 2, "loop": true},
                                    "speed": 0.5, "speedParameter": "pace"},
                                   {"name": "Once", "clip": {"length": 1}}]}]})");
    // 0.8 s x 0.5 x 1 gives 0.4 s of a 2 s clip, which is 0.2.
    Frames(9);  // 0.8 s at half speed
    auto info = animator->GetCurrentAnimatorStateInfo(0);
    EXPECT_NEAR(info.normalizedTime, 0.2, 1e-5);
    EXPECT_FLOAT_EQ(info.length, 2.0f);
    EXPECT_TRUE(info.loop);
    animator->SetFloat("pace", 4.0f);
    animator->speed = 2.0f;
    // The 2 s added are one full length, so 0.2 becomes 1.2 without wrapping.
    Frames(5);  // 0.5 s at 0.5 x 4 x 2 = 4: 2 s more
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 1.2, 1e-5);
    EXPECT_EQ(animator->GetCurrentAnimatorClipInfo(0).length(), 2.0f);

    animator->speed = 1.0f;
    ASSERT_TRUE(animator->Play("Once", 0, 0.5f));
    // Ten frames add 1 s to a 1 s clip begun at 0.5. The count goes on to 1.5 even though this
    // clip does not loop.
    Frames(10);
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 1.5, 1e-5);
    // A failed Play returns false and leaves the current state alone. A layer index that does not
    // exist is answered with false too.
    EXPECT_FALSE(animator->Play("Missing"));
    EXPECT_EQ(State(), "Once");
    EXPECT_TRUE(animator->HasState(0, "Spin"));
    EXPECT_FALSE(animator->HasState(1, "Spin"));
}

TEST_F(AnimatorTest, ClipEventsFireOncePerPass) {
    Use(R"({"layers": [{"states": [
      {"name": "Once", "clip": {"length": 1, "events": [
          {"time": 0, "function": "Ping"}, {"time": 0.55, "function": "Count", "int": 7},
          {"time": 1, "function": "Say", "string": "end"}]}},
      {"name": "Loop", "clip": {"length": 1, "loop": true, "events": [
          {"time": 0.25, "function": "Count", "int": 1}, {"time": 0.5, "function": "Scaled", "float": 1.5}]}}
    ]}]})");
    // The event at time 0 fires in the second frame because the first one carries no time, and
    // standing still fires nothing.
    Frames(20);  // 1.9 s: each event of the clip exactly once
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"Ping@2", "Count(7)", "Say(end)"}));

    // A frame that skips over events still fires them, in time order.
    probe->calls.clear();
    animator->Play("Once");
    // One jump of 5 s over a 1 s clip that does not loop must not count as five passes. Evaluate
    // does not advance the frame count, so Ping still reports frame 20.
    animator->Evaluate(5.0f);
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"Ping@20", "Count(7)", "Say(end)"}));

    // A loop fires its events once per loop, however the frames fall.
    probe->calls.clear();
    animator->Play("Loop");
    // 0 to 0.3 passes only the event at 0.25, which gives the first Count(1); the other five calls
    // come from the next line.
    animator->Evaluate(0.3f);
    animator->Evaluate(2.3f);  // to 2.6: passes 0.5, 1.25, 1.5, 2.25, 2.5
    EXPECT_EQ(probe->calls,
              (std::vector<std::string>{"Count(1)", "Scaled(3.000000)", "Count(1)",
                                        "Scaled(3.000000)", "Count(1)", "Scaled(3.000000)"}));
    probe->calls.clear();
    animator->Evaluate(0.0f);  // standing still fires nothing
    // At speed 0 the frames still run, but the clip's time does not move.
    animator->speed = 0.0f;
    Frames(5);
    EXPECT_TRUE(probe->calls.empty());
}

// A clip played once ends at its end: frames that land exactly on it (0.4 + 0.4 = 0.8 in float)
// fire the event there, once, before an exit-time transition leaves the state.
TEST_F(AnimatorTest, AnEventAtTheEndOfAClipPlayedOnceFiresWhenAFrameEndsThere) {
    Use(R"({"layers": [{"states": [
      {"name": "Wake", "clip": {"length": 0.8, "events": [{"time": 0.8, "function": "Say", "string": "end"}]}},
      {"name": "Hold", "clip": {"length": 0.8, "events": [{"time": 0.8, "function": "Say", "string": "held"}]}},
      {"name": "Back", "clip": {"length": 0.8, "events": [{"time": 0, "function": "Say", "string": "start"}]}},
      {"name": "After"}],
      "transitions": [{"from": "Wake", "to": "After", "exitTime": 1.0}]}]})");
    animator->Play("Wake");
    animator->Evaluate(0.4f);
    EXPECT_TRUE(probe->calls.empty());
    // This single call both lands on the event at 0.8 and meets the exit time of 1.0. The event
    // has to be sent before the state changes, or it would be lost.
    animator->Evaluate(0.4f);
    EXPECT_EQ(probe->calls, std::vector<std::string>{"Say(end)"});
    EXPECT_EQ(State(), "After");
    // Held at the end (no way out), it does not fire again.
    probe->calls.clear();
    animator->Play("Hold");
    // The second call reaches 0.8; the third and fourth stay at the end and must not send the
    // event again.
    for (int i = 0; i < 4; ++i) animator->Evaluate(0.4f);
    EXPECT_EQ(probe->calls, std::vector<std::string>{"Say(held)"});
    // Played backwards onto its start.
    probe->calls.clear();
    animator->Play("Back", 0, 1.0f);
    animator->speed = -1.0f;
    // Time runs 0.8, 0.4, 0. The second call lands on the event at 0, and the third, held at the
    // start, adds nothing.
    for (int i = 0; i < 3; ++i) animator->Evaluate(0.4f);
    EXPECT_EQ(probe->calls, std::vector<std::string>{"Say(start)"});
}

// Three probes could answer: one on the animator's node, a disabled one beside it, and one on a
// child. Three frames make 0.2 s, which passes both events, so only the first probe gets two
// calls.
TEST_F(AnimatorTest, EventsReachOnlyEnabledComponentsOfTheAnimatorsNode) {
    Use(R"({"layers": [{"states": [{"name": "S", "clip": {"length": 1, "events": [
          {"time": 0.05, "function": "Ping"}, {"time": 0.15, "function": "Ping"}]}}]}]})");
    auto* second = root->AddComponent<EventProbe>();
    auto* child = Node::Create("Child", root)->AddComponent<EventProbe>();
    second->SetEnabled(false);
    Frames(3);
    EXPECT_EQ(probe->calls.size(), 2u);
    EXPECT_TRUE(second->calls.empty());
    EXPECT_TRUE(child->calls.empty());
}

TEST_F(AnimatorTest, CurvesSetPropertiesAtTheChosenTime) {
    Node* body = Node::Create("Body", root);
    Node* eyes = Node::Create("Eyes", body);
    auto* sprite = body->AddComponent<SpriteRenderer>();
    // A depth of 3 is set beforehand to show that position keys with two numbers leave it as it
    // was.
    body->SetLocalPosition({0, 0, 3});
    // Paths are relative to the animator's node, with a slash for each level down. The curve for
    // "Missing/Node" finds no target and must not disturb the others.
    Use(R"({"layers": [{"states": [{"name": "Move", "clip": {"length": 2, "curves": [
        {"path": "Body", "property": "position", "keys": [[0, [0, 0]], [2, [4, -2]]]},
        {"path": "Body", "property": "rotation.z", "keys": [[0, 0], [2, 90]], "interpolation": "smooth"},
        {"path": "Body", "property": "scale.x", "keys": [[0, 1], [1, 3]], "interpolation": "constant"},
        {"path": "Body", "property": "color", "keys": [[0, "#FF0000"], [2, [0, 0, 1, 0]]]},
        {"path": "Body/Eyes", "property": "active", "keys": [[0, true], [1.5, false]]},
        {"path": "Missing/Node", "property": "alpha", "keys": [[0, 1]]}
    ]}}]}]})");
    // One chosen time, as a fraction of the 2 s clip, and the values expected there. Alpha has no
    // field of its own, as it falls from 1 to 0 while blue rises from 0 to 1.
    struct Case {
        float normalized;
        float x, y, rotZ, scaleX, blue;
        bool eyesActive;
    };
    // At 0.25 the clip stands at 0.5 s, a quarter of the way from (0, 0) to (4, -2), so the
    // position is (1, -0.5). The constant scale keeps 1 until its key at 1 s, which is 0.5 here,
    // and then jumps to 3. Eyes goes inactive at 1.5 s, which is 0.75, so the row at 0.8 is the
    // first to see it off.
    const Case cases[] = {
        {0.0f, 0, 0, 0, 1, 0, true},
        {0.25f, 1, -0.5f, 90 * 0.15625f, 1, 0.25f, true},  // smoothstep(0.25) = 0.15625
        {0.5f, 2, -1, 45, 3, 0.5f, true},
        {0.8f, 3.2f, -1.6f, 90 * 0.896f, 3, 0.8f, false},
        {1.5f, 4, -2, 90, 3, 1, false},  // held at the end
    };
    for (const Case& c : cases) {
        animator->Play("Move", 0, c.normalized);
        // Play sets the time, and a step of zero length applies the curves there without moving
        // on.
        animator->Evaluate(0.0f);
        EXPECT_NEAR(body->localPosition().x, c.x, 1e-4) << c.normalized;
        EXPECT_NEAR(body->localPosition().y, c.y, 1e-4) << c.normalized;
        EXPECT_FLOAT_EQ(body->localPosition().z, 3.0f);  // [x, y] keys keep z
        EXPECT_NEAR(body->localEulerAngles().z, c.rotZ, 1e-2) << c.normalized;
        EXPECT_FLOAT_EQ(body->localScale().x, c.scaleX) << c.normalized;
        EXPECT_NEAR(sprite->color.b, c.blue, 1e-5) << c.normalized;
        EXPECT_NEAR(sprite->color.a, 1.0f - c.blue, 1e-5) << c.normalized;
        EXPECT_EQ(eyes->activeSelf(), c.eyesActive) << c.normalized;
    }
}

// Each row is a controller with one mistake and a piece of the message it must produce. Messages
// give the path to the field, with list positions counted from 0.
TEST(AnimatorFiles, BadControllersAndClipsNameTheFileAndTheField) {
    struct Case {
        const char* json;
        // Matched as a part of the message, not the whole of it, so wording around it may change
        // freely.
        const char* message;
    };
    const Case cases[] = {
        {"{", "c.json: not valid JSON"},
        {R"({"layers": []})", "c.json: field 'layers': expected a list of at least one layer"},
        {R"({"layer": []})", "c.json: unknown field \"layer\""},
        {R"({"parameters": [{"name": "a", "type": "string"}], "layers": [{"states": [{"name": "S"}]}]})",
         "field 'parameters[0].type': expected \"int\", \"float\", \"bool\" or \"trigger\""},
        {R"({"parameters": [{"name": "a", "type": "int"}, {"name": "a", "type": "bool"}], "layers": [{"states": [{"name": "S"}]}]})",
         "field 'parameters[1]': a second parameter \"a\""},
        {R"({"layers": [{"states": [{"name": "S"}, {"name": "S"}]}]})",
         "field 'layers[0].states[1]': a second state \"S\""},
        {R"({"layers": [{"defaultState": "T", "states": [{"name": "S"}]}]})",
         "field 'layers[0].defaultState': no state \"T\""},
        {R"({"layers": [{"states": [{"name": "S"}], "transitions": [{"from": "S", "to": "Talk9", "exitTime": 1}]}]})",
         "field 'layers[0].transitions[0].to': no state \"Talk9\""},
        {R"({"layers": [{"states": [{"name": "S"}], "transitions": [{"from": "S", "to": "S"}]}]})",
         "a transition needs conditions or an exit time"},
        {R"({"parameters": [{"name": "t", "type": "trigger"}], "layers": [{"states": [{"name": "S"}], "transitions": [{"from": "S", "to": "S", "conditions": [{"parameter": "t", "mode": "greater", "threshold": 1}]}]}]})",
         "conditions[0].mode': \"greater\" does not apply to the parameter \"t\""},
        {R"({"parameters": [{"name": "n", "type": "int"}], "layers": [{"states": [{"name": "S"}], "transitions": [{"from": "S", "to": "S", "conditions": [{"parameter": "n", "mode": "equals"}]}]}]})",
         "\"equals\" needs a threshold"},
        {R"({"layers": [{"states": [{"name": "S", "clip": {"curves": [{"path": "A", "property": "size", "keys": [[0, 1]]}]}}]}]})",
         "field 'layers[0].states[0].clip': curves[0].property: unknown property \"size\""},
        {R"({"layers": [{"states": [{"name": "S", "clip": {"curves": [{"property": "alpha", "keys": [[1, 1], [0.5, 0]]}]}}]}]})",
         "curves[0].keys[1]: keys must be in increasing time"},
        {R"({"layers": [{"states": [{"name": "S", "clip": {"curves": [{"property": "active", "keys": [[0, 1]]}]}}]}]})",
         "curves[0].keys[0]: expected true or false"},
        {R"({"layers": [{"states": [{"name": "S", "clip": {"length": 0.5, "events": [{"time": 1, "function": "F"}]}}]}]})",
         "length: shorter than the clip's last key or event"},
        {R"({"layers": [{"states": [{"name": "S", "clip": "anim/none"}]}]})",
         "field 'layers[0].states[0].clip': no clip file 'anim/none.json'"},
    };
    for (const Case& c : cases) {
        try {
            AnimatorController::ParseText(c.json, "c.json");
            // Reached only when parsing did not throw. ADD_FAILURE does not stop the loop, so the
            // remaining rows are still tried.
            ADD_FAILURE() << "accepted: " << c.json;
        } catch (const AssetError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
                << c.json << "\n  got: " << e.what();
        }
    }
}

// Follows two references by name: the component's field names the controller file, and the
// controller's state names the clip file. Both are written without ".json" and are looked up below
// the content root.
TEST(AnimatorFiles, AScenesAnimatorLoadsItsControllerAndClipFilesFromTheContentRoots) {
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir / "anim");
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before anything loads it.
    std::ofstream(dir / "anim" / "Wave.json")
        << R"({"loop": true, "length": 1, "curves": [{"property": "position.x", "keys": [[0, 0], [1, 10]]}]})";
    std::ofstream(dir / "anim" / "Waver.json")
        << R"({"layers": [{"states": [{"name": "Wave", "clip": "anim/Wave"}]}]})";
    ContentRoots::SetRoots({dir.path()});
    Time::SetFixedDelta(0.1f);
    Time::Reset();
    {
        // The inner block destroys the world, and the animator with it, before the assets are
        // cleared and the roots emptied.
        World world;
        Node* n = Node::Create("Waver");
        const auto* type = ComponentRegistry::Find("Animator");
        ASSERT_NE(type, nullptr);
        // The component is built as its registered type's functions allow: create it, read its
        // fields from JSON, and only then attach it to the node, so its controller is already set
        // when it joins.
        auto made = type->create();
        FieldContext ctx("scene.json", "Waver", "Animator", nullptr);
        type->read(*made, nlohmann::json{{"controller", "anim/Waver"}, {"speed", 2}}, ctx);
        auto* a = static_cast<Animator*>(n->AttachComponent(std::move(made)));
        ASSERT_NE(a->controller, nullptr);
        EXPECT_EQ(a->GetCurrentAnimatorClipInfo(0).name(), "Wave");
        // 0.2 s at speed 2 is 0.4 s of clip time, and the curve from 0 to 10 over 1 s gives 4
        // there.
        for (int i = 0; i < 3; ++i) world.Step();  // 0.2 s at speed 2
        EXPECT_NEAR(n->localPosition().x, 4.0f, 1e-4);
    }
    // Assets, roots and the fixed step outlive the test, so they are put back by hand; this test
    // does not use the fixture.
    Assets::Clear();
    ContentRoots::SetRoots({});
    Time::SetFixedDelta(0.0f);
}

}  // namespace
