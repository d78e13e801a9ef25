#pragma once
// Band-limited interpolation of a sample array at any fractional position: a Kaiser-windowed
// sinc (beta 9.5) read from a polyphase table, linear between neighbouring phases. The cutoff
// follows the playback ratio, so speeding up never aliases: 0.9 * min(1, 1 / |ratio|) of the
// source's Nyquist frequency, rounded down to one of 32 steps an octave (ratios above 16 get
// the ratio-16 filter). At ratios up to 1 the filter has 32 taps; faster ratios widen it in
// proportion. That is what an SNR above 80 dB in the lower 70 % of the band needs (with rejection
// above 95 dB from 1.2 times the band on); more taps would buy nothing there.
// Samples outside the array count as silence.
//
// Ratio exactly +1 or -1 at a whole-frame position plays the samples themselves: nothing to
// interpolate.
//
// Tables are built on the API thread (Warm at Init, Prepare whenever a ratio is set); the mixer
// thread only reads them through For, which never builds, allocates or locks.
#include <cstdint>
#include <vector>

namespace mixer::detail {

class Resampler {
public:
    // One filter: `phases` + 1 rows, each `taps` kernel values then `taps` differences to the
    // next row. Tap j of a row weighs frame floor(pos) - (taps / 2 - 1) + j. `rows` points into
    // `storage`, 64-byte aligned so no row's loads straddle cache lines.
    struct Level {
        int taps = 0;
        int phases = 0;
        const float* rows = nullptr;
        std::vector<float> storage;

        Level() = default;
        Level(const Level&) = delete;  // `rows` points into this one's storage
        Level& operator=(const Level&) = delete;
    };

    // A block's rate, gliding from `from` towards `to` over `length` frames so rate changes never
    // click: frame i steps by At(i). Frame length - 1 steps by `to` (up to rounding).
    struct Glide {
        double from = 0, delta = 0;
        int length = 0;
        Glide(double fromStep, double toStep, int frames)
            : from(fromStep), delta((toStep - fromStep) / frames), length(frames) {}
        double At(int i) const { return from + delta * (i + 1); }
    };

    static void Warm();                     // builds the filter for ratios up to 1
    static void Prepare(double ratio);      // builds the filter |ratio| needs (API thread)
    static const Level& For(double ratio);  // mixer thread: the filter |ratio| needs, if built,
                                            // else the nearest narrower one built, else Warm's

    // The signal's value at `pos` (source frames).
    static float Sample(const Level& level, const float* data, int64_t frames, double pos,
                        double step);

    // Mixes frames `first`.. of a block at constant `gain`: adds each value to out[i * channels
    // + k] and advances `pos` by glide.At(i). Stops before the first frame that would read past
    // the sound's edges (those go through Sample, one at a time) and never steps past its ends.
    // Returns the number of frames mixed, 0 when the first already cannot be.
    static int Render(const Level& level, const float* data, int64_t frames, double& pos,
                      const Glide& glide, int first, float gain, float* out, int channels);
};

}  // namespace mixer::detail
