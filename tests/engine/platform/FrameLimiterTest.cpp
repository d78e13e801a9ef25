// Frame pacing: the limiter's schedule on a scripted clock, and a real window without vsync held
// to the target rate.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "engine/core/World.h"
#include "engine/platform/Application.h"
#include "engine/platform/Display.h"
#include "engine/platform/FrameLimiter.h"

using namespace engine;
using namespace std::chrono;

namespace {

TEST(FrameLimiter, SleepsUntilEachFrameIsDueAndCountsAgainFromALateOrOnTimeOne) {
    using Clock = FrameLimiter::Clock;
    Clock::time_point now{};
    std::vector<double> sleptTo;  // ms since the start
    FrameLimiter limiter(
        [&] { return now; },
        [&](Clock::time_point t) {
            sleptTo.push_back(duration<double, std::milli>(t.time_since_epoch()).count());
            now = t;
        });
    const auto ms = [](double v) {
        return duration_cast<Clock::duration>(duration<double, std::milli>(v));
    };
    const double period = 1000.0 / 60.0;
    struct Frame {
        double work;      // ms the frame took before Wait
        double expected;  // where Wait slept to (ms), < 0: no sleep
    };
    const Frame frames[] = {
        {5, -1},              // the first frame sets the schedule: the next is due at 5 + P
        {5, 5 + period},      // done early: sleeps until due
        {2, 5 + 2 * period},  // due one period after the last due time, not after its end
        {40, -1},             // late: no sleep
        {5, -2},              // due one period after the late frame's end, no rush after it
        {15.5, -1},           // 1.2 ms early: on time (vsync's pace), counted from its end
        {16.0, -1},           // the same again: a vsync-paced loop is never made to sleep
        {3, -3},              // early: due a period after the previous frame's end
    };
    double lateEnd = 0;
    for (size_t i = 0; i < std::size(frames); ++i) {
        now += ms(frames[i].work);
        const double end = duration<double, std::milli>(now.time_since_epoch()).count();
        const size_t before = sleptTo.size();
        limiter.Wait(60);
        const double expected = frames[i].expected <= -2 ? lateEnd + period : frames[i].expected;
        if (expected < 0) {
            EXPECT_EQ(sleptTo.size(), before) << "frame " << i;
            lateEnd = end;
        } else {
            ASSERT_EQ(sleptTo.size(), before + 1) << "frame " << i;
            EXPECT_NEAR(sleptTo.back(), expected, 1e-3) << "frame " << i;
        }
    }
    // No target: never waits, and the schedule starts again.
    now += ms(1);
    const size_t before = sleptTo.size();
    limiter.Wait(0);
    now += ms(1);
    limiter.Wait(60);
    EXPECT_EQ(sleptTo.size(), before);
}

TEST(FrameLimiterWindow, AWindowWithoutVsyncIsHeldToTheTargetRate) {
    DisplayOptions options;
    options.mode = DisplayOptions::Mode::Window;
    options.width = 64;
    options.height = 64;
    options.vsync = false;
    World world;
    Display display(options);
    display.Attach(world);
    Application::SetTargetFrameRate(60);
    world.Step();  // the schedule starts
    const auto start = steady_clock::now();
    constexpr int FRAMES = 6;
    for (int i = 0; i < FRAMES; ++i) world.Step();
    const double seconds = duration<double>(steady_clock::now() - start).count();
    Application::SetTargetFrameRate(0);
    display.Detach();
    // A lower bound only: the limiter never lets a frame start early.
    EXPECT_GE(seconds, (FRAMES - 0.5) / 60.0);
}

TEST(FrameLimiterWindow, HeadlessFramesAreNeverHeld) {
    World world;
    Display display(DisplayOptions{DisplayOptions::Mode::Headless, 64, 64});
    display.Attach(world);
    Application::SetTargetFrameRate(1);  // one frame a second, if it were held
    const auto start = steady_clock::now();
    for (int i = 0; i < 3; ++i) world.Step();
    const double seconds = duration<double>(steady_clock::now() - start).count();
    Application::SetTargetFrameRate(0);
    display.Detach();
    EXPECT_LT(seconds, 1.0);
}

}  // namespace
