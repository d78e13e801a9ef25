#pragma once
// An auto-reset event: Set() lets exactly one Wait() through, then the event is unset again. A
// Set with nobody waiting is kept for the next Wait; several Sets before a Wait count as one.
// Any thread may call either.
#include <condition_variable>
#include <mutex>

class AutoResetEvent {
public:
    explicit AutoResetEvent(bool initiallySet = false) : signalled(initiallySet) {}

    void Set() {
        {
            std::lock_guard guard(mutex);
            signalled = true;
        }
        wake.notify_one();
    }

    void Reset() {
        std::lock_guard guard(mutex);
        signalled = false;
    }

    // Blocks until set, then unsets.
    void Wait() {
        std::unique_lock guard(mutex);
        wake.wait(guard, [this] { return signalled; });
        signalled = false;
    }

private:
    std::mutex mutex;
    std::condition_variable wake;
    bool signalled;
};
