/*
 * Drives the logger against a frame clock with a fixed step and compares the exact text and level
 * that arrive at the engine's sink. The fixture sets the clock and the static active flag before a
 * test, and its sink appends what it receives to a vector that the test then reads. The time text
 * is also checked on its own through FormatLine, which needs neither clock nor sink.
 */
#include "framework/logging/Logger.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace {
using engine::LogLevel;
using Wendor::Logger;

// Collects what reaches the engine's sink and puts the frame clock into fixed steps.
class LoggerTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Time::Reset();
        // Half a second is exact in binary floating point, so summed frames print without rounding
        // noise.
        engine::Time::SetFixedDelta(0.5f);
        // The flag is static, so a value left behind by one test would reach the next.
        Logger::active = true;
    }
    void TearDown() override {
        engine::Time::SetFixedDelta(0.0f);
        engine::Time::Reset();
        Logger::active = true;
    }
    static void AdvanceFrames(int n) {
        for (int i = 0; i < n; ++i) engine::Time::AdvanceFrame();
    }

    // Must stay declared before the sink: members are destroyed in reverse order, so the sink goes
    // before the vector its lambda writes to.
    std::vector<std::pair<LogLevel, std::string>> lines;
    engine::Log::ScopedSink sink{
        [this](LogLevel level, std::string_view line) { lines.emplace_back(level, line); }};
};

TEST_F(LoggerTest, LineCarriesFrameAndRealTimeOfTheFixedClock) {
    if constexpr (!engine::Application::isDebugBuild) GTEST_SKIP() << "release build";
    AdvanceFrames(4);  // the first frame lasts 0, the next three 0.5 s each
    Logger::Write("SubSceneManager -> Awake");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].second, "4 (00:00:01.50) - SubSceneManager -> Awake");
}

TEST_F(LoggerTest, EachOperationWritesAtItsLevel) {
    if constexpr (!engine::Application::isDebugBuild) GTEST_SKIP() << "release build";
    Logger::Write("info");
    Logger::WriteWarning("warning");
    Logger::WriteError("error");
    Logger::WriteError(std::runtime_error("disk full"));
    ASSERT_EQ(lines.size(), 4u);
    // No frame has been advanced, so the frame number and the time are both zero. The exception is
    // logged by its what() text.
    const std::vector<std::pair<LogLevel, std::string>> expected = {
        {LogLevel::Info, "0 (00:00:00.00) - info"},
        {LogLevel::Warning, "0 (00:00:00.00) - warning"},
        {LogLevel::Error, "0 (00:00:00.00) - error"},
        {LogLevel::Error, "0 (00:00:00.00) - disk full"},
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(LoggerTest, InactiveLoggerWritesNothing) {
    Logger::active = false;
    Logger::Write("a");
    Logger::WriteWarning("b");
    Logger::WriteError("c");
    EXPECT_TRUE(lines.empty());
}

TEST_F(LoggerTest, ReleaseBuildWritesNothingWhateverActiveSays) {
    Logger::active = true;
    // The build kind is a template argument, so both sides of the gate can be tested in whichever
    // build runs.
    Logger::WriteFor<false>(LogLevel::Info, "a");
    Logger::WriteFor<false>(LogLevel::Warning, "b");
    Logger::WriteFor<false>(LogLevel::Error, "c");
    EXPECT_TRUE(lines.empty());
    Logger::WriteFor<true>(LogLevel::Error, "d");  // the same gate opens for a debug build
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].second, "0 (00:00:00.00) - d");
}

TEST(LoggerFormat, TimePartsOfTheRealTime) {
    struct Case {
        int64_t frame;
        double seconds;
        const char* line;
    };
    // 3723.456 s is 1 h, 2 min and 3.456 s, and the hundredths are cut, not rounded: .456 shows as
    // 45.
    const Case cases[] = {
        {0, 0.0, "0 (00:00:00.00) - m"},
        {12, 3723.456, "12 (01:02:03.45) - m"},
        {99999, 3600.0 * 1000 + 0.07, "99999 (1000:00:00.07) - m"},  // after 1000 hours
        {1, -5.0, "1 (00:00:00.00) - m"},                            // never negative
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Logger::FormatLine(c.frame, c.seconds, "m"), c.line) << c.seconds;
    }
}

}  // namespace
