#pragma once
// The engine's log sink: every diagnostic line of the program ends here, at one of three levels.
// By default lines go to stderr; a test or a host can install its own sink. Safe from any thread:
// lines are delivered one at a time, never interleaved (a sink must therefore not log itself).
// The mixer thread must not log.
#include <functional>
#include <string_view>

namespace engine {

enum class LogLevel { Info, Warning, Error };

class Log {
public:
    using Sink = std::function<void(LogLevel level, std::string_view line)>;

    static void Write(LogLevel level, std::string_view line);
    static void Info(std::string_view line) { Write(LogLevel::Info, line); }
    static void Warning(std::string_view line) { Write(LogLevel::Warning, line); }
    static void Error(std::string_view line) { Write(LogLevel::Error, line); }

    // Replaces the sink and returns the previous one; an empty sink restores stderr.
    static Sink SetSink(Sink sink);

    // Installs a sink for the lifetime of the object, then puts the previous one back.
    class ScopedSink {
    public:
        explicit ScopedSink(Sink sink) : previous(SetSink(std::move(sink))) {}
        ~ScopedSink() { SetSink(std::move(previous)); }
        ScopedSink(const ScopedSink&) = delete;
        ScopedSink& operator=(const ScopedSink&) = delete;

    private:
        Sink previous;
    };

    static const char* LevelName(LogLevel level);  // "INFO", "WARNING", "ERROR"
};

}  // namespace engine
