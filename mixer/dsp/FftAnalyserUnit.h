#pragma once
// Spectrum analyser: passes the sound through and keeps the newest samples of each channel in a
// ring. Reading the spectrum copies the newest `window size` samples out of the ring, checks that
// the mixer did not overwrite any of them meanwhile (else copies again), and transforms them,
// once per new block at most: the mixer thread only stores each sample once, and a spectrum
// nobody reads costs nothing. Until the first block the spectrum reads as zeros. As it only
// looks, the mixer runs it in place (in == out).
#include <atomic>
#include <complex>
#include <cstdint>
#include <memory>
#include <vector>

#include "mixer/dsp/DspUnit.h"
#include "mixer/dsp/Fft.h"

namespace mixer::dsp {

class FftAnalyserUnit final : public DspUnit {
public:
    static constexpr int MIN_WINDOW = 128;
    static constexpr int MAX_WINDOW = 16384;
    // `readerMixes`: the mixer runs on the thread that reads the spectrum (an offline mix inside
    // Update), so a block may be stored with plain copies instead of one atomic per pair.
    FftAnalyserUnit(int sampleRate, int blockLength, int outputChannels, bool readerMixes = false);

    // FFT_SPECTRUMDATA: an FftSpectrum valid until the next call or the unit's release.
    Result GetData(int index, const void** data, unsigned int* length) override;

    bool PassesThrough() const override { return true; }

    // The window's coefficients for a size and type (periodic form), used by tests too.
    static void MakeWindow(int type, int size, float* out);

private:
    // A window plus the longest block the mixer may be writing while it is copied.
    static constexpr int RING = 2 * MAX_WINDOW;

    void Process(const float* in, float* out, int frames, int channels) override;
    const Fft& Plan(int size);
    bool CopyNewest(int n, uint64_t& end);  // API thread; false when nothing was mixed yet
    void Transform(int n, int type);        // API thread

    // Written by the mixer thread only. Samples are stored in pairs (even position low), each
    // pair one relaxed atomic: the reader may copy them while they are overwritten, and
    // `claimed` tells it when that happened. When the reader mixes, a block is copied plainly.
    static constexpr int PAIRS = RING / 2;
    const int ringChannels;
    const bool readerMixes;
    std::unique_ptr<uint64_t[]> ring[MAX_CHANNELS];  // accessed through std::atomic_ref
    float heldLow[MAX_CHANNELS] = {};  // a block that ends on an even position: that sample
    std::atomic<uint64_t> claimed{0};  // samples (whole pairs) the mixer has begun to write
    std::atomic<uint64_t> written{0};  // ... and finished writing
    std::atomic<int> mixedChannels{0};

    // API thread.
    std::unique_ptr<Fft> plans[16];  // by log2 of the size, made on first use
    std::vector<float> window;
    int apiWindowSize = 0, apiWindowType = -1;
    float scale = 0;  // 2 / sum(window): a sine on a bin centre reads its amplitude
    std::vector<float> copy[MAX_CHANNELS];  // the window as read out of the ring
    std::vector<float> frame;
    std::vector<std::complex<float>> bins;
    std::vector<float> mags[MAX_CHANNELS];
    int magsLength = 0, magsChannels = 0;
    uint64_t transformedEnd = 0;  // `written` when the spectrum was last made; 0 = never
    FftSpectrum view;             // handed out by GetData
};

}  // namespace mixer::dsp
