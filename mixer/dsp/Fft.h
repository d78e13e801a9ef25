#pragma once
// Real FFT of one power-of-two size, the only place that knows which FFT library is used.
// Forward gives size/2 + 1 complex bins, unscaled; Inverse takes them back to size samples,
// scaled by size (as the library does). Create on the API thread: construction allocates,
// Forward and Inverse do not.
#include <complex>
#include <memory>

namespace mixer::dsp {

class Fft {
public:
    explicit Fft(int size);  // size: power of two >= 16
    ~Fft();
    Fft(const Fft&) = delete;
    Fft& operator=(const Fft&) = delete;

    int Size() const { return size; }
    void Forward(const float* in, std::complex<float>* out) const;   // out: size/2 + 1 bins
    void Inverse(const std::complex<float>* in, float* out) const;   // out: size samples

private:
    int size;
    void* forwardCfg = nullptr;  // library plans
    void* inverseCfg = nullptr;
};

}  // namespace mixer::dsp
