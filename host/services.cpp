/*
 * Converts between second counts and calendar dates, seeds the random engine, and asks the system
 * where the program lives and what a path names. CivilTime splits seconds into whole days and a
 * remainder, and CivilSeconds joins them again. The functions are independent of each other; the
 * one lasting state is the engine that Seed resets.
 */
#include "host/services.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace zarvo {

std::string LocalTime::DateText() const {
    char text[16];
    // The remainders bound every field, so even with minus signs the text is at most 13 characters
    // and fits.
    std::snprintf(text, sizeof text, "%02d-%02d-%04d", Month % 100, Day % 100, Year % 10000);
    return text;
}

void UniformSource::Seed(double seed) {
    std::uint64_t bits = 0;
    static_assert(sizeof bits == sizeof seed);
    std::memcpy(&bits, &seed, sizeof bits);
    // A seed_seq keeps 32 bits of each value, so the double goes in as two halves and none of its
    // bits are lost.
    std::seed_seq sequence{static_cast<std::uint32_t>(bits),
                           static_cast<std::uint32_t>(bits >> 32)};
    engine_.seed(sequence);
}

LocalTime CivilTime(double seconds) {
    using namespace std::chrono;
    // Rounding down, not towards zero, puts -1 on day -1 with 86399 seconds left: 1969-12-31
    // 23:59:59.
    const double dayCount = std::floor(seconds / 86400.0);
    double within = seconds - dayCount * 86400.0;
    if (within < 0) within = 0;
    // A tiny negative input rounds to a full 86400 here, which would give hour 24.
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
    const sys_days date{std::chrono::year{year} / month / day};
    return static_cast<double>(date.time_since_epoch().count()) * 86400.0 + hour * 3600.0 +
           minute * 60.0 + second;
}

std::string RunningExecutableFolder() {
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return "";
        // readlink cuts a long path silently and adds no terminator, so a completely filled buffer
        // may hold only part of it and is doubled for another try.
        if (static_cast<std::size_t>(n) < buffer.size()) {
            std::string path(buffer.data(), static_cast<std::size_t>(n));
            const auto slash = path.find_last_of('/');
            if (slash == std::string::npos) return "";
            return slash == 0 ? "/" : path.substr(0, slash);
        }
        buffer.resize(buffer.size() * 2);
    }
}

bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace zarvo
