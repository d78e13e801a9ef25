/*
 * Asks the label found in Awake for the link under a tap, then either opens it through Application
 * or raises OnClick; without a label the error is logged in Awake and taps return false.
 */
#include "framework/ui/links/RichTextLinkHandler.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/FieldReader.h"
#include "engine/platform/Application.h"
#include "engine/ui/Label.h"
#include "engine/ui/PointerEventData.h"
#include "framework/logging/Logger.h"

namespace Wendor {

ENGINE_REGISTER_COMPONENT(RichTextLinkHandler);

void RichTextLinkHandler::Describe(engine::Fields<RichTextLinkHandler>& f) {
    f.Field("autoOpenUris", &RichTextLinkHandler::autoOpenUris);
}

void RichTextLinkHandler::Awake() {
    label = GetComponent<engine::Label>();
    if (!label)
        Logger::WriteError("RichTextLinkHandler -> no rich-text label on node " + node()->name());
}

void RichTextLinkHandler::OnPointerClick(engine::PointerEventData& e) { HandleTapAt(e.position); }

bool RichTextLinkHandler::HandleTapAt(engine::Vec2 screenPoint) {
    if (!label) return false;
    const std::optional<std::string> link = label->LinkAt(screenPoint);
    if (!link) return false;
    const std::string id = *link;  // listeners may change the label's text
    // With autoOpenUris off, absolute addresses go to OnClick too.
    if (autoOpenUris && engine::Application::IsAbsoluteUri(id))
        engine::Application::OpenURL(id);
    else
        OnClick.Invoke(id);
    // True means a link was hit, even if nothing listens to OnClick.
    return true;
}

}  // namespace Wendor
