/*
 * Adds and removes handlers on Event and SharedEvent and checks who is called by the following
 * Invoke. Handlers are lambdas, removed by the returned handle, or bound methods, removed by
 * object and method. The last test raises on one thread while another keeps changing the list.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/core/Event.h"

using engine::Event;
using engine::EventHandle;
using engine::SharedEvent;

namespace {
struct Counter {
    int hits = 0;
    void Hit(int n) { hits += n; }
};
}  // namespace

TEST(Event, AddRemoveByHandleAndByBoundMethod) {
    Event<int> e;
    int sum = 0;
    const EventHandle h = e.Add([&sum](int v) { sum += v; });
    Counter a, b;
    e.Add(&a, &Counter::Hit);
    e.Add(&b, &Counter::Hit);
    e.Invoke(2);
    EXPECT_EQ(sum, 2);
    EXPECT_EQ(a.hits, 2);
    EXPECT_TRUE(e.Remove(&a, &Counter::Hit));
    EXPECT_FALSE(e.Remove(&a, &Counter::Hit));
    EXPECT_TRUE(e.Remove(h));
    EXPECT_FALSE(e.Remove(h));
    e.Invoke(3);
    EXPECT_EQ(sum, 2);
    EXPECT_EQ(a.hits, 2);
    // b stays subscribed through both raises, 2 + 3 = 5, so removing a's Hit did not take b's
    // entry with it.
    EXPECT_EQ(b.hits, 5);
    EXPECT_EQ(e.Count(), 1u);
}

TEST(Event, ChangesDuringARaiseApplyFromTheNextRaise) {
    Event<> e;
    std::vector<int> order;
    // Declared ahead of the first handler so its lambda can capture it by reference; the real
    // handle is stored before Invoke reads it.
    EventHandle second = 0;
    EventHandle first = e.Add([&] {
        order.push_back(1);
        e.Remove(first);   // itself
        e.Remove(second);  // one not yet called in this raise
        e.Add([&] { order.push_back(3); });
    });
    second = e.Add([&] { order.push_back(2); });
    e.Invoke();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    order.clear();
    e.Invoke();
    EXPECT_EQ(order, (std::vector<int>{3}));
}

TEST(EventThreaded, RaisingOnOneThreadWhileAnotherSubscribes) {
    SharedEvent<int> e;
    std::atomic<long> total{0};
    std::atomic<bool> stop{false};
    // Runs on the raising thread while this thread goes on, hence the atomic sum.
    e.Add([&total](int v) { total.fetch_add(v, std::memory_order_relaxed); });
    std::thread raiser([&] {
        while (!stop.load()) e.Invoke(1);
    });
    std::vector<EventHandle> handles;
    for (int i = 0; i < 500; ++i) handles.push_back(e.Add([](int) {}));
    for (EventHandle h : handles) EXPECT_TRUE(e.Remove(h));
    stop = true;
    raiser.join();
    EXPECT_EQ(e.Count(), 1u);
    EXPECT_GT(total.load(), 0);
}
