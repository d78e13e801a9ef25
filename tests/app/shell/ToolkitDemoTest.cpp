// The toolkit demo as a user starts it: the built app, headless, with a scripted tap, judged by
// the pixels of its screenshots.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;

struct Rgb {
    int r, g, b;
};

class ToolkitDemoTest : public ::testing::Test {
protected:
    // Runs the demo for `frames` frames with a script; the app's output goes to `out`.
    int Run(const std::string& script, int frames) {
        const fs::path scriptFile = dir.path() / "journey.json";
        std::ofstream(scriptFile) << script;
        const fs::path app = fs::read_symlink("/proc/self/exe").parent_path() / "chirppuppet";
        const std::string command = "'" + app.string() + "' --headless --scene ToolkitDemo" +
                                    " --frames " + std::to_string(frames) + " --data-dir '" +
                                    (dir.path() / "data").string() + "' --script '" +
                                    scriptFile.string() + "' --screenshots '" +
                                    (dir.path() / "shots").string() + "' 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return -1;
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) out.append(buffer, n);
        const int status = pclose(pipe);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    // A pixel of a named screenshot (x right, y down).
    Rgb Pixel(const std::string& shot, int x, int y) {
        const fs::path path = dir.path() / "shots" / (shot + ".png");
        SDL_Surface* loaded = IMG_Load(path.c_str());
        if (!loaded) {
            ADD_FAILURE() << "no screenshot " << path << "\n" << out;
            return {-1, -1, -1};
        }
        SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(loaded);
        const auto* p = static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * 4;
        const Rgb rgb{p[0], p[1], p[2]};
        SDL_FreeSurface(s);
        return rgb;
    }
    void ExpectPixel(const std::string& shot, int x, int y, Rgb want) {
        const Rgb got = Pixel(shot, x, y);
        EXPECT_TRUE(got.r == want.r && got.g == want.g && got.b == want.b)
            << shot << " at (" << x << ", " << y << "): got " << got.r << "," << got.g << ","
            << got.b << " want " << want.r << "," << want.g << "," << want.b;
    }

    testsupport::TempDir dir;
    std::string out;
};

constexpr Rgb INDIGO{0x39, 0x49, 0xAB}, WHITE{0xFF, 0xFF, 0xFF}, PAGE{0xE8, 0xEA, 0xF6},
    TEAL{0x00, 0x89, 0x7B}, OK_ORANGE{0xFF, 0x8F, 0x00};

TEST(ToolkitDemo, SceneFileExists) {
    EXPECT_TRUE(fs::exists(fs::path(CHIRP_SOURCE_CONTENT_DIR) / "scenes" / "ToolkitDemo.json"));
}

TEST_F(ToolkitDemoTest, TheFirstScreenSettlesWithItsToolbarAndAnAlertDimsIt) {
    const int status = Run(R"([
        {"frame": 60, "screenshot": "screenA"},
        {"frame": 62, "touch": "tap", "at": {"node": "Scenes/ScreenA/Canvas/Actions/Alert"}},
        {"frame": 110, "screenshot": "alert"}
    ])",
                           115);
    ASSERT_EQ(status, 0) << out;

    ExpectPixel("screenA", 280, 90, INDIGO);  // the toolbar, in place after its slide
    ExpectPixel("screenA", 45, 500, WHITE);   // the card of actions
    ExpectPixel("screenA", 70, 375, INDIGO);  // the "Alert" button
    ExpectPixel("screenA", 70, 570, TEAL);    // the "Snack-bar message" button
    ExpectPixel("screenA", 20, 900, PAGE);    // the page below the card

    // The dialog's OK button on top, the page dimmed by the overlay behind the dialog.
    ExpectPixel("alert", 350, 575, OK_ORANGE);
    ExpectPixel("alert", 45, 340, WHITE);
    const Rgb dimmed = Pixel("alert", 20, 900);
    EXPECT_LT(dimmed.r, PAGE.r / 2);
    EXPECT_LT(dimmed.b, PAGE.b / 2);
}

}  // namespace
