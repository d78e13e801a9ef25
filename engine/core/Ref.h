#pragma once
// A weak reference to an engine object by id: it reads null once the object is destroyed, so a
// destroyed node compares equal to null instead of dangling.
#include <cstddef>

#include "engine/core/Object.h"

namespace engine {

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}                             // NOLINT: null converts implicitly
    Ref(T* object) : refId(object ? object->id() : 0) {}  // NOLINT: like a pointer

    T* get() const { return refId ? static_cast<T*>(Object::Find(refId)) : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    ObjectId id() const { return refId; }

private:
    ObjectId refId = 0;
};

}  // namespace engine
