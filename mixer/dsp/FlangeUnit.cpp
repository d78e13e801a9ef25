#include "mixer/dsp/FlangeUnit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

// The per-frame loops also get an eight-lane build, picked once at load time (not FMA: the
// optimised and debug builds must compute the same sums).
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
#define FLANGE_WIDE_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define FLANGE_WIDE_CLONES
#endif

namespace mixer::dsp {

namespace {
constexpr ParamDesc PARAMS[] = {
    {"mix", ParamKind::Float, 0.0f, 100.0f, 50.0f},
    {"depth", ParamKind::Float, 0.01f, 1.0f, 1.0f},
    {"rate", ParamKind::Float, 0.0f, 20.0f, 0.1f},
};

constexpr double TWO_PI = 2.0 * std::numbers::pi;

struct SweepTaps {
    double anchorCos, anchorSin;  // of the span's first frame
    double strideCos, strideSin;
    const double* stepCos;
    const double* stepSin;
    double minDelay, halfSweep;
    int first;  // index in a buffer of the span's first frame
};

// Read tap of each frame in [0, frames), frames rounded up to whole strides.
template <int STRIDE>
FLANGE_WIDE_CLONES void FillTaps(const SweepTaps& s, int frames, int* __restrict base,
                                 float* __restrict frac) {
    double ac = s.anchorCos, as = s.anchorSin;
    for (int a = 0; a < frames; a += STRIDE) {
        for (int k = 0; k < STRIDE; ++k) {
            const double cosine = ac * s.stepCos[k] - as * s.stepSin[k];
            const double delay = s.minDelay + s.halfSweep * (1.0 - cosine);
            const double pos = static_cast<double>(s.first + a + k) - delay;
            const int whole = static_cast<int>(pos);  // pos > 0: truncation is floor
            base[a + k] = whole;
            frac[a + k] = static_cast<float>(pos - whole);
        }
        const double c = ac * s.strideCos - as * s.strideSin;
        as = as * s.strideCos + ac * s.strideSin;
        ac = c;
    }
}

// out = dry * x + wet * (four-point Hermite read of buf at each tap), `stride` apart in out.
FLANGE_WIDE_CLONES void MixTaps(const float* __restrict buf, const int* __restrict base,
                                const float* __restrict frac, const float* __restrict x,
                                float* __restrict out, int stride, int frames, float dry,
                                float wet) {
    auto tap = [&](int i) {
        const int b = base[i];
        const float t = frac[i];
        const float ym1 = buf[b - 1], y0 = buf[b], y1 = buf[b + 1], y2 = buf[b + 2];
        const float c1 = 0.5f * (y1 - ym1);
        const float c2 = ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2;
        const float c3 = 0.5f * (y2 - ym1) + 1.5f * (y0 - y1);
        return ((c3 * t + c2) * t + c1) * t + y0;
    };
    if (stride == 1) {  // mono: contiguous, vectorises
        for (int i = 0; i < frames; ++i) out[i] = dry * x[i] + wet * tap(i);
    } else {
        for (int i = 0; i < frames; ++i) out[i * stride] = dry * x[i] + wet * tap(i);
    }
}
}  // namespace

FlangeUnit::FlangeUnit(int rate, int block) : DspUnit(DspType::Flange, PARAMS, rate, block) {
    // Longest tap: 2.4 + 480 frames at 48 kHz, one more behind it for the Hermite read.
    history = static_cast<int>((MIN_DELAY_MS + SWEEP_MS) * rate / 1000.0f) + 8;
    chunk = std::max(block, 1);
    span = history + chunk;
    line.assign(static_cast<size_t>(span) * MAX_CHANNELS, 0.0f);
    const size_t taps = static_cast<size_t>((chunk + STRIDE - 1) / STRIDE * STRIDE);
    tapBase.assign(taps, 0);
    tapFrac.assign(taps, 0.0f);
}

void FlangeUnit::Configure() {
    const float mix = Param(FLANGE_MIX) / 100.0f;
    wetGain = 0.5f * mix;
    dryGain = 1.0f - wetGain;
    const float depth = Param(FLANGE_DEPTH);
    minDelay = std::max(MIN_DELAY_MS * sampleRate / 1000.0, 2.0);  // Hermite needs 2 past samples
    halfSweep = depth * SWEEP_MS * sampleRate / 1000.0 * 0.5;
    const double step = TWO_PI * Param(FLANGE_RATE) / sampleRate;
    phaseStep = step;
    if (step != tableStep) {
        tableStep = step;
        for (int k = 0; k < STRIDE; ++k) {
            stepCos[k] = std::cos(k * step);
            stepSin[k] = std::sin(k * step);
        }
        strideCos = std::cos(STRIDE * step);
        strideSin = std::sin(STRIDE * step);
    }
}

void FlangeUnit::Process(const float* in, float* out, int frames, int channels) {
    const int ch = std::min(channels, MAX_CHANNELS);
    // A channel coming back starts from silence, not from what it held when it left.
    for (int c = activeChannels; c < std::min(ch, usedChannels); ++c)
        std::fill_n(line.begin() + static_cast<ptrdiff_t>(c) * span, history, 0.0f);
    activeChannels = ch;
    usedChannels = std::max(usedChannels, ch);
    for (int done = 0; done < frames;) {
        const int n = std::min(chunk, frames - done);
        const size_t at = static_cast<size_t>(done) * channels;
        ProcessSpan(in + at, out + at, n, channels);
        done += n;
    }
}

void FlangeUnit::ProcessSpan(const float* in, float* out, int frames, int channels) {
    const int ch = std::min(channels, MAX_CHANNELS);
    const SweepTaps sweep{std::cos(phase), std::sin(phase), strideCos, strideSin, stepCos.data(),
                          stepSin.data(), minDelay, halfSweep, history};
    FillTaps<STRIDE>(sweep, frames, tapBase.data(), tapFrac.data());
    phase += frames * phaseStep;
    if (phase >= TWO_PI) phase = std::fmod(phase, TWO_PI);

    for (int c = 0; c < ch; ++c) {
        float* buf = line.data() + static_cast<size_t>(c) * span;
        float* block = buf + history;
        if (channels == 1) {
            std::memcpy(block, in, static_cast<size_t>(frames) * sizeof(float));
        } else {
            for (int i = 0; i < frames; ++i) block[i] = in[i * channels + c];
        }
        MixTaps(buf, tapBase.data(), tapFrac.data(), block, out + c, channels, frames, dryGain,
                wetGain);
        std::memmove(buf, buf + frames, static_cast<size_t>(history) * sizeof(float));
    }
    for (int c = ch; c < channels; ++c)
        for (int i = 0; i < frames; ++i) out[i * channels + c] = in[i * channels + c];
}

}  // namespace mixer::dsp
