/*
 * Checks how LaunchOptions::Parse turns command-line words into a set of options or into one exact
 * error message. On success the result tests true and its fields are read through it; on failure
 * it tests false and the reason stands in the string passed as second argument. The cases go from
 * a full command line, through the help text and positional file names, to input that must be
 * refused.
 */
#include <gtest/gtest.h>

#include "engine/platform/LaunchOptions.h"

using engine::LaunchOptions;

TEST(LaunchOptions, ReadsEveryFlag) {
    std::string err;
    auto o = LaunchOptions::Parse(
        {"--headless", "--fixed-dt",   "0.016",       "--frames", "30",     "--mic-file",
         "a.wav",      "--data-dir",   "/tmp/x",      "--lang",   "es",     "--screenshots",
         "shots",      "--scene",      "Gallery",     "--script", "s.json", "--audio-out",
         "mix.wav",    "--permission", "deny-forever"},
        err);
    ASSERT_TRUE(o) << err;
    EXPECT_TRUE(o->headless);
    // Equal to within four units in the last place, so a tiny rounding difference from the text
    // conversion does not fail the test.
    EXPECT_FLOAT_EQ(o->fixedDelta, 0.016f);
    EXPECT_EQ(o->frames, 30);
    EXPECT_EQ(o->micFile, "a.wav");
    EXPECT_EQ(o->dataDir, "/tmp/x");
    EXPECT_EQ(o->language, "es");
    EXPECT_EQ(o->screenshotsDir, "shots");
    EXPECT_EQ(o->scene, "Gallery");
    EXPECT_EQ(o->script, "s.json");
    EXPECT_EQ(o->audioOut, "mix.wav");
    EXPECT_EQ(o->permission, "deny-forever");
}

// The help names every flag the parser takes.
TEST(LaunchOptions, HelpListsEveryFlag) {
    const std::string help = LaunchOptions::Usage();
    for (const char* flag :
         {"--headless", "--fixed-dt", "--frames", "--script", "--mic-file", "--permission",
          "--data-dir", "--lang", "--screenshots", "--audio-out", "--scene", "--help"}) {
        // The two leading spaces are those of a help entry, so a flag mentioned after a single
        // space in another flag's description does not count.
        EXPECT_NE(help.find(std::string("  ") + flag), std::string::npos) << flag;
        std::string err;
        std::vector<std::string> args{flag};
        // The two flags without a value go alone. The others get "x", which some of them refuse;
        // that is fine, as only the "unknown option" text is looked for.
        if (std::string(flag) != "--headless" && std::string(flag) != "--help") args.push_back("x");
        // Every listed flag is known to the parser (a bad value is another message).
        LaunchOptions::Parse(args, err);
        EXPECT_EQ(err.find("unknown option"), std::string::npos) << flag << ": " << err;
    }
}

// A word that is not a flag is the audio file to open; "--" lets a name start with a dash.
TEST(LaunchOptions, APositionalArgumentIsTheFileToOpen) {
    struct Case {
        std::vector<std::string> args;
        std::string file;
    };
    // A lone "-" is a file name too, and without any positional word the file stays empty.
    const Case cases[] = {
        {{"take.flac"}, "take.flac"},
        {{"--headless", "/tmp/my take.ogg", "--frames", "3"}, "/tmp/my take.ogg"},
        {{"--", "-odd.wav"}, "-odd.wav"},
        {{"-"}, "-"},
        {{"--headless"}, ""},
    };
    for (const auto& c : cases) {
        std::string err;
        auto o = LaunchOptions::Parse(c.args, err);
        ASSERT_TRUE(o) << err;
        EXPECT_EQ(o->file, c.file);
    }
    EXPECT_NE(std::string(LaunchOptions::Usage()).find("[FILE]"), std::string::npos);
}

TEST(LaunchOptions, BadInputNamesTheFlag) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // Messages are compared whole, so a change of wording shows here. "12x" is refused although it
    // starts with a number: the entire text has to convert.
    const Case cases[] = {
        {{"--frames"}, "--frames needs a value"},
        {{"--frames", "-3"}, "bad value for --frames: '-3'"},
        {{"--fixed-dt", "nan"}, "bad value for --fixed-dt: 'nan'"},
        {{"--fixed-dt", "0"}, "bad value for --fixed-dt: '0'"},
        {{"--frames", "12x"}, "bad value for --frames: '12x'"},
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--permission", "maybe"}, "bad value for --permission: 'maybe'"},
        {{"--audio-out"}, "--audio-out needs a value"},
        {{"a.wav", "b.wav"}, "only one file can be opened (got 'a.wav' and 'b.wav')"},
        {{"--", "a.wav", "b.wav"}, "only one file can be opened (got 'a.wav' and 'b.wav')"},
        // The mixed sound's WAV is renamed into place: a device or a folder would be replaced.
        {{"--audio-out", "/dev/null"}, "--audio-out: '/dev/null' is not a regular file"},
        {{"--audio-out", "/tmp"}, "--audio-out: '/tmp' is not a regular file"},
    };
    for (const auto& c : cases) {
        std::string err;
        EXPECT_FALSE(LaunchOptions::Parse(c.args, err));
        EXPECT_EQ(err, c.message);
    }
}
