#pragma once
// Overrides the sizes layout groups read for an element: any value below 0 is "not set" and the
// element's own (a label's text, an image's picture, a nested group's content) is used.
#include "engine/core/Component.h"

namespace engine {

template <class C>
class Fields;

class LayoutElement final : public Component {
public:
    bool ignoreLayout = false;  // layout groups leave this element alone
    float minWidth = -1.0f, minHeight = -1.0f;
    float preferredWidth = -1.0f, preferredHeight = -1.0f;
    float flexibleWidth = -1.0f, flexibleHeight = -1.0f;

    static void Describe(Fields<LayoutElement>& f);  // every field above, by its name
};

}  // namespace engine
