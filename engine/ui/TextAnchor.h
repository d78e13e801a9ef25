#pragma once
// Where content sits inside a rectangle (text in a label, children in a layout group).
namespace engine {

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

// 0 at the left, 1 at the right.
constexpr float HorizontalFraction(TextAnchor a) { return static_cast<int>(a) % 3 * 0.5f; }
// 0 at the top, 1 at the bottom.
constexpr float VerticalFraction(TextAnchor a) { return static_cast<int>(a) / 3 * 0.5f; }

// Padding inside a rectangle, in canvas units.
struct RectOffset {
    float left = 0.0f, right = 0.0f, top = 0.0f, bottom = 0.0f;
    constexpr float horizontal() const { return left + right; }
    constexpr float vertical() const { return top + bottom; }
};

}  // namespace engine
