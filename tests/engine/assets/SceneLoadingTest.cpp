/*
 * Writes scene and template JSON into the test's content root, loads it, and checks the resulting
 * nodes, fields, wake order and errors. Good files are read back by node path from the world. Bad
 * files must throw an AssetError and leave the counts of roots and live objects as they were. The
 * later tests also cover what Single mode does to the nodes already in the world, and when.
 */
#include <cmath>

#include "AssetTestSupport.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/Object.h"

using namespace assettest;

namespace {

// An absolute tolerance. Near 90 a float's steps are about 0.000008, so this leaves room for the
// rounding of angles that pass through a quaternion.
constexpr float EPS = 1e-4f;

void ExpectNear(Vec3 a, Vec3 b) {
    EXPECT_NEAR(a.x, b.x, EPS);
    EXPECT_NEAR(a.y, b.y, EPS);
    EXPECT_NEAR(a.z, b.z, EPS);
}

// Several values are short or loose on purpose of the checks below: two numbers for a scale or a
// Vec3, a bare number for a rotation, 3.0 for an int, and 7 for an enum. The references also take
// different forms: from the scene's top level, with a leading slash, and to a node that appears
// later in the file.
const char* GAME_SCENE = R"({
  "nodes": [
    { "name": "Game", "position": [1, 2, 3], "rotation": [0, 0, 90], "scale": [2, 2],
      "components": [ { "type": "FieldProbe",
          "flag": true, "count": -12, "small": 200, "speed": 1.5, "precise": 0.125,
          "text": "hello", "v2": [1, 2], "v3": [3, 4], "v4": [1, 2, 3, 4], "turn": 45,
          "tint": "#FF000080", "mood": "Angry", "moods": ["Calm", "Angry", 7],
          "numbers": [1, 2, 3.0], "maybe": 2.5, "doubled": 4,
          "waypoints": [ { "label": "start", "at": [1, 1, 1], "marker": "Game/Canvas" },
                         { "label": "end" } ],
          "target": "Game/Canvas/Leaf", "rawTarget": "/Other", "peer": "Other",
          "spawn": "templates/Spawn", "note": "notes/hello" } ],
      "children": [
        { "name": "Canvas", "active": false,
          "children": [ { "name": "Leaf", "position": [5, 0], "components": [
              { "type": "DerivedProbe", "enabled": false, "target": "Game" } ] } ] } ] },
    { "name": "Other", "components": [ { "type": "ExtendedProbe", "extra": 9, "tint": [0, 1, 0] } ] }
  ]
})";

}  // namespace

TEST_F(AssetTest, SceneBuildsNodesTransformsComponentsAndFields) {
    // The scene's "note" field refers to a TextAsset, so the kind is registered before the load
    // that has to find it.
    Assets::RegisterKind(TextAsset::AssetKind());
    Write("scenes/Game.json", GAME_SCENE);
    // This file and the note below must exist before the load, because a reference to an asset
    // that cannot be loaded makes the whole scene fail.
    Write("templates/Spawn.json", R"({"name": "Spawned"})");
    Write("notes/hello.txt", "hi there");

    auto roots = SceneLoader::Load("scenes/Game");
    ASSERT_EQ(roots.size(), 2u);
    Node* game = world.FindNode("Game");
    Node* other = world.FindNode("Other");
    // Stops the test here if a node is missing, since the lines below dereference both.
    ASSERT_TRUE(game && other);
    // Roots come back in the order the file lists them.
    EXPECT_EQ(roots[0], game);

    // Transforms
    ExpectNear(game->localPosition(), {1, 2, 3});
    ExpectNear(game->localEulerAngles(), {0, 0, 90});
    // A scale given as two numbers gets 1 for z, not 0, which would flatten the node.
    ExpectNear(game->localScale(), {2, 2, 1});
    Node* canvas = game->Find("Canvas");
    Node* leaf = game->Find("Canvas/Leaf");
    ASSERT_TRUE(canvas && leaf);
    EXPECT_FALSE(canvas->activeSelf());
    // activeSelf is the node's own flag, so Leaf stays true beneath the inactive Canvas.
    EXPECT_TRUE(leaf->activeSelf());
    // A position given as two numbers gets 0 for z.
    ExpectNear(leaf->localPosition(), {5, 0, 0});

    // Fields of every kind
    auto* p = game->GetComponent<FieldProbe>();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->flag);
    EXPECT_EQ(p->count, -12);
    EXPECT_EQ(p->small, 200);
    EXPECT_FLOAT_EQ(p->speed, 1.5f);
    EXPECT_DOUBLE_EQ(p->precise, 0.125);
    EXPECT_EQ(p->text, "hello");
    EXPECT_EQ(p->v2, (Vec2{1, 2}));
    EXPECT_EQ(p->v3, (Vec3{3, 4, 0}));
    EXPECT_EQ(p->v4, (Vec4{1, 2, 3, 4}));
    // A bare number for a rotation is an angle in degrees about z.
    EXPECT_NEAR(p->turn.EulerAngles().z, 45.0f, EPS);
    // The last hex pair is alpha: 80 in hex is 128.
    EXPECT_EQ(p->tint, Color::FromBytes(255, 0, 0, 128));
    EXPECT_EQ(p->mood, Mood::Angry);
    // The third entry is the number 7 in the file, taken as the value of Angry; the other two are
    // given by name.
    EXPECT_EQ(p->moods, (std::vector<Mood>{Mood::Calm, Mood::Angry, Mood::Angry}));
    EXPECT_EQ(p->numbers, (std::vector<int>{1, 2, 3}));
    ASSERT_TRUE(p->maybe.has_value());
    EXPECT_FLOAT_EQ(*p->maybe, 2.5f);
    // The custom setter doubles the 4 in the file.
    EXPECT_FLOAT_EQ(p->custom, 8.0f);
    ASSERT_EQ(p->waypoints.size(), 2u);
    EXPECT_EQ(p->waypoints[0].label, "start");
    // A reference inside a list element is resolved too, not just those held directly by the
    // component.
    EXPECT_EQ(p->waypoints[0].marker.get(), canvas);
    // The second waypoint leaves its marker out, which is no error and gives null.
    EXPECT_EQ(p->waypoints[1].marker, nullptr);

    // References: relative to the scene, absolute, to a component; inactive nodes are found too
    EXPECT_EQ(p->target.get(), leaf);
    EXPECT_EQ(p->rawTarget, other);
    // The field asks for a FieldProbe and the node holds an ExtendedProbe, so the lookup accepts a
    // derived type.
    EXPECT_EQ(p->peer.get(), other->GetComponent<ExtendedProbe>());
    ASSERT_TRUE(p->spawn);
    EXPECT_EQ(p->spawn->name(), "Spawned");
    ASSERT_TRUE(p->note.isLoaded());
    EXPECT_EQ(p->note->text, "hi there");

    // Base-class fields through Include, and through inheritance without a Describe
    auto* ext = other->GetComponent<ExtendedProbe>();
    EXPECT_EQ(ext->extra, 9);
    // A colour given as three numbers gets alpha 1.
    EXPECT_EQ(ext->tint, (Color{0, 1, 0, 1}));
    auto* derived = leaf->GetComponent<DerivedProbe>();
    ASSERT_NE(derived, nullptr);
    // The "enabled" key belongs to components in general; no Describe above lists it.
    EXPECT_FALSE(derived->enabled());
    EXPECT_EQ(derived->target.get(), game);
}

TEST_F(AssetTest, ComponentsWakeOnlyAfterTheWholeTreeIsWired) {
    Write("scenes/Wake.json", R"({"nodes": [
        {"name": "A", "components": [{"type": "FieldProbe", "target": "B/Late"}]},
        {"name": "B", "children": [{"name": "Late", "components": [{"type": "FieldProbe"}]},
                                  {"name": "Sleeper", "active": false,
                                   "components": [{"type": "FieldProbe"}]}]}]})");
    // Every FieldProbe whose Awake runs here adds its path to awakeOrder, which SetUp emptied.
    SceneLoader::Load("scenes/Wake");
    auto* a = world.FindNode("A")->GetComponent<FieldProbe>();
    // A's reference names a node made after A; it is resolved before A wakes
    EXPECT_EQ(a->awakeTarget, "Late");
    // The wake order follows the file. Sleeper is missing because its node is inactive, so its
    // Awake has not run.
    EXPECT_EQ(FieldProbe::awakeOrder, (std::vector<std::string>{"A", "B/Late"}));
    EXPECT_FALSE(world.FindNode("B/Sleeper")->GetComponent<FieldProbe>()->IsAwake());
}

TEST_F(AssetTest, TemplateInstancesResolveReferencesInsideThemselves) {
    Write("templates/Face.json", R"({"name": "Face", "rotation": [0, 0, 30], "scale": 3,
        "components": [{"type": "FieldProbe", "target": "Body/Mouth", "peer": "."}],
        "children": [{"name": "Body", "children": [{"name": "Mouth"}]}]})");
    auto face = Assets::Load<Template>("templates/Face").get();
    ASSERT_TRUE(face);
    EXPECT_EQ(face->name(), "Face");
    Node* parent = Node::Create("Parent");
    // Moves the parent away from the origin so that local and world positions differ below: a
    // mix-up of the two would be off by 10 in x.
    parent->SetLocalPosition({10, 0, 0});

    // The place passed here replaces the template's own: rotation 90 instead of 30 and scale 2
    // instead of 3.
    Node* a = Instantiate(*face, parent, {1, 0, 0}, Quat::Euler(0, 0, 90), {2, 2, 2});
    InstantiateParams world_;
    world_.parent = parent;
    // Makes the position below a world value. With the parent at x = 10, unrotated and unscaled, b
    // ends up at local (-10, 5, 0).
    world_.worldSpace = true;
    world_.position = Vec3{0, 5, 0};
    Node* b = Instantiate(*face, world_);

    ASSERT_EQ(a->parent(), parent);
    ExpectNear(a->localPosition(), {1, 0, 0});
    ExpectNear(a->localEulerAngles(), {0, 0, 90});
    ExpectNear(a->localScale(), {2, 2, 2});
    ExpectNear(b->position(), {0, 5, 0});
    EXPECT_NEAR(b->rotation().EulerAngles().z, 30.0f, EPS);  // the template's, as a world value
    // No scale was set in the parameters, so the template's 3 stays; a single number stands for
    // all three axes.
    ExpectNear(b->localScale(), {3, 3, 3});

    // Each instance points at its own nodes
    EXPECT_EQ(a->GetComponent<FieldProbe>()->target.get(), a->Find("Body/Mouth"));
    // Compared with b's own Mouth: both instances come from one template, so a pointer shared
    // between them would fail here or in the check on a.
    EXPECT_EQ(b->GetComponent<FieldProbe>()->target.get(), b->Find("Body/Mouth"));
    // "." names the template's own root, so the peer is the FieldProbe on that same node, here the
    // component itself.
    EXPECT_EQ(a->GetComponent<FieldProbe>()->peer.get(), a->GetComponent<FieldProbe>());
    EXPECT_TRUE(a->GetComponent<FieldProbe>()->IsAwake());
}

// A scene made of screens kept one per template file: each included tree resolves its own
// relative references below its root, the scene's references reach into it, and the including
// node's name, flag and place win over the template root's.
TEST_F(AssetTest, ScenesIncludeTemplatesWhoseReferencesStayInsideThem) {
    // The root's name, position and active flag are set so that the scene can override them or
    // leave them. "Body/Mouth" starts at this root, while "/Game/Other" starts at the top of the
    // world.
    Write("templates/screens/Face.json", R"({"name": "Face", "position": [7, 7], "active": true,
        "components": [{"type": "FieldProbe", "target": "Body/Mouth", "peer": ".",
                        "rawTarget": "/Game/Other"}],
        "children": [{"name": "Body", "children": [{"name": "Mouth"}]},
                     {"name": "Nested", "template": "templates/screens/Eye"}]})");
    // Included by Face under the name Nested, so its "Pupil" must be found two includes deep.
    Write("templates/screens/Eye.json", R"({"name": "Eye", "children": [{"name": "Pupil"}],
        "components": [{"type": "FieldProbe", "target": "Pupil"}]})");
    // Left sets a place and Right sets the active flag, so each leaves the other's setting to the
    // template. Game's target goes through Left into the included tree and uses the including
    // node's name.
    Write("scenes/Faces.json", R"({"nodes": [
        {"name": "Game", "components": [{"type": "FieldProbe", "target": "Game/Left/Body/Mouth"}],
         "children": [
            {"name": "Left", "template": "templates/screens/Face", "position": [1, 2]},
            {"name": "Right", "template": "templates/screens/Face", "active": false},
            {"name": "Other"}]}]})");

    SceneLoader::Load("scenes/Faces");
    Node* left = world.FindNode("Game/Left");
    Node* right = world.FindNode("Game/Right");
    ASSERT_TRUE(left && right);
    // The template root's name, Face, gives way to Left and Right, so no path with Face exists.
    EXPECT_FALSE(world.FindNode("Game/Face"));
    ExpectNear(left->localPosition(), {1, 2, 0});
    ExpectNear(right->localPosition(), {7, 7, 0});  // the template's own
    EXPECT_TRUE(left->activeSelf());
    // The scene's false wins over the template's true.
    EXPECT_FALSE(right->activeSelf());

    auto* l = left->GetComponent<FieldProbe>();
    auto* r = right->GetComponent<FieldProbe>();
    ASSERT_TRUE(l && r);
    EXPECT_EQ(l->target.get(), left->Find("Body/Mouth"));
    // Left and Right share one template file, and each resolves its target below its own root.
    EXPECT_EQ(r->target.get(), right->Find("Body/Mouth"));
    EXPECT_EQ(l->peer.get(), l);
    // The leading slash lets a template's reference reach a node outside the included tree, even
    // one listed after it.
    EXPECT_EQ(l->rawTarget, world.FindNode("Game/Other"));
    // Resolved from Nested, the root of the inner template; Left has no Pupil directly below it.
    EXPECT_EQ(left->Find("Nested")->GetComponent<FieldProbe>()->target.get(),
              left->Find("Nested/Pupil"));
    EXPECT_EQ(world.FindNode("Game")->GetComponent<FieldProbe>()->target.get(),
              left->Find("Body/Mouth"));
}

// A broken include names the file where the fault is, and builds nothing.
TEST_F(AssetTest, BadIncludesNameTheirFileAndLeaveTheWorldUnchanged) {
    struct Case {
        const char* what;
        const char* scene;
        const char* templ;  // templates/T.json, or null
        const char* file;   // expected in the message
        const char* problem;
    };
    // The expected file depends on where the fault lies. A missing template is blamed on the scene
    // that names it; a bad field, broken JSON or a loop inside T is blamed on T. In the
    // outside-reference case the scene does have a node B, but a relative path in T is looked up
    // only below T's root.
    const Case cases[] = {
        {"missing template", R"({"nodes": [{"name": "A", "template": "templates/Gone"}]})", nullptr,
         "scenes/Inc.json", "no template at 'templates/Gone'"},
        {"not a path", R"({"nodes": [{"name": "A", "template": 3}]})", nullptr, "scenes/Inc.json",
         "resource path"},
        {"components beside it", R"({"nodes": [{"name": "A", "template": "templates/T",
            "components": []}]})",
         R"({"name": "T"})", "scenes/Inc.json", "takes only"},
        {"includes itself", R"({"nodes": [{"name": "A", "template": "templates/T"}]})",
         R"({"name": "T", "children": [{"name": "Again", "template": "templates/T"}]})",
         "templates/T.json", "includes itself"},
        {"bad field inside", R"({"nodes": [{"name": "A", "template": "templates/T"}]})",
         R"({"name": "T", "components": [{"type": "FieldProbe", "count": 1.5}]})",
         "templates/T.json", "whole number"},
        {"reference outside the template", R"({"nodes": [{"name": "A",
            "template": "templates/T"}, {"name": "B"}]})",
         R"({"name": "T", "components": [{"type": "FieldProbe", "target": "B"}]})",
         "templates/T.json", "no node at 'B'"},
        {"bad JSON inside", R"({"nodes": [{"name": "A", "template": "templates/T"}]})",
         R"({"name": )", "templates/T.json", "not valid JSON"},
    };
    // Taken once, before the loop: a failed load may leave nothing behind, so the same counts hold
    // after each case.
    const int roots = world.rootCount();
    const size_t live = Object::LiveCount();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Write("scenes/Inc.json", c.scene);
        // Cases without a template write nothing here; their scenes do not refer to templates/T.
        if (c.templ) Write("templates/T.json", c.templ);
        // The same two file names are rewritten for each case, so a cached result from the
        // previous one must not be used.
        Assets::Clear();
        try {
            SceneLoader::Load("scenes/Inc");
            // Reached when Load returns without throwing. It records the failure and lets the
            // remaining cases run.
            ADD_FAILURE() << "no error";
        } catch (const AssetError& e) {
            const std::string msg = e.what();
            // Stricter than finding the name somewhere: the message has to begin with the faulty
            // file.
            EXPECT_EQ(msg.rfind(c.file, 0), 0u) << msg;
            EXPECT_NE(msg.find(c.problem), std::string::npos) << msg;
        }
        EXPECT_EQ(world.rootCount(), roots);
        // Catches objects that were built and never attached to the world, which the root count
        // would miss.
        EXPECT_EQ(Object::LiveCount(), live);
    }
}

TEST_F(AssetTest, SingleModeReplacesTheScenesTopLevelNodesAtTheEndOfTheFrame) {
    Node* old = Node::Create("Splash");
    Write("scenes/Next.json", R"({"name": "Next"})");
    // A Ref reads as false once its node is destroyed, so it can be tested after the step where a
    // plain pointer would dangle.
    Ref<Node> oldRef = old;
    SceneLoader::Load("scenes/Next", SceneLoader::Mode::Single);
    EXPECT_TRUE(oldRef);  // deferred, like every destruction
    world.Step();
    EXPECT_FALSE(oldRef);
    // One root left shows both halves: Splash is gone and the new scene was not removed along with
    // it.
    ASSERT_EQ(world.rootCount(), 1);
    EXPECT_EQ(world.GetRoot(0)->name(), "Next");  // a one-node file works as a scene too
}

namespace {
// Records what the world looks like to a scene's creation hooks.
class SceneWatcher : public Component {
public:
    // Static, so the old and the new scene's watchers write to one list and their order can be
    // compared.
    static inline std::vector<std::string> log;
    static inline std::vector<std::string> rootsAtAwake;
    // Only compared with another pointer, never dereferenced.
    static inline Node* foundAtAwake = nullptr;

protected:
    void Awake() override {
        log.push_back("awake " + std::to_string(id()));
        // Keeps just the view of the latest Awake, so after the second load it describes the new
        // scene's creation.
        rootsAtAwake.clear();
        for (int i = 0; i < node()->world()->rootCount(); ++i)
            rootsAtAwake.push_back(node()->world()->GetRoot(i)->name());
        foundAtAwake = node()->world()->FindNode("Scenes");
    }
    // The id tells the two watchers apart, since both come from the same file and have the same
    // node name.
    void OnDisable() override { log.push_back("disable " + std::to_string(id())); }
};
ENGINE_REGISTER_COMPONENT(SceneWatcher);
}  // namespace

// The old scene is out of sight, and asleep, before the new one's creation hooks run; what is
// kept across loads stays in sight.
TEST_F(AssetTest, SingleModeHidesTheOldSceneFromTheNewOnesCreation) {
    Write("scenes/Level.json", R"({"nodes": [{"name": "Scenes",
        "components": [{"type": "SceneWatcher"}]}, {"name": "Other"}]})");
    // Both ways of loading must give the same log and the same view; they differ only in when the
    // frame ends.
    for (const bool async : {false, true}) {
        SCOPED_TRACE(async ? "async" : "now");
        world.Step();  // what the previous round destroyed is gone
        while (world.rootCount() > 0) world.DestroyImmediate(world.GetRoot(0));
        // Emptied after the leftover nodes are destroyed, so no line from their removal gets into
        // this round's log.
        SceneWatcher::log.clear();
        Node* keeper = Node::Create("Keeper");
        // Exempts Keeper from the Single load below, which is why it comes first in the expected
        // roots.
        SceneLoader::DontDestroyOnLoad(keeper);
        const Node* oldScenes = SceneLoader::Load("scenes/Level").front();
        const std::string oldId = std::to_string(oldScenes->GetComponent<SceneWatcher>()->id());
        // The cast is needed because a Ref<Node> is made from a non-const pointer.
        const Ref<Node> oldRef = const_cast<Node*>(oldScenes);
        world.Step();

        std::vector<Node*> roots;
        if (async) {
            auto op = SceneLoader::LoadAsync("scenes/Level", SceneLoader::Mode::Single);
            // Steps the world until the load reports that it is done, so frames pass here, unlike
            // in the direct load.
            ASSERT_TRUE(StepUntil([&] { return op.isDone(); }));
            EXPECT_FALSE(op.failed()) << op.error();
            roots = op.roots();
        } else {
            roots = SceneLoader::Load("scenes/Level", SceneLoader::Mode::Single);
        }
        ASSERT_EQ(roots.size(), 2u);
        // Both scenes have a root named Scenes, and the old one still exists at this point; a find
        // must return the new one.
        EXPECT_EQ(SceneWatcher::foundAtAwake, roots[0]) << "a find by name saw the old node";
        EXPECT_EQ(SceneWatcher::rootsAtAwake,
                  (std::vector<std::string>{"Keeper", "Scenes", "Other"}));
        const std::string newId = std::to_string(roots[0]->GetComponent<SceneWatcher>()->id());
        // The old watcher's disable has to come before the new one's awake. Any other order would
        // mean both scenes were awake together.
        EXPECT_EQ(SceneWatcher::log, (std::vector<std::string>{"awake " + oldId, "disable " + oldId,
                                                               "awake " + newId}));
        if (!async) world.Step();  // the async load's frame has ended already
        EXPECT_FALSE(oldRef) << "destroyed at the end of the frame";
        // Keeper plus the new scene's two roots.
        EXPECT_EQ(world.rootCount(), 3);
        EXPECT_TRUE(keeper->activeInHierarchy());
    }
}

// Every bad input gives an AssetError naming the file, the node and the field, and leaves the
// world exactly as it was (no node, no component left behind).
TEST_F(AssetTest, BadFilesAreReportedWithTheirPlaceAndLeaveTheWorldUnchanged) {
    struct Case {
        const char* what;
        const char* json;
        const char* node;   // expected in the message ("" for file-level errors)
        const char* field;  // expected in the message
        const char* problem;
    };
    // Node paths use slashes and list positions count from 0, so waypoints[1].at is the second
    // waypoint. 300 is out of range for "small" because a uint8_t ends at 255. A name with a slash
    // would make paths ambiguous, so that case is reported by its place in the file,
    // nodes[0].name.
    const Case cases[] = {
        {"malformed JSON", R"({"nodes": [ {"name": "A",, } ]})", "", "", "not valid JSON"},
        {"truncated", R"({"nodes": [)", "", "", "not valid JSON"},
        {"unknown type", R"({"nodes": [{"name": "A", "children": [{"name": "B",
            "components": [{"type": "NoSuchThing"}]}]}]})",
         "A/B", "type", "unknown component type"},
        {"unknown field", R"({"nodes": [{"name": "A", "components": [{"type": "FieldProbe",
            "sped": 1}]}]})",
         "A", "sped", "no such field"},
        {"bad colour", R"({"nodes": [{"name": "A", "children": [{"name": "C", "components": [
            {"type": "FieldProbe", "tint": "#GG0000"}]}]}]})",
         "A/C", "tint", "colour"},
        {"bad enum", R"({"nodes": [{"name": "A", "components": [{"type": "FieldProbe",
            "mood": "Sleepy"}]}]})",
         "A", "mood", "Calm, Angry"},
        {"bad nested field", R"({"nodes": [{"name": "A", "components": [{"type": "FieldProbe",
            "waypoints": [{"label": "x"}, {"at": "up"}]}]}]})",
         "A", "waypoints[1].at", "[x, y]"},
        {"out of range", R"({"nodes": [{"name": "A", "components": [{"type": "FieldProbe",
            "small": 300}]}]})",
         "A", "small", "out of range"},
        {"not whole", R"({"nodes": [{"name": "A", "components": [{"type": "FieldProbe",
            "count": 1.5}]}]})",
         "A", "count", "whole number"},
        {"missing node", R"({"nodes": [{"name": "A", "children": [{"name": "B"}], "components": [
            {"type": "FieldProbe", "target": "A/Nope"}]}]})",
         "A", "target", "no node at 'A/Nope'"},
        {"missing component", R"({"nodes": [{"name": "A", "children": [{"name": "B"}],
            "components": [{"type": "FieldProbe", "peer": "A/B"}]}]})",
         "A", "peer", "no component"},
        {"missing asset", R"({"nodes": [{"name": "A", "components": [{"type": "FieldProbe",
            "spawn": "templates/Gone"}]}]})",
         "A", "spawn", "cannot load 'templates/Gone'"},
        {"unknown node key", R"({"nodes": [{"name": "A", "colour": 1}]})", "A", "colour",
         "unknown node key"},
        {"bad position", R"({"nodes": [{"name": "A", "position": [1]}]})", "A", "position",
         "[x, y]"},
        {"slash in name", R"({"nodes": [{"name": "A/B"}]})", "", "nodes[0].name", "'/'"},
        {"node not object", R"({"nodes": [{"name": "A", "children": [3]}]})", "A", "children[0]",
         "node object"},
        {"enabled not bool", R"({"nodes": [{"name": "A", "components": [{"type": "FieldProbe",
            "enabled": 1}]}]})",
         "A", "enabled", "true or false"},
    };
    // Gives the world something to lose: a loader that cleaned up too much after an error would
    // lower the counts and fail as well.
    Node::Create("Existing")->AddComponent<FieldProbe>();
    const int roots = world.rootCount();
    const size_t live = Object::LiveCount();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Write("scenes/Bad.json", c.json);
        Assets::Clear();  // parse the new text
        try {
            SceneLoader::Load("scenes/Bad");
            ADD_FAILURE() << "no error";
        } catch (const AssetError& e) {
            const std::string msg = e.what();
            // The file name may stand anywhere in the message here, whereas the include test wants
            // it at the start.
            EXPECT_NE(msg.find("scenes/Bad.json"), std::string::npos) << msg;
            if (*c.node) {
                EXPECT_NE(msg.find(std::string("node '") + c.node + "'"), std::string::npos) << msg;
            }
            if (*c.field) {
                // The field has to match exactly, including the list index, while the other checks
                // look for a part of the message.
                EXPECT_EQ(e.field(), c.field) << msg;
            }
            EXPECT_NE(msg.find(c.problem), std::string::npos) << msg;
        }
        EXPECT_EQ(world.rootCount(), roots);
        EXPECT_EQ(Object::LiveCount(), live);
    }
    // Destruction can wait for the end of the frame, so the count is checked again after a step;
    // Existing must survive it.
    world.Step();
    EXPECT_EQ(world.rootCount(), roots);
}

TEST_F(AssetTest, MissingFilesAndMisuseAreErrorsNotCrashes) {
    try {
        SceneLoader::Load("scenes/Nowhere");
        ADD_FAILURE() << "no error";
    } catch (const AssetError& e) {
        // The message gives the file with its extension, though the caller passed the path without
        // one.
        EXPECT_NE(std::string(e.what()).find("scenes/Nowhere.json"), std::string::npos) << e.what();
    }
    // A template's "." has no meaning in a scene
    Write("scenes/Dot.json", R"({"nodes": [{"name": "A", "components": [{"type": "FieldProbe",
        "target": "."}]}]})");
    EXPECT_THROW(SceneLoader::Load("scenes/Dot"), AssetError);
    // The Dot scene names a valid node, but its reference fails, so that node must not remain.
    EXPECT_EQ(world.rootCount(), 0);
}

// The text is well formed, so depth is the only ground for refusing it. A reader that recursed
// without a limit could run out of stack here instead of throwing.
TEST_F(AssetTest, DeeplyNestedFilesAreRefusedWithoutExhaustingTheStack) {
    std::string deep;
    // Each round opens an object and a list, so the brackets end up 10000 deep around the
    // innermost object.
    for (int i = 0; i < 5000; ++i) deep += R"({"children": [)";
    deep += "{}";
    for (int i = 0; i < 5000; ++i) deep += "]}";
    EXPECT_THROW(Template::Parse(deep, "deep.json"), AssetError);
}
