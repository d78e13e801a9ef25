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
    s.timeScale = (std::isfinite(scale) && scale > 0.0f) ? scale : 0.0f;
}

double Time::realtimeSinceStartup() {
    if (isFixedStep()) return s.fixedRealtime;
    if (s.startCounter == 0) s.startCounter = NowNanos();
    return static_cast<double>(NowNanos() - s.startCounter) * 1e-9;
}

void Time::SetFixedDelta(float seconds) {
    s.fixedDelta = (std::isfinite(seconds) && seconds > 0.0f) ? seconds : 0.0f;
}

void Time::AdvanceFrame() {
    float unscaled;
    if (isFixedStep()) {
        unscaled = s.frameCount == 0 ? 0.0f : s.fixedDelta;
        s.fixedRealtime += unscaled;
    } else {
        const uint64_t now = NowNanos();
        if (s.startCounter == 0) s.startCounter = now;
        if (s.lastCounter == 0) s.lastCounter = now;
        unscaled = std::min(static_cast<float>(static_cast<double>(now - s.lastCounter) * 1e-9),
                            maxDelta);
        s.lastCounter = now;
    }
    s.unscaledDeltaTime = unscaled;
    s.deltaTime = unscaled * s.timeScale;
    s.unscaledTime += unscaled;
    s.time += s.deltaTime;
    ++s.frameCount;
}

void Time::Reset() {
    const float fixed = s.fixedDelta;
    s = State{};
    s.fixedDelta = fixed;
}

}  // namespace engine
