#pragma once
// Every engine object (node, component) has a 64-bit id that is never reused. Objects are found by
// id through a registry, which is what lets Ref<T> turn null once its object is gone instead of
// dangling. Main thread only.
//
// What an object owns ends with it: event subscriptions it holds (Event::Add with the object as
// owner) are removed when it is destroyed, and tweens started while its code runs (its hooks,
// routines, owned listeners; see Running) end quietly once it is gone.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

using ObjectId = uint64_t;

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    ObjectId id() const { return objectId; }
    // Destroy was requested; the object still exists until the end of the frame.
    bool IsDestroyRequested() const { return destroyRequested; }

    // The live object with this id, or null when it was destroyed (or never existed).
    static Object* Find(ObjectId id);
    static size_t LiveCount();

    // The object whose code runs now on this thread (a component's hook or routine, an owned
    // listener), or null. The engine sets it; tweens started meanwhile belong to it.
    static Object* Running();
    class RunningScope {
    public:
        explicit RunningScope(Object* object);
        ~RunningScope();
        RunningScope(const RunningScope&) = delete;
        RunningScope& operator=(const RunningScope&) = delete;

    private:
        ObjectId previous;
    };

    // A subscription this object holds on an event; the event calls this (see Event.h).
    struct HeldSubscription {
        std::weak_ptr<void> eventAlive;  // expired once the event is gone
        void* event = nullptr;
        uint64_t handle = 0;
        bool (*remove)(void* event, uint64_t handle) = nullptr;
        bool (*holds)(const void* event, uint64_t handle) = nullptr;
    };
    void HoldSubscription(HeldSubscription subscription);
    // Removes every subscription this object holds (the engine calls it on destruction).
    void EndSubscriptions();
    size_t HeldSubscriptionCount() const { return subscriptions.size(); }

protected:
    bool destroyRequested = false;

private:
    ObjectId objectId;
    std::vector<HeldSubscription> subscriptions;
};

}  // namespace engine
