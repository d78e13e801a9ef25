/*
 * Turns a block of samples into band magnitudes with a KissFFT loaded at run time. The constructor
 * does the costly work once: it checks the band count, allocates the transform, and computes the
 * window table and its scale. Compute then only windows, transforms and scales, overwriting the
 * same buffers on each call.
 */
#include "engine/audio/SpectrumAnalyzer.h"

#include <kiss_fftr.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/audio/LoadedLibrary.h"

namespace engine {
namespace {

// KissFFT, opened with the first analyser (see LoadedLibrary).
struct KissFft {
    decltype(&kiss_fftr_alloc) alloc = nullptr;
    decltype(&kiss_fftr) forward = nullptr;
    std::string error;
};

const KissFft& Kiss() {
    static const KissFft kiss = [] {
        LoadedLibrary library("kiss_fftr", {CHIRP_KISSFFT_SONAME, CHIRP_KISSFFT_LIBRARY});
        KissFft k;
        library.Bind(k.alloc, "kiss_fftr_alloc");
        library.Bind(k.forward, "kiss_fftr");
        // Replaces the whole struct, so a failed load leaves no single pointer set.
        if (!library.ok())
            k = KissFft{nullptr, nullptr, "KissFFT cannot be loaded: " + library.error()};
        return k;
    }();
    return kiss;
}

}  // namespace

// A power of two shares no bit with its predecessor: 64 & 63 is 0, but 96 & 95 is 64, so 96 is
// refused. The bit test alone would accept 0; the range check excludes it.
bool SpectrumAnalyzer::IsValidBandCount(int bands) {
    return bands >= MIN_BANDS && bands <= MAX_BANDS && (bands & (bands - 1)) == 0;
}

SpectrumAnalyzer::SpectrumAnalyzer(int bands) : bandCount(bands) {
    if (!IsValidBandCount(bands)) {
        throw std::invalid_argument("spectrum band count " + std::to_string(bands) +
                                    " is not a power of two in 64..8192");
    }
    const int n = windowSize();
    static_assert(sizeof(kiss_fft_scalar) == sizeof(float), "KissFFT float build expected");
    static_assert(sizeof(kiss_fft_cpx) == 2 * sizeof(float));
    const KissFft& kiss = Kiss();
    if (!kiss.error.empty()) throw std::runtime_error("spectrum analysis: " + kiss.error);
    // The 0 selects the forward transform, and the null buffers make KissFFT allocate its own
    // state, which the destructor frees.
    fft = kiss.alloc(n, 0, nullptr, nullptr);
    if (!fft) throw std::bad_alloc();
    window.resize(static_cast<size_t>(n));
    windowed.resize(static_cast<size_t>(n));
    // A real transform of n samples yields n / 2 + 1 complex values: 64 bands need 65 pairs, 130
    // floats.
    bins.resize(2 * static_cast<size_t>(bands + 1));
    // Periodic Blackman-Harris: the window repeats every n samples, as the DFT assumes.
    constexpr double a0 = 0.35875, a1 = 0.48829, a2 = 0.14128, a3 = 0.01168;
    const double pi = std::acos(-1.0);
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        const double x = 2.0 * pi * i / n;
        const double w = a0 - a1 * std::cos(x) + a2 * std::cos(2 * x) - a3 * std::cos(3 * x);
        window[static_cast<size_t>(i)] = static_cast<float>(w);
        sum += w;
    }
    // A sine of amplitude A centred on a band gives a raw magnitude of A * sum / 2, as its other
    // half falls in the mirrored band.
    scale = static_cast<float>(2.0 / sum);
}

SpectrumAnalyzer::~SpectrumAnalyzer() { kiss_fftr_free(fft); }  // a macro for free()

void SpectrumAnalyzer::Compute(const float* samples, float* out) {
    const int n = windowSize();
    for (int i = 0; i < n; ++i)
        windowed[static_cast<size_t>(i)] = samples[i] * window[static_cast<size_t>(i)];
    auto* cpx = reinterpret_cast<kiss_fft_cpx*>(bins.data());
    Kiss().forward(fft, windowed.data(), cpx);
    // Stops before the last complex value, the one at half the sampling rate.
    for (int k = 0; k < bandCount; ++k) {
        out[k] = std::hypot(cpx[k].r, cpx[k].i) * scale;
    }
    out[0] *= 0.5f;  // the offset has no mirrored half
}

}  // namespace engine
