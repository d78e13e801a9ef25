/*
 * Tests BackgroundWorker, whose DoWork runs a function off the main thread and hands a Result to a
 * completion callback during a later World::Step, with a loading indicator and a touch blocker
 * shown on request. The fixture builds the worker's node with those two children under a canvas,
 * and tests that need time to pass step the world by hand. Several work functions wait on a
 * promise, so that the state during the work can be examined before it is released. The last tests
 * call ShowLoadingScreen and HideLoadingScreen directly, without any work, to check the fade.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/platform/Application.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "framework/input/TouchEventArgs.h"
#include "framework/input/TouchInputManager.h"
#include "framework/threading/BackgroundWorker.h"

using Wendor::BackgroundWorker;

namespace {

// A worker node with its two children, stepped 0.1 s a frame.
class BackgroundWorkerFixture : public ::testing::Test {
public:
    void SetUp() override {
        engine::Time::SetFixedDelta(0.1f);
        engine::Time::Reset();
        engine::Node* canvas = engine::Node::Create("Canvas");
        canvas->AddComponent<engine::Canvas>();
        engine::Node* n = engine::Node::Create("BackgroundWorker", canvas);
        // Kept inactive until the children and the worker are in place, so the worker does not
        // become active before Indicator and TouchBlocker exist.
        n->SetActive(false);
        engine::Node::Create("Indicator", n)->AddComponent<engine::Image>();
        engine::Node::Create("TouchBlocker", n)->AddComponent<engine::Image>();
        worker = n->AddComponent<BackgroundWorker>();
        n->SetActive(true);
        indicator = worker->GetIndicator()->node();
        blocker = worker->GetTouchBlocker()->node();
        // Both children start hidden, so a later activeSelf() of true can only come from the
        // worker.
        indicator->SetActive(false);
        blocker->SetActive(false);
    }
    // The fixed delta is static and would otherwise stay at 0.1 for the next test in the process.
    void TearDown() override { engine::Time::SetFixedDelta(0.0f); }

    // Steps frames until done() (each frame gives the pool a moment); false after many frames.
    template <class F>
    bool StepUntil(F done) {
        // done() is asked before each frame, so a condition that already holds costs no step. The
        // limit counts frames and not time, so work that sleeps can outlast it.
        for (int i = 0; i < 5000 && !done(); ++i) {
            world.Step();
            std::this_thread::yield();
        }
        return done();
    }
    float IndicatorAlpha() { return worker->GetIndicatorVisibility()->GetAlpha(); }

    engine::World world;
    // Not owned here. After a test destroys the worker's node, this pointer and the two below must
    // not be used.
    BackgroundWorker* worker = nullptr;
    engine::Node* indicator = nullptr;
    engine::Node* blocker = nullptr;
};

using BackgroundWorkerThreaded = BackgroundWorkerFixture;
using BackgroundWorkerTest = BackgroundWorkerFixture;

}  // namespace

TEST_F(BackgroundWorkerThreaded, ResultComesBackOnTheMainThreadAfterTheWorkEnded) {
    const auto mainThread = std::this_thread::get_id();
    std::promise<void> release;
    // A shared_future can be copied along with the work lambda, which a plain future, being
    // move-only, could not.
    auto released = release.get_future().share();
    // Atomic because the work's thread writes it and the main thread reads it. It starts as true,
    // so work that never ran would fail the check.
    std::atomic<bool> workOnMain{true};
    bool completeOnMain = false, blockerDuringWork = false, indicatorDuringWork = false;
    int calls = 0, value = 0;
    worker->DoWork<int>(
        true, true,
        [&, released] {
            workOnMain = std::this_thread::get_id() == mainThread;
            released.wait();
            return 42;
        },
        [&](const BackgroundWorker::Result<int>& r) {
            ++calls;
            completeOnMain = std::this_thread::get_id() == mainThread;
            EXPECT_FALSE(r.exception);
            value = r.returnValue;
            EXPECT_FALSE(blocker->activeSelf()) << "hidden before onComplete";
        });
    // The work is still held by the promise and no frame has been stepped, so DoWork itself must
    // have shown both nodes.
    blockerDuringWork = blocker->activeSelf();
    indicatorDuringWork = indicator->activeSelf();
    for (int i = 0; i < 5; ++i) world.Step();
    EXPECT_EQ(calls, 0) << "nothing is reported before the work returns";
    release.set_value();
    ASSERT_TRUE(StepUntil([&] { return calls > 0; }));
    // Extra frames after the first report, to catch a second one.
    for (int i = 0; i < 3; ++i) world.Step();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(value, 42);
    EXPECT_FALSE(workOnMain.load());
    EXPECT_TRUE(completeOnMain);
    EXPECT_TRUE(blockerDuringWork);
    EXPECT_TRUE(indicatorDuringWork);
    EXPECT_FALSE(indicator->activeSelf()) << "hidden at once, without a fade";
}

TEST_F(BackgroundWorkerThreaded, AnErrorIsLoggedAndHandedOverWithADefaultValue) {
    // The sink can be called from whichever thread logs, so lines is only touched under this lock.
    std::mutex linesLock;
    std::vector<std::string> lines;
    engine::Log::ScopedSink sink([&](engine::LogLevel, std::string_view line) {
        std::lock_guard g(linesLock);
        lines.emplace_back(line);
    });
    bool done = false;
    std::string message;
    // Starts at -1 so that the 0 expected below proves the result carried a default int.
    int value = -1;
    worker->DoWork<int>(
        false, true, []() -> int { throw std::runtime_error("disk full"); },
        [&](const BackgroundWorker::Result<int>& r) {
            done = true;
            value = r.returnValue;
            // Rethrowing is the way to read the message out of an exception_ptr. The pointer must
            // not be null here.
            try {
                std::rethrow_exception(r.exception);
            } catch (const std::runtime_error& e) {
                message = e.what();
            }
        });
    ASSERT_TRUE(StepUntil([&] { return done; }));
    EXPECT_EQ(message, "disk full");
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(blocker->activeSelf());
    if (engine::Application::isDebugBuild) {
        std::lock_guard g(linesLock);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("Unhandled exception in BackgroundWorker -> :disk full"),
                  std::string::npos)
            << lines[0];
    }
}

TEST_F(BackgroundWorkerThreaded, ManyJobsEachReportOnce) {
    constexpr int JOBS = 20;
    std::vector<int> seen;
    for (int i = 0; i < JOBS; ++i)
        worker->DoWork<int>(
            true, false, [i] { return i * i; },
            [&](const BackgroundWorker::Result<int>& r) { seen.push_back(r.returnValue); });
    ASSERT_TRUE(StepUntil([&] { return seen.size() == JOBS; }));
    // Only the set of results matters in this test. The squares grow with i, so after sorting
    // seen[3] must be 9, and a result that came twice in place of another would break the match.
    std::sort(seen.begin(), seen.end());
    for (int i = 0; i < JOBS; ++i) EXPECT_EQ(seen[i], i * i);
}

TEST_F(BackgroundWorkerThreaded, ADestroyedWorkerDropsTheResult) {
    std::promise<void> release;
    auto released = release.get_future().share();
    std::atomic<bool> finished{false};
    bool called = false;
    worker->DoWork<int>(
        true, true,
        [released, &finished] {
            released.wait();
            finished = true;
            return 1;
        },
        [&](const BackgroundWorker::Result<int>&) { called = true; });
    // The work is still waiting for the promise here. If destroying the worker waited for running
    // work, this call would never return, since the release comes after it.
    world.DestroyImmediate(worker->node());
    release.set_value();
    while (!finished) std::this_thread::yield();
    // Frames in which a late result could still be delivered. The loop above has already seen
    // finished, so the work is past its last use of the test's locals.
    for (int i = 0; i < 3; ++i) world.Step();
    EXPECT_FALSE(called);
    EXPECT_EQ(BackgroundWorker::instance, nullptr);
}

TEST_F(BackgroundWorkerThreaded, WorksRunOneAtATimeInTheOrderGiven) {
    // The first work waits a while for the second to start; on one queue it never does. Storage
    // operations rely on this, not only on the touch blocker.
    std::mutex lock;
    std::condition_variable changed;
    bool secondStarted = false;
    std::atomic<int> running{0}, mostAtOnce{0};
    // Keeps the highest number of works seen running at once, without a lock. The first work makes
    // running 1 and raises mostAtOnce from 0 to 1; a second one starting meanwhile would get 2 and
    // raise it to 2. When the exchange fails, seen is reloaded, and the loop ends if another
    // thread has stored as much or more.
    auto enter = [&] {
        const int now = ++running;
        int seen = mostAtOnce.load();
        while (now > seen && !mostAtOnce.compare_exchange_weak(seen, now)) {
        }
    };
    std::vector<int> finished;
    bool firstSawTheSecond = true;
    worker->DoWork<bool>(
        false, false,
        [&] {
            enter();
            std::unique_lock l(lock);
            // The wait gives up the lock while it sleeps and returns the predicate's last value,
            // so false means that 300 ms passed without another work starting.
            const bool saw =
                changed.wait_for(l, std::chrono::milliseconds(300), [&] { return secondStarted; });
            --running;
            return saw;
        },
        [&](const BackgroundWorker::Result<bool>& r) {
            firstSawTheSecond = r.returnValue;
            finished.push_back(1);
        });
    for (int i = 2; i <= 6; ++i)
        worker->DoWork<bool>(
            false, false,
            [&] {
                enter();
                {
                    std::lock_guard g(lock);
                    secondStarted = true;
                }
                // Notified after the inner scope has released the lock, so a woken waiter can take
                // it at once.
                changed.notify_all();
                --running;
                return true;
            },
            [&, i](const BackgroundWorker::Result<bool>&) { finished.push_back(i); });
    // The first work's wait for a sign outlasts StepUntil's frames: step until a deadline.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (finished.size() < 6 && std::chrono::steady_clock::now() < deadline) {
        world.Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(finished.size(), 6u);
    EXPECT_FALSE(firstSawTheSecond);
    EXPECT_EQ(mostAtOnce.load(), 1);
    EXPECT_EQ(finished, (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

TEST_F(BackgroundWorkerThreaded, TheTouchBlockerStopsWorldTouchesWhileTheWorkRuns) {
    auto* input =
        engine::Node::Create("TouchInputManager")->AddComponent<Wendor::TouchInputManager>();
    int touches = 0;
    input->OnTouched.Add([&](Wendor::TouchEventArgs&) { ++touches; });
    // Down and up are each followed by a frame of their own, so the input manager sees them as
    // separate steps.
    auto tap = [&] {
        engine::Input::InjectTouch(0, {10, 10}, engine::TouchAction::Down);
        world.Step();
        engine::Input::InjectTouch(0, {10, 10}, engine::TouchAction::Up);
        world.Step();
    };
    for (const bool blockTouch : {true, false}) {
        std::promise<void> release;
        auto released = release.get_future().share();
        bool done = false;
        touches = 0;
        worker->DoWork<int>(
            false, blockTouch,
            [released] {
                released.wait();
                return 0;
            },
            [&](const BackgroundWorker::Result<int>&) { done = true; });
        // The work is held by the promise, so this tap falls while the blocker is in the state
        // DoWork was asked for.
        tap();
        EXPECT_EQ(touches > 0, !blockTouch) << "blockTouch " << blockTouch;
        release.set_value();
        ASSERT_TRUE(StepUntil([&] { return done; }));
        // Counting starts again, so that only the tap after the result can satisfy the check
        // below.
        touches = 0;
        tap();
        EXPECT_GT(touches, 0) << "touches come back with the result";
    }
}

TEST_F(BackgroundWorkerTest, ShowFadesTheIndicatorInAndHideFadesItOut) {
    worker->ShowLoadingScreen(true, false, true);
    EXPECT_TRUE(indicator->activeSelf());
    EXPECT_FALSE(blocker->activeSelf());
    EXPECT_EQ(IndicatorAlpha(), 0.0f) << "starts transparent";
    // Six frames of 0.1 s, so the fade-in has to be over within 0.6 s.
    for (int i = 0; i < 6; ++i) world.Step();
    EXPECT_FLOAT_EQ(IndicatorAlpha(), 1.0f);

    worker->HideLoadingScreen(true);
    world.Step();
    world.Step();
    EXPECT_TRUE(indicator->activeSelf()) << "still fading out";
    EXPECT_LT(IndicatorAlpha(), 1.0f);
    // Eight frames after the hide, 0.8 s in all, the indicator must be gone.
    for (int i = 0; i < 6; ++i) world.Step();
    EXPECT_FALSE(indicator->activeSelf());
}

TEST_F(BackgroundWorkerTest, ShowWithoutAnimationIsOpaqueAtOnce) {
    worker->ShowLoadingScreen(true, true, false);
    EXPECT_FLOAT_EQ(IndicatorAlpha(), 1.0f);
    EXPECT_TRUE(blocker->activeSelf());
    // Show sets both nodes to the flags it is given, so false hides what the call before had
    // shown.
    worker->ShowLoadingScreen(false, false, false);
    EXPECT_FALSE(indicator->activeSelf()) << "exactly when asked for";
    EXPECT_FALSE(blocker->activeSelf());
}

TEST_F(BackgroundWorkerTest, HideWhenTheIndicatorIsNotActiveOnlyDropsTheBlocker) {
    worker->ShowLoadingScreen(false, true, true);
    ASSERT_TRUE(blocker->activeSelf());
    worker->HideLoadingScreen();
    EXPECT_FALSE(blocker->activeSelf());
    EXPECT_FALSE(indicator->activeSelf());
    // With the indicator inactive there is nothing to fade, so no fade may be left running.
    EXPECT_FALSE(worker->GetIndicatorVisibility()->IsFading());
}
