#pragma once
// One character of the swipe panel: its identity (the node name is its voice effect), the
// status read from its visual part's animation controller, the talk controls the screens call,
// and the relay of playback callbacks to the visual part.
//
// The visual part (sprites, the Animator, blinks, effect components) is a template instance
// that the CharacterLoader on the same node makes under the item while it is near the centre.
// Without it every control does nothing and the status is UNDEFINED.
//
// Controller contract (layer 0): "Idle"/"PreIdle" -> IDLE, "PreTalk" -> PRE_TALKING,
// "Talk0".."Talk6" -> TALKING, "PostTalk" -> POST_TALKING, anything else UNDEFINED. Parameters:
// "talk_level" (int 0..6), "click", "stop_talk", "reset" (triggers). Every talk ends in
// "PostTalk", which the screens take as the end of a performance.
//
// Status polling runs each frame only while someone listens to OnStatusChanged; transitional
// (unmapped) states never reach listeners.
#include <cstdint>
#include <string>
#include <string_view>

#include "app/characters/Seasons.h"
#include "engine/assets/FieldReader.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "framework/swipepanel/ISwipePanelItemEvents.h"

namespace engine {
class Animator;
class Node;
}  // namespace engine

class CharacterLoader;

class CharacterScript : public engine::Component, public Wendor::ISwipePanelItemEvents {
public:
    enum class Status { UNDEFINED = 0, IDLE = 1, PRE_TALKING = 2, TALKING = 3, POST_TALKING = 4 };

    // What a visual part implements when its animation follows playback progress.
    class IAudioEvents {
    public:
        virtual ~IAudioEvents() = default;
        virtual void OnPlayStart(uint32_t length, float freqFactor) = 0;  // length in ms
        virtual void OnPlayStop() = 0;
        virtual void OnPlayTick(uint32_t position, uint32_t length, float freqFactor) = 0;
    };

    static constexpr std::string_view NO_NAME = "[no-name]";

    // Settings
    std::string nameResId;
    Wendor::Seasons seasonAvailable = Wendor::Seasons::WholeYear;

    engine::Event<Status, Status> OnStatusChanged;  // (new, old)

    engine::Ref<CharacterLoader> characterLoader;  // on the same node
    engine::Ref<engine::Node> dynamicNode;         // the loaded visual part, or null
    engine::Ref<engine::Animator> animator;        // on the visual part's root, or null
    Status previousStatus = Status::UNDEFINED;

    static void Describe(engine::Fields<CharacterScript>& f);
    static std::string_view StatusName(Status status);

    Status GetStatus() const;
    void Click();
    void StopTalking();
    void SetTalkLevel(int talkLevel);
    void Reset();
    std::string GetLocalizedName() const;

    // Forwarded to the visual part's IAudioEvents component, when it has one.
    void OnPlayStart(uint32_t length, float freqFactor);
    void OnPlayStop();
    void OnPlayTick(uint32_t position, uint32_t length, float freqFactor);
    IAudioEvents* audioEvents() const;

    // Swipe panel item events
    void OnSelected() override {}
    void OnUnselected() override { StopTalking(); }
    void OnClick() override { Click(); }

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void OnTemplateLoaded(engine::Node* instance);
    void OnDisableLoadedObject(engine::Node* instance);
    engine::Animator* LiveAnimator() const;

    engine::Ref<engine::Component> audioEventsComponent;
    engine::EventHandle loadedHandle = 0;
    engine::EventHandle disableHandle = 0;
};
