#pragma once
// Spectrum analyser: passes the sound through and, every block, hands the newest `window size`
// samples of each channel to the API thread through a triple buffer (no lock, never a torn
// window). The transform runs when the spectrum is read, once per new block at most: the mixer
// thread only copies, and a spectrum nobody reads costs nothing. Until the first block the
// spectrum reads as zeros.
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
    struct Snapshot {  // the newest window as the mixer saw it
        int length = 0;
        int numChannels = 0;
        int windowType = 0;
        std::vector<float> samples[MAX_CHANNELS];
    };

    void Configure() override;
    void Process(const float* in, float* out, int frames, int channels) override;
    const Fft& Plan(int size) const;
    void Transform(const Snapshot& s);  // API thread

    // Mixer thread.
    std::vector<float> history[MAX_CHANNELS];  // ring of the newest MAX_WINDOW samples
    int historyPos = 0;
    int windowSize = 0, windowType = -1;

    Snapshot buffers[3];
    std::atomic<int> ready{1};  // index of the newest snapshot | NEW_BIT
    int back = 0;               // mixer thread's
    int front = 2;              // API thread's
    static constexpr int NEW_BIT = 4;

    // API thread.
    std::vector<std::unique_ptr<Fft>> plans;  // one per power of two, MIN_WINDOW..MAX_WINDOW
    std::vector<float> window;
    int apiWindowSize = 0, apiWindowType = -1;
    float scale = 0;  // 2 / sum(window): a sine on a bin centre reads its amplitude
    std::vector<float> frame;
    std::vector<std::complex<float>> bins;
    std::vector<float> mags[MAX_CHANNELS];
    int magsLength = 0, magsChannels = 0;
    bool pending = false;       // the front snapshot is not transformed yet
    bool anyReceived = false;   // a block's window has arrived
    FftSpectrum view;           // handed out by GetData
};

}  // namespace mixer::dsp
