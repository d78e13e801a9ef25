// Every WAV variant loads (mixed down to mono, at its own rate); bad files fail with a clear
// Result and never crash.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TestSupport.h"
#include "mixer/Mixer.h"
#include "mixer/MixerTestUtil.h"
#include "mixer/core/SoundLoader.h"

using namespace mixer;
using namespace mixertest;

// Writes WAV and AIFF files into a temporary folder with libsndfile, loads them back through
// SoundLoader and compares samples, rate and length with what was written. The parameterised test
// takes one Variant per encoding and checks the loaded data directly, then again as a Sound from
// an OfflineMixer. The other tests compare 16-bit loading with libsndfile's own reading, damage a
// good file in several ways and match each failure to its Result, and feed in samples that are not
// finite. Files must be written and closed before they are loaded.
struct Variant {
    const char* name;
    int format;
    int channels;
    int rate;
    double tolerance;  // amplitude error the encoding allows
};

class MixerSoundLoader : public testing::TestWithParam<Variant> {};

TEST_P(MixerSoundLoader, LoadsMixedDownWithItsRateAndLength) {
    const Variant v = GetParam();
    testsupport::TempDir dir;
    const auto path = (dir / "v.wav").string();
    const size_t frames = static_cast<size_t>(v.rate / 2);  // 500 ms
    const auto tone = Sine(440, v.rate, frames, 0.5);
    std::vector<float> interleaved(frames * v.channels);
    // All channels carry the same tone, so the mono mix must equal that tone again. A mix that
    // added without dividing would show up at once: six channels of 0.5 would reach 3.0.
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < v.channels; ++c) interleaved[i * v.channels + c] = tone[i];
    ASSERT_TRUE(WriteWav(path, interleaved, v.rate, v.channels, v.format));

    detail::SoundData data;
    ASSERT_EQ(SoundLoader::LoadFile(path, data), Result::Ok);
    EXPECT_EQ(data.sampleRate, v.rate);
    EXPECT_NEAR(static_cast<double>(data.Frames()), static_cast<double>(frames),
                1100);  // ADPCM pads blocks
    double err = 0;
    // The last 1100 frames are left out because the loaded length may differ by that much. The
    // lowest rate here, 8000, gives 4000 frames, so indices 200 to 2899 are compared; a rate under
    // 2200 would make the unsigned subtraction wrap. Multiplying by 1.0 gives std::max two
    // doubles.
    for (size_t i = 200; i < frames - 1100; ++i)  // ADPCM adapts its step first
        err = std::max(err, std::abs(data.samples[i] - tone[i]) * 1.0);
    EXPECT_LT(err, v.tolerance);

    // The same file once more through the public API: the length comes back in milliseconds and
    // the default frequency is the file's own rate, not the mixer's.
    OfflineMixer m;
    Sound s = m.Load(path);
    unsigned ms = 0;
    float hz = 0;
    ASSERT_EQ(s.GetLength(ms), Result::Ok);
    ASSERT_EQ(s.GetDefaultFrequency(hz), Result::Ok);
    EXPECT_NEAR(ms, 500, 25);
    EXPECT_EQ(hz, static_cast<float>(v.rate));
}

// The tolerance follows the encoding: the companded and ADPCM formats get 0.02 to 0.05, while
// 24-bit, 32-bit and floating-point files must match to 1e-6 or better. Channel counts of 1, 2, 4
// and 6 exercise the mixing down.
INSTANTIATE_TEST_SUITE_P(
    WavVariants, MixerSoundLoader,
    testing::Values(Variant{"u8", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, 16000, 0.01},
                    Variant{"s16", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000, 1e-4},
                    Variant{"s24", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 44100, 1e-6},
                    Variant{"s32", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 6, 22050, 1e-6},
                    Variant{"float", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 96000, 1e-7},
                    Variant{"double", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 1, 8000, 1e-7},
                    Variant{"ulaw", SF_FORMAT_WAV | SF_FORMAT_ULAW, 1, 8000, 0.02},
                    Variant{"alaw", SF_FORMAT_WAV | SF_FORMAT_ALAW, 2, 8000, 0.02},
                    Variant{"ima_adpcm", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 1, 22050, 0.05},
                    Variant{"ms_adpcm", SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM, 2, 16000, 0.05},
                    Variant{"wavex_s16", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 4, 48000, 1e-4}),
    [](const testing::TestParamInfo<Variant>& info) { return std::string(info.param.name); });

// 16-bit files are scaled by the loader itself; the values must be libsndfile's to the bit, for
// every 16-bit value, either byte order, across the loader's chunks and in the tail after them.
TEST(MixerSoundLoader, SixteenBitSamplesLoadExactlyAsLibsndfileReadsThem) {
    // All 65536 values in rising order, so a failing index i points straight at the sample value i
    // - 32768.
    std::vector<short> pcm;
    for (int v = -32768; v <= 32767; ++v) pcm.push_back(static_cast<short>(v));
    // Thirteen more samples make 65549 in all, an odd count that no even chunk size divides, so a
    // tail is left over. They run from -16000 to 14252 and stay within a short.
    for (int i = 0; i < 13; ++i) pcm.push_back(static_cast<short>(i * 2521 - 16000));
    const int formats[] = {SF_FORMAT_WAV | SF_FORMAT_PCM_16, SF_FORMAT_AIFF | SF_FORMAT_PCM_16};
    for (const int format : formats) {
        testsupport::TempDir dir;
        // The name has no extension, so the format can only be recognised from the file's content.
        const auto path = (dir / "s16").string();
        SF_INFO info{};
        info.samplerate = 48000;
        info.channels = 1;
        info.format = format;
        SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(sf_write_short(f, pcm.data(), static_cast<sf_count_t>(pcm.size())),
                  static_cast<sf_count_t>(pcm.size()));
        // Closing completes the file on disk; reading it back earlier could find an unfinished
        // header or missing samples.
        sf_close(f);
        // libsndfile wants the format field to be zero when a file is opened for reading, hence a
        // fresh zeroed struct instead of the one used for writing.
        SF_INFO readInfo{};
        f = sf_open(path.c_str(), SFM_READ, &readInfo);
        ASSERT_NE(f, nullptr);
        std::vector<float> expected(pcm.size());
        ASSERT_EQ(sf_readf_float(f, expected.data(), static_cast<sf_count_t>(pcm.size())),
                  static_cast<sf_count_t>(pcm.size()));
        sf_close(f);

        detail::SoundData data;
        ASSERT_EQ(SoundLoader::LoadFile(path, data), Result::Ok);
        // Fatal on purpose: the loop below indexes both vectors by pcm.size().
        ASSERT_EQ(data.samples.size(), pcm.size()) << std::hex << format;
        for (size_t i = 0; i < pcm.size(); ++i)
            ASSERT_EQ(data.samples[i], expected[i])
                << std::hex << format << std::dec << " at " << i;
    }
}

TEST(MixerSoundLoaderErrors, BadFilesFailWithAClearResult) {
    testsupport::TempDir dir;
    // Writes the bytes unchanged and returns the full path. The stream is a temporary, so the file
    // is already closed when the path is handed back.
    auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return (dir / name).string();
    };
    const auto good = (dir / "good.wav").string();
    ASSERT_TRUE(
        WriteWav(good, Sine(440, 16000, 16000, 0.5), 16000, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    std::string bytes;
    {
        std::ifstream in(good, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // A well-formed file with nothing to play: it parses, so the expected result is FileBad and
    // not BadFormat.
    const auto noFrames = (dir / "noframes.wav").string();
    ASSERT_TRUE(WriteWav(noFrames, {}, 16000, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    // Valid files at rates no sound runs at: 8000 samples at 1 Hz would play for two hours.
    const auto oneHz = (dir / "1hz.wav").string();
    ASSERT_TRUE(WriteWav(oneHz, Sine(0.1, 1, 8000, 0.5), 1, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    const auto slow = (dir / "999hz.wav").string();
    ASSERT_TRUE(WriteWav(slow, Sine(10, 999, 999, 0.5), 999, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16));

    OfflineMixer m;
    struct Case {
        std::string path;
        Result expected;
    };
    // Three kinds of failure are told apart: a path that opens no file gives FileNotFound, content
    // that cannot be read as a sound gives BadFormat, and a readable file with no frames or an
    // unusable rate gives FileBad.
    const Case cases[] = {
        {(dir / "missing.wav").string(), Result::FileNotFound},
        {dir.path().string(), Result::FileNotFound},  // a folder
        {"", Result::FileNotFound},
        {write("empty.wav", ""), Result::BadFormat},
        {write("text.wav", "this is not a sound file, just some words\n"), Result::BadFormat},
        {write("header.wav", bytes.substr(0, 20)), Result::BadFormat},
        {noFrames, Result::FileBad},
        {write("junkdata.wav", bytes.substr(0, 44)), Result::FileBad},  // header, no data
        {oneHz, Result::FileBad},
        {slow, Result::FileBad},
    };
    for (const Case& c : cases) {
        // A new handle for each case, so the check that it stays empty cannot be upset by an
        // earlier one.
        Sound s;
        EXPECT_EQ(m.system.CreateSound(c.path, MODE_DEFAULT, s), c.expected) << c.path;
        EXPECT_FALSE(s);
    }
    // Truncated in the middle of the data: what is there plays.
    Sound cut;
    // After the 44 header bytes come 8001 bytes of 16-bit data: 4000 whole samples and one stray
    // byte, which is dropped. 4000 samples at 16000 Hz last the 250 ms expected below.
    ASSERT_EQ(m.system.CreateSound(write("cut.wav", bytes.substr(0, 44 + 8001)), MODE_DEFAULT, cut),
              Result::Ok);
    unsigned ms = 0;
    ASSERT_EQ(cut.GetLength(ms), Result::Ok);
    EXPECT_EQ(ms, 250u);
    m.Play(cut);
    m.UntilSilent();
    EXPECT_NEAR(static_cast<double>(m.out.size()), 4000 * 3 + 512, 1024);  // 250 ms at 48 kHz
    // From memory, the same rules.
    detail::SoundData data;
    EXPECT_EQ(SoundLoader::LoadMemory(bytes.data(), bytes.size(), data), Result::Ok);
    // Ten bytes end inside the 12-byte RIFF header, so nothing can be recognised.
    EXPECT_EQ(SoundLoader::LoadMemory(bytes.data(), 10, data), Result::BadFormat);
    EXPECT_EQ(SoundLoader::LoadMemory(nullptr, 0, data), Result::BadFormat);
    EXPECT_EQ(m.system.CreateSoundFromMemory(bytes.data(), bytes.size(), MODE_DEFAULT, cut),
              Result::Ok);
    // The file itself is good, so the refusal can only come from the mode value.
    EXPECT_EQ(m.system.CreateSound(good, 0x100, cut), Result::InvalidParameter);
}

TEST(MixerSoundLoaderErrors, NonFiniteFloatSamplesBecomeSilence) {
    testsupport::TempDir dir;
    const auto path = (dir / "nan.wav").string();
    // The finite -0.5 after the two bad samples shows that each is replaced on its own, without
    // dropping frames or silencing what follows.
    std::vector<float> v = {0.5f, std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(), -0.5f};
    ASSERT_TRUE(WriteWav(path, v, 8000, 1, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    detail::SoundData data;
    ASSERT_EQ(SoundLoader::LoadFile(path, data), Result::Ok);
    ASSERT_EQ(data.samples.size(), 4u);
    EXPECT_EQ(data.samples[1], 0.0f);
    EXPECT_EQ(data.samples[2], 0.0f);
    EXPECT_EQ(data.samples[3], -0.5f);
}
