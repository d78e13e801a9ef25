#include "framework/threading/MainThreadDispatcher.h"

#include <iterator>
#include <utility>

namespace Wendor {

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
        _callbacksPending.store(false, std::memory_order_release);
    }
    size_t next = 0;
    try {
        for (; next < list->size(); ++next) (*list)[next]();
    } catch (...) {
        // The actions after the failing one go back to the front of the queue.
        std::lock_guard guard(_lock);
        _callbacks.insert(_callbacks.begin(), std::make_move_iterator(list->begin() + next + 1),
                          std::make_move_iterator(list->end()));
        if (!_callbacks.empty()) _callbacksPending.store(true, std::memory_order_release);
        _callbackListPool.Release(list);
        throw;
    }
    _callbackListPool.Release(list);
}

}  // namespace Wendor
