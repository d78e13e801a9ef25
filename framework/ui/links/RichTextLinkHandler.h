#pragma once
// Turns a tap on a link of the rich-text label on the same node into an action. The link's id is
// either an absolute address ("https://...", "mailto:..."), opened in the browser when
// autoOpenUris is set, or a name such as "policy", handed to OnClick for the screen to act on.
// A tap on plain text outside any link does nothing.
//
// The label's click arrives through the UI event system (the label must be a raycast target);
// the link is the one under the pointer that clicked.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/ui/EventInterfaces.h"

namespace engine {
template <class C>
class Fields;
class Label;
}  // namespace engine

namespace Wendor {

class RichTextLinkHandler final : public engine::Component, public engine::IPointerClickHandler {
public:
    bool autoOpenUris = true;                   // authored
    engine::Event<const std::string&> OnClick;  // the link id, when it is not opened here

    // The link at a screen point (pixels, y up): opened or raised as above; false when the point
    // is on no link.
    bool HandleTapAt(engine::Vec2 screenPoint);

    void OnPointerClick(engine::PointerEventData& e) override;

    static void Describe(engine::Fields<RichTextLinkHandler>& f);

protected:
    void Awake() override;

private:
    engine::Ref<engine::Label> label;
};

}  // namespace Wendor
