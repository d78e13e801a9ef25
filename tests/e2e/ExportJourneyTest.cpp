// Exporting the voiced recording from the play screen's menu with the real binary: the file's
// samples are chirppuppet-fx's render of the same recording through the same voice, a second
// export takes a numbered name, and a music folder that cannot take the file gives the "error"
// alert and leaves no file behind. The format choice under "Export voice" is kept in the
// settings, and each format's file opens in a player with the render's rate, channel, length and
// sound.
#include <sndfile.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "PlayScreenJourney.h"
#include "engine/platform/SettingsStore.h"

namespace {

namespace fs = std::filesystem;
using e2e::AppRun;
using e2e::SETTLE_FRAMES;

// The message bar over the toolbar takes taps (it reveals the file) until it has gone.
AppRun& WaitForTheMessageToGo(AppRun& app) {
    return app.Step({{"after", 150}, {"wait", e2e::PLAY_TOOLBAR}});
}

// chirppuppet-fx's render of the recording through the voice, as a WAV.
fs::path Reference(const AppRun& app, const std::string& voice, const fs::path& recording) {
    const fs::path reference = app.Root() / ("reference-" + voice + ".wav");
    const fs::path fx = AppRun::AppBinary().parent_path() / "chirppuppet-fx";
    const std::string command = "'" + fx.string() + "' --effect " + voice + " '" +
                                recording.string() + "' '" + reference.string() +
                                "' > /dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return reference;
}

std::string Shell(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    std::array<char, 4096> buffer{};
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), p)) > 0) out.append(buffer.data(), n);
    pclose(p);
    return out;
}

// How closely `got` follows `want` after a lossy codec: the normalised correlation at the shift
// (within ±maxLag frames; a codec may delay the sound) that fits best, and the level of `got`
// against `want` there.
struct Match {
    double correlation = 0, gain = 0;
    int lag = 0;
};
Match Compare(const std::vector<float>& want, const std::vector<float>& got, int maxLag) {
    auto at = [&](int lag, size_t from, size_t to, double* ww, double* gg) {
        double wg = 0;
        *ww = *gg = 0;
        for (size_t i = from; i < to; ++i) {
            const long j = static_cast<long>(i) + lag;
            if (j < 0 || j >= static_cast<long>(got.size())) continue;
            wg += double(want[i]) * got[j];
            *ww += double(want[i]) * want[i];
            *gg += double(got[j]) * got[j];
        }
        return *ww > 0 && *gg > 0 ? wg / std::sqrt(*ww * *gg) : 0.0;
    };
    // The shift from a sixth of a second about the loudest sample, then the whole sound at it.
    Match m;
    size_t loudest = 0;
    for (size_t i = 0; i < want.size(); ++i)
        if (std::fabs(want[i]) > std::fabs(want[loudest])) loudest = i;
    const size_t half = std::min<size_t>(4000, want.size() / 2);
    const size_t from = std::clamp(loudest, half, want.size() - half) - half;
    double best = -2, ww, gg;
    for (int lag = -maxLag; lag <= maxLag; ++lag) {
        const double c = at(lag, from, from + 2 * half, &ww, &gg);
        if (c > best) best = c, m.lag = lag;
    }
    m.correlation = at(m.lag, 0, want.size(), &ww, &gg);
    m.gain = ww > 0 ? std::sqrt(gg / ww) : 0;
    return m;
}

TEST(ExportJourney, TwoExportsAreTheRenderOfTheRecordingUnderTwoNames) {
    AppRun app;
    const fs::path music = app.Root() / "Music";
    fs::create_directories(music);
    app.environment.push_back("XDG_MUSIC_DIR=" + music.string());
    e2e::GiveRecording(app);
    e2e::ToPlayScreen(app);
    e2e::Export(app);
    app.Shot(4, "exported");
    WaitForTheMessageToGo(app);
    e2e::Export(app);
    app.Quit(2);
    ASSERT_EQ(app.Run(), 0) << app.output();

    const fs::path folder = music / "ChirpPuppet";
    const std::vector<std::string> names = e2e::Names(folder);
    ASSERT_EQ(names.size(), 2u) << app.output();
    // The first character of the panel, by its display name.
    const std::string first = names[0].size() < names[1].size() ? names[0] : names[1];
    const std::string second = names[0].size() < names[1].size() ? names[1] : names[0];
    ASSERT_EQ(first.rfind("recording - ", 0), 0u) << first;
    ASSERT_EQ(first.substr(first.size() - 4), ".wav");
    EXPECT_EQ(second, first.substr(0, first.size() - 4) + " (2).wav");

    // The same render by the tool, of the same recording through the same voice: the panel
    // starts on the Helium character.
    const e2e::Sound want =
        e2e::ReadSound(Reference(app, "Helium", testsupport::Fixture(e2e::RECORDING_FIXTURE)));
    const e2e::Sound got = e2e::ReadSound(folder / first);
    ASSERT_EQ(got.channels, 1);
    EXPECT_GT(got.frames, 16000);
    EXPECT_EQ(e2e::ReadSound(folder / second).samples, got.samples);
    EXPECT_TRUE(got.samples == want.samples)
        << "the export is not the tool's render of the recording";
    EXPECT_FALSE(app.Screenshot("exported").empty());
}

TEST(ExportJourney, AMusicFolderThatCannotTakeTheFileGivesTheErrorAndLeavesNothing) {
    AppRun app;
    const fs::path music = app.Root() / "Music";
    fs::create_directories(music);
    // "ChirpPuppet" is a plain file: no folder can be made there, even by root.
    { std::ofstream(music / "ChirpPuppet") << "in the way\n"; }
    app.environment.push_back("XDG_MUSIC_DIR=" + music.string());
    e2e::GiveRecording(app);
    e2e::ToPlayScreen(app);
    e2e::Export(app);
    app.WaitFor(e2e::ALERT).Shot(SETTLE_FRAMES, "error").Quit(2);
    ASSERT_EQ(app.Run(), 0) << app.output();
    EXPECT_EQ(e2e::Names(music), std::vector<std::string>{"ChirpPuppet"});
    std::ifstream in(music / "ChirpPuppet");
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "in the way");
    EXPECT_FALSE(app.Screenshot("error").empty());
}

// The format button under "Export voice" steps WAV -> FLAC -> Ogg -> MP3 and the settings keep
// the last choice; each export is the offline render in that format, as a player opens it.
TEST(ExportJourney, EachFormatOfTheChoiceIsTheRenderInThatFormat) {
    struct Format {
        const char* name;       // the file's extension and the setting's value
        const char* container;  // as ffprobe names it
        const char* codec;
        int sndfileType;
        // Lossless formats hold the render's samples; lossy ones the same sound within these.
        bool lossless;
        int lengthSlack;  // frames the decoded length may differ from the render's
        double minCorrelation;
    };
    // A player counts an MP3 in whole frames (1152 samples at the render's 48 kHz) with the
    // encoder's delay in front: up to two frames more than the render. The other formats keep
    // the exact length. Both lossy codecs at their default quality follow a voice closely.
    const Format formats[] = {
        {"wav", "wav", "pcm_s16le", SF_FORMAT_WAV, true, 0, 1.0},
        {"flac", "flac", "flac", SF_FORMAT_FLAC, true, 0, 1.0},
        {"ogg", "ogg", "vorbis", SF_FORMAT_OGG, false, 0, 0.95},
        {"mp3", "mp3", "mp3", SF_FORMAT_MPEG, false, 2 * 1152, 0.95},
    };
    AppRun app;
    const fs::path music = app.Root() / "Music";
    fs::create_directories(music);
    app.environment.push_back("XDG_MUSIC_DIR=" + music.string());
    // Three seconds of speech: four renders of the whole fixture would take the longest.
    const fs::path recording = e2e::GiveRecording(app, 3.0);
    e2e::ToPlayScreen(app);
    for (size_t i = 0; i < std::size(formats); ++i) {
        if (i == 0) {
            e2e::ChooseOption(app, "ExportButton");  // WAV, the choice of a fresh install
        } else {
            // The menu stays open over a tap on the format; the export closes it.
            e2e::ChooseOption(app, "ExportButton/FormatButton")
                .Shot(4, std::string("format-") + formats[i].name)
                .Tap(2, e2e::OPTIONS + "ExportButton");
        }
        app.Step({{"after", 6}, {"waitGone", e2e::BUSY}});
        WaitForTheMessageToGo(app);
    }
    app.Quit(2);
    ASSERT_EQ(app.Run(), 0) << app.output();

    std::ifstream settingsFile(app.DataDir() / engine::SettingsStore::FILE_NAME);
    const std::string settingsText{std::istreambuf_iterator<char>(settingsFile), {}};
    const auto settings = engine::SettingsStore::Parse(settingsText);
    ASSERT_TRUE(settings) << settingsText;
    const auto kept = settings->find("export_format");
    ASSERT_NE(kept, settings->end()) << settingsText;
    EXPECT_EQ(std::get<std::string>(kept->second), "mp3");

    const e2e::Sound want = e2e::ReadSound(Reference(app, "Helium", recording));
    ASSERT_EQ(want.channels, 1);
    EXPECT_NEAR(want.frames, 3 * want.rate, want.rate / 10);
    const fs::path folder = music / "ChirpPuppet";
    ASSERT_EQ(e2e::Names(folder).size(), std::size(formats)) << app.output();
    for (const Format& f : formats) {
        SCOPED_TRACE(f.name);
        const fs::path file = folder / (std::string("recording - Helium.") + f.name);
        ASSERT_TRUE(fs::exists(file)) << app.output();

        // As a player sees it.
        const std::string probed = Shell(
            "ffprobe -v error -show_entries format=format_name,duration:stream=codec_name,"
            "channels,sample_rate -of json '" +
            file.string() + "'");
        const auto probe = nlohmann::json::parse(probed, nullptr, false);
        ASSERT_TRUE(probe.is_object() && probe["streams"].size() == 1) << probed;
        const auto& stream = probe["streams"][0];
        EXPECT_EQ(probe["format"]["format_name"], f.container);
        EXPECT_EQ(stream["codec_name"], f.codec);
        EXPECT_EQ(stream["channels"], 1);
        EXPECT_EQ(stream["sample_rate"], std::to_string(want.rate));
        const double seconds = std::stod(probe["format"].value("duration", "0"));
        EXPECT_NEAR(seconds * want.rate, double(want.frames), f.lengthSlack + 1.0);
        EXPECT_EQ(Shell("ffmpeg -v error -i '" + file.string() + "' -f null - 2>&1"), "")
            << "the file does not decode cleanly";

        // As libsndfile reads it.
        const e2e::Sound got = e2e::ReadSound(file);
        EXPECT_EQ(got.format & SF_FORMAT_TYPEMASK, f.sndfileType);
        EXPECT_EQ(got.channels, 1);
        EXPECT_EQ(got.rate, want.rate);
        EXPECT_NEAR(double(got.samples.size()), double(want.samples.size()), f.lengthSlack);
        if (f.lossless) {
            EXPECT_TRUE(got.samples == want.samples) << "not the render's samples";
        } else {
            const Match m = Compare(want.samples, got.samples, 1152);
            EXPECT_GE(m.correlation, f.minCorrelation) << "at a shift of " << m.lag;
            EXPECT_NEAR(m.gain, 1.0, 0.12) << "at a shift of " << m.lag;  // about 1 dB
        }
    }
    EXPECT_FALSE(app.Screenshot("format-flac").empty());
}

}  // namespace
