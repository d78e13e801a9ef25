#pragma once
// The seasons in which a character is offered, and the date windows that decide them.
//
//   WholeYear        always
//   Christmas        8 December .. 6 January
//   Halloween        16 October .. 1 November
//   StValentinesDay  1 February .. 14 February
//   any other value  never
#include <string_view>

#include "framework/util/DateTime.h"

namespace Wendor {

enum class Seasons { WholeYear = 0, Christmas = 1, Halloween = 2, StValentinesDay = 3 };

class SeasonsMethods {
public:
    // On the device's local date.
    static bool IsNow(Seasons season);
    // On a local date: month 1..12, day 1..31.
    static bool IsOn(Seasons season, int month, int day);
    static bool IsOn(Seasons season, DateTime localDate);

    static std::string_view Name(Seasons season);  // "WholeYear"; "" for other values
};

}  // namespace Wendor
