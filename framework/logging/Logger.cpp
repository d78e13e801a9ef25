/*
 * Stamps a message with the frame count and clock, both read in Emit at the moment of writing, and
 * passes the line to the engine's log. FormatLine works from its arguments alone.
 */
#include "framework/logging/Logger.h"

#include "engine/core/Time.h"
#include "framework/util/TimeUtils.h"

namespace Wendor {

std::string Logger::FormatLine(int64_t frame, double realtimeSeconds, std::string_view message) {
    // Through whole milliseconds of the double: a float would lose hundredths after a day's run.
    const double ms = realtimeSeconds * 1000.0;
    // NaN fails both comparisons and becomes 0, as do negative times; 9.2e18 stays below the
    // int64_t maximum, beyond which the cast is undefined.
    const TimeParts t =
        TimeUtils::GetTimeParts(ms > 0.0 && ms < 9.2e18 ? static_cast<int64_t>(ms) : int64_t{0});
    std::string line = std::to_string(frame);
    line.append(" (")
        .append(t.hours)
        .append(":")
        .append(t.minutes)
        .append(":")
        .append(t.seconds)
        .append(".")
        .append(t.centiseconds)
        .append(")")
        .append(" - ")
        .append(message);
    return line;
}

void Logger::Emit(engine::LogLevel level, std::string_view message) {
    engine::Log::Write(level, FormatLine(engine::Time::frameCount(),
                                         engine::Time::realtimeSinceStartup(), message));
}

}  // namespace Wendor
