#include "mixer/dsp/FftAnalyserUnit.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace mixer::dsp {

namespace {
constexpr ParamDesc PARAMS[] = {
    {"window size", ParamKind::Int, FftAnalyserUnit::MIN_WINDOW, FftAnalyserUnit::MAX_WINDOW,
     2048.0f, true},
    {"window type", ParamKind::Int, 0.0f, 5.0f, static_cast<float>(FFT_WINDOW_HAMMING)},
    {"spectrum data", ParamKind::Data, 0.0f, 0.0f, 0.0f},
};
int Log2(int n) {
    int l = 0;
    while ((1 << l) < n) ++l;
    return l;
}
}  // namespace

FftAnalyserUnit::FftAnalyserUnit(int rate, int block, int outputChannels)
    : DspUnit(DspType::Fft, PARAMS, rate, block) {
    for (int n = MIN_WINDOW; n <= MAX_WINDOW; n *= 2) plans.push_back(std::make_unique<Fft>(n));
    for (auto& h : history) h.assign(MAX_WINDOW, 0.0f);
    window.resize(MAX_WINDOW);
    frame.resize(MAX_WINDOW);
    bins.resize(MAX_WINDOW / 2 + 1);
    for (auto& m : mags) m.assign(MAX_WINDOW, 0.0f);
    magsChannels = std::clamp(outputChannels, 1, MAX_CHANNELS);
    for (auto& b : buffers)
        for (auto& c : b.samples) c.assign(MAX_WINDOW, 0.0f);
}

const Fft& FftAnalyserUnit::Plan(int size) const { return *plans[Log2(size) - Log2(MIN_WINDOW)]; }

void FftAnalyserUnit::MakeWindow(int type, int n, float* w) {
    const double pi2 = 2.0 * std::numbers::pi;
    for (int i = 0; i < n; ++i) {
        const double x = static_cast<double>(i) / n;
        double v = 1.0;
        switch (type) {
        case FFT_WINDOW_TRIANGLE: v = 1.0 - std::abs(2.0 * x - 1.0); break;
        case FFT_WINDOW_HAMMING: v = 0.54 - 0.46 * std::cos(pi2 * x); break;
        case FFT_WINDOW_HANNING: v = 0.5 - 0.5 * std::cos(pi2 * x); break;
        case FFT_WINDOW_BLACKMAN:
            v = 0.42 - 0.5 * std::cos(pi2 * x) + 0.08 * std::cos(2 * pi2 * x);
            break;
        case FFT_WINDOW_BLACKMANHARRIS:
            v = 0.35875 - 0.48829 * std::cos(pi2 * x) + 0.14128 * std::cos(2 * pi2 * x) -
                0.01168 * std::cos(3 * pi2 * x);
            break;
        default: break;
        }
        w[i] = static_cast<float>(v);
    }
}

void FftAnalyserUnit::Configure() {
    windowSize = static_cast<int>(Param(FFT_WINDOWSIZE));
    windowType = static_cast<int>(Param(FFT_WINDOWTYPE));
}

void FftAnalyserUnit::Process(const float* in, float* out, int frames, int channels) {
    std::copy(in, in + static_cast<size_t>(frames) * channels, out);
    const int ch = std::min(channels, MAX_CHANNELS);
    for (int i = 0; i < frames; ++i) {
        for (int c = 0; c < ch; ++c) history[c][historyPos] = in[i * channels + c];
        historyPos = (historyPos + 1) & (MAX_WINDOW - 1);
    }
    Snapshot& s = buffers[back];
    const int n = windowSize;
    const int start = (historyPos - n) & (MAX_WINDOW - 1);
    const int first = std::min(n, MAX_WINDOW - start);  // the ring wraps at most once
    for (int c = 0; c < ch; ++c) {
        const float* h = history[c].data();
        float* d = s.samples[c].data();
        std::copy(h + start, h + start + first, d);
        std::copy(h, h + (n - first), d + first);
    }
    s.length = n;
    s.numChannels = ch;
    s.windowType = windowType;
    back = ready.exchange(back | NEW_BIT, std::memory_order_acq_rel) & 3;
}

void FftAnalyserUnit::Transform(const Snapshot& s) {
    const int n = s.length;
    if (n != apiWindowSize || s.windowType != apiWindowType) {
        apiWindowSize = n;
        apiWindowType = s.windowType;
        MakeWindow(apiWindowType, n, window.data());
        double sum = 0;
        for (int i = 0; i < n; ++i) sum += window[i];
        scale = static_cast<float>(2.0 / sum);
    }
    const Fft& fft = Plan(n);
    for (int c = 0; c < s.numChannels; ++c) {
        const float* x = s.samples[c].data();
        for (int i = 0; i < n; ++i) frame[i] = x[i] * window[i];
        fft.Forward(frame.data(), bins.data());
        float* m = mags[c].data();
        for (int k = 0; k <= n / 2; ++k) m[k] = std::sqrt(std::norm(bins[k])) * scale;
        m[0] *= 0.5f;  // DC and Nyquist have no mirror image
        m[n / 2] *= 0.5f;
        for (int k = n / 2 + 1; k < n; ++k) m[k] = m[n - k];
    }
    magsLength = n;
    magsChannels = s.numChannels;
}

Result FftAnalyserUnit::GetData(int index, const void** data, unsigned int* length) {
    if (index != FFT_SPECTRUMDATA || !data) return Result::InvalidParameter;
    if (ready.load(std::memory_order_acquire) & NEW_BIT) {
        front = ready.exchange(front, std::memory_order_acq_rel) & 3;
        anyReceived = true;
        pending = true;
    }
    if (pending) {
        Transform(buffers[front]);
        pending = false;
    }
    // Before the first block: zeros of the window length asked for.
    view.length = anyReceived ? magsLength : static_cast<int>(Param(FFT_WINDOWSIZE));
    view.numChannels = magsChannels;
    for (int c = 0; c < FftSpectrum::MAX_CHANNELS; ++c)
        view.spectrum[c] = c < magsChannels ? mags[c].data() : nullptr;
    *data = &view;
    if (length) *length = sizeof(FftSpectrum);
    return Result::Ok;
}

}  // namespace mixer::dsp
