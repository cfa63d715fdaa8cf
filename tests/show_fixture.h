// A show on a headless host, and ways to read what it did.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/form1.h"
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

inline std::vector<std::string> Names(const std::vector<HostCall>& calls) {
    std::vector<std::string> names;
    for (const auto& c : calls) names.push_back(c.Name);
    return names;
}

// Index of the n-th (from 0) call of that name, or -1.
inline long Find(const std::vector<HostCall>& calls, std::string_view name, int n = 0) {
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].Name == name && n-- == 0) return static_cast<long>(i);
    }
    return -1;
}

}  // namespace zarvo::testing

namespace zarvo::testing {

// What happened before each set of figures, read off the host's calls as the
// show runs, without keeping the calls themselves.
struct SetStart {
    bool NewBackdrop = false;  // bands painted into the picture
    bool Status = false;       // a status line written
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
    explicit SetWatcher(HeadlessHost& host) : host_(host) {
        sets_.reserve(4096);  // so watching a long run does not itself allocate as it goes
        host.OnCall([this](const HostCall& c) { See(c); });
    }
    const std::vector<SetStart>& Sets() const { return sets_; }

private:
    void See(const HostCall& c) {
        const double now = host_.MonotonicSeconds();
        if (c.Name == "Point") {
            if (pending_.Figures == 0 && (sets_.empty() || sets_.back().Figures == 6)) {
                pending_.FirstFigureAt = now;
                pending_.LastLineBefore = lastLine_;
                sets_.push_back(pending_);
                pending_ = {};
            }
            sets_.back().Figures++;
        } else if (c.Name == "Line") {
            lastLine_ = now;
        } else if (c.Name == "FillRect" && c.Args[0] == double(Surface::Pic1)) {
            pending_.NewBackdrop = true;
        } else if (c.Name == "Text" && c.Text.rfind("* ZARVO-2 * ", 0) == 0) {
            pending_.Status = true;
            pending_.StatusText = c.Text;
            pending_.StatusAt = now;
        } else if (c.Name == "BitBlt" && c.Args[0] == double(Surface::Window)) {
            if (pending_.WipeAt < 0) pending_.WipeAt = now;
            if (c.Args[3] == 1) pending_.RevealColumns = true;
            if (c.Args[4] == 1) pending_.RevealRows = true;
        }
    }

    HeadlessHost& host_;
    std::vector<SetStart> sets_;
    SetStart pending_;
    double lastLine_ = -1;
};

}  // namespace zarvo::testing
