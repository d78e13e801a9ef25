#include "mixer/dsp/BlockBiquad.h"

#include <algorithm>

#include <xmmintrin.h>

namespace mixer::dsp {

namespace {
constexpr int G = 8;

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
