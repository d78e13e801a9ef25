// The sprite sheets the art build generated: every sprite they name exists as a PNG of the
// recorded size at each density, and every character's sheet holds the parts the rigs use.
// Builds without the art export (the sanitizer builds) skip these.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ArtCatalogue.h"
#include "ArtPng.h"

namespace fs = std::filesystem;
using namespace arttest;
using nlohmann::json;

namespace {

class ArtSheets : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(SpritesDir() / "characters"))
            GTEST_SKIP() << "no generated sprite sheets in " << SpritesDir();
    }

    static json Read(const fs::path& file) {
        std::ifstream in(file);
        return json::parse(in);
    }
};

}  // namespace

TEST_F(ArtSheets, EverySpriteNamedExistsAsPngOfItsSize) {
    int sheets = 0;
    for (auto& e : fs::recursive_directory_iterator(SpritesDir())) {
        if (e.path().extension() != ".json") continue;
        ++sheets;
        SCOPED_TRACE(e.path().string());
        json j = Read(e.path());
        EXPECT_EQ(j.at("format"), "chirp-sprite-sheet");
        EXPECT_EQ(j.at("version"), 1);
        const double cw = j.at("canvas").at("width"), ch = j.at("canvas").at("height");
        std::set<std::string> ids;
        for (auto& s : j.at("sprites")) ids.insert(s.at("id").get<std::string>());
        for (auto& s : j.at("sprites")) {
            const std::string id = s.at("id");
            SCOPED_TRACE(id);
            if (!s.at("parent").is_null()) {
                EXPECT_TRUE(ids.count(s.at("parent")));
            }
            std::map<int, json> byScale;
            for (auto& img : s.at("images")) {
                const int scale = img.at("scale");
                byScale[scale] = img;
                auto size = PngSize(SpritesDir() / img.at("file").get<std::string>());
                ASSERT_TRUE(size) << img.at("file") << " is missing or not a PNG";
                EXPECT_EQ(size->first, img.at("w").get<uint32_t>());
                EXPECT_EQ(size->second, img.at("h").get<uint32_t>());
                EXPECT_GE(img.at("x").get<int>(), 0);
                EXPECT_GE(img.at("y").get<int>(), 0);
                EXPECT_LE(img.at("x").get<double>() + img.at("w").get<double>(), cw * scale);
                EXPECT_LE(img.at("y").get<double>() + img.at("h").get<double>(), ch * scale);
            }
            // Both densities show the same picture: the 2x rectangle is the 1x one doubled,
            // give or take the anti-aliased edge pixel.
            if (byScale.count(1) && byScale.count(2)) {
                for (const char* k : {"x", "y", "w", "h"})
                    EXPECT_NEAR(byScale[2].at(k).get<double>(), 2 * byScale[1].at(k).get<double>(),
                                3)
                        << k;
            }
            EXPECT_TRUE(s.at("images").empty() || byScale.size() == 2) << "one density missing";
        }
    }
    EXPECT_GE(sheets, 30);
}

TEST_F(ArtSheets, CharacterSheetsHoldEveryRiggedPart) {
    for (const CharacterArt& c : Characters()) {
        SCOPED_TRACE(c.name);
        json j = Read(SpritesDir() / "characters" / (c.name + ".json"));
        std::map<std::string, json> byId;
        for (auto& s : j.at("sprites")) byId[s.at("id")] = s;
        std::vector<std::string> wanted = CommonParts();
        wanted.insert(wanted.end(), c.accessories.begin(), c.accessories.end());
        for (const auto& id : wanted) ASSERT_TRUE(byId.count(id)) << "no sprite " << id;
        // Faces and mouths must have pixels; the shadow sits on its own layer under the feet.
        for (const auto& id : CommonParts())
            if (id != "body" && id != "head") {
                EXPECT_FALSE(byId[id].at("images").empty()) << id;
            }
        json shadow = byId["shadow"];
        EXPECT_EQ(shadow.at("layer"), "Shadows");
        const json& img = shadow.at("images").at(0);
        const double bottom = img.at("y").get<double>() + img.at("h").get<double>();
        EXPECT_NEAR((img.at("y").get<double>() + bottom) / 2, j.at("origin").at("y").get<double>(),
                    4);
        // The blink sprite covers the open eyes: same place, drawn after them.
        const json& open = byId["eyes_open"].at("images").at(0);
        const json& shut = byId["eyes_closed"].at("images").at(0);
        EXPECT_LE(shut.at("x").get<int>(), open.at("x").get<int>() + 1);
        EXPECT_GE(shut.at("x").get<int>() + shut.at("w").get<int>(),
                  open.at("x").get<int>() + open.at("w").get<int>() - 1);
        EXPECT_GT(byId["eyes_closed"].at("order"), byId["eyes_open"].at("order"));
        EXPECT_TRUE(byId["eyes_closed"].at("hidden"));
        // Louder mouths open wider.
        for (int k = 2; k <= 6; ++k) {
            auto area = [&](int level) {
                const json& m = byId["mouth_" + std::to_string(level)].at("images").at(0);
                return m.at("w").get<int>() * m.at("h").get<int>();
            };
            EXPECT_GT(area(k), area(k - 1)) << "mouth_" << k;
        }
    }
}
