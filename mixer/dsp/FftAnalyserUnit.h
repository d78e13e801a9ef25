#pragma once
// Spectrum analyser: passes the sound through and, every block, transforms the newest
// `window size` samples of each channel. The API thread reads the newest complete spectrum
// through a triple buffer (no lock, never a torn spectrum). Until the first block the spectrum
// reads as zeros.
#include <atomic>
#include <complex>
#include <memory>
#include <vector>

#include "mixer/dsp/DspUnit.h"
#include "mixer/dsp/Fft.h"

namespace mixer::dsp {

class FftAnalyserUnit final : public DspUnit {
public:
    static constexpr int MIN_WINDOW = 128;
    static constexpr int MAX_WINDOW = 16384;
    FftAnalyserUnit(int sampleRate, int blockLength, int outputChannels);

    // FFT_SPECTRUMDATA: an FftSpectrum valid until the next call or the unit's release.
    Result GetData(int index, const void** data, unsigned int* length) override;

    // The window's coefficients for a size and type (periodic form), used by tests too.
    static void MakeWindow(int type, int size, float* out);

private:
    struct Spectrum {
        int length = 0;
        int numChannels = 0;
        std::vector<float> mags[MAX_CHANNELS];
    };

    void Configure() override;
    void Process(const float* in, float* out, int frames, int channels) override;
    const Fft& Plan(int size) const;

    std::vector<std::unique_ptr<Fft>> plans;  // one per power of two, MIN_WINDOW..MAX_WINDOW
    std::vector<float> history[MAX_CHANNELS];  // ring of the newest MAX_WINDOW samples
    int historyPos = 0;
    std::vector<float> window;
    std::vector<float> frame;
    std::vector<std::complex<float>> bins;
    int windowSize = 0, windowType = -1;
    float scale = 0;  // 2 / sum(window): a sine on a bin centre reads its amplitude

    Spectrum buffers[3];
    std::atomic<int> ready{1};  // index of the newest spectrum | NEW_BIT
    int back = 0;               // mixer thread's
    int front = 2;              // API thread's
    FftSpectrum view;           // handed out by GetData
    bool anyReceived = false;   // API thread: a block's spectrum has arrived
    static constexpr int NEW_BIT = 4;
};

}  // namespace mixer::dsp
