// The local calendar as plain arithmetic: a civil date and time from seconds
// since 1970-01-01 00:00 counted on that calendar (no time zone is involved),
// and back. The headless host's clock is kept this way.
#pragma once

#include "host/host.h"

namespace zarvo {

LocalTime CivilTime(double seconds);
double CivilSeconds(int year, int month, int day, int hour, int minute, double second);

}  // namespace zarvo
