/*
 * Holds the table of parts expected of each character and reads the parts of an SVG back out, so
 * that art tests can compare the two. A part is a group with an id that lies outside resource
 * elements such as defs or masks. One recursive walk gathers the parts in document order, and both
 * the lookup by id and the path check build on it. The nodes returned are handles into the
 * caller's document, which must outlive them.
 */
#include "ArtCatalogue.h"

#include <set>
#include <sstream>

namespace arttest {

// Built on the first call and kept for the whole run, so callers may hold the reference.
const std::vector<std::string>& CommonParts() {
    static const std::vector<std::string> parts = {
        "body",    "head",    "eyes_open", "eyes_closed", "mouth_0", "mouth_1",
        "mouth_2", "mouth_3", "mouth_4",   "mouth_5",     "mouth_6", "shadow"};
    return parts;
}

// An empty path list means that only the names matter for that character. A path may begin at a
// common part, as LowBattery's do with body.
const std::vector<CharacterArt>& Characters() {
    static const std::vector<CharacterArt> all = {
        {"Helium",
         {"Tank-balloons", "helium-balloon1", "helium-balloon2", "helium-balloon3",
          "helium-balloon4"},
         {"Tank-balloons/helium-balloon4"}},
        {"Devil", {"horns", "tail"}, {}},
        {"Robot", {"antenna"}, {}},
        {"Alien", {"antennae"}, {}},
        {"DarthVader", {"cape", "plume"}, {}},
        {"Squirrel", {"tail", "acorn"}, {}},
        {"Extraterrestrial", {"helmet"}, {}},
        {"Hamster", {"seed", "cheek_pouches"}, {}},
        {"Duck", {"wing_left", "wing_right"}, {}},
        {"Giant", {}, {}},
        {"Overlord", {"crown", "cape", "sceptre"}, {}},
        {"Zombie", {"arm_left", "arm_right"}, {}},
        {"Monster", {"horns"}, {}},
        {"Ogre", {"club"}, {}},
        {"Backwards",
         {"backwards-head", "backwards-clock", "needle_hour", "needle_minute"},
         {"backwards-head/backwards-clock", "backwards-head/backwards-clock/needle_hour",
          "backwards-head/backwards-clock/needle_minute"}},
        {"Terminator", {}, {}},
        {"SantaClaus", {"hat", "sack"}, {}},
        {"Drunk",
         {"bubbles", "bubble_1", "bubble_2", "bubble_3", "bubble_pop", "bubble_pop_0",
          "bubble_pop_1", "bubble_pop_2", "bubble_pop_3"},
         {"bubbles/bubble_1", "bubble_pop/bubble_pop_3"}},
        {"LowBattery",
         {"charge_indicator", "charge_fill", "charge_0", "charge_1", "charge_2", "charge_3",
          "charge_4", "charge_5"},
         {"body/charge_indicator/charge_0", "body/charge_indicator/charge_5"}},
        {"Death", {"scythe"}, {}},
        {"Rabbit", {"ears", "ear_left", "ear_right", "carrot"}, {}},
        {"RobotMecha", {"core", "shoulders"}, {}},
        {"MonkeyRapper", {"cap", "chain", "microphone"}, {}},
        {"Poop", {"fly", "stink"}, {}},
    };
    return all;
}

std::filesystem::path SourceArtDir() {
    return std::filesystem::path(CHIRP_SOURCE_CONTENT_DIR) / "art";
}

std::filesystem::path SpritesDir() {
    return std::filesystem::path(CHIRP_GENERATED_CONTENT_DIR) / "sprites";
}

namespace {

// What these elements contain is not drawn where it stands, so the walk skips them with everything
// inside.
const std::set<std::string> RESOURCES = {"defs",   "style",  "linearGradient", "radialGradient",
                                         "clipPath", "mask", "pattern", "filter", "symbol",
                                         "marker"};

// A parent is added before its children, and plain groups are walked through: a part b in an
// unnamed group inside part a gives a, then b.
void Collect(pugi::xml_node n, std::vector<pugi::xml_node>& out) {
    for (pugi::xml_node c : n.children()) {
        if (c.type() != pugi::node_element || RESOURCES.count(c.name())) continue;
        if (std::string(c.name()) == "g" && c.attribute("id")) out.push_back(c);
        Collect(c, out);
    }
}

}  // namespace

std::vector<pugi::xml_node> Parts(const pugi::xml_document& doc) {
    std::vector<pugi::xml_node> out;
    Collect(doc.document_element(), out);
    return out;
}

// The first match in document order wins; without one the node is null and tests as false.
pugi::xml_node FindPart(const pugi::xml_document& doc, const std::string& id) {
    for (pugi::xml_node p : Parts(doc))
        if (id == p.attribute("id").value()) return p;
    return {};
}

// Works from the last id upwards, so path must hold at least one id. For
// body/charge_indicator/charge_0 it finds charge_0, then expects charge_indicator and body as the
// next enclosing parts.
bool HasPartPath(const pugi::xml_document& doc, const std::string& path) {
    std::vector<std::string> ids;
    std::stringstream in(path);
    for (std::string s; std::getline(in, s, '/');) ids.push_back(s);
    pugi::xml_node node = FindPart(doc, ids.back());
    // Walk up through the enclosing parts, skipping plain groups in between.
    for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
        if (!node || *it != node.attribute("id").value()) return false;
        pugi::xml_node up = node.parent();
        while (up && !(std::string(up.name()) == "g" && up.attribute("id"))) up = up.parent();
        node = up;
    }
    // A part still enclosing the first id makes this false, so charge_indicator/charge_0 alone
    // fails when body surrounds it.
    return !node;  // the first id is a top-level part
}

}  // namespace arttest
