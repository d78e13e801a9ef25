#pragma once
// What the journeys through the play screen's recording share: the nodes they tap, the way in
// with the fixture as the working recording, the more-options menu, and sound files read back
// with libsndfile.
#include <sndfile.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "AppRun.h"

namespace e2e {

inline const char* const ALERT = "Overlay/Popups/AlertDialog/DialogImage";
inline const char* const BUSY = "Overlay/Busy/TouchBlocker";
inline const char* const PLAY_TOOLBAR = "Scenes/Play/Canvas/ToolBar";
inline const std::string MORE = "Scenes/Play/Canvas/ToolBar/Buttons/Right/MoreOptionsGroup/";
inline const std::string OPTIONS = MORE + "OptionsPanel/";

// The fixture the journeys take as the working recording.
inline const char* const RECORDING_FIXTURE = "speech_en_16k.wav";

// Puts the fixture in place as the working recording, whole or its first `seconds` (16-bit, as
// the recorder writes it); its path in the data folder.
inline fs::path GiveRecording(AppRun& app, double seconds = 0) {
    const fs::path recording = app.DataDir() / "record.wav";
    const fs::path fixture = testsupport::Fixture(RECORDING_FIXTURE);
    if (seconds <= 0) {
        fs::copy_file(fixture, recording);
        return recording;
    }
    SF_INFO info{};
    SNDFILE* in = sf_open(fixture.c_str(), SFM_READ, &info);
    if (!in) return {};
    std::vector<short> s(static_cast<size_t>(seconds * info.samplerate) * info.channels);
    const sf_count_t got =
        sf_readf_short(in, s.data(), static_cast<sf_count_t>(s.size()) / info.channels);
    sf_close(in);
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* out = sf_open(recording.c_str(), SFM_WRITE, &info);
    if (!out) return {};
    sf_writef_short(out, s.data(), got);
    sf_close(out);
    return recording;
}

// From the start-up to the play screen, in and done with its loading.
inline AppRun& ToPlayScreen(AppRun& app) {
    return app.WaitForMenu()
        .Tap(0, "Scenes/Menu/Canvas/PlayButton")
        .WaitFor(PLAY_TOOLBAR)
        .Step({{"after", SETTLE_FRAMES + 20}, {"waitGone", BUSY}});
}

// Opens the more-options menu and taps one of its options (a node under the panel).
inline AppRun& ChooseOption(AppRun& app, const std::string& option) {
    return app.Tap(0, MORE + "MoreOptionsButton").Tap(SETTLE_FRAMES, OPTIONS + option);
}

// "Export voice", and the export's work done.
inline AppRun& Export(AppRun& app) {
    return ChooseOption(app, "ExportButton").Step({{"after", 6}, {"waitGone", BUSY}});
}

// A sound file as libsndfile reads it: no samples when it does not open.
struct Sound {
    int rate = 0, channels = 0, format = 0;
    long long frames = 0;
    std::vector<float> samples;  // interleaved
    bool ok() const { return channels > 0; }
};
inline Sound ReadSound(const fs::path& p, bool withSamples = true) {
    SF_INFO info{};
    SNDFILE* f = sf_open(p.c_str(), SFM_READ, &info);
    if (!f) return {};
    Sound s{info.samplerate, info.channels, info.format, static_cast<long long>(info.frames), {}};
    if (withSamples) {
        s.samples.resize(static_cast<size_t>(info.frames) * info.channels);
        const sf_count_t got = sf_readf_float(f, s.samples.data(), info.frames);
        s.samples.resize(static_cast<size_t>(std::max<sf_count_t>(got, 0)) * info.channels);
    }
    sf_close(f);
    return s;
}

// Every file in the folder, hidden ones included, by name.
inline std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace e2e
