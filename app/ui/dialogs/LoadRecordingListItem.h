#pragma once
// One row of the load dialog's list: a saved recording's display name ("Name", a label with an
// outline), a marker that shows while it is previewed ("PlayingImage") and the row's background.
// Selected rows take the template's selected colours; the unselected ones are the row's own,
// captured when it is made. Rows come from the template pool and are reused.
#include "app/recordings/Files.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/math/Color.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/Outline.h"

namespace engine {
template <class C>
class Fields;
}

class LoadRecordingListItem final : public engine::Component {
public:
    enum class Status { Unselected = 0, Selected = 1 };

    // Authored
    engine::Color selectedBackgroundColor{0.42f, 0.31f, 0.78f, 1};
    engine::Color selectedNameColor{1, 1, 1, 1};
    engine::Color selectedNameOutlineColor{0.17f, 0.11f, 0.18f, 1};

    engine::Event<LoadRecordingListItem*> OnClick;

    static void Describe(engine::Fields<LoadRecordingListItem>& f);

    void init(const Files::AudioFile& file);
    void SetName(const std::string& name);
    void SetStatus(Status value);
    void SetSelected(bool selected) { SetStatus(selected ? Status::Selected : Status::Unselected); }
    bool IsSelected() const { return status == Status::Selected; }
    void SetPlaying(bool playing);
    bool IsPlaying() const;
    const Files::AudioFile& GetAudioFile() const { return audioFile; }
    engine::Label* GetNameLabel() const { return nameLabel.get(); }
    engine::Image* GetBackground() const { return background.get(); }

protected:
    void Awake() override;

private:
    Files::AudioFile audioFile;
    engine::Ref<engine::Label> nameLabel;
    engine::Ref<engine::Outline> nameOutline;
    engine::Ref<engine::Node> playingImage;
    engine::Ref<engine::Image> background;
    Status status = Status::Unselected;
    engine::Color unselectedBackgroundColor, unselectedNameColor, unselectedNameOutlineColor;
};
