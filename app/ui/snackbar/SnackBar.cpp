/*
 * Runs one sliding bar as a small state machine fed by a queue. Show puts a message in the queue
 * and ShowNext either starts it or dismisses the one on screen; tween callbacks then carry the bar
 * from OnShown through Dismiss to OnHidden, which takes up the queue again. The message on screen
 * lives in currentSnackbar and has already left the queue. Status changes before each slide
 * starts, so calls that arrive during a slide see the direction in which the bar is moving.
 */
#include "app/ui/snackbar/SnackBar.h"

#include <utility>

#include "engine/assets/ComponentRegistry.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "framework/logging/Logger.h"

ENGINE_REGISTER_COMPONENT(SnackBar);

using engine::Tween;
using engine::Vec2;

void SnackBar::Awake() {
    instance = this;
    background = engine::RectTransform::Of(node());
    if (engine::Node* t = node()->Find("Text")) textLabel = t->GetComponent<engine::Label>();
    // The bar lies over the toolbar, whose buttons must still take the clicks: it catches them
    // only while its message has something to do on a tap.
    if (auto* image = node()->GetComponent<engine::Image>()) image->raycastTarget = false;
    if (textLabel) textLabel->raycastTarget = false;
    if (auto* button = GetComponent<engine::Button>())
        button->onClick.Add([this] {
            if (status == Status::Hidden || !currentSnackbar.onTap) return;
            // The copy keeps the callable alive while it runs, even if the action leads to
            // currentSnackbar being replaced.
            auto action = currentSnackbar.onTap;
            action();
        });
    // Starts off screen.
    Vec2 p = background->anchoredPosition();
    background->SetAnchoredPosition({p.x, HiddenY()});
}

void SnackBar::OnDestroy() {
    // The test leaves the pointer alone when another bar has registered itself since.
    if (instance == this) instance = nullptr;
}

float SnackBar::GetDurationSeconds(Length length) {
    switch (length) {
        case Length::Long:
            return SECONDS_LONG;
        case Length::Short:
            return SECONDS_SHORT;
        case Length::Indefinite:
            // Zero marks a message without a time limit; OnShown puts SECONDS_LONG in its place as
            // the minimum stay.
            return 0.0f;
    }
    return 0.0f;
}

float SnackBar::HiddenY() const { return background ? background->size().y : 0.0f; }

void SnackBar::CancelTween(engine::TweenId& id) {
    if (id) Tween::Cancel(id);
    // The id is cleared through the reference, so cancelling the same tween twice does nothing the
    // second time.
    id = 0;
}

void SnackBar::Show(const std::string& text, Length length, int category,
                    bool shouldWaitForOthers) {
    Show(text, length, category, shouldWaitForOthers, nullptr);
}

void SnackBar::Show(const std::string& text, Length length, int category, bool shouldWaitForOthers,
                    std::function<void()> onTap) {
    // Replacing takes two steps: the waiting messages go here, and ShowNext slides out the one on
    // screen. If B replaces a shown A, the queue holds only B, A slides out for 0.2 s, and
    // OnHidden then starts B.
    if (!shouldWaitForOthers) queue.clear();
    queue.push_back({text, GetDurationSeconds(length), false, category, std::move(onTap)});
    ShowNext(shouldWaitForOthers);
}

void SnackBar::ShowNext(bool shouldWait) {
    if (queue.empty()) return;
    switch (status) {
        case Status::Hidden: {
            status = Status::Showing;
            currentSnackbar = queue.front();
            queue.pop_front();
            if (textLabel) textLabel->SetText(currentSnackbar.text);
            Wendor::Logger::Write("SnackBar -> " + currentSnackbar.text);
            // Only a message with something to do catches taps; others let the toolbar under
            // the bar be used.
            if (auto* image = GetComponent<engine::Image>())
                image->raycastTarget = static_cast<bool>(currentSnackbar.onTap);
            engine::RectTransform* rt = background.get();
            // Each slide starts from the full hidden offset, read again here so that it matches
            // the bar's present height.
            rt->SetAnchoredPosition({rt->anchoredPosition().x, HiddenY()});
            // The tween callbacks capture a Ref and test it on each step, because the rectangle
            // may be gone before the tween ends.
            engine::Ref<engine::RectTransform> ref = rt;
            showTweenId =
                Tween::MoveAnchoredY([ref] { return ref ? ref->anchoredPosition() : Vec2{}; },
                                     [ref](Vec2 p) {
                                         if (ref) ref->SetAnchoredPosition(p);
                                     },
                                     ShownY(), TRANSITION_SECS)
                    .SetEase(SHOW_EASE)
                    .SetTarget(rt)
                    .OnComplete([this] { OnShown(); })
                    .Start();
            break;
        }
        case Status::Showing:
            if (!shouldWait) Dismiss();
            break;
        case Status::Shown:
            // An indefinite message whose minimum stay ran out with nothing waiting remains Shown
            // with finished set; the next message then displaces it at once, even one that is
            // willing to wait.
            if (currentSnackbar.finished || !shouldWait) Dismiss();
            break;
        case Status::Hiding:
            break;  // OnHidden goes on with the queue
    }
}

void SnackBar::OnShown() {
    showTweenId = 0;
    status = Status::Shown;
    const float secs = currentSnackbar.duration > 0.0f ? currentSnackbar.duration : SECONDS_LONG;
    delayedCallTweenId =
        Tween::DelayedCall(secs,
                           [this] {
                               delayedCallTweenId = 0;
                               currentSnackbar.finished = true;
                               // A timed message leaves now. An indefinite one leaves only if
                               // another is waiting; otherwise it stays up and finished records
                               // that it may be displaced.
                               if (currentSnackbar.duration > 0.0f || !queue.empty()) Dismiss();
                           })
            .SetTarget(node())
            .Start();
}

void SnackBar::Dismiss() {
    if (status == Status::Showing || status == Status::Shown) {
        status = Status::Hiding;
        // Both callbacks must be stopped: a late OnShown would set the status back to Shown during
        // the slide out, and a late delayed call would mark the message as finished.
        CancelTween(showTweenId);
        CancelTween(delayedCallTweenId);
        engine::RectTransform* rt = background.get();
        engine::Ref<engine::RectTransform> ref = rt;
        hideTweenId = Tween::MoveAnchoredY([ref] { return ref ? ref->anchoredPosition() : Vec2{}; },
                                           [ref](Vec2 p) {
                                               if (ref) ref->SetAnchoredPosition(p);
                                           },
                                           HiddenY(), TRANSITION_SECS)
                          .SetEase(HIDE_EASE)
                          .SetTarget(rt)
                          .OnComplete([this] { OnHidden(); })
                          .Start();
        return;
    }
    if (!queue.empty()) queue.pop_front();
}

void SnackBar::DismissAll() {
    // Cleared first, so that OnHidden finds nothing to show after the bar has slid out.
    queue.clear();
    Dismiss();
}

void SnackBar::OnHidden() {
    hideTweenId = 0;
    status = Status::Hidden;
    // ShowNext does not look at the argument while the bar is Hidden, so the next message starts
    // whichever way it was queued.
    if (!queue.empty()) ShowNext(true);
}
