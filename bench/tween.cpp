// Per-frame cost of the tween step with 10,000 running tweens, and of 1,000 routines, on a fixed
// clock. Allocations made during the measured frames are counted by the replaced operator new.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/tween/Tween.h"

#include "AllocationCounter.h"

using benchcount::allocations;

using namespace engine;

namespace {

void Report(benchmark::State& state, long allocs) {
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocs) / static_cast<double>(state.iterations()));
}

// Endless ping-pong value tweens: every frame steps and eases each one and calls its callback.
void BM_ValueTweensPerFrame(benchmark::State& state) {
    Time::SetFixedDelta(1.0f / 60.0f);
    Time::Reset();
    World world;
    std::vector<float> sink(static_cast<size_t>(state.range(0)));
    for (size_t i = 0; i < sink.size(); ++i)
        Tween::Value(0.0f, 1.0f, 0.5f + 0.001f * static_cast<float>(i % 100))
            .SetEase(Ease::InOutQuad)
            .SetLoopPingPong()
            .OnUpdate([&sink, i](float v) { sink[i] = v; })
            .Start();
    world.Step();
    const long before = allocations.load();
    for (auto _ : state) world.Step();
    Report(state, allocations.load() - before);
    benchmark::DoNotOptimize(sink.data());
    Time::SetFixedDelta(0.0f);
}
BENCHMARK(BM_ValueTweensPerFrame)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Node moves: each frame reads the node (per-axis tweens keep the other axes) and writes it back.
void BM_NodeMovesPerFrame(benchmark::State& state) {
    Time::SetFixedDelta(1.0f / 60.0f);
    Time::Reset();
    World world;
    for (int i = 0; i < state.range(0); ++i) {
        Node* n = Node::Create("N");
        Tween::MoveX(n, 10.0f, 1.0f).SetEase(Ease::OutQuad).SetLoopPingPong().Start();
    }
    world.Step();
    const long before = allocations.load();
    for (auto _ : state) world.Step();
    Report(state, allocations.load() - before);
    Time::SetFixedDelta(0.0f);
}
BENCHMARK(BM_NodeMovesPerFrame)->Arg(10000)->Unit(benchmark::kMicrosecond);

class Host : public Component {};

Routine EveryFrame(int* counter) {
    for (;;) {
        ++*counter;
        co_await NextFrame();
    }
}
Routine EveryFewSeconds(int* counter) {
    for (;;) {
        ++*counter;
        co_await Seconds(0.05);
    }
}

// Half the routines wait a frame, half wait game seconds.
void BM_RoutinesPerFrame(benchmark::State& state) {
    Time::SetFixedDelta(1.0f / 60.0f);
    Time::Reset();
    World world;
    int counter = 0;
    for (int i = 0; i < state.range(0); ++i) {
        auto* host = Node::Create("Host")->AddComponent<Host>();
        world.Step();  // awake
        host->StartRoutine(i % 2 ? EveryFrame(&counter) : EveryFewSeconds(&counter));
    }
    world.Step();
    const long before = allocations.load();
    for (auto _ : state) world.Step();
    Report(state, allocations.load() - before);
    benchmark::DoNotOptimize(counter);
    Time::SetFixedDelta(0.0f);
}
BENCHMARK(BM_RoutinesPerFrame)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
