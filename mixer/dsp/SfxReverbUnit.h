#pragma once
// Room reverb with the 13 I3DL2-style parameters (SfxReverbParam). Early reflections are taps
// on a pre-delay line; the late reverb is an 8-line feedback delay network with an orthogonal
// (Householder) matrix. Each line's loop gain gives exactly the decay time at low frequencies,
// and a one-pole filter in each loop makes the decay at the HF reference `HF decay ratio` times
// shorter. Diffusion sets the input all-passes; density spreads the line lengths. The low shelf
// shapes the reverb's input, the high cut its output; dry and wet levels mix the result.
//
// A block is worked in chunks no longer than the shortest delay, so each stage runs over a whole
// chunk: ring reads and writes are plain copies, and the eight lines are filtered side by side
// (four frames at a time, transposed into lanes and back). The sums keep the per-frame order of
// a sample-by-sample loop and the shelf and high cut group frames in fours from the start, so
// the output does not depend on the chunking.
#include <vector>

#include "mixer/dsp/BlockBiquad.h"
#include "mixer/dsp/DspUnit.h"

namespace mixer::dsp {

class SfxReverbUnit final : public DspUnit {
public:
    static constexpr int LINES = 8;
    static constexpr int DIFFUSERS = 4;
    static constexpr int TAPS = 6;
    static constexpr int CHUNK = 256;  // frames per pass at most
    SfxReverbUnit(int sampleRate, int blockLength);

private:
    struct Delay {
        std::vector<float> buf;
        int pos = 0;     // next write
        int length = 1;  // current delay in frames, < buf.size()
    };

    void Configure() override;
    void Process(const float* in, float* out, int frames, int channels) override;
    // One chunk of n frames, n <= maxChunk.
    void Shelve(const float* in, int n, int channels);
    void EarlyAndLate(int n);
    void Diffuse(int n);
    void Network(int n, bool wantRight);
    void Mix(const float* in, float* out, int n, int channels);

    std::vector<float> pre;  // pre-delay ring (mono reverb input)
    int prePos = 0;
    int earlyTaps[TAPS] = {};  // frames back from prePos
    int lateTap = 0;
    Delay lines[LINES];
    float lineGain[LINES] = {};
    float lineCoef[LINES] = {};  // one-pole low-pass coefficient
    float lineInCoef[LINES] = {};  // 1 - lineCoef
    float lineState[LINES] = {};
    Delay diffusers[DIFFUSERS];
    float diffusion = 0;
    BlockBiquad lowShelf, highCut;
    bool highCutOn = false;
    float earlyGain = 0, lateGain = 0, wet = 0, dry = 1;
    int maxChunk = 1;  // no ring is read and written over in the same chunk

    // Chunk scratch, CHUNK frames each.
    std::vector<float> shelved, early, late, scratch, wetLeft, wetRight;
    std::vector<float> network;  // LINES rows: reads in, writes out
};

}  // namespace mixer::dsp
