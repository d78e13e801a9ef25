#pragma once
// Renders a clip through one voice effect offline, the way a tap in the app sounds: an
// AudioEngine on its own node, the mixer's non-real-time output, and frames of 1/60 s, so the
// tick, the time-varying effects and the delayed removal all run as they do on screen. The
// render goes on after the clip's end for as long as the units still sound, until the chain is
// removed, and trailing digital silence is trimmed.
//
// The render streams: a Sink receives it in order while it is mixed, so a long render needs no
// buffer of its own length. Render into an Output collects it in memory instead.
//
// Takes over the frame clock and the mixer's output for its run (one render at a time, main
// thread), then puts them back.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class EffectRenderer {
public:
    static constexpr float FRAME_SECONDS = 1.0f / 60.0f;
    // Below half a 16-bit step a sample writes as 0.
    static constexpr float DIGITAL_SILENCE = 0.5f / 32768.0f;

    struct Output {
        std::vector<float> samples;  // mono; empty after a streamed render
        int sampleRate = 0;          // the mixer's rate
        int64_t framesRun = 0;       // engine frames from the tap to the removal of the chain
        uint32_t clipLengthMs = 0;
    };

    // Takes the next `count` mono samples (count > 0). False stops the render (e.g. a write
    // failed); Render then fails with "the render was stopped".
    using Sink = std::function<bool(const float* samples, size_t count)>;

    // The names of the catalogue, in its order.
    static std::vector<std::string> EffectNames();

    // rate <= 0: the mixer's default rate. False with a sentence in `error` when the input cannot
    // be read (it names the reason, not the file) or the render does not finish.
    static bool Render(const std::string& inputPath, const std::string& effect, int rate,
                       Output& output, std::string& error);
    // The same render handed to `sink` piece by piece; `output` gets everything but the samples,
    // its sampleRate before the sink's first call. On failure the sink may already have had part
    // of the render.
    static bool Render(const std::string& inputPath, const std::string& effect, int rate,
                       const Sink& sink, Output& output, std::string& error);

    // Why libsndfile cannot read the file, or "" when it can and it holds at least one frame.
    static std::string CheckReadable(const std::string& path);

    // Passes samples on to a sink, holding back each run of digital silence until something
    // louder follows it, so a run still held at the end is dropped. Pieces of PASS_ON samples or
    // more go on as they come (the mixer's blocks); shorter ones are gathered to about CHUNK.
    class SilenceTrimmer {
    public:
        static constexpr size_t CHUNK = 16384;
        static constexpr size_t PASS_ON = 256;
        explicit SilenceTrimmer(const Sink& sink);
        // False once the sink has refused a piece.
        bool Add(const float* samples, size_t count);
        // Hands on what is held up to the last sample above silence.
        bool Finish();
        bool Refused() const { return refused; }  // the sink stopped taking the render

    private:
        bool Flush();
        bool Send(const float* samples, size_t count);
        const Sink& sink;
        std::vector<float> held;  // reused; grows beyond CHUNK only over a long silent run
        size_t voiced = 0;        // held[0, voiced) ends on a sample above silence
        bool refused = false;
    };
};
