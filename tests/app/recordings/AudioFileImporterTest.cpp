/*
 * These tests write short sine tones with libsndfile into a temporary folder, import them over a
 * placeholder recording and read the result back. Accepted sources are judged by format, rate,
 * length and the measured strength of the tone, so mixing and resampling are checked without
 * comparing samples. Refused sources and a full disk are judged by the reason text and by the old
 * recording's bytes, which must not change. Both groups also look for partial files left behind.
 * The last test checks the choice of rate alone, without files.
 */
#include "app/recordings/AudioFileImporter.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace {

constexpr double TONE_HZ = 440.0;

// Filled by position, so the order of the fields matters. The name may stay empty when the caller
// passes WriteTone its own path.
struct Source {
    const char* name;  // file name; its extension is what the user would see
    int format;        // libsndfile major | minor format
    int rate;
    int channels;
    double seconds;
};

// Channel c carries a 440 Hz sine at amplitude 0.1 * (c + 1), so the mono mix has the mean.
double MeanAmplitude(int channels) { return 0.1 * (channels + 1) / 2.0; }

// Returns void because the ASSERT macros of GoogleTest can only be used in functions that return
// nothing.
void WriteTone(const std::filesystem::path& path, const Source& s) {
    SF_INFO info{};
    info.samplerate = s.rate;
    info.channels = s.channels;
    info.format = s.format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    const auto frames = static_cast<sf_count_t>(s.seconds * s.rate);
    std::vector<float> block(4096 * static_cast<size_t>(s.channels));
    // Writing in blocks of 4096 frames keeps memory constant for long sources. The 360 s file at
    // 22050 Hz has 7,938,000 frames: 1937 full blocks and a last one of 4048.
    for (sf_count_t done = 0; done < frames;) {
        const sf_count_t n = std::min<sf_count_t>(4096, frames - done);
        for (sf_count_t i = 0; i < n; ++i) {
            // The phase comes from the frame's index in the whole file, not in the block, so the
            // sine runs on without a jump where blocks meet.
            const double v = std::sin(2 * std::numbers::pi * TONE_HZ * double(done + i) / s.rate);
            for (int c = 0; c < s.channels; ++c)
                block[size_t(i) * s.channels + c] = float(0.1 * (c + 1) * v);
        }
        ASSERT_EQ(sf_writef_float(f, block.data(), n), n);
        done += n;
    }
    // Closing completes the file on disk, so it has to happen before the importer opens it.
    sf_close(f);
}

struct Read {
    int rate = 0, channels = 0, format = 0;
    std::vector<float> samples;
};

// A file that cannot be opened gives a Read full of zeros, which then fails the caller's channel
// and format checks.
Read ReadWav(const std::filesystem::path& path) {
    Read r;
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return r;
    r.rate = info.samplerate;
    r.channels = info.channels;
    r.format = info.format;
    // The float buffer counts samples while sf_readf_float counts frames, hence the product with
    // the channels.
    r.samples.resize(static_cast<size_t>(info.frames * info.channels));
    sf_readf_float(f, r.samples.data(), info.frames);
    sf_close(f);
    return r;
}

// Amplitude of the 440 Hz component over the middle of the signal (edges hold codec delays).
double ToneAmplitude(const std::vector<float>& x, int rate, double hz = TONE_HZ) {
    // For one second at 44100 Hz this is samples 11025 to 33075, which is 220 whole periods of the
    // tone.
    const size_t from = x.size() / 4, to = x.size() * 3 / 4;
    double re = 0, im = 0;
    for (size_t i = from; i < to; ++i) {
        const double ph = 2 * std::numbers::pi * hz * double(i) / rate;
        // Correlating with both cosine and sine makes the result independent of phase, so a delay
        // added by a codec or resampler does no harm. A sine of amplitude 0.1 sums to about 0.05
        // per sample, and the factor 2 below brings it back to 0.1.
        re += x[i] * std::cos(ph);
        im += x[i] * std::sin(ph);
    }
    return 2 * std::hypot(re, im) / double(to - from);
}

std::string Bytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class AudioFileImporterTest : public ::testing::Test {
protected:
    // Must stay declared before the recording path, whose initializer uses it.
    testsupport::TempDir dir;
    std::filesystem::path recording = dir / "record.wav";

    // The placeholder is plain text and no WAV file, so a result that opens as WAV proves it was
    // replaced.
    void SetUp() override {
        std::ofstream(recording, std::ios::binary) << "the previous working recording";
    }
    // Nothing but the recording and the sources: no temporary left behind.
    void ExpectNoLeftovers() {
        // With position 0, rfind can match only at the start, so this looks for names that begin
        // with ".part".
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            EXPECT_NE(e.path().filename().string().rfind(".part", 0), 0u) << e.path();
    }
};

struct Accepted {
    Source source;
    int expectedRate;
    double expectedSeconds;
    bool truncated;
};

TEST_F(AudioFileImporterTest, ReadableFilesBecomeMono16BitRecordingsAtTheNearestMicrophoneRate) {
    const Accepted cases[] = {
        {{"stereo.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 44100, 2, 1.0}, 44100, 1.0, false},
        {{"phone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, 1.0}, 16000, 1.0, false},
        {{"surround.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, 5, 0.5}, 48000, 0.5, false},
        {{"short.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 32000, 1, 0.2}, 22050, 0.2, false},
        {{"speech.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 22050, 1, 1.0}, 22050, 1.0, false},
        {{"long.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 22050, 1, 360.0},
         22050,
         300.0,
         true},
    };
    // A 32000 Hz source becomes 22050 because that is 9950 away while 44100 is 12100 away. The
    // 8000 Hz source covers upsampling to the lowest rate.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source.name);
        const auto src = dir / c.source.name;
        WriteTone(src, c.source);
        // The last argument is the longest length kept, in seconds: the 360 s source is cut to 300
        // s and reported as truncated.
        const auto out = AudioFileImporter::Import(src, recording, 300);
        ASSERT_TRUE(out.ok) << out.reason;
        EXPECT_EQ(out.truncated, c.truncated);
        EXPECT_EQ(out.sampleRate, c.expectedRate);

        const Read r = ReadWav(recording);
        EXPECT_EQ(r.channels, 1);
        EXPECT_EQ(r.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        EXPECT_EQ(r.rate, c.expectedRate);
        EXPECT_EQ(static_cast<long long>(r.samples.size()), out.frames);
        // Uncut sources get a tolerance that grows with their length: 0.2 s may be off by 0.04 s,
        // and 1 s by 0.08 s.
        const double seconds = double(r.samples.size()) / r.rate;
        // Lossy codecs pad their frames; the cut is exact.
        EXPECT_NEAR(seconds, c.expectedSeconds,
                    c.truncated ? 1e-6 : c.expectedSeconds * 0.05 + 0.03);
        // Five channels at 0.1 to 0.5 give a mean of 0.3, stereo gives 0.15. Keeping just one
        // channel, or adding them without dividing, would miss the 6 percent tolerance.
        const double wanted = MeanAmplitude(c.source.channels);
        EXPECT_NEAR(ToneAmplitude(r.samples, r.rate), wanted, wanted * 0.06);
        // The tone stays at its pitch through the resampling.
        EXPECT_LT(ToneAmplitude(r.samples, r.rate, TONE_HZ * 1.5), wanted * 0.05);
        ExpectNoLeftovers();
    }
}

TEST_F(AudioFileImporterTest, UnreadableInputsFailWithAReasonAndKeepTheRecording) {
    const std::string before = Bytes(recording);
    std::ofstream(dir / "empty.wav", std::ios::binary);
    std::ofstream(dir / "notes.wav", std::ios::binary) << "shopping list: eggs, milk\n";
    std::filesystem::create_directory(dir / "folder.wav");
    WriteTone(dir / "ultrasound.wav", {"", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1000, 1, 0.5});
    // Opening a pipe for reading waits until somebody writes to it, so the importer has to look at
    // the file type before opening.
    ASSERT_EQ(mkfifo((dir / "pipe.wav").c_str(), 0600), 0);
    const struct {
        const char* name;
        const char* reasonHas;
    } cases[] = {
        {"empty.wav", "empty"},        {"notes.wav", "not an audio file"},
        {"folder.wav", "folder"},      {"missing.wav", "does not exist"},
        {"ultrasound.wav", "too low"}, {"pipe.wav", "not a regular file"},  // must not block
    };
    for (const auto& c : cases) {
        // The missing.wav case is the one name that was not created above.
        SCOPED_TRACE(c.name);
        const auto out = AudioFileImporter::Import(dir / c.name, recording, 300);
        EXPECT_FALSE(out.ok);
        EXPECT_NE(out.reason.find(c.reasonHas), std::string::npos) << out.reason;
        EXPECT_EQ(Bytes(recording), before);
    }
    ExpectNoLeftovers();
}

TEST_F(AudioFileImporterTest, AFullDiskKeepsTheRecordingAndLeavesNoPartialFile) {
    const auto disk = dir / "disk";
    std::filesystem::create_directory(disk);
    // The user check comes first, so mount is not even tried without root.
    if (geteuid() != 0 || mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "needs root to mount a small tmpfs";
    // Unmounts on each way out of the test, and before the fixture's temporary folder is
    // destroyed. The detach flag lets it succeed even if something on the mount is still in use.
    struct Unmount {
        std::string at;
        ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
    } unmount{disk.string()};
    const auto onDisk = disk / "record.wav";
    std::ofstream(onDisk, std::ios::binary) << "the previous working recording";
    const std::string before = Bytes(onDisk);
    // The source lies outside the small disk, so only the importer's own output can run out of
    // room.
    const auto src = dir / "tone.wav";
    WriteTone(src, {"", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 16000, 1, 5.0});  // 160 KB as 16-bit
    const auto out = AudioFileImporter::Import(src, onDisk, 300);
    EXPECT_FALSE(out.ok);
    EXPECT_NE(out.reason.find("cannot write"), std::string::npos) << out.reason;
    EXPECT_EQ(Bytes(onDisk), before);
    // ExpectNoLeftovers looks only at the top folder, so the mounted one is searched here, and for
    // anything besides the recording.
    for (const auto& e : std::filesystem::directory_iterator(disk))
        EXPECT_EQ(e.path().filename(), "record.wav") << "left behind: " << e.path();
}

// Pins the points where the choice flips. 19025 is exactly midway between 16000 and 22050, and
// 46050 between 44100 and 48000; a tie goes to the higher rate. Inputs beyond either end get the
// lowest or highest rate.
TEST(AudioFileImporterRates, NearestMicrophoneRate) {
    const std::pair<int, int> cases[] = {{8000, 16000},  {16000, 16000}, {19024, 16000},
                                         {19025, 22050}, {32000, 22050}, {44100, 44100},
                                         {46049, 44100}, {46050, 48000}, {96000, 48000}};
    for (auto [in, want] : cases)
        EXPECT_EQ(AudioFileImporter::NearestRecordingRate(in), want) << in;
}

}  // namespace
