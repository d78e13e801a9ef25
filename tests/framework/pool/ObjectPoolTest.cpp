/*
 * Exercises an object pool through the pointers it hands out, its three counters and its two
 * callbacks. One test follows elements through get, release and reuse; the other releases elements
 * that are already free and checks that neither the counters nor later gets are upset. The
 * callbacks write into locals declared before the pool, so those outlive it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/platform/Application.h"
#include "framework/pool/ObjectPool.h"

using Wendor::ObjectPool;

namespace {
struct Item {
    int value = 0;
};
}  // namespace

TEST(ObjectPool, CountsFollowGetAndReleaseAndFreeElementsAreReused) {
    std::vector<int> gets, releases;
    // The release callback notes the value before resetting it, so releases shows what the user
    // left behind while the next get sees 0.
    ObjectPool<Item> pool([&](Item& i) { gets.push_back(i.value); },
                          [&](Item& i) { releases.push_back(i.value); i.value = 0; });
    Item* a = pool.Get();
    Item* b = pool.Get();
    Item* c = pool.Get();
    a->value = 1;
    b->value = 2;
    c->value = 3;
    EXPECT_EQ(pool.countAll(), 3);
    EXPECT_EQ(pool.countActive(), 3);
    EXPECT_EQ(pool.countInactive(), 0);

    // The order matters below: c is released after b and so lies on top of the free stack.
    pool.Release(b);
    pool.Release(c);
    EXPECT_EQ(pool.countActive(), 1);
    EXPECT_EQ(pool.countInactive(), 2);
    EXPECT_EQ(releases, (std::vector<int>{2, 3}));

    EXPECT_EQ(pool.Get(), c);  // the last released comes back first
    EXPECT_EQ(pool.Get(), b);
    EXPECT_EQ(pool.countAll(), 3);
    Item* d = pool.Get();  // none free: a new one
    EXPECT_NE(d, a);
    EXPECT_NE(d, b);
    EXPECT_NE(d, c);
    EXPECT_EQ(pool.countAll(), 4);
    EXPECT_EQ(pool.countActive(), 4);
    // Without the reset in the release callback the fourth and fifth entries would be 3 and 2,
    // from c and b.
    EXPECT_EQ(gets, (std::vector<int>{0, 0, 0, 0, 0, 0}));  // every Get ran it; released ones were reset
}

TEST(ObjectPool, ReleasingAFreeElementAgainIsLoggedAndDoesNotHandItOutTwice) {
    std::vector<std::string> lines;
    engine::Log::ScopedSink sink([&](engine::LogLevel level, std::string_view line) {
        if (level == engine::LogLevel::Error) lines.emplace_back(line);
    });
    int releases = 0;
    ObjectPool<Item> pool(nullptr, [&](Item&) { ++releases; });
    Item* a = pool.Get();
    Item* b = pool.Get();
    pool.Release(a);
    pool.Release(a);  // on top of the free stack
    pool.Release(b);
    pool.Release(a);  // free, though no longer on top
    EXPECT_EQ(releases, 2);
    EXPECT_EQ(pool.countInactive(), 2);
    EXPECT_EQ(pool.countActive(), 0);
    Item* x = pool.Get();
    Item* y = pool.Get();
    // Had the refused releases stacked a again, two gets could return the same pointer.
    EXPECT_NE(x, y);
    EXPECT_EQ(pool.countAll(), 2);
    if constexpr (engine::Application::isDebugBuild) {
        ASSERT_EQ(lines.size(), 2u);
        for (const auto& l : lines)
            EXPECT_NE(l.find("Internal error. Trying to destroy object that is already released to pool."),
                      std::string::npos)
                << l;
    } else {
        EXPECT_TRUE(lines.empty());  // release builds write no log lines
    }
}
