#include "mixer/dsp/EchoUnit.h"

#include <algorithm>
#include <cmath>

// The span loop also gets an eight-lane build, picked once at load time (not FMA: the optimised
// and debug builds must compute the same sums).
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
#define ECHO_WIDE_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define ECHO_WIDE_CLONES
#endif

namespace mixer::dsp {

namespace {
constexpr ParamDesc PARAMS[] = {
    {"delay", ParamKind::Float, 1.0f, EchoUnit::MAX_DELAY_MS, 500.0f},
    {"feedback", ParamKind::Float, 0.0f, 100.0f, 50.0f},
    {"dry level", ParamKind::Float, -80.0f, 10.0f, 0.0f},
    {"wet level", ParamKind::Float, -80.0f, 10.0f, 0.0f},
};

// One channel's span: `stride` apart in in and out, the ring's read and write frames apart.
ECHO_WIDE_CLONES void EchoSpan(const float* __restrict in, float* __restrict out, int stride,
                               const float* __restrict read, float* __restrict write, int frames,
                               float dry, float wet, float feedback) {
    if (stride == 1) {  // mono: contiguous, vectorises
        for (int i = 0; i < frames; ++i) {
            const float x = in[i], d = read[i];
            out[i] = dry * x + wet * d;
            write[i] = x + feedback * d;
        }
    } else {
        for (int i = 0; i < frames; ++i) {
            const float x = in[i * stride], d = read[i];
            out[i * stride] = dry * x + wet * d;
            write[i] = x + feedback * d;
        }
    }
}
}  // namespace

EchoUnit::EchoUnit(int rate, int block) : DspUnit(DspType::Echo, PARAMS, rate, block) {
    maxDelay = static_cast<int>(std::ceil(MAX_DELAY_MS * rate / 1000.0f)) + 1;
    chunk = std::max(block, 1);
    length = maxDelay + chunk + 1;
    line.assign(static_cast<size_t>(length) * MAX_CHANNELS, 0.0f);
}

void EchoUnit::Configure() {
    delayFrames = std::clamp(static_cast<int>(std::lround(Param(ECHO_DELAY) * sampleRate / 1000.0)),
                             1, maxDelay);
    feedback = Param(ECHO_FEEDBACK) / 100.0f;
    dry = DbToGain(Param(ECHO_DRYLEVEL));
    wet = DbToGain(Param(ECHO_WETLEVEL));
}

void EchoUnit::Process(const float* in, float* out, int frames, int channels) {
    const int ch = std::min(channels, MAX_CHANNELS);
    // A channel coming back starts from silence, not from what it held when it left.
    for (int c = activeChannels; c < std::min(ch, usedChannels); ++c)
        std::fill_n(line.begin() + static_cast<ptrdiff_t>(c) * length, length, 0.0f);
    activeChannels = ch;
    usedChannels = std::max(usedChannels, ch);
    for (int done = 0; done < frames;) {
        int readPos = writePos - delayFrames;
        if (readPos < 0) readPos += length;
        // Ends before a wrap; no longer than the delay, nor than the gap from the write
        // position on to the read one (never shorter than a block), so the two never meet.
        const int n = std::min({frames - done, chunk, delayFrames, length - delayFrames,
                                length - writePos, length - readPos});
        const size_t at = static_cast<size_t>(done) * channels;
        for (int c = 0; c < ch; ++c) {
            float* ring = line.data() + static_cast<size_t>(c) * length;
            EchoSpan(in + at + c, out + at + c, channels, ring + readPos, ring + writePos, n, dry,
                     wet, feedback);
        }
        for (int c = ch; c < channels; ++c)
            for (int i = 0; i < n; ++i) out[at + i * channels + c] = in[at + i * channels + c];
        writePos += n;
        if (writePos == length) writePos = 0;
        done += n;
    }
}

}  // namespace mixer::dsp
