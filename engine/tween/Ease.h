#pragma once
// The standard Penner ease curves. A curve maps the linear progress t in [0, 1] to the eased
// progress; every curve gives 0 at 0 and 1 at 1 (back and elastic overshoot in between).
//
//   EaseFromName("easeOutQuad") -> Ease::OutQuad   (authored data names curves this way;
//                                                   case does not matter; "linear" is linear)
//   EaseName(Ease::OutQuad)     -> "easeOutQuad"
//   Evaluate(Ease::OutQuad, 0.5f) -> 0.75f
#include <array>
#include <optional>
#include <string_view>

namespace engine {

enum class Ease {
    Linear,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint,
    InSine, OutSine, InOutSine,
    InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc,
    InBack, OutBack, InOutBack,
    InElastic, OutElastic, InOutElastic,
    InBounce, OutBounce, InOutBounce,
};

inline constexpr int EASE_COUNT = static_cast<int>(Ease::InOutBounce) + 1;

// The eased progress of t (t outside [0, 1] is clamped).
float Evaluate(Ease ease, float t);

std::string_view EaseName(Ease ease);
std::optional<Ease> EaseFromName(std::string_view name);

// Every curve, in declaration order (tables, tests, editors).
const std::array<Ease, EASE_COUNT>& AllEases();

}  // namespace engine
