#pragma once
// Magnitude spectrum of a block of samples: Blackman-Harris window (4 terms), real FFT of twice
// the band count, `bands` values from 0 Hz up to (not including) half the sampling rate; value k
// is the band around k * rate / (2 * bands).
//
// Magnitudes are linear and scaled by the window's coherent gain, so that a sine of amplitude A
// centred on a band reads about A (a constant offset reads its value in band 0). This is the
// scaling of the mixer's FFT analyser, so either source drives the voice analysis alike.
//
// One analyser per thread: Compute uses buffers of its own. The transform is KissFFT's real FFT;
// this class is the one place that knows it.
#include <vector>

struct kiss_fftr_state;

namespace engine {

class SpectrumAnalyzer {
public:
    static constexpr int MIN_BANDS = 64;
    static constexpr int MAX_BANDS = 8192;

    // `bands`: a power of two in MIN_BANDS..MAX_BANDS, else std::invalid_argument.
    explicit SpectrumAnalyzer(int bands);
    ~SpectrumAnalyzer();
    SpectrumAnalyzer(const SpectrumAnalyzer&) = delete;
    SpectrumAnalyzer& operator=(const SpectrumAnalyzer&) = delete;

    int bands() const { return bandCount; }
    int windowSize() const { return 2 * bandCount; }  // samples taken per spectrum

    // `samples`: windowSize() samples, oldest first. Writes bands() magnitudes to `out`.
    void Compute(const float* samples, float* out);

    static bool IsValidBandCount(int bands);

private:
    int bandCount;
    kiss_fftr_state* fft = nullptr;
    std::vector<float> window;
    std::vector<float> windowed;
    std::vector<float> bins;  // interleaved re/im, bands + 1 complex values
    float scale = 0.0f;       // 2 / sum(window)
};

}  // namespace engine
