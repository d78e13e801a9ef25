#pragma once
// Pops up the marked button messages of one screen, one after another, once the screen has
// finished appearing, and hides all of them when it has finished disappearing. Owned by the
// screen; marks are one-shot (cleared when shown or when the screen hides).
//
//   messages = std::make_unique<ButtonMessageManager>(this, 1);  // at most one per showing
//   messages->Add("rate", rateButtonMessage);
//   messages->ShowAfterShowSceneTransition("rate");
//
// Tapping a button whose bubble shows hides the bubble.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/messages/ButtonMessageWrapper.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace Wendor {
class SubScene;
}

class ButtonMessageManager {
public:
    static constexpr float TRANSITION_SECS = 0.4f;

    // maxShown: how many bubbles one showing may pop up; -1 for no limit.
    ButtonMessageManager(Wendor::SubScene* scene, int maxShown);
    ~ButtonMessageManager();
    ButtonMessageManager(const ButtonMessageManager&) = delete;
    ButtonMessageManager& operator=(const ButtonMessageManager&) = delete;

    // A key already present is std::invalid_argument.
    void Add(const std::string& key, ButtonMessageScript* message);
    // Pops the message up after the scene's next show transition (std::out_of_range for an
    // unknown key).
    void ShowAfterShowSceneTransition(const std::string& key);
    void ShowMessages();
    void HideMessages();
    void HideMessage(const std::string& key);

    const ButtonMessageWrapper& Get(const std::string& key) const;

private:
    engine::Routine ShowRoutine();
    ButtonMessageWrapper& Find(const std::string& key);

    engine::Ref<engine::Component> scene;  // the owning sub-scene; runs the show routine
    Wendor::SubScene* sceneEvents;
    int maxShown;
    std::vector<std::unique_ptr<ButtonMessageWrapper>> messages;  // in the order added
    std::map<std::string, ButtonMessageWrapper*> messagesByKey;
    std::vector<std::pair<engine::Ref<engine::Component>, engine::EventHandle>> clickListeners;
    engine::EventHandle showFinishedHandle = 0;
    engine::EventHandle hideFinishedHandle = 0;
    engine::RoutineHandle showRoutine = 0;
};
