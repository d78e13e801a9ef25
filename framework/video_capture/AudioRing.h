#pragma once
// A single-producer, single-consumer ring of float samples without locks: the mixer thread
// writes, the encoder thread reads. Neither side ever waits or allocates; a write that does not
// fit is refused whole (and counted), so the writer never blocks on a slow reader.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace Wendor::VideoCapture {

class AudioRing {
public:
    // `capacity` is rounded up to a power of two.
    explicit AudioRing(size_t capacity) {
        size_t c = 1;
        while (c < capacity) c <<= 1;
        mask = c - 1;
        data = std::make_unique<float[]>(c);
    }

    size_t capacity() const { return mask + 1; }

    // Producer: all of the block or nothing.
    bool Write(const float* samples, size_t count) {
        const size_t w = head.load(std::memory_order_relaxed);
        const size_t r = tail.load(std::memory_order_acquire);
        if (count > capacity() - (w - r)) {
            dropped.fetch_add(count, std::memory_order_relaxed);
            return false;
        }
        const size_t at = w & mask;
        const size_t first = std::min(count, capacity() - at);
        std::copy(samples, samples + first, data.get() + at);
        std::copy(samples + first, samples + count, data.get());
        head.store(w + count, std::memory_order_release);
        return true;
    }

    // Consumer: samples ready to read.
    size_t Available() const {
        return head.load(std::memory_order_acquire) - tail.load(std::memory_order_relaxed);
    }

    // Consumer: up to `count` samples; returns how many were read.
    size_t Read(float* out, size_t count) {
        const size_t r = tail.load(std::memory_order_relaxed);
        const size_t n = std::min(count, head.load(std::memory_order_acquire) - r);
        const size_t at = r & mask;
        const size_t first = std::min(n, capacity() - at);
        std::copy(data.get() + at, data.get() + at + first, out);
        std::copy(data.get(), data.get() + (n - first), out + first);
        tail.store(r + n, std::memory_order_release);
        return n;
    }

    // Samples refused because the ring was full.
    uint64_t droppedSamples() const { return dropped.load(std::memory_order_relaxed); }

private:
    std::unique_ptr<float[]> data;
    size_t mask = 0;
    alignas(64) std::atomic<size_t> head{0};  // written by the producer
    alignas(64) std::atomic<size_t> tail{0};  // written by the consumer
    std::atomic<uint64_t> dropped{0};
};

}  // namespace Wendor::VideoCapture
