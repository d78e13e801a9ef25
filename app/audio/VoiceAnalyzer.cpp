/*
 * Turns the analyser's latest result into a talk level each frame, by comparing its amplitude with
 * a running maximum. Execute and OnFinished zero the level, so a run starts and ends silent. The
 * maximum is left alone by both and carries over to the next run.
 */
#include "app/audio/VoiceAnalyzer.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Time.h"

ENGINE_REGISTER_COMPONENT(VoiceAnalyzer);

VoiceAnalyzer::VoiceAnalyzer() {
    SetLowFreqFilter(VOICE_LOW_FREQ);
    SetHighFreqFilter(VOICE_HIGH_FREQ);
}

void VoiceAnalyzer::Execute() {
    talkLevel = 0.0f;
    amplitude = 0.0f;
    frequency = 0.0f;
    AudioAnalyzer::Execute();
}

void VoiceAnalyzer::SetMaxAmplitude(std::optional<float> value) {
    maxAmplitude = value.value_or(MAX_AMPLITUDE_FALLBACK);
}

int VoiceAnalyzer::GetTalkLevel() const {
    return static_cast<int>(std::nearbyint(talkLevel));  // default rounding: ties to even
}

void VoiceAnalyzer::Update() {
    AudioAnalyzer::Update();
    if (!IsExecuting()) return;  // the level keeps its value until the worker has ended
    const Result r = GetResult();
    StepTalkLevel(r.frequency, r.amplitude, engine::Time::deltaTime());
}

void VoiceAnalyzer::StepTalkLevel(float resultFrequency, float resultAmplitude,
                                  float frameSeconds) {
    frequency = resultFrequency;
    amplitude = resultAmplitude;
    float target = 0.0f;
    if (amplitude > 0.0f && frequency > VOICE_LOW_FREQ && frequency < VOICE_HIGH_FREQ) {
        const float k =
            amplitude > maxAmplitude ? MAXAMP_INCR_LOWPASS_FACTOR : MAXAMP_DECR_LOWPASS_FACTOR;
        // At 60 frames per second a louder frame weighs 35/60, about 0.58, and a quieter one about
        // 0.004.
        const float w = std::clamp(k * frameSeconds, 0.0f, 1.0f);
        maxAmplitude = amplitude * w + maxAmplitude * (1.0f - w);
        for (float divisor : TALK_LEVEL_DIVISORS) {
            // The thresholds rise, so the first one missed ends the count: half of maxAmplitude
            // reaches level 5.
            if (amplitude < maxAmplitude / divisor) break;
            target += 1.0f;
        }
    }
    // Equality belongs here, which keeps the divisor below above zero.
    if (target >= talkLevel) {
        talkLevel = target;  // instant rise
    } else {
        // One step per levelDecreaseTime, never below the target.
        talkLevel +=
            (target - talkLevel) *
            std::clamp(frameSeconds / (levelDecreaseTime * (talkLevel - target)), 0.0f, 1.0f);
    }
}

void VoiceAnalyzer::OnFinished() { talkLevel = 0.0f; }
