#pragma once
// Stepwise routines as C++20 coroutines. A function returning Routine may co_await:
//
//   NextFrame()       resume after the next frame's updates
//   EndOfFrame()      resume at the end of this frame, after rendering
//   Seconds(s)        resume once s seconds of game time have passed (never at time scale 0);
//                     always at least one frame
//   RealSeconds(s)    the same in unscaled real time
//   Until(pred)       resume when pred() is true (checked now, then after each frame's updates)
//   While(pred)       resume when pred() is false
//   another Routine   run it as a nested step; continue when it has finished
//
// Routines are started by a component (Component::StartRoutine), which owns them.
//
// Errors. An exception a routine does not catch ends it. Thrown before its first wait, it leaves
// StartRoutine, to the caller, like an error of a plain call. Thrown later, there is no caller to
// take it: the frame does. World::Step rethrows it once the routines of that phase have resumed
// (a second one in the same phase is logged), so a programming error stops the program with its
// message as an error in Update would. Whoever keeps state across a routine's waits (a "busy"
// flag) restores it when the routine ends early, by a scope guard.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace engine {

class Routine;

namespace detail {

enum class WaitKind : uint8_t {
    None,
    NextFrame,
    EndOfFrame,
    GameSeconds,
    RealSeconds,
    Until,
    While,
    Child
};

struct RoutinePromise {
    WaitKind wait = WaitKind::None;
    double target = 0.0;  // game or real time for the seconds waits
    int64_t frame = 0;    // frame in which the wait began
    uint64_t epoch = 0;   // scheduler phase in which the wait began
    std::function<bool()> predicate;
    std::coroutine_handle<RoutinePromise> child;  // nested routine being awaited
    std::exception_ptr error;

    Routine get_return_object();
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
};

using RoutineCoroutine = std::coroutine_handle<RoutinePromise>;

// Records the current frame and scheduler phase on a wait.
void StampWait(RoutinePromise& p, WaitKind kind);

}  // namespace detail

class Routine {
public:
    using promise_type = detail::RoutinePromise;

    Routine() = default;
    explicit Routine(detail::RoutineCoroutine h) : handle(h) {}
    Routine(Routine&& o) noexcept : handle(std::exchange(o.handle, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            handle = std::exchange(o.handle, {});
        }
        return *this;
    }
    ~Routine() { Reset(); }

    bool valid() const { return static_cast<bool>(handle); }
    bool done() const { return !handle || handle.done(); }
    detail::RoutineCoroutine coroutine() const { return handle; }

    // Awaiting a routine runs it as a nested step.
    struct ChildAwaiter;
    ChildAwaiter operator co_await() &&;

private:
    void Reset() {
        if (handle) handle.destroy();
        handle = {};
    }
    detail::RoutineCoroutine handle{};
};

struct Routine::ChildAwaiter {
    Routine child;
    detail::RoutineCoroutine parent{};
    bool await_ready();
    void await_suspend(detail::RoutineCoroutine p);
    void await_resume();
};

inline Routine::ChildAwaiter Routine::operator co_await() && {
    return ChildAwaiter{std::move(*this)};
}

inline Routine detail::RoutinePromise::get_return_object() {
    return Routine(RoutineCoroutine::from_promise(*this));
}

// Awaitables --------------------------------------------------------------------------------

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(detail::RoutineCoroutine h) const {
        detail::StampWait(h.promise(), detail::WaitKind::NextFrame);
    }
    void await_resume() const noexcept {}
};

struct EndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(detail::RoutineCoroutine h) const {
        detail::StampWait(h.promise(), detail::WaitKind::EndOfFrame);
    }
    void await_resume() const noexcept {}
};

struct Seconds {
    explicit Seconds(double s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(detail::RoutineCoroutine h) const;
    void await_resume() const noexcept {}
    double seconds;
};

struct RealSeconds {
    explicit RealSeconds(double s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(detail::RoutineCoroutine h) const;
    void await_resume() const noexcept {}
    double seconds;
};

struct Until {
    explicit Until(std::function<bool()> p) : predicate(std::move(p)) {}
    bool await_ready() const { return predicate(); }
    void await_suspend(detail::RoutineCoroutine h) {
        detail::StampWait(h.promise(), detail::WaitKind::Until);
        h.promise().predicate = std::move(predicate);
    }
    void await_resume() const noexcept {}
    std::function<bool()> predicate;
};

struct While {
    explicit While(std::function<bool()> p) : predicate(std::move(p)) {}
    bool await_ready() const { return !predicate(); }
    void await_suspend(detail::RoutineCoroutine h) {
        detail::StampWait(h.promise(), detail::WaitKind::While);
        h.promise().predicate = std::move(predicate);
    }
    void await_resume() const noexcept {}
    std::function<bool()> predicate;
};

}  // namespace engine
