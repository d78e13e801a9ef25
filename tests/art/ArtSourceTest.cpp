// The authored SVGs: they parse, use the shared canvas, and carry every part the rigs name.
#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "ArtCatalogue.h"

namespace fs = std::filesystem;
using namespace arttest;

namespace {

// Checks the authored SVG files in three passes: general rules over every file in the source art
// folder, then each catalogued character, then a fixed table of prop and UI files with the part
// paths they must hold. Each test parses a file through Load and goes on only if that succeeds.
// Nodes found afterwards are handles into that document, so they are used only while it is in
// scope. Visibility is read through Hidden, and drawing order from a part's position in the list
// Parts returns.
std::vector<fs::path> AllSvgs() {
    std::vector<fs::path> out;
    for (auto& e : fs::recursive_directory_iterator(SourceArtDir()))
        if (e.path().extension() == ".svg") out.push_back(e.path());
    // Directory iteration has no defined order; sorting keeps the order of checks and failures the
    // same from run to run.
    std::sort(out.begin(), out.end());
    return out;
}

::testing::AssertionResult Load(const fs::path& file, pugi::xml_document& doc) {
    pugi::xml_parse_result r = doc.load_file(file.c_str());
    // The result converts to true only for a successful parse, so an unreadable file ends up here
    // as well as malformed XML.
    if (!r) {
        return ::testing::AssertionFailure()
               << file << ": " << r.description() << " at byte " << r.offset;
    }
    return ::testing::AssertionSuccess();
}

// Looks at the node's own display attribute only. pugixml gives an empty string for a missing
// attribute or a null node, so both count as not hidden.
bool Hidden(pugi::xml_node n) { return std::string(n.attribute("display").value()) == "none"; }

}  // namespace

TEST(ArtSvg, EverySvgParsesWithWholeCanvasAndUniqueIds) {
    auto files = AllSvgs();
    // At least 30 files, and fatal, so an empty folder cannot pass by giving the loop nothing to
    // check.
    ASSERT_GE(files.size(), 24u + 6u) << "characters, microphone, monitors and UI sheets";
    for (const fs::path& f : files) {
        SCOPED_TRACE(f.string());
        pugi::xml_document doc;
        ASSERT_TRUE(Load(f, doc));
        pugi::xml_node root = doc.document_element();
        EXPECT_STREQ(root.name(), "svg");
        // The starting values fail the checks below, so a field that sscanf never reaches is
        // reported too.
        int w = 0, h = 0, x = -1, y = -1;
        // Four whole numbers parted by spaces: "0 0 360.5 480" stops at the point and returns 3.
        EXPECT_EQ(std::sscanf(root.attribute("viewBox").value(), "%d %d %d %d", &x, &y, &w, &h), 4);
        EXPECT_EQ(x, 0);
        EXPECT_EQ(y, 0);
        EXPECT_GT(w, 0);
        EXPECT_GT(h, 0);
        std::set<std::string> ids;
        // Takes elements at any depth; insert reports false in second when the id was already seen
        // in this file.
        for (pugi::xpath_node n : doc.select_nodes("//*[@id]")) {
            EXPECT_TRUE(ids.insert(n.node().attribute("id").value()).second)
                << "duplicate id " << n.node().attribute("id").value();
        }
        EXPECT_FALSE(Parts(doc).empty());
    }
}

TEST(ArtCharacters, EveryCharacterHasItsPartsOnTheSharedCanvas) {
    // An exact count, so adding or removing a character means changing this number too.
    ASSERT_EQ(Characters().size(), 24u);
    for (const CharacterArt& c : Characters()) {
        SCOPED_TRACE(c.name);
        pugi::xml_document doc;
        ASSERT_TRUE(Load(SourceArtDir() / "characters" / (c.name + ".svg"), doc));
        pugi::xml_node root = doc.document_element();
        // Compared as text, so spacing and number format must match exactly. The origin is halfway
        // across the 360 width and 30 units above the bottom edge.
        EXPECT_STREQ(root.attribute("viewBox").value(), "0 0 360 480");
        EXPECT_STREQ(root.attribute("data-origin").value(), "180 450");
        for (const auto& id : CommonParts()) EXPECT_TRUE(FindPart(doc, id)) << "missing " << id;
        for (const auto& id : c.accessories) EXPECT_TRUE(FindPart(doc, id)) << "missing " << id;
        for (const auto& p : c.paths) EXPECT_TRUE(HasPartPath(doc, p)) << "no child path " << p;

        // Idle pose as authored: open eyes, closed mouth; the blink and the talk mouths wait.
        EXPECT_FALSE(Hidden(FindPart(doc, "eyes_open")));
        EXPECT_TRUE(Hidden(FindPart(doc, "eyes_closed")));
        EXPECT_FALSE(Hidden(FindPart(doc, "mouth_0")));
        for (int k = 1; k <= 6; ++k)
            EXPECT_TRUE(Hidden(FindPart(doc, "mouth_" + std::to_string(k)))) << "mouth_" << k;
        EXPECT_STREQ(FindPart(doc, "shadow").attribute("data-layer").value(), "Shadows");
        // The blink sprite is drawn over the open eyes, so it must come later in the file.
        auto parts = Parts(doc);
        // Gives a part's index in the list. Nodes compare equal only when they are the same
        // element of the same document, so both sides must come from this doc.
        auto at = [&](const char* id) {
            return std::find(parts.begin(), parts.end(), FindPart(doc, id)) - parts.begin();
        };
        EXPECT_LT(at("eyes_open"), at("eyes_closed"));
    }
}

TEST(ArtProps, MicrophoneMonitorsAndUiHaveTheNamedParts) {
    struct Case {
        const char* file;
        // Slashes separate a parent part from the part inside it.
        std::vector<std::string> paths;
    };
    const std::vector<Case> cases = {
        {"micro/Microphone.svg",
         {"micro-body", "micro-eyes/micro-eyes-open", "micro-eyes/micro-eyes-closed",
          "micro-eyes/micro-eyes-blink", "micro-left-arm-and-hand/micro-left_hand",
          "micro-left-arm-and-hand/micro-left_hand_recording", "micro-sleep-bubble-explosion",
          "micro-sleep-bubble-explosion/micro-sleep-bubble",
          "micro-sleep-bubble-explosion/micro-sleep-bubble-burst_0",
          "micro-sleep-bubble-explosion/micro-sleep-bubble-burst_3",
          "micro-body/micro-recording-light", "shadow"}},
        {"monitors/MonitorTime.svg",
         {"monitor-body/canvas", "monitor-body/screen_off", "monitor-body/screen_on",
          "progress_bar_back", "progress_bar_fill"}},
        {"monitors/MonitorVu.svg",
         {"monitor-body/canvas", "monitor-body/screen_off", "monitor-body/screen_on", "cell"}},
        {"ui/Logos.svg", {"AppLogo", "WendorLogo", "MixerLogo"}},
        {"ui/Buttons.svg", {"record_button", "record_button_pressed", "record_button_fake"}},
        {"ui/Icons.svg",
         {"icon_more_options", "icon_open_file", "icon_save", "icon_video", "icon_info",
          "icon_rate", "icon_back", "icon_play", "icon_stop", "icon_edit", "icon_delete",
          "icon_load", "icon_close", "icon_share", "icon_checkbox_off", "icon_checkbox_on",
          "icon_social_chat", "icon_social_photo"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        pugi::xml_document doc;
        ASSERT_TRUE(Load(SourceArtDir() / c.file, doc));
        for (const auto& p : c.paths) EXPECT_TRUE(HasPartPath(doc, p)) << "no part path " << p;
    }
    // The loop's documents end with each round, so the microphone is loaded again to read the
    // layer from its root element.
    pugi::xml_document micro;
    ASSERT_TRUE(Load(SourceArtDir() / "micro/Microphone.svg", micro));
    EXPECT_STREQ(micro.document_element().attribute("data-layer").value(), "Microphone");
}
