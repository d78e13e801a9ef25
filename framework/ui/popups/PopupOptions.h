/*
 * Holds the settings for one popup's entrance, resting place and exit as plain values that callers
 * may change. Reset fills them: first the initial values written here, then the shared settings of
 * the manager, when one is set. The values are copies, so a later change to the manager's settings
 * reaches an existing object only at its next Reset. The setters just store their value, without
 * checking it, and return the same object.
 */
#pragma once
// How one popup comes in, rests and leaves. Every field starts as the popup manager's setting
// (or as listed); callers change them before showing and before dismissing. Setters chain:
//
//   manager.ShowNode(node, [](PopupOptions& o) {
//   o.SetDismissOnBackButtonClick(true).SetShownVPos(VPos::Bottom); });
#include "engine/math/Vector.h"
#include "engine/tween/Ease.h"
#include "framework/ui/popups/PopupPositions.h"

namespace Wendor {

// Only a pointer is needed here. The manager's header includes this one, so including it back
// would make a cycle; Reset, which reads the manager's fields, is therefore defined in the .cpp.
class PopupManager;

class PopupOptions {
public:
    // Must not call Reset: Reset itself builds a default object through this constructor and would
    // recurse without end.
    PopupOptions() = default;
    // Defaults come from this manager (the built-in values when null).
    explicit PopupOptions(const PopupManager* defaults) : manager(defaults) { Reset(); }

    HPos beforeShowHPos = HPos::Center;
    VPos beforeShowVPos = VPos::Top;
    HPos shownHPos = HPos::Center;
    VPos shownVPos = VPos::Center;
    // Not among the manager's settings, so Reset brings it back to zero.
    engine::Vec2 shownOffset{};  // parent units
    HPos afterShowHPos = HPos::Center;
    VPos afterShowVPos = VPos::Top;
    bool scaleShowTransition = false;
    bool scaleHideTransition = false;
    bool fadeShowTransition = false;
    bool fadeHideTransition = false;
    float transitionDuration = 0.3f;
    engine::Ease showOverlayEasing = engine::Ease::OutExpo;
    engine::Ease hideOverlayEasing = engine::Ease::InExpo;
    engine::Ease showPopupEasing = engine::Ease::OutExpo;
    engine::Ease hidePopupEasing = engine::Ease::InSine;
    bool ignoreTimeScale = true;
    // Reset takes this flag and the three after it from the values here, never from the manager,
    // so a popup that needs another value must set it again after each Reset.
    bool dismissOnTouchOutside = false;
    bool dismissOnBackButtonClick = false;
    bool keepParent = false;  // ShowNode: stay under the node's own parent
    bool showOverlay = true;  // dim what is below (first popup of an empty stack only)

    // Back to the defaults.
    void Reset();
    // Stores the pointer only; the option values stay as they are until Reset is called.
    void SetDefaults(const PopupManager* defaults) { manager = defaults; }

    PopupOptions& SetKeepParent(bool v) {
        keepParent = v;
        return *this;
    }
    PopupOptions& SetShowOverlay(bool v) {
        showOverlay = v;
        return *this;
    }
    PopupOptions& SetBeforeShowHPos(HPos v) {
        beforeShowHPos = v;
        return *this;
    }
    PopupOptions& SetBeforeShowVPos(VPos v) {
        beforeShowVPos = v;
        return *this;
    }
    PopupOptions& SetShownHPos(HPos v) {
        shownHPos = v;
        return *this;
    }
    PopupOptions& SetShownVPos(VPos v) {
        shownVPos = v;
        return *this;
    }
    PopupOptions& SetShownOffset(engine::Vec2 v) {
        shownOffset = v;
        return *this;
    }
    PopupOptions& SetAfterShowHPos(HPos v) {
        afterShowHPos = v;
        return *this;
    }
    PopupOptions& SetAfterShowVPos(VPos v) {
        afterShowVPos = v;
        return *this;
    }
    PopupOptions& SetScaleShowTransition(bool v) {
        scaleShowTransition = v;
        return *this;
    }
    PopupOptions& SetScaleHideTransition(bool v) {
        scaleHideTransition = v;
        return *this;
    }
    PopupOptions& SetFadeShowTransition(bool v) {
        fadeShowTransition = v;
        return *this;
    }
    PopupOptions& SetFadeHideTransition(bool v) {
        fadeHideTransition = v;
        return *this;
    }
    PopupOptions& SetTransitionDuration(float v) {
        transitionDuration = v;
        return *this;
    }
    PopupOptions& SetShowOverlayEasing(engine::Ease v) {
        showOverlayEasing = v;
        return *this;
    }
    PopupOptions& SetHideOverlayEasing(engine::Ease v) {
        hideOverlayEasing = v;
        return *this;
    }
    PopupOptions& SetShowPopupEasing(engine::Ease v) {
        showPopupEasing = v;
        return *this;
    }
    PopupOptions& SetHidePopupEasing(engine::Ease v) {
        hidePopupEasing = v;
        return *this;
    }
    PopupOptions& SetIgnoreTimeScale(bool v) {
        ignoreTimeScale = v;
        return *this;
    }
    PopupOptions& SetDismissOnTouchOutside(bool v) {
        dismissOnTouchOutside = v;
        return *this;
    }
    PopupOptions& SetDismissOnBackButtonClick(bool v) {
        dismissOnBackButtonClick = v;
        return *this;
    }

private:
    // Not owned, and read at each Reset, so it must still be valid then. It is copied along with
    // the options: assigning a fresh PopupOptions over this object makes it null.
    const PopupManager* manager = nullptr;
};

}  // namespace Wendor
