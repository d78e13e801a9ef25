/*
 * Runs queued jobs one after another on a single thread shared by the whole program, and drives
 * the loading screen. Functions left in the mailbox are run by Update on the component's side,
 * outside the worker thread. Showing and hiding the screen switches two touch barriers together:
 * the blocker image for the UI and the touch input manager for the world.
 */
#include "framework/threading/BackgroundWorker.h"

#include <deque>
#include <thread>

#include "engine/assets/ComponentRegistry.h"
#include "framework/input/TouchInputManager.h"
#include "framework/logging/Logger.h"

namespace Wendor {

ENGINE_REGISTER_COMPONENT_AS(BackgroundWorker, "BackgroundWorker");

namespace {

// One thread taking jobs in order, one at a time; started on first use, joined when the program
// ends.
class WorkerQueue {
public:
    static WorkerQueue& Get() {
        static WorkerQueue queue;
        return queue;
    }
    void Enqueue(std::function<void()> job) {
        {
            std::lock_guard g(lock);
            jobs.push_back(std::move(job));
        }
        wake.notify_one();
    }
    // Jobs still queued are run before the join returns, because Loop leaves only when stopping is
    // set and the queue is empty.
    ~WorkerQueue() {
        {
            std::lock_guard g(lock);
            stopping = true;
        }
        wake.notify_all();
        thread.join();
    }

private:
    WorkerQueue() : thread([this] { Loop(); }) {}
    void Loop() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock g(lock);
                wake.wait(g, [this] { return stopping || !jobs.empty(); });
                if (jobs.empty()) return;  // stopping, nothing left
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            // Run without the lock, so that other threads, and the job itself, can enqueue
            // meanwhile. A job must catch its own exceptions: one that escapes a thread function
            // ends the program.
            job();
        }
    }

    std::mutex lock;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    bool stopping = false;
    std::thread thread;  // last: starts once the queue above exists
};

}  // namespace

void BackgroundWorker::Enqueue(std::function<void()> job) {
    WorkerQueue::Get().Enqueue(std::move(job));
}

// Rethrowing is how the message inside an exception_ptr is reached, so error must hold an
// exception. Types not derived from std::exception keep the text "unknown error".
std::string BackgroundWorker::UnhandledMessage(const std::exception_ptr& error) {
    std::string what = "unknown error";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    return "Unhandled exception in BackgroundWorker -> :" + what;
}

void BackgroundWorker::LogUnhandled(const std::exception_ptr& error) {
    Logger::WriteError(UnhandledMessage(error));
}

void BackgroundWorker::Awake() {
    instance = this;
    if (engine::Node* n = node()->Find("Indicator")) {
        indicator = n->GetComponent<engine::Image>();
        auto* vis = n->GetComponent<UiVisibility>();
        indicatorUiVisibility = vis ? vis : n->AddComponent<UiVisibility>();
    }
    if (engine::Node* n = node()->Find("TouchBlocker"))
        touchBlocker = n->GetComponent<engine::Image>();
}

void BackgroundWorker::Update() {
    std::vector<std::function<void()>> ready;
    {
        std::lock_guard g(mailbox->lock);
        // The swap keeps the lock short and lets the functions run without it; one added while
        // they run waits for the next frame.
        ready.swap(mailbox->finished);
    }
    for (auto& f : ready) f();
}

void BackgroundWorker::OnDestroy() {
    {
        std::lock_guard g(mailbox->lock);
        mailbox->open = false;
        mailbox->finished.clear();
    }
    BlockWorldTouches(false);
    // Another worker may have taken the slot in its Awake since, and must keep it.
    if (instance == this) instance = nullptr;
}

// Each call first lifts the block held so far, on the manager that was given it, as the current
// instance may be a different one by now. Two calls with true therefore leave one block, and a
// single false lifts it.
void BackgroundWorker::BlockWorldTouches(bool block) {
    // The blocker image stops the UI only: world-space input (the swipe panel, the characters,
    // the popups' tap outside) comes through the touch input manager.
    if (TouchInputManager* m = blockedInput.get()) m->Unblock(this);
    blockedInput = nullptr;
    if (block && TouchInputManager::instance) {
        blockedInput = TouchInputManager::instance;
        TouchInputManager::instance->Block(this);
    }
}

void BackgroundWorker::ShowLoadingScreen(bool showIndicator, bool blockTouch, bool animate) {
    if (touchBlocker) touchBlocker->node()->SetActive(blockTouch);
    BlockWorldTouches(blockTouch);
    if (!indicator) return;
    if (!showIndicator) {
        if (indicatorUiVisibility) indicatorUiVisibility->Cancel();
        indicator->node()->SetActive(false);
        return;
    }
    indicator->node()->SetActive(true);
    if (indicatorUiVisibility)
        indicatorUiVisibility->HideAndFadeIn(animate ? indicatorTransitionDuration : 0.0f,
                                             engine::Ease::Linear);
}

void BackgroundWorker::HideLoadingScreen(bool animate) {
    if (touchBlocker) touchBlocker->node()->SetActive(false);
    BlockWorldTouches(false);
    if (!indicator || !indicator->node()->activeSelf()) return;
    // The callback can run after the fade, so it captures its own reference to the image instead
    // of this worker and checks that the image still exists. Touches are already unblocked while
    // the indicator fades.
    engine::Ref<engine::Image> ind = indicator;
    auto deactivate = [ind] {
        if (ind) ind->node()->SetActive(false);
    };
    if (indicatorUiVisibility)
        indicatorUiVisibility->FadeOut(animate ? indicatorTransitionDuration : 0.0f,
                                       engine::Ease::Linear, deactivate);
    else
        deactivate();
}

}  // namespace Wendor
