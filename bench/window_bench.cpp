// Wall time of the show's paced steps on the real window of the current X
// display: figures and wipes, as the X host paces them. Prints seconds.
#include <cstdio>

#include "app/form1.h"
#include "host/x11/x_host.h"
#include "host/start_errors.h"

namespace {

// Reads the host's own monotonic clock on either side of the step, so any waiting the host does
// for pacing inside it is counted too.
template <typename Step>
double Timed(zarvo::Host& host, Step step) {
    const double start = host.MonotonicSeconds();
    step();
    return host.MonotonicSeconds() - start;
}

}  // namespace

int main() {
    using namespace zarvo;
    try {
        XHost host;
        Form1 form(host);
        form.Form_Load();
        host.ShowForm();
        form.PaintInitialBackdrop();
        const auto H = form.ScreenH;
        // The three sizes follow the screen height as in the show: for H = 768 they are 384, 154
        // (from 153.6) and 77 (from 76.8).
        const auto ring = static_cast<std::int16_t>(RoundHalfEven(H / 2.0));
        const auto roll = static_cast<std::int16_t>(RoundHalfEven(H / 5.0));
        const auto least = static_cast<std::int16_t>(RoundHalfEven(H / 10.0));
        std::printf("screen %d x %d\n", form.ScreenW, form.ScreenH);
        for (int i = 0; i < 4; ++i) {
            std::printf("figure of 4800 points: %.3f s\n",
                        Timed(host, [&] { form.DrawFigure(ring, roll, least); }));
        }
        for (int i = 0; i < 2; ++i) {
            // Timed in a statement of its own so that WipeToggle is read after the wipe; as
            // arguments of one printf the two would be evaluated in no fixed order.
            const double took = Timed(host, [&] { form.WipeColumns(); });
            std::printf("column wipe (%s): %.3f s\n", form.WipeToggle ? "centre out" : "edges in",
                        took);
        }
        for (const bool horizontal : {true, false}) {
            form.HorizontalBands = horizontal;
            std::printf("reveal by %s: %.3f s\n", horizontal ? "columns" : "rows",
                        Timed(host, [&] { form.RevealBackdrop(); }));
        }
        std::printf("pause of 1 s: %.3f s\n", Timed(host, [&] { form.Pause(1); }));
    } catch (const HostUnavailable& e) {
        std::fprintf(stderr, "window_bench: cannot open display: %s\n", e.what());
        return 1;
    } catch (const ShowTerminated&) {
    }
    // Also reached when ShowTerminated cuts the run short: the steps already finished stay printed
    // and the exit status is still 0.
    return 0;
}
