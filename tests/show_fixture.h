// A show on a headless host, and ways to read what it did.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/form1.h"
#include "captions/status_text.h"
#include "host/headless/headless_host.h"

namespace zarvo::testing {

struct Show {
    explicit Show(HeadlessOptions options = {})
        : host(std::make_unique<HeadlessHost>(options)), form(std::make_unique<Form1>(*host)) {
        // No sound file lies beside the test binary unless a test puts one there.
        host->SetExecutableFolder("/nonexistent-folder");
    }

    // Runs the whole show as the program does, until the window closes.
    ShowEnd Run() { return RunShow(*host, *form); }

    // Runs a step of the show that may end it; true when the show was ended.
    template <typename Step>
    bool Ended(Step step) {
        try {
            step();
        } catch (const ShowTerminated&) {
            return true;
        }
        return false;
    }

    std::unique_ptr<HeadlessHost> host;
    std::unique_ptr<Form1> form;
};

// The kinds of the calls made, in order, against those of calls named by type:
//   EXPECT_EQ(Names(calls), (NamesOf<calls::SetCursorPos, calls::Terminate>()));
inline std::vector<std::string_view> Names(const std::vector<HostCall>& calls) {
    std::vector<std::string_view> names;
    for (const auto& c : calls) names.push_back(NameOf(c));
    return names;
}
template <typename... Calls>
std::vector<std::string_view> NamesOf() {
    return {Calls::Name...};
}

// Index of the n-th (from 0) call of that kind, or -1.
template <typename Call>
long Find(const std::vector<HostCall>& calls, int n = 0) {
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (std::holds_alternative<Call>(calls[i]) && n-- == 0) return static_cast<long>(i);
    }
    return -1;
}

}  // namespace zarvo::testing

namespace zarvo::testing {

// The rhythm of the show's sets, stated here once for every test that runs
// whole shows: the title card, then sets of six figures of 4800 points, one
// pump each, each figure followed by a second's pause and the set by three
// more. The first three sets reveal the backdrop painted at the start; from
// the fourth, every third begins with a new backdrop, its bands turned from
// the last one's, and the status line.
constexpr double kTitleSeconds = 3;
constexpr int kFiguresPerSet = 6;
constexpr int kPointsPerFigure = 4800;
constexpr double kRestAfterSet = 3;
// The figures of a set with their pauses, and the whole set.
constexpr double FiguresSeconds(double pumpStep) {
    return kFiguresPerSet * (kPointsPerFigure * pumpStep + 1);
}
constexpr double SetSeconds(double pumpStep) { return FiguresSeconds(pumpStep) + kRestAfterSet; }
// Set counts from 1.
constexpr bool NewBackdropBefore(int set) { return set >= 4 && (set - 4) % 3 == 0; }

// What happened before each set of figures, read off the host's calls as the
// show runs, without keeping the calls themselves.
struct SetStart {
    bool NewBackdrop = false;  // bands painted into the picture
    bool Status = false;       // the status line written
    std::string StatusText;
    double StatusAt = 0;         // monotonic seconds
    bool RevealColumns = false;  // the backdrop swept on by columns
    bool RevealRows = false;     // ... or by rows
    int Figures = 0;             // figures begun in this set
    double FirstFigureAt = 0;    // monotonic seconds
    double WipeAt = -1;          // first strip copy before the set
    double LastLineBefore = -1;  // the last line of the set before
};

class SetWatcher {
public:
    explicit SetWatcher(Show& show) : host_(*show.host), form_(*show.form) {
        sets_.reserve(4096);  // so watching a long run does not itself allocate as it goes
        host_.OnCall([this](const HostCall& c) { std::visit([this](const auto& call) { See(call); }, c); });
    }
    const std::vector<SetStart>& Sets() const { return sets_; }

private:
    double Now() const { return host_.MonotonicSeconds(); }

    void See(const calls::Point&) {
        if (pending_.Figures == 0 && (sets_.empty() || sets_.back().Figures == kFiguresPerSet)) {
            pending_.FirstFigureAt = Now();
            pending_.LastLineBefore = lastLine_;
            sets_.push_back(pending_);
            pending_ = {};
        }
        sets_.back().Figures++;
    }
    void See(const calls::Line&) { lastLine_ = Now(); }
    void See(const calls::FillRect& fill) {
        if (fill.Surface == Surface::Pic1) pending_.NewBackdrop = true;
    }
    void See(const calls::Text& text) {
        // The status line, as the show writes it at this moment.
        if (text.Content != zarvo::StatusText(host_.Now(), Now() - form_.WatchStart)) return;
        pending_.Status = true;
        pending_.StatusText = text.Content;
        pending_.StatusAt = Now();
    }
    void See(const calls::BitBlt& copy) {
        if (copy.Destination != Surface::Window) return;
        if (pending_.WipeAt < 0) pending_.WipeAt = Now();
        if (copy.Width == 1) pending_.RevealColumns = true;
        if (copy.Height == 1) pending_.RevealRows = true;
    }
    void See(const auto&) {}

    HeadlessHost& host_;
    const Form1& form_;
    std::vector<SetStart> sets_;
    SetStart pending_;
    double lastLine_ = -1;
};

}  // namespace zarvo::testing
