#pragma once
// The app's busy indicator with an optional touch blocker, and a way to run work off the main
// thread while it shows. One component in the scene, on the node that holds two children:
// "Indicator" (a UI image, faded with a UiVisibility) and "TouchBlocker" (a full-screen UI image
// that swallows touches).
//
//   BackgroundWorker::instance->DoWork<std::vector<AudioFile>>(true, true,
//       [] { return ListRecordings(); },                          // a worker thread
//       [this](const BackgroundWorker::Result<std::vector<AudioFile>>& r) {  // the main thread
//           if (!r.exception) Show(r.returnValue);
//       });
//
// The touch blocker stops world-space input as well: while it is up the touch input manager
// dispatches nothing (no swipe, no character, no tap outside a popup).
//
// DoWork shows the indicator (fading in) and the blocker, runs `work` on the worker thread, and
// once it has ended hides both at once and calls onComplete on the main thread, in the first
// frame after the work returned. There is one worker thread with one queue: works run one at a
// time, in the order they were given, so storage operations (the recording library's list,
// save, rename, load, delete) never overlap, whatever the touch blocker lets through. An error
// thrown by the work is logged as "Unhandled exception in BackgroundWorker -> :" + its message and
// handed over in the result. `work` must not touch scene objects. A worker destroyed before the
// work ends drops its result.
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Image.h"
#include "framework/graphics/UiVisibility.h"
#include "framework/input/TouchInputManager.h"

namespace Wendor {

class BackgroundWorker : public engine::Component {
public:
    static inline BackgroundWorker* instance = nullptr;
    static constexpr float indicatorTransitionDuration = 0.4f;  // seconds

    template <class T>
    struct Result {
        std::exception_ptr exception;  // the error raised by the work, or null
        T returnValue{};               // default when the work failed
    };

    // Touch blocker active exactly when blockTouch, indicator exactly when showIndicator; a shown
    // indicator starts transparent and fades in (over 0.4 s when animate, else at once).
    void ShowLoadingScreen(bool showIndicator, bool blockTouch, bool animate);
    // Blocker off; an active indicator fades out (0.4 s when animate) and is then deactivated.
    void HideLoadingScreen() { HideLoadingScreen(false); }
    void HideLoadingScreen(bool animate);

    template <class T>
    void DoWork(bool showIndicator, bool blockTouch, std::function<T()> work,
                std::function<void(const Result<T>&)> onComplete);

    engine::Image* GetIndicator() const { return indicator.get(); }
    engine::Image* GetTouchBlocker() const { return touchBlocker.get(); }
    UiVisibility* GetIndicatorVisibility() const { return indicatorUiVisibility.get(); }

    // The line logged for an error the work raised.
    static std::string UnhandledMessage(const std::exception_ptr& error);

protected:
    void Awake() override;
    void Update() override;  // hands finished work to the main thread
    void OnDestroy() override;

private:
    // Finished work waiting for the main thread; shared with the jobs, which may outlive us.
    struct Mailbox {
        std::mutex lock;
        std::vector<std::function<void()>> finished;
        bool open = true;
        void Post(std::function<void()> f) {
            std::lock_guard g(lock);
            if (open) finished.push_back(std::move(f));
        }
    };
    // Runs a job on the worker thread, after every job queued before it.
    static void Enqueue(std::function<void()> job);
    static void LogUnhandled(const std::exception_ptr& error);
    void BlockWorldTouches(bool block);

    engine::Ref<engine::Image> indicator;
    engine::Ref<engine::Image> touchBlocker;
    engine::Ref<UiVisibility> indicatorUiVisibility;
    engine::Ref<TouchInputManager> blockedInput;  // blocked while the touch blocker is up
    std::shared_ptr<Mailbox> mailbox = std::make_shared<Mailbox>();
};

template <class T>
void BackgroundWorker::DoWork(bool showIndicator, bool blockTouch, std::function<T()> work,
                              std::function<void(const Result<T>&)> onComplete) {
    ShowLoadingScreen(showIndicator, blockTouch, true);
    std::weak_ptr<Mailbox> box = mailbox;
    Enqueue([box, work = std::move(work), onComplete = std::move(onComplete), this]() mutable {
        auto result = std::make_shared<Result<T>>();
        try {
            result->returnValue = work();
        } catch (...) {
            result->exception = std::current_exception();
            LogUnhandled(result->exception);
        }
        if (auto b = box.lock()) {
            b->Post([this, result, onComplete = std::move(onComplete)] {
                HideLoadingScreen();
                if (onComplete) onComplete(*result);
            });
        }
    });
}

}  // namespace Wendor
