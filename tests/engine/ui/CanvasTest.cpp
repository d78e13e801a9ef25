/*
 * Checks how a canvas turns screen pixels into its own units and how CanvasGroup settings combine
 * along a node's ancestors. The scaler is tried first as a plain function of screen size, then
 * beside a canvas on a 1080 x 1920 screen, where sizes come back in units and positions in pixels.
 * The group test queries one leaf while the two groups above it change, so each of its steps
 * builds on the state left by the one before.
 */
#include <gtest/gtest.h>

#include "UiTestWorld.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasScaler.h"

using namespace engine;

namespace {
class CanvasTest : public uitest::UiWorld {};
}  // namespace

// With match 0.5 the ratios 2 and 0.5 must give 1, a geometric blend; a plain average would give
// 1.25.
TEST_F(CanvasTest, ScalerMatchesWidthHeightOrBetween) {
    struct Case {
        Vec2 screen, reference;
        float match, expected;
    } cases[] = {
        {{1080, 1920}, {540, 960}, 0.0f, 2.0f}, {{1080, 1920}, {540, 960}, 1.0f, 2.0f},
        {{1080, 960}, {540, 960}, 0.0f, 2.0f},  // width decides
        {{1080, 960}, {540, 960}, 1.0f, 1.0f},  // height decides
        {{1080, 480}, {540, 960}, 0.5f, 1.0f},  // x2 and x0.5 cancel out
        {{0, 0}, {540, 960}, 0.5f, 1.0f},       // no screen yet
    };
    CanvasScaler s;
    for (const auto& c : cases) {
        s.referenceResolution = c.reference;
        s.matchWidthOrHeight = c.match;
        EXPECT_NEAR(s.ScaleFactorFor(c.screen), c.expected, 1e-5f)
            << c.screen.x << "x" << c.screen.y << " match " << c.match;
    }
}

TEST_F(CanvasTest, RootCanvasCoversTheScreenInCanvasUnits) {
    Canvas::SetScreenSize({1080, 1920});
    Node* n = Node::Create("Canvas");
    auto* scaler = n->AddComponent<CanvasScaler>();
    scaler->referenceResolution = {540, 960};
    auto* canvas = n->AddComponent<Canvas>();
    // The scale factor is read after this call, with the scaler already on the node: 1080 / 540 =
    // 2, so the width is 540 units.
    canvas->UpdateLayout();
    EXPECT_NEAR(canvas->scaleFactor(), 2.0f, 1e-5f);
    EXPECT_NEAR(canvas->rectTransform()->size().x, 540, 1e-3f);
    const Rect b = canvas->rectTransform()->WorldBounds();
    EXPECT_NEAR(b.x, 0, 1e-3f);
    EXPECT_NEAR(b.yMax(), 1920, 1e-3f);
    // A child 10 units from the top-left edge sits 20 pixels from it.
    RectTransform* child = RectTransform::Of(Node::Create("C", n));
    child->SetAnchors({0, 1}, {0, 1});
    child->SetPivot({0, 1});
    child->SetAnchoredPosition({10, -10});
    EXPECT_NEAR(child->node()->position().x, 20, 1e-3f);
    EXPECT_NEAR(child->node()->position().y, 1900, 1e-3f);
}

TEST_F(CanvasTest, CanvasGroupsNestAndStopAtIgnoreParentGroups) {
    Canvas* canvas = MakeCanvas("Canvas");
    Node* outer = Node::Create("Outer", canvas->node());
    Node* inner = Node::Create("Inner", outer);
    Node* leaf = Node::Create("Leaf", inner);
    auto* g1 = outer->AddComponent<CanvasGroup>();
    auto* g2 = inner->AddComponent<CanvasGroup>();
    g1->alpha = 0.5f;
    g2->alpha = 0.5f;
    EXPECT_FLOAT_EQ(CanvasGroup::GroupAlpha(leaf), 0.25f);
    g1->interactable = false;
    g1->blocksRaycasts = false;
    EXPECT_FALSE(CanvasGroup::IsInteractable(leaf));
    EXPECT_FALSE(CanvasGroup::BlocksRaycasts(leaf));
    g2->ignoreParentGroups = true;
    EXPECT_FLOAT_EQ(CanvasGroup::GroupAlpha(leaf), 0.5f);
    EXPECT_TRUE(CanvasGroup::IsInteractable(leaf));
    EXPECT_TRUE(CanvasGroup::BlocksRaycasts(leaf));
    // Switching g2 off also cancels its ignoreParentGroups, so g1 counts again. Alpha is 0.5
    // either way, now from g1, and only the interactable check tells the two states apart.
    g2->SetEnabled(false);  // a disabled group counts for nothing
    EXPECT_FLOAT_EQ(CanvasGroup::GroupAlpha(leaf), 0.5f);
    EXPECT_FALSE(CanvasGroup::IsInteractable(leaf));
}
