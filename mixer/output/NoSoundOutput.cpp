/*
 * Feeds a BlockSource at the pace of the steady clock when no device does so. Start launches Run
 * on its own thread, and Stop, which the destructor also calls, clears the shared flag and joins.
 */
#include "mixer/output/NoSoundOutput.h"

#include <chrono>
#include <system_error>

namespace mixer::detail {

NoSoundOutput::NoSoundOutput(BlockSource& src, int rate, int channels, int length)
    : source(src), sampleRate(rate), blockLength(length),
      block(static_cast<size_t>(length) * channels) {}

NoSoundOutput::~NoSoundOutput() { Stop(); }

Result NoSoundOutput::Start() {
    running.store(true);
    try {
        thread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        // No thread exists, so the flag goes back and the caller gets a Result, not an exception.
        running.store(false);
        return Result::OutputInitFailed;
    }
    return Result::Ok;
}

void NoSoundOutput::Stop() {
    running.store(false);
    if (thread.joinable()) thread.join();
}

void NoSoundOutput::Run() {
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(static_cast<double>(blockLength) / sampleRate));
    auto next = Clock::now();
    while (running.load(std::memory_order_relaxed)) {
        source.RenderBlock(block.data());
        // Adding to the last deadline, not to now, keeps render time from piling up: 480 frames at
        // 48000 Hz stay 10 ms apart.
        next += period;
        const auto now = Clock::now();
        if (now - next > std::chrono::seconds(1)) next = now;  // after a stall, don't race
        std::this_thread::sleep_until(next);
    }
}

}  // namespace mixer::detail
