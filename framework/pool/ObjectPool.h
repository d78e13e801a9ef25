#pragma once
// A small pool of plain objects: Get hands out a free element (made on demand), Release takes it
// back for reuse. The pool owns every element it made; an element stays valid until the pool is
// destroyed, so a caller must not keep one past that.
//
//   countAll       elements ever made
//   countActive    elements handed out (countAll - countInactive)
//   countInactive  free elements
//
// The optional callbacks run on every Get (after a free element is taken or a new one made) and
// on every Release (before the element becomes free), typically to reset it.
//
// Releasing an element that is already free is an error: it is logged ("Internal error. Trying to
// destroy object that is already released to pool.") and the element is not taken a second time,
// so it can never be handed to two callers at once. Main thread only (no lock).
#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "framework/logging/Logger.h"

namespace Wendor {

template <class T>
class ObjectPool {
public:
    using Action = std::function<void(T&)>;

    explicit ObjectPool(Action actionOnGet = nullptr, Action actionOnRelease = nullptr)
        : onGet(std::move(actionOnGet)), onRelease(std::move(actionOnRelease)) {}
    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;

    int countAll() const { return static_cast<int>(elements.size()); }
    int countActive() const { return countAll() - countInactive(); }
    int countInactive() const { return static_cast<int>(stack.size()); }

    T* Get() {
        T* element;
        if (stack.empty()) {
            elements.push_back(std::make_unique<T>());
            element = elements.back().get();
        } else {
            element = stack.back();
            stack.pop_back();
        }
        if (onGet) onGet(*element);
        return element;
    }

    void Release(T* element) {
        if (!element) return;
        if (std::find(stack.begin(), stack.end(), element) != stack.end()) {
            Logger::WriteError(
                "Internal error. Trying to destroy object that is already released to pool.");
            return;
        }
        if (onRelease) onRelease(*element);
        stack.push_back(element);
    }

private:
    Action onGet;
    Action onRelease;
    std::vector<std::unique_ptr<T>> elements;  // every element made, for destruction
    std::vector<T*> stack;                     // the free ones, last released on top
};

}  // namespace Wendor
