/*
 * Puts a popup's options back to the built-in defaults, then copies over them the settings of the
 * popup manager they are tied to, if there is one.
 */
#include "framework/ui/popups/PopupOptions.h"

#include "framework/ui/popups/PopupManager.h"

namespace Wendor {

void PopupOptions::Reset() {
    // The assignment below also clears the manager pointer, so it is saved here and put back
    // afterwards.
    const PopupManager* keep = manager;
    *this = PopupOptions();
    manager = keep;
    // Without a manager the initial values from the header stand.
    if (!manager) return;
    beforeShowHPos = manager->beforeShowHPos;
    beforeShowVPos = manager->beforeShowVPos;
    shownHPos = manager->shownHPos;
    shownVPos = manager->shownVPos;
    afterShowHPos = manager->afterShowHPos;
    afterShowVPos = manager->afterShowVPos;
    scaleShowTransition = manager->scaleShowTransition;
    scaleHideTransition = manager->scaleHideTransition;
    fadeShowTransition = manager->fadeShowTransition;
    fadeHideTransition = manager->fadeHideTransition;
    transitionDuration = manager->transitionDuration;
    showOverlayEasing = manager->showOverlayEasing;
    hideOverlayEasing = manager->hideOverlayEasing;
    showPopupEasing = manager->showPopupEasing;
    hidePopupEasing = manager->hidePopupEasing;
    ignoreTimeScale = manager->ignoreTimeScale;
}

}  // namespace Wendor
