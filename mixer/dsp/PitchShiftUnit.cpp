#include "mixer/dsp/PitchShiftUnit.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace mixer::dsp {

namespace {
constexpr ParamDesc PARAMS[] = {
    {"pitch", ParamKind::Float, 0.5f, 2.0f, 1.0f},
    {"FFT size", ParamKind::Float, PitchShiftUnit::MIN_FFT, PitchShiftUnit::MAX_FFT, 1024.0f, true},
    {"overlap", ParamKind::Float, 1.0f, 32.0f, 4.0f},
    {"max channels", ParamKind::Float, 0.0f, 16.0f, 0.0f},
};
constexpr float TWO_PI = 2.0f * std::numbers::pi_v<float>;
float Wrap(float x) { return x - TWO_PI * std::nearbyint(x / TWO_PI); }
// Below 4 frames per window the Hann overlap-add ripples; more than 32 buys nothing.
int UsedOverlap(float overlap) {
    int o = 4;
    while (o * 2 <= overlap && o < 32) o *= 2;
    return o;
}
}  // namespace

PitchShiftUnit::PitchShiftUnit(int rate, int block) : DspUnit(DspType::PitchShift, PARAMS, rate, block) {
    for (int i = 0, size = MIN_FFT; size <= MAX_FFT; ++i, size *= 2)
        plans[i] = std::make_unique<Fft>(size);
    for (auto& c : chans) {
        c.in.assign(MAX_FFT, 0.0f);
        c.acc.assign(RING, 0.0f);
        c.norm.assign(RING, 0.0f);
        c.prevX.assign(MAX_FFT / 2 + 1, {});
        c.prevY.assign(MAX_FFT / 2 + 1, {});
    }
    window.resize(MAX_FFT + 1);
    frame.resize(MAX_FFT);
    synth.assign(MAX_FFT + 3, 0.0f);
    taps.resize(2 * MAX_FFT + 2);  // a frame reaches N / (2 pitch) each side, pitch >= 0.5
    mag2.resize(MAX_FFT / 2 + 1);
    X.resize(MAX_FFT / 2 + 1);
    Y.resize(MAX_FFT / 2 + 1);
    peaks.resize(MAX_FFT / 2 + 1);
    bounds.resize(MAX_FFT / 2 + 2);
}

int PitchShiftUnit::Latency(int fftSize, int overlap) {
    // A frame reaches as far as N from its centre (pitch 0.5) and is ready N/2 after it.
    return fftSize * 3 / 2 + fftSize / UsedOverlap(static_cast<float>(overlap));
}

void PitchShiftUnit::Configure() {
    pitch = Param(PITCHSHIFT_PITCH);
    maxChannels = static_cast<int>(Param(PITCHSHIFT_MAXCHANNELS));
    const int size = static_cast<int>(Param(PITCHSHIFT_FFTSIZE));
    const int ov = UsedOverlap(Param(PITCHSHIFT_OVERLAP));
    if (size == n && ov == overlapUsed) {
        if (pitch != tapsPitch) MakeTaps();
        return;
    }
    n = size;
    overlapUsed = ov;
    hop = n / ov;
    latency = Latency(n, ov);
    int idx = 0;
    while ((MIN_FFT << idx) < n) ++idx;
    fft = plans[idx].get();
    for (int i = 0; i <= n; ++i)
        window[i] = 0.5f - 0.5f * std::cos(TWO_PI * static_cast<float>(i) / static_cast<float>(n));
    Reset();
    MakeTaps();
}

void PitchShiftUnit::MakeTaps() {
    // Output sample `centre + d` reads the synthesis frame at half + d * pitch.
    tapsPitch = pitch;
    const int half = n / 2;
    const double reach = half / static_cast<double>(pitch);
    const long long lo = static_cast<long long>(std::ceil(-reach));
    const long long hi = static_cast<long long>(std::floor(reach));
    const float invN = 1.0f / static_cast<float>(n);
    int count = 0;
    tapOffset = 0;
    for (long long d = lo; d <= hi; ++d) {
        const double ud = half + static_cast<double>(d) * pitch;
        if (ud < 0.0 || ud > static_cast<double>(n - 1)) continue;
        if (count == 0) tapOffset = static_cast<int>(d);
        const int i0 = static_cast<int>(ud);
        const float t = static_cast<float>(ud - i0);
        const float w = window[i0] + t * (window[i0 + 1] - window[i0]);
        taps[count++] = {i0, t, w * invN, w * w};
    }
    numTaps = count;
}

void PitchShiftUnit::Reset() {
    for (auto& c : chans) {
        std::fill(c.in.begin(), c.in.end(), 0.0f);
        std::fill(c.acc.begin(), c.acc.end(), 0.0f);
        std::fill(c.norm.begin(), c.norm.end(), 0.0f);
        c.hasPrev = false;
    }
    inPos = 0;
    hopCount = 0;
    time = 0;
}

void PitchShiftUnit::Process(const float* in, float* out, int frames, int channels) {
    const int used = std::min({channels, static_cast<int>(MAX_CHANNELS),
                               maxChannels > 0 ? maxChannels : channels});
    for (int i = 0; i < frames; ++i) {
        for (int c = 0; c < used; ++c) chans[c].in[inPos] = in[i * channels + c];
        for (int c = used; c < channels; ++c) out[i * channels + c] = in[i * channels + c];
        if (++inPos == n) inPos = 0;
        ++time;
        if (++hopCount == hop) {
            hopCount = 0;
            for (int c = 0; c < used; ++c) Frame(chans[c]);
        }
        const long long readAt = time - 1 - latency;
        const int r = static_cast<int>(readAt & (RING - 1));
        for (int c = 0; c < used; ++c) {
            Channel& ch = chans[c];
            const float w = ch.norm[r];
            out[i * channels + c] = (readAt >= 0 && w > 1e-4f) ? ch.acc[r] / w : 0.0f;
            ch.acc[r] = 0.0f;
            ch.norm[r] = 0.0f;
        }
    }
}

void PitchShiftUnit::Frame(Channel& ch) {
    const int half = n / 2;
    const int tail = n - inPos;  // the ring's oldest samples first
    for (int i = 0; i < tail; ++i) frame[i] = ch.in[inPos + i] * window[i];
    for (int i = 0; i < inPos; ++i) frame[tail + i] = ch.in[i] * window[tail + i];
    fft->Forward(frame.data(), X.data());

    if (pitch == 1.0f) {
        std::copy(X.begin(), X.begin() + half + 1, Y.begin());
    } else {
        float maxMag = 0;
        for (int k = 0; k <= half; ++k) {
            mag2[k] = std::norm(X[k]);
            maxMag = std::max(maxMag, mag2[k]);
        }
        const float floor = maxMag * 1e-12f;
        int np = 0;
        for (int k = 1; k < half; ++k)
            if (mag2[k] > floor && mag2[k] > mag2[k - 1] && mag2[k] >= mag2[k + 1]) peaks[np++] = k;
        if (np == 0) {
            std::copy(X.begin(), X.begin() + half + 1, Y.begin());
        } else {
            // Each bin belongs to the peak on its side of the lowest bin between two peaks.
            bounds[0] = 0;
            for (int i = 1; i < np; ++i) {
                int m = peaks[i - 1];
                for (int k = peaks[i - 1] + 1; k <= peaks[i]; ++k)
                    if (mag2[k] < mag2[m]) m = k;
                bounds[i] = m;
            }
            bounds[np] = half + 1;
            for (int i = 0; i < np; ++i) {
                const int p = peaks[i];
                std::complex<float> rot = 1.0f;
                // A partial that was there a frame ago continues its synthesis phase: advance
                // it by pitch times the analysis advance, and turn the peak's region by the
                // difference (one atan2 and one sincos per peak, the rest is complex algebra).
                if (ch.hasPrev && std::norm(ch.prevY[p]) > 1e-6f * mag2[p]) {
                    const std::complex<float> d = X[p] * std::conj(ch.prevX[p]);
                    const int binAdvance = static_cast<int>((static_cast<long long>(p) * hop) % n);
                    const float dphi = Wrap(std::atan2(d.imag(), d.real()) - TWO_PI * binAdvance / n);
                    const double turns = static_cast<double>(p) * hop * pitch / n;
                    const double cycles = turns - std::floor(turns);
                    const float advance = static_cast<float>(2.0 * std::numbers::pi * cycles) + dphi * pitch;
                    rot = ch.prevY[p] * std::conj(X[p]) * std::polar(1.0f, advance);
                    // Only the turn matters; a peak fading into digital silence has no phase
                    // left to continue, and 0/0 would turn the whole region into NaN.
                    const float rotNorm = std::norm(rot);
                    rot = rotNorm > 1e-30f ? rot / std::sqrt(rotNorm) : std::complex<float>(1.0f);
                }
                for (int k = bounds[i]; k < bounds[i + 1]; ++k) Y[k] = X[k] * rot;
            }
        }
        if (pitch > 1.0f) {  // would alias once compressed
            const int cutoff = static_cast<int>(static_cast<float>(half) / pitch);
            for (int k = cutoff + 1; k <= half; ++k) Y[k] = 0.0f;
        }
    }
    // This frame's spectra become the channel's previous ones (swapped, not copied).
    std::swap(X, ch.prevX);
    std::swap(Y, ch.prevY);
    ch.hasPrev = true;
    float* g = synth.data() + 1;  // g[-1], g[n] and g[n + 1] read as silence
    fft->Inverse(ch.prevY.data(), g);
    g[n] = g[n + 1] = 0.0f;

    // Resample the frame by `pitch` around its centre and overlap-add it.
    float* acc = ch.acc.data();
    float* norm = ch.norm.data();
    const long long first = time - half + tapOffset;
    int r = static_cast<int>(first & (RING - 1));
    for (int i = 0; i < numTaps; ++i) {
        const Tap& tap = taps[i];
        const float* y = g + tap.index;
        const float ym1 = y[-1], y0 = y[0], y1 = y[1], y2 = y[2], t = tap.t;
        const float c1 = 0.5f * (y1 - ym1);
        const float c2 = ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2;
        const float c3 = 0.5f * (y2 - ym1) + 1.5f * (y0 - y1);
        const float v = ((c3 * t + c2) * t + c1) * t + y0;
        acc[r] += v * tap.weight;
        norm[r] += tap.weight2;
        r = (r + 1) & (RING - 1);
    }
}

}  // namespace mixer::dsp
