/*
 * Collects actions from any thread and runs them in batches on the main thread. Producers append
 * under _lock and raise a pending flag. Update swaps the whole queue into a pooled list and runs
 * it with no lock held, so an action can queue more without deadlock. Post takes InstanceLock
 * first and _lock second.
 */
#include "framework/threading/MainThreadDispatcher.h"

#include <iterator>
#include <utility>

#include "engine/assets/ComponentRegistry.h"

namespace Wendor {

ENGINE_REGISTER_COMPONENT_AS(Wendor::MainThreadDispatcher, "MainThreadDispatcher");

std::mutex& MainThreadDispatcher::InstanceLock() {
    static std::mutex m;
    return m;
}

void MainThreadDispatcher::Awake() {
    std::lock_guard guard(InstanceLock());
    instance.store(this, std::memory_order_release);
}

void MainThreadDispatcher::OnDestroy() {
    std::lock_guard guard(InstanceLock());
    MainThreadDispatcher* self = this;
    // Clears the pointer only if it still names this dispatcher, so one that woke later stays
    // reachable.
    instance.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

bool MainThreadDispatcher::Post(Action action) {
    std::lock_guard guard(InstanceLock());
    MainThreadDispatcher* d = instance.load(std::memory_order_acquire);
    if (!d) return false;
    d->RunOnMainThread(std::move(action));
    return true;
}

void MainThreadDispatcher::RunOnMainThread(Action action) {
    std::lock_guard guard(_lock);
    _callbacks.push_back(std::move(action));
    _callbacksPending.store(true, std::memory_order_release);
}

void MainThreadDispatcher::Update() {
    if (!_callbacksPending.load(std::memory_order_acquire)) return;
    std::vector<Action>* list = _callbackListPool.Get();
    {
        std::lock_guard guard(_lock);
        list->swap(_callbacks);  // takes every action in order; the queue keeps the pooled storage
        // Cleared under the same lock as the swap; cleared later, it could wipe out the flag of an
        // action queued in between.
        _callbacksPending.store(false, std::memory_order_release);
    }
    size_t next = 0;
    try {
        for (; next < list->size(); ++next) (*list)[next]();
    } catch (...) {
        // The actions after the failing one go back to the front of the queue.
        std::lock_guard guard(_lock);
        // If action 2 of 5 (counting from 0) throws, 3 and 4 go back ahead of newer ones and 2 is
        // dropped.
        _callbacks.insert(_callbacks.begin(), std::make_move_iterator(list->begin() + next + 1),
                          std::make_move_iterator(list->end()));
        if (!_callbacks.empty()) _callbacksPending.store(true, std::memory_order_release);
        _callbackListPool.Release(list);
        throw;
    }
    _callbackListPool.Release(list);
}

}  // namespace Wendor
