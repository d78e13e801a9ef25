/*
 * Shows one recording as a clickable row and switches its look between selected and unselected.
 * Awake finds the child nodes and remembers the colours it meets there, so it has to run before
 * init fills the row. Clicks leave through OnClick with the row itself as the argument; changing
 * the selection is left to the listener.
 */
#include "app/ui/dialogs/LoadRecordingListItem.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldReader.h"
#include "engine/core/Node.h"
#include "engine/ui/Button.h"

ENGINE_REGISTER_COMPONENT(LoadRecordingListItem);

void LoadRecordingListItem::Describe(engine::Fields<LoadRecordingListItem>& f) {
    f.Field("selectedBackgroundColor", &LoadRecordingListItem::selectedBackgroundColor)
        .Field("selectedNameColor", &LoadRecordingListItem::selectedNameColor)
        .Field("selectedNameOutlineColor", &LoadRecordingListItem::selectedNameOutlineColor);
}

void LoadRecordingListItem::Awake() {
    background = GetComponent<engine::Image>();
    if (engine::Node* n = node()->Find("Name")) {
        nameLabel = n->GetComponent<engine::Label>();
        nameOutline = n->GetComponent<engine::Outline>();
    }
    playingImage = node()->Find("PlayingImage");
    unselectedBackgroundColor = background ? background->color : engine::Color::White();
    unselectedNameColor = nameLabel ? nameLabel->color : engine::Color::Black();
    unselectedNameOutlineColor = nameOutline ? nameOutline->effectColor : engine::Color::Black();
    if (auto* button = GetComponent<engine::Button>())
        button->onClick.Add([this] { OnClick.Invoke(this); });
}

// Clears the marker and the selection too, so a reused row keeps nothing of its previous
// recording's look.
void LoadRecordingListItem::init(const Files::AudioFile& file) {
    audioFile = file;
    SetName(file.name);
    SetPlaying(false);
    SetStatus(Status::Unselected);
}

// Changes the row's own copy and the label; the rest of audioFile and the file on disk stay as
// they are.
void LoadRecordingListItem::SetName(const std::string& name) {
    audioFile.name = name;
    if (nameLabel) nameLabel->SetText(name);
}

void LoadRecordingListItem::SetStatus(Status value) {
    status = value;
    const bool on = value == Status::Selected;
    if (background) background->color = on ? selectedBackgroundColor : unselectedBackgroundColor;
    if (nameLabel) nameLabel->color = on ? selectedNameColor : unselectedNameColor;
    if (nameOutline)
        nameOutline->effectColor = on ? selectedNameOutlineColor : unselectedNameOutlineColor;
}

void LoadRecordingListItem::SetPlaying(bool playing) {
    if (playingImage) playingImage->SetActive(playing);
}

// The marker node holds the state, so a row without PlayingImage reports false even after
// SetPlaying(true).
bool LoadRecordingListItem::IsPlaying() const { return playingImage && playingImage->activeSelf(); }
