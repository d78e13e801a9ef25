// A shared event raised on one thread (the mixer's) while the main thread subscribes and
// unsubscribes. The raising thread must never wait for the writer's memory work: this program's
// operator new and delete can hold a writer inside every allocation and free while the test
// checks that a raise on another thread still completes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Event.h"

namespace {

thread_local bool heldInMemoryCalls = false;  // set on the writer thread under test
std::atomic<int> holds{0};                    // allocations or frees the writer was held in so far
std::atomic<int> released{0};                 // how many of them the test let go

void HoldHere() {
    heldInMemoryCalls = false;  // what the wait itself does is not held
    const int k = holds.fetch_add(1) + 1;
    while (released.load() < k) std::this_thread::yield();
    heldInMemoryCalls = true;
}

}  // namespace

void* operator new(std::size_t n) {
    if (heldInMemoryCalls) HoldHere();
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    if (p && heldInMemoryCalls) HoldHere();
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

using engine::EventHandle;
using engine::SharedEvent;

// Raises the event on its own thread when asked, and says when the raise has returned.
class Raiser {
public:
    explicit Raiser(SharedEvent<int>& e)
        : thread([this, &e] {
              while (!stop.load()) {
                  const int want = asked.load();
                  if (want > done.load()) {
                      e.Invoke(1);
                      done.store(want);
                  } else {
                      std::this_thread::yield();
                  }
              }
          }) {}
    ~Raiser() {
        stop = true;
        thread.join();
    }
    // True when a raise asked now returns within the time limit (generous: a free raise takes
    // microseconds; only a raise stuck behind the writer reaches it).
    bool RaiseCompletes() {
        const int want = asked.fetch_add(1) + 1;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (done.load() < want)
            if (std::chrono::steady_clock::now() > limit) return false;
        return true;
    }

private:
    std::atomic<bool> stop{false};
    std::atomic<int> asked{0}, done{0};
    std::thread thread;
};

TEST(SharedEventThreaded, ARaiseNeverWaitsWhileTheWriterAllocatesOrFrees) {
    SharedEvent<int> e;
    std::atomic<long> total{0};
    e.Add([&total](int v) { total.fetch_add(v); });
    Raiser raiser(e);
    ASSERT_TRUE(raiser.RaiseCompletes());

    holds = 0;
    released = 0;
    std::atomic<bool> writerDone{false};
    std::thread writer([&] {
        std::vector<EventHandle> handles;
        handles.reserve(64);
        heldInMemoryCalls = true;
        for (int i = 0; i < 16; ++i) handles.push_back(e.Add([](int) {}));
        for (EventHandle h : handles) e.Remove(h);
        heldInMemoryCalls = false;
        writerDone = true;
    });

    int checked = 0;
    bool blocked = false;
    while (!writerDone.load()) {
        if (holds.load() > released.load()) {
            if (!blocked) {
                blocked = !raiser.RaiseCompletes();
                ++checked;
            }
            released.store(holds.load());  // a blocked raise goes on once the writer does
        } else {
            std::this_thread::yield();
        }
    }
    writer.join();
    EXPECT_FALSE(blocked) << "a raise waited while the writer was inside malloc or free (check "
                          << checked << ")";
    EXPECT_GT(checked, 16) << "the writer allocated and freed while the raises were checked";
    EXPECT_EQ(e.Count(), 1u);
    EXPECT_TRUE(raiser.RaiseCompletes());
}

// A raise that is running keeps walking the list it started with, though the writer replaced it
// (and would free it) meanwhile; the next raise sees the new list.
TEST(SharedEventThreaded, ARunningRaiseKeepsItsListWhileTheWriterReplacesIt) {
    SharedEvent<int> e;
    std::atomic<bool> inFirst{false}, goOn{false};
    std::atomic<int> second{0}, third{0};
    const EventHandle first = e.Add([&](int) {
        inFirst = true;
        while (!goOn.load()) std::this_thread::yield();
    });
    const EventHandle secondHandle = e.Add([&](int v) { second += v; });
    std::thread raising([&] { e.Invoke(1); });
    while (!inFirst.load()) std::this_thread::yield();

    EXPECT_TRUE(e.Remove(secondHandle));
    e.Add([&](int v) { third += v; });
    EXPECT_TRUE(e.Remove(first));
    for (int i = 0; i < 8; ++i) e.Remove(e.Add([](int) {}));  // more lists retired meanwhile
    goOn = true;
    raising.join();
    EXPECT_EQ(second.load(), 1) << "the running raise walked the list it began with";
    EXPECT_EQ(third.load(), 0);

    e.Invoke(1);
    EXPECT_EQ(second.load(), 1);
    EXPECT_EQ(third.load(), 1);
}

}  // namespace
