#pragma once
// Where the recording library's error lines go (debug builds only, like every app log line).
#include <string>
#include <string_view>

#include "framework/logging/Logger.h"

inline void LogRecordingsError(std::string_view step, std::string_view reason) {
    Wendor::Logger::WriteError("Files -> " + std::string(step) + ": " + std::string(reason));
}
