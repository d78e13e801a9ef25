/*
 * Computes eased progress from a curve id and translates between ids and their authored names.
 * Evaluate clamps its input and then picks a closed formula; the polynomial and bounce families
 * share small helpers, and the other curves are written out in the switch. The enum's integer
 * value links everything: it indexes NAMES, EaseFromName casts a table index back to it, and
 * AllEases counts through it. The only stored data are constants and tables, so calls do not
 * affect each other.
 */
#include "engine/tween/Ease.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>

namespace engine {
namespace {

constexpr float PI = std::numbers::pi_v<float>;
constexpr float BACK = 1.70158f;                 // about 10 % overshoot
constexpr float BACK_IN_OUT = BACK * 1.525f;
constexpr float ELASTIC = 2.0f * PI / 3.0f;      // period 0.3
constexpr float ELASTIC_IN_OUT = 2.0f * PI / 4.5f;  // period 0.45 over the doubled time

// Four parabolas of the same steepness. Since n is d squared, each arc reaches exactly 1 at its
// edges, and subtracting the arc's centre from t puts its low point in the middle. For t = 0.5 the
// second arc applies: t becomes about -0.0455, giving 0.015625 + 0.75 = 0.765625.
float OutBounce(float t) {
    constexpr float n = 7.5625f, d = 2.75f;
    if (t < 1.0f / d) return n * t * t;
    if (t < 2.0f / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

// x^n for the polynomial families.
float In(float t, int n) { return std::pow(t, static_cast<float>(n)); }
// The In curve turned half round: Out(0.5, 3) = 1 - 0.125 = 0.875.
float Out(float t, int n) { return 1.0f - std::pow(1.0f - t, static_cast<float>(n)); }
// The factor 2^(n-1) makes both halves meet at 0.5. For n = 3, t = 0.25 gives 4 * 0.015625 =
// 0.0625 and t = 0.75 gives 1 - 0.125 / 2 = 0.9375.
float InOut(float t, int n) {
    return t < 0.5f ? std::pow(2.0f, static_cast<float>(n - 1)) * In(t, n)
                    : 1.0f - std::pow(-2.0f * t + 2.0f, static_cast<float>(n)) / 2.0f;
}

// Indexed by the enum value, so the order has to match Ease exactly. A missing entry would still
// compile and leave an empty name at the end.
constexpr std::array<std::string_view, EASE_COUNT> NAMES = {
    "linear",
    "easeInQuad", "easeOutQuad", "easeInOutQuad",
    "easeInCubic", "easeOutCubic", "easeInOutCubic",
    "easeInQuart", "easeOutQuart", "easeInOutQuart",
    "easeInQuint", "easeOutQuint", "easeInOutQuint",
    "easeInSine", "easeOutSine", "easeInOutSine",
    "easeInExpo", "easeOutExpo", "easeInOutExpo",
    "easeInCirc", "easeOutCirc", "easeInOutCirc",
    "easeInBack", "easeOutBack", "easeInOutBack",
    "easeInElastic", "easeOutElastic", "easeInOutElastic",
    "easeInBounce", "easeOutBounce", "easeInOutBounce",
};

}  // namespace

float Evaluate(Ease ease, float t) {
    // The formulas rely on this range: beyond it the circular curves would take the root of a
    // negative number.
    t = std::clamp(t, 0.0f, 1.0f);
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::InQuad: return In(t, 2);
        case Ease::OutQuad: return Out(t, 2);
        case Ease::InOutQuad: return InOut(t, 2);
        case Ease::InCubic: return In(t, 3);
        case Ease::OutCubic: return Out(t, 3);
        case Ease::InOutCubic: return InOut(t, 3);
        case Ease::InQuart: return In(t, 4);
        case Ease::OutQuart: return Out(t, 4);
        case Ease::InOutQuart: return InOut(t, 4);
        case Ease::InQuint: return In(t, 5);
        case Ease::OutQuint: return Out(t, 5);
        case Ease::InOutQuint: return InOut(t, 5);
        case Ease::InSine: return 1.0f - std::cos(t * PI / 2.0f);
        case Ease::OutSine: return std::sin(t * PI / 2.0f);
        case Ease::InOutSine: return -(std::cos(PI * t) - 1.0f) / 2.0f;
        // The power never reaches zero: at t = 0 it would give 2^-10, about 0.001, so the end
        // point is returned exactly. OutExpo does the same at 1.
        case Ease::InExpo: return t == 0.0f ? 0.0f : std::pow(2.0f, 10.0f * t - 10.0f);
        case Ease::OutExpo: return t == 1.0f ? 1.0f : 1.0f - std::pow(2.0f, -10.0f * t);
        case Ease::InOutExpo:
            if (t == 0.0f || t == 1.0f) return t;
            return t < 0.5f ? std::pow(2.0f, 20.0f * t - 10.0f) / 2.0f
                            : (2.0f - std::pow(2.0f, -20.0f * t + 10.0f)) / 2.0f;
        case Ease::InCirc: return 1.0f - std::sqrt(1.0f - t * t);
        case Ease::OutCirc: return std::sqrt(1.0f - (t - 1.0f) * (t - 1.0f));
        case Ease::InOutCirc:
            return t < 0.5f ? (1.0f - std::sqrt(1.0f - 4.0f * t * t)) / 2.0f
                            : (std::sqrt(1.0f - std::pow(-2.0f * t + 2.0f, 2.0f)) + 1.0f) / 2.0f;
        // Dips below zero before rising: t = 0.5 gives 0.25 * (1.35079 - 1.70158), about -0.088.
        // OutBack mirrors it with about 1.088.
        case Ease::InBack: return t * t * ((BACK + 1.0f) * t - BACK);
        case Ease::OutBack: {
            const float u = t - 1.0f;
            return 1.0f + u * u * ((BACK + 1.0f) * u + BACK);
        }
        case Ease::InOutBack: {
            const float s = BACK_IN_OUT;
            return t < 0.5f ? (4.0f * t * t * ((s + 1.0f) * 2.0f * t - s)) / 2.0f
                            : (std::pow(2.0f * t - 2.0f, 2.0f) * ((s + 1.0f) * (t * 2.0f - 2.0f) + s) +
                               2.0f) / 2.0f;
        }
        case Ease::InElastic:
            if (t == 0.0f || t == 1.0f) return t;
            return -std::pow(2.0f, 10.0f * t - 10.0f) * std::sin((10.0f * t - 10.75f) * ELASTIC);
        // A sine whose swing shrinks by the power of two, centred on 1. At t = 0.15 the sine is 1
        // and the result about 1.354; at t = 0.5 it has settled to 1.015625.
        case Ease::OutElastic:
            if (t == 0.0f || t == 1.0f) return t;
            return std::pow(2.0f, -10.0f * t) * std::sin((10.0f * t - 0.75f) * ELASTIC) + 1.0f;
        case Ease::InOutElastic:
            if (t == 0.0f || t == 1.0f) return t;
            // Both halves give 0.5 at the middle, where the power is 1 and the sine is -1.
            return t < 0.5f
                       ? -(std::pow(2.0f, 20.0f * t - 10.0f) *
                           std::sin((20.0f * t - 11.125f) * ELASTIC_IN_OUT)) / 2.0f
                       : (std::pow(2.0f, -20.0f * t + 10.0f) *
                          std::sin((20.0f * t - 11.125f) * ELASTIC_IN_OUT)) / 2.0f + 1.0f;
        case Ease::InBounce: return 1.0f - OutBounce(1.0f - t);
        case Ease::OutBounce: return OutBounce(t);
        case Ease::InOutBounce:
            // Each half runs a full bounce at double speed and half height: t = 0.25 gives (1 -
            // 0.765625) / 2, about 0.117.
            return t < 0.5f ? (1.0f - OutBounce(1.0f - 2.0f * t)) / 2.0f
                            : (1.0f + OutBounce(2.0f * t - 1.0f)) / 2.0f;
    }
    // Reached only by a value that is no enumerator, which then behaves as linear.
    return t;
}

// There is no range check, so ease has to be a declared enumerator. The view points at a literal
// and stays valid for the whole run.
std::string_view EaseName(Ease ease) { return NAMES[static_cast<size_t>(ease)]; }

// Compares whole names, so the "ease" prefix is required: "EASEOUTQUAD" is found, "outQuad" gives
// nullopt.
std::optional<Ease> EaseFromName(std::string_view name) {
    auto same = [](std::string_view a, std::string_view b) {
        return a.size() == b.size() &&
               std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   // The cast matters because std::tolower is undefined for negative char values.
                   return std::tolower(static_cast<unsigned char>(x)) ==
                          std::tolower(static_cast<unsigned char>(y));
               });
    };
    for (size_t i = 0; i < NAMES.size(); ++i)
        if (same(NAMES[i], name)) return static_cast<Ease>(i);
    return std::nullopt;
}

const std::array<Ease, EASE_COUNT>& AllEases() {
    // Filled once on the first call; later calls return the same array.
    static const auto all = [] {
        std::array<Ease, EASE_COUNT> a{};
        for (int i = 0; i < EASE_COUNT; ++i) a[static_cast<size_t>(i)] = static_cast<Ease>(i);
        return a;
    }();
    return all;
}

}  // namespace engine
