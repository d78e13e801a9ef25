#pragma once
// Every engine object (node, component) has a 64-bit id that is never reused. Objects are found by
// id through a registry, which is what lets Ref<T> turn null once its object is gone instead of
// dangling. Main thread only.
#include <cstddef>
#include <cstdint>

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

protected:
    bool destroyRequested = false;

private:
    ObjectId objectId;
};

}  // namespace engine
