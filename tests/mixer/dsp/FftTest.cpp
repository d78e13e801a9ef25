// The real FFT against a plain DFT at every size, both bin layouts, and the round trip.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "mixer/dsp/Fft.h"

using mixer::dsp::Fft;

namespace {

std::vector<float> RandomSignal(int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    std::vector<float> x(static_cast<size_t>(n));
    for (float& v : x) v = d(rng);
    return x;
}

class MixerFft : public testing::TestWithParam<int> {};

// Every bin within a few float roundings (scaled by the signal's size) of the exact DFT.
TEST_P(MixerFft, ForwardMatchesThePlainDft) {
    const int n = GetParam();
    const Fft fft(n);
    const std::vector<float> x = RandomSignal(n, 11u + static_cast<unsigned>(n));
    std::vector<float> re(n / 2 + 1), im(n / 2 + 1);
    fft.Forward(x.data(), re.data(), im.data());
    double worst = 0;
    for (int k = 0; k <= n / 2; ++k) {
        std::complex<double> sum = 0;
        for (int t = 0; t < n; ++t) {
            const double a = -2.0 * std::numbers::pi * static_cast<double>(k) * t / n;
            sum += static_cast<double>(x[t]) * std::complex<double>(std::cos(a), std::sin(a));
        }
        worst = std::max(worst, std::abs(sum - std::complex<double>(re[k], im[k])));
    }
    EXPECT_LT(worst, 2e-6 * n) << "size " << n;
    EXPECT_EQ(im[0], 0.0f);
    EXPECT_EQ(im[n / 2], 0.0f);
}

// The split layout and the interleaved one give the same bits both ways.
TEST_P(MixerFft, BothLayoutsAgreeToTheBit) {
    const int n = GetParam();
    const Fft fft(n);
    const std::vector<float> x = RandomSignal(n, 5u);
    std::vector<float> re(n / 2 + 1), im(n / 2 + 1);
    std::vector<std::complex<float>> bins(n / 2 + 1);
    fft.Forward(x.data(), re.data(), im.data());
    fft.Forward(x.data(), bins.data());
    const float* packed = reinterpret_cast<const float*>(bins.data());  // re, im pairs
    for (int k = 0; k <= n / 2; ++k) {
        ASSERT_EQ(std::memcmp(&re[k], &packed[2 * k], sizeof(float)), 0) << k;
        ASSERT_EQ(std::memcmp(&im[k], &packed[2 * k + 1], sizeof(float)), 0) << k;
    }
    std::vector<float> a(n), b(n);
    fft.Inverse(re.data(), im.data(), a.data());
    fft.Inverse(bins.data(), b.data());
    EXPECT_EQ(std::memcmp(a.data(), b.data(), sizeof(float) * n), 0);
}

// Windowing on the way in gives the same bits as transforming a windowed copy.
TEST_P(MixerFft, WindowedForwardMatchesAWindowedCopy) {
    const int n = GetParam();
    const Fft fft(n);
    const std::vector<float> x = RandomSignal(n, 17u), w = RandomSignal(n, 23u);
    std::vector<float> xw(n);
    for (int i = 0; i < n; ++i) xw[i] = x[i] * w[i];
    std::vector<float> re(n / 2 + 1), im(n / 2 + 1), re2(n / 2 + 1), im2(n / 2 + 1);
    fft.Forward(xw.data(), re.data(), im.data());
    fft.Forward(x.data(), w.data(), re2.data(), im2.data());
    EXPECT_EQ(std::memcmp(re.data(), re2.data(), sizeof(float) * re.size()), 0);
    EXPECT_EQ(std::memcmp(im.data(), im2.data(), sizeof(float) * im.size()), 0);
}

// Inverse of Forward gives size times the input; the DC and Nyquist imaginary parts are ignored.
TEST_P(MixerFft, InverseUndoesForwardScaledBySize) {
    const int n = GetParam();
    const Fft fft(n);
    const std::vector<float> x = RandomSignal(n, 23u);
    std::vector<float> re(n / 2 + 1), im(n / 2 + 1), y(n);
    fft.Forward(x.data(), re.data(), im.data());
    im[0] = 3.0f;
    im[n / 2] = -7.0f;
    fft.Inverse(re.data(), im.data(), y.data());
    double worst = 0;
    for (int t = 0; t < n; ++t)
        worst = std::max(worst, std::fabs(y[t] / static_cast<double>(n) - x[t]));
    EXPECT_LT(worst, 1e-5) << "size " << n;
}

INSTANTIATE_TEST_SUITE_P(EverySize, MixerFft,
                         testing::Values(16, 32, 64, 128, 256, 512, 1024, 2048, 4096),
                         [](const testing::TestParamInfo<int>& i) {
                             return "size" + std::to_string(i.param);
                         });

TEST(MixerFftSize, RejectsSizesThatAreNotPowersOfTwoOrTooSmall) {
    for (int bad : {0, 8, 24, 1000, -16}) EXPECT_THROW(Fft{bad}, std::invalid_argument) << bad;
}

}  // namespace
