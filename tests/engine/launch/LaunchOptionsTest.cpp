#include <gtest/gtest.h>

#include "engine/platform/LaunchOptions.h"

using engine::LaunchOptions;

TEST(LaunchOptions, ReadsEveryFlag) {
    std::string err;
    auto o = LaunchOptions::Parse({"--headless", "--fixed-dt", "0.016", "--frames", "30",
                                   "--mic-file", "a.wav", "--data-dir", "/tmp/x", "--lang", "es",
                                   "--screenshots", "shots", "--scene", "Gallery", "--script",
                                   "s.json"},
                                  err);
    ASSERT_TRUE(o) << err;
    EXPECT_TRUE(o->headless);
    EXPECT_FLOAT_EQ(o->fixedDelta, 0.016f);
    EXPECT_EQ(o->frames, 30);
    EXPECT_EQ(o->micFile, "a.wav");
    EXPECT_EQ(o->dataDir, "/tmp/x");
    EXPECT_EQ(o->language, "es");
    EXPECT_EQ(o->screenshotsDir, "shots");
    EXPECT_EQ(o->scene, "Gallery");
    EXPECT_EQ(o->script, "s.json");
}

TEST(LaunchOptions, BadInputNamesTheFlag) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"--frames"}, "--frames needs a value"},
        {{"--frames", "-3"}, "bad value for --frames: '-3'"},
        {{"--fixed-dt", "nan"}, "bad value for --fixed-dt: 'nan'"},
        {{"--fixed-dt", "0"}, "bad value for --fixed-dt: '0'"},
        {{"--frames", "12x"}, "bad value for --frames: '12x'"},
        {{"--bogus"}, "unknown option '--bogus'"},
    };
    for (const auto& c : cases) {
        std::string err;
        EXPECT_FALSE(LaunchOptions::Parse(c.args, err));
        EXPECT_EQ(err, c.message);
    }
}
