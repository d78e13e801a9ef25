#pragma once
// Conversions of a DateTime used where the app stores or compares dates.
#include <cstdint>

#include "framework/util/DateTime.h"

namespace Wendor {

class DateTimeExtensions {
public:
    static int64_t ToUnixTimestampSeconds(DateTime date);  // TimeUtils::GetUnixTimestampSeconds
    static int64_t ToUnixTimestampMillis(DateTime date);   // TimeUtils::GetUnixTimestampMillis
    static int ToDayInteger(DateTime date);                // year * 10000 + month * 100 + day
};

}  // namespace Wendor
