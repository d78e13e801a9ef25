/*
 * Drives the static clock by hand with a fixed step, so scaled and unscaled time can be compared
 * exactly. The clock is shared by the whole process, hence the scale and step put back at the end.
 */
#include <gtest/gtest.h>

#include "engine/core/Time.h"

using engine::Time;

TEST(Time, FixedStepAdvancesScaledAndUnscaledClocks) {
    Time::SetFixedDelta(0.5f);
    Time::Reset();
    Time::AdvanceFrame();  // the first frame has no elapsed time
    EXPECT_EQ(Time::frameCount(), 1);
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0.0f);
    Time::setTimeScale(0.0f);
    Time::AdvanceFrame();
    EXPECT_FLOAT_EQ(Time::deltaTime(), 0.0f);
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 0.5f);
    EXPECT_DOUBLE_EQ(Time::realtimeSinceStartup(), 0.5);
    Time::setTimeScale(2.0f);
    Time::AdvanceFrame();
    EXPECT_FLOAT_EQ(Time::deltaTime(), 1.0f);
    // Scaled: 0 + 0 x 0.5 + 2 x 0.5 = 1.0.
    EXPECT_DOUBLE_EQ(Time::time(), 1.0);
    EXPECT_DOUBLE_EQ(Time::unscaledTime(), 1.0);
    Time::setTimeScale(-3.0f);
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.0f);
    Time::setTimeScale(1.0f);
    Time::SetFixedDelta(0.0f);
    Time::Reset();
}
