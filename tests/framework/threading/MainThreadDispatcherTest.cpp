/*
 * Checks how MainThreadDispatcher carries work from other threads to the thread that calls
 * World::Step. The tests queue lambdas with RunOnMainThread or Post, step the world by hand and
 * then look at what ran, in which order and on which thread. The fixture makes the component in
 * code, while the last test loads it from a scene file and reaches it through the static instance,
 * also after its node is destroyed. The vectors that record the runs have no lock, so they rely on
 * the actions running inside Step.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "engine/assets/ContentRoots.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/World.h"
#include "framework/threading/MainThreadDispatcher.h"

using namespace engine;
using Wendor::MainThreadDispatcher;

namespace {
class MainThreadDispatcherThreaded : public ::testing::Test {
public:
    void SetUp() override {
        dispatcher = Node::Create("Dispatcher")->AddComponent<MainThreadDispatcher>();
    }
    World world;
    MainThreadDispatcher* dispatcher = nullptr;
};
}  // namespace

TEST_F(MainThreadDispatcherThreaded, ActionsFromManyThreadsRunOnTheMainThreadInEachProducersOrder) {
    constexpr int PRODUCERS = 8, EACH = 500;
    const auto mainThread = std::this_thread::get_id();
    std::vector<std::pair<int, int>> ran;  // main thread only
    bool allOnMain = true;
    // Holds the producers in a yield loop until all threads exist, so that their queueing
    // overlaps.
    std::atomic<bool> go{false};
    std::vector<std::thread> producers;
    for (int p = 0; p < PRODUCERS; ++p)
        producers.emplace_back([&, p] {
            while (!go) std::this_thread::yield();
            for (int i = 0; i < EACH; ++i)
                dispatcher->RunOnMainThread([&, p, i] {
                    // p and i are captured by value, because the action runs after the producer's
                    // loop has moved on.
                    ran.emplace_back(p, i);
                    allOnMain &= std::this_thread::get_id() == mainThread;
                });
        });
    go = true;
    int frames = 0;
    // A lost action shows up as a hang here, since the loop ends only at 4000 entries.
    while (ran.size() < PRODUCERS * EACH) {  // frames run while the producers are queueing
        world.Step();
        ++frames;
    }
    for (auto& t : producers) t.join();
    // One more frame after the join would expose an action that runs twice, as the size must still
    // be exactly 4000.
    world.Step();
    ASSERT_EQ(ran.size(), static_cast<size_t>(PRODUCERS * EACH));
    // next[p] is the index expected next from producer p. Producers may interleave: (0,0), (1,0),
    // (0,1) passes, but (0,1) before (0,0) fails.
    std::vector<int> next(PRODUCERS, 0);
    for (auto [p, i] : ran) {
        EXPECT_EQ(i, next[p]) << "producer " << p;
        next[p] = i + 1;
    }
    EXPECT_TRUE(allOnMain);
    EXPECT_GE(frames, 1);
}

TEST_F(MainThreadDispatcherThreaded, AnActionQueuedByAnActionWaitsForTheNextFrame) {
    std::vector<int> ran;
    dispatcher->RunOnMainThread([&] {
        ran.push_back(1);
        dispatcher->RunOnMainThread([&] { ran.push_back(2); });
    });
    world.Step();
    EXPECT_EQ(ran, (std::vector<int>{1}));
    world.Step();
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    world.Step();
    EXPECT_EQ(ran.size(), 2u);
}

TEST_F(MainThreadDispatcherThreaded, ActionsAfterAFailingOneRunInTheNextFrame) {
    std::vector<int> ran;
    dispatcher->RunOnMainThread([&] { ran.push_back(1); });
    dispatcher->RunOnMainThread([] { throw std::runtime_error("bad action"); });
    dispatcher->RunOnMainThread([&] { ran.push_back(3); });
    // The exception leaves Step, and action 3 stays queued ahead of action 4, which is added
    // afterwards.
    EXPECT_THROW(world.Step(), std::runtime_error);
    EXPECT_EQ(ran, (std::vector<int>{1}));
    dispatcher->RunOnMainThread([&] { ran.push_back(4); });
    world.Step();
    EXPECT_EQ(ran, (std::vector<int>{1, 3, 4}));
}

TEST(MainThreadDispatcherSceneThreaded,
     IsAuthoredInASceneAndReachedFromAnyThreadThroughItsInstance) {
    testsupport::TempDir content;
    std::filesystem::create_directories(content.path() / "scenes");
    // The temporary stream is destroyed at the end of this statement, which closes the file before
    // the loader reads it.
    std::ofstream(content.path() / "scenes" / "Main.json")
        << R"({"nodes": [{"name": "App", "components": [{"type": "MainThreadDispatcher"}]}]})";
    engine::ContentRoots::SetRoots({content.path()});
    World world;
    const auto roots = engine::SceneLoader::Load("scenes/Main");
    engine::ContentRoots::SetRoots({});
    ASSERT_EQ(roots.size(), 1u);
    auto* dispatcher = roots[0]->GetComponent<MainThreadDispatcher>();
    ASSERT_NE(dispatcher, nullptr);
    EXPECT_EQ(MainThreadDispatcher::instance.load(), dispatcher);

    const auto mainThread = std::this_thread::get_id();
    std::vector<std::thread::id> ranOn;
    std::thread producer([&] {
        MainThreadDispatcher::instance.load()->RunOnMainThread(
            [&] { ranOn.push_back(std::this_thread::get_id()); });
        EXPECT_TRUE(
            MainThreadDispatcher::Post([&] { ranOn.push_back(std::this_thread::get_id()); }));
    });
    // Joined before the step, so both actions are already queued and one frame must run them.
    producer.join();
    world.Step();
    EXPECT_EQ(ranOn, (std::vector<std::thread::id>{mainThread, mainThread}));

    world.DestroyImmediate(roots[0]);
    EXPECT_EQ(MainThreadDispatcher::instance.load(), nullptr);
    std::thread late(
        [] { EXPECT_FALSE(MainThreadDispatcher::Post([] {})) << "dropped, no crash"; });
    late.join();
}
