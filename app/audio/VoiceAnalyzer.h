#pragma once
// Turns the spectrum of a voice into the talk level, 0 (silent) to 6 (loudest), that the
// characters' mouths and the record screen's level meter follow. One instance, on the node
// "VoiceAnalyzer", for the whole run; the screens point it at their source and start and stop it.
//
// The band is the voice range, 100..3000 Hz. The level is measured against an adaptive maximum
// amplitude: it rises fast toward louder frames (35 per second) and sinks slowly toward quieter
// ones (0.25 per second), so a whisperer and a shouter both use the whole range. A frame counts as
// voiced only when its peak lies strictly inside 100..3000 Hz. The level rises at once and falls
// one step per levelDecreaseTime: quickly while playing, slowly while recording.
//
// Per frame (main loop, after the analyser's hand-over): the last result gives the target level;
// the talk level moves toward it. When the worker ends, the level drops to 0.
#include <array>
#include <optional>

#include "app/audio/AudioAnalyzer.h"

class VoiceAnalyzer final : public AudioAnalyzer {
public:
    static constexpr float LEVEL_DECR_TIME_FAST = 1.0f / 60.0f;  // s per step, while playing
    static constexpr float LEVEL_DECR_TIME_SLOW = 1.0f / 15.0f;  // s per step, while recording
    static constexpr float MAXAMP_DECR_LOWPASS_FACTOR = 0.25f;   // per second, toward quieter
    static constexpr float MAXAMP_INCR_LOWPASS_FACTOR = 35.0f;   // per second, toward louder
    static constexpr float MAX_AMPLITUDE_FALLBACK = 0.00003f;    // when none is stored
    // Level n needs amplitude >= maxAmplitude / TALK_LEVEL_DIVISORS[n - 1].
    static constexpr std::array<float, 6> TALK_LEVEL_DIVISORS{8.0f, 6.0f, 4.0f, 2.67f, 2.0f, 1.33f};
    static constexpr int VOICE_LOW_FREQ = 100;    // Hz
    static constexpr int VOICE_HIGH_FREQ = 3000;  // Hz

    VoiceAnalyzer();

    // Resets the level and the last result to 0, then starts the worker.
    void Execute() override;
    // The given maximum, or MAX_AMPLITUDE_FALLBACK when none was stored.
    void SetMaxAmplitude(std::optional<float> value);
    // The nearest integer to talkLevel, ties to the even one (2.5 -> 2, 3.5 -> 4).
    int GetTalkLevel() const;

    // One frame of the level from a result, `frameSeconds` after the previous one.
    void StepTalkLevel(float resultFrequency, float resultAmplitude, float frameSeconds);

    // Read by the screens (maxAmplitude is stored between runs); levelDecreaseTime is set by them.
    float talkLevel = 0.0f;  // 0..6
    float amplitude = 0.0f;  // last result
    float frequency = 0.0f;  // Hz, last result
    float maxAmplitude = MAX_AMPLITUDE_FALLBACK;
    float levelDecreaseTime = LEVEL_DECR_TIME_FAST;

protected:
    void Update() override;
    void OnFinished() override;
};
