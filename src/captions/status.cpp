/*
 * Composes the status line and shows it for three seconds in a random colour. ShowStatus depends
 * on the scale, centre and WatchStart set by Form_Load. After the wait it wipes the window with
 * the columns of Pic1 and sets CycleCount, unless Pause reports quitting.
 */
#include <cmath>
#include <string>

#include "app/form1.h"
#include "captions/status_text.h"

namespace zarvo {

namespace {

// The last two characters of prefix followed by n in decimal.
std::string LastTwo(std::string prefix, long long n) {
    prefix += std::to_string(n);
    // A blank and 5 give " 5"; "00" and 7 give "007", cut to "07".
    return prefix.substr(prefix.size() - 2);
}

}  // namespace

std::string StatusText(const LocalTime& now, double secondsWatched) {
    int h = now.Hour;
    std::string marker = " AM";
    if (h >= 12) {
        marker = " PM";
        // Noon stays 12 PM, and the hour after midnight is shown as 0 AM.
        if (h >= 13) h -= 12;
    }
    // Seconds are rounded before the division drops the rest: 119.6 becomes 120, so 2 minutes.
    const long long minutes = static_cast<long long>(std::nearbyint(secondsWatched)) / 60;
    return "* ZARVO-2 * " + now.DateText() + marker + LastTwo(" ", h) + ":" +
           LastTwo("00", now.Minute) + " * Spend " + std::to_string(minutes) + " minutes *";
}

void Form1::ShowStatus() {
    const float s = ScaleFactor;
    const auto channel = [this] {
        return static_cast<int>(std::floor(static_cast<double>(host_.Random()) * 255));
    };
    // Separate statements fix the order of the random draws, which an argument list would leave
    // open.
    const int red = channel();
    const int green = channel();
    const int blue = channel();
    host_.SetForeColour(RGB(red, green, blue));

    const int q = TwipsPerPixel * 20;
    host_.SetFontSize(static_cast<float>(std::floor(q / 15.0)) * s);

    const std::string text = StatusText(host_.Now(), host_.MonotonicSeconds() - WatchStart);
    host_.Text(10 * s, static_cast<float>(CentreY + 10), text);

    if (Pause(3)) return;
    WipeColumns();
    CycleCount = 1;
}

}  // namespace zarvo
