#pragma once
// Holds a frame loop to a target rate where nothing else paces it (a window without vsync, or a
// display that refreshes faster than the target): Wait, called once at the end of each frame,
// sleeps until the next frame is due. Frames are due one period apart. A frame that ends late,
// or less than a tenth of a period early, counts as on time and starts the schedule again from
// its end: a slow frame is never followed by a burst of short ones, and a loop that vsync
// already paces at about the target is left alone (sleeping into the next vertical blank would
// halve its rate). The clock and the sleep can be replaced (tests).
#include <chrono>
#include <functional>

namespace engine {

class FrameLimiter {
public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;
    using SleepUntil = std::function<void(Clock::time_point)>;

    FrameLimiter();
    FrameLimiter(Now now, SleepUntil sleepUntil);

    // Ends a frame at `framesPerSecond` (0 or less: no limit; the schedule starts again).
    void Wait(int framesPerSecond);

private:
    Now now;
    SleepUntil sleepUntil;
    Clock::time_point due{};
    bool running = false;
};

}  // namespace engine
