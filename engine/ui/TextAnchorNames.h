#pragma once
// The authored names of TextAnchor values, shared by every component with an alignment field.
#include "engine/assets/FieldReader.h"
#include "engine/ui/TextAnchor.h"

namespace engine {

inline EnumNames<TextAnchor> TextAnchorNames() {
    return {{"UpperLeft", TextAnchor::UpperLeft},       {"UpperCenter", TextAnchor::UpperCenter},
            {"UpperRight", TextAnchor::UpperRight},     {"MiddleLeft", TextAnchor::MiddleLeft},
            {"MiddleCenter", TextAnchor::MiddleCenter}, {"MiddleRight", TextAnchor::MiddleRight},
            {"LowerLeft", TextAnchor::LowerLeft},       {"LowerCenter", TextAnchor::LowerCenter},
            {"LowerRight", TextAnchor::LowerRight}};
}

}  // namespace engine
