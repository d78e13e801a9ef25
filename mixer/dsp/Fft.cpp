#include "mixer/dsp/Fft.h"

#include <cstdlib>
#include <stdexcept>

#include <kiss_fftr.h>

namespace mixer::dsp {

static_assert(sizeof(kiss_fft_cpx) == sizeof(std::complex<float>));

Fft::Fft(int n) : size(n) {
    if (n < 16 || (n & (n - 1)) != 0) throw std::invalid_argument("Fft size must be a power of two");
    forwardCfg = kiss_fftr_alloc(n, 0, nullptr, nullptr);
    inverseCfg = kiss_fftr_alloc(n, 1, nullptr, nullptr);
    if (!forwardCfg || !inverseCfg) throw std::bad_alloc();
}

Fft::~Fft() {
    kiss_fftr_free(forwardCfg);
    kiss_fftr_free(inverseCfg);
}

void Fft::Forward(const float* in, std::complex<float>* out) const {
    kiss_fftr(static_cast<kiss_fftr_cfg>(forwardCfg), in, reinterpret_cast<kiss_fft_cpx*>(out));
}

void Fft::Inverse(const std::complex<float>* in, float* out) const {
    kiss_fftri(static_cast<kiss_fftr_cfg>(inverseCfg), reinterpret_cast<const kiss_fft_cpx*>(in),
               out);
}

}  // namespace mixer::dsp
