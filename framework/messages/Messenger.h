#pragma once
// The global event bus: named events with typed listeners. The front class's template arguments
// are the event's argument types: Messenger<> (none), Messenger<T>, Messenger<T, U> and
// Messenger<T, U, V> share one table (MessengerInternal), and an event keeps the signature of its
// first listener:
//
//   auto h = Messenger<Node*, Node*>::AddListener("node_recycled", [](Node* n, Node* t) { ... });
//   Messenger<Node*, Node*>::Broadcast("node_recycled", instance, templ);
//   Messenger<Node*, Node*>::RemoveListener("node_recycled", h);
//
// A listener is any callable; one returning a value makes the event's signature R(Args...), and
// it is broadcast with a return callback: Messenger<int>::Broadcast<bool>("e", 3, onResult).
// Removal needs identity, so a listener is removed by the handle AddListener returned, or, when it
// was added as (object, member function), by the same pair.
//
// Errors: ListenerException when a listener's signature differs from the event's, or when
// removing from an unknown or empty event; BroadcastException when the broadcast's signature
// differs, or in REQUIRE_LISTENER mode when nobody listens (the default mode is silent).
#include <functional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "framework/messages/MessengerInternal.h"

namespace Wendor {

template <class... Args>
class Messenger {
    static_assert(sizeof...(Args) <= 3, "events carry at most three arguments");

public:
    template <class F>
    static MessengerHandle AddListener(std::string_view eventType, F&& handler) {
        using R = std::invoke_result_t<F&, Args...>;
        return MessengerInternal::Add<R(Args...)>(eventType, {},
                                                  std::function<R(Args...)>(std::forward<F>(handler)));
    }
    template <class C, class R>
    static MessengerHandle AddListener(std::string_view eventType, C* object,
                                       R (C::*method)(Args...)) {
        return MessengerInternal::Add<R(Args...)>(
            eventType, MessengerInternal::MemberKey(object, method),
            std::function<R(Args...)>([object, method](Args... a) { return (object->*method)(a...); }));
    }

    static void RemoveListener(std::string_view eventType, MessengerHandle handle) {
        MessengerInternal::Key key;
        key.id = handle.id;
        if (!handle.id) key.object = &key;  // matches nothing, but the checks still run
        MessengerInternal::Remove(eventType, handle.signature ? *handle.signature : typeid(void(Args...)),
                                  key);
    }
    template <class C, class R>
    static void RemoveListener(std::string_view eventType, C* object, R (C::*method)(Args...)) {
        MessengerInternal::Remove(eventType, typeid(R(Args...)),
                                  MessengerInternal::MemberKey(object, method));
    }

    static void Broadcast(std::string_view eventType, Args... args) {
        Broadcast(eventType, args..., MessengerInternal::DEFAULT_MODE);
    }
    static void Broadcast(std::string_view eventType, Args... args, MessengerMode mode) {
        auto listeners = MessengerInternal::Listeners<void(Args...)>(eventType, mode);
        if (!listeners) return;
        for (const auto& l : *listeners) l.fn(args...);
    }
    // For listeners returning R: each result goes to returnCall right after its listener returns.
    template <class R>
    static void Broadcast(std::string_view eventType, Args... args,
                          const std::function<void(R)>& returnCall,
                          MessengerMode mode = MessengerInternal::DEFAULT_MODE) {
        auto listeners = MessengerInternal::Listeners<R(Args...)>(eventType, mode);
        if (!listeners) return;
        for (const auto& l : *listeners) returnCall(l.fn(args...));
    }
};

}  // namespace Wendor
