/*
 * Drives small node trees through World::Step and compares the hooks that ran, and their order,
 * with an expected list. Probe components append to the global calls list, which most tests clear
 * after setup so that only the step of interest is compared. Nodes made without a parent land in
 * the current World, here the fixture's member or a local one. The later tests use no hook log:
 * they check paths, sibling order, transforms and component lookup directly on the tree.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

using namespace engine;

namespace {

// Global, not a fixture member, because probes still log OnDisable and OnDestroy while the
// fixture's world is being torn down; SetUp clears what earlier tests left.
std::vector<std::string> calls;

// Records every hook as "<tag>.<Hook>"; optional actions run inside chosen hooks.
class Probe : public Component {
public:
    explicit Probe(std::string t) : tag(std::move(t)) {}
    // Set these before the hook can fire. On an active node Awake runs inside AddComponent, so a
    // test that needs onAwake deactivates the node first.
    std::function<void()> onAwake, onUpdate, onStart, onDestroy;

protected:
    // The entry is logged before the action runs, so hooks set off by the action appear after it
    // in calls.
    void Awake() override { Log("Awake"); if (onAwake) onAwake(); }
    void OnEnable() override { Log("OnEnable"); }
    void Start() override { Log("Start"); if (onStart) onStart(); }
    void Update() override { Log("Update"); if (onUpdate) onUpdate(); }
    void LateUpdate() override { Log("LateUpdate"); }
    void OnDisable() override { Log("OnDisable"); }
    void OnDestroy() override { Log("OnDestroy"); if (onDestroy) onDestroy(); }

private:
    void Log(const char* hook) { calls.push_back(tag + "." + hook); }
    std::string tag;
};

class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override {
        calls.clear();
        Time::SetFixedDelta(1.0f / 60.0f);
        Time::Reset();
    }
    // The clock is static and outlives the fixture, so the fixed step is cleared for the tests
    // that follow.
    void TearDown() override { Time::SetFixedDelta(0.0f); }
    World world;
};

using Calls = std::vector<std::string>;

}  // namespace

TEST_F(LifecycleTest, HooksOfOneFrameRunInOrder) {
    Node* n = Node::Create("A");
    n->AddComponent<Probe>("a");
    // On an active node both hooks have run by the time AddComponent returns; Start waits for the
    // next Step and comes just once.
    EXPECT_EQ(calls, (Calls{"a.Awake", "a.OnEnable"}));
    calls.clear();
    world.Step();
    EXPECT_EQ(calls, (Calls{"a.Start", "a.Update", "a.LateUpdate"}));
    calls.clear();
    world.Step();
    EXPECT_EQ(calls, (Calls{"a.Update", "a.LateUpdate"}));
}

TEST_F(LifecycleTest, ComponentOnInactiveParentWaitsForActivation) {
    Node* parent = Node::Create("P");
    parent->SetActive(false);
    Node* child = Node::Create("C", parent);
    child->AddComponent<Probe>("c");
    world.Step();
    // The step passes without a single hook: an inactive ancestor holds back even Awake, though
    // the child's own active flag is still true.
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(child->activeSelf());
    EXPECT_FALSE(child->activeInHierarchy());

    parent->SetActive(true);
    EXPECT_EQ(calls, (Calls{"c.Awake", "c.OnEnable"}));
    calls.clear();
    parent->SetActive(false);
    parent->SetActive(true);
    EXPECT_EQ(calls, (Calls{"c.OnDisable", "c.OnEnable"}));  // Awake only once
}

TEST_F(LifecycleTest, DisabledComponentIsAwokenButNotEnabledOrStarted) {
    Node* n = Node::Create("N");
    // With the node active, AddComponent would already have run OnEnable before SetEnabled(false)
    // could prevent it.
    n->SetActive(false);
    auto* p = n->AddComponent<Probe>("p");
    p->SetEnabled(false);
    n->SetActive(true);
    world.Step();
    EXPECT_EQ(calls, (Calls{"p.Awake"}));
    calls.clear();
    p->SetEnabled(true);
    world.Step();
    // Start was held back, not lost: it runs in the first frame after enabling, and Awake is not
    // repeated.
    EXPECT_EQ(calls, (Calls{"p.OnEnable", "p.Start", "p.Update", "p.LateUpdate"}));
}

TEST_F(LifecycleTest, ActivationDuringAwakeWakesTheOtherNodeAtOnce) {
    Node* other = Node::Create("Other");
    other->SetActive(false);
    other->AddComponent<Probe>("o");
    Node* n = Node::Create("N");
    n->SetActive(false);
    auto* p = n->AddComponent<Probe>("n");
    p->onAwake = [other] { other->SetActive(true); };
    n->SetActive(true);
    // SetActive works at once, nested in the caller: both of o's hooks finish inside n's Awake,
    // before n gets its own OnEnable.
    EXPECT_EQ(calls, (Calls{"n.Awake", "o.Awake", "o.OnEnable", "n.OnEnable"}));
}

TEST_F(LifecycleTest, DeactivationDuringAwakeSkipsEnable) {
    Node* n = Node::Create("N");
    n->SetActive(false);
    auto* p = n->AddComponent<Probe>("n");
    p->onAwake = [n] { n->SetActive(false); };
    n->SetActive(true);
    // The active state is looked at again after Awake returns. As n was never enabled, no
    // OnDisable is logged either.
    EXPECT_EQ(calls, (Calls{"n.Awake"}));
}

TEST_F(LifecycleTest, DestroyDuringUpdateIsDeferredToTheEndOfTheFrame) {
    Node* a = Node::Create("A");
    Node* b = Node::Create("B");
    auto* pa = a->AddComponent<Probe>("a");
    b->AddComponent<Probe>("b");
    Ref<Node> refB = b;
    // Uses up the Start calls, so the next step logs the per-frame hooks alone.
    world.Step();
    calls.clear();
    pa->onUpdate = [b] { Destroy(b); };
    world.Step();
    // b still updates in this frame (it comes after a), then is disabled and destroyed.
    EXPECT_EQ(calls, (Calls{"a.Update", "b.Update", "a.LateUpdate", "b.LateUpdate", "b.OnDisable",
                            "b.OnDestroy"}));
    // The Ref notices the deletion; the raw pointer b is dangling from here on and must not be
    // used.
    EXPECT_TRUE(refB == nullptr);
    EXPECT_EQ(world.rootCount(), 1);
}

TEST_F(LifecycleTest, DestroyOnlyCallsOnDestroyWhenAwoken) {
    Node* parent = Node::Create("P");
    parent->SetActive(false);
    Node* child = Node::Create("C", parent);
    child->AddComponent<Probe>("never");
    Destroy(parent);
    world.Step();
    // The child was never awoken, so its destruction is silent: neither OnDisable nor OnDestroy
    // runs.
    EXPECT_TRUE(calls.empty());
}

TEST_F(LifecycleTest, ComponentAddedDuringUpdateStartsNextFrame) {
    Node* n = Node::Create("N");
    auto* p = n->AddComponent<Probe>("a");
    world.Step();
    calls.clear();
    p->onUpdate = [n, p] {
        p->onUpdate = nullptr;
        n->AddComponent<Probe>("late");
    };
    world.Step();
    EXPECT_EQ(calls, (Calls{"a.Update", "late.Awake", "late.OnEnable", "a.LateUpdate"}));
    calls.clear();
    world.Step();
    // late missed Update and LateUpdate in the frame it was added. Now its Start comes before
    // a.Update, although a was added first: pending Starts run ahead of the frame's updates.
    EXPECT_EQ(calls, (Calls{"late.Start", "a.Update", "late.Update", "a.LateUpdate",
                            "late.LateUpdate"}));
}

TEST_F(LifecycleTest, DestroyedComponentAloneLeavesItsNode) {
    Node* n = Node::Create("N");
    auto* p = n->AddComponent<Probe>("p");
    Ref<Component> ref = p;
    Destroy(p);
    EXPECT_FALSE(ref == nullptr);  // still there until the frame ends
    world.Step();
    EXPECT_TRUE(ref == nullptr);
    EXPECT_EQ(n->components().size(), 0u);
    EXPECT_EQ(n->GetComponent<Probe>(), nullptr);
}

TEST_F(LifecycleTest, RefTurnsNullForTheWholeDestroyedSubtree) {
    Node* top = Node::Create("Top");
    Node* mid = Node::Create("Mid", top);
    Node* leaf = Node::Create("Leaf", mid);
    Ref<Node> rTop = top, rMid = mid, rLeaf = leaf;
    EXPECT_EQ(rLeaf.get(), leaf);
    Destroy(top);
    // Carries out the pending destruction without running a frame. Only top was passed to Destroy;
    // mid and leaf go with it, and their Refs turn null too.
    world.FlushDestroyed();
    EXPECT_TRUE(rTop == nullptr);
    EXPECT_TRUE(rMid == nullptr);
    EXPECT_TRUE(rLeaf == nullptr);
}

TEST_F(LifecycleTest, WorldTeardownDisablesAndDestroysEverything) {
    {
        // Becomes the current world while it lives, so N is created in it and not in the fixture's
        // world. Its destructor makes the outer world current again.
        World inner;
        Node* n = Node::Create("N");
        n->AddComponent<Probe>("p");
        // Drops Awake and OnEnable, leaving the teardown hooks to compare.
        calls.clear();
    }
    EXPECT_EQ(calls, (Calls{"p.OnDisable", "p.OnDestroy"}));
    EXPECT_EQ(World::Current(), &world);
}

TEST(NodeTree, FindByPathAndReparent) {
    World world;
    Node* canvas = Node::Create("Canvas");
    Node* bar = Node::Create("ToolBar", canvas);
    Node* button = Node::Create("Back", bar);
    bar->SetActive(false);
    EXPECT_EQ(canvas->Find("ToolBar/Back"), button);  // inactive nodes are found too
    // World paths begin with the root's name, while Node::Find takes a path relative to the node
    // it is called on.
    EXPECT_EQ(world.FindNode("Canvas/ToolBar"), bar);
    EXPECT_EQ(canvas->Find("ToolBar/Missing"), nullptr);
    EXPECT_EQ(button->Path(), "Canvas/ToolBar/Back");
    // button lies below canvas, so this would close a loop in the tree; it is refused with an
    // exception.
    EXPECT_THROW(canvas->SetParent(button), std::invalid_argument);

    Node* other = Node::Create("Other");
    Node* a = Node::Create("a", other);
    Node* b = Node::Create("b", other);
    Node* c = Node::Create("c", other);
    // The order a, b, c becomes c, a, b: the others shift up by one, which puts b at index 2.
    c->SetSiblingIndex(0);
    EXPECT_EQ(other->GetChild(0), c);
    EXPECT_EQ(other->GetChild(1), a);
    EXPECT_EQ(b->GetSiblingIndex(), 2);
    a->SetParent(nullptr);
    EXPECT_EQ(a->parent(), nullptr);
    // Detaching a made it a root beside Canvas and Other.
    EXPECT_EQ(world.rootCount(), 3);
}

TEST(NodeTransform, WorldValuesFollowParentsAndSurviveReparenting) {
    World world;
    Node* parent = Node::Create("P");
    parent->SetLocalPosition({10, 0, 0});
    parent->SetLocalRotation(Quat::Euler(0, 0, 90));
    parent->SetLocalScale({2, 2, 2});
    Node* child = Node::Create("C", parent);
    child->SetLocalPosition({1, 0, 0});
    // The parent scales (1, 0, 0) to (2, 0, 0), turns it 90 degrees about z to (0, 2, 0) and then
    // adds its own position: (10, 2, 0).
    Vec3 p = child->position();
    EXPECT_NEAR(p.x, 10, 1e-4);
    EXPECT_NEAR(p.y, 2, 1e-4);
    EXPECT_NEAR(child->lossyScale().x, 2, 1e-5);

    const uint64_t v = child->transformVersion();
    parent->SetLocalPosition({0, 0, 0});
    // Moving the parent must change the child's version too, or a user that caches by version
    // would keep a stale world position.
    EXPECT_NE(child->transformVersion(), v);
    EXPECT_NEAR(child->position().y, 2, 1e-4);

    child->SetParent(nullptr, true);  // keeps the world placement
    EXPECT_NEAR(child->localPosition().y, 2, 1e-4);
    EXPECT_NEAR(child->localEulerAngles().z, 90, 1e-3);
    EXPECT_NEAR(child->localScale().x, 2, 1e-5);

    child->SetParent(parent, false);  // keeps the local values
    EXPECT_NEAR(child->localPosition().y, 2, 1e-4);
    // The local (0, 2, 0) is doubled to (0, 4, 0) and turned 90 degrees about z, giving (-4, 0,
    // 0); the parent now sits at the origin.
    EXPECT_NEAR(child->position().x, -4, 1e-3);

    child->SetPosition({3, 4, 5});
    EXPECT_NEAR(child->position().x, 3, 1e-4);
    EXPECT_NEAR(child->position().z, 5, 1e-4);
}

TEST(NodeComponents, LookupInChildrenAndParents) {
    World world;
    Node* top = Node::Create("Top");
    Node* hidden = Node::Create("Hidden", top);
    hidden->SetActive(false);
    auto* deep = Node::Create("Deep", hidden)->AddComponent<Probe>("deep");
    // The search skips inactive nodes unless the argument is true, and Deep is under an inactive
    // one.
    EXPECT_EQ(top->GetComponentInChildren<Probe>(), nullptr);
    EXPECT_EQ(top->GetComponentInChildren<Probe>(true), deep);
    auto* own = top->AddComponent<Probe>("top");
    // The upward search starts at the node itself. From Hidden, which has no Probe, it goes on to
    // Top.
    EXPECT_EQ(deep->node()->GetComponentInParent<Probe>(), deep);
    EXPECT_EQ(hidden->GetComponentInParent<Probe>(), own);
    std::vector<Probe*> all;
    top->GetComponentsInChildren(all, true);
    // The result includes the Probe on Top itself, not just those below it.
    EXPECT_EQ(all.size(), 2u);
}
