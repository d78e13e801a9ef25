#pragma once
// Where the recording library's error lines go. One spot, so the sink can change in one place.
#include <string>
#include <string_view>

#include "engine/core/Log.h"

inline void LogRecordingsError(std::string_view step, std::string_view reason) {
    engine::Log::Error("Files -> " + std::string(step) + ": " + std::string(reason));
}
