/*
 * Paces a loop against a stored due time; the clock and the sleep are replaceable functions.
 */
#include "engine/platform/FrameLimiter.h"

#include <thread>
#include <utility>

namespace engine {

FrameLimiter::FrameLimiter()
    : FrameLimiter([] { return Clock::now(); },
                   [](Clock::time_point t) { std::this_thread::sleep_until(t); }) {}

FrameLimiter::FrameLimiter(Now n, SleepUntil s) : now(std::move(n)), sleepUntil(std::move(s)) {}

void FrameLimiter::Wait(int framesPerSecond) {
    if (framesPerSecond <= 0) {
        running = false;
        return;
    }
    const auto period = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(1.0 / framesPerSecond));
    const Clock::time_point t = now();
    // At 50 frames a second the period is 20 ms: 5 ms left sleeps, 2 ms does not.
    if (running && due - t > period / 10) {
        sleepUntil(due);
        // Counted from the old due time, so a sleep that overruns does not add up.
        due += period;
    } else {
        due = t + period;  // the first frame, or one on time or late: count from now
    }
    running = true;
}

}  // namespace engine
