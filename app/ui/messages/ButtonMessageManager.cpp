/*
 * Ties a scene's show and hide events to an ordered list of message bubbles. Add registers a
 * bubble under a key, ShowAfterShowSceneTransition marks it, and the show-finished event starts a
 * routine that walks the list and pops up the marked ones in turn. The hide-finished event stops
 * that routine, drops the marks and hides the bubbles. The stored routine handle lets a new
 * showing or a hide stop a run still in progress.
 */
#include "app/ui/messages/ButtonMessageManager.h"

#include <stdexcept>

#include "app/ui/messages/ButtonMessageScript.h"
#include "engine/ui/Button.h"
#include "framework/subscenes/SubScene.h"

ButtonMessageManager::ButtonMessageManager(Wendor::SubScene* owner, int maxShownPerShowing)
    : scene(owner), sceneEvents(owner), maxShown(maxShownPerShowing) {
    // Thrown before the listeners are added, because the destructor does not run after a failed
    // construction and could not remove them.
    if (!owner) throw std::invalid_argument("ButtonMessageManager: no scene");
    showFinishedHandle = owner->OnShowTransitionFinishedEvent.Add([this] { ShowMessages(); });
    hideFinishedHandle = owner->OnHideTransitionFinishedEvent.Add([this] { HideMessages(); });
}

ButtonMessageManager::~ButtonMessageManager() {
    // sceneEvents is a plain pointer to the same scene, so it may be used only after scene has
    // been checked.
    if (scene) {
        sceneEvents->OnShowTransitionFinishedEvent.Remove(showFinishedHandle);
        sceneEvents->OnHideTransitionFinishedEvent.Remove(hideFinishedHandle);
        if (showRoutine) scene->StopRoutine(showRoutine);
    }
    for (auto& [button, handle] : clickListeners)
        if (button) static_cast<engine::Button*>(button.get())->onClick.Remove(handle);
}

void ButtonMessageManager::Add(const std::string& key, ButtonMessageScript* message) {
    if (!message) throw std::invalid_argument("ButtonMessageManager: no message for '" + key + "'");
    if (messagesByKey.contains(key))
        throw std::invalid_argument("ButtonMessageManager: the key '" + key + "' is already added");
    // The map keeps raw pointers to the wrappers. Holding each one through unique_ptr keeps its
    // address fixed when the vector grows.
    messages.push_back(
        std::make_unique<ButtonMessageWrapper>(ButtonMessageWrapper{message, false}));
    messagesByKey[key] = messages.back().get();
    if (auto* button = message->node()->GetComponent<engine::Button>()) {
        engine::Ref<ButtonMessageScript> ref = message;
        const engine::EventHandle h = button->onClick.Add([ref] {
            if (ref) ref->Hide(TRANSITION_SECS);
        });
        clickListeners.emplace_back(button, h);
    }
}

ButtonMessageWrapper& ButtonMessageManager::Find(const std::string& key) {
    auto it = messagesByKey.find(key);
    if (it == messagesByKey.end())
        throw std::out_of_range("ButtonMessageManager: no message '" + key + "'");
    return *it->second;
}

const ButtonMessageWrapper& ButtonMessageManager::Get(const std::string& key) const {
    return const_cast<ButtonMessageManager*>(this)->Find(key);
}

void ButtonMessageManager::ShowAfterShowSceneTransition(const std::string& key) {
    Find(key).willShowAfterSceneShowTransition = true;
}

void ButtonMessageManager::ShowMessages() {
    if (!scene) return;
    // A restarted run skips bubbles already shown, because their marks are gone, but counts from 0
    // again.
    if (showRoutine) scene->StopRoutine(showRoutine);
    showRoutine = scene->StartRoutine(ShowRoutine());
}

engine::Routine ButtonMessageManager::ShowRoutine() {
    int shown = 0;
    for (size_t i = 0; i < messages.size(); ++i) {
        // With maxShown 1 and two marked bubbles, the first is shown and the loop ends here; the
        // second keeps its mark until another run or a hide.
        if (maxShown != -1 && shown >= maxShown) break;
        ButtonMessageWrapper& w = *messages[i];
        if (!w.willShowAfterSceneShowTransition) continue;
        // Cleared before the wait below, so a run stopped during it does not leave the bubble
        // marked for a second showing.
        w.willShowAfterSceneShowTransition = false;
        w.message->Show(TRANSITION_SECS);
        ++shown;
        co_await engine::Seconds(TRANSITION_SECS);
    }
    showRoutine = 0;
}

void ButtonMessageManager::HideMessages() {
    // Stopped first, or the waiting routine could pop up another bubble after the hide.
    if (scene && showRoutine) scene->StopRoutine(showRoutine);
    showRoutine = 0;
    for (auto& w : messages) {
        w->willShowAfterSceneShowTransition = false;
        w->message->Hide(0.0f);
    }
}

void ButtonMessageManager::HideMessage(const std::string& key) {
    Find(key).message->Hide(TRANSITION_SECS);
}
