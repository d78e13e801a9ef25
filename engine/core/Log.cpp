/*
 * Sends each log line to the installed sink, or to stderr when there is none. One mutex guards
 * both the sink and its calls, so SetSink waits until a line in progress is delivered.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace engine {
namespace {
// Created on first use, so logging also works while other static objects are being constructed.
std::mutex& SinkMutex() {
    static std::mutex m;
    return m;
}

Log::Sink& CurrentSink() {
    static Log::Sink sink;
    return sink;
}

void WriteToStderr(LogLevel level, std::string_view line) {
    // One fprintf per line so that lines of other writers (SDL, libraries) are not split.
    std::fprintf(stderr, "%s: %.*s\n", Log::LevelName(level), static_cast<int>(line.size()),
                 line.data());
    std::fflush(stderr);
}
}  // namespace

const char* Log::LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "INFO";
        case LogLevel::Warning:
            return "WARNING";
        case LogLevel::Error:
            return "ERROR";
    }
    // Reached only by a value outside the enumerators.
    return "INFO";
}

void Log::Write(LogLevel level, std::string_view line) {
    std::lock_guard lock(SinkMutex());
    if (const Sink& sink = CurrentSink()) {
        sink(level, line);
    } else {
        WriteToStderr(level, line);
    }
}

Log::Sink Log::SetSink(Sink sink) {
    std::lock_guard lock(SinkMutex());
    Sink previous = std::move(CurrentSink());
    CurrentSink() = std::move(sink);
    return previous;
}

}  // namespace engine
