/*
 * Lists the saved recordings in a dialog where one can be previewed, renamed, deleted or loaded,
 * and also opens an audio file from a typed path. Show opens the popup and fetches the list
 * through the background worker, whose completion callback builds the rows from pooled nodes.
 * SetStatus turns the current state into button visibility and usability, and the click handlers
 * move between states through it. A preview is read on its own thread by PreviewRoutine, and
 * Update notices when it has played out. selectedItem points at one of the rows and must be
 * cleared whenever that row goes back to the pool.
 */
#include "app/ui/dialogs/LoadRecordingAlertDialog.h"

#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <cstdlib>
#include <string_view>
#include <thread>

#include "app/audio/AudioPlayerComponent.h"
#include "app/ui/dialogs/AlertDialogManager.h"
#include "app/ui/dialogs/AlertDialogScript.h"
#include "app/ui/dialogs/LoadRecordingListItem.h"
#include "app/ui/dialogs/SaveRecordingAlertDialog.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldReader.h"
#include "engine/core/Node.h"
#include "framework/graphics/UiVisibility.h"
#include "framework/logging/Logger.h"
#include "framework/pool/TemplatePool.h"
#include "framework/resources/ResourceManager.h"
#include "framework/threading/BackgroundWorker.h"

using Wendor::ResourceManager;

ENGINE_REGISTER_COMPONENT(LoadRecordingAlertDialog);

void LoadRecordingAlertDialog::Describe(engine::Fields<LoadRecordingAlertDialog>& f) {
    f.Field("listItemTemplate", &LoadRecordingAlertDialog::listItemTemplate)
        .Field("editRecordingAlertDialog", &LoadRecordingAlertDialog::editRecordingAlertDialog);
}

namespace {

engine::Button* ButtonAt(engine::Node* root, const char* path) {
    engine::Node* n = root->Find(path);
    return n ? n->GetComponent<engine::Button>() : nullptr;
}

// Takes a null button, because any part may be absent from the authored dialog.
void SetShown(engine::Button* b, bool shown) {
    if (b) b->node()->SetActive(shown);
}
void SetInteractable(engine::Button* b, bool value) {
    if (b) b->interactable = value;
}

// The whole file as a clip (mono or interleaved); null when it cannot be read. Any thread.
std::shared_ptr<engine::AudioClip> ReadClip(const std::string& path) {
    // Zeroed because libsndfile expects the format field to be 0 when it opens an ordinary file
    // for reading.
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return nullptr;
    std::shared_ptr<engine::AudioClip> clip;
    if (info.frames > 0 && info.channels > 0 && info.samplerate > 0) {
        // One float per channel and frame: three seconds of stereo at 44100 Hz are 132300 frames
        // and need 264600 floats.
        std::vector<float> samples(static_cast<size_t>(info.frames) * info.channels);
        // The call counts frames, not single samples, and may deliver fewer than the header
        // announced. The clip is sized by what arrived, so it gets no silent tail.
        const sf_count_t got = sf_readf_float(f, samples.data(), info.frames);
        if (got > 0) {
            clip = std::make_shared<engine::AudioClip>(path, static_cast<int>(got), info.channels,
                                                       info.samplerate);
            clip->SetData(samples.data(), static_cast<int>(got) * info.channels, 0);
        }
    }
    sf_close(f);
    return clip;
}

}  // namespace

void LoadRecordingAlertDialog::Awake() {
    alertDialog = GetComponent<AlertDialogScript>();
    previewPlayer = GetComponent<AudioPlayerComponent>();
    grid = node()->Find("DialogImage/Content/List/Grid");
    if (engine::Node* n = node()->Find("DialogImage/Content/List/NoItemsText"))
        noItemsText = n->GetComponent<engine::Label>();
    if (noItemsText) noItemsText->SetText(ResourceManager::GetString("no_saved_recordings"));
    playButton = ButtonAt(node(), "DialogImage/LeftButtons/PlayButton");
    stopButton = ButtonAt(node(), "DialogImage/LeftButtons/StopButton");
    editButton = ButtonAt(node(), "DialogImage/LeftButtons/EditButton");
    deleteButton = ButtonAt(node(), "DialogImage/LeftButtons/DeleteButton");
    loadRecordingButton = ButtonAt(node(), "DialogImage/RightButtons/LoadRecordingButton");
    // These buttons lie on other paths than the two that AlertDialogScript::Setup clears, so
    // listeners added once here survive every showing.
    if (playButton) playButton->onClick.Add([this] { OnPlayButtonClick(); });
    if (stopButton) stopButton->onClick.Add([this] { OnStopButtonClick(); });
    if (editButton) editButton->onClick.Add([this] { OnEditButtonClick(); });
    if (deleteButton) deleteButton->onClick.Add([this] { OnDeleteButtonClick(); });
    if (loadRecordingButton) loadRecordingButton->onClick.Add([this] { OnLoadButtonClick(); });
    openFileButton = ButtonAt(node(), "DialogImage/Content/OpenFile/OpenFileButton");
    if (engine::Node* n = node()->Find("DialogImage/Content/OpenFile/InputField"))
        openFileField = n->GetComponent<engine::InputField>();
    if (openFileButton) openFileButton->onClick.Add([this] { OnOpenFileButtonClick(); });
    if (openFileField) {
        // Submitting the field takes the same way as pressing the open button.
        openFileField->onSubmit.Add([this](const std::string&) { OnOpenFileButtonClick(); });
        if (engine::Node* p = node()->Find("DialogImage/Content/OpenFile/InputField/Placeholder"))
            if (auto* label = p->GetComponent<engine::Label>())
                label->SetText(ResourceManager::GetString("open_audio_file_hint"));
    }
    if (previewPlayer) previewPlayer->playOnAwake = false;
    // Kept as a member and applied again at every Show. The empty action is there so that the
    // cancel button is visible; closing comes from the auto-dismiss flag.
    dialogSetup.SetTitle(ResourceManager::GetString("load_recording"))
        .SetNegativeButton([] {}, true);
}

Wendor::PopupHandler* LoadRecordingAlertDialog::Show(
    std::function<void(const Files::AudioFile&)> onOk, const OptionsCallback& options) {
    // Stored because it is needed long after this method returns, once the user has picked a
    // recording and confirmed.
    onOkClick = std::move(onOk);
    Wendor::PopupHandler* handler = Wendor::PopupManager::instance
                                        ? Wendor::PopupManager::instance->ShowNode(node(), options)
                                        : nullptr;
    // Covers the case that Awake has not yet filled in the reference when the dialog is shown.
    if (!alertDialog) alertDialog = GetComponent<AlertDialogScript>();
    if (alertDialog) alertDialog->Setup(&dialogSetup);
    // Rows left from an earlier showing go back to the pool first, or the new list would be
    // appended to the old one.
    RemoveRows();
    // Until the list arrives, this state makes row clicks do nothing and disables the cancel
    // button.
    SetStatus(Status::Loading);
    auto* worker = Wendor::BackgroundWorker::instance;
    if (!worker) {
        ShowError();
        SetStatus(Status::NoItems);
        return handler;
    }
    // The work lambda fills a list of its own and touches no dialog state; nodes are created in
    // the completion callback.
    worker->DoWork<std::vector<Files::AudioFile>>(
        true, true,
        [] {
            std::vector<Files::AudioFile> list;
            Files::GetSavedRecordings(list);
            return list;
        },
        [this](const Wendor::BackgroundWorker::Result<std::vector<Files::AudioFile>>& r) {
            if (r.exception) {
                ShowError();
                SetStatus(Status::NoItems);
                return;
            }
            savedRecordingsList = r.returnValue;
            for (const auto& file : savedRecordingsList) AddRow(file);
            // Judged by the rows and not by the list, so recordings for which AddRow could make no
            // row count as no items.
            SetStatus(rows.empty() ? Status::NoItems : Status::NoItemSelected);
        });
    return handler;
}

void LoadRecordingAlertDialog::AddRow(const Files::AudioFile& file) {
    auto* pool = Wendor::TemplatePool::instance;
    if (!pool || !listItemTemplate || !grid) return;
    engine::Node* n = pool->Retrieve(listItemTemplate, {}, std::nullopt, std::nullopt, grid.get());
    auto* item = n->GetComponent<LoadRecordingListItem>();
    // A node without the item script cannot serve as a row, so it is returned to the pool at once.
    if (!item) {
        pool->Recycle(n);
        return;
    }
    item->init(file);
    // Row nodes are reused, so this listener has to be removed again before recycling; otherwise a
    // reused row would report each click twice.
    item->OnClick.Add(this, &LoadRecordingAlertDialog::OnItemClick);
    // A row that was deleted earlier went back to the pool faded out, so it is made visible again.
    if (auto* v = n->GetComponent<Wendor::UiVisibility>()) v->Show();
    n->SetParent(grid.get(), false);
    // A reused node may sit anywhere among the grid's children; moving it to the end keeps the
    // rows in list order.
    n->SetAsLastSibling();
    rows.push_back(item);
}

std::vector<LoadRecordingListItem*> LoadRecordingAlertDialog::Rows() const { return rows; }

void LoadRecordingAlertDialog::RemoveRows() {
    auto* pool = Wendor::TemplatePool::instance;
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        LoadRecordingListItem* row = *it;
        row->OnClick.Remove(this, &LoadRecordingAlertDialog::OnItemClick);
        if (pool) pool->Recycle(row->node());
    }
    rows.clear();
    // The pointer refers to a row that has just been recycled, and the click handlers take null to
    // mean that nothing is selected.
    selectedItem = nullptr;
}

// Every part is set from the new value alone, so any state may follow any other. Playing keeps
// load, edit and delete usable and swaps play for stop; with no row selected, play is visible but
// disabled.
void LoadRecordingAlertDialog::SetStatus(Status value) {
    status = value;
    const bool selected = value == Status::ItemSelected || value == Status::PlayingSelected;
    SetInteractable(loadRecordingButton.get(), selected);
    SetInteractable(editButton.get(), selected);
    SetInteractable(deleteButton.get(), selected);
    if (alertDialog) SetInteractable(alertDialog->GetNegativeButton(), value != Status::Loading);
    SetShown(playButton.get(), value != Status::PlayingSelected);
    SetInteractable(playButton.get(), value == Status::ItemSelected);
    SetShown(stopButton.get(), value == Status::PlayingSelected);
    SetInteractable(stopButton.get(), value == Status::PlayingSelected);
    if (noItemsText) noItemsText->node()->SetActive(value == Status::NoItems);
}

void LoadRecordingAlertDialog::OnItemClick(LoadRecordingListItem* item) {
    // The delete callback reads selectedItem when the worker is done, so the selection must not
    // change while the state is Loading.
    if (status == Status::Loading) return;
    // Has to come before selectedItem changes, because it removes the playing mark from the row
    // selected until now.
    StopPreview();
    for (LoadRecordingListItem* row : rows) row->SetSelected(row == item);
    selectedItem = item;
    SetStatus(Status::ItemSelected);
}

void LoadRecordingAlertDialog::OnPlayButtonClick() {
    // Play is accepted from ItemSelected alone, so a second tap during a preview starts nothing.
    if (!selectedItem || status != Status::ItemSelected) return;
    // Set before the routine starts, since PreviewRoutine checks for this state once the file is
    // read.
    SetStatus(Status::PlayingSelected);
    selectedItem->SetPlaying(true);
    // After a stop during loading, the earlier routine may still be waiting for its file. Left
    // running, it would find the state PlayingSelected again and start the old recording.
    if (previewRoutine) StopRoutine(previewRoutine);
    previewRoutine = StartRoutine(PreviewRoutine());
}

engine::Routine LoadRecordingAlertDialog::PreviewRoutine() {
    // The file is read on a thread of its own; the routine waits for it a frame at a time. The
    // shared state outlives a routine stopped meanwhile.
    struct Loader {
        // The release store after writing the clip pairs with the acquire load in the waiting
        // loop, so a routine that sees true also sees the finished clip. That is why the clip
        // itself needs no lock.
        std::atomic<bool> done{false};
        std::shared_ptr<engine::AudioClip> clip;
    };
    auto loader = std::make_shared<Loader>();
    // Copied now, because the selection may change while the file is being read.
    const std::string path = selectedItem ? selectedItem->GetAudioFile().filePath : std::string();
    // The detached thread holds the shared state and its own copy of the path but not the dialog,
    // so it can finish even when the dialog is gone.
    std::thread([loader, path] {
        loader->clip = ReadClip(path);
        loader->done.store(true, std::memory_order_release);
    }).detach();
    while (!loader->done.load(std::memory_order_acquire)) co_await engine::NextFrame();
    // When stop was pressed during loading the state has changed, and the clip is dropped
    // unplayed.
    if (status == Status::PlayingSelected && previewPlayer) {
        if (loader->clip) {
            previewPlayer->player().SetClip(loader->clip);
            previewPlayer->player().Play();
            Wendor::Logger::Write("LoadRecordingAlertDialog -> preview " + path + ", " +
                                  std::to_string(loader->clip->samples()) + " samples at " +
                                  std::to_string(loader->clip->frequency()) + " Hz");
        } else {
            Wendor::Logger::WriteError("LoadRecordingAlertDialog -> cannot read " + path);
            // Returns to ItemSelected, so an unreadable file brings the play button back.
            StopPreview();
        }
    }
    // Marks the routine as finished, so the next play does not try to stop it.
    previewRoutine = 0;
}

void LoadRecordingAlertDialog::Update() {
    if (status != Status::PlayingSelected || !previewPlayer) return;
    engine::AudioPlayer& p = previewPlayer->player();
    // The player is silent while the file is still loading too. Requiring a clip keeps that wait
    // from being taken for the end of the preview.
    if (p.clip() && !p.isPlaying()) StopPreview();
}

// May be called in any state, and the handlers do so before acting. The state changes only if a
// preview was running, so Loading or NoItems stay as they are.
void LoadRecordingAlertDialog::StopPreview() {
    if (previewPlayer) {
        engine::AudioPlayer& p = previewPlayer->player();
        if (p.clip())
            Wendor::Logger::Write("LoadRecordingAlertDialog -> preview stopped at sample " +
                                  std::to_string(p.timeSamples()));
        if (p.isPlaying()) p.Stop();
        // Without a clip, Update cannot mistake the wait of the next preview for a finished one.
        p.SetClip(nullptr);
    }
    if (status == Status::PlayingSelected) SetStatus(Status::ItemSelected);
    if (selectedItem) selectedItem->SetPlaying(false);
}

void LoadRecordingAlertDialog::OnStopButtonClick() { StopPreview(); }

void LoadRecordingAlertDialog::OnEditButtonClick() {
    StopPreview();
    if (!selectedItem || !editRecordingAlertDialog) return;
    // The callback keeps this row and not the member, so the new name reaches the row whose rename
    // was asked for even if the selection has changed.
    LoadRecordingListItem* row = selectedItem;
    editRecordingAlertDialog->ShowForRename(row->GetAudioFile().filePath,
                                            [row](const std::string& name) { row->SetName(name); });
}

void LoadRecordingAlertDialog::OnDeleteButtonClick() {
    StopPreview();
    if (!selectedItem || !AlertDialogManager::instance) return;
    AlertDialogManager::instance->ShowConfirm(
        "", ResourceManager::GetString("delete_confirm"), [this] {
            // The confirmation is answered later, so the selection is checked again.
            if (!selectedItem) return;
            SetStatus(Status::Loading);
            auto* worker = Wendor::BackgroundWorker::instance;
            // Copied for the worker, which then needs neither the row nor the dialog.
            const std::string path = selectedItem->GetAudioFile().filePath;
            worker->DoWork<bool>(
                true, true, [path] { return Files::DeleteSavedRecording(path); },
                [this](const Wendor::BackgroundWorker::Result<bool>& r) {
                    // Both an exception and a false result count as failure: the row stays, and
                    // the user can try again.
                    if (r.exception || !r.returnValue) {
                        ShowError();
                        SetStatus(Status::ItemSelected);
                        return;
                    }
                    LoadRecordingListItem* row = selectedItem;
                    // Runs after the fade, or at once if the row cannot fade. The state stays
                    // Loading until then, so a row that is fading out cannot be selected.
                    auto done = [this, row] {
                        row->OnClick.Remove(this, &LoadRecordingAlertDialog::OnItemClick);
                        std::erase(rows, row);
                        if (Wendor::TemplatePool::instance)
                            Wendor::TemplatePool::instance->Recycle(row->node());
                        selectedItem = nullptr;
                        SetStatus(rows.empty() ? Status::NoItems : Status::NoItemSelected);
                    };
                    if (auto* v = row->GetComponent<Wendor::UiVisibility>())
                        v->FadeOut(DELETE_FADE_SECS, engine::Ease::InSine, done);
                    else
                        done();
                });
        });
}

void LoadRecordingAlertDialog::OnLoadButtonClick() {
    StopPreview();
    if (!selectedItem || !AlertDialogManager::instance) return;
    AlertDialogManager::instance->ShowConfirm(
        "", ResourceManager::GetString("load_recording_confirm"), [this] {
            if (!onOkClick || !selectedItem) return;
            // The file and the callback are copied before the dismissal. Hiding recycles the rows
            // and clears selectedItem, and a callback that shows this dialog again would replace
            // onOkClick while it runs.
            const Files::AudioFile file = selectedItem->GetAudioFile();
            auto callback = onOkClick;
            // Closing starts before the callback, so that whatever the callback opens comes after
            // this dialog's dismissal.
            if (Wendor::PopupManager::instance) Wendor::PopupManager::instance->Dismiss(node());
            callback(file);
        });
}

void LoadRecordingAlertDialog::OnOpenFileButtonClick() {
    StopPreview();
    // Blank input becomes an empty path, and the click then has no effect beyond stopping the
    // preview.
    const std::string path = PathFromTypedText(openFileField ? openFileField->text() : "");
    if (path.empty() || !onOpenAudioFile) return;
    // Shared by the direct way and the confirmed one. The path is captured by value because the
    // confirmation is answered after this method has returned.
    auto open = [this, path] {
        if (!onOpenAudioFile) return;
        auto callback = onOpenAudioFile;
        // Cleared only here, when the file is really opened, so the next showing starts with an
        // empty field.
        if (openFileField) openFileField->SetTextWithoutNotify("");
        if (Wendor::PopupManager::instance) Wendor::PopupManager::instance->Dismiss(node());
        callback(path);
    };
    // The file replaces the working recording, as a saved one would: asked the same way. A
    // cancel keeps the dialog and what was typed.
    bool replaces = false;
    try {
        replaces = Files::ExistsRecording();
    } catch (const std::exception& e) {
        Wendor::Logger::WriteError(e);
    }
    if (!replaces || !AlertDialogManager::instance) {
        open();
        return;
    }
    AlertDialogManager::instance->ShowConfirm(
        "",
        ResourceManager::GetString("open_audio_file_confirm_x",
                                   std::filesystem::path(path).filename().string()),
        open);
}

std::string LoadRecordingAlertDialog::PathFromTypedText(const std::string& text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    size_t b = 0, e = text.size();
    while (b < e && blank(text[b])) ++b;
    while (e > b && blank(text[e - 1])) --e;
    std::string s = text.substr(b, e - b);
    // The length test keeps a lone quote mark from being taken as its own partner.
    if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front())
        s = s.substr(1, s.size() - 2);
    constexpr std::string_view FILE_URL = "file://";
    if (s.rfind(FILE_URL, 0) == 0) {
        std::string decoded;
        for (size_t i = FILE_URL.size(); i < s.size(); ++i) {
            const auto hex = [](char c) {
                return c >= '0' && c <= '9'   ? c - '0'
                       : c >= 'a' && c <= 'f' ? c - 'a' + 10
                       : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                              : -1;
            };
            // Both digits must exist and be hexadecimal; anything else, such as the end of "50%",
            // is kept as typed. "%2F" gives 2 * 16 + 15 = 47, a slash. Decoding goes byte by byte,
            // so a multi-byte character written as several escapes comes together again.
            if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
                decoded += static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2]));
                // Skips the two digits; the loop's own step passes the percent sign.
                i += 2;
            } else {
                decoded += s[i];
            }
        }
        // "file://host/path": only this machine's files are reachable.
        if (decoded.rfind("localhost/", 0) == 0) decoded.erase(0, 9);
        s = decoded;
    }
    // With HOME set to /home/u, "~/a.wav" becomes "/home/u/a.wav". A form like "~name" is left
    // alone, and so is the whole text when HOME is unset or empty.
    if (s == "~" || s.rfind("~/", 0) == 0)
        if (const char* home = std::getenv("HOME"); home && *home) s = home + s.substr(1);
    return s;
}

// Sound stops as soon as closing begins, while the rows stay until OnHidden, so the list does not
// empty before the dialog is out of sight.
void LoadRecordingAlertDialog::OnDismiss() { StopPreview(); }

void LoadRecordingAlertDialog::OnHidden() { RemoveRows(); }

void LoadRecordingAlertDialog::ShowError() {
    if (AlertDialogManager::instance)
        AlertDialogManager::instance->ShowAlert("", ResourceManager::GetString("error"));
}
