// SendMessage must not allocate: the temporary lists come from pools. The replaced operator new
// counts allocations during the measured sends; any is an error.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/World.h"
#include "framework/messages/MessageSystem.h"

#include "AllocationCounter.h"

using benchcount::allocations;

using namespace engine;
using Wendor::IMessageHandler;
using Wendor::MessageSystem;

namespace {

// Sends a ping through small node trees and turns any heap allocation during the timed sends into
// a benchmark error. The downward and upward cases keep the same order: build the tree, step the
// world once, send once untimed, read the shared allocation counter, run the timed loop, then
// compare. Set-up work has to stay ahead of that first reading, or it would count as an allocation
// by the sends.
class IPing : public virtual IMessageHandler {
public:
    virtual void Ping(int n) = 0;
};
class Pinged : public Component, public IPing {
public:
    void Ping(int n) override { total += n; }
    long total = 0;
};
// Doesn't implement IPing, so a send has to pass over it while collecting handlers.
class Bystander : public Component {};

// A node with five components (three handlers) and, with children, two levels below it.
void Send(benchmark::State& state, bool children) {
    World world;
    Node* root = Node::Create("Root");
    for (Node* n : {root, Node::Create("A", root), Node::Create("B", root)}) {
        n->AddComponent<Pinged>();
        n->AddComponent<Bystander>();
        n->AddComponent<Pinged>();
        n->AddComponent<Bystander>();
        n->AddComponent<Pinged>();
    }
    world.Step();
    auto message = [](IPing& h) { h.Ping(1); };
    MessageSystem::SendMessage<IPing>(root, message, children);  // the pools' first lists
    const long before = allocations.load();
    for (auto _ : state) benchmark::DoNotOptimize(MessageSystem::SendMessage<IPing>(root, message, children));
    const long allocs = allocations.load() - before;
    state.counters["allocs_per_send"] =
        benchmark::Counter(static_cast<double>(allocs) / static_cast<double>(state.iterations()));
    // Tests the raw count, not the average: one allocation in 1000 sends shows as only 0.001 per
    // send but still fails the run.
    if (allocs != 0) state.SkipWithError("SendMessage allocated");
}

void BM_SendMessage(benchmark::State& state) { Send(state, false); }
void BM_SendMessageWithChildren(benchmark::State& state) { Send(state, true); }
BENCHMARK(BM_SendMessage);
BENCHMARK(BM_SendMessageWithChildren);

void BM_SendMessageUpwards(benchmark::State& state) {
    World world;
    Node* n = Node::Create("Top");
    // Each pass puts a handler on the current node, then moves to a new child. The send therefore
    // starts at the fifth "Down", which has no handler, with five handlers above it: "Top" and the
    // first four "Down" nodes.
    for (int i = 0; i < 5; ++i) {
        n->AddComponent<Pinged>();
        n = Node::Create("Down", n);
    }
    world.Step();
    auto message = [](IPing& h) { h.Ping(1); };
    // Untimed, so lists the pools create on first use stay out of the count.
    MessageSystem::SendMessageUpwards<IPing>(n, message);
    const long before = allocations.load();
    for (auto _ : state) benchmark::DoNotOptimize(MessageSystem::SendMessageUpwards<IPing>(n, message));
    const long allocs = allocations.load() - before;
    state.counters["allocs_per_send"] =
        benchmark::Counter(static_cast<double>(allocs) / static_cast<double>(state.iterations()));
    if (allocs != 0) state.SkipWithError("SendMessageUpwards allocated");
}
BENCHMARK(BM_SendMessageUpwards);

}  // namespace

BENCHMARK_MAIN();
