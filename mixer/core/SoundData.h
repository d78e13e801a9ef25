#pragma once
// A decoded sound: mono float samples at the file's own rate. Immutable once loaded, so the
// mixer thread reads it without synchronisation.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace mixer::detail {

// An allocator whose value-less construct leaves a float unset: the loader grows the buffer and
// then writes every sample, so zeroing megabytes first would be a wasted pass.
template <class T>
struct UninitializedAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UninitializedAllocator<U>;
    };
    UninitializedAllocator() = default;
    template <class U>
    UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

using SampleBuffer = std::vector<float, UninitializedAllocator<float>>;

struct SoundData {
    SampleBuffer samples;  // mono, every channel of the file mixed down
    int sampleRate = 0;    // Hz
    unsigned int mode = 0; // SoundMode flags
    int64_t Frames() const { return static_cast<int64_t>(samples.size()); }
    unsigned int LengthMs() const {
        return static_cast<unsigned int>(Frames() * 1000 / sampleRate);
    }
};

}  // namespace mixer::detail
