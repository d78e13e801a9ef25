#pragma once
// Operations that clip events call by name. A component class registers the operations it
// offers, once, in its .cpp at namespace scope:
//
//   ENGINE_REGISTER_OPERATION(ClockNeedles, "SetClockwise", &ClockNeedles::SetClockwise);
//   ENGINE_REGISTER_OPERATION(Bubbles, "Pop", [](Bubbles& b, const engine::AnimationEvent& e) {
//       b.Pop(e.intParameter); });
//
// A method may take nothing, an int, a float, a const std::string& or the whole event. When a
// clip passes an event, every enabled component on the animator's node that registered an
// operation of that name gets the call (as engines send a message to all of a node's
// components); an event nobody takes is logged once per name.
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/anim/AnimationClip.h"
#include "engine/core/Component.h"

namespace engine {

class AnimationOperations {
public:
    using Call = std::function<bool(Component&, const AnimationEvent&)>;  // false: not this type

    template <class T>
    static bool Register(std::string name, std::function<void(T&, const AnimationEvent&)> fn) {
        static_assert(std::is_base_of_v<Component, T>, "operations belong to components");
        return Add(std::move(name), [fn = std::move(fn)](Component& c, const AnimationEvent& e) {
            auto* t = dynamic_cast<T*>(&c);
            if (!t) return false;
            fn(*t, e);
            return true;
        });
    }
    template <class T>
    static bool Register(std::string name, void (T::*m)()) {
        return Register<T>(std::move(name), [m](T& t, const AnimationEvent&) { (t.*m)(); });
    }
    template <class T>
    static bool Register(std::string name, void (T::*m)(int)) {
        return Register<T>(std::move(name),
                           [m](T& t, const AnimationEvent& e) { (t.*m)(e.intParameter); });
    }
    template <class T>
    static bool Register(std::string name, void (T::*m)(float)) {
        return Register<T>(std::move(name),
                           [m](T& t, const AnimationEvent& e) { (t.*m)(e.floatParameter); });
    }
    template <class T>
    static bool Register(std::string name, void (T::*m)(const std::string&)) {
        return Register<T>(std::move(name),
                           [m](T& t, const AnimationEvent& e) { (t.*m)(e.stringParameter); });
    }
    template <class T>
    static bool Register(std::string name, void (T::*m)(const AnimationEvent&)) {
        return Register<T>(std::move(name), [m](T& t, const AnimationEvent& e) { (t.*m)(e); });
    }

    // Calls the event's operation on every enabled component of the node that offers it;
    // returns how many calls were made.
    static int Invoke(Node* node, const AnimationEvent& event);
    static bool IsRegistered(std::string_view name);

private:
    static bool Add(std::string name, Call call);
};

}  // namespace engine

#define ENGINE_ANIM_CONCAT2(a, b) a##b
#define ENGINE_ANIM_CONCAT(a, b) ENGINE_ANIM_CONCAT2(a, b)
#define ENGINE_REGISTER_OPERATION(Type, Name, ...)                                                \
    [[maybe_unused]] static const bool ENGINE_ANIM_CONCAT(engineOperationRegistered_, __LINE__) = \
        ::engine::AnimationOperations::Register<Type>(Name, __VA_ARGS__)
