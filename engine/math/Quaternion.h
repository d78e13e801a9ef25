#pragma once
// Unit quaternion rotations. Euler angles are in degrees and apply in the order Z, X, Y (roll
// first), as game engines usually do, so a 2D rotation is just an angle about z.
#include "engine/math/Vector.h"

namespace engine {

struct Quat {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;

    static constexpr Quat Identity() { return {}; }
    static Quat AngleAxis(float degrees, Vec3 axis);
    static Quat Euler(float xDeg, float yDeg, float zDeg);
    static Quat Euler(Vec3 degrees) { return Euler(degrees.x, degrees.y, degrees.z); }
    Vec3 EulerAngles() const;  // degrees, each in [0, 360)

    Quat operator*(const Quat& o) const;
    Vec3 operator*(Vec3 v) const;  // rotates v
    Quat Inverse() const { return {-x, -y, -z, w}; }
    Quat Normalized() const;
    bool operator==(const Quat&) const = default;
    static float Angle(const Quat& a, const Quat& b);  // degrees between two rotations
    // The short way from a to b; t is clamped to [0, 1].
    static Quat Slerp(const Quat& a, const Quat& b, float t);
};

}  // namespace engine
