// The grouped biquad against the plain sample-by-sample recursion (in float, the form it
// replaces, and in double): only rounding may differ. And the grouping must not depend on how a
// signal is split into calls, nor lose the state when the coefficients change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "mixer/dsp/BlockBiquad.h"

using mixer::dsp::BlockBiquad;

namespace {

struct Coefs {
    double b0, b1, b2, a1, a2;
};

// RBJ low shelf (slope 1) and low-pass (Q = 1/sqrt 2), as the reverb uses them.
Coefs LowShelf(double freq, double gainDb, double rate) {
    const double A = std::pow(10.0, gainDb / 40.0), w = 2.0 * std::numbers::pi * freq / rate;
    const double cs = std::cos(w), sa = 2.0 * std::sqrt(A) * std::sin(w) / 2.0 * std::sqrt(2.0);
    const double a0 = (A + 1) + (A - 1) * cs + sa;
    return {A * ((A + 1) - (A - 1) * cs + sa) / a0, 2 * A * ((A - 1) - (A + 1) * cs) / a0,
            A * ((A + 1) - (A - 1) * cs - sa) / a0, -2 * ((A - 1) + (A + 1) * cs) / a0,
            ((A + 1) + (A - 1) * cs - sa) / a0};
}
Coefs LowPass(double freq, double rate) {
    const double w = 2.0 * std::numbers::pi * freq / rate;
    const double cs = std::cos(w), alpha = std::sin(w) / std::sqrt(2.0), a0 = 1 + alpha;
    return {(1 - cs) / 2 / a0, (1 - cs) / a0, (1 - cs) / 2 / a0, -2 * cs / a0, (1 - alpha) / a0};
}

template <typename T>
std::vector<T> Serial(const Coefs& c, const std::vector<float>& x) {
    const T b0 = static_cast<T>(c.b0), b1 = static_cast<T>(c.b1), b2 = static_cast<T>(c.b2);
    const T a1 = static_cast<T>(c.a1), a2 = static_cast<T>(c.a2);
    T z1 = 0, z2 = 0;
    std::vector<T> y(x.size());
    for (size_t i = 0; i < x.size(); ++i) {
        y[i] = b0 * x[i] + z1;
        z1 = b1 * x[i] - a1 * y[i] + z2;
        z2 = b2 * x[i] - a2 * y[i];
    }
    return y;
}

// Noise bursts, a step and silence, so both the transient and the ringing-out are compared.
std::vector<float> Signal(size_t n) {
    std::vector<float> v(n);
    uint32_t seed = 99;
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const float noise = static_cast<float>(static_cast<int32_t>(seed)) / 2147483648.0f;
        const size_t phase = (i / 3000) % 4;
        v[i] = phase == 0 ? noise : phase == 1 ? 0.5f : phase == 2 ? 0.1f * noise : 0.0f;
    }
    return v;
}

std::vector<float> Blocked(const Coefs& c, const std::vector<float>& x, const std::vector<int>& pattern) {
    BlockBiquad f;
    f.SetCoefficients(c.b0, c.b1, c.b2, c.a1, c.a2);
    std::vector<float> y(x.size());
    for (size_t at = 0, k = 0; at < x.size(); ++k) {
        const int n = std::min<int>(pattern[k % pattern.size()], static_cast<int>(x.size() - at));
        f.Process(x.data() + at, y.data() + at, n);
        at += static_cast<size_t>(n);
    }
    return y;
}

struct FilterCase {
    const char* name;
    Coefs coefs;
};

const FilterCase FILTERS[] = {
    {"shelf 400 Hz flat", LowShelf(400, 0, 48000)},
    {"shelf 20 Hz -36 dB", LowShelf(20, -36, 48000)},
    {"shelf 1 kHz +12 dB at 4 kHz", LowShelf(1000, 12, 4000)},
    {"low-pass 6 kHz", LowPass(6000, 48000)},
    {"low-pass 20 Hz", LowPass(20, 48000)},
    {"low-pass near half the rate", LowPass(1790, 4000)},
};

}  // namespace

TEST(MixerBlockBiquad, DiffersFromTheSerialRecursionOnlyByRounding) {
    const std::vector<float> x = Signal(48000);
    for (const FilterCase& fc : FILTERS) {
        SCOPED_TRACE(fc.name);
        const std::vector<double> exact = Serial<double>(fc.coefs, x);
        const std::vector<float> serial = Serial<float>(fc.coefs, x);
        const std::vector<float> blocked = Blocked(fc.coefs, x, {512});
        double peak = 0, errBlocked = 0, errSerial = 0;
        for (size_t i = 0; i < x.size(); ++i) {
            peak = std::max(peak, std::abs(exact[i]));
            errBlocked = std::max(errBlocked, std::abs(blocked[i] - exact[i]));
            errSerial = std::max(errSerial, std::abs(serial[i] - exact[i]));
        }
        // As close to the exact output as the float recursion it replaces (within rounding luck):
        // where the float recursion itself is off, as for a shelf far below the rate, the
        // grouped form may be off as much, and no more.
        const double tolerance = std::max(2.0 * errSerial, 1e-6 * peak);
        EXPECT_LE(errBlocked, tolerance);
        size_t worst = 0;
        for (size_t i = 0; i < x.size(); ++i)
            if (std::abs(blocked[i] - serial[i]) > std::abs(blocked[worst] - serial[worst])) worst = i;
        EXPECT_LE(std::abs(blocked[worst] - serial[worst]), 1.5 * tolerance) << "sample " << worst;
    }
}

TEST(MixerBlockBiquad, OutputIsTheSameHoweverTheSignalIsSplit) {
    const std::vector<float> x = Signal(20000);
    const std::vector<std::vector<int>> patterns = {{1}, {3}, {2, 7, 1}, {4, 5}, {9, 15}, {511, 1, 6}};
    for (const FilterCase& fc : FILTERS) {
        SCOPED_TRACE(fc.name);
        const std::vector<float> whole = Blocked(fc.coefs, x, {20000});
        for (const auto& pattern : patterns) {
            SCOPED_TRACE(pattern.front());
            EXPECT_EQ(Blocked(fc.coefs, x, pattern), whole);
        }
    }
}

TEST(MixerBlockBiquad, NewCoefficientsKeepTheStateAndTheOpenGroup) {
    const std::vector<float> x = Signal(12000);
    const Coefs a = LowPass(3000, 48000), b = LowShelf(200, -12, 48000);
    // Switch from a to b after `at` samples, at a group edge and inside a group.
    for (const int at : {4000, 4001, 4003, 4007}) {
        SCOPED_TRACE(at);
        BlockBiquad f;
        f.SetCoefficients(a.b0, a.b1, a.b2, a.a1, a.a2);
        std::vector<float> y(x.size());
        f.Process(x.data(), y.data(), at);
        f.SetCoefficients(b.b0, b.b1, b.b2, b.a1, b.a2);
        f.Process(x.data() + at, y.data() + at, static_cast<int>(x.size()) - at);

        // References: the serial recursion switching at the same sample, exact and in float.
        double z1 = 0, z2 = 0, peak = 0, err = 0, errFloat = 0;
        float f1 = 0, f2 = 0;
        for (size_t i = 0; i < x.size(); ++i) {
            const Coefs& c = static_cast<int>(i) < at ? a : b;
            const double r = c.b0 * x[i] + z1;
            z1 = c.b1 * x[i] - c.a1 * r + z2;
            z2 = c.b2 * x[i] - c.a2 * r;
            const float rf = static_cast<float>(c.b0) * x[i] + f1;
            f1 = static_cast<float>(c.b1) * x[i] - static_cast<float>(c.a1) * rf + f2;
            f2 = static_cast<float>(c.b2) * x[i] - static_cast<float>(c.a2) * rf;
            peak = std::max(peak, std::abs(r));
            err = std::max(err, std::abs(y[i] - r));
            errFloat = std::max(errFloat, std::abs(rf - r));
        }
        EXPECT_LE(err, std::max(2.0 * errFloat, 1e-6 * peak));
    }
}

TEST(MixerBlockBiquad, ClearSilencesTheTail) {
    BlockBiquad f;
    const Coefs c = LowPass(100, 48000);
    f.SetCoefficients(c.b0, c.b1, c.b2, c.a1, c.a2);
    std::vector<float> x(6, 1.0f), y(64);
    f.Process(x.data(), y.data(), 6);  // leaves a group open
    f.Clear();
    const std::vector<float> zeros(64, 0.0f);
    f.Process(zeros.data(), y.data(), 64);
    EXPECT_EQ(y, zeros);
}
