// The invisibility mask: a window onto what a camera behind the characters sees, faded over a
// region of the scene.
#include <gtest/gtest.h>

#include "app/characters/effects/InvisibilityMaskWithCamera.h"
#include "engine/anim/AnimationOperations.h"
#include "engine/assets/Assets.h"
#include "engine/assets/ContentRoots.h"
#include "engine/render/RenderFixture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"

namespace {

using rendertest::BLUE;
using rendertest::RED;

class MaskTest : public rendertest::RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        engine::ContentRoots::SetRoots({CHIRP_SOURCE_CONTENT_DIR});
        engine::Time::SetFixedDelta(1.0f / 60.0f);
        engine::Time::Reset();
        AddSprite("Background", BLUE, {0, 0, 10}, 1000, 1400);
        canvasNode = engine::Node::Create("Canvas");
        engine::RectTransform::Of(canvasNode);
        canvasNode->AddComponent<engine::Canvas>();
        engine::Node::Create("Toolbar", canvasNode);
        character = AddSprite("Character", RED, {0, 0, 0}, 200, 200)->node();  // 2 x 2 units
        world->Step();
    }
    void TearDown() override {
        RenderFixture::TearDown();
        engine::Assets::Clear();
        engine::ContentRoots::SetRoots({});
        engine::Time::SetFixedDelta(0.0f);
    }
    InvisibilityMaskWithCamera* AddMask(engine::Node* n, float visibility) {
        n->SetActive(false);
        auto* m = n->AddComponent<InvisibilityMaskWithCamera>();
        m->size = {1, 1};
        m->visibility = visibility;
        n->SetActive(true);
        return m;
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) world->Step();
    }

    engine::Node* canvasNode = nullptr;
    engine::Node* character = nullptr;
};

TEST_F(MaskTest, FullyVisibleShowsTheLiveSceneAndCostsNoCamera) {
    auto* m = AddMask(character, 1.0f);
    const engine::FrameImage f = Frame();
    ASSERT_NE(m->maskNode(), nullptr);
    EXPECT_FALSE(m->maskNode()->activeSelf());
    ASSERT_NE(m->maskCamera(), nullptr);
    EXPECT_FALSE(m->maskCamera()->enabled());
    EXPECT_EQ(At(f, camera, {0, 0, 0}), RED);
    // Made once: a clone of the main camera, behind the characters; no mask shows, so it holds
    // no texture. The mask lies behind the rest of the canvas.
    EXPECT_EQ(m->maskCamera()->node()->name(), InvisibilityMaskWithCamera::MASK_CAMERA_NAME);
    EXPECT_FLOAT_EQ(m->maskCamera()->node()->position().z, 5.0f);
    EXPECT_EQ(m->maskCamera()->targetTexture, nullptr);
    EXPECT_EQ(canvasNode->GetChild(0), m->maskNode());
    EXPECT_NEAR(m->unitToPixelRatio().x, 100.0f, 1e-3);
}

TEST_F(MaskTest, FadingOutAtOnceShowsTheBackgroundInsideTheRegionOnly) {
    auto* m = AddMask(character, 1.0f);
    Steps(1);
    int done = 0;
    m->FadeOut(0.0f, [&] { ++done; });
    EXPECT_EQ(done, 1);
    EXPECT_FLOAT_EQ(m->visibility, 0.0f);
    const engine::FrameImage f = Frame();
    EXPECT_TRUE(m->maskNode()->activeSelf());
    EXPECT_TRUE(m->maskCamera()->enabled());
    // Showing, it renders to a texture no taller than the screen, which the window shows.
    ASSERT_NE(m->maskCamera()->targetTexture, nullptr);
    EXPECT_EQ(m->maskCamera()->targetTexture->height(), 960);
    EXPECT_EQ(m->maskCamera()->targetTexture->width(), 540);
    EXPECT_EQ(m->rawImage()->texture, m->maskCamera()->targetTexture);
    EXPECT_EQ(At(f, camera, {0, 0, 0}), BLUE);
    EXPECT_EQ(At(f, camera, {0.4f, -0.4f, 0}), BLUE);
    EXPECT_EQ(At(f, camera, {0.7f, 0, 0}), RED);  // the character outside the window
    EXPECT_EQ(At(f, camera, {0, 0.7f, 0}), RED);
    // The window goes with the character.
    character->SetPosition({1, 0, 0});
    const engine::FrameImage g = Frame();
    EXPECT_EQ(At(g, camera, {1, 0, 0}), BLUE);
    EXPECT_EQ(At(g, camera, {0.3f, 0, 0}), RED);
    // Shown again: the scene as it is.
    m->Show();
    const engine::FrameImage h = Frame();
    EXPECT_EQ(At(h, camera, {1, 0, 0}), RED);
    EXPECT_FALSE(m->maskCamera()->enabled());
    EXPECT_EQ(m->maskCamera()->targetTexture, nullptr);  // let go once no mask shows
    EXPECT_EQ(m->rawImage()->texture, nullptr);
    // Faded out again: a texture anew, and the window shows the background once more.
    m->FadeOut(0.0f);
    const engine::FrameImage k = Frame();
    EXPECT_EQ(At(k, camera, {1, 0, 0}), BLUE);
}

TEST_F(MaskTest, HalfVisibleBlendsAndASecondFadeStartsFromTheCurrentValue) {
    auto* m = AddMask(character, 1.0f);
    m->FadeOut(1.0f);
    Steps(31);
    EXPECT_NEAR(m->visibility, 0.5f, 0.02f);
    const engine::FrameImage f = Frame();
    const auto mid = At(f, camera, {0, 0, 0});
    EXPECT_NEAR(mid.r, 128, 8);
    EXPECT_NEAR(mid.b, 128, 8);
    const float from = m->visibility;
    m->FadeIn(1.0f, engine::Ease::Linear);
    Steps(2);
    EXPECT_GT(m->visibility, from);
    EXPECT_LT(m->visibility, from + 0.05f);
    Steps(70);
    EXPECT_FLOAT_EQ(m->visibility, 1.0f);
    EXPECT_FALSE(m->IsFading());
    EXPECT_FALSE(m->maskNode()->activeSelf());

    m->HideAndFadeIn(0.5f);
    EXPECT_FLOAT_EQ(m->visibility, 0.0f);
    m->SetVisible(false);  // cancels the fade
    Steps(60);
    EXPECT_FLOAT_EQ(m->visibility, 0.0f);
    m->ShowAndFadeOut(0.5f);
    EXPECT_FLOAT_EQ(m->visibility, 1.0f);
    Steps(40);
    EXPECT_FLOAT_EQ(m->visibility, 0.0f);
}

TEST_F(MaskTest, ARegionOffScreenDeactivatesTheMaskAndComingBackReactivatesIt) {
    auto* m = AddMask(character, 0.0f);
    Steps(1);
    EXPECT_TRUE(m->maskNode()->activeSelf());
    struct Case {
        float x;
        bool onScreen;
    };
    // The view spans x in [-2.7, 2.7]; the region is 1 wide.
    const Case cases[] = {{3.1f, true}, {3.3f, false}, {-3.3f, false}, {-3.1f, true}, {0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        character->SetPosition({c.x, 0, 0});
        Steps(1);
        EXPECT_EQ(m->IsOnScreen(), c.onScreen);
        EXPECT_EQ(m->maskNode()->activeSelf(), c.onScreen);
        EXPECT_EQ(m->maskCamera()->enabled(), c.onScreen);
    }
    m->SetEnabled(false);
    EXPECT_FALSE(m->maskNode()->activeSelf());
}

TEST_F(MaskTest, MasksShareOneCameraAndTakeTheirWindowWithThem) {
    auto* a = AddMask(character, 0.0f);
    engine::Node* other = AddSprite("Other", RED, {-1.5f, 2, 0})->node();
    auto* b = AddMask(other, 1.0f);
    Steps(1);
    EXPECT_EQ(a->maskCamera(), b->maskCamera());
    EXPECT_NE(a->maskNode(), b->maskNode());
    EXPECT_TRUE(a->maskCamera()->enabled());
    const engine::Ref<engine::Node> windowOfA = a->maskNode();
    ASSERT_TRUE(windowOfA);
    engine::Destroy(character);
    Steps(1);
    EXPECT_EQ(windowOfA.get(), nullptr);
    EXPECT_FALSE(b->maskCamera()->enabled());  // nobody needs it now
    // Clip points drive it by name.
    engine::AnimationEvent e;
    e.functionName = "MaskFadeOut";
    e.floatParameter = 0.0f;
    engine::AnimationOperations::Invoke(other, e);
    EXPECT_FLOAT_EQ(b->visibility, 0.0f);
}

}  // namespace
