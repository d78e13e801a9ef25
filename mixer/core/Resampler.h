#pragma once
// Band-limited interpolation of a sample array at any fractional position: a Kaiser-windowed
// sinc (24 zero crossings each side, beta 9.5) read from a finely sampled table with linear
// interpolation between table points. The cutoff follows the playback ratio, so speeding up
// never aliases: cutoff = 0.9 * min(1, 1 / |ratio|) of the source's Nyquist frequency.
// Samples outside the array count as silence. A sine resampled at a fixed ratio keeps an SNR
// above 80 dB in the lower 70 % of the band.
#include <cstdint>

namespace mixer::detail {

class Resampler {
public:
    static constexpr int HALF_WIDTH = 24;   // zero crossings each side at full bandwidth
    static constexpr int TABLE_STEPS = 512;  // table points per zero crossing

    static void Warm();  // builds the kernel table; call once before the mixer thread runs
    static float CutoffFor(double ratio);  // ratio = source frames per output frame
    // The signal's value at `pos` (source frames), band-limited to `cutoff` (0..1 of Nyquist).
    static float Sample(const float* data, int64_t frames, double pos, float cutoff);
};

}  // namespace mixer::detail
