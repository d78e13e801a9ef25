/*
 * Records the newest samples of each channel on the mixer thread and turns them into a magnitude
 * spectrum on the reading thread, without a lock. Process announces how far it will write in
 * `claimed`, stores the samples, then publishes `written`; CopyNewest reads those in the opposite
 * order and retries if the writer reached its oldest sample. GetData runs CopyNewest and Transform
 * only when the published position, window size or window type has changed. Plans, window and
 * scratch buffers belong to the reader.
 */
#include "mixer/dsp/FftAnalyserUnit.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

namespace mixer::dsp {

namespace {
constexpr ParamDesc PARAMS[] = {
    {"window size", ParamKind::Int, FftAnalyserUnit::MIN_WINDOW, FftAnalyserUnit::MAX_WINDOW,
     2048.0f, true},
    {"window type", ParamKind::Int, 0.0f, 5.0f, static_cast<float>(FFT_WINDOW_HAMMING)},
    {"spectrum data", ParamKind::Data, 0.0f, 0.0f, 0.0f},
};
// Rounds up: 2048 gives 11, 3 gives 2.
int Log2(int n) {
    int l = 0;
    while ((1 << l) < n) ++l;
    return l;
}
}  // namespace

FftAnalyserUnit::FftAnalyserUnit(int rate, int block, int outputChannels, bool readerMixes)
    : DspUnit(DspType::Fft, PARAMS, rate, block),
      ringChannels(std::clamp(outputChannels, 1, MAX_CHANNELS)),
      readerMixes(readerMixes) {
    for (int c = 0; c < ringChannels; ++c) ring[c] = std::make_unique<uint64_t[]>(PAIRS);  // zeros
    // Until the first transform GetData then lists one zeroed spectrum per ring.
    magsChannels = ringChannels;
}

namespace {
// `low` fills bits 0 to 31, so on a little-endian machine the word has the same bytes as two
// neighbouring floats; the mono path in Process relies on this.
uint64_t Pair(float low, float high) {
    return std::bit_cast<uint32_t>(low) | uint64_t{std::bit_cast<uint32_t>(high)} << 32;
}
float Low(uint64_t pair) { return std::bit_cast<float>(static_cast<uint32_t>(pair)); }
float High(uint64_t pair) { return std::bit_cast<float>(static_cast<uint32_t>(pair >> 32)); }
// The ring's words are shared with the reader: each is stored and loaded whole.
static_assert(std::atomic_ref<uint64_t>::required_alignment <= alignof(uint64_t));
// Relaxed keeps a pair from tearing but orders nothing; the fences in Process and CopyNewest do
// that.
void Store(uint64_t& word, uint64_t value) {
    std::atomic_ref(word).store(value, std::memory_order_relaxed);
}
}  // namespace

// Fft takes only powers of two, for which Log2 is exact, so no two sizes share a slot; MAX_WINDOW
// lands in slot 14.
const Fft& FftAnalyserUnit::Plan(int size) {
    auto& plan = plans[Log2(size)];
    if (!plan) plan = std::make_unique<Fft>(size);
    return *plan;
}

// Dividing by n, not n - 1, makes the window periodic: the peak of 1 falls on i = n / 2, and
// Hamming starts at 0.08. A type without a case gives all ones.
void FftAnalyserUnit::MakeWindow(int type, int n, float* w) {
    const double pi2 = 2.0 * std::numbers::pi;
    for (int i = 0; i < n; ++i) {
        const double x = static_cast<double>(i) / n;
        double v = 1.0;
        switch (type) {
            case FFT_WINDOW_TRIANGLE:
                v = 1.0 - std::abs(2.0 * x - 1.0);
                break;
            case FFT_WINDOW_HAMMING:
                v = 0.54 - 0.46 * std::cos(pi2 * x);
                break;
            case FFT_WINDOW_HANNING:
                v = 0.5 - 0.5 * std::cos(pi2 * x);
                break;
            case FFT_WINDOW_BLACKMAN:
                v = 0.42 - 0.5 * std::cos(pi2 * x) + 0.08 * std::cos(2 * pi2 * x);
                break;
            case FFT_WINDOW_BLACKMANHARRIS:
                v = 0.35875 - 0.48829 * std::cos(pi2 * x) + 0.14128 * std::cos(2 * pi2 * x) -
                    0.01168 * std::cos(3 * pi2 * x);
                break;
            default:
                break;
        }
        w[i] = static_cast<float>(v);
    }
}

void FftAnalyserUnit::Process(const float* in, float* out, int frames, int channels) {
    if (out != in) std::copy(in, in + static_cast<size_t>(frames) * channels, out);
    // Channels beyond the rings still pass through but are not recorded.
    const int ch = std::min(channels, ringChannels);
    const uint64_t start = written.load(std::memory_order_relaxed);
    const uint64_t end = start + static_cast<uint64_t>(frames);
    // A reader that copies what follows sees the claim too, and knows to copy again. The last
    // pair counts whole: its upper half is written (as 0) before its sample comes.
    claimed.store(end + (end & 1), std::memory_order_relaxed);
    // Keeps the claim ahead of the sample stores: a reader that picks up one new pair must also
    // see the new `claimed` after its own fence.
    std::atomic_thread_fence(std::memory_order_release);
    for (int c = 0; c < ch; ++c) {
        uint64_t* r = ring[c].get();
        const float* x = in + c;
        const auto at = [channels, x](int i) { return x[static_cast<size_t>(i) * channels]; };
        uint64_t p = start;
        int i = 0;
        // For example, 4 frames from position 5 finish pair 2, fill pair 3 and leave position 8 as
        // the lower half of pair 4; `written` becomes 9 and `claimed` 10.
        if (p & 1) {  // completes the pair the last block began; its lower half is unchanged
            Store(r[(p >> 1) & (PAIRS - 1)], Pair(heldLow[c], at(0)));
            ++i;
            ++p;
        }
        if (channels == 1 && std::endian::native == std::endian::little) {
            // Two neighbouring floats are already a pair's bits; in spans that do not wrap.
            while (i + 1 < frames) {
                const auto slot = static_cast<int>((p >> 1) & (PAIRS - 1));
                // At least 1, as two frames remain and `slot` is below PAIRS, so the loop always
                // advances.
                const int span = std::min((frames - i) / 2, PAIRS - slot);
                uint64_t* dst = r + slot;
                const float* src = x + i;
                if (readerMixes) {
                    // Nobody reads meanwhile: a wide copy into the pairs' bytes.
                    std::memcpy(dst, src, sizeof(uint64_t) * static_cast<size_t>(span));
                } else {
                    for (int k = 0; k < span; ++k) {
                        uint64_t pair;
                        std::memcpy(&pair, src + 2 * k, sizeof pair);
                        Store(dst[k], pair);
                    }
                }
                i += 2 * span;
                p += 2 * static_cast<uint64_t>(span);
            }
        } else {
            for (; i + 1 < frames; i += 2, p += 2)
                Store(r[(p >> 1) & (PAIRS - 1)], Pair(at(i), at(i + 1)));
        }
        if (i < frames) {
            heldLow[c] = at(i);
            Store(r[(p >> 1) & (PAIRS - 1)], Pair(heldLow[c], 0.0f));
        }
    }
    mixedChannels.store(ch, std::memory_order_relaxed);
    // Release publishes the samples and `mixedChannels` along with the new position, so this store
    // must come last.
    written.store(start + static_cast<uint64_t>(frames), std::memory_order_release);
}

bool FftAnalyserUnit::CopyNewest(int n, uint64_t& end) {
    for (;;) {
        const uint64_t e = written.load(std::memory_order_acquire);
        if (e == 0) return false;
        const int ch = mixedChannels.load(std::memory_order_relaxed);
        // Before the first sample the ring still holds its zeros.
        const int64_t from = static_cast<int64_t>(e) - n;
        for (int c = 0; c < ch; ++c) {
            const uint64_t* r = ring[c].get();
            float* d = copy[c].data();
            // Positions wrap with the ring, so one before 0 is the ring's last (still zero).
            const auto load = [r](uint64_t q) {
                return std::atomic_ref(r[(q >> 1) & (PAIRS - 1)]).load(std::memory_order_relaxed);
            };
            auto q = static_cast<uint64_t>(from);
            int i = 0;
            if (q & 1) d[i++] = High(load(q++));
            for (; i + 1 < n; i += 2, q += 2) {
                const uint64_t pair = load(q);
                d[i] = Low(pair);
                d[i + 1] = High(pair);
            }
            if (i < n) d[i] = Low(load(q));
        }
        // Keeps the check after the copy; a claim read earlier could miss an overwrite made during
        // it.
        std::atomic_thread_fence(std::memory_order_acquire);
        const auto reach = static_cast<int64_t>(claimed.load(std::memory_order_relaxed));
        // A window of 16384 lets the mixer claim 16384 samples beyond `e` before a retry. The
        // claim's rounding matters when `from` is odd: with `from` 3, a block ending at 32771
        // zeroes position 3, and only the rounded 32772 exceeds the limit.
        if (reach - from <= RING) {  // the oldest sample copied was not overwritten
            end = e;
            magsChannels = ch;
            return true;
        }
    }
}

void FftAnalyserUnit::Transform(int n, int type) {
    if (n != apiWindowSize || type != apiWindowType) {
        apiWindowSize = n;
        apiWindowType = type;
        MakeWindow(apiWindowType, n, window.data());
        double sum = 0;
        for (int i = 0; i < n; ++i) sum += window[i];
        // The cosine terms cancel over a periodic window, so Hamming at 2048 sums to about 1105.9
        // and the scale is about 0.0018.
        scale = static_cast<float>(2.0 / sum);
    }
    const Fft& fft = Plan(n);
    for (int c = 0; c < magsChannels; ++c) {
        const float* x = copy[c].data();
        for (int i = 0; i < n; ++i) frame[i] = x[i] * window[i];
        fft.Forward(frame.data(), bins.data());
        float* m = mags[c].data();
        for (int k = 0; k <= n / 2; ++k) m[k] = std::sqrt(std::norm(bins[k])) * scale;
        // A constant input of 1 gives sum * 2 / sum = 2 here, halved back to 1.
        m[0] *= 0.5f;  // DC and Nyquist have no mirror image
        m[n / 2] *= 0.5f;
        // Real input has a symmetric spectrum, so the upper half is copied: at n = 2048, bin 1025
        // equals bin 1023.
        for (int k = n / 2 + 1; k < n; ++k) m[k] = m[n - k];
    }
    magsLength = n;
}

Result FftAnalyserUnit::GetData(int index, const void** data, unsigned int* length) {
    if (index != FFT_SPECTRUMDATA || !data) return Result::InvalidParameter;
    // Everything is sized for MAX_WINDOW once, so a later change of window size neither
    // reallocates nor moves the arrays the view points to.
    if (window.empty()) {  // first read
        window.resize(MAX_WINDOW);
        frame.resize(MAX_WINDOW);
        bins.resize(MAX_WINDOW / 2 + 1);
        for (int c = 0; c < ringChannels; ++c) {
            copy[c].resize(MAX_WINDOW);
            mags[c].assign(MAX_WINDOW, 0.0f);
        }
    }
    const int n = static_cast<int>(Param(FFT_WINDOWSIZE));
    const int type = static_cast<int>(Param(FFT_WINDOWTYPE));
    const uint64_t newest = written.load(std::memory_order_acquire);
    uint64_t end = 0;
    const bool stale = newest != transformedEnd || n != magsLength || type != apiWindowType;
    if (newest != 0 && stale && CopyNewest(n, end)) {
        Transform(n, type);
        // The position CopyNewest really used, which may be later than `newest`; storing `newest`
        // could repeat the transform for samples already covered.
        transformedEnd = end;
    }
    // Before the first block: zeros of the window length asked for.
    view.length = transformedEnd != 0 ? magsLength : n;
    view.numChannels = magsChannels;
    for (int c = 0; c < FftSpectrum::MAX_CHANNELS; ++c)
        view.spectrum[c] = c < magsChannels ? mags[c].data() : nullptr;
    *data = &view;
    // The size of the struct in bytes, not the number of bins; callers may pass null.
    if (length) *length = sizeof(FftSpectrum);
    return Result::Ok;
}

}  // namespace mixer::dsp
