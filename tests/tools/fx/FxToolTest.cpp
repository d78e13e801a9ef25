// chirppuppet-fx as a user runs it: the built program, its exit statuses, messages and files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/audio/effects/EffectRenderer.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// A status of -1 means the pipe to the program could not be opened at all.
struct ProgramRun {
    int status = -1;
    std::string output;  // stdout and stderr
};

// Follows the link to the running test binary and expects the tool in the same folder, whatever
// the working directory is.
fs::path Program() { return fs::read_symlink("/proc/self/exe").parent_path() / "chirppuppet-fx"; }

// A single quote cannot be escaped inside single quotes, so the text is closed, an escaped quote
// added, and the text reopened: it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// `limit` > 0: the program is killed after that many seconds (status 137), for what could hang.
ProgramRun RunFx(const std::vector<std::string>& args, int limit = 0) {
    std::string command = (limit > 0 ? "timeout -s KILL " + std::to_string(limit) + " " : "") +
                          Quote(Program().string());
    // Each argument is quoted on its own, so spaces and empty strings arrive as one argument each.
    for (const auto& a : args) command += " " + Quote(a);
    command += " 2>&1";
    ProgramRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    // Reading to the end before pclose matters: a program with much to say would otherwise block
    // on a full pipe and never exit.
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) run.output.append(buffer, n);
    const int status = pclose(pipe);
    // The status is that of the shell popen started. If a signal ended it, 128 plus the signal
    // number follows the shell's own convention, so SIGKILL (9) reads as 137.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

// A decoded sound file with the measures the tests use. Seconds divides samples, not frames, by
// the rate, so it gives the duration for mono files; the empty case in Rms avoids dividing by
// zero.
struct Wav {
    SF_INFO info{};
    std::vector<float> samples;
    double Seconds() const { return static_cast<double>(samples.size()) / info.samplerate; }
    double Rms() const {
        double s = 0;
        for (float v : samples) s += static_cast<double>(v) * v;
        return samples.empty() ? 0 : std::sqrt(s / static_cast<double>(samples.size()));
    }
    // Samples at 16-bit full scale: a voice that peaks on a sample or two is fine, a unit that
    // misbehaves pins thousands.
    size_t FullScaleCount() const {
        size_t n = 0;
        for (float v : samples) n += std::fabs(v) >= 0.9999f ? 1 : 0;
        return n;
    }
    double Peak() const {
        double p = 0;
        for (float v : samples) p = std::max(p, static_cast<double>(std::fabs(v)));
        return p;
    }
};

// Returns false when libsndfile cannot open the file. Integer samples are scaled to the range -1
// to 1, which the full-scale threshold relies on.
bool ReadWav(const fs::path& path, Wav& wav) {
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &wav.info);
    if (!f) return false;
    wav.samples.resize(static_cast<size_t>(wav.info.frames * wav.info.channels));
    sf_readf_float(f, wav.samples.data(), wav.info.frames);
    sf_close(f);
    return true;
}

// Replaces whatever the file held. The temporary stream closes at the end of the statement, so the
// bytes are there for a program started next.
void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A missing file reads as empty text. On a FIFO this blocks until a writer opens it and then reads
// until the writer closes, which the FIFO test uses.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The hidden temporaries a render left in a folder.
std::vector<std::string> Leftovers(const fs::path& folder) {
    std::vector<std::string> names;
    // directory_iterator leaves out "." and "..", so a leading dot here means a real hidden entry
    // and an empty result means there is none.
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name[0] == '.') names.push_back(name);
    }
    return names;
}

// The program started without waiting for it; output goes to a file.
pid_t StartFx(const std::vector<std::string>& args, const fs::path& log) {
    // Owns the argument strings; the pointers in argv refer into it, so it must outlive the exec.
    std::vector<std::string> all{Program().string()};
    all.insert(all.end(), args.begin(), args.end());
    const pid_t pid = fork();
    // The child execs the program directly, without a shell between, so the returned pid is the
    // program's own and a signal sent to it arrives there. The caller has to collect it with
    // waitpid.
    if (pid == 0) {
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

class FxToolTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so an unbuilt tool gives this one
    // message instead of a row of odd statuses.
    void SetUp() override {
        ASSERT_TRUE(fs::exists(Program())) << "build the chirppuppet-fx target first";
    }
    testsupport::TempDir dir;
    const std::string speech = testsupport::Fixture("speech_en_48k.wav").string();
};

}  // namespace

TEST_F(FxToolTest, ListPrintsTheTwentyFourEffectNames) {
    const ProgramRun run = RunFx({"--list"});
    EXPECT_EQ(run.status, 0);
    std::vector<std::string> lines;
    std::istringstream in(run.output);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // Compared as a sequence: a name added, dropped or moved fails the test.
    const std::vector<std::string> expected = {
        "Helium",           "Devil",   "Robot",     "Alien",      "DarthVader",   "Squirrel",
        "Extraterrestrial", "Hamster", "Duck",      "Giant",      "Overlord",     "Zombie",
        "Monster",          "Ogre",    "Backwards", "Terminator", "SantaClaus",   "Drunk",
        "LowBattery",       "Death",   "Rabbit",    "RobotMecha", "MonkeyRapper", "Poop"};
    EXPECT_EQ(lines, expected) << run.output;
}

TEST_F(FxToolTest, HelpNamesEveryCommand) {
    const ProgramRun run = RunFx({"--help"});
    EXPECT_EQ(run.status, 0);
    for (const char* flag : {"--list", "--effect NAME", "--all DIR", "--rate"})
        EXPECT_NE(run.output.find(flag), std::string::npos) << flag;
}

// Each case gives a fragment of the expected message rather than the full text, so wording around
// it may change. The output must not exist afterwards, even where the mistake comes after a valid
// input and output pair.
TEST_F(FxToolTest, BadCommandLinesExitWithTwoAndSayWhy) {
    const std::string in = speech, out = (dir / "out.wav").string();
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{}, "no command"},
        {{"--bogus"}, "no command"},
        {{"--effect"}, "needs a value"},
        {{"--effect", "Nobody", in, out}, "unknown effect 'Nobody'"},
        {{"--effect", "Helium", in}, "IN.wav and OUT.wav"},
        {{"--effect", "Helium", in, out, "extra"}, "IN.wav and OUT.wav"},
        {{"--effect", "Helium", "--rate", "fast", in, out}, "--rate"},
        {{"--effect", "Helium", "--rate", "4000", in, out}, "--rate"},
        {{"--effect", "Helium", "--loud", in, out}, "unknown option '--loud'"},
        {{"--list", "--all", "x"}, "cannot be combined"},
        {{"--list", "extra"}, "no other arguments"},
        {{"--all"}, "needs a value"},
        {{"--all", dir.path().string()}, "one IN.wav"},
    };
    for (const Case& c : cases) {
        const ProgramRun run = RunFx(c.args);
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        EXPECT_EQ(run.status, 2) << joined << "\n" << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << joined << "\n" << run.output;
        EXPECT_FALSE(fs::exists(out)) << joined;
    }
}

TEST_F(FxToolTest, UnreadableInputsExitWithThreeNameTheFileAndKeepTheOldOutput) {
    // The broken inputs are cut from a real clip, so they go wrong at a chosen place and not from
    // the first byte.
    const std::string wav = ReadBytes(speech);
    ASSERT_GT(wav.size(), 1000u);
    WriteBytes(dir / "empty.wav", "");
    WriteBytes(dir / "text.wav", "this is not a sound file, only words\n");
    // With a plain 44-byte header the format chunk's content starts at byte 20 and is 16 bytes
    // long, so 30 bytes stop in the middle of it.
    WriteBytes(dir / "cut_header.wav", wav.substr(0, 30));
    // Exactly the header: it announces sound data, but none follows.
    WriteBytes(dir / "no_frames.wav", wav.substr(0, 44));
    fs::create_directory(dir / "folder.wav");
    struct Case {
        std::string file;
        const char* reason;
    };
    // An empty reason checks just the "FILE: cannot read: " part, where the rest of the message is
    // left open.
    const Case cases[] = {
        {(dir / "missing.wav").string(), "no such file"},
        {(dir / "empty.wav").string(), ""},
        {(dir / "text.wav").string(), ""},
        {(dir / "cut_header.wav").string(), ""},
        {(dir / "no_frames.wav").string(), ""},
        {(dir / "folder.wav").string(), "is a folder"},
    };
    // Written once before the loop and compared once after it, so a failed --effect run that
    // touched the old result would show.
    const fs::path out = dir / "kept.wav";
    WriteBytes(out, "previous result");
    for (const Case& c : cases) {
        for (const char* command : {"--effect", "--all"}) {
            const ProgramRun run = std::string(command) == "--effect"
                                       ? RunFx({"--effect", "Helium", c.file, out.string()})
                                       : RunFx({"--all", (dir / "all").string(), c.file});
            EXPECT_EQ(run.status, 3) << c.file << " " << command << "\n" << run.output;
            EXPECT_NE(run.output.find(c.file + ": cannot read: " + c.reason), std::string::npos)
                << run.output;
        }
    }
    EXPECT_EQ(ReadBytes(out), "previous result");
    EXPECT_FALSE(fs::exists(dir / "all" / "Helium.wav"));
}

TEST_F(FxToolTest, AClipCutInsideItsDataRendersWhatIsThere) {
    const std::string wav = ReadBytes(speech);
    // Keeps the header and half of the data, so the header promises twice what the file holds.
    WriteBytes(dir / "half.wav", wav.substr(0, 44 + (wav.size() - 44) / 2));
    const fs::path out = dir / "half_out.wav";
    const ProgramRun run =
        RunFx({"--effect", "Squirrel", (dir / "half.wav").string(), out.string()});
    ASSERT_EQ(run.status, 0) << run.output;
    Wav w;
    ASSERT_TRUE(ReadWav(out, w));
    // Half of 12.45 s is 6.225 s, and Squirrel plays twice as fast, so about 3.11 s are expected.
    EXPECT_NEAR(w.Seconds(), 12.45 / 2 / 2, 0.2);
}

TEST_F(FxToolTest, RendersOfTheSpeechClipAreSoundOfThePlausibleLength) {
    struct Case {
        const char* effect;
        double minSeconds, maxSeconds;  // the clip is 12.45 s
    };
    // The bounds follow from the speed: 12.45 / 2 = 6.225 s for Squirrel; 12.45 / 0.75 = 16.6 s
    // for Overlord, and up to 3 s of tail bring it to 19.6 s.
    const Case cases[] = {
        {"Helium", 12.4, 12.7},     // pitch only, plus the shifter's latency
        {"Squirrel", 6.2, 6.4},     // twice as fast
        {"Backwards", 12.4, 12.5},  // same speed, reversed
        {"Overlord", 16.6, 19.7},   // 0.75 speed plus a reverb tail cut 3 s after the end
    };
    for (const Case& c : cases) {
        const fs::path out = dir / (std::string(c.effect) + ".wav");
        const ProgramRun run = RunFx({"--effect", c.effect, speech, out.string()});
        ASSERT_EQ(run.status, 0) << run.output;
        Wav w;
        ASSERT_TRUE(ReadWav(out, w)) << c.effect;
        EXPECT_EQ(w.info.channels, 1);
        EXPECT_EQ(w.info.samplerate, 48000);
        EXPECT_EQ(w.info.format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_16);
        EXPECT_GE(w.Seconds(), c.minSeconds) << c.effect;
        EXPECT_LE(w.Seconds(), c.maxSeconds) << c.effect;
        EXPECT_GT(w.Rms(), 0.03) << c.effect;  // speech, not silence
        EXPECT_GT(w.Peak(), 0.3) << c.effect;
        // Integer division gives one full-scale sample per 100000: a 12.45 s render at 48 kHz has
        // about 597600 samples, so 5 are allowed.
        EXPECT_LE(w.FullScaleCount(), w.samples.size() / 100000) << c.effect;  // not clipped
        EXPECT_NE(run.output.find(c.effect), std::string::npos);
    }
    // The finished renders share this folder, so a temporary with ".part" in its name would be
    // found here.
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().string().find(".part"), std::string::npos) << entry.path();
}

// Byte equality with a file libsndfile writes pins down the header, the clipping and the rounding
// at once. The clip is built to reach the places where a separate writer could differ.
TEST_F(FxToolTest, TheFileHoldsTheRenderAsLibsndfileWritesItClippedAndReplacesTheOldOne) {
    // Loud enough to clip both ways, tiny values of both signs (they round down), and a silent
    // run longer than the tool's write buffer inside the clip.
    std::vector<float> clip;
    for (int i = 0; i < 48000; ++i) clip.push_back(2.5f * std::sin(0.01f * static_cast<float>(i)));
    clip.insert(clip.end(), 100000, 0.0f);
    // The size steps from 0 to 6 times 3e-5. One 16-bit step is 1/32768, about 3.05e-5, so the
    // values fall just short of whole steps, where the direction of rounding changes the result.
    for (int i = 0; i < 20000; ++i) clip.push_back((i % 2 ? 1.0f : -1.0f) * 3e-5f * (i % 7));
    const fs::path in = dir / "hot.wav";
    {
        SF_INFO info{};
        info.samplerate = 48000;
        info.channels = 1;
        // Float keeps the peaks of 2.5; a 16-bit input would have lost them before the tool saw
        // them.
        info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        SNDFILE* f = sf_open(in.c_str(), SFM_WRITE, &info);
        ASSERT_NE(f, nullptr);
        sf_writef_float(f, clip.data(), static_cast<sf_count_t>(clip.size()));
        sf_close(f);
    }
    // The same render in memory, written by libsndfile itself.
    EffectRenderer::Output rendered;
    std::string error;
    ASSERT_TRUE(EffectRenderer::Render(in.string(), "Backwards", -1, rendered, error)) << error;
    const fs::path reference = dir / "reference.wav";
    {
        SF_INFO info{};
        info.samplerate = rendered.sampleRate;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* f = sf_open(reference.c_str(), SFM_WRITE, &info);
        ASSERT_NE(f, nullptr);
        // Without this setting libsndfile does not limit floats beyond full scale when it converts
        // them to integers, and they can wrap to the opposite sign.
        sf_command(f, SFC_SET_CLIPPING, nullptr, SF_TRUE);
        sf_writef_float(f, rendered.samples.data(),
                        static_cast<sf_count_t>(rendered.samples.size()));
        sf_close(f);
    }
    const std::string want = ReadBytes(reference);
    // Guards the comparison: the clip has 168000 samples, about 336000 bytes at 16 bits, so a tiny
    // reference would mean the render went wrong.
    ASSERT_GT(want.size(), 100000u);
    for (const bool oldFile : {false, true}) {
        const fs::path out = dir / "out" / "hot_out.wav";
        // A fresh folder in each pass, so that anything in it besides the output was left by this
        // run.
        fs::remove_all(dir / "out");
        fs::create_directory(dir / "out");
        if (oldFile) WriteBytes(out, "previous result");
        const ProgramRun run = RunFx({"--effect", "Backwards", in.string(), out.string()});
        ASSERT_EQ(run.status, 0) << run.output;
        // Compared inside EXPECT_TRUE so that a mismatch does not print both files in full.
        EXPECT_TRUE(ReadBytes(out) == want) << "old file there: " << oldFile;
        for (const auto& entry : fs::directory_iterator(dir / "out"))
            EXPECT_EQ(entry.path(), out);  // no temporary file, no old one left behind
    }
}

TEST_F(FxToolTest, AnOutputThatCannotBeWrittenExitsWithOneAndLeavesNothingBehind) {
    fs::create_directory(dir / "taken.wav");
    // Gives the folder some content, so that removing or replacing it would be noticed.
    WriteBytes(dir / "taken.wav" / "inside", "kept");
    // One output lacks its parent folder, the other is itself a folder; both must give the same
    // exit status and message prefix.
    const fs::path cases[] = {dir / "no_such_folder" / "out.wav", dir / "taken.wav"};
    for (const fs::path& out : cases) {
        const ProgramRun run = RunFx({"--effect", "Squirrel", speech, out.string()});
        EXPECT_EQ(run.status, 1) << out << "\n" << run.output;
        EXPECT_NE(run.output.find(out.string() + ": cannot write: "), std::string::npos)
            << run.output;
    }
    EXPECT_TRUE(fs::is_directory(dir / "taken.wav"));  // a folder is never swapped for the file
    EXPECT_EQ(ReadBytes(dir / "taken.wav" / "inside"), "kept");
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().string().find(".part"), std::string::npos) << entry.path();
}

// An output that names a link, a FIFO or a device: the link stays and its target gets the file,
// a FIFO and a device are written into and stay what they are. Each gets the bytes a plain file
// gets.
TEST_F(FxToolTest, OutputsThatAreLinksFifosOrDevicesAreWrittenThroughNotReplaced) {
    // The render to an ordinary file supplies the bytes that the other kinds of output are
    // compared with.
    const fs::path plain = dir / "plain.wav";
    ASSERT_EQ(RunFx({"--effect", "Helium", speech, plain.string()}).status, 0);
    const std::string expected = ReadBytes(plain);
    ASSERT_GT(expected.size(), 44u);

    fs::create_directory(dir / "real");
    // The mode set next, 0640, has no read right for others, so it differs from the 0644 a new
    // file commonly gets and a lost mode shows up.
    WriteBytes(dir / "real" / "target.wav", "old");
    ::chmod((dir / "real" / "target.wav").c_str(), 0640);
    // The link texts are relative and resolve from the folder of the link, not from the working
    // directory of the tool.
    fs::create_symlink("real/target.wav", dir / "link.wav");
    fs::create_symlink("link.wav", dir / "link2.wav");  // a chain
    // The target does not exist yet, but its folder does: the render has to create real/new.wav
    // and leave the link alone.
    fs::create_symlink("real/new.wav", dir / "dangling.wav");
    for (const char* name : {"link.wav", "link2.wav", "dangling.wav"}) {
        SCOPED_TRACE(name);
        const ProgramRun run = RunFx({"--effect", "Helium", speech, (dir / name).string()});
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_TRUE(fs::is_symlink(dir / name));
    }
    // link.wav and link2.wav end at this same file, so it has been written twice by now.
    EXPECT_EQ(ReadBytes(dir / "real" / "target.wav"), expected);
    EXPECT_EQ(ReadBytes(dir / "real" / "new.wav"), expected);
    EXPECT_EQ(fs::status(dir / "real" / "target.wav").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read)
        << "the replaced file keeps its permissions";

    const fs::path fifo = dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string piped;
    // Opening a FIFO waits for the other end, so the reader needs its own thread and must start
    // before the tool runs. `piped` may be read only after the join.
    std::thread reader([&] { piped = ReadBytes(fifo); });
    const ProgramRun run = RunFx({"--effect", "Helium", speech, fifo.string()});
    reader.join();
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
    EXPECT_EQ(piped, expected);

    // This program's standard output as a pipe, named the way /dev/stdout leads to it: the sound
    // comes out whole, the report line goes to stderr.
    {
        // RunFx would merge stderr into stdout and so mix the report line into the sound; here
        // stderr goes to a file and descriptor 1 is the pipe alone.
        const std::string command = Quote(Program().string()) + " --effect Helium " +
                                    Quote(speech) + " /proc/self/fd/1 2>" +
                                    Quote((dir / "report").string());
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string out;
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) out.append(buffer, n);
        EXPECT_EQ(pclose(pipe), 0);
        EXPECT_EQ(out, expected);
        EXPECT_NE(ReadBytes(dir / "report").find("Helium: "), std::string::npos);
        fs::remove(dir / "report");
    }

    // A null device of our own (never the machine's /dev/null); needs the right to make one.
    const fs::path null = dir / "null";
    // Character device 1, 3 is the null device on Linux. Where mknod is refused, this part alone
    // is left out and the checks below still run.
    if (::mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        const ProgramRun toNull = RunFx({"--effect", "Helium", speech, null.string()});
        EXPECT_EQ(toNull.status, 0) << toNull.output;
        EXPECT_EQ(fs::status(null).type(), fs::file_type::character);
    } else {
        std::printf("(no device node test: mknod is not allowed here)\n");
    }
    EXPECT_EQ(Leftovers(dir.path()), std::vector<std::string>{});
    EXPECT_EQ(Leftovers(dir / "real"), std::vector<std::string>{});
}

// The temporary's name does not grow with the output's: a name of 255 bytes works.
TEST_F(FxToolTest, AnOutputNameOfTheLongestAllowedLengthIsWritten) {
    // The length includes ".wav", so 255 means 251 letters plus the extension; 255 bytes is the
    // usual Linux limit for one name.
    for (size_t length : {243u, 255u}) {
        const fs::path out = dir / (std::string(length - 4, 'n') + ".wav");
        const ProgramRun run = RunFx({"--effect", "Helium", speech, out.string()});
        EXPECT_EQ(run.status, 0) << length << "\n" << run.output;
        EXPECT_TRUE(fs::is_regular_file(out)) << length;
    }
    EXPECT_EQ(Leftovers(dir.path()), std::vector<std::string>{});
}

// SIGINT or SIGTERM in the middle of a render: the temporary goes, the old output stays.
TEST_F(FxToolTest, AnInterruptedRenderLeavesNoTemporaryAndKeepsTheOldOutput) {
    // A long clip keeps the render busy long enough for the signal to arrive before it finishes.
    const std::string longSpeech = testsupport::Fixture("speech_60s_48k.wav").string();
    for (int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(sig);
        const fs::path out = dir / "out.wav";
        WriteBytes(out, "previous result");
        // Started without waiting, since the signal has to be sent while the program runs.
        const pid_t pid = StartFx({"--effect", "Giant", longSpeech, out.string()}, dir / "log");
        ASSERT_GT(pid, 0);
        // Wait for the temporary to appear, so that the signal comes while it exists.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // waitpid with WNOHANG returns 0 while the child runs. The wait therefore ends when a
        // temporary appears, after 20 s, or as soon as the program exits on its own.
        int early = 0;
        while (Leftovers(dir.path()).empty() && std::chrono::steady_clock::now() < until &&
               ::waitpid(pid, &early, WNOHANG) == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_FALSE(Leftovers(dir.path()).empty()) << "the render never started writing";
        ::kill(pid, sig);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // The program must be ended by the signal itself: an ordinary exit, even with status 130
        // for SIGINT, fails here.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig)
            << "ends as the signal would: " << status;
        EXPECT_EQ(Leftovers(dir.path()), std::vector<std::string>{});
        EXPECT_EQ(ReadBytes(out), "previous result");
    }
}

// A disk that fills during the render: exit 1 with the reason, the old output kept.
TEST_F(FxToolTest, AFullDiskFailsTheRenderAndKeepsTheOldOutput) {
    // 1 MiB holds about 10.9 s of 16-bit mono at 48 kHz (1048576 / 96000), far less than a minute
    // of speech needs.
    testsupport::SmallDisk disk(1 << 20);
    if (!disk.ok()) GTEST_SKIP() << disk.why();
    const std::string longSpeech = testsupport::Fixture("speech_60s_48k.wav").string();
    const fs::path out = disk / "out.wav";
    // The old result lies on the same small disk, so it has to survive there while the new one
    // runs out of room.
    WriteBytes(out, "previous result");
    const ProgramRun run = RunFx({"--effect", "Helium", longSpeech, out.string()});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(out.string() + ": cannot write: "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("No space left on device"), std::string::npos) << run.output;
    EXPECT_EQ(ReadBytes(out), "previous result");
    EXPECT_EQ(Leftovers(disk.path()), std::vector<std::string>{});
}

// 44-byte header of integer PCM; the data that follows is the caller's.
std::string WavHeader(int channels, int rate, int bits, uint32_t dataBytes) {
    std::string h;
    // WAV numbers are stored lowest byte first, whatever the machine's own order: 16 is written as
    // 10 00 00 00 in hex.
    const auto u32 = [&h](uint32_t v) {
        for (int i = 0; i < 4; ++i) h += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    const auto u16 = [&h](uint32_t v) {
        for (int i = 0; i < 2; ++i) h += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    // Bytes of one frame across all channels: 65 channels of 16 bits give 130.
    const uint32_t block = static_cast<uint32_t>(channels * bits / 8);
    h += "RIFF";
    // The RIFF size leaves out the first 8 bytes, so it is the remaining 36 header bytes plus the
    // data.
    u32(36 + dataBytes);
    h += "WAVEfmt ";
    u32(16);
    // Format tag 1 stands for integer PCM.
    u16(1);
    u16(static_cast<uint32_t>(channels));
    u32(static_cast<uint32_t>(rate));
    u32(static_cast<uint32_t>(rate) * block);
    u16(block);
    u16(static_cast<uint32_t>(bits));
    h += "data";
    u32(dataBytes);
    return h;
}

// Inputs that are not files or not sound: a FIFO is refused at once (never waited on), absurd
// rates and lengths are refused from the header with the reason, before any decoding.
TEST_F(FxToolTest, InputsThatAreFifosOrAbsurdAreRefusedAtOnceWithTheReason) {
    const fs::path fifo = dir / "fifo.wav";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // 8192 bytes are 4096 frames of 16 bits, over an hour of sound at 1 Hz: the file is well
    // formed and just the rate is absurd.
    WriteBytes(dir / "1hz.wav", WavHeader(1, 1, 16, 8192) + std::string(8192, '\x10'));
    {
        // 2^27 + 1 frames of 8-bit sound, most of it a hole in the file: no disk, and a loader
        // that decoded first would fill a gigabyte before it refused it.
        const uint32_t frames = (1u << 27) + 1;
        WriteBytes(dir / "long.wav", WavHeader(1, 48000, 8, frames));
        // The length now agrees with the header, at one byte per frame, so the file is refused for
        // its length and not for missing data.
        fs::resize_file(dir / "long.wav", 44 + frames);
    }
    struct Case {
        std::string file;
        const char* reason;
    };
    const Case cases[] = {
        {fifo.string(), "is not a regular file (a FIFO)"},
        {(dir / "1hz.wav").string(), "has a rate of 1 Hz"},
        {(dir / "long.wav").string(), "is too long"},
    };
    const fs::path out = dir / "kept.wav";
    WriteBytes(out, "previous result");
    for (const Case& c : cases) {
        // Four ways of naming an input. Each has to refuse it with the same status and reason, so
        // a new command that reads a file belongs in this list.
        const std::vector<std::vector<std::string>> commands = {
            {"--effect", "Helium", c.file, out.string()},
            {"--all", (dir / "all").string(), c.file},
            {"--levels", c.file},
            {"--record", "1", "--mic-file", c.file, out.string()},
        };
        for (const auto& command : commands) {
            SCOPED_TRACE(c.file + " " + command[0]);
            // Nothing ever writes to the FIFO, so a program that waited on it would hang; the
            // limit turns that into status 137 after 20 s.
            const ProgramRun run = RunFx(command, 20);
            EXPECT_EQ(run.status, 3) << run.output;
            EXPECT_NE(run.output.find(c.reason), std::string::npos) << run.output;
        }
    }
    // Two of the commands name this file as their output, and neither may touch it.
    EXPECT_EQ(ReadBytes(out), "previous result");
}

// More channels than the old probe's 64 floats: mixed down like any other.
TEST_F(FxToolTest, AWavWithMoreThanSixtyFourChannelsIsMixedDown) {
    constexpr int channels = 65, rate = 16000, frames = rate;  // 1 s
    std::string data;
    for (int f = 0; f < frames; ++f) {
        const auto v = static_cast<int16_t>(8000.0 * std::sin(2 * M_PI * 440.0 * f / rate));
        // The channels all carry the same sine, so they cannot cancel each other in the mix and
        // the loudness check below stays meaningful.
        for (int c = 0; c < channels; ++c) {
            // Low byte first, as the format wants. Masking also works for negative samples, which
            // are widened to int with their sign.
            data += static_cast<char>(v & 0xFF);
            data += static_cast<char>((v >> 8) & 0xFF);
        }
    }
    const fs::path in = dir / "65ch.wav";
    WriteBytes(in, WavHeader(channels, rate, 16, static_cast<uint32_t>(data.size())) + data);
    const fs::path out = dir / "out.wav";
    const ProgramRun run = RunFx({"--effect", "Helium", in.string(), out.string()});
    ASSERT_EQ(run.status, 0) << run.output;
    Wav w;
    ASSERT_TRUE(ReadWav(out, w));
    EXPECT_GT(w.Seconds(), 0.3);
    EXPECT_GT(w.Rms(), 0.05);
}

TEST_F(FxToolTest, RateRunsTheMixerAtTheGivenRate) {
    const fs::path out = dir / "16k.wav";
    const ProgramRun run = RunFx({"--effect", "Devil", "--rate", "16000", speech, out.string()});
    ASSERT_EQ(run.status, 0) << run.output;
    Wav w;
    ASSERT_TRUE(ReadWav(out, w));
    EXPECT_EQ(w.info.samplerate, 16000);
    // Devil plays at 0.75 speed, so 12.45 s become 16.6 s; a rate that changed the header but not
    // the rendering would miss this length.
    EXPECT_NEAR(w.Seconds(), 12.45 / 0.75, 0.2);
}

TEST_F(FxToolTest, AllRendersEveryEffectIntoTheFolder) {
    // A short clip keeps 24 renders quick.
    const fs::path clip = dir / "short.wav";
    {
        SF_INFO info{};
        info.samplerate = 16000;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* f = sf_open(clip.c_str(), SFM_WRITE, &info);
        ASSERT_NE(f, nullptr);
        // 8000 samples at 16 kHz are 0.5 s. At double speed, as with Squirrel, 0.25 s remain,
        // still above the 0.2 s bound below.
        std::vector<float> s(8000);
        for (size_t i = 0; i < s.size(); ++i) s[i] = 0.5f * std::sin(0.2f * static_cast<float>(i));
        sf_writef_float(f, s.data(), static_cast<sf_count_t>(s.size()));
        sf_close(f);
    }
    // The folder does not exist yet; the tool has to create it.
    const fs::path out = dir / "every";
    const ProgramRun run = RunFx({"--all", out.string(), clip.string()});
    ASSERT_EQ(run.status, 0) << run.output;
    // The names come from the tool, so the loop follows its list; the count after the loop keeps
    // an empty list from passing without a single check.
    const ProgramRun list = RunFx({"--list"});
    std::istringstream names(list.output);
    int count = 0;
    for (std::string name; std::getline(names, name); ++count) {
        Wav w;
        ASSERT_TRUE(ReadWav(out / (name + ".wav"), w)) << name;
        EXPECT_GT(w.Seconds(), 0.2) << name;
        EXPECT_GT(w.Rms(), 0.05) << name;
    }
    EXPECT_EQ(count, 24);
    // Rendered in the order of --list: one line each, "NAME: IN -> OUT (...)".
    std::vector<std::string> listed, rendered;
    std::istringstream again(list.output), lines(run.output);
    for (std::string name; std::getline(again, name);) listed.push_back(name);
    // The part before the first colon is the effect name. The output includes stderr, so any
    // additional line, such as a warning, also breaks the equality.
    for (std::string line; std::getline(lines, line);)
        rendered.push_back(line.substr(0, line.find(':')));
    EXPECT_EQ(rendered, listed) << run.output;
}
