#pragma once
// Runs the routines of one world. Each routine is a chain: the top-level coroutine and the nested
// routines it awaits; only the innermost one (the leaf) waits on something.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Routine.h"

namespace engine {

class Component;

class RoutineScheduler {
public:
    ~RoutineScheduler();

    // Runs the routine up to its first wait. Returns 0 when it already finished.
    uint64_t Start(Component* owner, Routine routine);
    void Stop(uint64_t handle);
    void StopAllOf(const Component* owner);
    bool IsRunning(uint64_t handle) const;
    size_t Count() const;

    // Resumes the routines waiting for a frame, seconds or a condition.
    void ResumeAfterUpdate();
    // Resumes the routines waiting for the end of this frame.
    void ResumeEndOfFrame();
    // Stops every routine (world teardown).
    void Clear();

    static uint64_t CurrentEpoch();

private:
    struct Entry {
        uint64_t id = 0;
        Component* owner = nullptr;
        Routine routine;
        bool stopped = false;
        bool running = false;
    };
    enum class Phase { AfterUpdate, EndOfFrame };
    void ResumePhase(Phase phase);
    // Resumes the chain's leaf and climbs to the parents of any that finished.
    void Step(Entry& e);
    void Collect();

    std::vector<std::unique_ptr<Entry>> entries;  // stable addresses while routines run
    uint64_t nextId = 1;
    int depth = 0;  // >0 while routines run, so entries are only erased from the outside
};

}  // namespace engine
