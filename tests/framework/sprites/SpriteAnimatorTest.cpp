// Frame-by-frame sprite animation: which frame shows when, and the calls that change it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldReader.h"
#include "engine/render/RenderFixture.h"
#include "framework/sprites/SpriteAnimator.h"

namespace {

using rendertest::RenderFixture;
using Wendor::SpriteAnimation;
using Wendor::SpriteAnimator;

// Puts a SpriteRenderer and a SpriteAnimator on one node, with three sprites of different colours.
// The tests step the world by hand and look at which sprite the renderer holds.
class SpriteAnimatorTest : public RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        // A fixed step of 1/60 s makes timing a matter of counting frames: 0.1 s is 6 steps,
        // however fast the test runs.
        engine::Time::SetFixedDelta(1.0f / 60.0f);
        engine::Time::Reset();
        engine::Node* n = engine::Node::Create("Blinker");
        renderer = n->AddComponent<engine::SpriteRenderer>();
        for (auto p : {rendertest::RED, rendertest::GREEN, rendertest::BLUE})
            sprites.push_back(engine::Sprite::Create(rendertest::SolidTexture(4, 4, p)));
        animator = n->AddComponent<SpriteAnimator>();
        animator->SetSprites(sprites);
        world->Step();  // the first frame has no length: start from a steady clock
    }
    void TearDown() override {
        RenderFixture::TearDown();
        // The fixed step is static state, so it is put back to 0 for the tests that run
        // afterwards.
        engine::Time::SetFixedDelta(0.0f);
    }
    // Index of the sprite on show, -1 for another one.
    int Shown() const {
        for (size_t i = 0; i < sprites.size(); ++i)
            if (renderer->sprite == sprites[i]) return static_cast<int>(i);
        return -1;
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) world->Step();
    }

    engine::SpriteRenderer* renderer = nullptr;
    SpriteAnimator* animator = nullptr;
    std::vector<std::shared_ptr<engine::Sprite>> sprites;
};

struct TimingCase {
    const char* name;
    std::vector<int> sequence;
    std::vector<float> durations;
    // A position in the sequence, not a sprite index. It may lie outside the sequence and is then
    // wrapped: with three entries, 4 becomes 1 and -1 becomes 2.
    int start;
    // Frame counts run from the Play call and must be in ascending order, since the test steps
    // only the difference between neighbours.
    std::vector<std::pair<int, int>> shownAfterFrames;  // frames stepped -> frame shown
};

// At 60 frames a second a 0.1 s frame lasts 6 frames, 0.05 s 3 frames, 0.2 s 12 frames.
const TimingCase kTiming[] = {
    {"from 0 shows frame 0 at once and advances after each duration",
     {0, 1, 2},
     {0.1f, 0.05f, 0.2f},
     0,
     {{0, 0}, {5, 0}, {6, 1}, {8, 1}, {9, 2}, {20, 2}, {21, 0}, {26, 0}, {27, 1}}},
    {"a start equal to the length wraps to frame 0",
     {0, 1, 2},
     {0.1f, 0.1f, 0.1f},
     3,
     {{0, 0}, {5, 0}, {6, 1}}},
    {"a start past the length wraps around",
     {0, 1, 2},
     {0.1f, 0.1f, 0.1f},
     4,
     {{0, 1}, {6, 2}, {12, 0}}},
    {"a negative start counts from the end", {0, 1, 2}, {0.1f, 0.1f, 0.1f}, -1, {{0, 2}, {6, 0}}},
    {"the sequence names sprites, not positions",
     {2, 2, 0},
     {0.05f, 0.05f, 0.05f},
     0,
     {{0, 2}, {3, 2}, {6, 0}, {9, 2}}},
    {"a zero duration still shows its frame for one frame",
     {0, 1},
     {0.0f, 0.0f},
     0,
     {{0, 0}, {1, 1}, {2, 0}, {3, 1}}},
};

// All cases share one animator, and each Play starts the timing afresh. In the first case the
// frames last 6, 3 and 12 steps, so the sequence changes at 6 and 9 and is back at frame 0 after
// 21.
TEST_F(SpriteAnimatorTest, FramesFollowTheirDurations) {
    for (const auto& c : kTiming) {
        SCOPED_TRACE(c.name);
        animator->AddAnimation(c.name, c.sequence, c.durations);
        animator->Play(c.name, c.start);
        int stepped = 0;
        for (const auto& [frames, expected] : c.shownAfterFrames) {
            Steps(frames - stepped);
            stepped = frames;
            EXPECT_EQ(Shown(), expected) << "after " << frames << " frames";
        }
    }
}

// Pausing after 3 of the 6 steps drops the rest of that frame's time. Resume moves on to frame 1
// at once and gives it its full 6 steps, so frame 2 comes after 5 + 1 steps.
TEST_F(SpriteAnimatorTest, PauseHoldsTheFrameAndResumeShowsTheNextAtOnce) {
    animator->Play(std::vector<int>{0, 1, 2}, 0.1f, 0);
    Steps(3);
    animator->Pause();
    EXPECT_TRUE(animator->paused());
    Steps(30);
    EXPECT_EQ(Shown(), 0);
    animator->Resume();
    EXPECT_FALSE(animator->paused());
    EXPECT_EQ(Shown(), 1);
    Steps(5);
    EXPECT_EQ(Shown(), 1);
    Steps(1);
    EXPECT_EQ(Shown(), 2);
    animator->Resume();  // not paused: nothing
    EXPECT_EQ(Shown(), 2);
}

// Disabling drops the scheduled step, so no number of world steps moves the animation. Enabling
// acts like a resume and goes straight from frame 0 to 1, unless the animator is paused.
TEST_F(SpriteAnimatorTest, DisablingCancelsTheStepAndEnablingShowsTheNextFrame) {
    animator->Play(std::vector<int>{0, 1, 2}, 0.1f, 0);
    animator->SetEnabled(false);
    EXPECT_FALSE(animator->HasPendingStep());
    Steps(20);
    EXPECT_EQ(Shown(), 0);
    animator->SetEnabled(true);
    EXPECT_EQ(Shown(), 1);
    // Paused animators stay put when enabled again.
    animator->Pause();
    animator->SetEnabled(false);
    animator->SetEnabled(true);
    EXPECT_EQ(Shown(), 1);
    EXPECT_FALSE(animator->HasPendingStep());
}

TEST_F(SpriteAnimatorTest, DurationListsMustMatchTheSequence) {
    try {
        animator->AddAnimation("bad", {0, 1, 2}, std::vector<float>{0.1f, 0.1f});
        FAIL() << "no error";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "sequence length and frameDurations length must be the same");
    }
    // The vector type is spelled out to choose the overload with one duration per frame; a bare
    // {0.1f} would also fit the single float.
    EXPECT_THROW(animator->Play({0, 1}, std::vector<float>{0.1f}, 0), std::invalid_argument);
    // Both rejected calls leave the animator without a current animation, so the lengths are
    // checked before anything is kept.
    EXPECT_FALSE(animator->GetCurrentAnimationName().has_value());
}

// The first animation added becomes current and adding "run" does not change that. Playing the
// unknown "fly" leaves both the name and the sprite of "run" in place.
TEST_F(SpriteAnimatorTest, AddingMakesCurrentOnlyTheFirstAndUnknownNamesAreIgnored) {
    animator->AddAnimation("walk", {0, 1}, 0.1f);
    animator->AddAnimation("run", {2}, 0.1f);
    ASSERT_TRUE(animator->GetCurrentAnimationName());
    EXPECT_EQ(*animator->GetCurrentAnimationName(), "walk");
    animator->Play("run");
    EXPECT_EQ(Shown(), 2);
    animator->Play("fly");
    EXPECT_EQ(*animator->GetCurrentAnimationName(), "run");
    EXPECT_EQ(Shown(), 2);
    // A replaced animation plays its new frames.
    animator->AddAnimation("run", {1, 0}, 0.1f);
    // Position 1 of the new sequence {1, 0} is sprite 0; the old sequence {2} would still show
    // sprite 2.
    animator->Play("run", 1);
    EXPECT_EQ(Shown(), 0);
    // A sequence given inline has no name; Play(start) restarts what plays.
    animator->Play({2, 1}, 0.1f, 0);
    EXPECT_FALSE(animator->GetCurrentAnimationName().has_value());
    // The integer is a start position in the inline sequence {2, 1}, so position 1 shows sprite 1.
    animator->Play(1);
    EXPECT_EQ(Shown(), 1);
}

// Without a sequence the animator runs through the whole sprite list. 0.05 s is 3 steps, so a look
// every 3 steps sees each frame once: from start 1 that is 1, 2, 0 and 1 again.
TEST_F(SpriteAnimatorTest, PlayWithOneDurationRunsEverySpriteInListOrder) {
    animator->Play(0.05f, 1);
    std::vector<int> seen;
    for (int i = 0; i < 4; ++i) {
        seen.push_back(Shown());
        Steps(3);
    }
    EXPECT_THAT(seen, ::testing::ElementsAre(1, 2, 0, 1));
}

TEST_F(SpriteAnimatorTest, AuthoredAnimationsPlayTheFirstOneFromCreation) {
    const auto* type = engine::ComponentRegistry::Find("SpriteAnimator");
    ASSERT_NE(type, nullptr);
    // Follows the path of authored data: the registry creates a component that has no node yet,
    // read fills it from JSON, and only then is it attached.
    auto made = type->create();
    engine::FieldContext ctx("test.json", "Node", "SpriteAnimator", nullptr);
    type->read(*made, nlohmann::json::parse(R"({"animations": [
                   {"name": "idle", "frameSequence": [{"spriteIndex": 1, "duration": 0.1},
                                                      {"spriteIndex": 0, "duration": 0.1}]},
                   {"name": "other", "frameSequence": [{"spriteIndex": 2, "duration": 1}]}]})"),
               ctx);
    engine::Node* n = engine::Node::Create("Authored");
    auto* r = n->AddComponent<engine::SpriteRenderer>();
    // Inactive until the sprites are set, because activation creates the animator and shows its
    // first animation at once, which needs the list.
    n->SetActive(false);
    auto* a = static_cast<SpriteAnimator*>(n->AttachComponent(std::move(made)));
    a->SetSprites(sprites);
    n->SetActive(true);
    ASSERT_TRUE(a->GetCurrentAnimationName());
    EXPECT_EQ(*a->GetCurrentAnimationName(), "idle");
    EXPECT_EQ(r->sprite, sprites[1]);
    // 0.1 s is 6 steps, so "idle" moves from sprite 1 to its second entry, sprite 0.
    Steps(6);
    EXPECT_EQ(r->sprite, sprites[0]);

    // An entry that has just a "frames" field, in place of name and frameSequence, is refused with
    // an AssetError instead of giving an empty animation.
    engine::FieldContext bad("test.json", "Node", "SpriteAnimator", nullptr);
    auto other = type->create();
    EXPECT_THROW(
        type->read(*other, nlohmann::json::parse(R"({"animations": [{"frames": []}]})"), bad),
        engine::AssetError);
}

}  // namespace
