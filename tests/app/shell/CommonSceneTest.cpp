// The shared background: stretched to the screen's width, with a fading copy beside it that
// covers and uncovers the screen with the navigator's eases.
#include <array>
#include <cmath>

#include "ShellFixture.h"
#include "engine/platform/Screen.h"
#include "engine/tween/Ease.h"

namespace shelltest {
namespace {

// Drives the shared background scene through a real navigator and checks the two sprites it
// manages: the background, scaled to the screen's width, and the copy that fades over it. SetUp
// waits until Menu is current, then keeps pointers to both sprites for the tests. Fades are
// started by direct calls and advanced in frames of 1/8 s, with the copy's alpha, active state and
// end callbacks read between them. The last test does without the fixture and calls the scene's
// creation hook by hand to see its error.
class CommonSceneTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        common = AddScreen<CommonScene>("_CommonScene", false);
        menu = AddScreen("Menu", true);
        AddNavigator(menu, nullptr, common);
        // The eases can be set only now, since nav is null until AddNavigator returns. They are
        // different curves, so a fade that used the wrong one would miss its halfway value.
        nav->fadeInEase = Ease::OutQuad;
        nav->fadeOutEase = Ease::InQuad;
        SettleOn(menu);
        fading = common->GetFadingSpriteVisibility();
        background = common->GetBackgroundSprite();
        // A fatal failure in SetUp keeps the test body from running, so no test dereferences a
        // null pointer.
        ASSERT_NE(fading, nullptr);
        ASSERT_NE(background, nullptr);
    }
    float Alpha() { return fading->GetAlpha(); }

    CommonScene* common = nullptr;
    ChirpPuppetSceneScript* menu = nullptr;
    Wendor::SpriteVisibility* fading = nullptr;
    SpriteRenderer* background = nullptr;
};

TEST_F(CommonSceneTest, TheBackgroundIsStretchedAndItsCopyDrawsOnTheFadingLayer) {
    EXPECT_EQ(CommonScene::instance, common);
    EXPECT_EQ(background->node(), world->FindNode("Scenes/_CommonScene/Content/Background"));
    // 5.4 world units of screen width over a 1-unit sprite; the authored height scale stays.
    EXPECT_NEAR(background->node()->localScale().x, 5.4f, 1e-5f);
    EXPECT_FLOAT_EQ(background->node()->localScale().y, 2.0f);

    Node* copy = fading->node();
    EXPECT_EQ(copy->name(), "~FadingSprite");
    // A sibling with the same position and scale lies exactly over the background.
    EXPECT_EQ(copy->parent(), background->node()->parent());
    EXPECT_EQ(copy->position(), background->node()->position());
    EXPECT_EQ(copy->localScale(), background->node()->localScale());
    auto* renderer = copy->GetComponent<SpriteRenderer>();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->sprite, background->sprite);
    EXPECT_EQ(renderer->sortingLayerName(), CommonScene::SORTING_LAYER_FADING_IMAGE);
    EXPECT_EQ(CommonScene::SORTING_LAYER_FADING_IMAGE, "FadingImage");
    EXPECT_EQ(CommonScene::SROTING_LAYER_IN_FRONT_OF_FADING_IMAGE, "InFrontOfFadingImage");
    EXPECT_FALSE(copy->activeSelf()) << "transparent, so inactive";
    EXPECT_EQ(common->videoRecorder, nullptr);
    EXPECT_TRUE(common->IsResumed()) << "shown for the whole run, never on the stack";
    EXPECT_EQ(nav->SubSceneStack(), (std::vector<Wendor::SubScene*>{menu}));
}

// The window resized to another aspect: the background and its copy are as wide as the screen
// again (the height, 9.6 units, stays the camera's), and the copy keeps the background's tint.
TEST_F(CommonSceneTest, AResizedScreenKeepsTheBackgroundAsWideAsTheScreen) {
    const Color copy = fading->node()->GetComponent<SpriteRenderer>()->color;
    EXPECT_EQ((std::array{copy.r, copy.g, copy.b}),
              (std::array{background->color.r, background->color.g, background->color.b}))
        << "the copy's alpha is its own (transparent now), its colour the background's";
    // At 100 pixels per world unit, 960 pixels are 9.6 units, and the sprite is 1 unit wide, so
    // the expected scale is 9.6.
    engine::Screen::SetResolution(960, 960);  // 9.6 x 9.6 world units
    world->Step();
    EXPECT_NEAR(background->node()->localScale().x, 9.6f, 1e-4f);
    EXPECT_NEAR(fading->node()->localScale().x, 9.6f, 1e-4f);
    EXPECT_FLOAT_EQ(background->node()->localScale().y, 2.0f);
    engine::Screen::SetResolution(540, 960);
    world->Step();
    // Back at 540 pixels the scale is 5.4 again, so resizes do not build up on one another.
    EXPECT_NEAR(background->node()->localScale().x, 5.4f, 1e-4f);
}

TEST_F(CommonSceneTest, FadeOutCoversTheScreenWithTheFadeOutEase) {
    int done = 0;
    common->FadeOut(1.0f, [&] { ++done; });
    // The copy is activated within the call, before any frame, though it is still transparent.
    EXPECT_TRUE(fading->node()->activeSelf());
    EXPECT_FLOAT_EQ(Alpha(), 0.0f);
    // Each frame the copy's alpha is the ease of the time passed (the first frame starts it).
    std::vector<float> seen;
    // Nine frames for a fade of one second: one that starts it at time zero and eight of 0.125 s.
    for (int i = 0; i < 9; ++i) {
        Steps(1);
        seen.push_back(Alpha());
    }
    // Index 4 is the fifth frame, with 4 x 0.125 = 0.5 s passed; InQuad gives 0.5 x 0.5 = 0.25.
    EXPECT_NEAR(seen[4], Evaluate(Ease::InQuad, 0.5f), 1e-4f);
    EXPECT_EQ(done, 1);
    EXPECT_FLOAT_EQ(Alpha(), 1.0f);
    // The opaque copy has to stay active after the fade, or the screen would be uncovered again.
    EXPECT_TRUE(fading->node()->activeSelf());
}

TEST_F(CommonSceneTest, FadeInUncoversTheScreenWithTheFadeInEaseAndDeactivatesTheCopy) {
    common->FadeOut(0.0f);
    ASSERT_FLOAT_EQ(Alpha(), 1.0f);
    int done = 0;
    common->FadeIn(1.0f, [&] { ++done; });
    // One starting frame and four counted ones make 0.5 s. OutQuad gives 0.75 there, which leaves
    // an alpha of 0.25.
    Steps(5);
    EXPECT_NEAR(Alpha(), 1.0f - Evaluate(Ease::OutQuad, 0.5f), 1e-4f);
    EXPECT_EQ(done, 0);
    Steps(4);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(fading->node()->activeSelf());
}

TEST_F(CommonSceneTest, FadesOfNoTimeFinishAtOnce) {
    int done = 0;
    // No frame is stepped in this test, so both the alpha and the callback must be settled inside
    // the call.
    common->FadeOut(0.0f, [&] { ++done; });
    EXPECT_FLOAT_EQ(Alpha(), 1.0f);
    common->FadeIn(0.0f, [&] { ++done; });
    EXPECT_FLOAT_EQ(Alpha(), 0.0f);
    EXPECT_FALSE(fading->node()->activeSelf());
    EXPECT_EQ(done, 2);
}

TEST_F(CommonSceneTest, ANewFadeReplacesTheRunningOne) {
    int outDone = 0, inDone = 0;
    common->FadeOut(1.0f, [&] { ++outDone; });
    // Only two of these frames count, so the fade out is 0.25 s into its second when it is
    // replaced.
    Steps(3);
    common->FadeIn(0.5f, [&] { ++inDone; });
    EXPECT_FLOAT_EQ(Alpha(), 1.0f) << "a fade in starts from opaque";
    // Ten frames are 1.25 s, longer than the 0.75 s the fade out had left, so its callback would
    // have shown up if it were still running.
    Steps(10);
    EXPECT_EQ(outDone, 0);
    EXPECT_EQ(inDone, 1);
    EXPECT_FLOAT_EQ(Alpha(), 0.0f);
}

TEST(CommonSceneAlone, AMissingBackgroundIsAClearError) {
    World world;
    Node* scenes = Node::Create("Scenes");
    Node* n = Node::Create("_CommonScene", scenes);
    Node::Create("Canvas", n)->AddComponent<Canvas>();
    Node::Create("Content", n);
    auto* common = n->AddComponent<CommonScene>();
    try {
        // There is no navigator here to call the hook, so the test does. "Content" exists but has
        // no "Background" child, which makes the lookup fail.
        common->OnSubSceneNodeAwake();
        FAIL() << "expected an error";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(),
                     "CommonScene: no sprite at 'Scenes/_CommonScene/Content/Background'");
    }
}

}  // namespace
}  // namespace shelltest
