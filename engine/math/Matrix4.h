#pragma once
// Column-major 4x4 matrix for affine transforms and the camera's projection.
#include "engine/math/Quaternion.h"
#include "engine/math/Vector.h"

namespace engine {

struct Mat4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // m[col * 4 + row]

    static Mat4 Identity() { return {}; }
    static Mat4 TRS(Vec3 t, const Quat& r, Vec3 s);
    static Mat4 Ortho(float left, float right, float bottom, float top, float near, float far);
    Mat4 operator*(const Mat4& o) const;
    Vec3 MultiplyPoint(Vec3 p) const;   // with translation (and perspective divide)
    Vec3 MultiplyVector(Vec3 v) const;  // without translation
    Mat4 Inverse() const;               // general inverse; identity when singular
    float& at(int row, int col) { return m[col * 4 + row]; }
    float at(int row, int col) const { return m[col * 4 + row]; }
};

}  // namespace engine
