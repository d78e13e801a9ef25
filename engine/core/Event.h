#pragma once
// Events: lists of callbacks with add and remove, raised synchronously on the raising thread.
//
// The list is copy-on-write: a raise walks an immutable snapshot, so listeners may add or remove
// listeners (themselves included) while the event is being raised; such changes take effect from
// the next raise. Event<> is for the main thread. SharedEvent<> swaps its snapshot atomically,
// so it may be raised on one thread (the mixer thread) while another subscribes.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace engine {

using EventHandle = uint64_t;  // 0 = none

namespace detail {

// Identity of a bound member function, so it can be removed "by callback".
struct ListenerKey {
    const void* object = nullptr;
    unsigned char method[sizeof(void (ListenerKey::*)()) * 2] = {};
    bool operator==(const ListenerKey& o) const {
        return object == o.object && std::memcmp(method, o.method, sizeof(method)) == 0;
    }
};

template <class... Args>
struct Listener {
    EventHandle handle;
    ListenerKey key;
    std::function<void(Args...)> fn;
};

template <bool Atomic, class... Args>
class EventBase {
    using List = std::vector<Listener<Args...>>;
    using Snapshot = std::shared_ptr<const List>;

public:
    EventHandle Add(std::function<void(Args...)> fn) { return Insert(ListenerKey{}, std::move(fn)); }

    template <class T>
    EventHandle Add(T* object, void (T::*method)(Args...)) {
        return Insert(KeyOf(object, method),
                      [object, method](Args... a) { (object->*method)(a...); });
    }

    // Removes the listener; false when it was not subscribed.
    bool Remove(EventHandle handle) {
        return Erase([handle](const Listener<Args...>& l) { return l.handle == handle; });
    }
    template <class T>
    bool Remove(T* object, void (T::*method)(Args...)) {
        const ListenerKey key = KeyOf(object, method);
        return Erase([&key](const Listener<Args...>& l) { return l.key == key; });
    }
    void Clear() {
        std::lock_guard lock(writeMutex);
        Store(nullptr);
    }

    void Invoke(Args... args) const {
        Snapshot s = Load();
        if (!s) return;
        for (const auto& l : *s) l.fn(args...);
    }
    void operator()(Args... args) const { Invoke(args...); }

    size_t Count() const {
        Snapshot s = Load();
        return s ? s->size() : 0;
    }
    bool Empty() const { return Count() == 0; }

private:
    template <class T, class M>
    static ListenerKey KeyOf(T* object, M method) {
        static_assert(sizeof(M) <= sizeof(ListenerKey::method));
        ListenerKey k;
        k.object = object;
        std::memcpy(k.method, &method, sizeof(M));
        return k;
    }

    EventHandle Insert(ListenerKey key, std::function<void(Args...)> fn) {
        std::lock_guard lock(writeMutex);
        Snapshot old = Load();
        auto next = old ? std::make_shared<List>(*old) : std::make_shared<List>();
        const EventHandle h = ++lastHandle;
        next->push_back(Listener<Args...>{h, key, std::move(fn)});
        Store(std::move(next));
        return h;
    }

    template <class Pred>
    bool Erase(Pred pred) {
        std::lock_guard lock(writeMutex);
        Snapshot old = Load();
        if (!old) return false;
        // Like multicast delegates: the last matching subscription goes first.
        for (size_t i = old->size(); i-- > 0;) {
            if (pred((*old)[i])) {
                auto next = std::make_shared<List>(*old);
                next->erase(next->begin() + static_cast<std::ptrdiff_t>(i));
                Store(next->empty() ? nullptr : std::move(next));
                return true;
            }
        }
        return false;
    }

    // The shared variant guards only the pointer copy with a spin flag: a raising thread waits
    // at most for one pointer swap, never for a list copy or a listener.
    Snapshot Load() const {
        if constexpr (Atomic) {
            while (swapping.test_and_set(std::memory_order_acquire)) {
            }
            Snapshot s = snapshot;
            swapping.clear(std::memory_order_release);
            return s;
        } else {
            return snapshot;
        }
    }
    void Store(Snapshot s) {
        if constexpr (Atomic) {
            while (swapping.test_and_set(std::memory_order_acquire)) {
            }
            Snapshot old = std::exchange(snapshot, std::move(s));
            // Old lists die here, on the writing thread, once no raise holds them, so a raising
            // thread (the mixer) never frees memory.
            std::erase_if(retired, [](const Snapshot& r) { return r.use_count() == 1; });
            if (old) retired.push_back(std::move(old));
            swapping.clear(std::memory_order_release);
        } else {
            snapshot = std::move(s);
        }
    }

    Snapshot snapshot{};
    std::vector<Snapshot> retired;  // shared variant only
    mutable std::atomic_flag swapping = ATOMIC_FLAG_INIT;
    mutable std::mutex writeMutex;
    EventHandle lastHandle = 0;
};

}  // namespace detail

template <class... Args>
class Event : public detail::EventBase<false, Args...> {};

template <class... Args>
class SharedEvent : public detail::EventBase<true, Args...> {};

}  // namespace engine
