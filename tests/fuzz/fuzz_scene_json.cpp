// Feeds arbitrary bytes to the scene and template reader, and builds whatever it accepts into a
// world with a component that has every kind of field. A rejected file must throw AssetError and
// leave the world exactly as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/ContentRoots.h"
#include "engine/assets/SceneLoader.h"
#include "engine/assets/Template.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"

namespace {
using namespace engine;

enum class Kind { A, B };

// The elements of the items array. It holds references both directly and in a nested array, so a
// file can carry references two array levels deep, at items[i].more[j].
struct Item {
    std::string name;
    Vec3 at;
    Ref<Node> node;
    std::vector<Ref<Node>> more;
    static void Describe(Fields<Item>& f) {
        f.Field("name", &Item::name).Field("at", &Item::at).Field("node", &Item::node).Field("more", &Item::more);
    }
};

// Gives the reader a target for each shape of value: scalars, vectors, enums, an optional, nested
// arrays, described structs, references and a raw pointer. A new kind of field is fuzzed only once
// it is both a member here and listed in Describe.
class Everything : public Component {
public:
    bool b = false;
    int i = 0;
    uint8_t u8 = 0;
    int64_t i64 = 0;
    float f = 0;
    double d = 0;
    std::string s;
    Vec2 v2;
    Vec3 v3;
    Vec4 v4;
    Quat q;
    Color c;
    Kind k = Kind::A;
    std::vector<Kind> ks;
    std::optional<int> oi;
    std::vector<std::vector<float>> grid;
    std::vector<Item> items;
    Ref<Node> node;
    Node* raw = nullptr;
    Ref<Everything> peer;
    TemplateHandle templ;
    static void Describe(Fields<Everything>& fs) {
        fs.Field("b", &Everything::b).Field("i", &Everything::i).Field("u8", &Everything::u8)
            .Field("i64", &Everything::i64).Field("f", &Everything::f).Field("d", &Everything::d)
            .Field("s", &Everything::s).Field("v2", &Everything::v2).Field("v3", &Everything::v3)
            .Field("v4", &Everything::v4).Field("q", &Everything::q).Field("c", &Everything::c)
            .Field("k", &Everything::k, {{"A", Kind::A}, {"B", Kind::B}})
            .Field("ks", &Everything::ks, {{"A", Kind::A}, {"B", Kind::B}})
            .Field("oi", &Everything::oi).Field("grid", &Everything::grid)
            .Field("items", &Everything::items).Field("node", &Everything::node)
            .Field("raw", &Everything::raw).Field("peer", &Everything::peer)
            .Field("templ", &Everything::templ)
            .Custom("custom", [](Everything& e, const FieldValue& v) { e.f = v.As<float>(); });
    }
};
ENGINE_REGISTER_COMPONENT(Everything);

// Aborts instead of using assert, so the check still holds in builds that define NDEBUG.
void Check(bool ok) {
    if (!ok) std::abort();
}

// Takes the root count and live object count before the build and compares them only when
// AssetError is caught, since a successful build may add objects. Any other exception type passes
// through and ends the run.
template <class Build>
void TryBuild(World& world, Build build) {
    const int roots = world.rootCount();
    const size_t live = Object::LiveCount();
    try {
        build();
    } catch (const AssetError&) {
        Check(world.rootCount() == roots);
        Check(Object::LiveCount() == live);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The comma expression makes SetRoots run once per process, when the first input arrives.
    static const bool rooted = (ContentRoots::SetRoots({"/nonexistent-fuzz-content"}), true);
    (void)rooted;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    World world;
    // Created before TryBuild takes its counts, so the holder is part of the baseline and does not
    // look like a leak.
    Node* holder = Node::Create("Holder");
    try {
        auto t = Template::Parse(text, "fuzz.json");
        TryBuild(world, [&] { Instantiate(*t, holder, {}, Quat{}, Vec3::One()); });
        TryBuild(world, [&] {
            InstantiateParams p;
            p.worldSpace = true;
            Instantiate(*t, p);
        });
    } catch (const AssetError&) {
    }
    // Reads the same bytes again as a scene, in its own try block, so text rejected as a template
    // still gets here.
    try {
        auto s = Scene::Parse(text, "fuzz.json");
        TryBuild(world, [&] { SceneLoader::Build(*s); });
    } catch (const AssetError&) {
    }
    // Steps whatever the builds left in the world, outside any try block, so an exception here
    // ends the run.
    world.Step();
    return 0;
}
