#pragma once
// The app's diagnostic log. A line reads "<frame> (hh:mm:ss.cc) - <message>", the time being the
// real time since start-up. Lines are written in debug builds only, and only while `active` is
// set (the navigator sets it from its authored switch); release builds write nothing at all.
// Lines go to the engine's log sink (engine/core/Log.h). Callable from any thread.
#include <atomic>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "engine/core/Log.h"
#include "engine/platform/Application.h"

namespace Wendor {

class Logger {
public:
    static inline std::atomic<bool> active{true};

    static void Write(std::string_view message);          // information
    static void WriteWarning(std::string_view message);   // warning
    static void WriteError(std::string_view message);     // error
    static void WriteError(const std::exception& error);  // error: the error's message

    // The line for a message at a frame and real time (seconds since start-up).
    static std::string FormatLine(int64_t frame, double realtimeSeconds, std::string_view message);

    // The gate every write goes through, for a given build kind; the public operations pass
    // engine::Application::isDebugBuild. A release instantiation compiles to nothing.
    template <bool debugBuild>
    static void WriteFor(engine::LogLevel level, std::string_view message) {
        if constexpr (debugBuild) {
            if (active.load(std::memory_order_relaxed)) Emit(level, message);
        }
    }

private:
    static void Emit(engine::LogLevel level, std::string_view message);
};

inline void Logger::Write(std::string_view message) {
    WriteFor<engine::Application::isDebugBuild>(engine::LogLevel::Info, message);
}
inline void Logger::WriteWarning(std::string_view message) {
    WriteFor<engine::Application::isDebugBuild>(engine::LogLevel::Warning, message);
}
inline void Logger::WriteError(std::string_view message) {
    WriteFor<engine::Application::isDebugBuild>(engine::LogLevel::Error, message);
}
inline void Logger::WriteError(const std::exception& error) { WriteError(error.what()); }

}  // namespace Wendor
