// The recording library with the real binary, as a user goes through it: a first run that
// records a clip and saves it under a name, then saves again and is told where it already is;
// a second start with the load dialog's list, a preview, a rename, a delete after its
// confirmation and a load that makes a saved recording the working one, which the next
// performance then speaks. Judged by the files in the data folder, the log, the screenshots and
// the mixed sound.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "PlayScreenJourney.h"

namespace {

namespace fs = std::filesystem;
using e2e::AppRun;
using e2e::Rgb;
using e2e::SETTLE_FRAMES;

const std::string SAVE = "Overlay/Popups/SaveRecordingDialog";
const std::string LOAD = "Overlay/Popups/LoadRecordingDialog";
const std::string ALERT = std::string(e2e::ALERT) + "/";
using e2e::BUSY;
const std::string FIRST_ROW = LOAD + "/DialogImage/Content/List/Grid/LoadRecordingListItem";

// The dialogs' colours (their templates follow the style's palette: white cards, the theme's
// purple accent, ink titles, a pale pill for Cancel and the orange one for OK).
constexpr Rgb CARD{0xFF, 0xFF, 0xFF};
constexpr Rgb ACCENT{0x6A, 0x4F, 0xC8};
constexpr Rgb INK{0x2B, 0x1D, 0x2E};
constexpr Rgb CANCEL_PILL{0xEC, 0xE7, 0xF5};
constexpr Rgb OK_ORANGE{0xFF, 0x8F, 0x00};

std::string Bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The library: file name -> display name (its sidecar, after the byte-order mark).
std::vector<std::pair<std::string, std::string>> Library(const fs::path& dataDir) {
    std::vector<std::pair<std::string, std::string>> list;
    const fs::path folder = dataDir / "saved_recordings";
    if (!fs::exists(folder)) return list;
    for (const auto& e : fs::directory_iterator(folder)) {
        if (e.path().extension() != ".wav") continue;
        std::string name = Bytes(e.path().string() + ".txt");
        if (name.rfind("\xEF\xBB\xBF", 0) == 0) name.erase(0, 3);
        list.emplace_back(e.path().filename().string(), name);
    }
    std::sort(list.begin(), list.end());
    return list;
}

// Types `name` into the save (or rename) dialog and confirms; on until its work is done.
AppRun& TypeAndConfirm(AppRun& app, const std::string& name, const std::string& shot) {
    app.WaitFor(SAVE + "/DialogImage/Content/InputField")
        .Tap(SETTLE_FRAMES, SAVE + "/DialogImage/Content/InputField")
        .Text(2, name)
        .Shot(2, shot)
        .Tap(2, SAVE + "/DialogImage/RightButtons/PositiveButton")
        .WaitUntilGone(SAVE);
    return app.Step({{"after", 2}, {"waitGone", BUSY}});
}

TEST(LibraryJourney, SaveListPreviewRenameDeleteAndLoad) {
    AppRun app;
    app.permission = "grant";
    app.audioOut = true;
    app.micFile = testsupport::Fixture("speech_en_48k.wav").string();
    // In the library, one recording saved before, of another clip.
    const fs::path working = app.DataDir() / "record.wav";
    const fs::path library = app.DataDir() / "saved_recordings";
    fs::create_directories(library);
    const fs::path apple = library / "chirppuppet-20240101-1200.wav";
    fs::copy_file(testsupport::Fixture("speech_en_44k.wav"), apple);
    std::ofstream(apple.string() + ".txt", std::ios::binary) << "\xEF\xBB\xBF"
                                                             << "Apple";

    // The first run: a clip spoken into the microphone, saved under a name, then saved again
    // unchanged.
    const std::string mic = "Scenes/Record/Content/Microphone";
    app.WaitForMenu()
        .Tap(0, "Scenes/Menu/Canvas/PlayButton")
        .WaitFor(mic)
        .Tap(SETTLE_FRAMES, mic)
        .Tap(60, mic)
        .WaitFor("Scenes/Play/Canvas/ToolBar");
    app.Step({{"after", SETTLE_FRAMES + 20}, {"waitGone", BUSY}});
    e2e::ChooseOption(app, "SaveFileButton");
    TypeAndConfirm(app, "Birthday song", "save");
    app.Step({{"after", 10}, {"waitGone", BUSY}});
    e2e::ChooseOption(app, "SaveFileButton").Shot(10, "saved-again").Quit(2);
    ASSERT_EQ(app.Run(), 0) << app.output();
    EXPECT_TRUE(app.Reached("Record")) << app.output();
    EXPECT_TRUE(app.Logged("SnackBar -> Recording saved")) << app.output();
    EXPECT_TRUE(app.Logged("SnackBar -> This recording is already saved as \"Birthday song\"."))
        << app.output();
    EXPECT_LT(app.FrameOf("SnackBar -> Recording saved"),
              app.FrameOf("SnackBar -> This recording is already saved as"));
    EXPECT_GT(app.Screenshot("save").Count(60, 450, 480, 495, INK, 40), 150) << "no typed name";
    // The library holds a copy of the working recording under the typed name, once.
    const auto saved = Library(app.DataDir());
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].second, "Apple");
    EXPECT_EQ(saved[1].second, "Birthday song");
    const fs::path song = library / saved[1].first;
    EXPECT_EQ(Bytes(song), Bytes(working));
    EXPECT_GT(e2e::ReadMono(working).size(), 48000u) << "less than a second recorded";
    EXPECT_EQ(Bytes(app.DataDir() / "record.wav.txt"), song.string());

    // Started again: the saved song performed once, then the list, the first row (Apple) chosen
    // and previewed.
    e2e::ToPlayScreen(app.ClearSteps());
    app.TapWorld(SETTLE_FRAMES, 0.0f, -1.5f).Step({{"after", 60}, {"waitGone", BUSY}});
    e2e::ChooseOption(app, "OpenFileButton")
        .WaitFor(LOAD + "/DialogImage/Content/List/Grid")
        .Step({{"after", 6}, {"waitGone", BUSY}})
        .Shot(SETTLE_FRAMES, "list")
        .Tap(2, FIRST_ROW)
        .Shot(6, "selected")
        .Tap(2, LOAD + "/DialogImage/LeftButtons/PlayButton")
        .Shot(10, "preview")
        .Tap(2, LOAD + "/DialogImage/LeftButtons/StopButton");
    // Renamed; the rename dialog stacks over the list.
    app.Tap(4, LOAD + "/DialogImage/LeftButtons/EditButton");
    TypeAndConfirm(app, "Zucchini", "rename").Shot(10, "renamed");
    // The second row (Birthday song) deleted after its confirmation: rows are 64 px apart, the
    // first one's centre 262 px from the top (screen points count from the bottom).
    app.Step({{"after", 2}, {"touch", "tap"}, {"at", {{"screen", {270, 960 - 326}}}}})
        .Tap(6, LOAD + "/DialogImage/LeftButtons/DeleteButton")
        .WaitFor(ALERT + "RightButtons/PositiveButton")
        .Shot(SETTLE_FRAMES, "delete")
        .Tap(2, ALERT + "RightButtons/PositiveButton")
        .Step({{"after", 6}, {"waitGone", BUSY}})
        .Shot(SETTLE_FRAMES, "deleted");
    // The renamed one loaded after its confirmation, then performed.
    app.Tap(2, FIRST_ROW)
        .Tap(6, LOAD + "/DialogImage/RightButtons/LoadRecordingButton")
        .WaitFor(ALERT + "RightButtons/PositiveButton")
        .Tap(SETTLE_FRAMES, ALERT + "RightButtons/PositiveButton")
        .WaitUntilGone(LOAD)
        .Step({{"after", 2}, {"waitGone", BUSY}})
        .Shot(10, "loaded")
        .TapWorld(SETTLE_FRAMES, 0.0f, -1.5f)
        .Quit(90);
    const std::string recorded = Bytes(working);
    ASSERT_EQ(app.Run(), 0) << app.output();
    EXPECT_FALSE(app.Reached("Record")) << app.output();

    // The list showed both rows (white on the list's pale ground); the chosen one turned purple.
    const auto list = app.Screenshot("list");
    EXPECT_GT(list.Count(70, 240, 470, 285, CARD, 3), 12000) << "no first row";
    EXPECT_GT(list.Count(70, 305, 470, 348, CARD, 3), 12000) << "no second row";
    EXPECT_LT(list.Count(70, 370, 470, 412, CARD, 3), 1000) << "a third row";
    EXPECT_GT(app.Screenshot("selected").Count(70, 240, 470, 285, ACCENT, 6), 12000);
    // The preview played Apple's clip (the engine's player, outside the mix) from its start until
    // the stop button, a frame's worth of samples a frame.
    int appleRate = 0;
    const size_t appleSamples = e2e::ReadMono(apple, &appleRate).size();
    const std::string previewed = "LoadRecordingAlertDialog -> preview " + apple.string() + ", " +
                                  std::to_string(appleSamples) + " samples at " +
                                  std::to_string(appleRate) + " Hz";
    ASSERT_TRUE(app.Logged(previewed)) << app.output();
    const std::string stoppedAt = "LoadRecordingAlertDialog -> preview stopped at sample ";
    const int previewFrom = app.FrameOf(previewed), previewTo = app.FrameOf(stoppedAt);
    ASSERT_GT(previewTo, previewFrom);
    const size_t at = app.output().find(stoppedAt) + stoppedAt.size();
    const double playedSeconds = std::atof(app.output().c_str() + at) / appleRate;
    EXPECT_NEAR(playedSeconds, (previewTo - previewFrom) * app.fixedDt, 2.5 * app.fixedDt);
    // On screen: the row's playing marker and the stop button in place of play.
    const auto preview = app.Screenshot("preview");
    const auto selected = app.Screenshot("selected");
    EXPECT_GT(preview.Differences(selected, 430, 240, 480, 285), 200) << "no playing marker";
    EXPECT_GT(preview.Differences(selected, 50, 742, 105, 792), 300) << "no stop button";

    // The rename dialog over the dimmed list: a white card with the purple accent, the ink
    // title, the pale Cancel and the orange OK.
    const auto rename = app.Screenshot("rename");
    EXPECT_GT(rename.Count(40, 420, 500, 430, CARD, 3), 4000) << "no card";
    EXPECT_GT(rename.Count(40, 346, 500, 352, ACCENT, 6), 2000) << "no accent";
    EXPECT_GT(rename.Count(54, 372, 200, 402, INK, 40), 300) << "no title";
    EXPECT_GT(rename.Count(190, 548, 315, 590, CANCEL_PILL, 6), 3000) << "no Cancel";
    EXPECT_GT(rename.Count(350, 548, 478, 590, OK_ORANGE, 6), 3000) << "no OK";
    EXPECT_LT(rename.Count(40, 150, 500, 300, CARD, 3), 1000) << "the list under it is not dimmed";
    // Renamed in place: the first row's name changed, the second's did not.
    const auto renamed = app.Screenshot("renamed");
    EXPECT_GT(renamed.Differences(selected, 70, 240, 470, 285), 100);
    EXPECT_EQ(renamed.Differences(selected, 70, 305, 470, 348), 0);

    // The delete confirmation in the same look: card, accent, the question in ink, two pills.
    const auto del = app.Screenshot("delete");
    EXPECT_GT(del.Count(40, 420, 500, 540, CARD, 3), 40000) << "no card";
    EXPECT_GT(del.Count(40, 322, 500, 328, ACCENT, 6), 2000) << "no accent";
    EXPECT_GT(del.Count(54, 380, 330, 408, INK, 40), 300) << "no question";
    EXPECT_GT(del.Count(190, 572, 315, 608, CANCEL_PILL, 6), 3000) << "no Cancel";
    EXPECT_GT(del.Count(350, 572, 478, 608, OK_ORANGE, 6), 3000) << "no OK";
    // After it the list holds one row.
    const auto deleted = app.Screenshot("deleted");
    EXPECT_GT(
        deleted.Count(70, 240, 470, 285, CARD, 3) + deleted.Count(70, 240, 470, 285, ACCENT, 6),
        12000);
    EXPECT_LT(deleted.Count(70, 305, 470, 348, CARD, 3), 1000) << "the deleted row stayed";

    // On disk: Apple's file renamed Zucchini, the saved song gone, and Zucchini's clip the
    // working recording now, with the saved-copy marker naming it.
    const auto files = Library(app.DataDir());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0], std::make_pair(apple.filename().string(), std::string("Zucchini")));
    EXPECT_EQ(Bytes(working), Bytes(apple));
    EXPECT_EQ(Bytes(app.DataDir() / "record.wav.txt"), apple.string());
    EXPECT_TRUE(app.Logged("SnackBar -> Recording \"Zucchini\" loaded")) << app.output();
    const auto loaded = app.Screenshot("loaded");
    EXPECT_GT(loaded.Count(0, 0, 540, 80, CARD, 10), 300) << "no message on the play screen";
    EXPECT_LT(loaded.Count(40, 300, 500, 700, CARD, 3), 5000) << "a dialog is still open";
    EXPECT_TRUE(app.Logged("AudioEngine -> Begin " + working.string()));
    EXPECT_NE(Bytes(working), recorded);

    // The performance after the load speaks the loaded clip: the offline render of Apple's
    // file through the same voice, sample for sample (to within the render file's rounding).
    const int helium = app.FrameOf("AudioEngine -> PlayEffect Helium", true);
    ASSERT_GT(helium, app.FrameOf("SnackBar -> Recording \"Zucchini\" loaded")) << app.output();
    const auto render = app.Root() / "helium.wav";
    const std::string fx = (AppRun::AppBinary().parent_path() / "chirppuppet-fx").string();
    ASSERT_EQ(std::system(("'" + fx + "' --effect Helium '" + apple.string() + "' '" +
                           render.string() + "' > /dev/null")
                              .c_str()),
              0);
    const auto mixed = e2e::ReadMono(app.AudioOut());
    const auto offline = e2e::ReadMono(render);
    // Lined up on their first loud sample (the clip opens with a faint noise floor): the first
    // loud sample of the mix that starts the render, after the song performed before the load.
    const size_t b = e2e::FirstSound(offline, 0, 0.01f);
    ASSERT_LT(b, offline.size());
    const auto startsRender = [&](size_t from) {
        if (from < b || from + 256 > mixed.size() || b + 256 > offline.size()) return false;
        for (size_t i = b; i < b + 256; ++i)
            if (std::fabs(double(mixed[from - b + i]) - offline[i]) > 1.01 / 32768.0) return false;
        return true;
    };
    size_t a = e2e::FirstSound(mixed, 0, 0.01f);
    while (a < mixed.size() && !startsRender(a)) a = e2e::FirstSound(mixed, a + 1, 0.01f);
    ASSERT_LT(a, mixed.size()) << "the loaded clip's performance is not in the mix";
    // The mixer restarted for the load; the mix still holds the song performed before it.
    EXPECT_LT(e2e::FirstSound(mixed, 0, 0.01f) + 24000, a - b)
        << "the sound before the load is lost";
    const size_t n = std::min(mixed.size() - (a - b), offline.size());
    ASSERT_GT(n, 48000u);
    double worst = 0;
    for (size_t i = 0; i < n; ++i)
        worst = std::max(worst, std::fabs(double(mixed[a - b + i]) - offline[i]));
    EXPECT_LE(worst, 1.01 / 32768.0) << "over " << n << " samples";
}

}  // namespace
