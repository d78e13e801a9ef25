/*
 * Keeps only a limited number of a swipe panel's characters loaded, those nearest x = 0. Awake
 * collects the panel and its CharacterLoader components; loading the scene, and each selection
 * change while it is resumed, choose afresh which of them to load, and unloading releases them
 * all. The selection handler is attached on resume and detached on pause, with selectionHandle
 * telling which state holds.
 */
#include "app/screens/ChirpPuppetSwipePanelSceneScript.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldReader.h"
#include "engine/core/Node.h"

ENGINE_REGISTER_COMPONENT(ChirpPuppetSwipePanelSceneScript);

void ChirpPuppetSwipePanelSceneScript::Describe(
    engine::Fields<ChirpPuppetSwipePanelSceneScript>& f) {
    f.Include<ChirpPuppetSceneScript>();
}

void ChirpPuppetSwipePanelSceneScript::OnSubSceneNodeAwake() {
    ChirpPuppetSceneScript::OnSubSceneNodeAwake();
    swipePanel = node()->GetComponentInChildren<Wendor::SwipePanel>(true);
    characterLoaders.clear();
    if (swipePanel)
        swipePanel->node()->GetComponentsInChildren<CharacterLoader>(characterLoaders, true);
}

void ChirpPuppetSwipePanelSceneScript::OnSubSceneResume() {
    ChirpPuppetSceneScript::OnSubSceneResume();
    // A nonzero handle means the handler is attached, so a second resume without a pause adds no
    // second one. The lambda holds this, so it has to be detached before the object goes away.
    if (swipePanel && !selectionHandle)
        selectionHandle = swipePanel->OnSelectedItemChanged.Add(
            [this](engine::Node* selected, engine::Node* unselected) {
                OnSwipePanelSelectedItemChanged(selected, unselected);
            });
}

void ChirpPuppetSwipePanelSceneScript::OnSubScenePause() {
    ChirpPuppetSceneScript::OnSubScenePause();
    if (swipePanel && selectionHandle) swipePanel->OnSelectedItemChanged.Remove(selectionHandle);
    selectionHandle = 0;
}

void ChirpPuppetSwipePanelSceneScript::OnSubSceneLoading() {
    Wendor::SubScene::OnSubSceneLoading();
    if (swipePanel) swipePanel->Initialize();
    LoadAndUnloadCharacters();
}

bool ChirpPuppetSwipePanelSceneScript::SubSceneFinishedLoading() {
    // A character left out (its visual part could not be built) is inactive and never finishes:
    // it does not hold the screen.
    for (CharacterLoader* loader : characterLoaders)
        if (loader->GetStatus() == Wendor::TemplateLoader::Status::Loading &&
            loader->node()->activeInHierarchy() && !loader->LoadFailed())
            return false;
    // No active character is still loading, so the base class has the final say.
    return ChirpPuppetSceneScript::SubSceneFinishedLoading();
}

void ChirpPuppetSwipePanelSceneScript::OnSubSceneUnload() {
    UnloadCharacters();
    ChirpPuppetSceneScript::OnSubSceneUnload();
}

void ChirpPuppetSwipePanelSceneScript::OnSwipePanelSelectedItemChanged(engine::Node*,
                                                                       engine::Node*) {
    LoadAndUnloadCharacters();
}

void ChirpPuppetSwipePanelSceneScript::LoadAndUnloadCharacters() {
    if (characterLoaders.empty()) return;
    // Positions -3, 6, 0, 3 sort as 0, -3, 3, 6, and with a limit of two the loaders at 0 and -3
    // would load. The sort reorders the member itself, so ties keep the order left by the previous
    // call.
    std::stable_sort(characterLoaders.begin(), characterLoaders.end(),
                     [](CharacterLoader* a, CharacterLoader* b) {
                         return std::fabs(a->node()->position().x) <
                                std::fabs(b->node()->position().x);
                     });
    int loads = 0;
    for (CharacterLoader* loader : characterLoaders) {
        // Inactive loaders use up none of the limit, so a farther active one gets the place. A
        // loader that stays near is told to load again on each selection change, so LoadTemplate
        // has to accept repeated calls.
        if (loader->node()->activeInHierarchy() && loads < MAX_LOADED_CHARACTERS) {
            loader->LoadTemplate();
            ++loads;
        } else {
            loader->UnloadTemplate();
        }
    }
}

void ChirpPuppetSwipePanelSceneScript::UnloadCharacters() {
    for (CharacterLoader* loader : characterLoaders) loader->UnloadTemplate();
}
