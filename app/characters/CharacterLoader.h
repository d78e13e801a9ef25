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
#include "framework/pool/TemplateLoader.h"

class CharacterLoader : public Wendor::TemplateLoader {
public:
    static void Describe(engine::Fields<CharacterLoader>& f) { f.Include<TemplateLoader>(); }

    // Raised once, after the item was left out, with the error text.
    engine::Event<CharacterLoader*, const std::string&> OnLoadFailed;

    bool LoadFailed() const { return loadFailed; }

protected:
    void Update() override;

private:
    void LeaveOut();

    bool loadFailed = false;
};
