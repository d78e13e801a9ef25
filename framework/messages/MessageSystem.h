#pragma once
// Sends a typed message to the components of a node that implement an interface T (derived from
// IMessageHandler), without the sender knowing their classes:
//
//   MessageSystem::SendMessage<IPoolItem>(node, [](IPoolItem& h) { h.OnRecyclePoolItem(); });
//
// Which components are reached (GetMessageHandlers):
//   - none when includeInactive is false and the node is not active in the hierarchy;
//   - the node's own components, or with includeChildren also its descendants' (those in inactive
//     branches only with includeInactive), in the order found, depth first;
//   - a disabled component (or one on an inactive node) only with includeDisabled or
//     includeInactive.
// Handlers are collected first and then called, so a handler that adds components does not change
// who receives this message. Components must not be destroyed immediately by a handler (the
// deferred engine::Destroy is fine).
//
// Sending allocates nothing: the temporary lists come from pools and go back emptied, keeping
// their storage. The message is any callable taking T&; MessageFunction<T> names the std::function
// form for code that stores one. Main thread only: the pools have no lock.
#include <functional>
#include <type_traits>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Node.h"
#include "framework/messages/IMessageHandler.h"
#include "framework/pool/ObjectPool.h"

namespace Wendor {

template <class T>
using MessageFunction = std::function<void(T&)>;
template <class T, class R>
using MessageFunctionWithReturnValue = std::function<R(T&)>;

class MessageSystem {
public:
    // True when at least one handler was found.
    template <class T, class F>
    static bool SendMessage(engine::Node* node, F&& function, bool includeChildren = false,
                            bool includeDisabled = false, bool includeInactive = false) {
        static_assert(std::is_base_of_v<IMessageHandler, T>, "T must derive from IMessageHandler");
        std::vector<void*>* handlers = handlerListPool.Get();
        Collect<T>(node, *handlers, includeChildren, includeDisabled, includeInactive);
        const bool any = !handlers->empty();
        for (void* h : *handlers) function(*static_cast<T*>(h));
        handlerListPool.Release(handlers);
        return any;
    }

    // Clears `results` and adds each handler's return value in order (the node's own enabled
    // components); true when any handler was found.
    template <class T, class R, class F>
    static bool SendMessage(engine::Node* node, F&& function, std::vector<R>& results) {
        static_assert(std::is_base_of_v<IMessageHandler, T>, "T must derive from IMessageHandler");
        results.clear();
        std::vector<void*>* handlers = handlerListPool.Get();
        Collect<T>(node, *handlers, false, false, false);
        const bool any = !handlers->empty();
        for (void* h : *handlers) results.push_back(function(*static_cast<T*>(h)));
        handlerListPool.Release(handlers);
        return any;
    }

    // The first handler's return value, or R{} when there is none.
    template <class T, class R, class F>
    static R SendMessageToFirst(engine::Node* node, F&& function) {
        T* handler = GetFirstMessageHandler<T>(node);
        return handler ? function(*handler) : R{};
    }

    // To the node, then to each ancestor up to the root (flags all false); true when any had a
    // handler.
    template <class T, class F>
    static bool SendMessageUpwards(engine::Node* node, F&& function) {
        std::vector<engine::Node*>* chain = transformListPool.Get();
        for (engine::Node* n = node; n; n = n->parent()) chain->push_back(n);
        bool any = false;
        for (engine::Node* n : *chain) any |= SendMessage<T>(n, function, false, false, false);
        transformListPool.Release(chain);
        return any;
    }

    template <class T>
    static void GetMessageHandlers(engine::Node* node, std::vector<T*>& results,
                                   bool includeChildren = false, bool includeDisabled = false,
                                   bool includeInactive = false) {
        static_assert(std::is_base_of_v<IMessageHandler, T>, "T must derive from IMessageHandler");
        std::vector<void*>* handlers = handlerListPool.Get();
        Collect<T>(node, *handlers, includeChildren, includeDisabled, includeInactive);
        results.clear();
        for (void* h : *handlers) results.push_back(static_cast<T*>(h));
        handlerListPool.Release(handlers);
    }

    // For an active node: its first own component that implements T and is enabled; else null.
    template <class T>
    static T* GetFirstMessageHandler(engine::Node* node) {
        if (!node || !node->activeInHierarchy()) return nullptr;
        std::vector<engine::Component*>* components = componentListPool.Get();
        node->GetComponents<engine::Component>(*components);
        T* first = nullptr;
        for (engine::Component* c : *components) {
            if (auto* t = dynamic_cast<T*>(c); t && c->isActiveAndEnabled()) {
                first = t;
                break;
            }
        }
        componentListPool.Release(components);
        return first;
    }

    // The pools behind the temporary lists (exposed for tests and diagnostics).
    static inline ObjectPool<std::vector<engine::Component*>> componentListPool{
        nullptr, [](std::vector<engine::Component*>& l) { l.clear(); }};
    static inline ObjectPool<std::vector<void*>> handlerListPool{
        nullptr, [](std::vector<void*>& l) { l.clear(); }};  // holds T*
    static inline ObjectPool<std::vector<engine::Node*>> transformListPool{
        nullptr, [](std::vector<engine::Node*>& l) { l.clear(); }};

private:
    template <class T>
    static void Collect(engine::Node* node, std::vector<void*>& out, bool includeChildren,
                        bool includeDisabled, bool includeInactive) {
        out.clear();
        if (!node || (!includeInactive && !node->activeInHierarchy())) return;
        std::vector<engine::Component*>* components = componentListPool.Get();
        if (includeChildren) node->GetComponentsInChildren<engine::Component>(*components, includeInactive);
        else node->GetComponents<engine::Component>(*components);
        const bool anyState = includeDisabled || includeInactive;
        for (engine::Component* c : *components) {
            T* t = dynamic_cast<T*>(c);
            if (t && (anyState || c->isActiveAndEnabled())) out.push_back(t);
        }
        componentListPool.Release(components);
    }
};

}  // namespace Wendor
