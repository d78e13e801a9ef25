/*
 * Reads and writes the two amplitude maxima through the engine's settings store, turning the
 * stored sentinel into an empty optional on reading.
 */
#include "framework/persistence/Preferences.h"

#include "engine/platform/SettingsStore.h"

namespace Wendor {
namespace {
std::optional<float> ReadMaximum(const std::string& key, float absent) {
    const float value = engine::SettingsStore::GetFloat(key, absent);
    if (value == absent) return std::nullopt;
    return value;
}
}  // namespace

std::optional<float> Preferences::GetMaxAmplitudeForRecording() {
    return ReadMaximum(KEY_MAX_AMPLITUDE_RECORDING, ABSENT);
}

std::optional<float> Preferences::GetMaxAmplitudeForPlay() {
    return ReadMaximum(KEY_MAX_AMPLITUDE_PLAYING, ABSENT);
}

void Preferences::SetMaxAmplitudeForRecording(float value) {
    engine::SettingsStore::SetFloat(KEY_MAX_AMPLITUDE_RECORDING, value);
}

void Preferences::SetMaxAmplitudeForPlay(float value) {
    engine::SettingsStore::SetFloat(KEY_MAX_AMPLITUDE_PLAYING, value);
}

}  // namespace Wendor
