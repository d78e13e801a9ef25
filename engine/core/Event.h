#pragma once
// Events: lists of callbacks with add and remove, raised synchronously on the raising thread.
//
// A raise walks an immutable list, so listeners may add or remove listeners (themselves
// included) while the event is being raised; such changes take effect from the next raise.
//
// Owned subscriptions. A listener added with an owner object ends with that object:
//   OnPlayStarted.Add(this, &Character::OnPlay);        // a member of an engine object
//   OnPlayStarted.Add(this, [this](uint32_t, float) {}); // any callback, owned by `this`
// When the owner is destroyed its subscriptions are removed (and an event that dies first
// simply drops them), so a destroyed component is never called. While an owned listener runs,
// the owner is Object::Running(): tweens it starts end with it too. A bound member of a type
// that is not an engine object stays the caller's to remove.
//
// Event<> is for the main thread. SharedEvent<> may be raised on one thread (the mixer thread)
// while the main thread subscribes and unsubscribes: a writer builds the new list aside and
// publishes it with one atomic swap; the raising thread only counts itself in and out and never
// locks, allocates or frees. An old list is freed by a later writer once no raise is running.
// Removing an owned subscription of a SharedEvent (the owner is being destroyed) waits for a
// raise running on another thread to end, so that raise cannot call into the dead owner.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

using EventHandle = uint64_t;  // 0 = none

namespace detail {

// Identity of a bound member function, so it can be removed "by callback".
struct ListenerKey {
    const void* object = nullptr;
    unsigned char method[sizeof(void(ListenerKey::*)()) * 2] = {};
    bool operator==(const ListenerKey& o) const {
        return object == o.object && std::memcmp(method, o.method, sizeof(method)) == 0;
    }
};

template <class... Args>
struct Listener {
    EventHandle handle;
    ListenerKey key;
    Object* owner;  // null: not owned
    std::function<void(Args...)> fn;
};

// SharedEvent raises running on this thread, so an owner removed from inside one does not wait
// for itself.
inline thread_local int sharedRaiseDepth = 0;

template <bool Atomic, class... Args>
class EventBase {
    using List = std::vector<Listener<Args...>>;

public:
    EventBase() = default;
    EventBase(const EventBase&) = delete;
    EventBase& operator=(const EventBase&) = delete;
    ~EventBase() {
        if constexpr (Atomic) {
            while (raising.load(std::memory_order_acquire) != 0) std::this_thread::yield();
            delete current.load(std::memory_order_relaxed);
            for (const List* l : retired) delete l;
        }
    }

    EventHandle Add(std::function<void(Args...)> fn) {
        return Insert(ListenerKey{}, nullptr, std::move(fn));
    }
    // Owned by `owner`: removed when it is destroyed.
    EventHandle Add(Object* owner, std::function<void(Args...)> fn) {
        return Insert(ListenerKey{}, owner, std::move(fn));
    }
    template <class T>
    EventHandle Add(T* object, void (T::*method)(Args...)) {
        Object* owner = nullptr;
        if constexpr (std::is_base_of_v<Object, T>) owner = object;
        return Insert(KeyOf(object, method), owner,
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
        Publish(nullptr);
    }

    void Invoke(Args... args) const {
        if constexpr (Atomic) {
            RaiseScope scope(*this);
            if (const List* l = current.load(std::memory_order_seq_cst))
                for (const auto& x : *l) Call(x, args...);
        } else {
            std::shared_ptr<const List> s = snapshot;  // kept alive while listeners change it
            if (s)
                for (const auto& x : *s) Call(x, args...);
        }
    }
    void operator()(Args... args) const { Invoke(args...); }

    size_t Count() const {
        if constexpr (Atomic) {
            RaiseScope scope(*this);
            const List* l = current.load(std::memory_order_seq_cst);
            return l ? l->size() : 0;
        } else {
            return snapshot ? snapshot->size() : 0;
        }
    }
    bool Empty() const { return Count() == 0; }
    bool Contains(EventHandle handle) const {
        std::lock_guard lock(writeMutex);
        if (const List* l = Peek())
            for (const auto& x : *l)
                if (x.handle == handle) return true;
        return false;
    }

private:
    // Counts a raise in and out; the count is what tells a writer an old list may be in use.
    struct RaiseScope {
        explicit RaiseScope(const EventBase& e) : event(e) {
            event.raising.fetch_add(1, std::memory_order_seq_cst);
            ++sharedRaiseDepth;
        }
        ~RaiseScope() {
            --sharedRaiseDepth;
            event.raising.fetch_sub(1, std::memory_order_release);
        }
        const EventBase& event;
    };

    static void Call(const Listener<Args...>& l, Args... args) {
        if (l.owner) {
            Object::RunningScope running(l.owner);
            l.fn(args...);
        } else {
            l.fn(args...);
        }
    }

    template <class T, class M>
    static ListenerKey KeyOf(T* object, M method) {
        static_assert(sizeof(M) <= sizeof(ListenerKey::method));
        ListenerKey k;
        k.object = object;
        std::memcpy(k.method, &method, sizeof(M));
        return k;
    }

    EventHandle Insert(ListenerKey key, Object* owner, std::function<void(Args...)> fn) {
        EventHandle h = 0;
        std::weak_ptr<void> token;
        {
            std::lock_guard lock(writeMutex);
            const List* old = Peek();
            auto next = old ? std::make_unique<List>(*old) : std::make_unique<List>();
            h = ++lastHandle;
            next->push_back(Listener<Args...>{h, key, owner, std::move(fn)});
            Publish(std::move(next));
            if (owner) {
                if (!alive) alive = std::make_shared<char>();
                token = alive;
            }
        }
        if (owner) owner->HoldSubscription({std::move(token), this, h, &RemoveOwned, &HoldsHandle});
        return h;
    }

    template <class Pred>
    bool Erase(Pred pred) {
        std::lock_guard lock(writeMutex);
        const List* old = Peek();
        if (!old) return false;
        // Like multicast delegates: the last matching subscription goes first.
        for (size_t i = old->size(); i-- > 0;) {
            if (pred((*old)[i])) {
                std::unique_ptr<List> next;
                if (old->size() > 1) {
                    next = std::make_unique<List>(*old);
                    next->erase(next->begin() + static_cast<std::ptrdiff_t>(i));
                }
                Publish(std::move(next));
                return true;
            }
        }
        return false;
    }

    // The published list, as a writer (holding writeMutex) sees it.
    const List* Peek() const {
        if constexpr (Atomic)
            return current.load(std::memory_order_relaxed);
        else
            return snapshot.get();
    }

    // Under writeMutex. Null publishes the empty list.
    void Publish(std::unique_ptr<List> next) {
        if constexpr (Atomic) {
            const List* old = current.exchange(next.release(), std::memory_order_seq_cst);
            if (old) retired.push_back(old);
            // A raise that counted itself in after this load reads the list just published, so
            // with no raise running none can hold a retired one.
            if (raising.load(std::memory_order_seq_cst) == 0) {
                for (const List* l : retired) delete l;
                retired.clear();
            }
        } else {
            snapshot = std::shared_ptr<const List>(std::move(next));
        }
    }

    // The owner is going: drop its listener, and for a shared event let a raise on another
    // thread (which may be calling it right now) finish first.
    static bool RemoveOwned(void* event, EventHandle handle) {
        auto* self = static_cast<EventBase*>(event);
        const bool removed = self->Remove(handle);
        if constexpr (Atomic) {
            if (sharedRaiseDepth == 0)
                while (self->raising.load(std::memory_order_acquire) != 0)
                    std::this_thread::yield();
        }
        return removed;
    }
    static bool HoldsHandle(const void* event, EventHandle handle) {
        return static_cast<const EventBase*>(event)->Contains(handle);
    }

    std::shared_ptr<const List> snapshot;       // Event
    std::atomic<const List*> current{nullptr};  // SharedEvent: the published list
    mutable std::atomic<int> raising{0};        // SharedEvent: raises running now
    std::vector<const List*> retired;           // SharedEvent: unpublished, maybe still read
    std::shared_ptr<char> alive;                // expires with the event, so owners know it is gone
    mutable std::mutex writeMutex;
    EventHandle lastHandle = 0;
};

}  // namespace detail

template <class... Args>
class Event : public detail::EventBase<false, Args...> {};

template <class... Args>
class SharedEvent : public detail::EventBase<true, Args...> {};

}  // namespace engine
