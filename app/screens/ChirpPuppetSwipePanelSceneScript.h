#pragma once
// Base of a screen whose content is a swipe panel of characters (the play screen). It keeps the
// visual parts of the MAX_LOADED_CHARACTERS active characters nearest the centre loaded and all
// others unloaded, re-deciding after the screen loads and after every selection change; the
// screen's loading phase does not end while one of those loads runs. Unloading the screen
// unloads them all.
//
//   swipePanel        the first SwipePanel below the screen's node
//   characterLoaders  every CharacterLoader below the panel (inactive ones too), re-sorted by
//                     each pass, nearest the world's horizontal centre first
#include <vector>

#include "app/characters/CharacterLoader.h"
#include "app/shell/ChirpPuppetSceneScript.h"
#include "engine/core/Ref.h"
#include "framework/swipepanel/SwipePanel.h"

class ChirpPuppetSwipePanelSceneScript : public ChirpPuppetSceneScript {
public:
    static constexpr int MAX_LOADED_CHARACTERS = 5;

    static void Describe(engine::Fields<ChirpPuppetSwipePanelSceneScript>& f);

    Wendor::SwipePanel* GetSwipePanel() const { return swipePanel.get(); }
    const std::vector<CharacterLoader*>& GetCharacterLoaders() const { return characterLoaders; }

    void OnSubSceneNodeAwake() override;
    void OnSubSceneResume() override;
    void OnSubScenePause() override;
    void OnSubSceneLoading() override;
    bool SubSceneFinishedLoading() override;
    void OnSubSceneUnload() override;
    // Subclasses call this base version first: it is the load pass.
    virtual void OnSwipePanelSelectedItemChanged(engine::Node* selected, engine::Node* unselected);

protected:
    void LoadAndUnloadCharacters();
    void UnloadCharacters();

    engine::Ref<Wendor::SwipePanel> swipePanel;
    std::vector<CharacterLoader*> characterLoaders;

private:
    engine::EventHandle selectionHandle = 0;
};
