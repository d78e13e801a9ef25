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

const std::array<float, TABLE_SIZE>& Table() {
    static const std::array<float, TABLE_SIZE> table = [] {
        std::array<float, TABLE_SIZE> t{};
        const double i0Beta = BesselI0(BETA);
        for (int i = 0; i < TABLE_SIZE; ++i) {
            const double x = static_cast<double>(i) / Resampler::TABLE_STEPS;  // zero crossings
            if (x >= Resampler::HALF_WIDTH) {
                t[i] = 0.0f;
                continue;
            }
            const double r = x / Resampler::HALF_WIDTH;
            const double kaiser = BesselI0(BETA * std::sqrt(1.0 - r * r)) / i0Beta;
            const double sinc = x == 0.0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
            t[i] = static_cast<float>(sinc * kaiser);
        }
        return t;
    }();
    return table;
}

}  // namespace

void Resampler::Warm() { (void)Table(); }

float Resampler::CutoffFor(double ratio) {
    const double r = std::abs(ratio);
    return static_cast<float>(0.9 * (r > 1.0 ? 1.0 / std::min(r, 16.0) : 1.0));
}

float Resampler::Sample(const float* data, int64_t frames, double pos, float cutoff) {
    const auto& table = Table();
    const int64_t base = static_cast<int64_t>(std::floor(pos));
    const double frac = pos - static_cast<double>(base);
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
