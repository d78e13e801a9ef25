#pragma once
// The stored-setting keys several screens share, and typed access to the two amplitude maxima the
// voice analyser learns. Values live in the engine's settings store; call
// engine::SettingsStore::Save() to make them outlast the run.
#include <optional>
#include <string>

namespace Wendor {

class Preferences {
public:
    static inline const std::string KEY_APP_RATER_BUTTON_VISIBLE = "apprtbtvs";       // int, 0
    static inline const std::string KEY_NEVER_ASK_AGAIN_PREFIX = "never_ask_again_";  // + id
    static inline const std::string KEY_MAX_AMPLITUDE_RECORDING = "recampmax";        // float, -1
    static inline const std::string KEY_MAX_AMPLITUDE_PLAYING = "plaampmax";          // float, -1
    static inline const std::string KEY_LAST_BACKGROUND_COLOR_DATE = "lstbgcldt";     // text, ""
    static inline const std::string KEY_LAST_BACKGROUND_COLOR_01 = "lstbgcl1";        // text, ""
    static inline const std::string KEY_LAST_BACKGROUND_COLOR_02 = "lstbgcl2";        // text, ""

    // The maxima, or nothing when never stored (a stored -1 also reads as nothing).
    static std::optional<float> GetMaxAmplitudeForRecording();
    static std::optional<float> GetMaxAmplitudeForPlay();
    static void SetMaxAmplitudeForRecording(float value);
    static void SetMaxAmplitudeForPlay(float value);

private:
    static constexpr float ABSENT = -1.0f;
};

}  // namespace Wendor
