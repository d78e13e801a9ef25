/*
 * Supplies the asset tests with a fixture, a small text asset kind and probe components. The
 * loader fills a probe through its Describe table, which ties JSON keys to members, and the
 * probe's Awake then records what it could see at that moment. The wake log, the decode counter
 * and the thread id are static, so all instances share them; the fixture's SetUp stores the thread
 * id and empties the log before the base SetUp runs.
 */
#pragma once
// A world, a content root of our own in a temp folder, and components with every kind of field.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/ContentRoots.h"
#include "engine/assets/Template.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "support/ContentTest.h"
#include "support/TestSupport.h"

namespace assettest {

using namespace engine;

// A trivial asset kind: a ".txt" file's text. Records the thread that decoded it.
struct TextAsset {
    std::string text;
    // Atomic because decode may run on a worker thread. SetUp leaves it alone, so it adds up over
    // the tests of one process.
    static inline std::atomic<int> decodedOffMainThread{0};
    static inline std::thread::id mainThread;
    static Assets::Kind<TextAsset> AssetKind() {
        Assets::Kind<TextAsset> k;
        k.name = "text";
        k.extensions = {".txt"};
        k.decode = [](const AssetSource& s) {
            // Compares with the id stored by AssetTest::SetUp, so a decode before that would be
            // counted as off the main thread.
            if (std::this_thread::get_id() != mainThread) ++decodedOffMainThread;
            std::ifstream in(s.file);
            std::string t((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test: "BADLY" is refused, "not BAD" is decoded.
            if (t.rfind("BAD", 0) == 0) throw AssetError(s.displayName, "refused by the test loader");
            return std::make_shared<const TextAsset>(TextAsset{t});
        };
        return k;
    }
};

// The gap between the values tells a number from a list position: 7 in a file means Angry, though
// Angry is the second name.
enum class Mood { Calm = 0, Angry = 7 };

struct Waypoint {
    std::string label;
    Vec3 at;
    Ref<Node> marker;
    // Lets a list of waypoints be read element by element, with the same kind of table as a
    // component.
    static void Describe(Fields<Waypoint>& f) {
        f.Field("label", &Waypoint::label).Field("at", &Waypoint::at).Field("marker", &Waypoint::marker);
    }
};

// Every field kind, and what it saw when it woke.
class FieldProbe : public Component {
public:
    bool flag = false;
    int count = -1;
    uint8_t small = 0;
    float speed = 0;
    double precise = 0;
    std::string text;
    Vec2 v2;
    Vec3 v3;
    Vec4 v4;
    Quat turn;
    Color tint;
    Mood mood = Mood::Calm;
    std::vector<Mood> moods;
    std::vector<int> numbers;
    std::optional<float> maybe;
    std::vector<Waypoint> waypoints;
    Ref<Node> target;
    // Unlike a Ref, a plain pointer does not turn null when its node is destroyed.
    Node* rawTarget = nullptr;
    Ref<FieldProbe> peer;
    TemplateHandle spawn;
    AssetRef<TextAsset> note;
    float custom = 0;

    // What Awake saw: references must already be resolved.
    std::string awakeTarget = "<not awake>";
    bool awakeSawWholeTree = false;
    static inline std::vector<std::string> awakeOrder;

    static void Describe(Fields<FieldProbe>& f) {
        f.Field("flag", &FieldProbe::flag)
            .Field("count", &FieldProbe::count)
            .Field("small", &FieldProbe::small)
            .Field("speed", &FieldProbe::speed)
            .Field("precise", &FieldProbe::precise)
            .Field("text", &FieldProbe::text)
            .Field("v2", &FieldProbe::v2)
            .Field("v3", &FieldProbe::v3)
            .Field("v4", &FieldProbe::v4)
            .Field("turn", &FieldProbe::turn)
            .Field("tint", &FieldProbe::tint)
            .Field("mood", &FieldProbe::mood, {{"Calm", Mood::Calm}, {"Angry", Mood::Angry}})
            .Field("moods", &FieldProbe::moods, {{"Calm", Mood::Calm}, {"Angry", Mood::Angry}})
            .Field("numbers", &FieldProbe::numbers)
            .Field("maybe", &FieldProbe::maybe)
            .Field("waypoints", &FieldProbe::waypoints)
            .Field("target", &FieldProbe::target)
            .Field("rawTarget", &FieldProbe::rawTarget)
            .Field("peer", &FieldProbe::peer)
            .Field("spawn", &FieldProbe::spawn)
            .Field("note", &FieldProbe::note)
            .Custom("doubled", [](FieldProbe& p, const FieldValue& v) {
                // Runs code instead of storing a member directly: "doubled": 4 leaves 8 in custom.
                p.custom = v.As<float>() * 2.0f;
            });
    }

protected:
    void Awake() override {
        // Three outcomes can be told apart: the target's name, "null" for no target, and the
        // initial text when Awake never ran.
        awakeTarget = target ? target->name() : "null";
        awakeOrder.push_back(node()->Path());
        awakeSawWholeTree = node()->root()->Find("Leaf") || node()->root()->childCount() > 0;
    }
};

// A derived class without its own Describe takes the base's fields; one with its own adds to them.
class DerivedProbe : public FieldProbe {};
class ExtendedProbe : public FieldProbe {
public:
    int extra = 0;
    static void Describe(Fields<ExtendedProbe>& f) {
        // Include brings in the base's keys, so a file can set both "tint" and "extra" on this
        // type.
        f.Include<FieldProbe>().Field("extra", &ExtendedProbe::extra);
    }
};

class AssetTest : public testsupport::ContentTest {
protected:
    void SetUp() override {
        TextAsset::mainThread = std::this_thread::get_id();
        FieldProbe::awakeOrder.clear();
        ContentTest::SetUp();
    }
};

}  // namespace assettest
