// Initial values: what is recorded, what a restore puts back, the recursive recorder's levels.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "framework/graphics/InitialValues.h"

using namespace engine;
using namespace Wendor;

namespace {

// Checks that the recorders take a node's state and put it back later. The tests share one
// pattern: set up a node, add the recorder last, disturb the node, restore it and compare. The
// order matters because a recorder on an active node records at the moment it is added, so
// whatever it should remember must already be in place. The world is never stepped, since
// recording and restoring both happen within the call.
class VisibilityInitialValuesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Time::Reset();
        world = std::make_unique<World>();
    }
    void TearDown() override { world.reset(); }
    std::unique_ptr<World> world;
};

// Moves, scales, turns and recolours a node.
void Disturb(Node* n) {
    n->SetLocalPosition({9, 9, 9});
    n->SetLocalScale({3, 3, 3});
    n->SetLocalEulerAngles({0, 0, 45});
    // The sprite and the group are optional, so the same helper serves plain nodes, as in the
    // subtree test.
    if (auto* s = n->GetComponent<SpriteRenderer>()) {
        s->color = Color::Clear();
        s->SetEnabled(false);
    }
    if (auto* g = n->GetComponent<CanvasGroup>()) g->alpha = 0.1f;
}

// RestoreValues(false) puts everything back except the active flag, so the node stays inactive.
// RestoreValues(true) also returns the flag to its recorded state, which was active.
TEST_F(VisibilityInitialValuesTest, RestoresPlacementSpriteAndGroupWithTheActiveFlagOnlyWhenAsked) {
    Node* n = Node::Create("Character");
    n->SetLocalPosition({1, 2, 0});
    n->SetLocalScale({0.5f, 0.5f, 1});
    n->SetLocalEulerAngles({0, 0, 10});
    auto* s = n->AddComponent<SpriteRenderer>();
    s->color = {1, 0, 0, 0.5f};
    n->AddComponent<CanvasGroup>()->alpha = 0.7f;
    // Added after the sprite and the group, so both are there to be recorded.
    auto* iv = n->AddComponent<InitialValues>();  // records on creation
    EXPECT_EQ(iv->GetInitialLocalPosition(), (Vec3{1, 2, 0}));
    EXPECT_EQ(iv->GetInitialSpriteColor(), (Color{1, 0, 0, 0.5f}));
    EXPECT_EQ(iv->GetInitialAnchoredPosition(), (Vec2{}));  // no UI rectangle

    Disturb(n);
    n->SetActive(false);
    iv->RestoreValues(false);
    EXPECT_FALSE(n->activeSelf());
    EXPECT_EQ(n->localPosition(), (Vec3{1, 2, 0}));
    EXPECT_EQ(n->localScale(), (Vec3{0.5f, 0.5f, 1}));
    EXPECT_NEAR(n->localEulerAngles().z, 10.0f, 1e-3);
    EXPECT_EQ(s->color, (Color{1, 0, 0, 0.5f}));
    EXPECT_TRUE(s->enabled());
    EXPECT_FLOAT_EQ(n->GetComponent<CanvasGroup>()->alpha, 0.7f);
    iv->RestoreValues(true);
    EXPECT_TRUE(n->activeSelf());
}

// Follows x through the recorder's states. Nothing is recorded at first, so a restore leaves 5.
// Initialize then records 5 and a second call keeps it, although the node is at 6. ForceInitialize
// replaces it with 7.
TEST_F(VisibilityInitialValuesTest, RecordsOnceUntilForcedAndNothingBeforeRecording) {
    Node* n = Node::Create("Node");
    // The node is inactive while the recorder is added, which leaves time to clear autoInitialize.
    // On an active node the values would be recorded before the flag could be changed.
    n->SetActive(false);
    auto* iv = n->AddComponent<InitialValues>();
    iv->autoInitialize = false;
    n->SetActive(true);  // wakes without recording
    n->SetLocalPosition({5, 0, 0});
    // A restore without a record must change nothing. Writing back default values would move the
    // node to the origin.
    iv->RestoreValues(true);
    EXPECT_EQ(n->localPosition(), (Vec3{5, 0, 0}));
    EXPECT_FALSE(iv->isInitialized());

    iv->Initialize();
    n->SetLocalPosition({6, 0, 0});
    iv->Initialize();  // already recorded: keeps 5
    iv->RestoreValues(false);
    EXPECT_EQ(n->localPosition(), (Vec3{5, 0, 0}));
    n->SetLocalPosition({7, 0, 0});
    iv->ForceInitialize();
    n->SetLocalPosition({8, 0, 0});
    iv->RestoreValues(false);
    EXPECT_EQ(n->localPosition(), (Vec3{7, 0, 0}));
    EXPECT_EQ(iv->GetInitialSpriteColor(), Color::Black());  // no sprite: opaque black
}

TEST_F(VisibilityInitialValuesTest, RestoresTheAnchoredPositionOfUiRectangles) {
    Node* c = Node::Create("Canvas");
    c->AddComponent<Canvas>()->UpdateLayout();
    Node* b = Node::Create("Button", c);
    // A new node has no UI rectangle; this call gives it one. It has to come before the recorder,
    // which otherwise has no anchored position to record.
    auto* rt = RectTransform::Of(b);
    rt->SetAnchors({1, 1}, {1, 1});
    rt->SetAnchoredPosition({-40, -30});
    auto* iv = b->AddComponent<InitialValues>();
    rt->SetAnchoredPosition({100, 100});
    iv->RestoreValues(false);
    EXPECT_EQ(rt->anchoredPosition(), (Vec2{-40, -30}));
    EXPECT_EQ(iv->GetInitialAnchoredPosition(), (Vec2{-40, -30}));
}

// One recorder on the root spreads to every node below it. The tree is Item with the children Body
// and Hidden, then Eye under Body and Late under Hidden. All but Hidden are active in themselves
// when recorded.
TEST_F(VisibilityInitialValuesTest, TheRecursiveRecorderCoversTheSubtreeLevelByLevel) {
    Node* root = Node::Create("Item");
    Node* body = Node::Create("Body", root);
    Node* eye = Node::Create("Eye", body);
    Node* hidden = Node::Create("Hidden", root);
    hidden->SetActive(false);
    Node* late = Node::Create("Late", hidden);  // under an inactive node: never awoken
    late->SetLocalPosition({0, 1, 0});
    body->SetLocalPosition({1, 0, 0});
    eye->SetLocalPosition({0.2f, 0.3f, 0});

    auto* iv = root->AddComponent<InitialValuesRecursive>();
    ASSERT_NE(body->GetComponent<InitialValuesRecursive>(), nullptr);
    ASSERT_NE(eye->GetComponent<InitialValuesRecursive>(), nullptr);
    ASSERT_NE(late->GetComponent<InitialValuesRecursive>(), nullptr);
    // Late's recorder gets no wake-up under its inactive parent, so the one above must make it
    // record. Without that, Late could not be restored later.
    EXPECT_TRUE(late->GetComponent<InitialValuesRecursive>()->isInitialized());

    // Placement is disturbed everywhere, and the active flags of the four lower nodes are then
    // turned round. Each flag now differs from its record, so a flag that was restored can be told
    // from one that was left alone.
    for (Node* n : {root, body, eye, hidden, late}) Disturb(n);
    body->SetActive(false);
    eye->SetActive(false);
    hidden->SetActive(true);
    late->SetActive(false);

    // Direct children keep their active flags; deeper levels always get theirs back.
    iv->RestoreValues(false, false);
    EXPECT_EQ(body->localPosition(), (Vec3{1, 0, 0}));
    EXPECT_EQ(eye->localPosition(), (Vec3{0.2f, 0.3f, 0}));
    EXPECT_EQ(late->localPosition(), (Vec3{0, 1, 0}));
    EXPECT_FALSE(body->activeSelf());
    EXPECT_TRUE(hidden->activeSelf());
    EXPECT_TRUE(eye->activeSelf());
    EXPECT_TRUE(late->activeSelf());

    // With both arguments true the direct children get their flags back too: Body becomes active
    // and Hidden inactive.
    iv->RestoreValues(true, true);
    EXPECT_TRUE(body->activeSelf());
    EXPECT_FALSE(hidden->activeSelf());
}

}  // namespace

#include "engine/assets/ComponentRegistry.h"

namespace {

// Scenes name components and their fields by string, so nothing at compile time notices a missing
// registration or a renamed field. These lookups do.
TEST(VisibilityRegistration, ScenesCanAuthorTheVisibilityFamily) {
    for (const char* name : {"UiVisibility", "SpriteVisibility", "InitialValues",
                             "InitialValuesRecursive", "UiRippleEffect"})
        EXPECT_NE(engine::ComponentRegistry::Find(name), nullptr) << name;
    EXPECT_TRUE(
        engine::ComponentRegistry::Find("UiVisibility")->HasField("notInteractableIfTransparent"));
    EXPECT_TRUE(engine::ComponentRegistry::Find("UiVisibility")->HasField("deactivateOnHide"));
    EXPECT_TRUE(
        engine::ComponentRegistry::Find("InitialValuesRecursive")->HasField("autoInitialize"));
}

}  // namespace
