#pragma once
// Single-producer single-consumer ring of fixed capacity: the API thread pushes, the mixer
// thread pops. No locks and no allocation after construction.
#include <atomic>
#include <cstddef>
#include <vector>

namespace mixer::detail {

template <typename T>
class CommandQueue {
public:
    explicit CommandQueue(size_t capacityPow2) : items(capacityPow2), mask(capacityPow2 - 1) {}

    bool Push(const T& item) {  // producer; false when full
        const size_t t = tail.load(std::memory_order_relaxed);
        if (t - head.load(std::memory_order_acquire) == items.size()) return false;
        items[t & mask] = item;
        tail.store(t + 1, std::memory_order_release);
        return true;
    }
    bool Pop(T& item) {  // consumer; false when empty
        const size_t h = head.load(std::memory_order_relaxed);
        if (h == tail.load(std::memory_order_acquire)) return false;
        item = items[h & mask];
        head.store(h + 1, std::memory_order_release);
        return true;
    }

private:
    std::vector<T> items;
    const size_t mask;
    alignas(64) std::atomic<size_t> head{0};
    alignas(64) std::atomic<size_t> tail{0};
};

}  // namespace mixer::detail
