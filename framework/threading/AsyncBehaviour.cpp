/*
 * Runs a subclass's job on its own thread and reports its end from the per-frame Update. The two
 * threads share the done and cancelled flags under lock, and a rising job number tells the newest
 * job from those it replaced. Thread handles belong to the main thread, which joins them in
 * Update, in Execute or on destruction.
 */
#include "framework/threading/AsyncBehaviour.h"

#include <exception>
#include <string>

#include "framework/logging/Logger.h"

namespace Wendor {
namespace {
// The job a job thread runs, so IsCancelled can tell a superseded job that it is cancelled.
thread_local const AsyncBehaviour* jobOwner = nullptr;
thread_local uint64_t jobNumber = 0;
}  // namespace

AsyncBehaviour::~AsyncBehaviour() { JoinAll(); }

void AsyncBehaviour::Execute() {
    JoinReturned();
    uint64_t job;
    {
        std::lock_guard guard(lock);
        m_IsDone = false;
        m_IsCancelled = false;
        // The number rises in the same locked step that clears the flags, so an older job that
        // returns later fails the comparison in RunJob and cannot mark the new one done.
        job = ++currentJob;
    }
    m_isDoneEventTriggered = false;
    OnPreExecute();
    // Assigning to a std::thread that is still joinable ends the program, so the old handle is
    // moved away first, together with its returned flag.
    if (m_Thread.joinable()) retired.push_back({std::move(m_Thread), std::move(currentReturned)});
    currentReturned = std::make_shared<std::atomic<bool>>(false);
    m_Thread = std::thread(&AsyncBehaviour::RunJob, this, job, currentReturned);
}

void AsyncBehaviour::RunJob(uint64_t job, std::shared_ptr<std::atomic<bool>> returned) {
    jobOwner = this;
    jobNumber = job;
    try {
        DoInBackground();
    } catch (const std::exception& e) {
        Logger::WriteError(std::string("AsyncBehaviour -> error in the background job: ") + e.what());
    } catch (...) {
        Logger::WriteError("AsyncBehaviour -> unknown error in the background job");
    }
    {
        std::lock_guard guard(lock);
        if (job == currentJob) m_IsDone = true;
    }
    returned->store(true, std::memory_order_release);
}

void AsyncBehaviour::Cancel(bool /*abortThread: cooperative, see the header*/) { SetIsCancelled(true); }

bool AsyncBehaviour::IsDone() const {
    std::lock_guard guard(lock);
    return m_IsDone;
}

bool AsyncBehaviour::IsCancelled() const {
    std::lock_guard guard(lock);
    if (jobOwner == this && jobNumber != currentJob) return true;  // a superseded job asking
    return m_IsCancelled;
}

bool AsyncBehaviour::IsExecuting() const {
    std::lock_guard guard(lock);
    return m_Thread.joinable() && !m_IsDone && !m_IsCancelled;
}

void AsyncBehaviour::SetIsDone(bool value) {
    std::lock_guard guard(lock);
    m_IsDone = value;
}

void AsyncBehaviour::SetIsCancelled(bool value) {
    std::lock_guard guard(lock);
    m_IsCancelled = value;
}

void AsyncBehaviour::Update() {
    JoinReturned();
    if (m_isDoneEventTriggered) return;
    bool cancelled;
    {
        std::lock_guard guard(lock);
        if (!m_IsDone) return;
        cancelled = m_IsCancelled;
    }
    // Set before the callbacks: one of them may call Execute, which clears the flag for the new
    // job, and setting it afterwards would swallow that job's end.
    m_isDoneEventTriggered = true;
    if (m_Thread.joinable()) m_Thread.join();  // it has returned, or is just about to
    if (cancelled) OnCancelled();
    else OnPostExecute();
    OnFinished();
}

void AsyncBehaviour::OnDestroy() { JoinAll(); }

void AsyncBehaviour::JoinAll() {
    // With no threads left nothing is cancelled, so the destructor's call after OnDestroy has no
    // effect. From the destructor, Cancel resolves to this class's own version.
    if (m_Thread.joinable() || !retired.empty()) Cancel(false);
    if (m_Thread.joinable()) m_Thread.join();
    for (Retired& r : retired) r.thread.join();
    retired.clear();
}

void AsyncBehaviour::JoinReturned() {
    std::erase_if(retired, [](Retired& r) {
        if (!r.returned->load(std::memory_order_acquire)) return false;
        r.thread.join();
        return true;
    });
}

}  // namespace Wendor
