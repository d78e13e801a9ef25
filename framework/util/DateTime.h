#pragma once
// A calendar date and wall-clock time without a time zone, to the millisecond: a std::chrono
// local time point. Its epoch is 1970-01-01 00:00 of whatever clock it was read from, so a local
// date keeps its local fields (year, month, day, hour) when turned into milliseconds and back.
//   DateTime d = TimeUtils::GetDateTimeFromUnixTimestampMillis(ms);
//   std::chrono::year_month_day ymd{std::chrono::floor<std::chrono::days>(d)};
#include <chrono>

namespace Wendor {

using DateTime = std::chrono::local_time<std::chrono::milliseconds>;

}  // namespace Wendor
