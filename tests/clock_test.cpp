#include "host/desktop/clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace zarvo::testing {
namespace {

// The time zone set for the length of a test, the one before put back after.
class TimeZone {
public:
    explicit TimeZone(const char* zone) {
        if (const char* was = std::getenv("TZ")) before_ = was;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TimeZone() {
        if (before_) {
            setenv("TZ", before_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    std::optional<std::string> before_;
};

bool SameCivilTime(const LocalTime& t, const std::tm& c) {
    return t.Year == c.tm_year + 1900 && t.Month == c.tm_mon + 1 && t.Day == c.tm_mday &&
           t.Hour == c.tm_hour && t.Minute == c.tm_min && t.Second == std::min(c.tm_sec, 59);
}

TEST(RealClock, TheLocalTimeIsTheCLibrarysForTheSameMoment) {
    // Zones a whole hour, a half and three quarters off, either way; the
    // moment read falls within the seconds read around it.
    for (const char* zone : {"UTC0", "<+0545>-5:45", "<-0330>3:30", "<+14>-14", "<-11>11"}) {
        SCOPED_TRACE(zone);
        const TimeZone set(zone);
        const std::time_t before = std::time(nullptr);
        const LocalTime now = LocalNow();
        const std::time_t after = std::time(nullptr);
        bool matched = false;
        for (std::time_t second = before; second <= after && !matched; ++second) {
            std::tm civil{};
            localtime_r(&second, &civil);
            matched = SameCivilTime(now, civil);
        }
        EXPECT_TRUE(matched) << now.DateText() << " " << now.Hour << ":" << now.Minute << ":"
                             << now.Second;
        EXPECT_GE(now.Fraction, 0.0);
        EXPECT_LT(now.Fraction, 1.0);
    }
}

}  // namespace
}  // namespace zarvo::testing
