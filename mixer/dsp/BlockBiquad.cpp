#include "mixer/dsp/BlockBiquad.h"

#include <algorithm>

#include <immintrin.h>

namespace mixer::dsp {

namespace {
constexpr int G = 8;
// Looked up once at load time, so the render path never waits on a first-use guard.
const bool HAS_AVX2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();

// G steps of the recursion in double from state (s1, s2) with inputs x: outputs and end state.
void Run(const double c[5], double s1, double s2, const double x[G], double y[G], double end[2]) {
    for (int k = 0; k < G; ++k) {
        y[k] = c[0] * x[k] + s1;
        const double n1 = c[1] * x[k] - c[3] * y[k] + s2;
        s2 = c[2] * x[k] - c[4] * y[k];
        s1 = n1;
    }
    end[0] = s1;
    end[1] = s2;
}

// The weights in registers (or close); the state is lanes 0 and 1 of a vector.
struct Weights {
    __m128 out1[2], out2[2], fromIn[G][2], next1, next2, nextIn[G];
};

// One group: outputs y[0..7] and the state after it. Outputs 0-3 depend on inputs 0-3 only.
inline __m128 GroupStep(const Weights& w, __m128 state, const float* x, float* y) {
    const __m128 s1 = _mm_shuffle_ps(state, state, 0x00), s2 = _mm_shuffle_ps(state, state, 0x55);
    __m128 b[G];
    for (int j = 0; j < G; ++j) b[j] = _mm_set1_ps(x[j]);
    const auto dot4 = [&](int from, auto weight) {
        return _mm_add_ps(
            _mm_add_ps(_mm_mul_ps(b[from], weight(from)), _mm_mul_ps(b[from + 1], weight(from + 1))),
            _mm_add_ps(_mm_mul_ps(b[from + 2], weight(from + 2)),
                       _mm_mul_ps(b[from + 3], weight(from + 3))));
    };
    const auto lo = [&](int j) { return w.fromIn[j][0]; };
    const auto hi = [&](int j) { return w.fromIn[j][1]; };
    const auto nx = [&](int j) { return w.nextIn[j]; };
    const __m128 xLo = dot4(0, lo);
    const __m128 xHi = _mm_add_ps(dot4(0, hi), dot4(4, hi));
    const __m128 xNext = _mm_add_ps(dot4(0, nx), dot4(4, nx));
    _mm_storeu_ps(y, _mm_add_ps(_mm_add_ps(_mm_mul_ps(s1, w.out1[0]), _mm_mul_ps(s2, w.out2[0])), xLo));
    _mm_storeu_ps(y + 4,
                  _mm_add_ps(_mm_add_ps(_mm_mul_ps(s1, w.out1[1]), _mm_mul_ps(s2, w.out2[1])), xHi));
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(s1, w.next1), _mm_mul_ps(s2, w.next2)), xNext);
}
// (b0 w0 + b1 w1) + (b2 w2 + b3 w3), in the order GroupStep adds.
__attribute__((target("avx2"))) inline __m256 Dot4(const __m256* b, const __m256* w) {
    return _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(b[0], w[0]), _mm256_mul_ps(b[1], w[1])),
                         _mm256_add_ps(_mm256_mul_ps(b[2], w[2]), _mm256_mul_ps(b[3], w[3])));
}
__attribute__((target("avx2"))) inline __m128 Dot4(const __m256* b, const __m128* w) {
    __m128 v[4];
    for (int k = 0; k < 4; ++k) v[k] = _mm256_castps256_ps128(b[k]);
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(v[0], w[0]), _mm_mul_ps(v[1], w[1])),
                      _mm_add_ps(_mm_mul_ps(v[2], w[2]), _mm_mul_ps(v[3], w[3])));
}

// Whole groups with wider registers: the eight outputs in one, the inputs broadcast from memory.
// Each lane does the same operations in the same order as GroupStep (outputs 0-3 add inputs
// 4-7's zero weights), so both give the same values.
__attribute__((target("avx2"))) __m128 GroupsAvx2(const float* out1, const float* out2,
                                                  const float (*fromIn)[G], const float* next1,
                                                  const float* next2, const float (*nextIn)[4],
                                                  __m128 state, const float* in, float* out,
                                                  int groups) {
    const __m256 o1 = _mm256_loadu_ps(out1), o2 = _mm256_loadu_ps(out2);
    __m256 f[G];
    __m128 nx[G];
    for (int j = 0; j < G; ++j) {
        f[j] = _mm256_loadu_ps(fromIn[j]);
        nx[j] = _mm_loadu_ps(nextIn[j]);
    }
    const __m128 n1 = _mm_loadu_ps(next1), n2 = _mm_loadu_ps(next2);
    for (int g = 0; g < groups; ++g, in += G, out += G) {
        const __m128 s1 = _mm_shuffle_ps(state, state, 0x00);
        const __m128 s2 = _mm_shuffle_ps(state, state, 0x55);
        __m256 b[G];
        for (int j = 0; j < G; ++j) b[j] = _mm256_broadcast_ss(in + j);
        const __m256 x = _mm256_add_ps(Dot4(b, f), Dot4(b + 4, f + 4));
        const __m256 s1w = _mm256_set_m128(s1, s1), s2w = _mm256_set_m128(s2, s2);
        _mm256_storeu_ps(out, _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(s1w, o1), _mm256_mul_ps(s2w, o2)), x));
        const __m128 xNext = _mm_add_ps(Dot4(b, nx), Dot4(b + 4, nx + 4));
        state = _mm_add_ps(_mm_add_ps(_mm_mul_ps(s1, n1), _mm_mul_ps(s2, n2)), xNext);
    }
    return state;
}
}  // namespace

void BlockBiquad::SetCoefficients(double nb0, double nb1, double nb2, double na1, double na2) {
    for (int k = 0; k < open; ++k) Step(pending[k]);
    open = 0;
    std::fill_n(pending, G, 0.0f);
    b0 = static_cast<float>(nb0);
    b1 = static_cast<float>(nb1);
    b2 = static_cast<float>(nb2);
    a1 = static_cast<float>(na1);
    a2 = static_cast<float>(na2);
    // The weights are the responses to a unit state and to unit inputs.
    const double c[5] = {nb0, nb1, nb2, na1, na2};
    const double none[G] = {};
    double y[G], end[2];
    Run(c, 1, 0, none, y, end);
    for (int k = 0; k < G; ++k) out1[k] = static_cast<float>(y[k]);
    next1[0] = static_cast<float>(end[0]);
    next1[1] = static_cast<float>(end[1]);
    Run(c, 0, 1, none, y, end);
    for (int k = 0; k < G; ++k) out2[k] = static_cast<float>(y[k]);
    next2[0] = static_cast<float>(end[0]);
    next2[1] = static_cast<float>(end[1]);
    for (int j = 0; j < G; ++j) {
        double x[G] = {};
        x[j] = 1;
        Run(c, 0, 0, x, y, end);
        for (int k = 0; k < G; ++k) fromIn[j][k] = static_cast<float>(y[k]);
        nextIn[j][0] = static_cast<float>(end[0]);
        nextIn[j][1] = static_cast<float>(end[1]);
    }
}

void BlockBiquad::Clear() {
    z1 = z2 = 0;
    open = 0;
    std::fill_n(pending, G, 0.0f);
}

void BlockBiquad::Step(float x) {
    const float y = b0 * x + z1;
    z1 = b1 * x - a1 * y + z2;
    z2 = b2 * x - a2 * y;
}

void BlockBiquad::Process(const float* in, float* out, int n) {
    Weights w;
    for (int h = 0; h < 2; ++h) {
        w.out1[h] = _mm_load_ps(out1 + 4 * h);
        w.out2[h] = _mm_load_ps(out2 + 4 * h);
        for (int j = 0; j < G; ++j) w.fromIn[j][h] = _mm_load_ps(fromIn[j] + 4 * h);
    }
    w.next1 = _mm_load_ps(next1);
    w.next2 = _mm_load_ps(next2);
    for (int j = 0; j < G; ++j) w.nextIn[j] = _mm_load_ps(nextIn[j]);
    __m128 state = _mm_setr_ps(z1, z2, 0.0f, 0.0f);
    alignas(16) float y[G];
    int i = 0;
    if (open > 0) {  // extend the group the last call left open; the state stays at its start
        const int take = std::min(n, G - open);
        std::copy_n(in, take, pending + open);
        const __m128 end = GroupStep(w, state, pending, y);
        std::copy_n(y + open, take, out);
        open += take;
        i = take;
        if (open < G) return;
        state = end;
        open = 0;
        std::fill_n(pending, G, 0.0f);
    }
    if (HAS_AVX2 && n - i >= G) {
        const int groups = (n - i) / G;
        state = GroupsAvx2(out1, out2, fromIn, next1, next2, nextIn, state, in + i, out + i, groups);
        i += groups * G;
    }
    for (; i + G <= n; i += G) state = GroupStep(w, state, in + i, out + i);
    if (i < n) {  // open a group: its outputs so far, with the inputs still to come as zeros
        open = n - i;
        std::copy_n(in + i, open, pending);
        GroupStep(w, state, pending, y);
        std::copy_n(y, open, out + i);
    }
    alignas(16) float s[4];
    _mm_store_ps(s, state);
    z1 = s[0];
    z2 = s[1];
}

}  // namespace mixer::dsp
