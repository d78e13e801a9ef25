// The effect-specific parts of characters: the backwards clock's needles, the drunk bubbles,
// the helium balloon and the low-battery charge indicator.
#include <gtest/gtest.h>

#include <cmath>

#include "app/characters/effects/Backwards.h"
#include "app/characters/effects/BackwardsNeedle.h"
#include "app/characters/effects/DrunkBubble.h"
#include "app/characters/effects/Helium.h"
#include "app/characters/effects/LowBattery.h"
#include "engine/anim/AnimationOperations.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/math/Random.h"
#include "engine/render/RenderFixture.h"
#include "engine/tween/Tween.h"

namespace {

using engine::Vec3;

class EffectsTest : public rendertest::RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        engine::Time::SetFixedDelta(1.0f / 60.0f);
        engine::Time::Reset();
        engine::Random::Seed(3);
        world->Step();  // the first frame has no length
    }
    void TearDown() override {
        RenderFixture::TearDown();
        engine::Time::SetFixedDelta(0.0f);
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) world->Step();
    }
};

// Needles -----------------------------------------------------------------------------------

TEST(BackwardsNeedleTest, ReversingFromFullSpeedTakesTwiceMaxOverAcceleration) {
    struct Case {
        float maxVelocity, acceleration;
        float seconds;  // 2 max / acceleration
    };
    const Case cases[] = {{1.0f, 0.1f, 20.0f}, {90.0f, 180.0f, 1.0f}, {360.0f, 240.0f, 3.0f}};
    const float dt = 0.01f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        engine::World w;
        auto* n = engine::Node::Create("needle")->AddComponent<BackwardsNeedle>();
        n->maxVelocity = c.maxVelocity;
        n->acceleration = c.acceleration;
        n->velocity = -c.maxVelocity;  // full speed clockwise
        n->SetClockWise(false);
        const int steps = static_cast<int>(std::lround(c.seconds / dt));
        for (int i = 0; i < steps - 2; ++i) n->Step(dt);
        EXPECT_LT(n->velocity, c.maxVelocity);
        for (int i = 0; i < 3; ++i) n->Step(dt);
        EXPECT_FLOAT_EQ(n->velocity, c.maxVelocity);
        for (int i = 0; i < 50; ++i) n->Step(dt);
        EXPECT_FLOAT_EQ(n->velocity, c.maxVelocity);  // held at the limit
    }
}

TEST_F(EffectsTest, NeedlesStartAtFullSpeedAndTurnByVelocityTimesTime) {
    engine::Node* root = engine::Node::Create("Backwards");
    engine::Node* clock =
        engine::Node::Create("backwards-clock", engine::Node::Create("backwards-head", root));
    root->SetActive(false);
    auto* hour = engine::Node::Create("needle_hour", clock)->AddComponent<BackwardsNeedle>();
    hour->maxVelocity = 60.0f;
    hour->acceleration = 30.0f;
    auto* minute = engine::Node::Create("needle_minute", clock)->AddComponent<BackwardsNeedle>();
    minute->clockwise = false;
    minute->maxVelocity = 120.0f;
    engine::Node* off = engine::Node::Create("spare", clock);
    off->AddComponent<BackwardsNeedle>();
    off->SetActive(false);
    auto* backwards = root->AddComponent<Backwards>();
    root->SetActive(true);
    EXPECT_EQ(backwards->needles().size(), 2u);  // the inactive one is not among them

    Steps(1);
    EXPECT_FLOAT_EQ(hour->velocity, -60.0f);
    EXPECT_FLOAT_EQ(minute->velocity, 120.0f);
    Steps(59);  // one second
    // Clockwise turns the negative way about z: -60 degrees, read as 300.
    EXPECT_NEAR(hour->node()->localEulerAngles().z, 300.0f, 0.05f);
    EXPECT_NEAR(minute->node()->localEulerAngles().z, 120.0f, 0.05f);

    // Clip points reach every needle.
    engine::AnimationEvent e;
    e.functionName = "SetCounterwise";
    EXPECT_EQ(engine::AnimationOperations::Invoke(root, e), 1);
    EXPECT_FALSE(hour->clockwise);
    EXPECT_FALSE(minute->clockwise);
    Steps(60);
    EXPECT_NEAR(hour->velocity, -30.0f, 0.01f);  // slowing down, still turning clockwise
    backwards->SetClockwise();
    EXPECT_TRUE(minute->clockwise);

    // Without the clock there are no needles, and the calls do nothing.
    auto* plain = engine::Node::Create("Other")->AddComponent<Backwards>();
    EXPECT_TRUE(plain->needles().empty());
    plain->SetCounterwise();
}

// Bubbles -----------------------------------------------------------------------------------

TEST_F(EffectsTest, ABubblePausesPlaysItsFramesWhereItAppearedAndHides) {
    engine::Node* body = engine::Node::Create("body");
    engine::Node* n = engine::Node::Create("bubble_1", body);
    n->SetLocalPosition({0.5f, 1.0f, 0});
    n->SetActive(false);
    auto* r = n->AddComponent<engine::SpriteRenderer>();
    auto* bubble = n->AddComponent<DrunkBubble>();
    std::vector<std::shared_ptr<engine::Sprite>> frames;
    for (auto p : {rendertest::RED, rendertest::GREEN, rendertest::BLUE})
        frames.push_back(engine::Sprite::Create(rendertest::SolidTexture(4, 4, p)));
    bubble->sprites = frames;
    bubble->invisibleMinDuration = 0.5f;
    bubble->invisibleMaxDuration = 1.0f;
    bubble->frameDuration = 0.1f;
    n->SetActive(true);

    for (float p : bubble->pauseDurations()) {
        EXPECT_GE(p, 0.5f);
        EXPECT_LE(p, 1.0f);
    }
    EXPECT_FALSE(bubble->IsShown());
    Steps(29);
    EXPECT_FALSE(bubble->IsShown());  // at least half a second of pause

    // Wait for it to appear; from then on it plays 3 frames of 6 frames each and hides.
    int frame = 0;
    while (!bubble->IsShown() && frame < 120) {
        Steps(1);
        ++frame;
    }
    ASSERT_TRUE(bubble->IsShown());
    EXPECT_EQ(r->sprite, frames[0]);
    const Vec3 shownAt = n->position();
    EXPECT_NEAR(shownAt.x, 0.5f, 1e-6);
    body->SetPosition({2, 0, 0});  // the body moves on; the bubble stays
    Steps(6);
    EXPECT_EQ(r->sprite, frames[1]);
    EXPECT_EQ(n->position(), shownAt);
    Steps(6);
    EXPECT_EQ(r->sprite, frames[2]);
    Steps(6);
    EXPECT_FALSE(bubble->IsShown());
    // The next time it pops up again at its authored place on the body.
    while (!bubble->IsShown() && frame < 400) {
        Steps(1);
        ++frame;
    }
    ASSERT_TRUE(bubble->IsShown());
    EXPECT_NEAR(n->position().x, 2.5f, 1e-6);

    // Disabled: hidden, and it stays so.
    bubble->SetEnabled(false);
    bubble->SetEnabled(true);
    EXPECT_FALSE(bubble->IsShown());
    bubble->SetEnabled(false);
    Steps(200);
    EXPECT_FALSE(bubble->IsShown());
}

TEST_F(EffectsTest, ABubbleWithoutFramesIsNeverSeenAtTheEndOfAFrame) {
    engine::Node* n = engine::Node::Create("bubble");
    n->SetActive(false);
    n->AddComponent<engine::SpriteRenderer>();
    auto* bubble = n->AddComponent<DrunkBubble>();
    bubble->invisibleMinDuration = 0.05f;
    bubble->invisibleMaxDuration = 0.1f;
    n->SetActive(true);
    for (int i = 0; i < 100; ++i) {
        Steps(1);
        EXPECT_FALSE(bubble->IsShown());
    }
}

// Balloon -----------------------------------------------------------------------------------

class HeliumTest : public EffectsTest {
protected:
    void SetUp() override {
        EffectsTest::SetUp();
        root = engine::Node::Create("Helium");
        root->SetActive(false);
        engine::Node* tank = engine::Node::Create("Tank-balloons", root);
        balloon =
            engine::Node::Create("helium-balloon4", tank)->AddComponent<engine::SpriteRenderer>();
        balloon->color = engine::Color{1, 0.9f, 0.9f, 0.8f};
        helium = root->AddComponent<Helium>();
        root->SetActive(true);
    }
    engine::Node* root = nullptr;
    engine::SpriteRenderer* balloon = nullptr;
    Helium* helium = nullptr;
};

TEST_F(HeliumTest, HidingDuringAFadeCancelsItAndTheNextShowFadesFromZero) {
    EXPECT_FLOAT_EQ(helium->initialBalloonAlpha(), 0.8f);
    helium->BalloonHide();
    EXPECT_FLOAT_EQ(balloon->color.a, 0.0f);
    EXPECT_FLOAT_EQ(balloon->color.r, 1.0f);
    helium->BalloonShow();
    Steps(15);  // a quarter second
    EXPECT_NEAR(balloon->color.a, 0.4f, 0.03f);
    helium->BalloonHide();
    EXPECT_FLOAT_EQ(balloon->color.a, 0.0f);
    Steps(30);
    EXPECT_FLOAT_EQ(balloon->color.a, 0.0f);  // the cancelled fade does not come back
    helium->BalloonShow();
    Steps(1);
    EXPECT_LT(balloon->color.a, 0.1f);
    Steps(31);
    EXPECT_FLOAT_EQ(balloon->color.a, 0.8f);
}

TEST_F(HeliumTest, ASecondShowWithoutAHideDoesNothing) {
    helium->BalloonHide();
    helium->BalloonShow();
    Steps(40);
    ASSERT_FLOAT_EQ(balloon->color.a, 0.8f);
    balloon->color.a = 0.3f;  // something else fades it
    helium->BalloonShow();
    Steps(40);
    EXPECT_FLOAT_EQ(balloon->color.a, 0.3f);
    // Through clip points, like the authored clips call them.
    engine::AnimationEvent e;
    e.functionName = "BalloonHide";
    engine::AnimationOperations::Invoke(root, e);
    EXPECT_FLOAT_EQ(balloon->color.a, 0.0f);
    // A helium part without the balloon ignores the calls.
    auto* bare = engine::Node::Create("Bare")->AddComponent<Helium>();
    bare->BalloonShow();
    bare->BalloonHide();
    EXPECT_EQ(bare->balloonRenderer(), nullptr);
}

// Charge indicator ---------------------------------------------------------------------------

class LowBatteryTest : public EffectsTest {
protected:
    void SetUp() override {
        EffectsTest::SetUp();
        // Two clips of 2 s, each the other's reverse (their curves do not matter here).
        auto controller = engine::AnimatorController::ParseText(R"({"layers": [{"states": [
            {"name": "LowBatteryCharge_charging", "clip": {"name": "LowBatteryCharge_charging", "length": 2, "loop": false}},
            {"name": "LowBatteryCharge_discharging", "clip": {"name": "LowBatteryCharge_discharging", "length": 2, "loop": false}}]}]})",
                                                                "charge.json");
        root = engine::Node::Create("LowBattery");
        root->SetActive(false);
        engine::Node* indicator = engine::Node::Create("charge_indicator", root);
        charge = indicator->AddComponent<engine::Animator>();
        charge->SetController(controller);
        battery = root->AddComponent<LowBattery>();
        battery->chargeAnimator = charge;
        root->SetActive(true);
        Steps(1);
    }
    float Normalized() const { return charge->GetCurrentAnimatorStateInfo(0).normalizedTime; }
    std::string State() const { return charge->GetCurrentAnimatorStateInfo(0).name; }

    engine::Node* root = nullptr;
    engine::Animator* charge = nullptr;
    LowBattery* battery = nullptr;
};

TEST_F(LowBatteryTest, EnablingFreezesTheIndicatorAndRemembersItsClip) {
    EXPECT_FLOAT_EQ(charge->speed, 0.0f);
    EXPECT_EQ(battery->currentAnim(), LowBattery::CHARGING);
    Steps(30);
    EXPECT_FLOAT_EQ(Normalized(), 0.0f);
}

TEST_F(LowBatteryTest, StartingADirectionContinuesFromTheVisibleLevel) {
    struct Case {
        const char* name;
        float speed;          // of the indicator before the call
        const char* playing;  // its state
        float normalized;     // its normalized time
        bool charge;          // which call
        float expectedStart;
    };
    const Case cases[] = {
        {"frozen: from where it stands", 0.0f, "LowBatteryCharge_charging", 0.3f, false, 0.3f},
        {"reversing at 0.3 starts the other way at 0.7", 1.0f, "LowBatteryCharge_charging", 0.3f,
         false, 0.7f},
        {"reversing after a loop past the end starts at 0", 1.0f, "LowBatteryCharge_discharging",
         1.4f, true, 0.0f},
        {"the same direction goes on", 1.0f, "LowBatteryCharge_discharging", 0.4f, false, 0.4f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        charge->Play(c.playing, 0, c.normalized);
        // currentAnim follows the last start; make it the playing state first.
        charge->speed = 0.0f;
        if (std::string(c.playing) == LowBattery::CHARGING)
            battery->StartChargeAnimation();
        else
            battery->StartDischargeAnimation();
        charge->Play(c.playing, 0, c.normalized);
        charge->speed = c.speed;
        if (c.charge)
            battery->StartChargeAnimation();
        else
            battery->StartDischargeAnimation();
        EXPECT_EQ(State(), c.charge ? LowBattery::CHARGING : LowBattery::DISCHARGING);
        EXPECT_NEAR(Normalized(), c.expectedStart, 1e-5);
        EXPECT_FLOAT_EQ(charge->speed, 4.0f);  // the 2 s clip in half a second
        EXPECT_EQ(battery->currentAnim(), State());
    }
    // Clip points call the same.
    engine::AnimationEvent e;
    e.functionName = "StartChargeAnimation";
    engine::AnimationOperations::Invoke(root, e);
    EXPECT_EQ(State(), LowBattery::CHARGING);
}

TEST_F(LowBatteryTest, PlaybackStretchesTheDrainOverTheClipAndCatchesUp) {
    battery->OnPlayStart(8000, 1.0f);
    EXPECT_EQ(State(), LowBattery::DISCHARGING);
    EXPECT_FLOAT_EQ(Normalized(), 0.0f);
    EXPECT_FLOAT_EQ(charge->speed, 0.0f);  // until the first tick
    // Position 0: n = 0 whatever the indicator shows; 2 s of clip over 8 s of sound.
    charge->Play(LowBattery::DISCHARGING, 0, 0.5f);
    battery->OnPlayTick(0, 8000, 1.0f);
    EXPECT_FLOAT_EQ(charge->speed, 0.25f);
    // Ahead of the sound (0.5 shown at a quarter of it): slower; behind: faster.
    battery->OnPlayTick(2000, 8000, 1.0f);
    EXPECT_FLOAT_EQ(charge->speed, (0.25f - 0.5f + 1.0f) * 0.25f);
    charge->Play(LowBattery::DISCHARGING, 0, 0.1f);
    battery->OnPlayTick(4000, 8000, 2.0f);  // the effect doubles the playback frequency
    EXPECT_FLOAT_EQ(charge->speed, (0.5f - 0.1f + 1.0f) * 0.5f);
    // A clip of no length has nothing to follow.
    battery->OnPlayTick(0, 0, 1.0f);
    EXPECT_FLOAT_EQ(charge->speed, (0.5f - 0.1f + 1.0f) * 0.5f);

    // Stopping drains the rest fast.
    battery->OnPlayStop();
    EXPECT_EQ(State(), LowBattery::DISCHARGING);
    EXPECT_FLOAT_EQ(charge->speed, 4.0f);
    EXPECT_NEAR(Normalized(), 0.1f, 1e-5);
    // Already draining that fast: nothing more.
    charge->Play(LowBattery::DISCHARGING, 0, 0.6f);
    battery->OnPlayStop();
    EXPECT_NEAR(Normalized(), 0.6f, 1e-5);
}

TEST_F(LowBatteryTest, StoppingWhileFrozenOrChargingBehaves) {
    charge->Play(LowBattery::CHARGING, 0, 0.25f);
    battery->OnPlayStop();  // frozen: nothing
    EXPECT_EQ(State(), LowBattery::CHARGING);
    EXPECT_FLOAT_EQ(charge->speed, 0.0f);
    charge->speed = 4.0f;  // charging fast
    battery->OnPlayStop();
    EXPECT_EQ(State(), LowBattery::DISCHARGING);
    EXPECT_NEAR(Normalized(), 0.75f, 1e-5);
    // It relays through the character's audio callbacks.
    CharacterScript::IAudioEvents* events = battery;
    events->OnPlayStart(1000, 1.0f);
    EXPECT_FLOAT_EQ(Normalized(), 0.0f);
}

}  // namespace
