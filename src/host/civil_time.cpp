/*
 * Converts between a count of seconds and calendar fields by splitting off whole days of 86400
 * seconds and leaving the date to std::chrono. DateText prints the month first.
 */
#include "host/civil_time.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace zarvo {

std::string LocalTime::DateText() const {
    char text[16];
    // The remainders bound each field's width, so the text fits the 16 bytes whatever the fields
    // hold.
    std::snprintf(text, sizeof text, "%02d-%02d-%04d", Month % 100, Day % 100, Year % 10000);
    return text;
}

LocalTime CivilTime(double seconds) {
    using namespace std::chrono;
    // Floor, not truncation, keeps times before 1970 right: -1 gives day -1 and 86399 seconds
    // within it, 1969-12-31 23:59:59.
    const double dayCount = std::floor(seconds / 86400.0);
    double within = seconds - dayCount * 86400.0;
    if (within < 0) within = 0;
    // Rounding in the subtraction must not yield a full day, or Hour would come out as 24.
    if (within >= 86400.0) within = std::nextafter(86400.0, 0.0);
    const year_month_day date{sys_days{days{static_cast<long long>(dayCount)}}};
    LocalTime t;
    t.Year = static_cast<int>(date.year());
    t.Month = static_cast<int>(static_cast<unsigned>(date.month()));
    t.Day = static_cast<int>(static_cast<unsigned>(date.day()));
    const double whole = std::floor(within);
    const int s = static_cast<int>(whole);
    t.Hour = s / 3600;
    t.Minute = s / 60 % 60;
    t.Second = s % 60;
    t.Fraction = within - whole;
    return t;
}

double CivilSeconds(int year, int month, int day, int hour, int minute, double second) {
    using namespace std::chrono;
    // A day past the month's end runs on into the next month, as do hours past 23 into the next
    // day.
    const sys_days date{std::chrono::year{year} / month / day};
    return static_cast<double>(date.time_since_epoch().count()) * 86400.0 + hour * 3600.0 +
           minute * 60.0 + second;
}

}  // namespace zarvo
