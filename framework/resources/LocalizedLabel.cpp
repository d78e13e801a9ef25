/*
 * Looks the authored key up once, as the component awakes, and writes the result over the Label's
 * text; without a Label nothing is looked up.
 */
#include "framework/resources/LocalizedLabel.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/ui/Label.h"
#include "framework/resources/ResourceManager.h"

namespace Wendor {

ENGINE_REGISTER_COMPONENT(LocalizedLabel);

void LocalizedLabel::Describe(engine::Fields<LocalizedLabel>& f) {
    f.Field("key", &LocalizedLabel::key);
}

void LocalizedLabel::Awake() {
    if (key.empty()) return;
    if (auto* label = GetComponent<engine::Label>()) label->SetText(ResourceManager::GetString(key));
}

}  // namespace Wendor
