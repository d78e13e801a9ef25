#pragma once
// The frame clock. The frame loop advances it once per frame; everything else only reads it.
//
// Two modes:
//   real     - deltaTime is the wall-clock time since the previous frame (clamped to maxDelta).
//   fixed    - every frame lasts exactly fixedDelta seconds, and realtimeSinceStartup advances by
//              the same amount, so a run is reproducible frame for frame (--fixed-dt).
// Scaled values (deltaTime, time) follow timeScale; unscaled ones do not.
// frameCount and realtimeSinceStartup may be read from any thread (log lines carry them).
#include <atomic>
#include <cstdint>

namespace engine {

class Time {
public:
    static float deltaTime() { return s.deltaTime; }
    static float unscaledDeltaTime() { return s.unscaledDeltaTime; }
    static float timeScale() { return s.timeScale; }
    static void setTimeScale(float scale);     // negative or NaN is clamped to 0
    static double time() { return s.time; }     // scaled seconds since start
    static double unscaledTime() { return s.unscaledTime; }
    static double realtimeSinceStartup();       // wall clock (real mode) or fixed clock
    static int64_t frameCount() { return s.frameCount.load(std::memory_order_relaxed); }

    // Fixed-step mode; 0 returns to real time.
    static void SetFixedDelta(float seconds);
    static float fixedDelta() { return s.fixedDelta.load(std::memory_order_relaxed); }
    static bool isFixedStep() { return fixedDelta() > 0.0f; }

    static constexpr float maxDelta = 1.0f / 3.0f;  // a stall never advances more than this

    // Called by the frame loop at the start of every frame.
    static void AdvanceFrame();
    // Back to the state of a fresh start (tests, a new world).
    static void Reset();

private:
    struct State {
        float deltaTime = 0.0f;
        float unscaledDeltaTime = 0.0f;
        float timeScale = 1.0f;
        double time = 0.0;
        double unscaledTime = 0.0;
        std::atomic<int64_t> frameCount{0};
        std::atomic<float> fixedDelta{0.0f};
        std::atomic<double> fixedRealtime{0.0};
        std::atomic<uint64_t> startCounter{0};
        uint64_t lastCounter = 0;
    };
    static State s;
};

}  // namespace engine
