// Exporting the voiced recording from the play screen's menu with the real binary: the file's
// samples are chirppuppet-fx's render of the same recording through the same voice, a second
// export takes a numbered name, and a music folder that cannot take the file gives the "error"
// alert and leaves no file behind.
#include <sndfile.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "AppRun.h"

namespace {

namespace fs = std::filesystem;
using e2e::AppRun;
using e2e::SETTLE_FRAMES;

const char* ALERT = "Overlay/Popups/AlertDialog/DialogImage";
const char* BUSY = "Overlay/Busy/TouchBlocker";
const char* PLAY_TOOLBAR = "Scenes/Play/Canvas/ToolBar";
const std::string MORE = "Scenes/Play/Canvas/ToolBar/Buttons/Right/MoreOptionsGroup/";

std::vector<short> ReadPcm(const fs::path& p, int* rate = nullptr) {
    SF_INFO info{};
    SNDFILE* f = sf_open(p.c_str(), SFM_READ, &info);
    if (!f) return {};
    std::vector<short> s(static_cast<size_t>(info.frames) * info.channels);
    sf_readf_short(f, s.data(), info.frames);
    sf_close(f);
    if (rate) *rate = info.samplerate;
    return info.channels == 1 ? s : std::vector<short>{};
}

// Every file in the folder, hidden ones included, by name.
std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

void Export(AppRun& app) {
    app.Tap(0, MORE + "MoreOptionsButton")
        .Tap(SETTLE_FRAMES, MORE + "OptionsPanel/ExportButton")
        .Step({{"after", 6}, {"waitGone", BUSY}});
}

AppRun& ToPlayScreen(AppRun& app) {
    fs::copy_file(testsupport::Fixture("speech_en_16k.wav"), app.DataDir() / "record.wav");
    return app.WaitForMenu()
        .Tap(0, "Scenes/Menu/Canvas/PlayButton")
        .WaitFor(PLAY_TOOLBAR)
        .Step({{"after", SETTLE_FRAMES + 20}, {"waitGone", BUSY}});
}

TEST(ExportJourney, TwoExportsAreTheRenderOfTheRecordingUnderTwoNames) {
    AppRun app;
    const fs::path music = app.Root() / "Music";
    fs::create_directories(music);
    app.environment.push_back("XDG_MUSIC_DIR=" + music.string());
    ToPlayScreen(app);
    Export(app);
    app.Shot(4, "exported");
    // The message bar over the toolbar takes taps (it reveals the file) until it has gone.
    app.Step({{"after", 150}, {"wait", PLAY_TOOLBAR}});
    Export(app);
    app.Quit(2);
    ASSERT_EQ(app.Run(), 0) << app.output();

    const fs::path folder = music / "ChirpPuppet";
    const std::vector<std::string> names = Names(folder);
    ASSERT_EQ(names.size(), 2u) << app.output();
    // The first character of the panel, by its display name.
    const std::string first = names[0].size() < names[1].size() ? names[0] : names[1];
    const std::string second = names[0].size() < names[1].size() ? names[1] : names[0];
    ASSERT_EQ(first.rfind("recording - ", 0), 0u) << first;
    ASSERT_EQ(first.substr(first.size() - 4), ".wav");
    EXPECT_EQ(second, first.substr(0, first.size() - 4) + " (2).wav");

    // The same render by the tool, of the same recording through the same voice: the panel
    // starts on the Helium character.
    const fs::path reference = app.Root() / "reference.wav";
    const fs::path fx = AppRun::AppBinary().parent_path() / "chirppuppet-fx";
    const std::string command = "'" + fx.string() + "' --effect Helium '" +
                                testsupport::Fixture("speech_en_16k.wav").string() + "' '" +
                                reference.string() + "' > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::vector<short> want = ReadPcm(reference);
    int rate = 0;
    const std::vector<short> got = ReadPcm(folder / first, &rate);
    ASSERT_FALSE(got.empty());
    EXPECT_GT(got.size(), 16000u);
    EXPECT_EQ(ReadPcm(folder / second), got);
    EXPECT_EQ(got, want) << "the export is not the tool's render of the recording";
    EXPECT_FALSE(app.Screenshot("exported").empty());
}

TEST(ExportJourney, AMusicFolderThatCannotTakeTheFileGivesTheErrorAndLeavesNothing) {
    AppRun app;
    const fs::path music = app.Root() / "Music";
    fs::create_directories(music);
    // "ChirpPuppet" is a plain file: no folder can be made there, even by root.
    { std::ofstream(music / "ChirpPuppet") << "in the way\n"; }
    app.environment.push_back("XDG_MUSIC_DIR=" + music.string());
    ToPlayScreen(app);
    Export(app);
    app.WaitFor(ALERT).Shot(SETTLE_FRAMES, "error").Quit(2);
    ASSERT_EQ(app.Run(), 0) << app.output();
    EXPECT_EQ(Names(music), std::vector<std::string>{"ChirpPuppet"});
    std::ifstream in(music / "ChirpPuppet");
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "in the way");
    EXPECT_FALSE(app.Screenshot("error").empty());
}

}  // namespace
