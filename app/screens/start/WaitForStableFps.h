#pragma once
// A wait condition for stepwise routines: waits until the frame rate has settled, or until a
// time limit has passed, whichever comes first.
//
//   co_await engine::Until(WaitForStableFps(3, 25, 10));  // at most 3 s; ten frames of <= 40 ms
//
// Tested once per frame with that frame's real duration. A frame no longer than
// 1 / acceptableFps counts towards the run of acceptable frames; any slower frame starts the run
// again.
class WaitForStableFps {
public:
    WaitForStableFps(float maxWaitTime, float acceptableFps, int minConsecutiveAcceptableFrames);

    // One frame of `frameSeconds`; true once the wait is over.
    bool Step(float frameSeconds);
    // The routine's test: Step with this frame's unscaled duration.
    bool operator()();

    float maxWaitTime;
    float acceptableFps;
    int minConsecutiveAcceptableFrames;
    float waitTime = 0.0f;  // seconds waited so far
    int consecutiveAcceptableFrames = 0;
};
