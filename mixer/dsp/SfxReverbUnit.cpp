#include "mixer/dsp/SfxReverbUnit.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace mixer::dsp {

namespace {
constexpr ParamDesc PARAMS[] = {
    {"decay time", ParamKind::Float, 100.0f, 20000.0f, 1500.0f},
    {"early delay", ParamKind::Float, 0.0f, 300.0f, 20.0f},
    {"late delay", ParamKind::Float, 0.0f, 100.0f, 40.0f},
    {"HF reference", ParamKind::Float, 20.0f, 20000.0f, 5000.0f},
    {"HF decay ratio", ParamKind::Float, 10.0f, 100.0f, 50.0f},
    {"diffusion", ParamKind::Float, 0.0f, 100.0f, 50.0f},
    {"density", ParamKind::Float, 0.0f, 100.0f, 100.0f},
    {"low shelf frequency", ParamKind::Float, 20.0f, 1000.0f, 250.0f},
    {"low shelf gain", ParamKind::Float, -36.0f, 12.0f, 0.0f},
    {"high cut", ParamKind::Float, 20.0f, 20000.0f, 20000.0f},
    {"early/late mix", ParamKind::Float, 0.0f, 100.0f, 50.0f},
    {"wet level", ParamKind::Float, -80.0f, 20.0f, -6.0f},
    {"dry level", ParamKind::Float, -80.0f, 20.0f, 0.0f},
};
// Mutually prime-ish line lengths (ms) at full density, and the early taps' offsets and gains.
constexpr float LINE_MS[SfxReverbUnit::LINES] = {29.7f, 37.1f, 41.1f, 43.7f,
                                                 53.3f, 59.9f, 67.1f, 73.7f};
constexpr float DIFFUSER_MS[SfxReverbUnit::DIFFUSERS] = {4.7f, 3.6f, 12.7f, 9.3f};
constexpr float TAP_MS[6] = {0.0f, 3.1f, 7.3f, 11.9f, 17.3f, 23.1f};
constexpr float TAP_GAIN[6] = {0.42f, 0.34f, 0.29f, 0.23f, 0.19f, 0.15f};
constexpr float MAX_PRE_MS = 300.0f + 100.0f + 30.0f;
constexpr double PI = std::numbers::pi;
}  // namespace

SfxReverbUnit::SfxReverbUnit(int rate, int block) : DspUnit(DspType::SfxReverb, PARAMS, rate, block) {
    pre.assign(static_cast<size_t>(MAX_PRE_MS * rate / 1000.0f) + 2, 0.0f);
    for (int i = 0; i < LINES; ++i)
        lines[i].buf.assign(static_cast<size_t>(LINE_MS[i] * rate / 1000.0f) + 2, 0.0f);
    for (int i = 0; i < DIFFUSERS; ++i) {
        diffusers[i].buf.assign(static_cast<size_t>(DIFFUSER_MS[i] * rate / 1000.0f) + 2, 0.0f);
        diffusers[i].length = static_cast<int>(diffusers[i].buf.size()) - 1;
    }
}

void SfxReverbUnit::Configure() {
    const double fs = sampleRate;
    const double t60 = Param(SFXREVERB_DECAYTIME) / 1000.0;
    const double hfRatio = Param(SFXREVERB_HFDECAYRATIO) / 100.0;
    const double hfRef = std::min<double>(Param(SFXREVERB_HFREFERENCE), 0.45 * fs);
    const double density = Param(SFXREVERB_DENSITY) / 100.0;
    const double cosW = std::cos(2.0 * PI * hfRef / fs);
    for (int i = 0; i < LINES; ++i) {
        const int maxLen = static_cast<int>(lines[i].buf.size()) - 1;
        const int len = std::clamp(static_cast<int>(maxLen * (0.55 + 0.45 * density)), 8, maxLen);
        lines[i].length = len;
        // Loop gain for -60 dB after t60; at hfRef the decay is hfRatio times as long.
        const double gDc = std::pow(10.0, -3.0 * len / (fs * t60));
        const double gHf = std::pow(10.0, -3.0 * len / (fs * t60 * hfRatio));
        const double r2 = (gHf / gDc) * (gHf / gDc);
        double a = 0.0;
        if (r2 < 0.999999) {
            const double b = 1.0 - r2 * cosW;
            a = (b - std::sqrt(std::max(0.0, b * b - (1.0 - r2) * (1.0 - r2)))) / (1.0 - r2);
        }
        lineGain[i] = static_cast<float>(gDc);
        lineCoef[i] = static_cast<float>(a);
    }
    diffusion = 0.7f * Param(SFXREVERB_DIFFUSION) / 100.0f;

    const double earlyFrames = Param(SFXREVERB_EARLYDELAY) * fs / 1000.0;
    const int preMax = static_cast<int>(pre.size()) - 1;
    for (int t = 0; t < 6; ++t)
        earlyTaps[t] = std::clamp(static_cast<int>(earlyFrames + TAP_MS[t] * fs / 1000.0), 0, preMax);
    lateTap = std::clamp(
        static_cast<int>(earlyFrames + Param(SFXREVERB_LATEDELAY) * fs / 1000.0), 0, preMax);

    {   // RBJ low shelf, slope 1
        const double A = std::pow(10.0, Param(SFXREVERB_LOWSHELFGAIN) / 40.0);
        const double w = 2.0 * PI * std::min<double>(Param(SFXREVERB_LOWSHELFFREQUENCY), 0.45 * fs) / fs;
        const double cs = std::cos(w), alpha = std::sin(w) / 2.0 * std::sqrt(2.0);
        const double sa = 2.0 * std::sqrt(A) * alpha;
        const double a0 = (A + 1) + (A - 1) * cs + sa;
        lowShelf.b0 = static_cast<float>(A * ((A + 1) - (A - 1) * cs + sa) / a0);
        lowShelf.b1 = static_cast<float>(2 * A * ((A - 1) - (A + 1) * cs) / a0);
        lowShelf.b2 = static_cast<float>(A * ((A + 1) - (A - 1) * cs - sa) / a0);
        lowShelf.a1 = static_cast<float>(-2 * ((A - 1) + (A + 1) * cs) / a0);
        lowShelf.a2 = static_cast<float>(((A + 1) + (A - 1) * cs - sa) / a0);
    }
    const double cut = Param(SFXREVERB_HIGHCUT);
    highCutOn = cut < 0.45 * fs;
    if (highCutOn) {  // RBJ low-pass, Q = 1/sqrt(2)
        const double w = 2.0 * PI * cut / fs;
        const double cs = std::cos(w), alpha = std::sin(w) / std::sqrt(2.0);
        const double a0 = 1 + alpha;
        highCut.b0 = static_cast<float>((1 - cs) / 2 / a0);
        highCut.b1 = static_cast<float>((1 - cs) / a0);
        highCut.b2 = highCut.b0;
        highCut.a1 = static_cast<float>(-2 * cs / a0);
        highCut.a2 = static_cast<float>((1 - alpha) / a0);
    }
    const float mix = Param(SFXREVERB_EARLYLATEMIX) / 100.0f;
    earlyGain = 1.0f - mix;
    lateGain = mix;
    wet = DbToGain(Param(SFXREVERB_WETLEVEL));
    dry = DbToGain(Param(SFXREVERB_DRYLEVEL));
}

void SfxReverbUnit::Process(const float* in, float* out, int frames, int channels) {
    const int preLen = static_cast<int>(pre.size());
    auto preAt = [&](int back) {
        int p = prePos - back;
        if (p < 0) p += preLen;
        return pre[p];
    };
    for (int i = 0; i < frames; ++i) {
        float x = 0;
        for (int c = 0; c < channels; ++c) x += in[i * channels + c];
        x = lowShelf.Run(x / static_cast<float>(channels));
        pre[prePos] = x;

        float early = 0;
        for (int t = 0; t < 6; ++t) early += TAP_GAIN[t] * preAt(earlyTaps[t]);
        float late = preAt(lateTap);
        for (auto& d : diffusers) {  // Schroeder all-pass
            const int len = static_cast<int>(d.buf.size());
            int rp = d.pos - d.length;
            if (rp < 0) rp += len;
            const float delayed = d.buf[rp];
            const float v = late + diffusion * delayed;
            d.buf[d.pos] = v;
            late = delayed - diffusion * v;
            if (++d.pos == len) d.pos = 0;
        }
        if (++prePos == preLen) prePos = 0;

        float outs[LINES];
        float sum = 0;
        for (int l = 0; l < LINES; ++l) {
            Delay& d = lines[l];
            const int len = static_cast<int>(d.buf.size());
            int rp = d.pos - d.length;
            if (rp < 0) rp += len;
            lineState[l] = (1.0f - lineCoef[l]) * d.buf[rp] + lineCoef[l] * lineState[l];
            outs[l] = lineGain[l] * lineState[l];
            sum += outs[l];
        }
        const float house = 2.0f / LINES * sum;
        float left = 0, right = 0;
        for (int l = 0; l < LINES; ++l) {
            Delay& d = lines[l];
            d.buf[d.pos] = outs[l] - house + ((l & 1) ? -0.5f : 0.5f) * late;
            if (++d.pos == static_cast<int>(d.buf.size())) d.pos = 0;
            left += (l & 2) ? -outs[l] : outs[l];
            right += (l & 4) ? -outs[l] : outs[l];
        }
        float wl = earlyGain * early + lateGain * 0.5f * left;
        float wr = earlyGain * early + lateGain * 0.5f * right;
        if (highCutOn) {
            wl = highCut.Run(wl);
            wr = wl;  // one filter state: mono image after the cut keeps the cost low
        }
        for (int c = 0; c < channels; ++c) {
            const float w = (c == 1 && !highCutOn) ? wr : wl;
            out[i * channels + c] = dry * in[i * channels + c] + wet * w;
        }
    }
}

}  // namespace mixer::dsp
