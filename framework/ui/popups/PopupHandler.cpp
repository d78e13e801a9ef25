/*
 * Forwards requests to the manager stored in the handler; without one, Dismiss does nothing and
 * the query is false. Reset keeps the manager.
 */
#include "framework/ui/popups/PopupHandler.h"

#include "framework/ui/popups/PopupManager.h"

namespace Wendor {

void PopupHandler::Dismiss(const std::function<void(PopupOptions&)>& options) {
    if (manager) manager->Dismiss(this, options);
}

bool PopupHandler::IsShowingAndTransitionFinished() const {
    return manager && manager->IsShowingAndTransitionFinished(this);
}

void PopupHandler::Reset() {
    OnShown = nullptr;
    OnDismiss = nullptr;
    OnHidden = nullptr;
}

}  // namespace Wendor
