/*
 * Drives tweens through whole World steps on a fixed clock and compares the values, callbacks and
 * node transforms seen after a known number of frames. Tweens are set up with a builder, begin to
 * count with Start, and are afterwards reached by id or by target. The expected numbers follow
 * from frame counts, so an extra or missing Step shifts them. Further tests cover sequences, reuse
 * of pooled records, and the link between a tweener and its world. Time is global, which is why
 * each test sets it up and puts it back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/tween/Tween.h"

using namespace engine;

namespace {

// A fixed 0.25 s clock. A tween's clock starts at the first tween step after Start, so a tween
// started before Frames(1) shows its start value after frame 1 and has run k * 0.25 s after
// frame k + 1.
class TweenTest : public ::testing::Test {
public:
    // The world member already exists when this runs, so Node::Create, which is given no world,
    // has one to put the node in.
    void SetUp() override {
        Time::SetFixedDelta(0.25f);
        Time::Reset();
        node = Node::Create("Target");
    }
    // Time's settings outlive the fixture, so a scale or fixed step left behind would change the
    // timing of later tests.
    void TearDown() override {
        Time::setTimeScale(1.0f);
        Time::SetFixedDelta(0.0f);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Step();
    }

    World world;
    Node* node = nullptr;
    std::vector<float> seen;
    int completions = 0;
    // The returned callback writes into the fixture through this, so it must not be called after
    // the fixture is gone.
    std::function<void(float)> Record() {
        return [this](float v) { seen.push_back(v); };
    }
    std::function<void()> Count() {
        return [this] { ++completions; };
    }
};

float ZDegrees(const Node* n) {
    float z = n->localEulerAngles().z;
    // Maps angles above 180 to negative ones, so 350 becomes -10. A rotation a hair below 360 then
    // compares as close to 0 instead of 360 away from it.
    return z > 180.0f ? z - 360.0f : z;
}

}  // namespace

TEST_F(TweenTest, ValueTweenStepsEachFrameAndEndsOnTheExactValueOnce) {
    const TweenId id = Tween::Value(0.0f, 1.0f, 1.0f).OnUpdate(Record()).OnComplete(Count()).Start();
    EXPECT_NE(id, 0u);
    EXPECT_TRUE(Tween::IsTweening(id));
    // The tween reaches 1 on frame 5. The two spare frames show that neither the update nor the
    // completion runs again afterwards.
    Frames(7);
    EXPECT_EQ(seen, (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f, 1.0f}));
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(Tween::IsTweening(id));
}

TEST_F(TweenTest, EaseByEnumNameOrCustomCurveShapesTheValue) {
    float a = 0, b = 0, c = 0;
    Tween::Value(0.0f, 10.0f, 1.0f).SetEase(Ease::OutQuad).OnUpdate([&](float v) { a = v; }).Start();
    Tween::Value(0.0f, 10.0f, 1.0f).SetEase("easeInCubic").OnUpdate([&](float v) { b = v; }).Start();
    Tween::Value(0.0f, 10.0f, 1.0f)
        .SetEase([](float t) { return std::sqrt(t); })
        .OnUpdate([&](float v) { c = v; })
        .Start();
    Frames(3);  // t = 0.5
    // At t = 0.5 the quadratic curve gives 0.75 and the cubic one 0.125, each multiplied by the
    // range of 10.
    EXPECT_FLOAT_EQ(a, 7.5f);
    EXPECT_FLOAT_EQ(b, 1.25f);
    EXPECT_NEAR(c, 10.0f * std::sqrt(0.5f), 1e-5f);
    // The unknown name is refused by SetEase itself, so the mistake shows where the tween is built
    // and not when it runs.
    EXPECT_THROW(Tween::Value(0.0f, 1.0f, 1.0f).SetEase("easeOutNothing"), std::invalid_argument);
}

TEST_F(TweenTest, VectorAndColourValuesInterpolateEachComponent) {
    Vec3 v;
    Color col;
    Tween::Value(Vec3{0, 0, 0}, Vec3{4, 8, -4}, 1.0f).OnUpdate([&](Vec3 x) { v = x; }).Start();
    Tween::Value(Color::Black(), Color::White().WithAlpha(0.0f), 1.0f)
        .OnUpdate([&](Color x) { col = x; })
        .Start();
    // The second frame is at t = 0.25, so x goes from 0 to 1 of 4 and alpha falls from 1 to 0.75.
    Frames(2);
    EXPECT_EQ(v, (Vec3{1, 2, -1}));
    EXPECT_FLOAT_EQ(col.r, 0.25f);
    EXPECT_FLOAT_EQ(col.a, 0.75f);
}

TEST_F(TweenTest, DelayReadsTheStartValueWhenTheTweenBegins) {
    Tween::MoveX(node, 10.0f, 1.0f).SetDelay(0.5f).Start();
    Frames(2);  // 0.25 s into the delay
    EXPECT_FLOAT_EQ(node->position().x, 0.0f);
    node->SetPosition({4, 1, 2});  // moved by someone else before the tween begins
    Frames(1);                     // delay over: begins at t = 0
    EXPECT_FLOAT_EQ(node->position().x, 4.0f);
    Frames(1);
    // A quarter of the way from the start read at this moment: 4 + 0.25 * (10 - 4) = 5.5. A start
    // read at creation would have given 2.5.
    EXPECT_FLOAT_EQ(node->position().x, 5.5f);
    EXPECT_EQ(node->position().y, 1.0f);  // one axis only
}

TEST_F(TweenTest, CancelStopsWhereItIsAndRunsCompletionOnlyWhenAsked) {
    struct Case {
        bool byTarget;
        bool callComplete;
    };
    for (Case c : {Case{false, false}, Case{false, true}, Case{true, false}, Case{true, true}}) {
        SCOPED_TRACE(testing::Message() << "byTarget " << c.byTarget << " complete " << c.callComplete);
        // The four cases share one node and one counter, so both go back to zero before each.
        node->SetPosition({0, 0, 0});
        completions = 0;
        const TweenId id = Tween::MoveX(node, 8.0f, 1.0f).OnComplete(Count()).Start();
        // Three frames are 0.5 s of running time, which puts the node at 4, half of the way to 8.
        Frames(3);
        // Cancelling by target returns how many tweens it stopped, while cancelling by id only
        // tells whether one was found.
        if (c.byTarget) EXPECT_EQ(Tween::Cancel(node, c.callComplete), 1);
        else EXPECT_TRUE(Tween::Cancel(id, c.callComplete));
        EXPECT_FALSE(Tween::IsTweening(id));
        EXPECT_FALSE(Tween::IsTweening(node));
        // Long enough for the tween to reach 8 if the cancel had not really stopped it.
        Frames(5);
        EXPECT_FLOAT_EQ(node->position().x, 4.0f);
        EXPECT_EQ(completions, c.callComplete ? 1 : 0);
        EXPECT_FALSE(Tween::Cancel(id, true));  // a second cancel finds nothing
        EXPECT_EQ(completions, c.callComplete ? 1 : 0);
    }
}

TEST_F(TweenTest, CancelByTargetTakesOnlyThatTargetsTweens) {
    Node* other = Node::Create("Other");
    Tween::MoveX(node, 1.0f, 1.0f).Start();
    Tween::Scale(node, 2.0f, 1.0f).Start();
    int field = 0;
    // The address serves as a mark to find the tween by; the value of field plays no part.
    const TweenId byPointer = Tween::Value(0.0f, 1.0f, 1.0f).SetTarget(&field).Start();
    const TweenId others = Tween::MoveX(other, 1.0f, 1.0f).Start();
    EXPECT_TRUE(Tween::IsTweening(node));
    // The move and the scale both belong to node, hence 2. The tweens of other and field must
    // still be running.
    EXPECT_EQ(Tween::Cancel(node), 2);
    EXPECT_FALSE(Tween::IsTweening(node));
    EXPECT_TRUE(Tween::IsTweening(others));
    EXPECT_TRUE(Tween::IsTweening(&field));
    EXPECT_EQ(Tween::Cancel(&field), 1);
    EXPECT_FALSE(Tween::IsTweening(byPointer));
    EXPECT_EQ(Tween::Cancel(node), 0);
}

TEST_F(TweenTest, IdsAreNeverReusedEvenWhenRecordsAre) {
    std::set<TweenId> ids;
    TweenId first = 0;
    for (int round = 0; round < 5; ++round) {
        const TweenId id = Tween::Value(0.0f, 1.0f, 0.25f).Start();
        if (!first) first = id;
        EXPECT_TRUE(ids.insert(id).second);
        // The tween ends on the second frame, and the third leaves time for its record to be free
        // before the next round asks for one.
        Frames(3);
        EXPECT_FALSE(Tween::IsTweening(id));
    }
    // The pooled record behind the first id now runs another tween: the old id reaches nothing.
    const TweenId live = Tween::Value(0.0f, 1.0f, 1.0f).Start();
    EXPECT_FALSE(Tween::Cancel(first));
    EXPECT_TRUE(Tween::IsTweening(live));
    // Six tweens have run one after another here, so a pool that did not reuse records would hold
    // more than two.
    EXPECT_LE(Tween::Current().PooledRecords(), 2u);
}

TEST_F(TweenTest, CallbacksMayCancelTheirOwnTweenAndStartNewOnes) {
    TweenId self = 0;
    auto b = Tween::Value(0.0f, 1.0f, 1.0f);
    // The id is known before Start, which lets the update callback below refer to its own tween
    // from the first call on.
    self = b.id();
    b.OnUpdate([&](float v) {
         seen.push_back(v);
         // This cancels the tween while its own callback is running, so the tweener must cope with
         // a tween that ends in the middle of its step.
         if (v >= 0.5f) Tween::Cancel(self);
     })
        .OnComplete(Count())
        .Start();
    float chained = -1.0f;
    Tween::Value(0.0f, 1.0f, 0.25f)
        .OnComplete([&] {
            Tween::Value(5.0f, 6.0f, 1.0f).OnUpdate([&](float v) { chained = v; }).Start();
        })
        .Start();
    Frames(2);  // the short one ends: its follower shows its start value in the same frame
    EXPECT_FLOAT_EQ(chained, 5.0f);
    Frames(4);
    // The value 0.5 is the last one, since the cancel came from inside that update. Cancel runs no
    // completion unless asked, so the count stays at zero.
    EXPECT_EQ(seen, (std::vector<float>{0.0f, 0.25f, 0.5f}));
    EXPECT_EQ(completions, 0);
    EXPECT_FLOAT_EQ(chained, 6.0f);
}

TEST_F(TweenTest, PingPongReachesBothEndsAndFiniteLoopsEndAtTheRightEnd) {
    Tween::Value(0.0f, 1.0f, 0.5f).SetLoopPingPong().OnUpdate(Record()).OnComplete(Count()).Start();
    Frames(10);
    // Each leg of 0.5 s takes two frames. The turning points 1 and 0 appear once each and are not
    // repeated when the direction changes.
    EXPECT_EQ(seen, (std::vector<float>{0, 0.5f, 1, 0.5f, 0, 0.5f, 1, 0.5f, 0, 0.5f}));
    EXPECT_EQ(completions, 0);  // endless

    struct Case {
        int count;
        LoopType type;
        float end;
        int framesToEnd;  // after the first
    };
    // Each loop takes two frames, so two loops need 4 and three need 6. An even number of
    // ping-pong legs ends back at 0 and an odd number at 1, while Restart ends at 1 whatever the
    // count.
    for (Case c : {Case{2, LoopType::PingPong, 0.0f, 4}, Case{3, LoopType::PingPong, 1.0f, 6},
                   Case{3, LoopType::Restart, 1.0f, 6}}) {
        // Stops the endless tween from above, which would otherwise go on writing into seen and
        // never let the results settle.
        Tween::CancelAll();
        seen.clear();
        completions = 0;
        const TweenId id =
            Tween::Value(0.0f, 1.0f, 0.5f).SetLoops(c.count, c.type).OnUpdate(Record()).OnComplete(Count()).Start();
        // The first frame only shows the start value, so after this many frames the tween is still
        // one short of its end.
        Frames(c.framesToEnd);
        EXPECT_TRUE(Tween::IsTweening(id));
        Frames(1);
        EXPECT_FALSE(Tween::IsTweening(id));
        EXPECT_EQ(completions, 1);
        EXPECT_FLOAT_EQ(seen.back(), c.end);
    }
}

TEST_F(TweenTest, GameTimeStandsStillAtTimeScaleZeroWhileRealTimeRuns) {
    Time::setTimeScale(0.0f);
    float game = -1, real = -1;
    bool gameCall = false, realCall = false;
    Tween::Value(0.0f, 1.0f, 1.0f).OnUpdate([&](float v) { game = v; }).Start();
    Tween::Value(0.0f, 1.0f, 1.0f).SetUseRealTime().OnUpdate([&](float v) { real = v; }).Start();
    Tween::DelayedCall(0.5f, [&] { gameCall = true; }).Start();
    Tween::DelayedCall(0.5f, [&] { realCall = true; }).SetUseRealTime().Start();
    // The first frame sets the clocks and the next four add 4 * 0.25 = 1 s of real time, while
    // game time adds nothing.
    Frames(5);
    EXPECT_FLOAT_EQ(game, 0.0f);
    EXPECT_FLOAT_EQ(real, 1.0f);
    EXPECT_FALSE(gameCall);
    EXPECT_TRUE(realCall);
    Time::setTimeScale(2.0f);
    Frames(2);
    EXPECT_FLOAT_EQ(game, 1.0f);  // two frames of 0.5 s game time
    EXPECT_TRUE(gameCall);
}

TEST_F(TweenTest, ATweenOnADestroyedNodeEndsQuietly) {
    Node* child = Node::Create("Child", node);
    const TweenId id = Tween::MoveLocalY(child, 5.0f, 1.0f).OnComplete(Count()).Start();
    // Updates of the scale tween and completion of the move share one counter, so a stray call of
    // either kind would show up in it.
    const TweenId scale = Tween::Scale(child, 3.0f, 1.0f).OnUpdate([&](Vec3) { ++completions; }).Start();
    Frames(2);
    const int updates = completions;
    // Destruction waits for the end of the frame, so the next frame still steps the tweens once.
    // That gives the + 1 below.
    Destroy(node);  // the parent: the child goes with it at the end of the frame
    Frames(1);
    EXPECT_EQ(world.FindNode("Target"), nullptr);
    Frames(5);
    EXPECT_FALSE(Tween::IsTweening(id));
    EXPECT_FALSE(Tween::IsTweening(scale));
    EXPECT_EQ(completions, updates + 1);  // the frame before destruction ran; nothing after
    EXPECT_EQ(Tween::Current().RunningCount(), 0u);
}

TEST_F(TweenTest, PausedTweensKeepTheirPlace) {
    const TweenId id = Tween::Value(0.0f, 1.0f, 1.0f).OnUpdate(Record()).Start();
    Frames(2);
    EXPECT_TRUE(Tween::Pause(id));
    // Time passing while paused must not be made up later: after Resume the next value is 0.5, not
    // a jump to the end.
    Frames(3);
    EXPECT_TRUE(Tween::IsTweening(id));
    EXPECT_TRUE(Tween::Resume(id));
    EXPECT_FALSE(Tween::Resume(id));
    Frames(3);
    EXPECT_EQ(seen, (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f, 1.0f}));
}

TEST_F(TweenTest, NodeMovesScalesAndRotations) {
    Node* parent = Node::Create("Parent");
    parent->SetPosition({5, 0, 0});
    Node* child = Node::Create("Child", parent);
    // Move works on the world position. With the parent at x = 5 the child has to end at local x =
    // 5, which a tween of the local position would miss.
    Tween::Move(child, Vec3{10, 2, 0}, 0.5f).Start();
    Tween::Scale(node, Vec3{2, 3, 1}, 0.5f).Start();
    Node* spinner = Node::Create("Spinner");
    // A full turn ends where it began, so the check for 180 degrees half way is what proves that
    // the node turned at all.
    Tween::RotateAround(spinner, Vec3{0, 0, 1}, 360.0f, 1.0f).Start();
    node->SetLocalEulerAngles({0, 0, 350});
    Tween::RotateZ(node, 10.0f, 1.0f).Start();  // the short way: through 0, not back round
    Frames(3);
    // From 350 to 10 the short way is 20 degrees, so half of it lands on 360, which ZDegrees
    // reports as about 0.
    EXPECT_NEAR(ZDegrees(node), 0.0f, 1e-3f);
    EXPECT_NEAR(ZDegrees(spinner), 180.0f, 1e-2f);
    EXPECT_EQ(node->localScale(), (Vec3{2, 3, 1}));
    EXPECT_NEAR((child->position() - Vec3{10, 2, 0}).Length(), 0.0f, 1e-4f);
    Frames(2);
    EXPECT_NEAR(ZDegrees(node), 10.0f, 1e-3f);
    EXPECT_NEAR(Quat::Angle(spinner->localRotation(), Quat::Identity()), 0.0f, 0.05f);

    const Quat target = Quat::Euler(30, 60, 90);
    Tween::RotateLocal(node, Vec3{30, 60, 90}, 0.5f).Start();
    Tween::MoveLocal(child, Vec3{1, 2, 3}, 0.5f).Start();
    Frames(3);
    // Rotations are compared by the angle between them, because the same rotation can be written
    // with different numbers.
    EXPECT_NEAR(Quat::Angle(node->localRotation(), target), 0.0f, 0.05f);
    EXPECT_EQ(child->localPosition(), (Vec3{1, 2, 3}));
}

TEST_F(TweenTest, AnchoredAxesTweenSideBySideThroughGetterAndSetter) {
    Vec2 anchored{0, 0};
    auto get = [&] { return anchored; };
    auto set = [&](Vec2 p) { anchored = p; };
    // Both tweens share the getter and setter, so each must change its own axis and keep the other
    // as it is now. Writing back a point remembered from the start would undo the other tween's
    // work.
    Tween::MoveAnchoredX(get, set, 10.0f, 1.0f).SetTarget(&anchored).Start();
    Tween::MoveAnchoredY(get, set, -20.0f, 0.5f).SetTarget(&anchored).SetEase(Ease::OutQuad).Start();
    Frames(3);
    EXPECT_EQ(anchored, (Vec2{5, -20}));
    EXPECT_EQ(Tween::Cancel(&anchored), 1);  // the y tween has ended already
    Frames(3);
    EXPECT_EQ(anchored.x, 5.0f);

    float alpha = 1.0f;
    Tween::Alpha([&] { return alpha; }, [&](float a) { alpha = a; }, 0.0f, 0.5f).Start();
    Frames(2);
    EXPECT_FLOAT_EQ(alpha, 0.5f);
}

TEST_F(TweenTest, SequencePlaysStepsInOrderCarryingLeftoverTime) {
    std::vector<std::string> log;
    float a = 0, b = 0;
    const TweenId id = Tween::Sequence()
                           .Append(Tween::Value(0.0f, 1.0f, 0.3f).OnUpdate([&](float v) { a = v; }))
                           .Append(Tween::Value(0.0f, 3.0f, 0.3f).OnUpdate([&](float v) { b = v; }))
                           .AppendDelay(0.5f)
                           .AppendCall([&] { log.push_back("call"); })
                           .OnComplete([&] { log.push_back("done"); })
                           .Start();
    Frames(3);  // 0.5 s: the first ends at 0.3 and the second has run 0.2 s
    EXPECT_FLOAT_EQ(a, 1.0f);
    // The second step got the 0.2 s left over from the frame in which the first ended: 3 * 0.2 /
    // 0.3 = 2.
    EXPECT_NEAR(b, 2.0f, 1e-5f);
    Frames(1);  // 0.75 s: second ended at 0.6, 0.15 s into the delay
    EXPECT_FLOAT_EQ(b, 3.0f);
    EXPECT_TRUE(log.empty());
    Frames(1);  // 1.0 s: delay ends at 1.1
    EXPECT_TRUE(log.empty());
    // At 1.25 s the delay is over. A call takes no time, so the call and the end of the sequence
    // fall in this one frame, in that order.
    Frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"call", "done"}));
    EXPECT_FALSE(Tween::IsTweening(id));
}

TEST_F(TweenTest, SequenceStepsReadTheirStartWhenTheyBeginAndLoopByRestarting) {
    int calls = 0;
    std::vector<float> xs;
    Tween::Sequence()
        .Append(Tween::MoveX(node, 4.0f, 0.5f))
        .Append(Tween::MoveX(node, 0.0f, 0.5f))
        .AppendCall([&] { ++calls; })
        .SetLoops(2)
        .OnComplete(Count())
        .Start();
    for (int i = 0; i < 9; ++i) {
        Frames(1);
        xs.push_back(node->position().x);
    }
    // Frames 3, 5 and 7 are joints between steps, where the end of one and the start of the next
    // are the same position.
    EXPECT_EQ(xs, (std::vector<float>{0, 2, 4, 2, 0, 2, 4, 2, 0}));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenTest, CancellingOneStepLetsTheSequenceGoOnCancellingTheSequenceStopsAll) {
    float a = 0, b = 0;
    auto first = Tween::Value(0.0f, 1.0f, 1.0f);
    first.OnUpdate([&](float v) { a = v; });
    // The step keeps its own id inside the sequence, so it can be cancelled there without touching
    // the rest.
    const TweenId firstId = first.id();
    const TweenId seq = Tween::Sequence()
                            .Append(first)
                            .Append(Tween::Value(0.0f, 1.0f, 1.0f).OnUpdate([&](float v) { b = v; }))
                            .Start();
    Frames(2);
    EXPECT_TRUE(Tween::IsTweening(firstId));
    EXPECT_TRUE(Tween::Cancel(firstId));
    Frames(1);  // the cancelled step is passed over: the frame's time goes to the next one
    EXPECT_FLOAT_EQ(a, 0.25f);
    // The second step shows 0.25 and not 0 on its first frame, because the cancelled one used up
    // none of the time.
    EXPECT_FLOAT_EQ(b, 0.25f);
    EXPECT_TRUE(Tween::Cancel(seq));
    Frames(3);
    EXPECT_FLOAT_EQ(b, 0.25f);
    EXPECT_EQ(Tween::Current().RunningCount(), 0u);
}

TEST_F(TweenTest, BuildersRefuseMisuse) {
    auto b = Tween::Value(0.0f, 1.0f, 1.0f);
    b.Start();
    EXPECT_THROW(b.Start(), std::logic_error);
    // An endless step would never let the sequence go on, so Append refuses it right away.
    EXPECT_THROW(Tween::Sequence().Append(Tween::Value(0.0f, 1.0f, 1.0f).SetLoopPingPong()),
                 std::invalid_argument);
    EXPECT_THROW(Tween::MoveX(nullptr, 1.0f, 1.0f), std::invalid_argument);
    // A builder dropped without Start runs nothing and gives its record back.
    for (int i = 0; i < 10; ++i) Tween::Value(0.0f, 1.0f, 1.0f).OnComplete(Count());
    Frames(6);
    EXPECT_EQ(completions, 0);
    EXPECT_LE(Tween::Current().PooledRecords(), 3u);  // b, the refused sequence and its step
}

namespace {
// Starts one tween from Update; the flag keeps later frames from starting more.
class StartsInUpdate : public Component {
public:
    std::vector<float> values;
    bool started = false;
    void Update() override {
        if (started) return;
        started = true;
        Tween::Value(0.0f, 1.0f, 0.5f).OnUpdate([this](float v) { values.push_back(v); }).Start();
    }
};
}  // namespace

TEST_F(TweenTest, ATweenStartedInUpdateShowsItsStartInThatFrame) {
    // Lets world time move on first, so the tween has to count from its own start and not from the
    // world's.
    Frames(3);
    auto* c = node->AddComponent<StartsInUpdate>();
    Frames(1);
    // The tween step comes after Update within a frame, so the new tween gets its first step, at t
    // = 0, in the same frame.
    EXPECT_EQ(c->values, (std::vector<float>{0.0f}));
    Frames(2);
    EXPECT_EQ(c->values, (std::vector<float>{0.0f, 0.5f, 1.0f}));
}

TEST(Tweener, EachWorldHasItsOwnAndANewWorldStartsClean) {
    Time::SetFixedDelta(0.25f);
    Time::Reset();
    auto first = std::make_unique<World>();
    bool ran = false;
    Tween::DelayedCall(10.0f, [&] { ran = true; }).Start();
    EXPECT_EQ(Tweener::For(*first).RunningCount(), 1u);
    EXPECT_EQ(&Tween::Current(), &Tweener::For(*first));
    // The first world goes away before the second is made, and its waiting call must go with it.
    first.reset();
    World second;
    EXPECT_EQ(Tweener::For(second).RunningCount(), 0u);
    // 50 steps of 0.25 s are 12.5 s, well past the 10 s delay, so a call carried over into the new
    // world would have run.
    for (int i = 0; i < 50; ++i) second.Step();
    EXPECT_FALSE(ran);
    Time::SetFixedDelta(0.0f);
}
