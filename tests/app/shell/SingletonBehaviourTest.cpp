// One instance for the whole run: the first one created or found wins, leaves its parent and
// survives scene loads; later ones remove themselves.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "app/shell/SingletonBehaviour.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/Node.h"
#include "engine/core/World.h"

namespace {

using engine::Node;

// Tests the single-instance base class through a small subclass that counts how often its wake-up
// hook runs. An instance can be taken up in two ways, by waking on an active node or by being
// searched for through Instance(), and the hook must run once whichever comes first. The tests
// follow an instance through its life: a rival that appears later, a missing instance, destruction
// and a scene load. The counter is static and outlives each test, so SetUp sets it back to zero.
class Jukebox : public SingletonBehaviour<Jukebox> {
public:
    static inline int awakenings = 0;

protected:
    void OnSingletonAwake() override { ++awakenings; }
};

class SingletonBehaviourTest : public ::testing::Test {
protected:
    void SetUp() override { Jukebox::awakenings = 0; }
    engine::World world;
};

TEST_F(SingletonBehaviourTest, TheFirstCreatedIsTheInstanceAndLaterOnesRemoveTheirNode) {
    Node* holder = Node::Create("Holder");
    Node* first = Node::Create("First", holder);
    // The node is active, so the component wakes inside AddComponent and takes the place before
    // Instance() is called.
    auto* jukebox = first->AddComponent<Jukebox>();
    EXPECT_EQ(Jukebox::Instance(), jukebox);
    EXPECT_EQ(Jukebox::awakenings, 1);
    EXPECT_EQ(first->parent(), nullptr) << "detached from its parent";
    EXPECT_TRUE(engine::SceneLoader::IsKeptAcrossLoads(first));

    Node* second = Node::Create("Second", holder);
    second->AddComponent<Jukebox>();
    // The later one only asks for its destruction here; its node is still a child of Holder until
    // the frame ends.
    EXPECT_TRUE(second->IsDestroyRequested());
    EXPECT_FALSE(first->IsDestroyRequested());
    world.Step();  // destruction is deferred to the end of the frame
    // Holder is empty for two reasons: First was detached from it and Second was destroyed.
    EXPECT_EQ(holder->childCount(), 0);
    EXPECT_EQ(Jukebox::Instance(), jukebox);
    // Still 1, so the rejected component never ran the hook.
    EXPECT_EQ(Jukebox::awakenings, 1);
}

TEST_F(SingletonBehaviourTest, InstanceFindsOneThatHasNotWokenAndItDoesNotWakeTwice) {
    Node* holder = Node::Create("Holder");
    Node* n = Node::Create("Waiting", holder);
    n->SetActive(false);  // not awake yet, as while a scene is being activated
    auto* jukebox = n->AddComponent<Jukebox>();
    // The search has to reach inactive nodes too. Finding the component also runs its hook and
    // detaches its node, as the next checks show.
    EXPECT_EQ(Jukebox::Instance(), jukebox);
    EXPECT_EQ(Jukebox::awakenings, 1);
    EXPECT_EQ(n->parent(), nullptr);
    // Activation brings the ordinary wake-up, which must recognise the component as the current
    // instance and neither count it again nor remove it as a duplicate.
    n->SetActive(true);
    EXPECT_EQ(Jukebox::awakenings, 1);
    EXPECT_FALSE(n->IsDestroyRequested());
    EXPECT_EQ(Jukebox::Instance(), jukebox);
}

TEST_F(SingletonBehaviourTest, WithoutOneInTheSceneInstanceFailsNamingTheType) {
    try {
        Jukebox::Instance();
        FAIL() << "expected an error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Could not find an instance of (anonymous namespace)::Jukebox in "
                               "the scene");
    }
    EXPECT_FALSE(Jukebox::HasInstance());
}

TEST_F(SingletonBehaviourTest, ADestroyedInstanceIsForgottenAndTheNextOneTakesOver) {
    Node* first = Node::Create("First");
    first->AddComponent<Jukebox>();
    // Removed at once, without a frame, so the place must be free by the next line.
    world.DestroyImmediate(first);
    EXPECT_FALSE(Jukebox::HasInstance());
    auto* next = Node::Create("Next")->AddComponent<Jukebox>();
    EXPECT_EQ(Jukebox::Instance(), next);
    // One awakening for each of the two instances.
    EXPECT_EQ(Jukebox::awakenings, 2);
}

TEST_F(SingletonBehaviourTest, TheInstanceSurvivesASceneLoadThatReplacesTheRest) {
    Node* kept = Node::Create("Kept");
    kept->AddComponent<Jukebox>();
    Node* other = Node::Create("Other");
    auto scene = engine::Scene::Parse(R"({"nodes": [{"name": "Next"}]})", "scenes/Next.json");
    // Single mode replaces the nodes of the world, except those marked as kept across loads.
    engine::SceneLoader::Build(*scene, engine::SceneLoader::Mode::Single);
    world.Step();
    EXPECT_TRUE(Jukebox::HasInstance());
    // The same node as before the load, not a new one with its name.
    EXPECT_EQ(world.FindNode("Kept"), kept);
    EXPECT_EQ(world.FindNode("Other"), nullptr);
    EXPECT_NE(world.FindNode("Next"), nullptr);
    (void)other;
}

}  // namespace
