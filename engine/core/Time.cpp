/*
 * Keeps one process-wide set of clock values that the frame loop advances and other code reads.
 * AdvanceFrame takes a fixed or a measured step, derives the scaled and unscaled values from it
 * and raises the frame count last. The wall clock starts with the first real-mode frame or an
 * earlier call to realtimeSinceStartup.
 */
#include "engine/core/Time.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace engine {
Time::State Time::s{};
namespace {
uint64_t NowNanos() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}
}  // namespace

void Time::setTimeScale(float scale) {
    // Infinity becomes 0 as well. At 0, deltaTime is 0 and time stands still while unscaledTime
    // goes on.
    s.timeScale = (std::isfinite(scale) && scale > 0.0f) ? scale : 0.0f;
}

double Time::realtimeSinceStartup() {
    if (isFixedStep()) return s.fixedRealtime.load(std::memory_order_relaxed);
    uint64_t start = s.startCounter.load(std::memory_order_relaxed);
    if (start == 0) {
        // Threads may race to start the clock. One exchange wins; a loser finds the winner's value
        // in expected, so both measure from the same start.
        uint64_t expected = 0;
        const uint64_t now = NowNanos();
        start = s.startCounter.compare_exchange_strong(expected, now) ? now : expected;
    }
    return static_cast<double>(NowNanos() - start) * 1e-9;
}

void Time::SetFixedDelta(float seconds) {
    s.fixedDelta.store((std::isfinite(seconds) && seconds > 0.0f) ? seconds : 0.0f,
                       std::memory_order_relaxed);
}

void Time::AdvanceFrame() {
    float unscaled;
    if (isFixedStep()) {
        // The first frame lasts 0: with a fixedDelta of 0.5, three frames bring unscaledTime to
        // 1.0.
        unscaled = frameCount() == 0 ? 0.0f : fixedDelta();
        s.fixedRealtime.store(s.fixedRealtime.load(std::memory_order_relaxed) + unscaled,
                              std::memory_order_relaxed);
    } else {
        const uint64_t now = NowNanos();
        realtimeSinceStartup();  // starts the wall clock on the first frame at the latest
        if (s.lastCounter == 0) s.lastCounter = now;
        // After a 2 s stall the step is 1/3 s; the rest is dropped, not caught up, because
        // lastCounter moves to now.
        unscaled = std::min(static_cast<float>(static_cast<double>(now - s.lastCounter) * 1e-9),
                            maxDelta);
        s.lastCounter = now;
    }
    s.unscaledDeltaTime = unscaled;
    s.deltaTime = unscaled * s.timeScale;
    s.unscaledTime += unscaled;
    s.time += s.deltaTime;
    s.frameCount.fetch_add(1, std::memory_order_relaxed);
}

// fixedDelta is left alone, so a fixed-step run stays fixed.
void Time::Reset() {
    s.deltaTime = 0.0f;
    s.unscaledDeltaTime = 0.0f;
    s.timeScale = 1.0f;
    s.time = 0.0;
    s.unscaledTime = 0.0;
    s.frameCount.store(0, std::memory_order_relaxed);
    s.fixedRealtime.store(0.0, std::memory_order_relaxed);
    s.startCounter.store(0, std::memory_order_relaxed);
    s.lastCounter = 0;
}

}  // namespace engine
