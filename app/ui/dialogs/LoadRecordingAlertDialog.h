#pragma once
// The play screen's dialog over the recording library: the list of saved recordings (sorted by
// name), a preview of the selected one, rename, delete and load. An existing node of the play
// screen, shown and dismissed through the popup manager; its AlertDialogScript holds the title
// ("load_recording") and Cancel.
//
//   grid                  "DialogImage/Content/List/Grid"     rows from listItemTemplate
//   noItemsText           "DialogImage/Content/List/NoItemsText"
//   play/stop/edit/delete "DialogImage/LeftButtons/{Play,Stop,Edit,Delete}Button"
//   loadRecordingButton   "DialogImage/RightButtons/LoadRecordingButton"
//   openFileField/Button  "DialogImage/Content/OpenFile/{InputField,OpenFileButton}": the path
//                         of any audio file, typed or pasted, to open as the recording
//   previewPlayer         the AudioPlayerComponent on the dialog node
//
// Status: Loading -> (NoItems | NoItemSelected) -> ItemSelected <-> PlayingSelected; a delete
// goes through Loading again. Every storage operation runs on the background worker; its
// failure gives the "error" alert. The back key is consumed and the dialog stays.
#include <functional>
#include <memory>
#include <vector>

#include "app/recordings/Files.h"
#include "app/ui/dialogs/SetupArgs.h"
#include "engine/assets/Template.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Label.h"
#include "framework/ui/popups/IPopupMessages.h"
#include "framework/ui/popups/PopupHandler.h"
#include "framework/ui/popups/PopupManager.h"

class AlertDialogScript;
class AudioPlayerComponent;
class LoadRecordingListItem;
class SaveRecordingAlertDialog;

namespace engine {
template <class C>
class Fields;
}

class LoadRecordingAlertDialog final : public engine::Component, public Wendor::IPopupMessages {
public:
    enum class Status {
        Loading = 0,
        NoItems = 1,
        ItemSelected = 2,
        PlayingSelected = 3,
        NoItemSelected = 4
    };
    static constexpr float DELETE_FADE_SECS = 0.4f;

    using OptionsCallback = Wendor::PopupManager::OptionsCallback;

    // Authored
    engine::TemplateHandle listItemTemplate;
    engine::Ref<SaveRecordingAlertDialog> editRecordingAlertDialog;

    static void Describe(engine::Fields<LoadRecordingAlertDialog>& f);

    Wendor::PopupHandler* Show(std::function<void(const Files::AudioFile&)> onOkClick,
                               const OptionsCallback& options = nullptr);
    // Called with the path from the open-file field, once the dialog is on its way out.
    std::function<void(const std::string&)> onOpenAudioFile;
    // The path a user means by what was typed or pasted: surrounding blanks and quotes go, a
    // "file://" address is decoded and a leading "~/" is the home folder. Empty when nothing.
    static std::string PathFromTypedText(const std::string& text);
    bool IsLoading() const { return status == Status::Loading; }
    Status GetStatus() const { return status; }

    // Button handlers
    void OnPlayButtonClick();
    void OnStopButtonClick();
    void OnEditButtonClick();
    void OnDeleteButtonClick();
    void OnLoadButtonClick();
    void OnOpenFileButtonClick();
    void OnItemClick(LoadRecordingListItem* item);

    // The rows shown, in grid order.
    std::vector<LoadRecordingListItem*> Rows() const;
    LoadRecordingListItem* GetSelectedItem() const { return selectedItem; }
    AudioPlayerComponent* GetPreviewPlayer() const { return previewPlayer; }
    engine::Button* GetPlayButton() const { return playButton.get(); }
    engine::Button* GetStopButton() const { return stopButton.get(); }
    engine::Button* GetEditButton() const { return editButton.get(); }
    engine::Button* GetDeleteButton() const { return deleteButton.get(); }
    engine::Button* GetLoadRecordingButton() const { return loadRecordingButton.get(); }
    engine::Button* GetOpenFileButton() const { return openFileButton.get(); }
    engine::InputField* GetOpenFileField() const { return openFileField.get(); }
    engine::Label* GetNoItemsText() const { return noItemsText.get(); }
    engine::Node* GetGrid() const { return grid.get(); }

    // IPopupMessages
    void OnShow() override {}
    void OnShown() override {}
    void OnDismiss() override;
    void OnHidden() override;
    void OnBackButtonClick() override {}

protected:
    void Awake() override;
    void Update() override;

private:
    void SetStatus(Status value);
    void StopPreview();
    void RemoveRows();
    void AddRow(const Files::AudioFile& file);
    engine::Routine PreviewRoutine();
    void ShowError();

    Status status = Status::NoItems;
    engine::Ref<engine::Node> grid;
    engine::Ref<engine::Button> playButton, stopButton, editButton, deleteButton,
        loadRecordingButton, openFileButton;
    engine::Ref<engine::InputField> openFileField;
    engine::Ref<engine::Label> noItemsText;
    std::vector<Files::AudioFile> savedRecordingsList;
    LoadRecordingListItem* selectedItem = nullptr;
    std::vector<LoadRecordingListItem*> rows;
    AudioPlayerComponent* previewPlayer = nullptr;
    std::function<void(const Files::AudioFile&)> onOkClick;
    SetupArgs dialogSetup;
    AlertDialogScript* alertDialog = nullptr;
    engine::RoutineHandle previewRoutine = 0;
};
