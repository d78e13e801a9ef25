#pragma once
// Runs actions on the main thread that any thread may queue: RunOnMainThread appends under the
// lock; once per frame (Update) the main thread takes the whole queue and runs it in order,
// outside the lock, so an action may queue further actions; those wait for the next frame.
// Actions from one producer run in the order it queued them.
//
// One component in the scene ("type": "MainThreadDispatcher", on a node that lives for the
// whole run), reached from any thread through `instance` (set on creation, cleared on
// destruction) or, safer for a thread that may outlive it, through Post, which queues on the
// instance under a lock that its destruction also takes, and returns false when there is none.
// A thread that holds `instance` itself must stop queueing before the dispatcher is destroyed.
//
// An action that throws ends that frame's run: the error goes to the caller of the frame, and
// the actions after it run in the next frame, before newer ones.
#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

#include "engine/core/Component.h"
#include "framework/pool/ObjectPool.h"

namespace Wendor {

class MainThreadDispatcher : public engine::Component {
public:
    using Action = std::function<void()>;

    static inline std::atomic<MainThreadDispatcher*> instance{nullptr};

    // Any thread.
    void RunOnMainThread(Action action);
    // Any thread: RunOnMainThread on the instance; false (the action dropped) without one.
    static bool Post(Action action);

protected:
    void Awake() override;
    void OnDestroy() override;
    void Update() override;

private:
    static std::mutex& InstanceLock();  // guards queueing through Post against destruction

    std::mutex _lock;  // guards _callbacks
    std::vector<Action> _callbacks;
    std::atomic<bool> _callbacksPending{false};  // read without the lock, written under it
    ObjectPool<std::vector<Action>> _callbackListPool{nullptr,
                                                      [](std::vector<Action>& l) { l.clear(); }};
};

}  // namespace Wendor
