// The lineup's looks: scenery that takes the day's colour, and the outline that follows the
// centred character.
#include <gtest/gtest.h>

#include "app/characters/effects/SelectedCharacterOutline.h"
#include "app/characters/themes/BackgroundSpriteThemer.h"
#include "app/characters/themes/ThemedSprite.h"
#include "engine/platform/Application.h"
#include "engine/platform/SettingsStore.h"
#include "engine/render/Material.h"
#include "engine/render/RenderFixture.h"
#include "framework/sprites/SpriteOutline.h"
#include "framework/sprites/SpriteOutlineManager.h"
#include "framework/swipepanel/SwipePanel.h"
#include "support/TestSupport.h"

namespace {

using engine::Color;

// Each colour channel moves linearly: at amount 0.5 red goes from 1 towards 0.2 and lands on 0.6.
// An amount of 2.0 gives the same result as 1.0, so the share is capped. Alpha stays at the
// authored 0.5 although the theme's is 1.
TEST(ThemedSpriteColour, MovesTheAuthoredColourTowardsTheTheme) {
    struct Case {
        float amount;
        Color expected;
    };
    const Color authored{1, 1, 1, 0.5f}, theme{0.2f, 0.4f, 0.6f, 1};
    const Case cases[] = {{0.0f, {1, 1, 1, 0.5f}},
                          {0.5f, {0.6f, 0.7f, 0.8f, 0.5f}},
                          {1.0f, {0.2f, 0.4f, 0.6f, 0.5f}},
                          {2.0f, {0.2f, 0.4f, 0.6f, 0.5f}}};
    for (const auto& c : cases) {
        const Color got = ThemedSprite::ColorFor(authored, theme, c.amount);
        EXPECT_NEAR(got.r, c.expected.r, 1e-6) << c.amount;
        EXPECT_NEAR(got.g, c.expected.g, 1e-6) << c.amount;
        EXPECT_NEAR(got.b, c.expected.b, 1e-6) << c.amount;
        EXPECT_FLOAT_EQ(got.a, 0.5f);
    }
}

class LooksTest : public rendertest::RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        engine::Application::SetPersistentDataPath(dir.path().string());
        // Unloading after the path has changed drops values held in memory from an earlier test,
        // so reads go to this test's own directory.
        engine::SettingsStore::Unload();
        engine::Time::SetFixedDelta(1.0f / 60.0f);
        engine::Time::Reset();
    }
    void TearDown() override {
        // The world goes first, while the settings and the data path its components were started
        // with are still in place.
        RenderFixture::TearDown();
        engine::SettingsStore::Unload();
        engine::Application::SetPersistentDataPath("");
        engine::Time::SetFixedDelta(0.0f);
    }
    // With the fixed delta a step is 1/60 s, so 40 steps are about 0.67 s.
    void Steps(int n) {
        for (int i = 0; i < n; ++i) world->Step();
    }
    testsupport::TempDir dir;
};

TEST_F(LooksTest, ScenerySpritesFollowTheThemeAndItsChanges) {
    engine::Node* bg = engine::Node::Create("Background");
    // Kept inactive until the gradients are set, because activation is what makes the themer
    // choose its pair.
    bg->SetActive(false);
    bg->AddComponent<engine::SpriteRenderer>();
    auto* themer = bg->AddComponent<BackgroundSpriteThemer>();
    themer->colorGradients = {{Color{1, 1, 1, 1}, Color{0, 0, 1, 1}}};
    engine::Node* hill = engine::Node::Create("Hill");
    auto* r = hill->AddComponent<engine::SpriteRenderer>();
    r->color = Color{1, 1, 1, 0.8f};
    hill->AddComponent<ThemedSprite>()->amount = 0.5f;
    bg->SetActive(true);
    Steps(1);
    // The theme is the pair's second colour, here blue. Half way from white, red is 1 + 0.5 * (0 -
    // 1) = 0.5, while blue is 1 at both ends.
    EXPECT_NEAR(r->color.r, 0.5f, 1e-6);
    EXPECT_NEAR(r->color.b, 1.0f, 1e-6);
    EXPECT_FLOAT_EQ(r->color.a, 0.8f);
    themer->colorGradients = {{Color{1, 1, 1, 1}, Color{1, 0, 0, 1}}};
    // Takes effect within the call, with no step before the checks. Starting from the last tint,
    // green would be 0.25 instead of 0.5.
    themer->SetDebugIndex(0);
    if constexpr (engine::Application::isDebugBuild) {
        EXPECT_NEAR(r->color.g, 0.5f, 1e-6);  // from the authored colour, not the last tint
        EXPECT_NEAR(r->color.r, 1.0f, 1e-6);
    }
}

TEST_F(LooksTest, TheOutlineShowsOnTheCharacterThatHasArrivedAtTheCentre) {
    engine::Node* m = engine::Node::Create("Outlines");
    // The number of copies an outline is made of, hence the 4 expected from CopyCount below; an
    // item without outline has 0.
    m->AddComponent<Wendor::SpriteOutlineManager>()->numChildren = 4;
    engine::Node* panelNode = engine::Node::Create("Panel");
    panelNode->SetActive(false);
    auto* panel = panelNode->AddComponent<Wendor::SwipePanel>();
    panel->itemSeparation = 2.0f;
    std::vector<Wendor::SpriteOutline*> outlines;
    for (const char* name : {"A", "B"}) {
        engine::Node* item = engine::Node::Create(name, panelNode);
        engine::Node* body = engine::Node::Create("body", item);
        body->AddComponent<engine::SpriteRenderer>()->sprite =
            engine::Sprite::Create(rendertest::SolidTexture(10, 10, rendertest::RED));
        outlines.push_back(body->AddComponent<Wendor::SpriteOutline>());
    }
    // Sits on the panel's own node and is added before activation, after both items exist.
    auto* selection = panelNode->AddComponent<SelectedCharacterOutline>();
    panelNode->SetActive(true);
    Steps(2);
    EXPECT_EQ(selection->outlinedItem(), panel->GetItemAt(0));
    EXPECT_EQ(outlines[0]->CopyCount(), 4);
    EXPECT_EQ(outlines[1]->CopyCount(), 0);
    // An animated selection: the old outline goes when the movement starts, and the new one comes
    // only on arrival.
    panel->SelectItem(1, true);
    Steps(3);  // on the way: nobody is outlined
    EXPECT_EQ(selection->outlinedItem(), nullptr);
    EXPECT_EQ(outlines[0]->CopyCount(), 0);
    Steps(40);
    EXPECT_EQ(selection->outlinedItem(), panel->GetItemAt(1));
    EXPECT_EQ(outlines[1]->CopyCount(), 4);
    EXPECT_EQ(outlines[0]->CopyCount(), 0);
    // Disabling removes the copies at once, without waiting for a step.
    selection->SetEnabled(false);
    EXPECT_EQ(outlines[1]->CopyCount(), 0);
}

}  // namespace
