#include "mixer/dsp/BlockBiquad.h"

#include <algorithm>

#include <xmmintrin.h>

namespace mixer::dsp {

namespace {
// Four steps of the recursion in double from state (s1, s2) with inputs x: outputs and end state.
void Run(const double c[5], double s1, double s2, const double x[4], double y[4], double end[2]) {
    for (int k = 0; k < 4; ++k) {
        y[k] = c[0] * x[k] + s1;
        const double n1 = c[1] * x[k] - c[3] * y[k] + s2;
        s2 = c[2] * x[k] - c[4] * y[k];
        s1 = n1;
    }
    end[0] = s1;
    end[1] = s2;
}
}  // namespace

void BlockBiquad::SetCoefficients(double nb0, double nb1, double nb2, double na1, double na2) {
    for (int k = 0; k < open; ++k) Step(pending[k]);
    open = 0;
    std::fill_n(pending, 4, 0.0f);
    b0 = static_cast<float>(nb0);
    b1 = static_cast<float>(nb1);
    b2 = static_cast<float>(nb2);
    a1 = static_cast<float>(na1);
    a2 = static_cast<float>(na2);
    // The weights are the responses to a unit state and to unit inputs.
    const double c[5] = {nb0, nb1, nb2, na1, na2};
    const double none[4] = {0, 0, 0, 0};
    double y[4], end[2];
    Run(c, 1, 0, none, y, end);
    for (int k = 0; k < 4; ++k) out1[k] = static_cast<float>(y[k]);
    next1[0] = static_cast<float>(end[0]);
    next1[1] = static_cast<float>(end[1]);
    Run(c, 0, 1, none, y, end);
    for (int k = 0; k < 4; ++k) out2[k] = static_cast<float>(y[k]);
    next2[0] = static_cast<float>(end[0]);
    next2[1] = static_cast<float>(end[1]);
    for (int j = 0; j < 4; ++j) {
        double x[4] = {0, 0, 0, 0};
        x[j] = 1;
        Run(c, 0, 0, x, y, end);
        for (int k = 0; k < 4; ++k) fromIn[j][k] = static_cast<float>(y[k]);
        nextIn[j][0] = static_cast<float>(end[0]);
        nextIn[j][1] = static_cast<float>(end[1]);
    }
}

void BlockBiquad::Clear() {
    z1 = z2 = 0;
    open = 0;
    std::fill_n(pending, 4, 0.0f);
}

void BlockBiquad::Step(float x) {
    const float y = b0 * x + z1;
    z1 = b1 * x - a1 * y + z2;
    z2 = b2 * x - a2 * y;
}

namespace {
// The weights in registers; the state is lanes 0 and 1 of a vector.
struct Weights {
    __m128 out1, out2, fromIn[4], next1, next2, nextIn[4];
};
inline __m128 GroupStep(const Weights& w, __m128 state, const float* x, float* y) {
    const __m128 s1 = _mm_shuffle_ps(state, state, 0x00), s2 = _mm_shuffle_ps(state, state, 0x55);
    const __m128 x0 = _mm_set1_ps(x[0]), x1 = _mm_set1_ps(x[1]);
    const __m128 x2 = _mm_set1_ps(x[2]), x3 = _mm_set1_ps(x[3]);
    const __m128 xOut = _mm_add_ps(_mm_add_ps(_mm_mul_ps(x0, w.fromIn[0]), _mm_mul_ps(x1, w.fromIn[1])),
                                   _mm_add_ps(_mm_mul_ps(x2, w.fromIn[2]), _mm_mul_ps(x3, w.fromIn[3])));
    const __m128 xNext = _mm_add_ps(_mm_add_ps(_mm_mul_ps(x0, w.nextIn[0]), _mm_mul_ps(x1, w.nextIn[1])),
                                    _mm_add_ps(_mm_mul_ps(x2, w.nextIn[2]), _mm_mul_ps(x3, w.nextIn[3])));
    _mm_storeu_ps(y, _mm_add_ps(_mm_add_ps(_mm_mul_ps(s1, w.out1), _mm_mul_ps(s2, w.out2)), xOut));
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(s1, w.next1), _mm_mul_ps(s2, w.next2)), xNext);
}
}  // namespace

void BlockBiquad::Process(const float* in, float* out, int n) {
    Weights w;
    w.out1 = _mm_load_ps(out1);
    w.out2 = _mm_load_ps(out2);
    w.next1 = _mm_load_ps(next1);
    w.next2 = _mm_load_ps(next2);
    for (int j = 0; j < 4; ++j) {
        w.fromIn[j] = _mm_load_ps(fromIn[j]);
        w.nextIn[j] = _mm_load_ps(nextIn[j]);
    }
    __m128 state = _mm_setr_ps(z1, z2, 0.0f, 0.0f);
    alignas(16) float y[4];
    int i = 0;
    if (open > 0) {  // extend the group the last call left open; the state stays at its start
        const int take = std::min(n, 4 - open);
        std::copy_n(in, take, pending + open);
        const __m128 end = GroupStep(w, state, pending, y);
        std::copy_n(y + open, take, out);
        open += take;
        i = take;
        if (open < 4) return;
        state = end;
        open = 0;
        std::fill_n(pending, 4, 0.0f);
    }
    for (; i + 4 <= n; i += 4) state = GroupStep(w, state, in + i, out + i);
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
