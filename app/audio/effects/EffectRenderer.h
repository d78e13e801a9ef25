#pragma once
// Renders a clip through one voice effect offline, the way a tap in the app sounds: an
// AudioEngine on its own node, the mixer's non-real-time output, and frames of 1/60 s, so the
// tick, the time-varying effects and the delayed removal all run as they do on screen. The
// render goes on after the clip's end for as long as the units still sound, until the chain is
// removed, and trailing digital silence is trimmed.
//
// Takes over the frame clock and the mixer's output for its run (one render at a time, main
// thread), then puts them back.
#include <cstdint>
#include <string>
#include <vector>

class EffectRenderer {
public:
    static constexpr float FRAME_SECONDS = 1.0f / 60.0f;

    struct Output {
        std::vector<float> samples;  // mono
        int sampleRate = 0;          // the mixer's rate
        int64_t framesRun = 0;       // engine frames from the tap to the removal of the chain
        uint32_t clipLengthMs = 0;
    };

    // The names of the catalogue, in its order.
    static std::vector<std::string> EffectNames();

    // rate <= 0: the mixer's default rate. False with a sentence in `error` when the input cannot
    // be read (it names the reason, not the file) or the render does not finish.
    static bool Render(const std::string& inputPath, const std::string& effect, int rate,
                       Output& output, std::string& error);

    // Why libsndfile cannot read the file, or "" when it can and it holds at least one frame.
    static std::string CheckReadable(const std::string& path);
};
