#pragma once
// Time helpers shared by the logger, the splash screen and the recording timer: milliseconds since
// 1970 and the split of a duration into two-digit clock texts. All operations are thread-safe.
#include <cstdint>
#include <string>

#include "framework/util/DateTime.h"
#include "framework/util/TimeParts.h"

namespace Wendor {

class TimeUtils {
public:
    static constexpr DateTime Jan1St1970{};  // 1970-01-01 00:00, no time zone

    // Milliseconds from Jan1St1970 to the current local wall-clock date and time (local, not UTC).
    static int64_t CurrentTimeMillis();

    // Whole milliseconds / seconds from Jan1St1970 to the date, truncated towards zero.
    static int64_t GetUnixTimestampMillis(DateTime date);
    static int64_t GetUnixTimestampSeconds(DateTime date);
    static DateTime GetDateTimeFromUnixTimestampMillis(int64_t milliseconds);

    // Seconds are truncated to whole milliseconds first. A negative or NaN duration shows as zero;
    // one beyond the 64-bit millisecond range shows as the largest.
    static TimeParts GetTimeParts(float seconds);
    static TimeParts GetTimeParts(int64_t milliseconds);

    // "07", "42", "123": at least two digits, made once per value and cached.
    static const std::string& GetTwoDigitNumber(int64_t n);
};

}  // namespace Wendor
