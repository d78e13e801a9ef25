#include "PoolTestSupport.h"
#include "engine/platform/Application.h"
#include "framework/messages/Messenger.h"

using namespace pooltest;
using Wendor::Messenger;
using Wendor::TemplatePool;

namespace {

using Names = std::vector<std::string>;
using PoolMessenger = Messenger<Node*, TemplateHandle>;

class TemplatePoolTest : public PoolFixture {
protected:
    void SetUp() override {
        PoolFixture::SetUp();
        // The root is tilted 30 degrees and scaled 2; a child also hears nothing from the pool
        Write("templates/Row.json", R"({"name": "Row", "rotation": [0, 0, 30], "scale": 2,
            "components": [{"type": "PoolProbe"}],
            "children": [{"name": "RowChild", "components": [{"type": "PoolProbe"}]}]})");
        Write("templates/Sleeper.json", R"({"name": "Sleeper", "active": false,
            "components": [{"type": "PoolProbe"}]})");
        Write("scenes/Pool.json", R"({"nodes": [{"name": "Pool", "components": [
            {"type": "TemplatePool", "startupPools": [{"size": 2, "template": "templates/Row"}]}]}]})");
        for (const auto* event : {&TemplatePool::EVENT_NODE_INSTANTIATED, &TemplatePool::EVENT_NODE_RETRIEVED,
                                  &TemplatePool::EVENT_NODE_RECYCLED}) {
            const std::string name = *event;
            handles.emplace_back(name, PoolMessenger::AddListener(name, [this, name](Node* n, TemplateHandle t) {
                                     announced.push_back(name + ":" + n->name() + ":" + t->name());
                                 }));
        }
        SceneLoader::Load("scenes/Pool");
        poolNode = world.FindNode("Pool");
        pool = poolNode->GetComponent<TemplatePool>();
        row = Assets::Load<Template>("templates/Row").get();
        parent = Node::Create("Parent");
        parent->SetLocalRotation(Quat::Euler(0, 0, 90));
        parent->SetLocalPosition({10, 0, 0});
    }
    void TearDown() override {
        for (auto& [name, h] : handles) PoolMessenger::RemoveListener(name, h);
        PoolFixture::TearDown();
    }

    std::vector<std::pair<std::string, Wendor::MessengerHandle>> handles;
    std::vector<std::string> announced;
    Node* poolNode = nullptr;
    TemplatePool* pool = nullptr;
    TemplateHandle row;
    Node* parent = nullptr;
};

}  // namespace

TEST_F(TemplatePoolTest, StartupPoolsAreMadeInactiveUnderThePool) {
    EXPECT_EQ(TemplatePool::instance, pool);
    ASSERT_TRUE(row);
    EXPECT_EQ(pool->PooledCount(row), 2u);  // the scene's template is the cached one
    ASSERT_EQ(poolNode->childCount(), 2);
    for (int i = 0; i < 2; ++i) EXPECT_FALSE(poolNode->GetChild(i)->activeSelf());
    // Each: made (heard while active), then put in the pool (heard before it went inactive)
    EXPECT_EQ(heard, (Names{"Row.Instantiate", "Row.Recycle", "Row.Instantiate", "Row.Recycle"}));
    const std::string inst = TemplatePool::EVENT_NODE_INSTANTIATED + ":Row:Row";
    const std::string rec = TemplatePool::EVENT_NODE_RECYCLED + ":Row:Row";
    EXPECT_EQ(announced, (Names{inst, rec, inst, rec}));
}

// Rotation rules: a reused instance without a rotation gets the template's local rotation; a new
// one keeps what the template gave it. Given rotations are world or local values as asked.
TEST_F(TemplatePoolTest, RetrievePlacesNewAndReusedInstances) {
    struct Case {
        const char* what;
        bool reuse;
        bool world;
        std::optional<float> rotationZ;
        float expectLocalZ;  // under a parent rotated 90 degrees
    };
    const Case cases[] = {
        {"reused, local, none", true, false, std::nullopt, 30},
        {"reused, world, none", true, true, std::nullopt, 300},   // world 30 -> local -60
        {"reused, local, given", true, false, 45.0f, 45},
        {"reused, world, given", true, true, 45.0f, 315},         // world 45 -> local -45
        {"new, local, none", false, false, std::nullopt, 30},
        {"new, world, none", false, true, std::nullopt, 300},
        {"new, local, given", false, false, 45.0f, 45},
        {"new, world, given", false, true, 45.0f, 315},
    };
    auto other = Assets::Load<Template>("templates/Sleeper").get();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Drain the pool for "new"; for "reuse" hand one out, spoil its placement, take it back
        TemplateHandle t = row;
        if (c.reuse) {
            Node* spoiled = pool->Retrieve(t, {0, 0, 0});
            spoiled->SetLocalRotation(Quat::Euler(0, 0, 77));
            spoiled->SetLocalScale({9, 9, 9});
            pool->Recycle(spoiled);
        } else {
            while (pool->PooledCount(t) > 0) pool->Retrieve(t, {0, 0, 0});
        }
        const size_t pooledBefore = pool->PooledCount(t);
        const Vec3 at{1, 2, 0};
        std::optional<Quat> rot;
        if (c.rotationZ) rot = Quat::Euler(0, 0, *c.rotationZ);
        Node* n = pool->Retrieve(t, at, rot, std::nullopt, parent, c.world);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(pool->PooledCount(t), c.reuse ? pooledBefore - 1 : 0u);
        EXPECT_EQ(n->parent(), parent);
        EXPECT_TRUE(n->activeSelf());
        EXPECT_TRUE(pool->IsRetrieved(n));
        const Vec3 pos = c.world ? n->position() : n->localPosition();
        EXPECT_NEAR(pos.x, at.x, 1e-3f);
        EXPECT_NEAR(pos.y, at.y, 1e-3f);
        EXPECT_NEAR(n->localEulerAngles().z, c.expectLocalZ, 1e-2f);
        EXPECT_NEAR(n->localScale().x, 2.0f, 1e-4f);  // the template's scale, both ways
    }
    (void)other;
}

TEST_F(TemplatePoolTest, ANewInstanceWithoutParentGoesUnderThePoolAndAGivenScaleIsUsed) {
    while (pool->PooledCount(row) > 0) pool->Retrieve(row, {});
    Node* n = pool->Retrieve(row, {3, 0, 0}, std::nullopt, Vec3{5, 5, 5});
    EXPECT_EQ(n->parent(), poolNode);
    EXPECT_EQ(n->localScale(), (Vec3{5, 5, 5}));
    EXPECT_TRUE(n->activeInHierarchy());
}

TEST_F(TemplatePoolTest, RecycleReturnsOnceAndASecondRecycleDestroys) {
    std::vector<std::string> errors;
    Log::ScopedSink sink([&](LogLevel level, std::string_view line) {
        if (level == LogLevel::Error) errors.emplace_back(line);
    });
    heard.clear();
    announced.clear();
    Node* n = pool->Retrieve(row, {}, std::nullopt, std::nullopt, parent);
    EXPECT_EQ(heard, (Names{"Row.Retrieve"}));  // reused: not made again
    pool->Recycle(n);
    EXPECT_EQ(heard, (Names{"Row.Retrieve", "Row.Recycle"}));
    EXPECT_EQ(announced, (Names{TemplatePool::EVENT_NODE_RETRIEVED + ":Row:Row",
                                TemplatePool::EVENT_NODE_RECYCLED + ":Row:Row"}));
    EXPECT_EQ(n->parent(), poolNode);
    EXPECT_FALSE(n->activeSelf());
    EXPECT_FALSE(pool->IsRetrieved(n));
    EXPECT_EQ(pool->PooledCount(row), 2u);

    Ref<Node> ref = n;
    pool->Recycle(n);  // not handed out any more
    world.Step();
    EXPECT_FALSE(ref);
    EXPECT_EQ(pool->PooledCount(row), 1u);
    if (Application::isDebugBuild) {
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("'Row'"), std::string::npos) << errors[0];
    }
    // The stale entry is skipped: the live one comes out, then a new one is made
    Node* a = pool->Retrieve(row, {});
    Node* b = pool->Retrieve(row, {});
    EXPECT_TRUE(a && b && a != b);
    EXPECT_EQ(pool->PooledCount(row), 0u);

    // A node the pool never made is destroyed too
    Ref<Node> stranger = Node::Create("Stranger");
    pool->Recycle(stranger.get());
    world.Step();
    EXPECT_FALSE(stranger);
}

TEST_F(TemplatePoolTest, NotificationsReachOnlyEnabledComponentsOfAnActiveRootNode) {
    auto sleeper = Assets::Load<Template>("templates/Sleeper").get();
    heard.clear();
    announced.clear();
    // Authored inactive: made and handed out without anyone hearing; the bus still announces it
    Node* s = pool->Retrieve(sleeper, {});
    EXPECT_FALSE(s->activeSelf());
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(announced.size(), 2u);

    // A disabled component does not hear; the child's component never does
    Node* r = pool->Retrieve(row, {}, std::nullopt, std::nullopt, parent);
    heard.clear();
    r->GetComponent<PoolProbe>()->SetEnabled(false);
    pool->Recycle(r);
    EXPECT_TRUE(heard.empty());
    r->GetComponent<PoolProbe>()->SetEnabled(true);
    pool->Retrieve(row, {}, std::nullopt, std::nullopt, parent);
    EXPECT_EQ(heard, (Names{"Row.Retrieve"}));
}

TEST_F(TemplatePoolTest, RemovingATemplateDestroysEveryInstance) {
    Node* out = pool->Retrieve(row, {}, std::nullopt, std::nullopt, parent);
    Ref<Node> outRef = out;
    Ref<Node> pooledRef = poolNode->GetChild(0);
    pool->RemoveTemplateAndDestroyInstances(row);
    EXPECT_FALSE(pool->IsRetrieved(out));
    EXPECT_EQ(pool->PooledCount(row), 0u);
    world.Step();
    EXPECT_FALSE(outRef);
    EXPECT_FALSE(pooledRef);
    EXPECT_EQ(poolNode->childCount(), 0);
    // The template can be pooled afresh
    Node* again = pool->Retrieve(row, {});
    EXPECT_NE(again, nullptr);
    pool->RemoveTemplateAndDestroyInstances(Assets::Load<Template>("templates/Sleeper").get());  // unknown: nothing
}
