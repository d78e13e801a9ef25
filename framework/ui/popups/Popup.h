#pragma once
// The record of one shown popup, pooled by the popup manager and reset when it goes back.
#include <cstdint>

#include "engine/assets/Template.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "framework/ui/popups/PopupHandler.h"
#include "framework/ui/popups/PopupOptions.h"

namespace Wendor {

struct Popup {
    engine::TemplateHandle popupTemplate;  // null: a node that existed before
    engine::Ref<engine::Node> node;
    engine::Ref<engine::RectTransform> rect;
    engine::Ref<engine::CanvasGroup> group;
    engine::Ref<engine::RectTransform> parent;
    PopupHandler handler;
    PopupOptions options;
    engine::RoutineHandle showRoutine = 0;
    uint64_t serial = 0;                    // which use of the pooled record; 0 while free
    bool showTransitionRunning = false;     // counted in the manager's running transitions
    bool dismissTransitionRunning = false;  // counted as well
    bool dismissing = false;                // off the stack, leaving
    bool leavingWasTop = false;             // while leaving: it was the top popup
    engine::Vec3 leavingHidden{};           // while leaving: where it goes

    void Reset() {
        popupTemplate.reset();
        node = nullptr;
        rect = nullptr;
        group = nullptr;
        parent = nullptr;
        handler.Reset();
        options.Reset();
        showRoutine = 0;
        serial = 0;
        showTransitionRunning = false;
        dismissTransitionRunning = false;
        dismissing = false;
        leavingWasTop = false;
        leavingHidden = {};
    }
};

}  // namespace Wendor
