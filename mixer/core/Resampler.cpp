#include "mixer/core/Resampler.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <numbers>

// The steady loops run where most of the mixer's time goes; x86-64 machines with AVX2 get a
// build of them with eight-lane registers, picked once at load time. Not FMA: fused sums would
// make optimised and debug builds mix different output.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
#define MIXER_WIDE_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define MIXER_WIDE_CLONES
#endif

// Helpers of the loops must fold into each build of them: one left out of line would be built
// only for the plain instruction set.
#if defined(__GNUC__)
#define MIXER_INLINE inline __attribute__((always_inline))
#else
#define MIXER_INLINE inline
#endif

namespace mixer::detail {

namespace {

constexpr double BETA = 9.5;
constexpr double CUTOFF = 0.9;          // of the source's Nyquist frequency at ratios up to 1
constexpr int BASE_TAPS = 32;           // at ratios up to 1
constexpr int BASE_PHASES = 128;        // halved each octave: wider kernels are smoother
constexpr int MIN_PHASES = 16;
constexpr int STEPS_PER_OCTAVE = 32;
constexpr int MAX_LEVEL = 4 * STEPS_PER_OCTAVE;  // ratio 16
constexpr int LANES = 8;
constexpr int MAX_TAPS = 16 * BASE_TAPS;

double BesselI0(double x) {
    double sum = 1.0, term = 1.0;
    const double q = x * x / 4.0;
    for (int k = 1; k < 60; ++k) {
        term *= q / (static_cast<double>(k) * k);
        sum += term;
        if (term < 1e-13 * sum) break;
    }
    return sum;
}

std::unique_ptr<Resampler::Level> Build(int index) {
    const double ratio = std::exp2(static_cast<double>(index) / STEPS_PER_OCTAVE);
    const double cutoff = CUTOFF / ratio;
    auto level = std::make_unique<Resampler::Level>();
    const int taps = (static_cast<int>(std::ceil(BASE_TAPS * ratio - 1e-9)) + LANES - 1) / LANES * LANES;
    int phases = BASE_PHASES;
    for (double r = ratio; r >= 2.0 - 1e-9 && phases > MIN_PHASES; r /= 2.0) phases /= 2;
    level->taps = taps;
    level->phases = phases;
    constexpr size_t ALIGN = 64 / sizeof(float);
    level->storage.assign(static_cast<size_t>(phases + 1) * 2 * taps + ALIGN - 1, 0.0f);
    const auto address = reinterpret_cast<uintptr_t>(level->storage.data());
    float* rows = level->storage.data() + (ALIGN - address / sizeof(float) % ALIGN) % ALIGN;
    level->rows = rows;
    const int half = taps / 2;
    const double i0Beta = BesselI0(BETA);
    std::vector<double> row(static_cast<size_t>(taps));
    for (int p = 0; p <= phases; ++p) {
        const double frac = static_cast<double>(p) / phases;
        double sum = 0.0;
        for (int j = 0; j < taps; ++j) {
            const double x = static_cast<double>(j - (half - 1)) - frac;
            const double r = x / half;
            double v = 0.0;
            if (std::abs(r) < 1.0) {
                const double window = BesselI0(BETA * std::sqrt(1.0 - r * r)) / i0Beta;
                const double arg = std::numbers::pi * cutoff * x;
                v = cutoff * (x == 0.0 ? 1.0 : std::sin(arg) / arg) * window;
            }
            row[static_cast<size_t>(j)] = v;
            sum += v;
        }
        // Every phase passes DC at exactly unit gain, so no phase is louder than another.
        float* k = rows + static_cast<size_t>(p) * 2 * taps;
        for (int j = 0; j < taps; ++j) k[j] = static_cast<float>(row[static_cast<size_t>(j)] / sum);
    }
    for (int p = 0; p < phases; ++p) {
        float* k = rows + static_cast<size_t>(p) * 2 * taps;
        const float* next = k + 2 * taps;
        for (int j = 0; j < taps; ++j) k[taps + j] = next[j] - k[j];
    }
    return level;
}

struct Levels {
    std::mutex building;  // API threads only
    std::array<std::unique_ptr<Resampler::Level>, MAX_LEVEL + 1> owned;
    std::array<std::atomic<const Resampler::Level*>, MAX_LEVEL + 1> ready{};
};

Levels& AllLevels() {
    static Levels levels;
    return levels;
}

int LevelIndex(double ratio) {
    const double r = std::abs(ratio);
    if (!(r > 1.0)) return 0;
    const double steps = std::ceil(std::log2(r) * STEPS_PER_OCTAVE - 1e-9);
    return static_cast<int>(std::clamp(steps, 0.0, static_cast<double>(MAX_LEVEL)));
}

void BuildLevel(int index) {
    Levels& levels = AllLevels();
    if (levels.ready[static_cast<size_t>(index)].load(std::memory_order_acquire)) return;
    std::lock_guard lock(levels.building);
    auto& slot = levels.owned[static_cast<size_t>(index)];
    if (slot) return;
    slot = Build(index);
    levels.ready[static_cast<size_t>(index)].store(slot.get(), std::memory_order_release);
}

// Eight lanes; plain SSE builds split them in two.
using Lanes = float __attribute__((vector_size(LANES * sizeof(float))));

// Four positions' worth of index arithmetic.
using Doubles = double __attribute__((vector_size(4 * sizeof(double))));
using Ints = int32_t __attribute__((vector_size(4 * sizeof(int32_t))));
using Quarter = float __attribute__((vector_size(4 * sizeof(float))));

// By reference: vector values passed by value would change the calling convention between the
// two builds of the loops.
MIXER_INLINE const Lanes& Load(const float* p, Lanes& v) {
    std::memcpy(&v, p, sizeof(v));
    return v;
}

MIXER_INLINE float Total(const Lanes& acc) {
    return ((acc[0] + acc[4]) + (acc[1] + acc[5])) + ((acc[2] + acc[6]) + (acc[3] + acc[7]));
}

MIXER_INLINE float Dot(const float* d, const float* k, int taps) {
    Lanes acc = {}, a, b;
    for (int j = 0; j < taps; j += LANES) acc += Load(d + j, a) * Load(k + j, b);
    return Total(acc);
}

// Kernel between two phases: k + t * dk, tap by tap.
MIXER_INLINE float DotBetween(const float* d, const float* k, const float* dk, float t, int taps) {
    Lanes acc = {}, a, b, c;
    for (int j = 0; j < taps; j += LANES) acc += Load(d + j, a) * (Load(k + j, b) + t * Load(dk + j, c));
    return Total(acc);
}

MIXER_INLINE const float* Row(const Resampler::Level& level, double frac, float& t) {
    const double ph = frac * level.phases;
    const int p = std::min(static_cast<int>(ph), level.phases);
    t = static_cast<float>(ph - p);
    return level.rows + static_cast<size_t>(p) * 2 * level.taps;
}

MIXER_INLINE void Put(float* out, int i, int channels, float v) {
    if (channels == 1) {
        out[i] += v;
        return;
    }
    for (int k = 0; k < channels; ++k) out[i * channels + k] += v;
}

}  // namespace

void Resampler::Warm() { BuildLevel(0); }

void Resampler::Prepare(double ratio) {
    if (std::isfinite(ratio)) BuildLevel(LevelIndex(ratio));
}

const Resampler::Level& Resampler::For(double ratio) {
    Levels& levels = AllLevels();
    for (int i = LevelIndex(ratio); i <= MAX_LEVEL; ++i)
        if (const Level* l = levels.ready[static_cast<size_t>(i)].load(std::memory_order_acquire))
            return *l;
    return *levels.ready[0].load(std::memory_order_acquire);
}

float Resampler::Sample(const Level& level, const float* data, int64_t frames, double pos,
                        double step) {
    const double fl = std::floor(pos);
    const int64_t base = static_cast<int64_t>(fl);
    if (fl == pos && (step == 1.0 || step == -1.0)) return base >= 0 && base < frames ? data[base] : 0.0f;
    const int taps = level.taps;
    const int64_t first = base - (taps / 2 - 1);
    if (first >= frames || first + taps <= 0) return 0.0f;
    alignas(32) float window[MAX_TAPS];  // the taps' frames, silence outside the sound
    for (int j = 0; j < taps; ++j) {
        const int64_t f = first + j;
        window[j] = f >= 0 && f < frames ? data[f] : 0.0f;
    }
    float t = 0;
    const float* k = Row(level, pos - fl, t);
    return DotBetween(window, k, k + taps, t, taps);
}

namespace {

// Eight outputs' sums at once, each added in the same order Total adds one, so batching changes
// no result: lanes i and i + 4 first, then neighbours, then the two halves.
MIXER_INLINE void Totals(const Lanes* acc, Lanes& sums) {
    Lanes half[4], pair[2];
    for (int o = 0; o < 4; ++o) {
        const Lanes lo = __builtin_shufflevector(acc[o], acc[o + 4], 0, 1, 2, 3, 8, 9, 10, 11);
        const Lanes hi = __builtin_shufflevector(acc[o], acc[o + 4], 4, 5, 6, 7, 12, 13, 14, 15);
        half[o] = lo + hi;  // [o: 4 partial sums | o + 4: 4 partial sums]
    }
    for (int q = 0; q < 2; ++q) {
        const Lanes& a = half[2 * q];
        const Lanes& b = half[2 * q + 1];
        pair[q] = __builtin_shufflevector(a, b, 0, 2, 8, 10, 4, 6, 12, 14) +
                  __builtin_shufflevector(a, b, 1, 3, 9, 11, 5, 7, 13, 15);
    }
    sums = __builtin_shufflevector(pair[0], pair[1], 0, 2, 8, 10, 4, 6, 12, 14) +
           __builtin_shufflevector(pair[0], pair[1], 1, 3, 9, 11, 5, 7, 13, 15);
}

// True when every lane is +0 (a -0 just takes the longer way).
MIXER_INLINE bool OnRows(const Lanes& t) {
    uint64_t bits[LANES / 2];
    std::memcpy(bits, &t, sizeof(bits));
    return (bits[0] | bits[1] | bits[2] | bits[3]) == 0;
}

// Adds eight results to out[i..i + 8) (times `channels`).
MIXER_INLINE void PutEight(float* out, int i, int channels, const Lanes& v) {
    if (channels == 1) {
        Lanes o;
        Load(out + i, o);
        o += v;
        std::memcpy(out + i, &o, sizeof(o));
        return;
    }
    for (int n = 0; n < LANES; ++n) Put(out, i + n, channels, v[n]);
}

// The steady loops, with the tap count fixed where it is known (TAPS > 0) so they unroll.
template <int TAPS, bool STEADY>
MIXER_INLINE void Gliding(const Resampler::Level& level, const float* data, double& pos,
                    const Resampler::Glide& glide, int first, int end, float gain, float* out,
                    int channels, bool batch) {
    const int taps = TAPS > 0 ? TAPS : level.taps;
    const int reach = taps / 2 - 1;
    const double phases = level.phases;
    const Ints lastRow = Ints{} + level.phases;
    const Ints rowSize = Ints{} + 2 * taps;
    // Locals, so stores to `out` need not reload them. A steady rate steps by `from` itself
    // (At adds zero to it).
    const Resampler::Glide steps = glide;
    double at = pos;
    int i = first;
    for (; batch && i + LANES <= end; i += LANES) {
        // Where the eight read first, so their loads need not wait for one another's sums. The
        // positions add up one by one as in the tail loop; the rest works on four at a time.
        double p[LANES];
        for (int o = 0; o < LANES; ++o) {
            p[o] = at;
            at += STEADY ? steps.from : steps.At(i + o);
        }
        // Built from registers: storing them one by one and loading four would stall.
        const Doubles lo = {p[0], p[1], p[2], p[3]}, hi = {p[4], p[5], p[6], p[7]};
        Ints frame[2], row[2];
        Quarter tq[2];
        for (int h = 0; h < 2; ++h) {
            const Doubles& x = h ? hi : lo;
            frame[h] = __builtin_convertvector(x, Ints);  // truncates: positions are >= 0
            const Doubles ph = (x - __builtin_convertvector(frame[h], Doubles)) * phases;
            Ints r = __builtin_convertvector(ph, Ints);
            r = r > lastRow ? lastRow : r;
            tq[h] = __builtin_convertvector(ph - __builtin_convertvector(r, Doubles), Quarter);
            row[h] = r * rowSize;
        }
        const float* ds[LANES];
        const float* ks[LANES];
        for (int o = 0; o < LANES; ++o) {
            ds[o] = data + frame[o / 4][o % 4] - reach;
            ks[o] = level.rows + row[o / 4][o % 4];
        }
        const Lanes phase = __builtin_shufflevector(tq[0], tq[1], 0, 1, 2, 3, 4, 5, 6, 7);
        alignas(32) float ts[LANES];
        std::memcpy(ts, &phase, sizeof(phase));
        Lanes acc[LANES];
        if (!OnRows(phase)) {
            for (int o = 0; o < LANES; ++o) {
                const float* d = ds[o];
                const float* k = ks[o];
                const float t = ts[o];
                Lanes sum = {}, a, b, c;
                for (int j = 0; j < taps; j += LANES)
                    sum += Load(d + j, a) * (Load(k + j, b) + t * Load(k + taps + j, c));
                acc[o] = sum;
            }
        } else {
            // All eight sit exactly on table rows (steps like 3/4 keep them there): adding
            // zero times the differences would change no sum, so skip it.
            for (int o = 0; o < LANES; ++o) {
                const float* d = ds[o];
                const float* k = ks[o];
                Lanes sum = {}, a, b;
                for (int j = 0; j < taps; j += LANES) sum += Load(d + j, a) * Load(k + j, b);
                acc[o] = sum;
            }
        }
        Lanes v;
        Totals(acc, v);
        PutEight(out, i, channels, v * gain);
    }
    for (; i < end; ++i) {
        const int64_t frame = static_cast<int64_t>(at);
        float t = 0;
        const float* k = Row(level, at - static_cast<double>(frame), t);
        const float v = DotBetween(data + frame - reach, k, k + taps, t, taps);
        Put(out, i, channels, v * gain);
        at += STEADY ? steps.from : steps.At(i);
    }
    pos = at;
}

template <int TAPS>
MIXER_INLINE void Fixed(const float* kernel, int levelTaps, const float* d, int64_t stride, int first,
                  int end, float* out, int channels) {
    const int taps = TAPS > 0 ? TAPS : levelTaps;
    int i = first;
    for (; i + LANES <= end; i += LANES) {
        // Taps outermost: each stretch of the kernel is loaded once for all eight outputs.
        Lanes acc[LANES] = {};
        for (int j = 0; j < taps; j += LANES) {
            Lanes k, a;
            Load(kernel + j, k);
            for (int o = 0; o < LANES; ++o) acc[o] += Load(d + o * stride + j, a) * k;
        }
        d += LANES * stride;
        Lanes v;
        Totals(acc, v);
        PutEight(out, i, channels, v);
    }
    for (; i < end; ++i, d += stride) Put(out, i, channels, Dot(d, kernel, taps));
}

}  // namespace

MIXER_WIDE_CLONES
int Resampler::Render(const Level& level, const float* data, int64_t frames, double& pos,
                      const Glide& glide, int first, float gain, float* out, int channels) {
    const int taps = level.taps;
    const int half = taps / 2;
    // Positions that read inside the sound: [low, high).
    const double low = half - 1, high = static_cast<double>(frames - half);
    if (!(pos >= low && pos < high) || first >= glide.length) return 0;
    const double last = glide.At(glide.length - 1);
    const double fastest = std::max(std::abs(glide.At(first)), std::abs(last));
    // Every frame moves at most `fastest`; one frame of margin covers the rounding of the sums.
    int count = glide.length - first;
    if (fastest > 0) {
        double room;
        if (glide.At(first) >= 0 && last >= 0) room = high - pos;
        else if (glide.At(first) <= 0 && last <= 0) room = pos - low;
        else room = std::min(high - pos, pos - low);
        const double more = std::floor((room - 1.0) / fastest);
        if (more < 0) count = 1;
        else if (more + 1 < count) count = static_cast<int>(more) + 1;
    }
    const int end = first + count;

    if (glide.delta == 0.0 && glide.from == std::floor(glide.from)) {
        // A whole-frame step keeps the phase: one kernel for the whole run.
        const double step = glide.from;
        const int64_t stride = static_cast<int64_t>(step);
        int64_t at = static_cast<int64_t>(pos);
        const double frac = pos - static_cast<double>(at);
        if (frac == 0.0 && (stride == 1 || stride == -1)) {
            const float* d = data + at - first * stride;
            if (channels == 1 && stride == 1) {
                for (int i = first; i < end; ++i) out[i] += d[i] * gain;
            } else if (channels == 1) {
                for (int i = first; i < end; ++i) out[i] += d[-i] * gain;
            } else {
                for (int i = first; i < end; ++i, at += stride) Put(out, i, channels, data[at] * gain);
            }
        } else {
            alignas(32) float kernel[MAX_TAPS];
            float t = 0;
            const float* k = Row(level, frac, t);
            for (int j = 0; j < taps; ++j) kernel[j] = (k[j] + t * k[taps + j]) * gain;
            const float* d = data + at - (half - 1);
            switch (taps) {  // the widths the voice effects' ratios use unroll fully
            case 32: Fixed<32>(kernel, taps, d, stride, first, end, out, channels); break;
            case 40: Fixed<40>(kernel, taps, d, stride, first, end, out, channels); break;
            case 56: Fixed<56>(kernel, taps, d, stride, first, end, out, channels); break;
            case 64: Fixed<64>(kernel, taps, d, stride, first, end, out, channels); break;
            default: Fixed<0>(kernel, taps, d, stride, first, end, out, channels); break;
            }
        }
        pos += step * count;
        return count;
    }
    // Batches index frames in 32 bits.
    const bool batch = frames <= INT32_MAX;
    if (glide.delta == 0.0) {
        switch (taps) {
        case 32: Gliding<32, true>(level, data, pos, glide, first, end, gain, out, channels, batch); break;
        case 40: Gliding<40, true>(level, data, pos, glide, first, end, gain, out, channels, batch); break;
        case 56: Gliding<56, true>(level, data, pos, glide, first, end, gain, out, channels, batch); break;
        case 64: Gliding<64, true>(level, data, pos, glide, first, end, gain, out, channels, batch); break;
        default: Gliding<0, true>(level, data, pos, glide, first, end, gain, out, channels, batch); break;
        }
    } else if (taps == BASE_TAPS) {
        Gliding<BASE_TAPS, false>(level, data, pos, glide, first, end, gain, out, channels, batch);
    } else {
        Gliding<0, false>(level, data, pos, glide, first, end, gain, out, channels, batch);
    }
    return count;
}

}  // namespace mixer::detail
