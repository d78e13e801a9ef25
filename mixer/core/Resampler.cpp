#include "mixer/core/Resampler.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace mixer::detail {

namespace {

constexpr int TABLE_SIZE = Resampler::HALF_WIDTH * Resampler::TABLE_STEPS + 2;
constexpr double BETA = 9.5;

double BesselI0(double x) {
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 50; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
        if (term < 1e-12 * sum) break;
    }
    return sum;
}

// Windowed sinc at x zero crossings from the centre.
double Kernel(double x, double i0Beta) {
    if (x >= Resampler::HALF_WIDTH) return 0.0;
    const double r = x / Resampler::HALF_WIDTH;
    const double kaiser = BesselI0(BETA * std::sqrt(1.0 - r * r)) / i0Beta;
    const double sinc = x == 0.0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
    return sinc * kaiser;
}

// The common case (playing at or below the source rate) is a fixed cutoff: a polyphase table
// with the taps contiguous per phase, so the inner loop vectorises.
constexpr float FULL_CUTOFF = 0.9f;
constexpr int POLY_PHASES = 512;
constexpr int POLY_HALF = 27;  // ceil(HALF_WIDTH / FULL_CUTOFF)
constexpr int POLY_TAPS = 56;  // 2 * POLY_HALF rounded up to a multiple of 8 (zeros)
using PolyTable = std::array<std::array<float, POLY_TAPS>, POLY_PHASES + 1>;

const PolyTable& Poly() {
    static const PolyTable table = [] {
        PolyTable t{};
        const double i0Beta = BesselI0(BETA);
        for (int p = 0; p <= POLY_PHASES; ++p) {
            const double frac = static_cast<double>(p) / POLY_PHASES;
            for (int j = 0; j < 2 * POLY_HALF; ++j) {
                const double x = std::abs(static_cast<double>(j - (POLY_HALF - 1)) - frac);
                t[p][j] = static_cast<float>(FULL_CUTOFF * Kernel(FULL_CUTOFF * x, i0Beta));
            }
        }
        return t;
    }();
    return table;
}

const std::array<float, TABLE_SIZE>& Table() {
    static const std::array<float, TABLE_SIZE> table = [] {
        std::array<float, TABLE_SIZE> t{};
        const double i0Beta = BesselI0(BETA);
        for (int i = 0; i < TABLE_SIZE; ++i) {
            t[i] = static_cast<float>(Kernel(static_cast<double>(i) / Resampler::TABLE_STEPS, i0Beta));
        }
        return t;
    }();
    return table;
}

}  // namespace

void Resampler::Warm() {
    (void)Table();
    (void)Poly();
}

float Resampler::CutoffFor(double ratio) {
    const double r = std::abs(ratio);
    return static_cast<float>(0.9 * (r > 1.0 ? 1.0 / std::min(r, 16.0) : 1.0));
}

float Resampler::Sample(const float* data, int64_t frames, double pos, float cutoff) {
    const int64_t base = static_cast<int64_t>(std::floor(pos));
    const double frac = pos - static_cast<double>(base);
    if (cutoff == FULL_CUTOFF && base >= POLY_HALF - 1 && base + POLY_TAPS - POLY_HALF + 1 < frames) {
        const float* d = data + base - (POLY_HALF - 1);
        const double ph = frac * POLY_PHASES;
        const int p = static_cast<int>(ph);
        const float t = static_cast<float>(ph - p);
        const float* k0 = Poly()[p].data();
        const float* k1 = Poly()[p + 1].data();
        float acc[8] = {};
        for (int j = 0; j < POLY_TAPS; j += 8)
            for (int l = 0; l < 8; ++l) acc[l] += d[j + l] * (k0[j + l] + t * (k1[j + l] - k0[j + l]));
        return ((acc[0] + acc[1]) + (acc[2] + acc[3])) + ((acc[4] + acc[5]) + (acc[6] + acc[7]));
    }
    const auto& table = Table();
    const int reach = static_cast<int>(std::ceil(HALF_WIDTH / cutoff));
    const int64_t first = std::max<int64_t>(base - reach + 1, 0);
    const int64_t last = std::min<int64_t>(base + reach, frames - 1);
    const double scale = static_cast<double>(cutoff) * TABLE_STEPS;
    double sum = 0.0;
    for (int64_t i = first; i <= last; ++i) {
        const double x = std::abs(static_cast<double>(i - base) - frac) * scale;
        const int idx = static_cast<int>(x);
        if (idx >= TABLE_SIZE - 1) continue;
        const float t = static_cast<float>(x - idx);
        const float k = table[idx] + t * (table[idx + 1] - table[idx]);
        sum += static_cast<double>(k) * data[i];
    }
    return static_cast<float>(sum * cutoff);
}

}  // namespace mixer::detail
