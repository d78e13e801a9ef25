// What a template-loaded component starts on app-wide events ends with it: its subscriptions, the
// tweens it starts from its hooks and from those events. Run under AddressSanitizer, a call into a
// destroyed instance is a failure even where the counts below would not show it.
#include <map>
#include <string>
#include <vector>

#include "AssetTestSupport.h"
#include "engine/core/Event.h"
#include "engine/tween/Tween.h"

using namespace engine;

namespace {

// Events that outlive every scene, like the audio engine's.
struct AppWide {
    static inline Event<int> OnSpeak;
    static inline SharedEvent<float> OnLevel;
};

class Chatter : public Component {
public:
    std::string tag;
    static inline std::map<std::string, int> heard;  // "<tag>:<what>" -> times
    static void Describe(Fields<Chatter>& f) { f.Field("tag", &Chatter::tag); }

protected:
    void Awake() override {
        AppWide::OnSpeak.Add(this, &Chatter::Speak);
        AppWide::OnLevel.Add(this, [this](float) { Hear("level"); });
    }
    void Start() override {
        Tween::Value(0.0f, 1.0f, 0.1f)
            .SetLoops(-1)
            .OnUpdate([this](float) { Hear("tick"); })
            .Start();
    }

private:
    void Speak(int) {
        Hear("speak");
        Tween::DelayedCall(0.05f, [this] { Hear("later"); }).Start();
        Tween::Value(0.0f, 1.0f, 0.5f)
            .OnComplete([this] {
                Hear("done");
                Tween::DelayedCall(0.05f, [this] { Hear("chained"); }).Start();
            })
            .Start();
    }
    void Hear(const std::string& what) { ++heard[tag + ":" + what]; }
};
ENGINE_REGISTER_COMPONENT(Chatter);

struct GoneCase {
    const char* name;
    void (*remove)(World&, Node*);
};

class OwnershipTest : public assettest::AssetTest, public ::testing::WithParamInterface<GoneCase> {
protected:
    void SetUp() override {
        AssetTest::SetUp();
        Chatter::heard.clear();
        Write("templates/Chatter.json",
              R"({"name": "Chatter", "children": [{"name": "Mouth",
                  "components": [{"type": "Chatter"}]}]})");
    }
    void TearDown() override {
        AppWide::OnSpeak.Clear();
        AppWide::OnLevel.Clear();
        AssetTest::TearDown();
    }
    Node* Spawn(const std::string& tag) {
        auto t = Assets::Load<Template>("templates/Chatter").get();
        Node* n = Instantiate(*t);
        n->Find("Mouth")->GetComponent<Chatter>()->tag = tag;
        return n;
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) world.Step();
    }
    int Heard(const std::string& key) { return Chatter::heard[key]; }
};

TEST_P(OwnershipTest, ADestroyedInstanceIsNeverCalledAgain) {
    Node* gone = Spawn("gone");
    Spawn("kept");
    Steps(2);
    AppWide::OnSpeak(1);  // both start a delayed call and a tween that chains another
    AppWide::OnLevel(0.5f);
    ASSERT_EQ(AppWide::OnSpeak.Count(), 2u);
    const int ticks = Heard("gone:tick");
    ASSERT_GT(ticks, 0);

    GetParam().remove(world, gone);
    Steps(60);  // 1 s: every tween started above would have finished or looped
    AppWide::OnSpeak(2);
    AppWide::OnLevel(0.25f);
    Steps(60);

    EXPECT_EQ(AppWide::OnSpeak.Count(), 1u);
    EXPECT_EQ(AppWide::OnLevel.Count(), 1u);
    EXPECT_EQ(Heard("gone:speak"), 1);
    EXPECT_EQ(Heard("gone:level"), 1);
    EXPECT_LE(Heard("gone:tick"), ticks + 1) << "a looping tween it started in Start ended";
    for (const char* what : {"later", "done", "chained"})
        EXPECT_EQ(Heard(std::string("gone:") + what), 0) << what;
    EXPECT_EQ(Heard("kept:speak"), 2);
    EXPECT_EQ(Heard("kept:level"), 2);
    for (const char* what : {"later", "done", "chained"})
        EXPECT_EQ(Heard(std::string("kept:") + what), 2) << what;
    EXPECT_GT(Heard("kept:tick"), ticks + 10);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, OwnershipTest,
    ::testing::Values(
        GoneCase{"DestroyedNode", [](World&, Node* n) { Destroy(n); }},
        GoneCase{"DestroyedComponent",
                 [](World&, Node* n) { Destroy(n->Find("Mouth")->GetComponent<Chatter>()); }},
        GoneCase{"DestroyedAtOnce", [](World& w, Node* n) { w.DestroyImmediate(n); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Subscribing in every OnEnable and removing in OnDisable keeps what the owner holds bounded, and
// an event that dies before its subscribers leaves them nothing to remove.
class OwnedSubscriptionTest : public assettest::AssetTest {};

TEST_F(OwnedSubscriptionTest, RemovedByHandOrWithTheirEventTheyLeaveNothingBehind) {
    Node* n = Node::Create("Holder");
    auto* c = n->AddComponent<Chatter>();
    for (int i = 0; i < 100; ++i) {
        const EventHandle h = AppWide::OnSpeak.Add(c, [](int) {});
        EXPECT_TRUE(AppWide::OnSpeak.Remove(h));
    }
    EXPECT_LE(c->HeldSubscriptionCount(), 3u) << "Awake's two and the last one";
    {
        Event<int> shortLived;
        shortLived.Add(c, [](int) {});
    }
    Destroy(n);
    world.Step();
    EXPECT_EQ(AppWide::OnSpeak.Count(), 0u);
    EXPECT_EQ(AppWide::OnLevel.Count(), 0u);
}

}  // namespace
