#pragma once
// Pitch shifter: a phase vocoder that keeps the duration and moves every frequency by `pitch`.
// Each analysis frame (Hann window, FFT size N, hop N / overlap) gets its partials' phases
// advanced as if the hop were pitch times longer, with identity phase locking (the bins around
// a spectral peak keep their phase relation to it, so the sound stays crisp); the frame is then
// resampled by `pitch` around its centre and overlap-added with a running window-sum
// normalisation, so the level stays flat for any pitch. Pitch 1 gives back the input exactly,
// delayed by Latency(). Partials that would pass Nyquist are removed before the resampling.
#include <memory>
#include <vector>

#include "mixer/dsp/DspUnit.h"
#include "mixer/dsp/Fft.h"

namespace mixer::dsp {

class PitchShiftUnit final : public DspUnit {
public:
    static constexpr int MIN_FFT = 256;
    static constexpr int MAX_FFT = 4096;
    PitchShiftUnit(int sampleRate, int blockLength);

    static int Latency(int fftSize, int overlap);  // frames from input to output

private:
    struct Channel {
        std::vector<float> in;    // ring of the newest N samples, twice over (2N)
        std::vector<float> acc;   // overlap-add ring, RING frames
        std::vector<float> norm;  // window-sum ring, RING frames
        // Last analysis / synthesis spectra, real and imaginary parts apart.
        std::vector<float> prevXr, prevXi, prevYr, prevYi;
        bool hasPrev = false;
    };
    static constexpr int RING = 4 * MAX_FFT;

    // Where a frame's resampled output sample reads the synthesis frame: the same for every
    // frame of one size and pitch (frame centres fall on whole samples), so made once. Kept as
    // separate runs so the overlap-add works on four taps at a time: output i is
    // c0[i] g[index[i] - 1] + c1[i] g[index[i]] + c2[i] g[index[i] + 1] + c3[i] g[index[i] + 2],
    // the cubic interpolation's weights times the synthesis window (with the inverse FFT's 1/N).
    struct Taps {
        std::vector<int> index;  // synthesis sample before the read position
        std::vector<float> c0, c1, c2, c3;
        std::vector<float> weight2;  // window squared, for the running normalisation
    };

    void Configure() override;
    void Process(const float* in, float* out, int frames, int channels) override;
    void Reset();
    void MakeTaps();
    void Frame(Channel& ch);
    // Outputs [from, to) of a span from the channel's rings at r on (before `silent`: none yet),
    // clearing them for the frames to come.
    void ReadOut(Channel& ch, int r, int from, int to, int silent, float* dst, int stride);
    // Taps [from, to) of the synthesis frame g added to acc and norm from their first sample.
    void OverlapAdd(const float* g, int from, int to, float* acc, float* norm) const;

    std::unique_ptr<Fft> plans[5];  // 256 .. 4096
    const Fft* fft = nullptr;
    Channel chans[MAX_CHANNELS];
    std::vector<float> window, synth, mag2;  // synth keeps a silent sample either side
    Taps taps;
    std::vector<float> binTurn, turnPitch;  // per bin, made with the taps
    static constexpr int PEAK_LANE = MAX_FFT / 2 + 1;
    // Per peak: its turn (re, im) and the turn's squared length.
    std::vector<float> peakWork;
    int numTaps = 0;
    int tapOffset = 0;  // first output relative to the frame centre
    float tapsPitch = 0;
    std::vector<float> Xr, Xi, Yr, Yi;
    std::vector<int> flags, eventFlags, events, peaks, bounds;
    int n = 0, hop = 0, overlapUsed = 0, latency = 0, maxChannels = 0;
    float pitch = 1;
    int inPos = 0, hopCount = 0;
    long long time = 0;  // input frames seen (same for every channel)
};

}  // namespace mixer::dsp
