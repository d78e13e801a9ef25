// A video take from the command line: the real binary starts, opens the play screen with the
// clip as its recording, centres the named character, makes the take and leaves the MP4 where it
// was asked; the file is judged as a player sees it.
#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "AppRun.h"

namespace {

namespace fs = std::filesystem;
using e2e::AppRun;
using e2e::ReadMono;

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

// The file's sound as a player decodes it, mono at 16000 Hz.
std::vector<float> DecodedSound(const fs::path& file) {
    const std::string pcm =
        Shell("ffmpeg -v error -i '" + file.string() + "' -f f32le -ac 1 -ar 16000 -");
    std::vector<float> s(pcm.size() / 4);
    std::memcpy(s.data(), pcm.data(), s.size() * 4);
    return s;
}

// Normalised correlation of `reference` against `take` from sample `lag` on, over the reference.
double CorrelationAt(const std::vector<float>& reference, const std::vector<float>& take,
                     long lag) {
    double dot = 0, er = 0, et = 0;
    for (size_t i = 0; i < reference.size(); ++i) {
        const long j = static_cast<long>(i) + lag;
        const double t = j >= 0 && j < static_cast<long>(take.size()) ? take[size_t(j)] : 0.0;
        dot += reference[i] * t;
        er += reference[i] * reference[i];
        et += t * t;
    }
    return er > 0 && et > 0 ? dot / std::sqrt(er * et) : 0.0;
}

// The best correlation of the reference somewhere in the take: the loudness envelopes (32-sample
// blocks) find where it starts, then the samples around that place decide.
double AlignedCorrelation(const std::vector<float>& reference, const std::vector<float>& take,
                          long& lag) {
    constexpr size_t BLOCK = 32;
    const auto envelope = [](const std::vector<float>& s) {
        std::vector<double> e(s.size() / BLOCK);
        for (size_t b = 0; b < e.size(); ++b)
            for (size_t i = 0; i < BLOCK; ++i) e[b] += std::fabs(s[b * BLOCK + i]);
        return e;
    };
    const std::vector<double> er = envelope(reference), et = envelope(take);
    long coarse = 0;
    double best = -1.0;
    for (long shift = 0; shift + static_cast<long>(er.size()) <= static_cast<long>(et.size());
         ++shift) {
        double dot = 0, ee = 0;
        for (size_t b = 0; b < er.size(); ++b) {
            dot += er[b] * et[b + size_t(shift)];
            ee += et[b + size_t(shift)] * et[b + size_t(shift)];
        }
        const double c = ee > 0 ? dot / std::sqrt(ee) : 0.0;
        if (c > best) best = c, coarse = shift;
    }
    best = -1.0;
    for (long l = coarse * long(BLOCK) - 2 * long(BLOCK); l <= (coarse + 2) * long(BLOCK); ++l)
        if (const double c = CorrelationAt(reference, take, l); c > best) best = c, lag = l;
    return best;
}

// One decoded picture of the file at `seconds`.
e2e::Image FrameAt(const fs::path& file, double seconds, const fs::path& png) {
    Shell("ffmpeg -v error -y -ss " + std::to_string(seconds) + " -i '" + file.string() +
          "' -frames:v 1 '" + png.string() + "'");
    return e2e::Image::Load(png);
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
    const fs::path clip = ShortClip(app.Root());
    app.extraArgs = {"--take", "Helium", "--mic-file", clip.string(), "--take-out", out.string()};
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

    // The sound: the clip through the character's voice as the offline renderer makes it at the
    // capture's rate, starting when the character starts talking.
    const fs::path offline = app.Root() / "offline.wav";
    const fs::path fx = AppRun::AppBinary().parent_path() / "chirppuppet-fx";
    ASSERT_EQ(std::system(("'" + fx.string() + "' --effect Helium --rate 16000 '" + clip.string() +
                           "' '" + offline.string() + "' > /dev/null")
                              .c_str()),
              0);
    const std::vector<float> reference = ReadMono(offline);
    const std::vector<float> sound = DecodedSound(out);
    ASSERT_GT(reference.size(), 16000u);
    ASSERT_GT(sound.size(), reference.size());
    long lag = 0;
    const double correlation = AlignedCorrelation(reference, sound, lag);
    EXPECT_GE(correlation, 0.95) << "at " << lag << " samples";
    const int talking = app.FrameOf("AudioEngine -> PlayEffect Helium");
    ASSERT_GT(talking, started) << app.output();
    EXPECT_NEAR(lag / 16000.0, (talking - started) * app.fixedDt, 0.1);
    RecordProperty("correlation", std::to_string(correlation));

    // The picture: the character, whole, in the middle while it speaks; the ending screen (a
    // cream band with the logo across the middle) over it at the end.
    const e2e::Image during = FrameAt(out, performance / 2.0, app.Root() / "during.png");
    const e2e::Image ending = FrameAt(out, length - 0.15, app.Root() / "ending.png");
    ASSERT_EQ(during.width, 480);
    ASSERT_EQ(during.height, 360);
    ASSERT_EQ(ending.width, 480);
    const e2e::Rgb skin{252, 212, 192}, outline{28, 22, 36}, cream{247, 242, 228},
        logoRed{240, 80, 100}, logoYellow{240, 200, 60};
    const auto middle = [](const e2e::Image& i, e2e::Rgb c, int tolerance) {
        return i.Count(120, 60, 360, 300, c, tolerance);
    };
    const auto meanLight = [](const e2e::Image& i) {
        double sum = 0;
        for (int y = 0; y < i.height; ++y)
            for (int x = 0; x < i.width; ++x) {
                const e2e::Rgb p = i.At(x, y);
                sum += (p.r + p.g + p.b) / 3.0;
            }
        return sum / (i.width * i.height);
    };
    EXPECT_GT(meanLight(during), 60.0) << "a black picture";
    EXPECT_GT(middle(during, skin, 24), 1500);
    EXPECT_GT(middle(during, outline, 30), 500);
    EXPECT_LT(middle(during, logoRed, 30), 50);
    // Whole: the face and hands lie inside the picture, clear of its top and bottom edges.
    int top = during.height, bottom = -1;
    for (int y = 0; y < during.height; ++y)
        for (int x = 0; x < during.width; ++x)
            if (during.At(x, y).Near(skin, 24))
                top = std::min(top, y), bottom = std::max(bottom, y);
    EXPECT_GE(top, 8) << "the head is cut";
    EXPECT_LE(bottom, during.height - 8) << "the hands are cut";

    EXPECT_GT(meanLight(ending), 60.0);
    EXPECT_GT(middle(ending, cream, 14), 240 * 240 * 2 / 5);
    EXPECT_GT(middle(ending, logoRed, 30), 300);
    EXPECT_GT(middle(ending, logoYellow, 30), 300);
    EXPECT_LT(middle(ending, skin, 24), middle(during, skin, 24) / 3) << "the face is covered";
    RecordProperty("lag_seconds", std::to_string(lag / 16000.0));
    RecordProperty("skin_during", middle(during, skin, 24));
    RecordProperty("skin_ending", middle(ending, skin, 24));
    RecordProperty("cream_ending", middle(ending, cream, 14));
    RecordProperty("face_rows", std::to_string(top) + ".." + std::to_string(bottom));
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

// The videos folder cannot take the file: the take fails with the capture's message, and neither
// the app's folder nor the asked-for place holds any part of a video.
TEST(TakeJourney, AVideosFolderThatCannotTakeTheFileFailsTheTake) {
    const struct {
        const char* name;
        bool fileInTheWay;   // else a small disk of its own, full during the take
        const char* reason;  // in the capture's log line
    } cases[] = {{"VideoCaptures is a file", true, "cannot make"},
                 {"the disk fills during the take", false, "cannot finish the file: No space"}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        AppRun app;
        const fs::path folder = app.DataDir() / "VideoCaptures";
        std::unique_ptr<testsupport::SmallDisk> disk;
        if (k.fileInTheWay) {
            std::ofstream(folder) << "not a folder";
        } else {
            disk = std::make_unique<testsupport::SmallDisk>(8 * 1024);
            if (!disk->ok()) {
                std::cout << "[  SKIPPED ] " << k.name << ": " << disk->why() << "\n";
                continue;
            }
            fs::create_directory_symlink(disk->path(), folder);
        }
        const fs::path out = app.Root() / "out.mp4";
        app.extraArgs = {"--take",     "Helium",    "--mic-file", ShortClip(app.Root()).string(),
                         "--take-out", out.string()};
        EXPECT_EQ(app.Run(), 1) << app.output();
        EXPECT_TRUE(app.Logged("the take failed: The video couldn't be recorded.")) << app.output();
        EXPECT_TRUE(app.Logged("DesktopCapturing -> " + std::string(k.reason))) << app.output();
        EXPECT_FALSE(fs::exists(out));
        EXPECT_FALSE(fs::exists(out.string() + ".part"));
        if (!k.fileInTheWay) {
            std::vector<std::string> left;
            for (const auto& e : fs::directory_iterator(disk->path()))
                left.push_back(e.path().filename().string());
            EXPECT_TRUE(left.empty()) << left.front();
        }
    }
}

}  // namespace
