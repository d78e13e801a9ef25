#pragma once
// The template loader of a character item: loads and unloads the character's visual part as the
// screen asks (the items nearest the centre stay loaded).
//
// A visual part that cannot be built (a malformed template or animation file) is logged once
// with its file and field, and the character is left out: its item is deactivated and the swipe
// panel it stands on is refreshed (keeping the selected character centred), so the rest of the
// panel goes on working and no screen waits for a load that never ends.
#include <string>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "framework/pool/TemplateLoader.h"

class SwipePanelItemColor;

class CharacterLoader : public Wendor::TemplateLoader {
public:
    static void Describe(engine::Fields<CharacterLoader>& f) { f.Include<TemplateLoader>(); }

    // Raised once, after the item was left out, with the error text.
    engine::Event<CharacterLoader*, const std::string&> OnLoadFailed;

    bool LoadFailed() const { return loadFailed; }

    // The item's tint by its distance from the centre: collected again each time a visual part
    // is made, refreshed when a kept one comes back.
    engine::Ref<SwipePanelItemColor> swipePanelItemColor;

protected:
    // Made once, at creation; the base adds a new component to the item node.
    virtual SwipePanelItemColor* GetSwipePanelItemColor();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void LeaveOut();
    void OnLoaded(engine::Node* instance);
    void OnEnabledAgain(engine::Node* instance);

    engine::EventHandle loadedHandle = 0;
    engine::EventHandle enabledHandle = 0;

    bool loadFailed = false;
};
