/*
 * Runs background jobs on real threads and checks when and where their ends are reported. Execute
 * calls OnPreExecute on the main thread and starts DoInBackground on a worker, which here blocks
 * until a test releases or cancels it. The hooks for the end run on the main thread during a later
 * world.Step(). Tests therefore wait for IsDone first and then step a frame before reading the
 * events. The event list belongs to the main thread alone, while what workers record is atomic or
 * guarded by the mutex.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/World.h"
#include "framework/threading/AsyncBehaviour.h"

using namespace engine;
using Wendor::AsyncBehaviour;

namespace {

// Each job waits until the test lets jobs go (or, with untilCancelled, until it finds itself
// cancelled when woken).
class Job : public AsyncBehaviour {
public:
    void Release() {
        {
            // The flag changes under the mutex, so a worker can't miss the wake-up between its
            // check and its wait. It is never reset: jobs started later run straight through.
            std::lock_guard g(m);
            go = true;
        }
        cv.notify_all();
    }
    // Changes nothing; it only makes the waiting jobs check their condition again.
    void Poke() {
        { std::lock_guard g(m); }
        cv.notify_all();
    }
    std::vector<bool> CancelledOnReturn() {
        std::lock_guard g(m);
        return cancelledOnReturn;
    }
    void Cancel(bool abortThread) override {
        // The base call comes first, so that a woken job already finds itself cancelled. Notifying
        // before it could send the job back to sleep for good.
        AsyncBehaviour::Cancel(abortThread);
        { std::lock_guard g(m); }  // a waiting job is either before its check or woken now
        cv.notify_all();
    }
    // Counts finished job bodies, including those of superseded jobs. It says nothing about
    // whether an end was reported.
    void WaitReturned(int n) const {
        while (returned.load() < n) std::this_thread::yield();
    }

    bool untilCancelled = false;
    bool fail = false;
    std::atomic<int>* exits = nullptr;  // outlives the component
    std::atomic<int> returned{0};
    std::vector<std::string> events;  // main thread
    bool endsOnMainThread = true;
    std::thread::id mainThread = std::this_thread::get_id();

protected:
    void OnPreExecute() override { Note("pre"); }
    void DoInBackground() override {
        {
            std::unique_lock l(m);
            // IsCancelled answers for the job of the calling thread, so two jobs waiting here
            // together can get different answers.
            cv.wait(l, [&] { return go || (untilCancelled && IsCancelled()); });
            cancelledOnReturn.push_back(IsCancelled());
        }
        ++returned;
        if (exits) ++*exits;
        if (fail) throw std::runtime_error("disk on fire");
    }
    void OnPostExecute() override { Note("post"); }
    void OnCancelled() override { Note("cancelled"); }
    void OnFinished() override { Note("finished"); }

private:
    void Note(const char* what) {
        events.emplace_back(what);
        // Once false it stays false, so a single hook on a wrong thread shows at the end of the
        // test.
        endsOnMainThread &= std::this_thread::get_id() == mainThread;
    }
    std::mutex m;
    std::condition_variable cv;
    bool go = false;
    std::vector<bool> cancelledOnReturn;
};

class AsyncBehaviourThreaded : public ::testing::Test {
public:
    void SetUp() override { job = Node::Create("Worker")->AddComponent<Job>(); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Step();
    }
    World world;
    Job* job = nullptr;
};

using Events = std::vector<std::string>;

}  // namespace

TEST_F(AsyncBehaviourThreaded, TheEndIsReportedOnceOnTheMainThreadAfterTheJobReturned) {
    Frames(1);
    job->Execute();
    EXPECT_TRUE(job->IsExecuting());
    Frames(3);
    EXPECT_EQ(job->events, (Events{"pre"}));  // still running: nothing reported
    job->Release();
    while (!job->IsDone()) std::this_thread::yield();
    EXPECT_FALSE(job->IsExecuting());
    Frames(1);
    EXPECT_EQ(job->events, (Events{"pre", "post", "finished"}));
    Frames(3);
    EXPECT_EQ(job->events.size(), 3u);
    EXPECT_TRUE(job->endsOnMainThread);
}

TEST_F(AsyncBehaviourThreaded, ExecuteTwiceReportsOnlyTheSecondJobOnceWhenItReturns) {
    job->untilCancelled = true;
    Frames(1);
    job->Execute();
    job->Execute();  // the first job is still waiting
    job->Poke();     // wake both: only the superseded one finds itself cancelled
    // Without this wait, the missing report below could just mean that the first job was still
    // running.
    job->WaitReturned(1);
    Frames(3);
    EXPECT_EQ(job->events, (Events{"pre", "pre"}));  // the superseded job's end is not reported
    EXPECT_EQ(job->CancelledOnReturn(), (std::vector<bool>{true}));
    EXPECT_TRUE(job->IsExecuting());
    job->Release();
    while (!job->IsDone()) std::this_thread::yield();
    Frames(3);
    EXPECT_EQ(job->events, (Events{"pre", "pre", "post", "finished"}));
    EXPECT_EQ(job->CancelledOnReturn(), (std::vector<bool>{true, false}));
}

TEST_F(AsyncBehaviourThreaded, CancelDuringAJobReportsCancelledThenFinished) {
    job->untilCancelled = true;
    Frames(1);
    job->Execute();
    Frames(2);
    // IsExecuting turns false within the call, but the cancelled and finished hooks still wait for
    // the thread to return and for a frame.
    job->Cancel(false);
    EXPECT_TRUE(job->IsCancelled());
    EXPECT_FALSE(job->IsExecuting());
    while (!job->IsDone()) std::this_thread::yield();
    Frames(1);
    EXPECT_EQ(job->events, (Events{"pre", "cancelled", "finished"}));
    EXPECT_TRUE(job->endsOnMainThread);
    // The next job starts clean.
    job->untilCancelled = false;
    // Released before it starts, so the second job never blocks. Both plain flags change while no
    // worker is running.
    job->Release();
    job->Execute();
    while (!job->IsDone()) std::this_thread::yield();
    Frames(1);
    EXPECT_EQ(job->events, (Events{"pre", "cancelled", "finished", "pre", "post", "finished"}));
}

TEST_F(AsyncBehaviourThreaded, AnErrorInTheJobEndsItLikeAReturn) {
    job->fail = true;
    job->Release();
    Frames(1);
    job->Execute();
    while (!job->IsDone()) std::this_thread::yield();
    Frames(1);
    // The exception stays in the worker: no frame throws it, and the end counts as a normal one,
    // not as a cancel.
    EXPECT_EQ(job->events, (Events{"pre", "post", "finished"}));
}

TEST_F(AsyncBehaviourThreaded, DestroyingTheComponentCancelsAndJoinsItsJobs) {
    // Kept outside the component, whose own counter is gone by the time of the check.
    std::atomic<int> exits{0};
    job->untilCancelled = true;
    job->exits = &exits;
    Frames(1);
    job->Execute();
    job->Execute();
    // Neither job is ever released, so without the cancel the join would wait forever.
    world.DestroyImmediate(job->node());  // cancels both (through the override) and joins them
    EXPECT_EQ(exits.load(), 2);
}
