// The headless host across whole shows: what one show leaves for the next,
// and what reaches the display against what the screen raster holds.
#include <gtest/gtest.h>

#include "tests/show_fixture.h"

namespace zarvo::testing {
namespace {

struct Ran {
    ShowEnd end;
    std::vector<HostCall> calls;
    Raster screen;
};

// One whole show on the host from the same moment, ended by a click that
// many seconds into it.
Ran RunOnce(HeadlessHost& host, double clickAfter) {
    host.SetNow(2026, 12, 20, 14, 5, 30);
    host.ClearCalls();
    host.InputAtTime(HeadlessHost::Input::Click, host.MonotonicSeconds() + clickAfter);
    const ShowEnd end = RunShow(host);
    return {end, host.Calls(), host.Screen()};
}

TEST(Host, TwoWholeShowsOneAfterAnotherBehaveAlike) {
    // During the title (3 s), during the first figure (4800 pumps of 1 ms),
    // and in the pause after it.
    for (const double click : {1.5, 5.0, 8.3}) {
        SCOPED_TRACE(click);
        HeadlessHost host({.Width = 320, .Height = 240});
        host.SetExecutableFolder("/nonexistent-folder");
        const Ran first = RunOnce(host, click);
        EXPECT_FALSE(host.Closing());
        const Ran second = RunOnce(host, click);
        for (const Ran* ran : {&first, &second}) {
            EXPECT_EQ(ran->end, ShowEnd::Closed);
            const auto names = Names(ran->calls);
            ASSERT_GE(names.size(), 3u);
            // Each ran the close sequence.
            EXPECT_EQ(std::vector<std::string_view>(names.end() - 3, names.end()),
                      (NamesOf<calls::SetCursorPos, calls::ShowCursor, calls::Terminate>()));
        }
        EXPECT_TRUE(host.Terminated());
        ASSERT_EQ(first.calls.size(), second.calls.size());
        for (std::size_t i = 0; i < first.calls.size(); ++i) {
            ASSERT_EQ(NameOf(first.calls[i]), NameOf(second.calls[i])) << i;
            ASSERT_TRUE(first.calls[i] == second.calls[i]) << i << " " << NameOf(first.calls[i]);
        }
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
                ASSERT_EQ(first.screen.At(x, y), second.screen.At(x, y)) << x << "," << y;
    }
}

// The pointer's display count, as the show expects of it, the same on every
// host: hidden below 0, afresh at each show.
TEST(Host, ThePointerIsShownByItsDisplayCount) {
    HeadlessHost host;
    Form1 form(host);
    EXPECT_EQ(host.ShowCursor(0), -1);
    EXPECT_EQ(host.ShowCursor(0), -2);
    EXPECT_EQ(host.ShowCursor(1), -1);
    EXPECT_FALSE(host.CursorShown());
    EXPECT_EQ(host.ShowCursor(1), 0);
    EXPECT_TRUE(host.CursorShown());
    host.Attach(&form);  // a new show
    EXPECT_EQ(host.ShowCursor(0), -1);
}

TEST(Host, AShowOverLetsGoOfItsForm) {
    HeadlessHost host({.Width = 200, .Height = 150});
    host.SetExecutableFolder("/nonexistent-folder");
    host.InputAfterPumps(HeadlessHost::Input::Key, 10);
    EXPECT_EQ(RunShow(host), ShowEnd::Closed);
    host.ClearCalls();
    // Input after the show reaches no form: nothing is asked, nothing ends.
    for (auto input :
         {HeadlessHost::Input::Click, HeadlessHost::Input::Key, HeadlessHost::Input::Close}) {
        host.InputAfterPumps(input, 1);
        EXPECT_NO_THROW(host.PumpEvents());
    }
    EXPECT_TRUE(host.Calls().empty());
}

TEST(Host, ACloseThatEndsTheShowLeavesNoCloseInProgress) {
    Show show;
    show.form->Form_Load();
    EXPECT_TRUE(show.Ended([&] { show.host->Close(); }));
    EXPECT_FALSE(show.host->Closing());
    // A second request is a request again, not part of the first.
    show.host->ClearCalls();
    EXPECT_TRUE(show.Ended([&] { show.host->Close(); }));
    EXPECT_EQ(Names(show.host->Calls()),
              (NamesOf<calls::SetCursorPos, calls::ShowCursor, calls::Terminate>()));
}

TEST(Host, AShowEndedByItsHostForANewSizeSaysSoAndSkipsTheCloseSequence) {
    HeadlessHost host({.Width = 200, .Height = 150});
    host.SetExecutableFolder("/nonexistent-folder");
    host.OnPump([](HeadlessHost& h) {
        if (h.Pumps() == 4000) throw ShowTerminated{ShowEnd::Resized};
    });
    EXPECT_EQ(RunShow(host), ShowEnd::Resized);
    EXPECT_EQ(Find<calls::SetCursorPos>(host.Calls()), -1);
    EXPECT_FALSE(host.Terminated());
    // The next show is an ordinary one.
    host.OnPump(nullptr);
    host.InputAfterPumps(HeadlessHost::Input::Click, 100);
    EXPECT_EQ(RunShow(host), ShowEnd::Closed);
    EXPECT_TRUE(host.Terminated());
}

// Sets every pixel presented and copies every box presented into a raster of
// its own, as a display would, and lays the patch given for a present over it.
class ShadowPresenter final : public Presenter {
public:
    void Put(const Raster& screen, const DamageList& changed) override {
        Lay(screen, changed);
        ++presents;
        if (over != nullptr) {
            CopyBlock(shadow, overX, overY, over->Width(), over->Height(), *over, 0, 0);
            ++patches;
            over = nullptr;
        }
    }
    void PutOver(const Raster& patch, int x, int y) override {
        over = patch.Width() > 0 ? &patch : nullptr;
        overX = x;
        overY = y;
    }
    Raster shadow;
    long long presents = 0, patches = 0;

private:
    void Lay(const Raster& screen, const DamageList& changed) {
        if (shadow.Width() != screen.Width() || shadow.Height() != screen.Height()) {
            shadow.Resize(screen.Width(), screen.Height());
        }
        for (const DamageList::DotRun& run : changed.Runs()) {
            for (std::size_t i = run.First; i < run.First + run.Count; ++i)
                shadow.Plot(changed.Dots()[i].X, changed.Dots()[i].Y, run.Colour);
        }
        for (const Rect& box : changed.Boxes())
            CopyBlock(shadow, box.Left, box.Top, box.Width(), box.Height(), screen, box.Left,
                      box.Top);
    }
    const Raster* over = nullptr;
    int overX = 0, overY = 0;
};

TEST(Host, WhatReachesTheDisplayIsWhatTheScreenHolds) {
    struct Case {
        int width, height;
        double sets;  // ended among the figures after the last column wipe
        int statuses;
    };
    for (const Case c : {Case{320, 240, 9.5, 3}, Case{317, 239, 9.5, 3}, Case{317, 239, 6.5, 2}}) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " for " << c.sets);
        ShadowPresenter presenter;
        Show show({.Width = c.width, .Height = c.height, .PumpStep = 0.02, .Present = &presenter});
        show.host->SetRecording(false);
        SetWatcher watcher(show);
        // Reveals by columns and rows; fresh backdrops and status lines with
        // their column wipes, centre out and edges in; ended before a reveal
        // covers what the last of those wipes sent.
        show.host->InputAtTime(HeadlessHost::Input::Key, kTitleSeconds + c.sets * SetSeconds(0.02));
        EXPECT_EQ(show.Run(), ShowEnd::Closed);
        const auto& sets = watcher.Sets();
        ASSERT_EQ(sets.size(), std::size_t(c.sets + 1));
        int statuses = 0;
        bool rows = false, columns = false;
        for (const SetStart& s : sets) {
            statuses += s.Status;
            rows = rows || s.RevealRows;
            columns = columns || (s.RevealColumns && !s.Status);
        }
        EXPECT_EQ(statuses, c.statuses);
        EXPECT_TRUE(rows);
        EXPECT_TRUE(columns);
        EXPECT_GT(presenter.presents, 1000);

        show.host->PresentNow();
        const Raster& screen = show.host->Screen();
        ASSERT_EQ(presenter.shadow.Width(), c.width);
        ASSERT_EQ(presenter.shadow.Height(), c.height);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                ASSERT_EQ(presenter.shadow.At(x, y), screen.At(x, y)) << x << "," << y;
    }
}

// The frame rate over a show, read back from what reached the display: in the
// bottom-left corner, the fake face's white cells, 12 x 24 pixels for 18
// points, two lines of them 10 pixels in; everywhere else, and under it in
// the screen raster itself, the show's own pixels.
TEST(Host, TheFrameRateIsLaidOverTheCornerAndLeavesTheShowsPixelsAsTheyAre) {
    constexpr int kWidth = 320, kHeight = 240;
    const Rect corner{10, kHeight - 10 - 2 * 24, 10 + 12 * 12, kHeight - 10};
    // In the title's pause, amid the first figure, and in a column wipe.
    for (const double at : {2.5, 3.6, kTitleSeconds + FiguresSeconds(0.02) + 0.2}) {
        SCOPED_TRACE(at);
        ShadowPresenter presenter;
        Show show({.Width = kWidth, .Height = kHeight, .PumpStep = 0.02, .Present = &presenter});
        show.host->SetRecording(false);
        std::vector<std::pair<double, std::string>> lines;
        show.host->OnCall([&](const HostCall& call) {
            // The widest line is drawn once, to size the corner.
            const auto* c = std::get_if<calls::Text>(&call);
            if (c && c->Content.rfind("FPS:", 0) == 0 && c->Content != "FPS:  1000.0")
                lines.emplace_back(show.host->MonotonicSeconds(), c->Content);
        });
        show.host->ShowFrameRate(true);
        show.host->InputAtTime(HeadlessHost::Input::Key, at);
        EXPECT_EQ(show.Run(), ShowEnd::Closed);
        const Raster& screen = show.host->Screen();
        const Raster& shown = presenter.shadow;
        ASSERT_EQ(shown.Width(), kWidth);
        long long white = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const bool inCorner =
                    x >= corner.Left && x < corner.Right && y >= corner.Top && y < corner.Bottom;
                ASSERT_NE(screen.At(x, y), 0xFFFFFFu) << x << "," << y;  // the show draws no white
                if (shown.At(x, y) == 0xFFFFFFu) {
                    ASSERT_TRUE(inCorner) << x << "," << y;
                    ++white;
                } else {
                    ASSERT_EQ(shown.At(x, y), screen.At(x, y)) << x << "," << y;
                }
            }
        }
        EXPECT_GT(white, 24 * 11 * 4) << "not even four cells of text";
        // "FPS: ..." at first, then drawn again each time the figures,
        // worked out about once a second, come out otherwise.
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines.front().second, "FPS: ...");
        for (std::size_t i = 1; i < lines.size(); ++i)
            EXPECT_GE(lines[i].first - lines[i - 1].first, 1.0 - 1e-9) << lines[i].second;
        EXPECT_GT(presenter.patches, 0);

        // Gone, its corner is the show's again.
        show.host->ShowFrameRate(false);
        show.host->PresentNow();
        for (int y = corner.Top; y < corner.Bottom; ++y)
            for (int x = corner.Left; x < corner.Right; ++x)
                ASSERT_EQ(shown.At(x, y), screen.At(x, y)) << x << "," << y;
    }
}

TEST(Host, WithoutTheFrameRateNothingIsLaidOverTheShow) {
    ShadowPresenter presenter;
    Show show({.Width = 320, .Height = 240, .PumpStep = 0.02, .Present = &presenter});
    show.host->SetRecording(false);
    show.host->ShowFrameRate(true);
    show.host->ShowFrameRate(false);
    show.host->InputAtTime(HeadlessHost::Input::Key, 3.6);
    EXPECT_EQ(show.Run(), ShowEnd::Closed);
    EXPECT_EQ(presenter.patches, 0);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            ASSERT_EQ(presenter.shadow.At(x, y), show.host->Screen().At(x, y)) << x << "," << y;
}

TEST(Host, PresentingPacesTheWipesOnTheVirtualClockAsOnTheRealOne) {
    // A wipe draws without pumping: only its pacing moves the clock on.
    for (const int width : {400, 1023}) {
        SCOPED_TRACE(width);
        ShadowPresenter presenter;
        Show show({.Width = width, .Height = 300, .Present = &presenter});
        show.form->Form_Load();
        show.host->ShowForm();
        show.form->PaintInitialBackdrop();
        for (int i = 0; i < 2; ++i) {
            const double start = show.host->MonotonicSeconds();
            show.form->WipeColumns();
            const double strips = 2.0 * (show.form->CentreX + 1);
            // Ahead of the clock by at most what the drawing runs ahead before it sleeps.
            EXPECT_NEAR(show.host->MonotonicSeconds() - start, strips * kCopyCost, 3.0 / 60);
        }
    }
}

}  // namespace
}  // namespace zarvo::testing
