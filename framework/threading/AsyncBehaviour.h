#pragma once
// A component whose subclass does one job on a thread of its own and hears of its end on the
// main thread:
//
//   Execute()        main thread: resets the flags, OnPreExecute(), starts DoInBackground() on a
//                    new thread; when it returns the job is done.
//   per frame        (Update) once the job is done: OnCancelled() if it was cancelled, else
//                    OnPostExecute(); then OnFinished(). Exactly once per job, on the main thread,
//                    in the first frame update after the job returned.
//   Cancel(abort)    marks the job cancelled; the job reads IsCancelled() and returns. Threads
//                    cannot be stopped safely from outside, so abortThread is cooperative too:
//                    the job still has to return before its end is reported.
//
// Execute while a job runs starts a new job; the old one is superseded: from then on its
// IsCancelled() reads true, its end is never reported, and its thread is joined once it returns
// (at the latest on destruction). So only the newest job's end is reported, once, when that job
// returns. An error escaping DoInBackground is logged and ends the job like a return.
//
// Destruction (OnDestroy, and the destructor as a fallback) cancels the job through the virtual
// Cancel (so a subclass can wake a waiting job) and joins every thread. A subclass whose job uses
// members of the subclass must make sure the job ends before those members go: that is what
// OnDestroy does; a subclass destroyed without ever waking must call JoinAll() in its destructor.
// Subclasses overriding Update or OnDestroy call the base version.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/Component.h"

namespace Wendor {

class AsyncBehaviour : public engine::Component {
public:
    ~AsyncBehaviour() override;

    virtual void Execute();
    virtual void Cancel(bool abortThread);

    bool IsDone() const;
    // True once cancelled, and, read on a superseded job's own thread, true for that job.
    bool IsCancelled() const;
    bool IsExecuting() const;  // a thread exists, not done, not cancelled (main thread)

protected:
    virtual void OnPreExecute() {}
    virtual void DoInBackground() = 0;
    virtual void OnPostExecute() {}
    virtual void OnCancelled() {}
    virtual void OnFinished() {}

    void Update() override;
    void OnDestroy() override;
    // Cancels and waits for every job thread of this component.
    void JoinAll();

    void SetIsDone(bool value);
    void SetIsCancelled(bool value);

    bool m_IsDone = false;        // guarded by lock
    bool m_IsCancelled = false;   // guarded by lock
    mutable std::mutex lock;
    std::thread m_Thread;         // the thread of the last job
    bool m_isDoneEventTriggered = false;  // main thread only

private:
    struct Retired {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> returned;
    };
    void RunJob(uint64_t job, std::shared_ptr<std::atomic<bool>> returned);
    void JoinReturned();

    uint64_t currentJob = 0;      // guarded by lock
    std::shared_ptr<std::atomic<bool>> currentReturned;
    std::vector<Retired> retired;  // superseded jobs' threads, joined once they return
};

}  // namespace Wendor
