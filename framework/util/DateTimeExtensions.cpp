/*
 * Forwards the timestamp conversions to TimeUtils and packs a calendar day into one sortable
 * integer.
 */
#include "framework/util/DateTimeExtensions.h"

#include "framework/util/TimeUtils.h"

namespace Wendor {

int64_t DateTimeExtensions::ToUnixTimestampSeconds(DateTime date) {
    return TimeUtils::GetUnixTimestampSeconds(date);
}

int64_t DateTimeExtensions::ToUnixTimestampMillis(DateTime date) {
    return TimeUtils::GetUnixTimestampMillis(date);
}

int DateTimeExtensions::ToDayInteger(DateTime date) {
    // Floor, unlike truncation, keeps times before 1970 on their own day. 5 March 2024 gives
    // 20240000 + 300 + 5 = 20240305.
    const std::chrono::year_month_day ymd{std::chrono::floor<std::chrono::days>(date)};
    return static_cast<int>(ymd.year()) * 10000 + static_cast<int>(unsigned(ymd.month())) * 100 +
           static_cast<int>(unsigned(ymd.day()));
}

}  // namespace Wendor
