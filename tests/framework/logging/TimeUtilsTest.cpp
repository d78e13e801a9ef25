/*
 * Checks the conversion of durations to clock texts, the cache of two-digit numbers, Unix
 * timestamps and the local wall clock. Most cases sit where truncation, padding or range limits
 * change the result. The cache is also read from several threads at once, and the wall clock test
 * changes the time zone of the whole process and puts it back.
 */
#include "framework/util/TimeUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "framework/util/DateTimeExtensions.h"

namespace {
using namespace std::chrono;
using Wendor::DateTime;
using Wendor::DateTimeExtensions;
using Wendor::TimeParts;
using Wendor::TimeUtils;

TEST(TimeUtils, SplitsMillisecondsIntoClockTexts) {
    struct Case {
        int64_t ms;
        TimeParts parts;
    };
    // The large value traced: 123456789012345 ms holds 34293552 whole hours and leaves 1812345 ms,
    // which is 30 min, 12 s and 345 ms, so the hundredths read 34. Hours are never wrapped into
    // days.
    const Case cases[] = {
        {3723456, {"01", "02", "03", "45"}},
        {0, {"00", "00", "00", "00"}},
        {9, {"00", "00", "00", "00"}},  // below one hundredth
        {59999, {"00", "00", "59", "99"}},
        {3599999, {"00", "59", "59", "99"}},
        {999LL * 3600000 + 1000, {"999", "00", "01", "00"}},  // three digits, still below 1000
        {1000LL * 3600000, {"1000", "00", "00", "00"}},
        {123456789012345LL, {"34293552", "30", "12", "34"}},
        {-1, {"00", "00", "00", "00"}},  // a negative duration shows as zero
    };
    for (const Case& c : cases) EXPECT_EQ(TimeUtils::GetTimeParts(c.ms), c.parts) << c.ms;
}

TEST(TimeUtils, SecondsAreTruncatedToMilliseconds) {
    // The nearest float may lie slightly beside 3723.456, but a millisecond less would still show
    // 45 hundredths. Below, 0.0199 s becomes 19 ms and so one hundredth.
    EXPECT_EQ(TimeUtils::GetTimeParts(3723.456f), (TimeParts{"01", "02", "03", "45"}));
    EXPECT_EQ(TimeUtils::GetTimeParts(0.0199f), (TimeParts{"00", "00", "00", "01"}));
    EXPECT_EQ(TimeUtils::GetTimeParts(-2.5f), (TimeParts{"00", "00", "00", "00"}));
    // Converting NaN to an integer is undefined in C++, so it has to be caught before the cast; it
    // shows as zero.
    EXPECT_EQ(TimeUtils::GetTimeParts(std::numeric_limits<float>::quiet_NaN()),
              (TimeParts{"00", "00", "00", "00"}));
    // Far beyond the 64-bit millisecond range: the largest duration, not undefined behaviour.
    EXPECT_EQ(TimeUtils::GetTimeParts(std::numeric_limits<float>::infinity()),
              TimeUtils::GetTimeParts(std::numeric_limits<int64_t>::max()));
}

TEST(TimeUtils, TwoDigitNumbers) {
    const std::pair<int64_t, const char*> cases[] = {
        {0, "00"}, {7, "07"}, {42, "42"}, {123, "123"}, {100000, "100000"}};
    // Two digits are a minimum width: 7 is padded to 07, while 123 keeps all its digits.
    for (const auto& [n, text] : cases) EXPECT_EQ(TimeUtils::GetTwoDigitNumber(n), text);
    // Made once: the same cached text every time.
    EXPECT_EQ(&TimeUtils::GetTwoDigitNumber(7), &TimeUtils::GetTwoDigitNumber(7));
}

TEST(TimeUtilsThreaded, TwoDigitCacheIsSharedSafely) {
    std::vector<std::thread> threads;
    // Sized before the threads start and never grown, so each thread can count in its own element
    // without a lock.
    std::vector<int> wrong(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &wrong] {
            for (int i = 0; i < 2000; ++i) {
                // 7 and 500 share no factor, so each thread passes through all 500 numbers four
                // times, from its own starting point. The threads therefore keep asking for
                // numbers that others use as well.
                const int n = (i * 7 + t) % 500;
                char expected[16];
                std::snprintf(expected, sizeof expected, "%02d", n);
                if (TimeUtils::GetTwoDigitNumber(n) != expected) ++wrong[t];
            }
        });
    }
    for (auto& th : threads) th.join();
    // Read only after the joins, which make the counts of the threads visible here.
    for (int w : wrong) EXPECT_EQ(w, 0);
}

TEST(TimeUtils, UnixTimestampsRoundTripAndTruncate) {
    const DateTime d = TimeUtils::GetDateTimeFromUnixTimestampMillis(1700000000123);
    EXPECT_EQ(TimeUtils::GetUnixTimestampMillis(d), 1700000000123);
    EXPECT_EQ(TimeUtils::GetUnixTimestampSeconds(d), 1700000000);
    EXPECT_EQ(DateTimeExtensions::ToUnixTimestampMillis(d), 1700000000123);
    EXPECT_EQ(DateTimeExtensions::ToUnixTimestampSeconds(d), 1700000000);
    // Before 1970 the seconds are cut towards zero, as a duration is.
    EXPECT_EQ(
        TimeUtils::GetUnixTimestampSeconds(TimeUtils::GetDateTimeFromUnixTimestampMillis(-1500)),
        -1);
    EXPECT_EQ(TimeUtils::GetUnixTimestampMillis(TimeUtils::Jan1St1970), 0);

    // The date is converted with no zone offset: the day starts at 1709164800, and 23 h 59 min add
    // 86340 s.
    const DateTime leapDay = local_days{year{2024} / February / 29} + hours{23} + minutes{59};
    EXPECT_EQ(TimeUtils::GetUnixTimestampSeconds(leapDay), 1709251140);
}

TEST(TimeUtils, DayInteger) {
    const std::pair<local_days, int> cases[] = {
        {local_days{year{2024} / February / 29}, 20240229},
        {local_days{year{1970} / January / 1}, 19700101},
        {local_days{year{2026} / December / 31}, 20261231},
    };
    for (const auto& [day, expected] : cases) {
        // One minute before midnight still gives the same day, so the time of day is dropped and
        // not rounded up.
        EXPECT_EQ(DateTimeExtensions::ToDayInteger(day + hours{23} + minutes{59}), expected);
    }
}

// The local wall clock, not UTC: under a fixed zone of UTC+5 the reading is five hours ahead.
TEST(TimeUtils, CurrentTimeMillisIsLocalWallClock) {
    // The text is copied because setenv may invalidate the pointer that getenv returned.
    const char* oldTz = std::getenv("TZ");
    const std::string saved = oldTz ? oldTz : "";
    // POSIX zone strings count west of UTC as positive, so -5 means five hours ahead.
    setenv("TZ", "XYZ-5", 1);
    tzset();
    const auto toMs = [](system_clock::time_point t) {
        return duration_cast<milliseconds>(t.time_since_epoch()).count();
    };
    // The reading is enclosed by two UTC readings, so it must lie between them once shifted by
    // 18000000 ms, and no tolerance has to be guessed.
    const int64_t before = toMs(system_clock::now());
    const int64_t local = TimeUtils::CurrentTimeMillis();
    const int64_t after = toMs(system_clock::now());
    // The zone is restored before the checks. A variable that was unset is removed again rather
    // than left as an empty string.
    if (oldTz) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
    const int64_t offset = 5 * 3600 * 1000;
    EXPECT_GE(local, before + offset);
    EXPECT_LE(local, after + offset);
}

}  // namespace
