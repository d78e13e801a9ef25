/*
 * Adds up frame times and counts acceptable frames in a row, so that a routine can poll it once
 * per frame.
 */
#include "app/screens/start/WaitForStableFps.h"

#include "engine/core/Time.h"

WaitForStableFps::WaitForStableFps(float maxWait, float fps, int minFrames)
    : maxWaitTime(maxWait), acceptableFps(fps), minConsecutiveAcceptableFrames(minFrames) {}

bool WaitForStableFps::Step(float frameSeconds) {
    waitTime += frameSeconds;
    // At 25 fps the limit is 0.04 s: ten frames of 0.02 s end the wait after 0.2 s, but a 0.05 s
    // frame among them sets the count back to 0.
    if (frameSeconds <= 1.0f / acceptableFps)
        ++consecutiveAcceptableFrames;
    else
        consecutiveAcceptableFrames = 0;
    return waitTime >= maxWaitTime || consecutiveAcceptableFrames >= minConsecutiveAcceptableFrames;
}

bool WaitForStableFps::operator()() { return Step(engine::Time::unscaledDeltaTime()); }
