// The more-options menu: panel size and option places when open, the two halves of the
// animation, folding by option, by outside touch and by a second click; themed images.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ToolbarFixture.h"
#include "app/ui/toolbar/IThemeColorSource.h"
#include "app/ui/toolbar/MoreOptionsButton.h"
#include "app/ui/toolbar/ThemedImage.h"
#include "engine/tween/Ease.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "framework/input/TouchInputManager.h"

using namespace engine;
using Status = MoreOptionsButton::Status;

namespace {

// Half of this, 20, is how far below the panel's top a folded option has its centre.
constexpr float OPTION_HEIGHT = 40.0f;
constexpr float CLOSED_HEIGHT = 20.0f;
// 0.3 s at 60 frames a second is 18 frames, so 20 in all. Also enough for an animation that starts
// from partway.
constexpr int FULL_ANIMATION_FRAMES = 1 + 18 + 1;  // start step, 0.3 s, one to spare

// Builds a button with an icon and a folded panel of three options, and records the menu's four
// events by name in the order they fire. Tests click the menu, step frames and compare positions
// with values worked out from the sizes below.
class MoreOptions : public toolbartest::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        Node* tm = Node::Create("TouchInput");
        touch = tm->AddComponent<Wendor::TouchInputManager>();

        // Screen centre is (400, 300). The group sits at the top right; the panel hangs from the
        // group's bottom edge, its options anchored at its top.
        Node* group = MakeRect("MoreOptionsGroup", canvas->node(), {300, 200}, {80, 80})->node();
        Node* b = MakeRect("MoreOptionsButton", group, {0, 0}, {80, 80})->node();
        b->AddComponent<Image>();
        ownButton = b->AddComponent<Button>();
        MakeRect("Icon", b, {0, 0}, {40, 40})->node()->AddComponent<Image>();

        RectTransform* p = MakeRect("OptionsPanel", group, {40, -40}, {50, CLOSED_HEIGHT},
                                    {0.5f, 0.0f}, {1.0f, 1.0f});
        p->node()->AddComponent<Image>();
        // The widest option is the middle one, so neither the first nor the last would give the
        // right panel width.
        const float widths[] = {100, 120, 80};
        for (int i = 0; i < 3; ++i) {
            // Anchored at the panel's top centre with the pivot in the option's middle, so an
            // anchored y of -20 sets a 40 high option flush with the panel's top.
            RectTransform* o = MakeRect("Option" + std::to_string(i), p->node(), {0, 0},
                                        {widths[i], OPTION_HEIGHT}, {0.5f, 1.0f}, {0.5f, 0.5f});
            o->node()->AddComponent<Image>();
            options.push_back(o->node()->AddComponent<Button>());
            optionRects.push_back(o);
        }
        p->node()->SetActive(false);  // authored folded away
        panelRect = p;

        menu = b->AddComponent<MoreOptionsButton>();
        // The four paddings and the separation are all different numbers, so mixing up two of them
        // changes an expected size or place.
        menu->paddingTop = 8;
        menu->paddingBottom = 6;
        menu->paddingLeft = 4;
        menu->paddingRight = 12;
        menu->buttonSeparation = 10;
        for (auto* ev : {&menu->onOpen, &menu->onOpened, &menu->onClose, &menu->onClosed}) {
            const char* name = ev == &menu->onOpen     ? "open"
                               : ev == &menu->onOpened ? "opened"
                               : ev == &menu->onClose  ? "close"
                                                       : "closed";
            // name is captured by value because the listener outlives this round of the loop; it
            // points at a string literal, which stays valid.
            ev->Add([this, name] { events.push_back(name); });
        }
    }

    float Y(int i) const { return optionRects[i]->anchoredPosition().y; }
    float X(int i) const { return optionRects[i]->anchoredPosition().x; }
    // Rotation about x as a signed angle, so 350 reads as -10. 0 is face on and 90 is edge-on.
    float Tilt(int i) const {
        float a = optionRects[i]->node()->localEulerAngles().x;
        return a > 180.0f ? a - 360.0f : a;
    }
    float IconAngle() const { return menu->GetIcon()->node()->localEulerAngles().z; }
    // The fixture puts no CanvasGroup on the panel, so this relies on the menu having supplied
    // one.
    float PanelAlpha() const { return panelRect->node()->GetComponent<CanvasGroup>()->alpha; }
    // Screen point of a rect's centre (the canvas is 1:1 with the screen).
    Vec2 Centre(RectTransform* rt) const {
        const Rect r = rt->WorldBounds();
        return {r.x + r.width * 0.5f, r.y + r.height * 0.5f};
    }
    // v after the start step and n more frames of the 0.3 s ease-out quad animation.
    static float V(int n) {
        // Runs from 0 to 0.3 and is capped there. For n = 3 the time share is 1/6, eased to 1 -
        // (5/6)^2 = 0.306, giving 0.092; for n = 9 it is 1/2, eased to 0.75, giving 0.225. The
        // tests split the animation at 0.15.
        return 0.3f * Evaluate(Ease::OutQuad, std::min(1.0f, n / 60.0f / 0.3f));
    }

    Wendor::TouchInputManager* touch = nullptr;
    Button* ownButton = nullptr;
    std::vector<Button*> options;
    std::vector<RectTransform*> optionRects;
    RectTransform* panelRect = nullptr;
    MoreOptionsButton* menu = nullptr;
    std::vector<std::string> events;
};

// The fixture places the options at y 0, so -20 shows that they were moved without any click.
TEST_F(MoreOptions, CreationFoldsTheOptionsAgainstThePanelTop) {
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(Y(i), -OPTION_HEIGHT / 2) << i;
    EXPECT_FLOAT_EQ(menu->GetHeightClosed(), CLOSED_HEIGHT);
    EXPECT_EQ(menu->GetStatus(), Status::CLOSED);
    EXPECT_FALSE(menu->IsDoingTransition());
}

// The click changes the status and activates the panel at once, while sizes, places and the opened
// event need the animation to run out.
TEST_F(MoreOptions, OpenPanelPlacesEveryOptionBelowTheLast) {
    menu->OnClick();
    EXPECT_EQ(menu->GetStatus(), Status::OPEN);
    EXPECT_TRUE(panelRect->node()->activeSelf());
    EXPECT_TRUE(menu->IsDoingTransition());
    Frames(FULL_ANIMATION_FRAMES);
    EXPECT_FALSE(menu->IsDoingTransition());

    // Each centre lies half an option plus the top padding below the panel's top, then 40 + 10
    // further per option: -28, -78 and -128.
    EXPECT_FLOAT_EQ(Y(0), -20 - 8);
    EXPECT_FLOAT_EQ(Y(1), -20 - 58);
    EXPECT_FLOAT_EQ(Y(2), -20 - 108);
    const float w = 120 + 4 + 12;  // widest option plus the side paddings
    EXPECT_FLOAT_EQ(panelRect->rect().width, w);
    EXPECT_FLOAT_EQ(panelRect->rect().height, 3 * OPTION_HEIGHT + 8 + 6 + 10 * 2);
    // With w = 136 the three values are 6, -4 and 16. Adding half of each option's width gives 56
    // every time, which is paddingRight short of the panel's right edge at 68, so the options line
    // up on their right sides.
    EXPECT_FLOAT_EQ(X(0), (w - 100) * 0.5f - 12);
    EXPECT_FLOAT_EQ(X(1), (w - 120) * 0.5f - 12);
    EXPECT_FLOAT_EQ(X(2), (w - 80) * 0.5f - 12);
    EXPECT_NEAR(IconAngle(), 180.0f, 1e-3f);
    EXPECT_FLOAT_EQ(PanelAlpha(), 1.0f);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(Tilt(i), 0.0f, 1e-3f);
        EXPECT_TRUE(options[i]->interactable);
    }
    EXPECT_EQ(events, (std::vector<std::string>{"open", "opened"}));
}

// Switching off the widest option shows that width, height and the vertical slots are worked out
// from the active ones alone.
TEST_F(MoreOptions, InactiveOptionsNeitherCountNorMoveVertically) {
    optionRects[1]->node()->SetActive(false);  // the widest one
    menu->OnClick();
    Frames(FULL_ANIMATION_FRAMES);
    EXPECT_FLOAT_EQ(Y(0), -20 - 8);
    EXPECT_FLOAT_EQ(Y(2), -20 - 58);  // second of the active ones
    EXPECT_FLOAT_EQ(Y(1), -20);       // stays folded
    const float w = 100 + 4 + 12;
    EXPECT_FLOAT_EQ(panelRect->rect().width, w);
    EXPECT_FLOAT_EQ(panelRect->rect().height, 2 * OPTION_HEIGHT + 8 + 6 + 10);
    // Here w is 116, so the value is -14, and the option's right edge at 46 is again 12 short of
    // the panel's edge at 58. The horizontal place is set for the inactive option too, although it
    // did not count towards w.
    EXPECT_FLOAT_EQ(X(1), (w - 120) * 0.5f - 12);  // every option is centred, active or not
}

TEST_F(MoreOptions, OpeningFadesFirstThenTurnsTheOptionsFaceOn) {
    menu->OnClick();
    // Options stop reacting at the click itself, before any frame has run.
    for (auto* o : options) EXPECT_FALSE(o->interactable);
    // The first frame only applies the start value, so alpha is still 0 and the height unchanged.
    // That is why the later frame counts leave it out.
    Frames(1);
    EXPECT_FLOAT_EQ(PanelAlpha(), 0.0f);
    EXPECT_FLOAT_EQ(panelRect->rect().height, CLOSED_HEIGHT);

    // First half: fading in, options edge-on.
    Frames(3);
    float v = V(3);
    ASSERT_LT(v, 0.15f);
    // The fade uses up the first 0.15 of v, while icon, height and places run over the whole 0.3.
    // With v = 0.092 alpha is 0.61, but the icon has turned only 55 degrees and the panel is about
    // 61 high.
    EXPECT_NEAR(PanelAlpha(), v / 0.15f, 1e-4f);
    EXPECT_NEAR(Tilt(0), 90.0f, 1e-3f);
    EXPECT_NEAR(IconAngle(), 180.0f * v / 0.3f, 1e-2f);
    const float open = 3 * OPTION_HEIGHT + 8 + 6 + 20;
    EXPECT_NEAR(panelRect->rect().height, CLOSED_HEIGHT + (open - CLOSED_HEIGHT) * v / 0.3f, 1e-3f);
    EXPECT_NEAR(Y(2), -20 + (-108.0f) * v / 0.3f, 1e-3f);

    // Second half: opaque, options turning.
    Frames(6);
    // Three and six frames make n = 9, so v is 0.225 and the options are halfway round at 45
    // degrees. The halves are measured on the eased value, which passes 0.15 after between five
    // and six of the 18 frames.
    v = V(9);
    ASSERT_GT(v, 0.15f);
    EXPECT_FLOAT_EQ(PanelAlpha(), 1.0f);
    EXPECT_NEAR(Tilt(1), 90.0f - 90.0f * (v - 0.15f) / 0.15f, 1e-2f);
    for (auto* o : options) EXPECT_FALSE(o->interactable);  // only when fully open
}

// Closing plays the two halves in the opposite order: at v = 0.092 the options have turned 55
// degrees under full alpha, and at v = 0.225 they are edge-on with alpha down to 0.5. The panel is
// deactivated only at the end.
TEST_F(MoreOptions, ClosingTurnsTheOptionsAwayThenFadesAndDeactivates) {
    menu->OnClick();
    Frames(FULL_ANIMATION_FRAMES);
    // Drops "open" and "opened", so the last check sees the closing events alone.
    events.clear();

    menu->OnClick();
    // The status names where the menu is heading, so it reads CLOSED while the panel is still
    // visible.
    EXPECT_EQ(menu->GetStatus(), Status::CLOSED);
    Frames(1 + 3);
    float v = V(3);
    EXPECT_FLOAT_EQ(PanelAlpha(), 1.0f);
    EXPECT_NEAR(Tilt(0), 90.0f * v / 0.15f, 1e-2f);
    Frames(6);
    v = V(9);
    EXPECT_NEAR(PanelAlpha(), 1.0f - (v - 0.15f) / 0.15f, 1e-4f);
    EXPECT_NEAR(Tilt(0), 90.0f, 1e-3f);

    Frames(FULL_ANIMATION_FRAMES);
    EXPECT_FALSE(panelRect->node()->activeSelf());
    EXPECT_FLOAT_EQ(panelRect->rect().height, CLOSED_HEIGHT);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(Y(i), -20) << i;
    EXPECT_NEAR(IconAngle(), 0.0f, 1e-3f);
    EXPECT_EQ(events, (std::vector<std::string>{"close", "closed"}));
}

TEST_F(MoreOptions, AClickDuringTheAnimationTurnsBackFromWhereItIs) {
    menu->OnClick();
    // Six frames past the start step the eased share is 1 - (2/3)^2 = 0.556, which puts the icon
    // at about 100 degrees, well away from both ends.
    Frames(1 + 6);
    const float angle = IconAngle();
    const float height = panelRect->rect().height;
    const float y2 = Y(2);
    ASSERT_GT(angle, 10.0f);
    menu->OnClick();
    EXPECT_EQ(menu->GetStatus(), Status::CLOSED);
    Frames(1);  // the start value of the new animation: exactly where the old one stopped
    EXPECT_NEAR(IconAngle(), angle, 1e-3f);
    EXPECT_NEAR(panelRect->rect().height, height, 1e-3f);
    EXPECT_NEAR(Y(2), y2, 1e-3f);
    Frames(FULL_ANIMATION_FRAMES);
    EXPECT_FALSE(panelRect->node()->activeSelf());
    EXPECT_NEAR(IconAngle(), 0.0f, 1e-3f);
    EXPECT_EQ(events, (std::vector<std::string>{"open", "close", "closed"}));  // never opened
}

// Press has no effect on an option that is not interactable, and options become so only when the
// opening has ended. The early press therefore neither runs the option nor folds the menu; the
// later one does both.
TEST_F(MoreOptions, ChoosingAnOptionRunsItAndFoldsTheMenu) {
    int chosen = 0;
    options[1]->onClick.Add([&] { ++chosen; });
    ownButton->Press();  // the button's own click opens it
    Frames(3);
    options[1]->Press();  // not yet fully open: ignored
    EXPECT_EQ(chosen, 0);
    Frames(FULL_ANIMATION_FRAMES);
    options[1]->Press();
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(menu->GetStatus(), Status::CLOSED);
    Frames(FULL_ANIMATION_FRAMES);
    EXPECT_FALSE(panelRect->node()->activeSelf());
}

TEST_F(MoreOptions, ATouchOutsideFoldsTheOpenMenuButNotOneOnThePanel) {
    Frames(1);
    touch->Handle({50, 50}, Wendor::TouchPhase::Began);  // closed: nothing to fold
    EXPECT_EQ(menu->GetStatus(), Status::CLOSED);

    menu->OnClick();
    Frames(FULL_ANIMATION_FRAMES);
    touch->Handle(Centre(optionRects[2]), Wendor::TouchPhase::Began);
    EXPECT_EQ(menu->GetStatus(), Status::OPEN);
    // If this touch folded the menu, the click that follows from the same tap would open it again.
    touch->Handle(Centre(RectTransform::Of(ownButton->node())), Wendor::TouchPhase::Began);
    EXPECT_EQ(menu->GetStatus(), Status::OPEN);          // the button's own click decides
    touch->Handle({50, 50}, Wendor::TouchPhase::Moved);  // not a new touch
    EXPECT_EQ(menu->GetStatus(), Status::OPEN);

    touch->Handle({50, 50}, Wendor::TouchPhase::Began);
    EXPECT_EQ(menu->GetStatus(), Status::CLOSED);
}

// Disabling leaves the menu as it stands: it is not folded, it just no longer reacts to touches
// outside.
TEST_F(MoreOptions, ADisabledMenuStopsListeningToTouches) {
    menu->OnClick();
    Frames(FULL_ANIMATION_FRAMES);
    menu->SetEnabled(false);
    touch->Handle({50, 50}, Wendor::TouchPhase::Began);
    EXPECT_EQ(menu->GetStatus(), Status::OPEN);
}

// A stand-in for the background themer.
class FakeThemer : public Component, public IThemeColorSource {
public:
    // Public so that a test can set the colour without firing the event; Set does both.
    Color color{0, 0, 0, 0};
    Event<> changed;
    Color GetColor() const override { return color; }
    Event<>& ColorChangedEvent() override { return changed; }
    // The colour is stored before the event fires, so a listener that calls GetColor gets the new
    // one.
    void Set(Color c) {
        color = c;
        changed.Invoke();
    }
};

class ToolbarThemedImage : public toolbartest::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        Node* scenes = Node::Create("Scenes");
        // The nested calls run from the inside out, giving Scenes/_CommonScene/Content/Background.
        // Make hands the image no reference to the themer, so the image has to find it in the tree
        // itself.
        Node* bg = Node::Create("Background",
                                Node::Create("Content", Node::Create("_CommonScene", scenes)));
        themer = bg->AddComponent<FakeThemer>();
        themer->color = {1.0f, 0.5f, 0.0f, 1.0f};
    }
    // Type and colour are set while the node is inactive, because the image takes its themed
    // colour when enabled; activated earlier, it would do so with values not yet set.
    ThemedImage* Make(ThemedImage::Type type, Color own) {
        Node* n = MakeRect("Img", canvas->node(), {0, 0}, {10, 10})->node();
        n->SetActive(false);
        n->AddComponent<Image>()->color = own;
        auto* t = n->AddComponent<ThemedImage>();
        t->type = type;
        n->SetActive(true);
        return t;
    }
    static void ExpectColor(Color got, Color want) {
        EXPECT_NEAR(got.r, want.r, 1e-6f);
        EXPECT_NEAR(got.g, want.g, 1e-6f);
        EXPECT_NEAR(got.b, want.b, 1e-6f);
        EXPECT_NEAR(got.a, want.a, 1e-6f);
    }
    FakeThemer* themer = nullptr;
};

TEST_F(ToolbarThemedImage, EachTypeMixesTheThemeColourItsWay) {
    // Button scales the theme's rgb by 0.65 and keeps the image's own alpha. Panel takes the theme
    // colour whole, alpha included. TopBar scales rgb by 0.82, and its alpha fits 0.82 times the
    // theme's plus 0.18, so 0.5 gives 0.59 and 1 stays 1; the own alpha plays no part.
    struct Case {
        ThemedImage::Type type;
        Color theme;
        float ownAlpha;
        Color want;
    } cases[] = {
        {ThemedImage::Type::Button, {1, 0.5f, 0, 1}, 0.5f, {0.65f, 0.325f, 0, 0.5f}},
        {ThemedImage::Type::Panel, {1, 0.5f, 0, 0.4f}, 0.9f, {1, 0.5f, 0, 0.4f}},
        {ThemedImage::Type::TopBar, {1, 0.5f, 0, 0.5f}, 0.9f, {0.82f, 0.41f, 0, 0.59f}},
        {ThemedImage::Type::TopBar, {0.2f, 0.4f, 1, 1}, 0.0f, {0.164f, 0.328f, 0.82f, 1}},
    };
    for (const auto& c : cases) {
        ExpectColor(ThemedImage::ColorFor(c.type, c.theme, c.ownAlpha), c.want);
        // Each case is checked twice, through the static function and on a new image that reads
        // this colour when it is enabled.
        themer->color = c.theme;
        ThemedImage* img = Make(c.type, Color{0.3f, 0.3f, 0.3f, c.ownAlpha});
        ExpectColor(img->GetComponent<Image>()->color, c.want);  // recoloured when enabled
    }
}

TEST_F(ToolbarThemedImage, FollowsThemeChangesOnlyWhileEnabled) {
    ThemedImage* img = Make(ThemedImage::Type::Panel, Color::White());
    Image* image = img->GetComponent<Image>();
    themer->Set({0, 1, 0, 1});
    ExpectColor(image->color, {0, 1, 0, 1});
    img->SetEnabled(false);
    // The change is missed while disabled, so the image stays green. Enabling it reads the current
    // colour afresh, as no further event comes.
    themer->Set({0, 0, 1, 1});
    ExpectColor(image->color, {0, 1, 0, 1});
    img->SetEnabled(true);  // catches up when enabled again
    ExpectColor(image->color, {0, 0, 1, 1});
}

TEST_F(ToolbarThemedImage, WithoutAThemerTheImageKeepsItsColour) {
    // Removes the themer along with its tree, at once, so that it is already gone when Make
    // enables the image.
    world->DestroyImmediate(world->FindNode("Scenes"));
    ThemedImage* img = Make(ThemedImage::Type::Button, Color{0.1f, 0.2f, 0.3f, 0.4f});
    ExpectColor(img->GetComponent<Image>()->color, {0.1f, 0.2f, 0.3f, 0.4f});
}

}  // namespace
