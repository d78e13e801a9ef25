// chirppuppet-fx writing FLAC, Ogg Vorbis and MP3 beside WAV: the files that other players open.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Resolved from the running test binary, so the tool must be built into the same folder and the
// working directory does not matter.
fs::path Tool() { return fs::read_symlink("/proc/self/exe").parent_path() / "chirppuppet-fx"; }

// The command's exit status; its output goes to `log`.
int RunTool(const std::string& args, const fs::path& log) {
    // `args` goes to the shell as it is, so callers put their own quotes around paths.
    const std::string command =
        "'" + Tool().string() + "' " + args + " >'" + log.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Only stdout is collected. A command that is not installed gives empty text, which the callers
// take as "skip this check".
std::string Output(const std::string& command) {
    std::string text;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[512];
        while (fgets(buf, sizeof buf, p)) text += buf;
        pclose(p);
    }
    return text;
}

struct Info {
    int major = 0, rate = 0, channels = 0;
    double seconds = 0;
};

// A file libsndfile cannot open leaves all fields zero, and a major format of 0 equals none of the
// expected ones.
Info Probe(const fs::path& p) {
    Info i;
    SF_INFO info{};
    if (SNDFILE* f = sf_open(p.c_str(), SFM_READ, &info)) {
        i.major = info.format & SF_FORMAT_TYPEMASK;
        i.rate = info.samplerate;
        i.channels = info.channels;
        i.seconds = double(info.frames) / info.samplerate;
        sf_close(f);
    }
    return i;
}

// `log` is built from `dir`, so `dir` has to be declared first. `input` already carries its shell
// quotes.
class FxFormats : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    const std::string input = "'" + testsupport::Fixture("speech_en_16k.wav").string() + "'";
    fs::path log = dir / "log.txt";
};

// A WAV render with the same effect is the yardstick: each encoded file must match its rate and,
// within the slack, its length.
TEST_F(FxFormats, TheOutputsExtensionOrFormatChoosesTheEncodingAndTheSoundStaysTheSame) {
    ASSERT_EQ(RunTool("--effect Robot " + input + " '" + (dir / "ref.wav").string() + "'", log), 0);
    const Info ref = Probe(dir / "ref.wav");
    ASSERT_GT(ref.seconds, 1.0);
    // The rows cover an extension in capitals, a --format that overrules the .wav extension, and a
    // name without extension, which gives WAV.
    const struct {
        const char* out;
        const char* formatFlag;
        int major;
        const char* codec;    // ffprobe's name
        double slackSeconds;  // lossy frames pad the end
    } cases[] = {
        {"a.flac", "", SF_FORMAT_FLAC, "flac", ref.seconds * 0.01},
        {"a.ogg", "", SF_FORMAT_OGG, "vorbis", ref.seconds * 0.01},
        {"a.MP3", "", SF_FORMAT_MPEG, "mp3", 0.06},  // 1152-sample frames plus encoder delay
        {"forced.wav", "--format flac", SF_FORMAT_FLAC, "flac", ref.seconds * 0.01},
        {"noext", "", SF_FORMAT_WAV, "pcm_s16le", 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        const fs::path out = dir / c.out;
        ASSERT_EQ(RunTool(std::string("--effect Robot ") + c.formatFlag + " " + input + " '" +
                              out.string() + "'",
                          log),
                  0);
        const Info got = Probe(out);
        EXPECT_EQ(got.major, c.major);
        EXPECT_EQ(got.rate, ref.rate);
        EXPECT_EQ(got.channels, 1);
        // The extra 1e-6 absorbs rounding where the slack is 0.0.
        EXPECT_NEAR(got.seconds, ref.seconds, c.slackSeconds + 1e-6);
        const std::string probe = Output(
            "ffprobe -v error -show_entries stream=codec_name,channels,sample_rate -of csv=p=0 '" +
            out.string() + "'");
        // ffprobe prints the fields in its own order, rate before channels, whatever order the
        // request names them in.
        if (!probe.empty())
            EXPECT_EQ(probe, std::string(c.codec) + "," + std::to_string(ref.rate) + ",1\n");
        const std::string soxi = Output("soxi -c '" + out.string() + "' 2>/dev/null");
        if (!soxi.empty()) EXPECT_EQ(soxi, "1\n");
    }
}

// One voice stands for the set: Helium must exist as .ogg and must not also exist as .wav. The
// refused format has to fail before an output file appears.
TEST_F(FxFormats, AllWritesEveryVoiceInTheChosenFormatAndABadFormatIsAUsageError) {
    ASSERT_EQ(RunTool("--all '" + (dir / "all").string() + "' --format ogg " + input, log), 0);
    EXPECT_EQ(Probe(dir / "all" / "Helium.ogg").major, SF_FORMAT_OGG);
    EXPECT_FALSE(fs::exists(dir / "all" / "Helium.wav"));
    EXPECT_EQ(
        RunTool("--effect Robot --format aac " + input + " '" + (dir / "x.aac").string() + "'",
                log),
        2);
    EXPECT_FALSE(fs::exists(dir / "x.aac"));
}

}  // namespace
