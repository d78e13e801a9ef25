#pragma once
// The pooled record behind one tween (internal to the tween facility; builders fill it in).
// Values of every kind are carried as four floats: a float in [0], a Vec2 in [0..1], a Vec3 in
// [0..2], a Color as r g b a, a rotation as the quaternion x y z w.
#include <cstdint>
#include <functional>
#include <limits>
#include <variant>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/math/Color.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector.h"
#include "engine/tween/Ease.h"

namespace engine {

using TweenId = uint64_t;  // 0 = none; never reused

// How a looping tween starts its next run: from the start again, or back the way it came.
enum class LoopType : uint8_t { Restart, PingPong };

namespace tween_detail {

struct Value4 {
    float v[4] = {0, 0, 0, 0};
};

inline Value4 Pack(float f) { return {{f, 0, 0, 0}}; }
inline Value4 Pack(Vec2 p) { return {{p.x, p.y, 0, 0}}; }
inline Value4 Pack(Vec3 p) { return {{p.x, p.y, p.z, 0}}; }
inline Value4 Pack(Color c) { return {{c.r, c.g, c.b, c.a}}; }
inline Value4 Pack(Quat q) { return {{q.x, q.y, q.z, q.w}}; }

template <class T>
T Unpack(const Value4& a);
template <>
inline float Unpack<float>(const Value4& a) {
    return a.v[0];
}
template <>
inline Vec2 Unpack<Vec2>(const Value4& a) {
    return {a.v[0], a.v[1]};
}
template <>
inline Vec3 Unpack<Vec3>(const Value4& a) {
    return {a.v[0], a.v[1], a.v[2]};
}
template <>
inline Color Unpack<Color>(const Value4& a) {
    return {a.v[0], a.v[1], a.v[2], a.v[3]};
}
template <>
inline Quat Unpack<Quat>(const Value4& a) {
    return {a.v[0], a.v[1], a.v[2], a.v[3]};
}

// A callback taking the current value, of the record's value type.
using Sink =
    std::variant<std::monostate, std::function<void(float)>, std::function<void(Vec2)>,
                 std::function<void(Vec3)>, std::function<void(Color)>, std::function<void(Quat)>>;
// A getter reading the start value (or, for one axis, the whole vector to change one part of).
using Source = std::variant<std::monostate, std::function<float()>, std::function<Vec2()>,
                            std::function<Vec3()>, std::function<Color()>>;

enum class Kind : uint8_t {
    Value,          // only callbacks
    Property,       // a getter/setter pair (anchored positions, alpha, any field)
    Position,       // node, world position (or one axis of it)
    LocalPosition,  // node, local position (or one axis)
    Scale,          // node, local scale (or one axis)
    Rotation,       // node, world rotation, spherical interpolation
    LocalRotation,  // node, local rotation, spherical interpolation
    RotateAround,   // node, local rotation turned by an angle about a local axis
    RotateZ,        // node, local rotation about z to an angle, the short way round
    Call,           // nothing but the completion after the duration (delayed calls)
    Sequence,       // steps played one after another
};

enum class State : uint8_t { Free, Pending, Running, Finished, Cancelled };

constexpr uint32_t NO_SLOT = std::numeric_limits<uint32_t>::max();

struct SequenceStep {
    enum class Type : uint8_t { Tween, Delay, Call } type = Type::Delay;
    uint32_t slot = NO_SLOT;  // the step's record (Tween)
    float duration = 0.0f;    // Delay
    double clock = 0.0;       // time spent in a Delay step
    std::function<void()> call;
};

struct Record {
    TweenId id = 0;
    State state = State::Free;
    Kind kind = Kind::Value;
    int8_t axis = -1;      // one component of the vector, or -1 for all
    bool hasFrom = false;  // the start value was given; otherwise read when the tween begins
    bool begun = false;    // the delay has passed and the start value is known
    bool fresh = true;     // not yet seen by a tween step
    bool paused = false;
    bool realTime = false;  // unscaled time instead of game time
    LoopType loopType = LoopType::Restart;
    Ease ease = Ease::Linear;
    int loops = 1;     // runs in all; -1 = endless
    int runsDone = 0;  // sequences: runs completed
    float duration = 0.0f;
    float delay = 0.0f;
    double elapsed = 0.0;  // since the clock started, delay included
    Value4 from, to;
    float angle = 0.0f;            // RotateAround: degrees to turn; RotateZ: the target angle
    Vec3 axisVector{0, 0, 1};      // RotateAround
    Ref<Object> owner;             // the node or object whose destruction ends the tween quietly
    Ref<Object> starter;           // the object whose code started it (Object::Running); the same
    const void* target = nullptr;  // for cancel and query by target
    uint32_t parent = NO_SLOT;     // the sequence holding this record
    std::function<float(float)> curve;  // custom ease, replaces `ease`
    Sink sink;                          // Property: the setter
    Source source;                      // Property: the getter
    Sink onUpdate;
    std::function<void()> onComplete;
    std::vector<SequenceStep> steps;
    uint32_t stepIndex = 0;
};

}  // namespace tween_detail
}  // namespace engine
