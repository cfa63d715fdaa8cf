// Plain services both realisations draw on: dates, chance and the file system.
#pragma once

#include <cstdint>
#include <random>
#include <string>

#include "host/host.h"

namespace zarvo {

// Uniform values in [0, 1) with 24 bits each: never 1.0, whatever the float
// rounding, so floor(Random() * n) always stays below n.
class UniformSource {
public:
    void Seed(double seed);
    float Next() { return static_cast<float>(engine_() >> 8) * (1.0f / 16777216.0f); }

private:
    std::mt19937 engine_{5489u};
};

// A civil date and time from seconds since 1970-01-01 00:00, counted on the
// local calendar (no time zone is involved).
LocalTime CivilTime(double seconds);
double CivilSeconds(int year, int month, int day, int hour, int minute, double second);

// The folder the running program was started from, read from the program
// itself; no trailing separator except for the root.
std::string RunningExecutableFolder();
// True only for a regular file, following links: a directory or a link to
// nothing is not a file.
bool IsRegularFile(const std::string& path);

}  // namespace zarvo
