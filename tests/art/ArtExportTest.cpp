// The exporter on small SVGs: trimmed pictures at both densities with their offsets, sub-parts
// left out of their parent's picture, authored pivots and visibility, and clear failures that
// leave the previous sheet alone.
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <sys/wait.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ArtPng.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

struct ExportRun {
    int status;
    std::string output;
};

class ArtExport : public ::testing::Test {
protected:
    void SetUp() override {
        exporter = fs::read_symlink("/proc/self/exe").parent_path() / "art-export";
        if (!fs::exists(exporter)) GTEST_SKIP() << "art-export was not built";
        if (std::system("command -v rsvg-convert >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "rsvg-convert is not installed";
    }

    fs::path Write(const std::string& name, const std::string& text) {
        fs::path p = tmp / name;
        std::ofstream(p) << text;
        return p;
    }

    ExportRun Export(const fs::path& svg) {
        // Leak reports of the image libraries in sanitizer builds are not the exporter's result.
        std::string cmd = "ASAN_OPTIONS=detect_leaks=0 '" + exporter.string() + "' --svg '" + svg.string() +
                          "' --name test/Sample --out-dir '" + (tmp / "out").string() + "' 2>&1";
        ExportRun r{0, ""};
        FILE* p = popen(cmd.c_str(), "r");
        std::array<char, 256> buf{};
        while (fgets(buf.data(), buf.size(), p)) r.output += buf.data();
        int st = pclose(p);
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        return r;
    }

    json Sheet() {
        std::ifstream in(tmp / "out" / "test" / "Sample.json");
        return json::parse(in);
    }

    std::map<std::string, json> ById() {
        std::map<std::string, json> out;
        const json sheet = Sheet();
        for (auto& s : sheet.at("sprites")) out[s.at("id").get<std::string>()] = s;
        return out;
    }

    fs::path exporter;
    testsupport::TempDir tmp;
};

const char* SAMPLE = R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 80" data-origin="50 70">
  <defs><linearGradient id="gr"><stop offset="0" stop-color="#f00"/></linearGradient></defs>
  <g id="back" data-layer="Shadows"><rect x="0" y="70" width="100" height="10" fill="#000"/></g>
  <g id="body" transform="translate(10 20)">
    <g id="arm"><rect x="50" y="30" width="20" height="10" fill="url(#gr)"/></g>
    <rect x="0" y="0" width="30" height="10" fill="#0f0"/>
    <g id="mouth" display="none" data-pivot="25 25"><rect x="10" y="2" width="4" height="4"/></g>
  </g>
  <g id="empty"/>
</svg>)svg";

}  // namespace

TEST_F(ArtExport, TrimsEachPartAndRecordsWhereItSits) {
    ExportRun r = Export(Write("Sample.svg", SAMPLE));
    ASSERT_EQ(r.status, 0) << r.output;
    auto s = ById();
    ASSERT_EQ(s.size(), 5u);

    // body's own picture is its green bar only: the arm is a sprite of its own.
    const json& body = s["body"].at("images");
    ASSERT_EQ(body.size(), 2u);
    EXPECT_EQ(body[0].at("scale"), 1);
    EXPECT_EQ(body[0].at("x"), 10);
    EXPECT_EQ(body[0].at("y"), 20);
    EXPECT_EQ(body[0].at("w"), 30);
    EXPECT_EQ(body[0].at("h"), 10);
    EXPECT_EQ(body[1].at("scale"), 2);
    EXPECT_EQ(body[1].at("x"), 20);
    EXPECT_EQ(body[1].at("w"), 60);
    auto png = arttest::PngSize(tmp / "out" / body[1].at("file").get<std::string>());
    ASSERT_TRUE(png);
    EXPECT_EQ(png->first, 60u);
    EXPECT_EQ(png->second, 20u);
    EXPECT_EQ(body[1].at("file"), "test/Sample/body@2x.png");

    // The arm keeps its ancestor's transform and the shared gradient.
    EXPECT_EQ(s["arm"].at("parent"), "body");
    EXPECT_EQ(s["arm"].at("path"), "body/arm");
    EXPECT_EQ(s["arm"].at("images")[0].at("x"), 60);
    EXPECT_EQ(s["arm"].at("images")[0].at("y"), 50);
    // Drawn before the body's own bar, so it sorts under it.
    EXPECT_LT(s["arm"].at("order"), s["body"].at("order"));

    // A hidden part is still exported, with its authored pivot and the hidden flag.
    EXPECT_TRUE(s["mouth"].at("hidden"));
    EXPECT_EQ(s["mouth"].at("pivot").at("x"), 25);
    EXPECT_EQ(s["mouth"].at("images")[0].at("x"), 20);
    EXPECT_EQ(s["mouth"].at("images")[0].at("w"), 4);

    // Layers inherit, defaults to "Default"; a group with nothing drawn has no picture.
    EXPECT_EQ(s["back"].at("layer"), "Shadows");
    EXPECT_EQ(s["body"].at("layer"), "Default");
    EXPECT_TRUE(s["empty"].at("images").empty());
    EXPECT_EQ(Sheet().at("origin").at("y"), 70);
    // The default pivot is the centre of the picture.
    EXPECT_EQ(s["body"].at("pivot").at("x"), 25);
    EXPECT_EQ(s["body"].at("pivot").at("y"), 25);
}

TEST_F(ArtExport, BrokenSvgFailsWithItsNameAndKeepsThePreviousSheet) {
    fs::path svg = Write("Sample.svg", SAMPLE);
    ASSERT_EQ(Export(svg).status, 0);
    const std::string before = Sheet().dump();

    const std::map<std::string, std::string> broken = {
        {"unclosed", R"(<svg viewBox="0 0 10 10"><g id="a"><rect width="2" height="2"/></svg>)"},
        {"no viewBox", R"(<svg><g id="a"><rect width="2" height="2"/></g></svg>)"},
        {"duplicate", R"(<svg viewBox="0 0 10 10"><g id="a"/><g id="a"/></svg>)"},
        {"no parts", R"(<svg viewBox="0 0 10 10"><rect width="2" height="2"/></svg>)"},
        {"shared drawing", R"(<svg viewBox="0 0 10 10"><g id="a"><rect id="r" width="2"
            height="2"/></g><g id="b"><use href="#r"/></g></svg>)"},
    };
    for (const auto& [what, text] : broken) {
        SCOPED_TRACE(what);
        std::ofstream(svg) << text;
        ExportRun r = Export(svg);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.output.find(svg.string() + ": error:"), std::string::npos) << r.output;
        EXPECT_EQ(Sheet().dump(), before);
    }
}

TEST_F(ArtExport, RemovedPartLosesItsPictures) {
    fs::path svg = Write("Sample.svg", SAMPLE);
    ASSERT_EQ(Export(svg).status, 0);
    ASSERT_TRUE(fs::exists(tmp / "out/test/Sample/arm.png"));
    std::string text = SAMPLE;
    text.replace(text.find("id=\"arm\""), 8, "id=\"hand\"");
    std::ofstream(svg) << text;
    ASSERT_EQ(Export(svg).status, 0);
    EXPECT_FALSE(fs::exists(tmp / "out/test/Sample/arm.png"));
    EXPECT_FALSE(fs::exists(tmp / "out/test/Sample/arm@2x.png"));
    EXPECT_TRUE(fs::exists(tmp / "out/test/Sample/hand@2x.png"));
}
