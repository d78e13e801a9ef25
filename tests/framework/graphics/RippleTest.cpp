// Ripples: creation, alternation between the two ripples, the minimum show time, growth, colour.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"
#include "framework/ui/ripple/UiRipple.h"
#include "framework/ui/ripple/UiRippleEffect.h"

using namespace engine;
using namespace Wendor;

namespace {

// Sends pointer presses to a button through the event system and reads the state of the two
// ripples that its effect shows in turn. Press and Release act at once, while growth, the minimum
// show time and fading advance only with Frames, at 0.05 s each. The element is centred on an 800
// x 600 screen, so a ripple's local position is the pressed point minus (400, 300). The effect
// makes its ripples on its first frame, so SetUp steps once before any test may call GetRipple.
class RippleTest : public ::testing::Test {
protected:
    void SetUp() override {
        Time::SetFixedDelta(0.05f);
        Time::Reset();
        Canvas::SetScreenSize({800, 600});
        world = std::make_unique<World>();
        es = Node::Create("EventSystem")->AddComponent<EventSystem>();
        Node* c = Node::Create("Canvas");
        c->AddComponent<Canvas>()->UpdateLayout();
        element = Node::Create("Button", c);
        RectTransform::Of(element)->SetSizeDelta({300, 400});  // centred: 250..550 x 100..500
        Node::Create("Label", element);
        element->AddComponent<Image>();
        button = element->AddComponent<Button>();
        effect = element->AddComponent<UiRippleEffect>();
        world->Step();  // the effect makes its ripples on its first frame
    }
    void TearDown() override {
        // The world goes first; then the screen size and the time step, which are shared by all
        // tests, are put back.
        world.reset();
        Canvas::SetScreenSize({});
        Time::SetFixedDelta(0.0f);
    }
    void Press(Vec2 p) { es->ProcessPointer(0, p, PointerAction::Down); }
    void Release(Vec2 p) { es->ProcessPointer(0, p, PointerAction::Up); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world->Step();
    }
    // The ripple's current alpha, which starts at its maxAlpha and falls while it fades.
    float Alpha(int i) const { return effect->GetRipple(i)->image()->color.a; }

    std::unique_ptr<World> world;
    EventSystem* es = nullptr;
    Node* element = nullptr;
    Button* button = nullptr;
    UiRippleEffect* effect = nullptr;
};

// The top byte is alpha, then red, green and blue, so 0x40FFFFFF is white with alpha 64. A top
// byte of 0 reads as opaque, which makes 1 the lowest alpha a packed colour can express.
TEST(RippleColor, PackedColoursUnpackByteByByte) {
    struct Case {
        uint32_t argb;
        Color expected;
    };
    const Case cases[] = {
        {0x40FFFFFFu, Color::FromBytes(255, 255, 255, 64)},
        {0x00123456u, Color::FromBytes(0x12, 0x34, 0x56, 255)},  // no alpha byte: opaque
        {0x80FF0000u, Color::FromBytes(255, 0, 0, 128)},         // top bit set: still its alpha
        {0x01000000u, Color::FromBytes(0, 0, 0, 1)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UiRippleEffect::UnpackColor(c.argb), c.expected) << c.argb;
}

// The element has three children: its own label and the two ripples after it, so the ripples lie
// on top. They exist but stay inactive until a press, which is why the current index is still -1.
TEST_F(RippleTest, TheEffectMakesTwoHiddenRipplesAboveTheChildrenAndEnablesTheMask) {
    ASSERT_EQ(effect->rippleCount(), 2);
    EXPECT_EQ(element->childCount(), 3);
    EXPECT_EQ(element->GetChild(0)->name(), "Label");
    for (int i = 0; i < 2; ++i) {
        Node* r = effect->GetRipple(i)->node();
        EXPECT_EQ(r->name(), "Ripple (Clone)");
        EXPECT_FALSE(r->activeSelf());
        EXPECT_FLOAT_EQ(Alpha(i), 64.0f / 255.0f);
        EXPECT_FLOAT_EQ(effect->GetRipple(i)->maxAlpha(), 64.0f / 255.0f);
    }
    // SetUp adds no mask, so this one comes from the effect.
    ASSERT_NE(element->GetComponent<RectMask>(), nullptr);
    EXPECT_TRUE(element->GetComponent<RectMask>()->enabled());
    EXPECT_EQ(effect->currentRippleIndex(), -1);

    // Without overlay the ripples go below the element's children.
    Node* other = Node::Create("Other", world->FindNode("Canvas"));
    Node::Create("Label", other);
    RectTransform::Of(other);
    auto* under = other->AddComponent<UiRippleEffect>();
    // Set before the first step, because that is when the ripples are made and given their place
    // among the children. They then take places 0 and 1, and the label moves to 2.
    under->overlay = false;
    world->Step();
    EXPECT_EQ(other->GetChild(2)->name(), "Label");
}

// No frame runs between the presses, so the choice of ripple, its place and its reset all have to
// happen within the press itself.
TEST_F(RippleTest, PressesAlternateBetweenTheRipplesAndStartAtThePressedPoint) {
    Press({300, 150});  // 100 left of and 150 below the centre, in canvas units
    EXPECT_EQ(effect->currentRippleIndex(), 0);
    Node* first = effect->GetRipple(0)->node();
    EXPECT_TRUE(first->activeSelf());
    EXPECT_EQ(first->localPosition(), (Vec3{-100, -150, 0}));
    Release({300, 150});
    // The first ripple is still showing, so this press takes the second one and the two can
    // overlap.
    Press({400, 300});
    EXPECT_EQ(effect->currentRippleIndex(), 1);
    Release({400, 300});
    Press({500, 300});
    EXPECT_EQ(effect->currentRippleIndex(), 0);  // the first one again, restarted
    EXPECT_EQ(first->localPosition(), (Vec3{100, 0, 0}));
    EXPECT_EQ(first->localScale().x, 0.0f);
    // The release after the first press had set this flag. A reused ripple has to clear it, or it
    // would begin to fade without a new release.
    EXPECT_FALSE(effect->GetRipple(0)->endRippleCalled());
}

// The release comes after 0.05 s, too early to fade. The ripple only notes that it should end and
// starts to fade once it has been shown for 0.25 s.
TEST_F(RippleTest, AQuickTapStillShowsTheRippleForAQuarterSecond) {
    Press({400, 300});
    Frames(2);  // the first tween step counts nothing: 0.05 s
    Release({400, 300});
    UiRipple* r = effect->GetRipple(0);
    EXPECT_TRUE(r->endRippleCalled());
    EXPECT_FALSE(r->disappearCalled());
    Frames(3);  // 0.2 s
    EXPECT_FLOAT_EQ(Alpha(0), r->maxAlpha());
    EXPECT_FALSE(r->disappearCalled());
    // Eight frames have run in all, of which seven count: 0.35 s, so the fade is under way but not
    // finished.
    Frames(3);  // past 0.25 s: fading
    EXPECT_TRUE(r->disappearCalled());
    EXPECT_LT(Alpha(0), r->maxAlpha());
    // Another 0.6 s is enough for the fade to end, and the ripple then deactivates its node for
    // the next use.
    Frames(12);
    EXPECT_FALSE(r->node()->activeSelf());
}

// The minimum show time has long passed at the release, so the fade starts within that same call,
// before another frame runs.
TEST_F(RippleTest, ALongPressKeepsTheFullCircleUntilRelease) {
    Press({400, 300});
    Frames(30);  // 1.5 s
    UiRipple* r = effect->GetRipple(0);
    EXPECT_FALSE(r->disappearCalled());
    // Holding does not fade the ripple, however long the growth has been over.
    EXPECT_FLOAT_EQ(Alpha(0), r->maxAlpha());
    // Grown to 2.2 diagonals of the 300 x 400 element over the 100-unit ripple: 11 times.
    EXPECT_NEAR(r->node()->localScale().x, 11.0f, 1e-4);
    Release({400, 300});
    EXPECT_TRUE(r->disappearCalled());
    Frames(12);
    EXPECT_FALSE(r->node()->activeSelf());
}

// While the button is not interactable a press starts no ripple, and the index stays at -1. At
// time scale 0 the ripple must still grow to its full 11 times, so its animation cannot depend on
// scaled time.
TEST_F(RippleTest, RipplesRunOnRealTimeAndIgnoreANonInteractableButton) {
    button->interactable = false;
    Press({400, 300});
    EXPECT_EQ(effect->currentRippleIndex(), -1);
    Release({400, 300});
    button->interactable = true;
    Time::setTimeScale(0.0f);
    Press({400, 300});
    Frames(12);
    EXPECT_NEAR(effect->GetRipple(0)->node()->localScale().x, 11.0f, 1e-4);
}

}  // namespace
