#pragma once
// Real FFT of one power-of-two size. Forward gives size/2 + 1 complex bins, unscaled; Inverse
// takes them back to size samples, scaled by size (the imaginary parts of the DC and Nyquist bins
// are ignored). Inside: a half-size complex Stockham FFT (radix 4, one radix-2 pass for odd
// powers) on split real/imaginary arrays, so every pass is a unit-stride loop the compiler
// vectorises, with every twiddle precomputed. Create on the API thread: construction allocates,
// Forward and Inverse do not. One object serves one thread at a time (it owns its scratch).
#include <complex>
#include <vector>

namespace mixer::dsp {

class Fft {
public:
    explicit Fft(int size);  // size: power of two >= 16
    Fft(const Fft&) = delete;
    Fft& operator=(const Fft&) = delete;

    int Size() const { return size; }
    void Forward(const float* in, std::complex<float>* out) const;  // out: size/2 + 1 bins
    void Inverse(const std::complex<float>* in, float* out) const;  // out: size samples
    // The same with the bins as separate real and imaginary runs (size/2 + 1 each), the layout
    // that lets a caller's per-bin loops vectorise; the same results to the bit.
    void Forward(const float* in, float* re, float* im) const;
    // Forward of in[i] * window[i], without a windowed copy; the same results to the bit.
    void Forward(const float* in, const float* window, float* re, float* im) const;
    void Inverse(const float* re, const float* im, float* out) const;

private:
    // Unscaled forward complex FFT of `half` points in (re, im); returns which buffer pair holds
    // the result (0: re/im, 1: the scratch pair). Swapping re and im gives the inverse. Given
    // swappedOut, a last radix-2 pass stores its result there as interleaved samples with the
    // parts swapped back (returns -1), which saves the inverse a pass.
    int Complex(float* re, float* im, float* re2, float* im2, float* swappedOut = nullptr) const;

    int size;
    int half;                     // complex points
    std::vector<float> stageTw;   // per radix-4 pass: w^p, w^2p, w^3p as re/im runs
    std::vector<float> realTwRe;  // e^(-2 pi i k / size), k < half
    std::vector<float> realTwIm;
    mutable std::vector<float> bufRe, bufIm, tmpRe, tmpIm, binRe, binIm;
};

}  // namespace mixer::dsp
