// A video take from the command line: the real binary starts, opens the play screen with the
// clip as its recording, centres the named character, makes the take and leaves the MP4 where it
// was asked; the file is judged as a player sees it.
#include <sndfile.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "AppRun.h"

namespace {

namespace fs = std::filesystem;
using e2e::AppRun;

std::string Shell(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    pclose(p);
    return out;
}

std::string Probe(const fs::path& file, const std::string& entries, const std::string& stream) {
    return Shell("ffprobe -v error " + (stream.empty() ? "" : "-select_streams " + stream + " ") +
                 "-show_entries " + entries + " -of default=nw=1:nk=1 '" + file.string() + "'");
}

// A one-second-and-a-half clip of speech: short enough for a quick take.
fs::path ShortClip(const fs::path& dir) {
    SF_INFO in{};
    SNDFILE* src = sf_open(testsupport::Fixture("speech_en_16k.wav").c_str(), SFM_READ, &in);
    if (!src) return {};
    std::vector<float> s(static_cast<size_t>(in.samplerate * 3 / 2) * in.channels);
    const sf_count_t got = sf_readf_float(src, s.data(), in.samplerate * 3 / 2);
    sf_close(src);
    SF_INFO out = in;
    out.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    const fs::path path = dir / "clip.wav";
    SNDFILE* dst = sf_open(path.c_str(), SFM_WRITE, &out);
    sf_writef_float(dst, s.data(), got);
    sf_close(dst);
    return path;
}

TEST(TakeJourney, CommandLineTakeWritesThePlayableVideo) {
    AppRun app;
    const fs::path out = app.Root() / "takes" / "helium.mp4";
    app.extraArgs = {"--take",     "Helium",    "--mic-file", ShortClip(app.Root()).string(),
                     "--take-out", out.string()};
    ASSERT_EQ(app.Run(), 0) << app.output();
    ASSERT_TRUE(fs::is_regular_file(out)) << app.output();
    EXPECT_FALSE(fs::exists(out.string() + ".part"));

    // The app's own copy stays in the data folder with the capture's name.
    std::vector<fs::path> captures;
    for (const auto& e : fs::directory_iterator(app.DataDir() / "VideoCaptures"))
        if (e.path().filename().string().rfind("game_capturing-", 0) == 0) captures.push_back(e);
    ASSERT_EQ(captures.size(), 1u);
    EXPECT_EQ(fs::file_size(captures[0]), fs::file_size(out));

    EXPECT_EQ(Probe(out, "stream=codec_name,width,height,r_frame_rate", "v:0"),
              "h264\n480\n360\n30/1\n");
    EXPECT_EQ(Probe(out, "stream=codec_name,sample_rate,channels", "a:0"), "aac\n16000\n1\n");
    EXPECT_EQ(Shell("ffmpeg -v error -i '" + out.string() + "' -f null - 2>&1"), "");

    // The performance runs from the capture's start to the character's end of talking; the
    // ending screen adds its three seconds.
    const int started = app.FrameOf("VideoRecorder -> SetStatus: Starting -> Started");
    const int stopped = app.FrameOf("VideoRecorder -> StopRecording");
    ASSERT_GT(started, 0) << app.output();
    ASSERT_GT(stopped, started) << app.output();
    const double performance = (stopped - started) * app.fixedDt;
    EXPECT_GE(performance, 1.0);  // the whole clip was spoken, not cut short
    const double length = std::stod(Probe(out, "format=duration", ""));
    EXPECT_NEAR(length, performance + 3.0, 0.2) << app.output();
}

TEST(TakeJourney, FailuresSayWhyAndLeaveNoFile) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        const char* message;
    };
    AppRun probe;
    const std::string clip = ShortClip(probe.Root()).string();
    const std::vector<Case> cases = {
        {"unknown character", {"--take", "Nobody", "--mic-file", clip}, 1, "no character 'Nobody'"},
        {"clip missing",
         {"--take", "Helium", "--mic-file", "/nonexistent.wav"},
         1,
         "is not a readable file"},
        {"no output named", {"--take", "Helium", "--mic-file", clip}, 2, "--take-out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppRun app;
        const fs::path out = app.Root() / "out.mp4";
        app.extraArgs = c.args;
        if (c.status != 2) app.extraArgs.insert(app.extraArgs.end(), {"--take-out", out.string()});
        EXPECT_EQ(app.Run(), c.status) << app.output();
        EXPECT_TRUE(app.Logged(c.message)) << app.output();
        EXPECT_FALSE(fs::exists(out));
    }
}

}  // namespace
