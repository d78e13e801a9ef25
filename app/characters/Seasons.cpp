/*
 * Decides whether a season is on from a month and a day. IsNow and the DateTime overload both
 * reduce their input to that pair and share the same windows, so the year plays no part.
 */
#include "app/characters/Seasons.h"

#include <ctime>

namespace Wendor {

bool SeasonsMethods::IsOn(Seasons season, int month, int day) {
    switch (season) {
        case Seasons::WholeYear:
            return true;
        case Seasons::Christmas:
            // The window crosses the new year, so it is two halves joined by "or": 7 December is
            // out, 8 December and 6 January are in, 7 January is out.
            return (month == 12 && day > 7) || (month == 1 && day < 7);
        case Seasons::Halloween:
            return (month == 10 && day > 15) || (month == 11 && day == 1);
        case Seasons::StValentinesDay:
            return month == 2 && day < 15;
    }
    return false;
}

bool SeasonsMethods::IsOn(Seasons season, DateTime localDate) {
    // Flooring drops the time of day, so 23:59 on 1 November still counts as 1 November. The value
    // is taken as local already; no time zone is applied.
    const std::chrono::year_month_day ymd{std::chrono::floor<std::chrono::days>(localDate)};
    return IsOn(season, static_cast<int>(static_cast<unsigned>(ymd.month())),
                static_cast<int>(static_cast<unsigned>(ymd.day())));
}

bool SeasonsMethods::IsNow(Seasons season) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_mon counts from 0, so December is 11 and needs the 1 added; tm_mday already counts from
    // 1.
    return IsOn(season, local.tm_mon + 1, local.tm_mday);
}

std::string_view SeasonsMethods::Name(Seasons season) {
    switch (season) {
        case Seasons::WholeYear:
            return "WholeYear";
        case Seasons::Christmas:
            return "Christmas";
        case Seasons::Halloween:
            return "Halloween";
        case Seasons::StValentinesDay:
            return "StValentinesDay";
    }
    return {};
}

}  // namespace Wendor
