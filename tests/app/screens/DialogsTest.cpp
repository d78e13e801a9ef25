// The save, rename and load dialogs from their templates, over a real recording library in a
// temporary data folder, with their storage work on the background worker.
#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "ScreensFixture.h"
#include "app/recordings/FileSystem.h"
#include "app/ui/dialogs/AlertDialogScript.h"
#include "app/ui/dialogs/LoadRecordingAlertDialog.h"
#include "app/ui/dialogs/LoadRecordingListItem.h"
#include "app/ui/dialogs/SaveRecordingAlertDialog.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ScrollRect.h"

namespace screenstest {
namespace {

namespace fs = std::filesystem;
using LoadStatus = LoadRecordingAlertDialog::Status;

// A disk that is full: nothing can be written, moved or removed.
class FullDisk : public FileSystem {
public:
    // Declared noreturn so that Remove, which must return a bool, can end in this call without a
    // return statement. The path given becomes part of the error: the destination for a copy, the
    // source for both renames.
    [[noreturn]] static void Fail(const fs::path& p) {
        throw fs::filesystem_error("no space", p,
                                   std::make_error_code(std::errc::no_space_on_device));
    }
    // Only the operations that change the disk are overridden. ReadFile keeps the base behaviour,
    // so code that reads through FileSystem still finds what was stored before the disk filled up.
    void WriteFile(const fs::path& p, std::string_view) override { Fail(p); }
    void CopyFile(const fs::path&, const fs::path& to) override { Fail(to); }
    void Rename(const fs::path& from, const fs::path&) override { Fail(from); }
    void RenameNoReplace(const fs::path& from, const fs::path&) override { Fail(from); }
    bool Remove(const fs::path& p) override { Fail(p); }
};

// Reads through a plain stream instead of FileSystem, so an installed FullDisk has no say in what
// the tests compare. A file that cannot be opened gives an empty string, the same as an empty
// file.
std::string Bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A short tone as the working recording (16-bit mono, 16 kHz).
void WriteWorkingRecording(double seconds, float hz = 440.0f) {
    // libsndfile needs the rate, channel count and format filled in before it opens a file for
    // writing, as there is no header yet to take them from.
    SF_INFO info{};
    info.samplerate = 16000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    // The product is cut to a whole number of samples: 0.25 s at 16000 Hz gives 4000, the clip
    // length the preview test expects.
    std::vector<float> s(static_cast<size_t>(seconds * info.samplerate));
    // The peak of 0.4 stays well under full scale (1.0), so the conversion to 16 bits does not
    // clip. At 440 Hz one cycle spans about 36 samples.
    for (size_t i = 0; i < s.size(); ++i) s[i] = 0.4f * std::sin(6.2831853f * hz * i / 16000.0f);
    SNDFILE* f = sf_open(Files::RECORDING_FILE_PATH.c_str(), SFM_WRITE, &info);
    // A failed ASSERT leaves only this helper; the calling test carries on with its next line.
    ASSERT_NE(f, nullptr);
    // The count is in frames, not samples. With one channel the two are equal; a second channel
    // would need the size divided by two.
    sf_writef_float(f, s.data(), static_cast<sf_count_t>(s.size()));
    // Closing completes the header and releases the file. It has to happen before a dialog or
    // Files reads the recording.
    sf_close(f);
}

// Holds both dialogs and drives them as a user would: show, type, press, then Settle before
// looking at the outcome. RowNames tells what the list displays and Library what is really stored,
// so a test can check the two separately.
class DialogsTest : public ScreensFixture {
protected:
    void SetUp() override {
        ScreensFixture::SetUp();
        minute = 0;
        // The clock moves one minute per call: 15:00, 15:01, 15:02 and so on, on 31 January 2024
        // (tm_year counts from 1900, tm_mon from 0). Stored files are named from the date, so
        // recordings saved within the same real second still get different times. The lambda holds
        // this fixture's pointer, so TearDown has to replace it.
        Files::localTime = [this] {
            std::tm t{};
            t.tm_year = 124;
            t.tm_mon = 0;
            t.tm_mday = 31;
            t.tm_hour = 15;
            t.tm_min = minute++;
            return t;
        };
        Node* holder = Node::Create("Play");  // the dialogs' home, as on the play screen
        save =
            Instantiate(*Load("templates/dialogs/SaveRecordingDialog"), InstantiateParams{holder})
                ->GetComponent<SaveRecordingAlertDialog>();
        load =
            Instantiate(*Load("templates/dialogs/LoadRecordingDialog"), InstantiateParams{holder})
                ->GetComponent<LoadRecordingAlertDialog>();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use both
        // pointers without checking them again.
        ASSERT_NE(save, nullptr);
        ASSERT_NE(load, nullptr);
        // The two dialogs come from separate templates, so the link is made by hand. The list's
        // edit button opens this same save dialog for renaming, which is why the tests type the
        // new name into `save`.
        load->editRecordingAlertDialog = save;
    }
    void TearDown() override {
        // Puts a real local clock back before the fixture goes away; the one from SetUp would
        // otherwise be left pointing at a destroyed object.
        Files::localTime = [] {
            const std::time_t now = std::time(nullptr);
            std::tm local{};
            localtime_r(&now, &local);
            return local;
        };
        ScreensFixture::TearDown();
    }

    // Until no popup moves and no storage work runs (the work flushes to the disk: the pause
    // hands the worker thread the CPU).
    void Settle() {
        // The step count is bounded so that work or a transition that never finishes ends the wait
        // instead of hanging the run. The checks after Settle then see the unfinished state.
        for (int i = 0; i < 3000; ++i) {
            // The worker's touch blocker serves as the sign of running storage work: its node is
            // active while the work lasts.
            const bool busy =
                Wendor::BackgroundWorker::instance->GetTouchBlocker()->node()->activeSelf();
            if (!busy && !popups->IsDoingTransition()) break;
            world->Step();
            // Sleeping is needed only for the worker thread, which runs in real time. Popup
            // transitions advance with the steps alone, so they are stepped through without delay.
            if (busy) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        Steps(2);
    }
    // The alert or confirmation on top, if one shows.
    AlertDialogScript* TopAlert() const {
        // The stack runs from bottom to top, so only its last node is looked at. An empty stack,
        // or one of the two dialogs on top, means there is no alert and gives null; an alert lying
        // under another popup is not found.
        auto nodes = popups->StackNodes();
        if (nodes.empty()) return nullptr;
        Node* top = nodes.back();
        if (top == save->node() || top == load->node()) return nullptr;
        return top->GetComponent<AlertDialogScript>();
    }
    std::string TopAlertText() const {
        AlertDialogScript* a = TopAlert();
        // The placeholder lets a comparison fail with a readable text when no alert shows, where
        // following the null pointer would crash the test.
        return a ? a->GetTextLabel()->text : std::string("<no alert>");
    }
    void ConfirmTop() {
        AlertDialogScript* a = TopAlert();
        ASSERT_NE(a, nullptr);
        // Settling after the press also covers what the answer sets off. When a confirmed delete
        // fails, the error alert is therefore already on top when this returns.
        a->GetPositiveButton()->Press();
        Settle();
    }
    // Goes through the dialog, not straight to Files, and checks nothing itself, so it serves both
    // for saves that succeed and for those meant to fail.
    void SaveAs(const std::string& name) {
        save->Show();
        Settle();
        save->GetInputField()->SetText(name);
        save->GetAlertDialog()->GetPositiveButton()->Press();
        Settle();
    }
    std::vector<std::string> RowNames() const {
        std::vector<std::string> names;
        // Takes the label texts in row order, which can differ from the library's order, as after
        // a rename.
        for (auto* row : load->Rows()) names.push_back(row->GetNameLabel()->text);
        return names;
    }
    std::vector<Files::AudioFile> Library() const {
        std::vector<Files::AudioFile> list;
        Files::GetSavedRecordings(list);
        return list;
    }

    int minute = 0;
    // Components on nodes under the holder made in SetUp; the fixture only borrows them and never
    // deletes them.
    SaveRecordingAlertDialog* save = nullptr;
    LoadRecordingAlertDialog* load = nullptr;
};

TEST_F(DialogsTest, SavingStoresTheWorkingRecordingUnderItsNameAndSaysSo) {
    WriteWorkingRecording(0.5);
    save->Show();
    Settle();
    EXPECT_EQ(save->GetAlertDialog()->GetTitleLabel()->text, "Save current recording");
    EXPECT_EQ(save->GetInputField()->text(), "");
    save->GetInputField()->SetText("Birthday song");
    save->GetAlertDialog()->GetPositiveButton()->Press();
    Settle();
    EXPECT_FALSE(popups->IsShowing(save->node()));
    EXPECT_EQ(snackBar->GetCurrent().text, "Recording saved");
    const auto list = Library();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, "Birthday song");
    // The saved file must be a byte-for-byte copy, and the working recording must still be there
    // afterwards: saving copies, it does not move.
    EXPECT_EQ(Bytes(list[0].filePath), Bytes(Files::RECORDING_FILE_PATH));
    std::optional<std::string> savedAs;
    EXPECT_TRUE(Files::RecordingHasBeenSaved(savedAs));
}

// Names that cannot be stored are refused with a message; nothing reaches the library and the
// dialog stays for another try.
TEST_F(DialogsTest, NamesThatCannotBeStoredAreRefusedWithAMessage) {
    // One working recording serves the whole loop, since a refused name stores nothing.
    WriteWorkingRecording(0.2);
    // The empty name and the one of spaces have messages of their own. The last case has 201
    // characters, one more than the longest name that NameProblem accepts in the next test.
    const struct {
        std::string name;
        std::string message;
    } cases[] = {
        {"", "The field \"Recording name\" can't be empty."},
        {"    ", "A recording name needs more than spaces."},
        {"../../etc/passwd", "A recording name can’t contain slashes or control characters."},
        {"a\\b", "A recording name can’t contain slashes or control characters."},
        {std::string(201, 'x'), "That name is too long. Try a shorter one."},
    };
    for (const auto& c : cases) {
        save->Show();
        Settle();
        // The text is read back after setting it, because the field may shorten or alter it. If it
        // did, the limit is lifted and the text set again, so that the dialog's own check is what
        // refuses the name.
        save->GetInputField()->SetTextWithoutNotify(c.name);
        // The field's own limit keeps typed text short; a pasted or scripted one may not be.
        if (save->GetInputField()->text() != c.name) {
            save->GetInputField()->characterLimit = 0;
            save->GetInputField()->SetText(c.name);
        }
        save->GetAlertDialog()->GetPositiveButton()->Press();
        Settle();
        EXPECT_EQ(TopAlertText(), c.message)
            << "name " << c.name << " typed " << save->GetInputField()->text();
        EXPECT_TRUE(popups->IsShowing(save->node())) << "name " << c.name;
        // The alert lies above the save dialog, so it is answered first. The dialog is then
        // dismissed to let the next case start from a fresh Show.
        ConfirmTop();
        popups->Dismiss(save->node());
        Settle();
    }
    EXPECT_TRUE(Library().empty());
    // Joined to a folder two levels below the data folder, "../../etc/passwd" would have ended up
    // here.
    EXPECT_FALSE(fs::exists(dataDir.path() / "etc"));
}

// The field drops control characters as they are typed; the check refuses them from anywhere.
TEST(RecordingName, ControlCharactersAndSeparatorsAreRefusedOtherTextIsKept) {
    // The problem is the key of a message, and an empty string means the name is accepted. The
    // 200-character case marks the upper limit, and the one with outer spaces shows that spaces
    // are refused only when there is nothing else.
    const struct {
        std::string name;
        std::string problem;
    } cases[] = {
        {"two\nlines", "recording_name_invalid"},
        {"bell\a", "recording_name_invalid"},
        {"del\x7f", "recording_name_invalid"},
        {"a/b", "recording_name_invalid"},
        {" ", "recording_name_blank"},
        {"", "field_x_cannot_be_empty"},
        {std::string(200, 'y'), ""},
        {"  Ünïcødé ♪ 2024 ", ""},
        {"..", ""},  // only a display name: the file is named from the date
    };
    for (const auto& c : cases)
        EXPECT_EQ(SaveRecordingAlertDialog::NameProblem(c.name), c.problem) << c.name;
}

// What a user types or pastes into the open-file field, and the path it means.
TEST(OpenFilePath, PastedAddressesQuotesAndTheHomeFolderBecomePlainPaths) {
    const char* home = std::getenv("HOME");
    // Copied at once, because the pointer from getenv may no longer hold the old value after
    // setenv. Later on `home` is only tested for null.
    const std::string savedHome = home ? home : "";
    setenv("HOME", "/home/ana", 1);
    // Percent codes stand for bytes, so %20 becomes a space and %C3%A9 the two UTF-8 bytes of "é".
    // In "100%.wav" no two hex digits follow the sign, so it is kept. Spaces and line ends around
    // the text go, while those within quotes stay.
    const struct {
        std::string typed, path;
    } cases[] = {
        {"/music/take.flac", "/music/take.flac"},
        {"  /music/take.flac \n", "/music/take.flac"},
        {"'/music/my take.ogg'", "/music/my take.ogg"},
        {"\"/music/my take.ogg\"", "/music/my take.ogg"},
        {"file:///music/my%20take%C3%A9.mp3", "/music/my take\xC3\xA9.mp3"},
        {"file://localhost/music/a.wav", "/music/a.wav"},
        {"file:///music/100%.wav", "/music/100%.wav"},  // a stray % stays as it is
        {"~/Music/a.wav", "/home/ana/Music/a.wav"},
        {"~ana/a.wav", "~ana/a.wav"},  // another user's home is not guessed
        {"   ", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LoadRecordingAlertDialog::PathFromTypedText(c.typed), c.path) << c.typed;
    // A variable that was not set before is removed again, not left as an empty string, since
    // programs can tell the two apart.
    if (home)
        setenv("HOME", savedHome.c_str(), 1);
    else
        unsetenv("HOME");
}

TEST_F(DialogsTest, AFullDiskGivesTheErrorAlertAndKeepsEveryFile) {
    WriteWorkingRecording(0.3);
    SaveAs("First");
    // The reference copies are taken while the disk still works; the end of the test compares
    // against them.
    const auto before = Library();
    ASSERT_EQ(before.size(), 1u);
    const std::string working = Bytes(Files::RECORDING_FILE_PATH);
    const std::string saved = Bytes(before[0].filePath);

    // The disk is declared before the override that refers to it, so it is destroyed after it. The
    // override lasts to the end of the body, so the final checks also run on the full disk, and it
    // is gone before TearDown.
    FullDisk full;
    FileSystem::ScopedOverride disk(full);
    SaveAs("Second");
    EXPECT_EQ(TopAlertText(), "Something went wrong. Please try again.");
    ConfirmTop();
    EXPECT_TRUE(popups->IsShowing(save->node()));  // open for another try
    // The failed save must leave the button usable again, or the user could not retry without
    // closing the dialog.
    EXPECT_TRUE(CanvasGroup::IsInteractable(save->GetAlertDialog()->GetPositiveButton()->node()));
    popups->Dismiss(save->node());
    Settle();

    // Rename, delete and load through the list fail the same way.
    load->Show([](const Files::AudioFile&) {});
    Settle();
    ASSERT_EQ(load->Rows().size(), 1u);
    // From here the save dialog is in its rename role, opened by the list's edit button for the
    // selected row.
    load->OnItemClick(load->Rows()[0]);
    load->OnEditButtonClick();
    Settle();
    save->GetInputField()->SetText("Renamed");
    save->GetAlertDialog()->GetPositiveButton()->Press();
    Settle();
    EXPECT_EQ(TopAlertText(), "Something went wrong. Please try again.");
    ConfirmTop();
    popups->Dismiss(save->node());
    Settle();
    // The row must not show the new name when storing it failed.
    EXPECT_EQ(RowNames(), std::vector<std::string>{"First"});
    load->OnDeleteButtonClick();
    Settle();
    ConfirmTop();  // "delete?"
    // Confirming the question starts the delete, which fails, so the alert on top is now the error
    // and needs a confirmation of its own.
    EXPECT_EQ(TopAlertText(), "Something went wrong. Please try again.");
    ConfirmTop();
    // The row stays selected after the failed delete, so the user can try again or choose another
    // action.
    EXPECT_EQ(load->GetStatus(), LoadStatus::ItemSelected);

    EXPECT_EQ(Bytes(Files::RECORDING_FILE_PATH), working);
    const auto after = Library();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].name, "First");
    EXPECT_EQ(Bytes(after[0].filePath), saved);
}

TEST_F(DialogsTest, AnEmptyLibraryShowsOnlyTheNoItemsTextAndNothingToActOn) {
    load->Show([](const Files::AudioFile&) {});
    // Checked before any step is run: Show only starts the listing, and its result arrives during
    // Settle.
    EXPECT_TRUE(load->IsLoading());
    Settle();
    EXPECT_EQ(load->GetStatus(), LoadStatus::NoItems);
    EXPECT_TRUE(load->GetNoItemsText()->node()->activeInHierarchy());
    EXPECT_EQ(load->GetNoItemsText()->text, "There are no saved recordings yet.");
    for (engine::Button* b : {load->GetLoadRecordingButton(), load->GetEditButton(),
                              load->GetDeleteButton(), load->GetPlayButton()})
        EXPECT_FALSE(b->interactable) << b->node()->name();
    EXPECT_TRUE(load->Rows().empty());
}

class LibraryDialogsTest : public DialogsTest {
protected:
    void SetUp() override {
        DialogsTest::SetUp();
        // Saved in neither alphabetical nor reverse order. As the clock moves on with each save, a
        // list sorted by time would read Zebra, Apple, Mango and fail the tests that expect names
        // in order.
        for (const char* name : {"Zebra", "Apple", "Mango"}) {
            WriteWorkingRecording(0.25);
            SaveAs(name);
        }
        // Stops here if a save failed or overwrote another, as the tests below use fixed row
        // numbers: 0 is Apple, 1 Mango, 2 Zebra.
        ASSERT_EQ(Library().size(), 3u);
    }
    void Open() {
        // The callback notes at the very moment of the call whether the dialog is still on the
        // stack; looked up later, the order of closing and handing over could no longer be told.
        load->Show([this](const Files::AudioFile& f) {
            chosen.push_back(f);
            loadShowingAtCallback = popups->IsShowing(load->node());
        });
        Settle();
    }
    std::vector<Files::AudioFile> chosen;
    // Starts as true so that a callback that never ran cannot pass for one that ran after the
    // dialog closed.
    bool loadShowingAtCallback = true;
};

TEST_F(LibraryDialogsTest, TheListShowsTheSavedRecordingsByNameAndASelectionEnablesTheActions) {
    Open();
    EXPECT_EQ(load->GetStatus(), LoadStatus::NoItemSelected);
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"Apple", "Mango", "Zebra"}));
    EXPECT_FALSE(load->GetNoItemsText()->node()->activeInHierarchy());
    EXPECT_FALSE(load->GetLoadRecordingButton()->interactable);
    Screenshot("load_with_rows");
    load->OnItemClick(load->Rows()[1]);
    EXPECT_EQ(load->GetStatus(), LoadStatus::ItemSelected);
    EXPECT_TRUE(load->Rows()[1]->IsSelected());
    EXPECT_FALSE(load->Rows()[0]->IsSelected());
    for (engine::Button* b : {load->GetLoadRecordingButton(), load->GetEditButton(),
                              load->GetDeleteButton(), load->GetPlayButton()})
        EXPECT_TRUE(b->interactable) << b->node()->name();
    // Choosing a second row must release the first, so that at most one is selected.
    load->OnItemClick(load->Rows()[2]);
    EXPECT_FALSE(load->Rows()[1]->IsSelected());
    EXPECT_EQ(load->GetSelectedItem(), load->Rows()[2]);
    Steps(2);
    Screenshot("load_selected");
    // The chosen row stands out in the theme's purple; the load and edit buttons are coloured.
    EXPECT_GT(CountColour(60, 365, 480, 415, Color{0x6A / 255.0f, 0x4F / 255.0f, 0xC8 / 255.0f, 1}),
              10000);
    EXPECT_GT(CountColour(410, 745, 490, 790, Color{1.0f, 0x8F / 255.0f, 0, 1}), 2000);
}

TEST_F(LibraryDialogsTest, APreviewPlaysTheSelectedFileToItsEndOrUntilStopped) {
    Open();
    LoadRecordingListItem* row = load->Rows()[0];
    load->OnItemClick(row);
    load->OnPlayButtonClick();
    // The status and buttons change with the click itself, while the sound starts only once the
    // file has been read. That is why the player is waited for separately below.
    EXPECT_EQ(load->GetStatus(), LoadStatus::PlayingSelected);
    EXPECT_TRUE(row->IsPlaying());
    EXPECT_FALSE(load->GetPlayButton()->node()->activeSelf());
    EXPECT_TRUE(load->GetStopButton()->node()->activeSelf());
    ASSERT_TRUE(StepUntilThreaded([&] { return load->GetPreviewPlayer()->player().isPlaying(); }));
    EXPECT_EQ(load->GetPreviewPlayer()->player().clip()->samples(), 4000);
    // 0.25 s of sound: over within a few frames more.
    ASSERT_TRUE(StepUntil([&] { return load->GetStatus() == LoadStatus::ItemSelected; }, 30));
    EXPECT_FALSE(row->IsPlaying());
    EXPECT_TRUE(load->GetPlayButton()->node()->activeSelf());

    // Stopped before the file is read: it never starts.
    load->OnPlayButtonClick();
    // No step runs between play and stop, so the stop arrives while the start is still pending.
    // The ten steps afterwards give a late start the chance to show itself.
    load->OnStopButtonClick();
    Steps(10);
    EXPECT_FALSE(load->GetPreviewPlayer()->player().isPlaying());
    EXPECT_EQ(load->GetStatus(), LoadStatus::ItemSelected);

    // Another row chosen while playing stops the preview.
    load->OnPlayButtonClick();
    ASSERT_TRUE(StepUntilThreaded([&] { return load->GetPreviewPlayer()->player().isPlaying(); }));
    load->OnItemClick(load->Rows()[1]);
    EXPECT_FALSE(load->GetPreviewPlayer()->player().isPlaying());
    EXPECT_FALSE(row->IsPlaying());
    // The status belongs to the newly chosen row: the preview ends, but the selection moves on
    // instead of being cleared.
    EXPECT_EQ(load->GetStatus(), LoadStatus::ItemSelected);
}

TEST_F(LibraryDialogsTest, RenamingShowsTheNewNameInTheSameRowAndStoresIt) {
    Open();
    load->OnItemClick(load->Rows()[0]);
    load->OnEditButtonClick();
    Settle();
    EXPECT_EQ(save->GetAlertDialog()->GetTitleLabel()->text, "Rename");
    // The field starts empty and does not offer the old name, "Apple".
    EXPECT_EQ(save->GetInputField()->text(), "");
    EXPECT_EQ(popups->StackNodes(), (std::vector<Node*>{load->node(), save->node()}));
    Screenshot("rename");
    save->GetInputField()->SetText("Zucchini");
    save->GetAlertDialog()->GetPositiveButton()->Press();
    Settle();
    // The renamed row keeps its place at the top although "Zucchini" sorts last. The library, read
    // afresh below, already returns it in its sorted place.
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"Zucchini", "Mango", "Zebra"}));
    EXPECT_EQ(popups->StackNodes(), std::vector<Node*>{load->node()});
    std::vector<std::string> stored;
    for (const auto& f : Library()) stored.push_back(f.name);
    EXPECT_EQ(stored, (std::vector<std::string>{"Mango", "Zebra", "Zucchini"}));
}

TEST_F(LibraryDialogsTest, DeletingAfterConfirmationFadesTheRowOutAndRemovesTheFile) {
    Open();
    // Copied before the delete, because the row and its audio file are gone by the time the path
    // is checked.
    const std::string path = load->Rows()[1]->GetAudioFile().filePath;
    load->OnItemClick(load->Rows()[1]);
    load->OnDeleteButtonClick();
    Settle();
    EXPECT_EQ(TopAlertText(), "Do you want to delete it?");
    Screenshot("delete_confirmation");
    TopAlert()->GetNegativeButton()->Press();  // not now
    Settle();
    EXPECT_TRUE(fs::exists(path));
    // Pressed again without choosing a row, which also shows that declining kept the selection.
    load->OnDeleteButtonClick();
    Settle();
    TopAlert()->GetPositiveButton()->Press();
    Settle();
    // Settle waits for storage work and popup transitions, not for the row's fade. The row is
    // therefore still counted here, and its removal is waited for separately.
    EXPECT_EQ(load->Rows().size(), 3u);  // still fading
    ASSERT_TRUE(StepUntil([&] { return load->Rows().size() == 2; }, 30));
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"Apple", "Zebra"}));
    EXPECT_EQ(load->GetStatus(), LoadStatus::NoItemSelected);
    EXPECT_EQ(load->GetSelectedItem(), nullptr);

    // Empties the list from the top: the first pass leaves one row, the second none, which must
    // bring back the "no items" state.
    for (int i = 0; i < 2; ++i) {
        load->OnItemClick(load->Rows()[0]);
        load->OnDeleteButtonClick();
        Settle();
        ConfirmTop();
        // The row fades for 0.4 s before it goes.
        Seconds(0.2f);
        ASSERT_TRUE(
            StepUntil([&] { return load->Rows().size() == static_cast<size_t>(1 - i); }, 60));
    }
    EXPECT_EQ(load->GetStatus(), LoadStatus::NoItems);
    EXPECT_TRUE(load->GetNoItemsText()->node()->activeInHierarchy());
    EXPECT_TRUE(Library().empty());
}

TEST_F(LibraryDialogsTest, LoadingClosesTheDialogBeforeHandingOverTheChosenFile) {
    Open();
    load->OnItemClick(load->Rows()[2]);
    load->OnLoadButtonClick();
    Settle();
    EXPECT_EQ(TopAlertText(), "Load this recording? The current recording will be replaced.");
    ConfirmTop();
    // Exactly one entry, so the callback ran once and not again for the same confirmation.
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].name, "Zebra");
    EXPECT_FALSE(loadShowingAtCallback);
    Settle();
    EXPECT_FALSE(popups->IsShowing());
    EXPECT_TRUE(load->Rows().empty());  // rows go back to the pool once hidden

    // Shown again, the list is built anew.
    Open();
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"Apple", "Mango", "Zebra"}));
}

// A typed path replaces the working recording as a loaded one would: with one there, the same
// confirmation asks first, naming the file; a cancel keeps the dialog and what was typed.
TEST_F(DialogsTest, OpeningAnAudioFileAsksBeforeReplacingTheWorkingRecording) {
    enum class Answer { NotAsked, Ok, Cancel };
    struct Case {
        const char* name;
        bool working;  // a working recording exists
        Answer answer;
    } const cases[] = {
        {"no working recording: opened at once", false, Answer::NotAsked},
        {"confirmed", true, Answer::Ok},
        {"cancelled", true, Answer::Cancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        // The error_code form does not throw when there is no file to remove. Each case thus
        // starts without a working recording, whatever the one before left behind.
        fs::remove(Files::RECORDING_FILE_PATH, ec);
        if (c.working) WriteWorkingRecording(0.25);
        std::vector<std::string> opened;
        // Set anew on each pass because the lambda refers to that pass's own vector.
        load->onOpenAudioFile = [&](const std::string& path) { opened.push_back(path); };
        load->Show([](const Files::AudioFile&) {});
        Settle();
        // The outer spaces are there on purpose: the path handed over must be trimmed, while after
        // a cancel the field must still hold the text exactly as typed.
        load->GetOpenFileField()->SetText(" /music/take two.flac ");
        load->OnOpenFileButtonClick();
        Settle();
        if (c.answer == Answer::NotAsked) {
            EXPECT_EQ(TopAlert(), nullptr);
        } else {
            EXPECT_EQ(TopAlertText(),
                      "Open the audio file \"take two.flac\"? The current "
                      "recording will be replaced.");
            EXPECT_TRUE(opened.empty()) << "opened before the answer";
            AlertDialogScript* a = TopAlert();
            ASSERT_NE(a, nullptr);
            (c.answer == Answer::Ok ? a->GetPositiveButton() : a->GetNegativeButton())->Press();
            Settle();
        }
        if (c.answer == Answer::Cancel) {
            EXPECT_TRUE(opened.empty());
            EXPECT_TRUE(popups->IsShowing(load->node()));
            EXPECT_EQ(load->GetOpenFileField()->text(), " /music/take two.flac ");
            popups->Dismiss(load->node());
            Settle();
        } else {
            EXPECT_EQ(opened, std::vector<std::string>{"/music/take two.flac"});
            EXPECT_FALSE(popups->IsShowing());
        }
        // The dialog only hands the path on. Even after a confirmation it leaves the working
        // recording itself alone, so the file exists exactly when the case created it.
        EXPECT_EQ(fs::exists(Files::RECORDING_FILE_PATH), c.working);
    }
}

TEST_F(LibraryDialogsTest, TheBackKeyLeavesBothDialogsOpen) {
    Open();
    // The call returns true although nothing closes; the checks that follow show the dialog still
    // in place.
    EXPECT_TRUE(popups->OnBackButtonClick());
    Settle();
    EXPECT_TRUE(popups->IsShowing(load->node()));
    load->OnItemClick(load->Rows()[0]);
    load->OnEditButtonClick();
    Settle();
    EXPECT_TRUE(popups->OnBackButtonClick());
    Settle();
    EXPECT_EQ(popups->StackNodes(), (std::vector<Node*>{load->node(), save->node()}));
}

// A name wider than its row keeps to one line inside the row and ends in "…"; the stored name
// stays whole. Names show as typed, never read as markup.
TEST_F(DialogsTest, ALongNameStaysOnOneLineInItsRowEndingInAnEllipsis) {
    const std::string name = "Birthday song for grandma Lucía and the whole family and friends";
    WriteWorkingRecording(0.1);
    // Stored directly through Files, so the input field and its length limit play no part in what
    // the row receives.
    ASSERT_TRUE(Files::SaveRecording(name));
    ASSERT_TRUE(Files::SaveRecording("<b>Ñandú"));  // a name, not markup
    load->Show([](const Files::AudioFile&) {});
    Settle();
    ASSERT_EQ(load->Rows().size(), 2u);
    Screenshot("load_long_name");
    for (LoadRecordingListItem* row : load->Rows()) {
        engine::Label* label = row->GetNameLabel();
        const auto& lay = label->layout();
        std::string shown;
        // The label's text keeps the full name, so what is really drawn has to be put together
        // from the layout's fragments.
        for (const auto& f : lay.fragments) shown += f.text;
        EXPECT_EQ(lay.lineCount, 1) << shown;
        const Rect r = label->rectTransform()->rect();
        for (const auto& f : lay.fragments) {
            EXPECT_LE(f.rect.xMax(), r.xMax() + 0.5f) << shown;
            EXPECT_GE(f.rect.y, r.y) << shown;
            EXPECT_LE(f.rect.yMax(), r.yMax()) << shown;
        }
        if (label->text == name) {
            // Guards the subtraction below: with fewer than three bytes, size() - 3 would wrap
            // around to a huge position.
            ASSERT_GT(shown.size(), 3u);
            // The ellipsis is one character but three bytes in UTF-8. What comes before it must be
            // an unchanged beginning of the full name, which the next check compares byte by byte.
            EXPECT_EQ(shown.substr(shown.size() - 3), "\xE2\x80\xA6") << shown;
            EXPECT_EQ(name.compare(0, shown.size() - 3, shown, 0, shown.size() - 3), 0) << shown;
            EXPECT_EQ(row->GetAudioFile().name, name);
        } else {
            EXPECT_EQ(shown, "<b>Ñandú") << "a name that fits is shown whole, as typed";
        }
    }
}

// Thirty recordings overflow the list's box: the rows scroll inside it, and nothing of them
// shows or takes a tap past its edges.
TEST_F(DialogsTest, ALongListScrollsInsideItsBox) {
    WriteWorkingRecording(0.1);
    // Adding 10 gives "Take 10" to "Take 39", so each number has two digits and sorting by name
    // matches sorting by number.
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE(Files::SaveRecording("Take " + std::to_string(i + 10)));
    load->Show([](const Files::AudioFile&) {});
    Settle();
    ASSERT_EQ(load->Rows().size(), 30u);
    Node* list = load->node()->Find("DialogImage/Content/List");
    Node* grid = list->Find("Grid");
    const float h = Canvas::screenSize().y;
    const Rect box = RectTransform::Of(list)->WorldBounds();  // y up
    // Pixel edges as the renderer rounds them.
    const int left = static_cast<int>(std::lround(box.x));
    const int right = static_cast<int>(std::lround(box.xMax()));
    // World bounds count y upwards while image rows count downwards, so the top edge comes from
    // yMax. On a screen 800 high, a box from y 200 to 500 covers rows 300 up to, but not
    // including, 600.
    const int top = static_cast<int>(std::lround(h - box.yMax()));
    const int bottom = static_cast<int>(std::lround(h - box.y));
    // With rows more than three times the box's height, the halfway position leaves plenty of them
    // hidden both above and below.
    ASSERT_GT(RectTransform::Of(grid)->WorldBounds().height, 3 * box.height);
    Screenshot("load_long_list");

    // Halfway down, rows straddle both edges of the box.
    list->GetComponent<engine::ScrollRect>()->SetNormalizedPosition({0, 0.5f});
    Steps(2);
    int straddling = 0;
    for (LoadRecordingListItem* row : load->Rows()) {
        const Rect r = RectTransform::Of(row->node())->WorldBounds();
        if ((r.y < box.y && r.yMax() > box.y) || (r.y < box.yMax() && r.yMax() > box.yMax()))
            ++straddling;
    }
    // One row across each edge. Without them the pixel check below could pass even if nothing were
    // clipped.
    ASSERT_EQ(straddling, 2);
    Screenshot("load_long_list_scrolled");
    const FrameImage withRows = display->CaptureFrame();
    // The same scene is drawn with and without the rows, with no world step in between. Pixels
    // that differ between the two images therefore come from the rows.
    grid->SetActive(false);
    display->RenderFrame(*world);
    const FrameImage withoutRows = display->CaptureFrame();
    // Shown again before the tap below, as hidden rows could not take one and the check would
    // prove nothing.
    grid->SetActive(true);
    int changedInside = 0, changedOutside = 0;
    std::pair<int, int> firstOutside;
    for (int y = 0; y < withRows.height; ++y)
        for (int x = 0; x < withRows.width; ++x) {
            if (withRows.At(x, y) == withoutRows.At(x, y)) continue;
            const bool inside = x >= left && x < right && y >= top && y < bottom;
            // Only the first stray pixel is kept, to give the failure message a place to look.
            if (!inside && changedOutside == 0) firstOutside = {x, y};
            (inside ? changedInside : changedOutside)++;
        }
    EXPECT_GT(changedInside, (right - left) * (bottom - top) / 3) << "the rows show in the box";
    EXPECT_EQ(changedOutside, 0) << "nothing of the rows past the box's edges; the first at "
                                 << firstOutside.first << ", " << firstOutside.second;

    // A row scrolled out of sight below the dialog takes no tap there.
    LoadRecordingListItem* hidden = nullptr;
    // The loop does not stop at the first match, so it ends with the last row that lies more than
    // 150 below the box's lower edge.
    for (LoadRecordingListItem* row : load->Rows())
        if (RectTransform::Of(row->node())->WorldBounds().yMax() < box.y - 150) hidden = row;
    ASSERT_NE(hidden, nullptr);
    const Rect r = RectTransform::Of(hidden->node())->WorldBounds();
    // Taps the row's centre, turned from y upwards to y downwards as for the box's edges. The row
    // is still laid out there although it is not drawn, so a tap tested against its bounds alone
    // would select it.
    TapScreen({r.x + r.width / 2, h - (r.y + r.height / 2)});
    Steps(2);
    EXPECT_EQ(load->GetSelectedItem(), nullptr);
}
}  // namespace
}  // namespace screenstest
