// chirppuppet-fx --record and --levels as a user runs them: the built program, its files and its
// output, checked with libsndfile and SoX.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Runs the built chirppuppet-fx through a shell and checks its exit status, its output and the WAV
// files it writes. Fx and Shell turn a command into a ProgramRun; ReadWav loads a result through
// libsndfile, and Levels parses what --levels prints. The recording tests compare a take with the
// fixture it was made from, down to the byte count of the file, while others provoke bad
// arguments, a full disk or a pipe as output. A status of -1 means the shell could not be started,
// so it matches no expected exit code.
struct ProgramRun {
    int status = -1;
    std::string out;  // stdout only
};

// Makes one shell word of any text. A single quote cannot stand inside single quotes, so it closes
// the word, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Reads to the end of the pipe before pclose, so a program with much output does not block on a
// full pipe. A death by signal is reported the way a shell does it: signal 9 gives 137.
ProgramRun Shell(const std::string& command) {
    ProgramRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) run.out.append(buffer, n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

// Expects the program in the same folder as the running test binary. The shell joins the arguments
// again, hence the quoting; stderr is dropped, so a test that needs the error text must call Shell
// itself.
ProgramRun Fx(const std::vector<std::string>& args) {
    std::string command =
        Quote((fs::read_symlink("/proc/self/exe").parent_path() / "chirppuppet-fx").string());
    for (const auto& a : args) command += " " + Quote(a);
    return Shell(command + " 2>/dev/null");
}

struct Wav {
    // libsndfile wants this structure zeroed before it opens a file for reading, which the braces
    // do.
    SF_INFO info{};
    std::vector<short> samples;
};

// For mono files: the buffer gets one short per frame, so a file with more channels would need
// frames times channels.
bool ReadWav(const fs::path& path, Wav& wav) {
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &wav.info);
    if (!f) return false;
    wav.samples.resize(static_cast<size_t>(wav.info.frames));
    sf_readf_short(f, wav.samples.data(), wav.info.frames);
    sf_close(f);
    return true;
}

// Records the start of a fixture and compares it sample by sample with the fixture itself. The
// fixture must be mono, have the given rate and last at least as long as the take, because both
// sample lists are read with the same index.
void ExpectFirstSecondsOf(const char* fixture, double seconds, int rate) {
    testsupport::TempDir dir;
    const fs::path out = dir / "out.wav";
    const ProgramRun run = Fx({"--record", std::to_string(seconds), "--mic-file",
                               testsupport::Fixture(fixture).string(), out.string()});
    ASSERT_EQ(run.status, 0) << run.out;

    Wav got;
    ASSERT_TRUE(ReadWav(out, got)) << sf_strerror(nullptr);
    EXPECT_EQ(got.info.samplerate, rate);
    EXPECT_EQ(got.info.channels, 1);
    EXPECT_EQ(got.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    // 3 s at 22050 Hz are 66150 frames, 5 s at 48000 Hz are 240000.
    const auto expectedFrames = static_cast<size_t>(std::llround(seconds * rate));
    ASSERT_EQ(got.samples.size(), expectedFrames);
    // 44 bytes are the plain RIFF, fmt and data headers, and a mono 16-bit sample takes 2 bytes.
    // 240000 frames give 480044, so an extra chunk or a missing sample shows up here.
    EXPECT_EQ(fs::file_size(out), 44 + 2 * expectedFrames);

    // Same samples, same place: the recorder scales by 32767 where the file was read by 32768,
    // so each sample may sit one step nearer to zero.
    Wav in;
    ASSERT_TRUE(ReadWav(testsupport::Fixture(fixture), in));
    int off = 0;
    // Guards against an empty success: a silent take of a silent stretch would also match within
    // one step.
    long long energy = 0;
    for (size_t i = 0; i < got.samples.size(); ++i) {
        if (std::abs(got.samples[i] - in.samples[i]) > 1) ++off;
        energy += std::abs(got.samples[i]);
    }
    EXPECT_EQ(off, 0);
    EXPECT_GT(energy, 0);

    // SoX reads the header the same way.
    const ProgramRun sox = Shell("sox --i " + Quote(out.string()) + " 2>&1");
    ASSERT_EQ(sox.status, 0) << sox.out;
    // The run of spaces is the column layout of sox --i and has to match exactly.
    EXPECT_NE(sox.out.find("Channels       : 1"), std::string::npos) << sox.out;
    EXPECT_NE(sox.out.find("Sample Rate    : " + std::to_string(rate)), std::string::npos)
        << sox.out;
    EXPECT_NE(sox.out.find("16-bit Signed Integer PCM"), std::string::npos) << sox.out;
    EXPECT_NE(sox.out.find(std::to_string(expectedFrames) + " samples"), std::string::npos)
        << sox.out;
}

// A disk that fills during the take: exit 1 with the reason instead of "recorded", and what was
// captured until then is a finished WAV file in place.
TEST(RecordTool, AFullDiskFailsTheTakeAndKeepsWhatWasCaptured) {
    testsupport::SmallDisk disk(1 << 20);
    // Where the small disk cannot be set up the test is skipped, not failed.
    if (!disk.ok()) GTEST_SKIP() << disk.why();
    const fs::path out = disk / "new.wav";
    // Built by hand instead of with Fx because the reason for the failure is wanted, and here 2>&1
    // keeps it. The take would need 20 x 48000 x 2 = 1920000 bytes, more than the 1048576 asked of
    // the disk.
    const std::string command =
        Quote((fs::read_symlink("/proc/self/exe").parent_path() / "chirppuppet-fx").string()) +
        " --record 20 --mic-file " + Quote(testsupport::Fixture("speech_60s_48k.wav").string()) +
        " " + Quote(out.string()) + " 2>&1";
    const ProgramRun run = Shell(command);
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_EQ(run.out.find("recorded 2"), std::string::npos) << "no success line\n" << run.out;
    EXPECT_NE(run.out.find("No space left on device"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(out.string() + ": cannot write: "), std::string::npos) << run.out;
    Wav got;
    ASSERT_TRUE(ReadWav(out, got)) << sf_strerror(nullptr);
    // Five seconds are 240000 samples or 480000 bytes, under half of the disk, which leaves room
    // for the file system's own needs.
    EXPECT_GT(got.samples.size(), 48000u * 5) << "most of the megabyte holds the take";
    // The sample count comes from the header, so this shows that the header was brought in line
    // with the bytes that really fitted.
    EXPECT_EQ(fs::file_size(out), 44 + 2 * got.samples.size());
    for (const auto& entry : fs::directory_iterator(disk.path()))
        EXPECT_EQ(entry.path().filename(), "new.wav") << "no temporary left";
}

// Into a pipe (this program's standard output, as /dev/stdout names it): the same bytes as a file
// gets, the report line on stderr.
TEST(RecordTool, ATakeIntoAPipeIsTheSameAsIntoAFile) {
    testsupport::TempDir dir;
    const std::string program =
        Quote((fs::read_symlink("/proc/self/exe").parent_path() / "chirppuppet-fx").string());
    const std::string mic = Quote(testsupport::Fixture("speech_en_16k.wav").string());
    const fs::path file = dir / "take.wav";
    ASSERT_EQ(Shell(program + " --record 1 --mic-file " + mic + " " + Quote(file.string()) +
                    " 2>/dev/null")
                  .status,
              0);
    // The program opens its own descriptor 1, which is the pipe that Shell reads. Shell appends by
    // length, so zero bytes in the samples survive in the captured string.
    const ProgramRun piped =
        Shell(program + " --record 1 --mic-file " + mic + " /proc/self/fd/1 2>/dev/null");
    EXPECT_EQ(piped.status, 0);
    std::ifstream in(file, std::ios::binary);
    const std::string expected{std::istreambuf_iterator<char>(in), {}};
    // Two empty results would be equal too; more than 44 bytes means there are samples behind the
    // header.
    ASSERT_GT(expected.size(), 44u);
    EXPECT_EQ(piped.out, expected);
}

TEST(RecordTool, FiveSecondsFromTheFileMicrophoneAreItsFirstFiveSeconds) {
    ExpectFirstSecondsOf("speech_en_48k.wav", 5.0, 48000);
}

TEST(RecordTool, FileMicrophoneAtAnotherRateIsRecordedAtThatRate) {
    ExpectFirstSecondsOf("speech_en_22k.wav", 3.0, 22050);
}

// The real default device (the test programs' dummy SDL driver, which captures silence) takes any
// rate, so the recording is made at 16000 Hz.
TEST(RecordTool, DefaultMicrophoneTakingAnyRateRecordsAt16000) {
    testsupport::TempDir dir;
    const fs::path out = dir / "mic.wav";
    const ProgramRun run = Fx({"--record", "0.25", out.string()});
    ASSERT_EQ(run.status, 0) << run.out;
    Wav got;
    ASSERT_TRUE(ReadWav(out, got)) << sf_strerror(nullptr);
    EXPECT_EQ(got.info.samplerate, 16000);
    EXPECT_EQ(got.info.channels, 1);
    // 0.25 s at 16000 Hz are 4000 samples. This is a lower bound, so a take that runs slightly
    // longer passes.
    EXPECT_GE(got.samples.size(), 4000u);
    EXPECT_EQ(fs::file_size(out), 44 + 2 * got.samples.size());
}

// SDL (with the window-system and sound-server libraries it links), KissFFT and libsamplerate are
// loaded only by a command that calls them; the dynamic loader's file log shows what a run mapped.
TEST(RecordTool, CommandsLoadOnlyTheLibrariesTheyCall) {
    testsupport::TempDir dir;
    const std::string clip = testsupport::Fixture("speech_en_48k.wav").string();
    const std::string out = (dir / "out.wav").string();
    const std::vector<std::string> onDemand = {"libSDL2", "libkissfft", "libsamplerate"};
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> loaded;  // of onDemand; SDL may load the others itself
    };
    // An empty second list means that none of the onDemand libraries may appear in the log.
    const Case cases[] = {
        {{"--list"}, {}},
        {{"--effect", "Squirrel", clip, out}, {}},
        {{"--levels", clip}, {}},
        {{"--record", "0.25", "--mic-file", clip, out}, {}},
        {{"--record", "0.25", out}, {"libSDL2"}},
    };
    const std::string fx =
        Quote((fs::read_symlink("/proc/self/exe").parent_path() / "chirppuppet-fx").string());
    for (const Case& c : cases) {
        // The assignment in front of the command sets LD_DEBUG for this one run and leaves the
        // test program's environment alone.
        std::string command = "LD_DEBUG=files " + fx;
        for (const auto& a : c.args) command += " " + Quote(a);
        SCOPED_TRACE(command);
        // The order of the redirections matters: stderr, where the loader logs, is first sent to
        // the pipe, and then stdout alone is discarded.
        const ProgramRun run = Shell(command + " 2>&1 >/dev/null");
        ASSERT_EQ(run.status, 0) << run.out;
        // Without a log the checks for absent libraries would pass for nothing, so a library that
        // has to be there is looked for first.
        ASSERT_NE(run.out.find("file=libsndfile"), std::string::npos) << "no loader log";
        for (const std::string& lib : c.loaded)
            EXPECT_NE(run.out.find("file=" + lib), std::string::npos) << lib << " not loaded";
        if (!c.loaded.empty()) continue;
        for (const std::string& lib : onDemand)
            EXPECT_EQ(run.out.find("file=" + lib), std::string::npos) << lib << " loaded";
    }
}

// Expects status 2 for a request that is wrong in itself, 3 for an input that is absent and 1 for
// an output that cannot be made. The good take has to come after the loop, since the loop checks
// that the output does not exist.
TEST(RecordTool, BadRequestsFailClearlyAndLeaveNothing) {
    testsupport::TempDir dir;
    const std::string mic = testsupport::Fixture("speech_en_48k.wav").string();
    const std::string out = (dir / "out.wav").string();
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    const Case cases[] = {
        {{"--record", "0", "--mic-file", mic, out}, 2},
        {{"--record", "-3", "--mic-file", mic, out}, 2},
        {{"--record", "301", "--mic-file", mic, out}, 2},
        {{"--record", "five", "--mic-file", mic, out}, 2},
        {{"--record", "1", "--mic-file", mic}, 2},
        {{"--record", "1", "--mic-file"}, 2},
        {{"--record", "1", "--mic-file", (dir / "absent.wav").string(), out}, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Fx(c.args).status, c.status) << c.args[1];
        EXPECT_FALSE(fs::exists(out)) << c.args[1];
    }
    // The output's folder is a file: the recording cannot be made, the file stays as it was.
    ASSERT_EQ(Fx({"--record", "1", "--mic-file", mic, out}).status, 0);
    EXPECT_EQ(Fx({"--record", "1", "--mic-file", mic, out + "/x.wav"}).status, 1);
    // One second at 48000 Hz: 44 + 96000 = 96044 bytes, the size of the good take before the
    // failed one.
    EXPECT_EQ(fs::file_size(out), 44u + 2u * 48000u);
}

// Reads pairs of frame number and level, and stops at the first text that is not a number. Empty
// output gives an empty list.
std::vector<std::pair<int, int>> Levels(const ProgramRun& run) {
    std::vector<std::pair<int, int>> lines;
    std::istringstream in(run.out);
    int frame, level;
    while (in >> frame >> level) lines.emplace_back(frame, level);
    return lines;
}

TEST(LevelsTool, SpeechMovesTheMouthThroughTheWholeRangeFrameByFrame) {
    const std::string clip = testsupport::Fixture("speech_en_48k.wav").string();
    const ProgramRun run = Fx({"--levels", clip});
    ASSERT_EQ(run.status, 0);
    const auto lines = Levels(run);
    // 12.45 s at 60 frames a second.
    EXPECT_NEAR(static_cast<double>(lines.size()), 12.45 * 60, 3);
    int highest = 0, zeros = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        // Frame numbers have to count up from 0 without gaps or repeats.
        ASSERT_EQ(lines[i].first, static_cast<int>(i));
        ASSERT_GE(lines[i].second, 0);
        ASSERT_LE(lines[i].second, 6);
        highest = std::max(highest, lines[i].second);
        zeros += lines[i].second == 0;
    }
    EXPECT_EQ(highest, 6);
    EXPECT_GT(zeros, 10) << "pauses between words close the mouth";
    EXPECT_EQ(Fx({"--levels", clip}).out, run.out) << "a run is reproducible";
}

// The options are given in both orders, --levels first and --effect first. At 60 frames a second
// the fixture has about 747 lines, so twice the speed should leave about 373.
TEST(LevelsTool, EffectsChangeTheLengthAndSilenceStaysShut) {
    const std::string clip = testsupport::Fixture("speech_en_48k.wav").string();
    const auto plain = Levels(Fx({"--levels", clip}));
    const ProgramRun fast = Fx({"--levels", clip, "--effect", "Squirrel"});  // twice as fast
    ASSERT_EQ(fast.status, 0);
    EXPECT_NEAR(static_cast<double>(Levels(fast).size()), plain.size() / 2.0, 3);
    const ProgramRun backwards = Fx({"--effect", "Backwards", "--levels", clip});
    ASSERT_EQ(backwards.status, 0);
    const auto back = Levels(backwards);
    EXPECT_NEAR(static_cast<double>(back.size()), plain.size(), 3);
    int highest = 0;
    for (const auto& l : back) highest = std::max(highest, l.second);
    EXPECT_GE(highest, 5);

    testsupport::TempDir dir;
    const fs::path silent = dir / "silent.wav";
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(silent.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr);
    // 48000 zeros at 48000 Hz are one second, hence about 60 lines below.
    const std::vector<short> zeros(48000, 0);
    sf_write_short(f, zeros.data(), static_cast<sf_count_t>(zeros.size()));
    // Closing finishes the file; the program must not read it before that.
    sf_close(f);
    const auto quiet = Levels(Fx({"--levels", silent.string()}));
    EXPECT_NEAR(static_cast<double>(quiet.size()), 60, 3);
    for (const auto& l : quiet) EXPECT_EQ(l.second, 0) << "frame " << l.first;
}

// A missing clip, an unknown effect and --levels together with --all are errors of the request,
// status 2; a clip that does not exist gives 3.
TEST(LevelsTool, BadRequestsFailClearly) {
    testsupport::TempDir dir;
    const std::string clip = testsupport::Fixture("speech_en_48k.wav").string();
    EXPECT_EQ(Fx({"--levels"}).status, 2);
    EXPECT_EQ(Fx({"--levels", clip, "--effect", "Nobody"}).status, 2);
    EXPECT_EQ(Fx({"--levels", clip, "--all", dir.path().string()}).status, 2);
    EXPECT_EQ(Fx({"--levels", (dir / "absent.wav").string()}).status, 3);
}

}  // namespace
