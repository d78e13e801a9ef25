#pragma once
// A biquad (transposed direct form II) that advances eight samples at a time. Each group of eight
// outputs, and the state eight samples on, are sums of the state and the eight inputs with
// precomputed weights, so the chain from one sample to the next is one step per eight samples
// instead of eight (with AVX2 where the processor has it, giving the same values). The result
// differs from the sample-by-sample recursion only by rounding.
//
// Samples are grouped in eights counted from the start (or from the last SetCoefficients): a call
// that ends inside a group keeps that group's inputs and finishes it on the next call, so the
// output is the same however a signal is split into calls.
namespace mixer::dsp {

class BlockBiquad {
public:
    // y = b0 x + b1 x' + b2 x'' - a1 y' - a2 y''. Keeps the filter's state: a group begun under
    // the old values is finished one sample at a time with them first.
    void SetCoefficients(double b0, double b1, double b2, double a1, double a2);
    void Process(const float* in, float* out, int n);  // in == out is fine
    void Clear();

private:
    void Step(float x);  // one sample, old-style, for a group left open

    static constexpr int GROUP = 8;
    // Weights: element k of out1/out2 is output k per unit of z1/z2; fromIn[j] element k per unit
    // of input j. next*[0..1] give the new z1, z2.
    alignas(16) float out1[GROUP] = {1}, out2[GROUP] = {}, fromIn[GROUP][GROUP] = {};
    alignas(16) float next1[4] = {1, 0, 0, 0}, next2[4] = {0, 1, 0, 0}, nextIn[GROUP][4] = {};
    float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    float z1 = 0, z2 = 0;  // state at the start of the open group
    alignas(16) float pending[GROUP] = {};  // the open group's inputs so far, zeros after
    int open = 0;  // inputs in the open group
};

}  // namespace mixer::dsp
