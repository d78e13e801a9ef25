#pragma once
// One bar at the top edge of the screen that slides in with a short text, stays a while and
// slides out. Messages wait in a queue, or replace everything waiting (and the one shown) when
// they do not wait for others. One instance, reached through `instance`.
//
// The bar is the UI rectangle of this component's node (with its background image); the text is
// the label on the child "Text". Shown, the bar's anchored y is 0; hidden, it is the bar's height
// (just above its anchor at the top edge). The bar never takes a touch: what lies under it (the
// toolbar) stays clickable while a message is up.
//
//   Hidden -> Showing (sliding in) -> Shown -> Hiding (sliding out) -> Hidden
//
// A Short message stays 2 s, a Long one 3.5 s; an Indefinite one stays at least 3.5 s and then
// until it is dismissed or another message arrives.
#include <deque>

#include "app/ui/snackbar/SnackBarAttrs.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/tween/Ease.h"
#include "engine/tween/TweenRecord.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"

class SnackBar : public engine::Component {
public:
    static inline SnackBar* instance = nullptr;

    enum class Length { Long = 0, Short = 1, Indefinite = 2 };
    enum class Status { Hidden = 0, Showing = 1, Shown = 2, Hiding = 3 };

    static constexpr float TRANSITION_SECS = 0.2f;
    static constexpr float SECONDS_SHORT = 2.0f;
    static constexpr float SECONDS_LONG = 3.5f;
    static constexpr engine::Ease SHOW_EASE = engine::Ease::OutQuad;
    static constexpr engine::Ease HIDE_EASE = engine::Ease::InQuad;

    void Show(const std::string& text, Length length = Length::Short, int category = 0,
              bool shouldWaitForOthers = false);
    // A message whose bar does `onTap` when tapped (the bar's Button, when it has one).
    void Show(const std::string& text, Length length, int category, bool shouldWaitForOthers,
              std::function<void()> onTap);
    // Takes the current message away, or (while hidden or hiding) drops the next waiting one.
    void Dismiss();
    void DismissAll();

    Status GetStatus() const { return status; }
    bool IsShowing() const { return status == Status::Showing; }
    bool IsShown() const { return status == Status::Shown; }
    bool IsHidding() const { return status == Status::Hiding; }
    bool IsHidden() const { return status == Status::Hidden; }
    SnackBarAttrs GetCurrent() const { return currentSnackbar; }
    size_t QueuedCount() const { return queue.size(); }
    static float GetDurationSeconds(Length length);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void ShowNext(bool shouldWait);
    void OnShown();
    void OnHidden();
    float ShownY() const { return 0.0f; }
    float HiddenY() const;
    void CancelTween(engine::TweenId& id);

    engine::Ref<engine::RectTransform> background;
    engine::Ref<engine::Label> textLabel;
    std::deque<SnackBarAttrs> queue;
    SnackBarAttrs currentSnackbar;
    Status status = Status::Hidden;
    engine::TweenId delayedCallTweenId = 0;
    engine::TweenId showTweenId = 0;
    engine::TweenId hideTweenId = 0;
};
