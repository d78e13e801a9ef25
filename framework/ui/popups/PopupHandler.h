#pragma once
// The caller's handle on one shown popup. Handlers live in the manager's pooled popup records:
// once OnHidden has run, the record and its handler are reset and handed out again for a later
// popup, so drop the handler then.
//
//   PopupHandler* h = PopupManager::instance->ShowTemplate(templ, fill, nullptr);
//   h->OnHidden = [this] { handler = nullptr; };
#include <functional>

#include "framework/ui/popups/PopupOptions.h"

namespace Wendor {

class PopupManager;

class PopupHandler {
public:
    using Action = std::function<void()>;

    // Single-assignment callbacks (null or one action), set by the caller after showing.
    Action OnShown;    // came in and rests
    Action OnDismiss;  // starts to leave
    Action OnHidden;   // has left

    // Dismisses this popup through its manager; `options` may change how it leaves.
    void Dismiss(const std::function<void(PopupOptions&)>& options = nullptr);
    bool IsShowingAndTransitionFinished() const;
    // Clears the three callbacks.
    void Reset();

private:
    friend class PopupManager;
    PopupManager* manager = nullptr;
};

}  // namespace Wendor
