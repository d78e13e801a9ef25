#pragma once
// Test and preview settings of the desktop services, read from the environment.
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "framework/logging/Logger.h"

// A finite number >= 0 from the environment variable, or nothing when it is unset or empty; any
// other text is ignored with a warning.
inline std::optional<float> EnvironmentNumber(const char* name) {
    const char* raw = std::getenv(name);
    if (!raw || !*raw) return std::nullopt;
    char* end = nullptr;
    const float v = std::strtof(raw, &end);
    if (end == raw || *end != '\0' || !std::isfinite(v) || v < 0.0f) {
        Wendor::Logger::WriteWarning(std::string("Services -> ignoring ") + name + "=" + raw);
        return std::nullopt;
    }
    return v;
}
