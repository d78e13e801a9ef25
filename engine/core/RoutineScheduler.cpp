/*
 * Drives coroutine routines through the frames. Start runs a routine to its first wait, each wait
 * records its frame, epoch and target or condition on the promise, and the two Resume calls test
 * the innermost coroutine of each chain and step those that are ready. Finished children hand
 * control, and any error, back to their parents. Stopping only marks an entry; Collect erases it
 * once depth is back to 0, so a coroutine is not destroyed while it runs.
 */
#include "engine/core/RoutineScheduler.h"

#include <algorithm>
#include <exception>
#include <string>
#include <utility>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {
namespace {
uint64_t epochCounter = 1;

detail::RoutineCoroutine Leaf(detail::RoutineCoroutine top) {
    while (top.promise().child) top = top.promise().child;
    return top;
}

detail::RoutineCoroutine ParentOf(detail::RoutineCoroutine top, detail::RoutineCoroutine h) {
    while (top && top.promise().child != h) top = top.promise().child;
    return top;
}

std::string WhatOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
    }
    return "unknown error";
}

std::string OwnerPath(const Component* owner) {
    return owner && owner->node() ? owner->node()->Path() : std::string("?");
}
}  // namespace

// Awaitables ---------------------------------------------------------------------------------

void detail::StampWait(RoutinePromise& p, WaitKind kind) {
    p.wait = kind;
    p.frame = Time::frameCount();
    p.epoch = epochCounter;
}

void Seconds::await_suspend(detail::RoutineCoroutine h) const {
    detail::StampWait(h.promise(), detail::WaitKind::GameSeconds);
    h.promise().target = Time::time() + seconds;
}

void RealSeconds::await_suspend(detail::RoutineCoroutine h) const {
    detail::StampWait(h.promise(), detail::WaitKind::RealSeconds);
    h.promise().target = Time::realtimeSinceStartup() + seconds;
}

bool Routine::ChildAwaiter::await_ready() {
    if (!child.valid()) return true;
    child.coroutine().resume();  // a nested routine starts at once, like a call
    // A child that finished without waiting never suspends its parent, so await_suspend is skipped
    // and parent stays empty.
    return child.done();
}

void Routine::ChildAwaiter::await_suspend(detail::RoutineCoroutine p) {
    parent = p;
    detail::StampWait(p.promise(), detail::WaitKind::Child);
    p.promise().child = child.coroutine();
}

void Routine::ChildAwaiter::await_resume() {
    if (parent) {
        // Unlinked before any rethrow, since the child's frame goes away with this awaiter and
        // Leaf would follow a dead handle.
        parent.promise().child = {};
        parent.promise().wait = detail::WaitKind::None;
    }
    if (child.valid() && child.coroutine().promise().error)
        std::rethrow_exception(child.coroutine().promise().error);
}

// Scheduler ----------------------------------------------------------------------------------

RoutineScheduler::~RoutineScheduler() { Clear(); }

uint64_t RoutineScheduler::CurrentEpoch() { return epochCounter; }

uint64_t RoutineScheduler::Start(Component* owner, Routine routine) {
    if (!routine.valid() || routine.done()) return 0;
    auto e = std::make_unique<Entry>();
    e->id = nextId++;
    e->owner = owner;
    e->routine = std::move(routine);
    // Entries are held by pointer, so raw stays valid if the routine starts others and the vector
    // grows.
    Entry* raw = e.get();
    entries.push_back(std::move(e));
    Step(*raw);
    // Everything needed from the entry is copied out before Collect, which may free it.
    const uint64_t id = raw->id;
    const bool finished = raw->routine.done() || raw->stopped;
    // An error before the first wait is the caller's, as if the routine were a plain call.
    std::exception_ptr error =
        raw->routine.done() ? raw->routine.coroutine().promise().error : nullptr;
    Collect();
    if (error) std::rethrow_exception(error);
    return finished ? 0 : id;
}

void RoutineScheduler::Stop(uint64_t handle) {
    if (handle == 0) return;
    for (auto& e : entries)
        if (e->id == handle) e->stopped = true;
    Collect();
}

void RoutineScheduler::StopAllOf(const Component* owner) {
    bool any = false;
    for (auto& e : entries)
        if (e->owner == owner && !e->stopped) {
            e->stopped = true;
            any = true;
        }
    if (any) Collect();
}

bool RoutineScheduler::IsRunning(uint64_t handle) const {
    for (auto& e : entries)
        if (e->id == handle) return !e->stopped && !e->routine.done();
    return false;
}

size_t RoutineScheduler::Count() const {
    size_t n = 0;
    for (auto& e : entries)
        if (!e->stopped && !e->routine.done()) ++n;
    return n;
}

// Errors end up in the promise, so resume doesn't throw and depth is restored. If A awaits B and B
// awaits C, a finished C resumes B; if B then finishes, A resumes. The climb ends once one of them
// waits again, the top is reached or the routine was stopped.
void RoutineScheduler::Step(Entry& e) {
    const auto top = e.routine.coroutine();
    e.running = true;
    ++depth;
    Object::RunningScope running(e.owner);
    auto h = Leaf(top);
    h.promise().predicate = nullptr;
    h.resume();
    while (h.done() && h != top && !e.stopped) {
        auto p = ParentOf(top, h);
        p.resume();  // the parent continues after its co_await
        h = p;
    }
    --depth;
    e.running = false;
}

void RoutineScheduler::ResumeAfterUpdate() { ResumePhase(Phase::AfterUpdate); }

void RoutineScheduler::ResumeEndOfFrame() { ResumePhase(Phase::EndOfFrame); }

void RoutineScheduler::ResumePhase(Phase phase) {
    std::exception_ptr firstError;
    // A wait made during this phase carries the new epoch and isn't ready yet: with phaseEpoch 8,
    // an end-of-frame wait stamped 7 resumes, while one stamped 8 is left for a later end of
    // frame.
    const uint64_t phaseEpoch = ++epochCounter;
    const int64_t frame = Time::frameCount();
    const size_t count = entries.size();  // routines started now run from the next phase
    ++depth;
    for (size_t i = 0; i < count; ++i) {
        Entry* e = entries[i].get();
        if (e->stopped || e->routine.done()) continue;
        auto& p = Leaf(e->routine.coroutine()).promise();
        bool ready = false;
        if (phase == Phase::EndOfFrame) {
            ready = p.wait == detail::WaitKind::EndOfFrame && p.epoch < phaseEpoch;
        } else {
            switch (p.wait) {
                case detail::WaitKind::NextFrame:
                    // A wait begun in frame 10 is first ready in frame 11, even if it began before
                    // this phase.
                    ready = frame > p.frame;
                    break;
                case detail::WaitKind::GameSeconds:
                    // The small margin accepts a clock that rounding left just under the target;
                    // the frame test makes Seconds(0) wait one frame too.
                    ready = frame > p.frame && Time::time() + 1e-9 >= p.target;
                    break;
                case detail::WaitKind::RealSeconds:
                    ready = frame > p.frame && Time::realtimeSinceStartup() + 1e-9 >= p.target;
                    break;
                case detail::WaitKind::Until:
                    // No frame test here, so a condition may be met in the same frame the wait
                    // began.
                    ready = p.predicate && p.predicate();
                    break;
                case detail::WaitKind::While:
                    ready = !p.predicate || !p.predicate();
                    break;
                default:
                    break;
            }
        }
        // The condition just called may have stopped this routine, so the flag is read again.
        if (ready && !e->stopped) {
            Step(*e);
            if (e->routine.done()) {
                // Only the top's error counts; a child's reaches it through await_resume unless a
                // parent catches it.
                if (const auto& error = e->routine.coroutine().promise().error) {
                    if (!firstError)
                        firstError = error;
                    else
                        Log::Error("Routine of '" + OwnerPath(e->owner) +
                                   "' ended with an error: " + WhatOf(error));
                }
            }
        }
    }
    --depth;
    // firstError keeps its exception alive though the coroutine that threw it may be destroyed
    // here.
    Collect();
    // After a wait nobody is left to catch an error: the frame throws it, once this phase's
    // routines have run, so a programming error stops the program as a hook's would.
    if (firstError) std::rethrow_exception(std::exchange(firstError, nullptr));
}

void RoutineScheduler::Collect() {
    if (depth > 0) return;
    std::erase_if(entries, [](const std::unique_ptr<Entry>& e) {
        return !e->running && (e->stopped || e->routine.done());
    });
}

void RoutineScheduler::Clear() {
    for (auto& e : entries) e->stopped = true;
    // Called from inside a routine, this only marks; the outermost Collect erases the entries
    // later.
    if (depth == 0) entries.clear();
}

}  // namespace engine
