/*
 * Checks the easing curves from two sides. One loop takes each curve from AllEases() through its
 * name and back and tests both ends, while a parameter table compares single points in between
 * with values worked out from the formulas. Separate tests cover name lookup and progress outside
 * 0 to 1.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>
#include <string>

#include "engine/tween/Ease.h"

using namespace engine;

TEST(Ease, EveryNamedCurveStartsAtZeroAndEndsAtOne) {
    std::set<std::string> names;
    for (Ease e : AllEases()) {
        const std::string name(EaseName(e));
        SCOPED_TRACE(name);
        EXPECT_TRUE(names.insert(name).second) << "duplicate name";
        // An assertion that ends the test: once a name fails to lead back to its curve, the
        // remaining curves are not checked.
        ASSERT_EQ(EaseFromName(name), e);
        EXPECT_NEAR(Evaluate(e, 0.0f), 0.0f, 1e-5f);
        EXPECT_NEAR(Evaluate(e, 1.0f), 1.0f, 1e-5f);
    }
    EXPECT_EQ(names.size(), 31u);  // linear and ten families of in, out and in-out
}

TEST(Ease, NamesAreMatchedWithoutRegardToCaseAndUnknownNamesAreRefused) {
    EXPECT_EQ(EaseFromName("linear"), Ease::Linear);
    EXPECT_EQ(EaseFromName("easeOutQuad"), Ease::OutQuad);
    EXPECT_EQ(EaseFromName("EASEINOUTBOUNCE"), Ease::InOutBounce);
    EXPECT_EQ(EaseFromName("easeOutFoo"), std::nullopt);
    EXPECT_EQ(EaseFromName(""), std::nullopt);
}

TEST(Ease, ProgressOutsideTheUnitRangeIsClamped) {
    // Without the clamp, 1 - (1 - t)^2 would give -3 at t = -1 and 0 at t = 2, so both checks
    // would notice.
    EXPECT_FLOAT_EQ(Evaluate(Ease::OutQuad, -1.0f), 0.0f);
    EXPECT_FLOAT_EQ(Evaluate(Ease::OutQuad, 2.0f), 1.0f);
}

struct MidCase {
    Ease ease;
    float t;
    double expected;  // from the textbook formula, worked by hand
};

class EaseMidValue : public ::testing::TestWithParam<MidCase> {};

TEST_P(EaseMidValue, MatchesTheTextbookFormula) {
    const MidCase c = GetParam();
    EXPECT_NEAR(Evaluate(c.ease, c.t), c.expected, 1e-5) << EaseName(c.ease) << " at " << c.t;
}

constexpr double PI = std::numbers::pi;
// In-out rows use the curve at half scale: InOutQuad at 0.25 is 2 * 0.25^2 = 0.125, and
// InOutBounce at 0.25 is InBounce(0.5) / 2 = 0.234375 / 2 = 0.1171875. OutBounce has two rows
// because it is built from pieces, and 0.2 and 0.5 fall in different ones.
INSTANTIATE_TEST_SUITE_P(
    Ease, EaseMidValue,
    ::testing::Values(
        MidCase{Ease::Linear, 0.3f, 0.3},
        MidCase{Ease::InQuad, 0.5f, 0.25},
        MidCase{Ease::OutQuad, 0.5f, 0.75},
        MidCase{Ease::InOutQuad, 0.25f, 0.125},
        MidCase{Ease::InCubic, 0.5f, 0.125},
        MidCase{Ease::InOutCubic, 0.25f, 0.0625},
        MidCase{Ease::InOutCubic, 0.75f, 0.9375},
        MidCase{Ease::InQuart, 0.5f, 0.0625},
        MidCase{Ease::OutQuart, 0.5f, 0.9375},
        MidCase{Ease::OutQuint, 0.5f, 0.96875},
        MidCase{Ease::InOutQuint, 0.25f, 0.015625},
        MidCase{Ease::InSine, 0.5f, 1.0 - std::cos(PI / 4.0)},
        MidCase{Ease::OutSine, 0.5f, std::sin(PI / 4.0)},
        MidCase{Ease::InOutSine, 0.25f, (1.0 - std::cos(PI / 4.0)) / 2.0},
        MidCase{Ease::InExpo, 0.5f, 0.03125},
        MidCase{Ease::OutExpo, 0.5f, 0.96875},
        MidCase{Ease::InOutExpo, 0.25f, 0.015625},
        MidCase{Ease::OutCirc, 0.5f, std::sqrt(0.75)},
        MidCase{Ease::InOutCirc, 0.25f, (1.0 - std::sqrt(0.75)) / 2.0},
        MidCase{Ease::InBack, 0.5f, 0.25 * (2.70158 * 0.5 - 1.70158)},
        MidCase{Ease::OutBack, 0.5f, 1.0 - 2.70158 * 0.125 + 1.70158 * 0.25},
        MidCase{Ease::OutElastic, 0.1f, 1.25},   // 2^-1 * sin(pi / 6) + 1
        MidCase{Ease::InElastic, 0.9f, -0.25},   // -2^-1 * sin(-7 pi / 6)
        MidCase{Ease::InOutElastic, 0.5f, 0.5},
        MidCase{Ease::OutBounce, 0.2f, 7.5625 * 0.04},
        MidCase{Ease::OutBounce, 0.5f, 0.765625},
        MidCase{Ease::InBounce, 0.5f, 0.234375},
        MidCase{Ease::InOutBounce, 0.25f, 0.1171875}));
