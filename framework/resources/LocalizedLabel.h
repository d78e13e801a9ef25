#pragma once
// Shows a string-table text in the label on its node, in the app's language, so authored screens
// keep no English of their own. Authored as
//
//   { "type": "Label", "text": "Cancel", ... }, { "type": "LocalizedLabel", "key": "cancel" }
//
// (the label's own text stays as the authoring preview and the fallback for an empty key).
#include <string>

#include "engine/assets/FieldReader.h"
#include "engine/core/Component.h"

namespace Wendor {

class LocalizedLabel final : public engine::Component {
public:
    std::string key;

    static void Describe(engine::Fields<LocalizedLabel>& f);

protected:
    void Awake() override;
};

}  // namespace Wendor
