/*
 * Polls the base loader each frame and, once a build has failed, takes the item out of its swipe
 * panel: the item is deactivated, the panel's selected index is worked out again, the panel is
 * refreshed and OnLoadFailed is raised last, when the panel is already consistent.
 */
#include "app/characters/CharacterLoader.h"

#include <algorithm>

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "framework/swipepanel/SwipePanel.h"

ENGINE_REGISTER_COMPONENT(CharacterLoader);

void CharacterLoader::Update() {
    TemplateLoader::Update();
    // The base loader stays Loading after a failed build; a character gives up instead.
    if (!loadFailed && status == Status::Loading && !loadedObject && resourceRequests.empty() &&
        !LoadError().empty())
        LeaveOut();
}

void CharacterLoader::LeaveOut() {
    loadFailed = true;
    status = Status::NotLoaded;
    const std::string error = LoadError();
    engine::Log::Error("Character '" + node()->name() + "' left out: " + error);

    engine::Node* item = node();
    engine::Node* parent = item->parent();
    auto* panel = parent ? parent->GetComponent<Wendor::SwipePanel>() : nullptr;
    // Read before the item is deactivated, while selectedItemIndex still matches the active
    // children.
    engine::Node* selected = panel ? panel->GetSelectedItem() : nullptr;
    const int oldIndex = panel ? panel->selectedItemIndex : -1;
    item->SetActive(false);
    if (panel) {
        int index = -1;
        int count = 0;
        for (int i = 0; i < parent->childCount(); ++i) {
            engine::Node* child = parent->GetChild(i);
            if (!child->activeSelf()) continue;
            if (child == selected) index = count;
            ++count;
        }
        // The index counts active children only. With A, B, C, D active and D selected (3), losing
        // B leaves A, C, D and gives 2. If D itself is lost it is not found, and the old 3 is
        // clamped to 2, the new last item.
        panel->selectedItemIndex = index >= 0 ? index : std::clamp(oldIndex, 0, count - 1);
        if (count == 0) panel->selectedItemIndex = -1;
        panel->Refresh();
    }
    OnLoadFailed(this, error);
}
