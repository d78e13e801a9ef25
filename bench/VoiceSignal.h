#pragma once
// A second of a voice-like signal for the per-block benchmarks: a few partials with vibrato and
// a little noise, interleaved `channels` (each channel its own noise).
#include <cmath>
#include <vector>

inline std::vector<float> VoiceSignal(int rate, int channels) {
    std::vector<float> s(static_cast<size_t>(rate) * channels);
    unsigned noise = 1;
    double phase = 0;
    for (int i = 0; i < rate; ++i) {
        const double f0 = 180.0 + 15.0 * std::sin(2 * 3.14159265 * 5.0 * i / rate);
        phase += 2 * 3.14159265 * f0 / rate;
        double x = 0;
        for (int k = 1; k <= 8; ++k) x += std::sin(k * phase) / k;
        for (int c = 0; c < channels; ++c) {
            noise = noise * 1664525u + 1013904223u;
            s[static_cast<size_t>(i) * channels + c] =
                static_cast<float>(0.2 * x + 0.01 * ((noise >> 8) / 16777216.0 - 0.5));
        }
    }
    return s;
}
