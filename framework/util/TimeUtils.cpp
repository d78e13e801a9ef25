#include "framework/util/TimeUtils.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <mutex>
#include <unordered_map>

namespace Wendor {
namespace {
constexpr int64_t MS_PER_HOUR = 3600000;
constexpr int64_t MS_PER_MINUTE = 60000;
constexpr int64_t MS_PER_SECOND = 1000;
}  // namespace

int64_t TimeUtils::CurrentTimeMillis() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    // tm_gmtoff is the local offset from UTC at this instant, daylight saving included.
    const int64_t utcMillis = duration_cast<milliseconds>(now.time_since_epoch()).count();
    return utcMillis + static_cast<int64_t>(local.tm_gmtoff) * MS_PER_SECOND;
}

int64_t TimeUtils::GetUnixTimestampMillis(DateTime date) { return (date - Jan1St1970).count(); }

int64_t TimeUtils::GetUnixTimestampSeconds(DateTime date) {
    return std::chrono::duration_cast<std::chrono::seconds>(date - Jan1St1970).count();
}

DateTime TimeUtils::GetDateTimeFromUnixTimestampMillis(int64_t milliseconds) {
    return Jan1St1970 + std::chrono::milliseconds(milliseconds);
}

TimeParts TimeUtils::GetTimeParts(float seconds) {
    const double ms = static_cast<double>(seconds) * 1000.0;
    if (!(ms > 0.0)) return GetTimeParts(int64_t{0});  // negative, zero or NaN
    // 2^63 as a double; anything at or above it would overflow the conversion.
    if (ms >= 9223372036854775808.0) return GetTimeParts(std::numeric_limits<int64_t>::max());
    return GetTimeParts(static_cast<int64_t>(ms));
}

TimeParts TimeUtils::GetTimeParts(int64_t milliseconds) {
    const int64_t ms = milliseconds < 0 ? 0 : milliseconds;
    const int64_t hours = ms / MS_PER_HOUR;
    int64_t r = ms % MS_PER_HOUR;
    TimeParts parts;
    // Hours past 999 are not cached: only a corrupt duration gets there.
    parts.hours = hours < 1000 ? GetTwoDigitNumber(hours) : std::to_string(hours);
    parts.minutes = GetTwoDigitNumber(r / MS_PER_MINUTE);
    r %= MS_PER_MINUTE;
    parts.seconds = GetTwoDigitNumber(r / MS_PER_SECOND);
    parts.centiseconds = GetTwoDigitNumber((r % MS_PER_SECOND) / 10);
    return parts;
}

const std::string& TimeUtils::GetTwoDigitNumber(int64_t n) {
    static std::mutex mutex;
    static std::unordered_map<int64_t, std::string> twoDigitNumbers;
    std::lock_guard lock(mutex);
    auto it = twoDigitNumbers.find(n);
    if (it == twoDigitNumbers.end()) {
        char text[32];
        std::snprintf(text, sizeof text, "%02lld", static_cast<long long>(n));
        it = twoDigitNumbers.emplace(n, text).first;
    }
    // Map nodes never move, so the reference stays valid after the lock is released.
    return it->second;
}

}  // namespace Wendor
