// The Wayland presenter against a compositor that stands in for a real one:
// it shows only what a commit damages, holds buffers as compositors do, and
// calls back for the next frame on the virtual clock. What it shows must be
// what the show drew, with no buffer drawn in while it is held and no more
// than one commit a frame, however long it holds them.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <numeric>

#include "host/wayland/shm_presenter.h"
#include "tests/show_fixture.h"

namespace zarvo::testing {
namespace {

// How long the compositor keeps a committed buffer.
enum class Hold {
    UntilRead,        // copied out at once (a GPU renderer's upload)
    OneFrame,         // let go as it calls back for the next frame
    UntilNextCommit,  // read while shown, let go when the next comes (pixman)
    TwoCommits,       // let go only once two more have come: a third buffer is needed
    Never,            // never let go: the show must go on all the same
};

constexpr Pixel kNeverShown = 0xFF00FFu;
constexpr Pixel kColour = 0xFFFFFFu;  // of XRGB8888; the byte above is unused
constexpr double kFrame = 1.0 / 60;

// The screen as drawn and the patch over it as presented: what a committed
// buffer is to hold, everywhere.
struct Drawn {
    Raster Screen;
    Raster Patch;
    int PatchX = 0, PatchY = 0;
    Pixel At(int x, int y) const {
        const int px = x - PatchX, py = y - PatchY;
        if (px >= 0 && py >= 0 && px < Patch.Width() && py < Patch.Height())
            return Patch.At(px, py) & kColour;
        return Screen.At(x, y) & kColour;
    }
};

class FakeCompositor final : public BufferSink {
public:
    FakeCompositor(int width, int height, Hold hold) : hold_(hold) {
        shown.Resize(width, height);
        shown.Fill(shown.Bounds(), kNeverShown);
    }

    ShmPresenter* presenter = nullptr;  // told of releases as they are read
    const Drawn* drawn = nullptr;       // what a commit is to show, where known

    Pixel* NewBuffer(std::size_t index, int width, int height, int& pitch) override {
        EXPECT_EQ(index, buffers_.size());
        pitch = width + 7;  // a pitch of its own, as a pool's stride may be
        Memory m;
        // All zeros, as fresh shared memory is.
        m.Pixels.assign(static_cast<std::size_t>(pitch) * height, 0);
        m.Pitch = pitch;
        buffers_.push_back(std::move(m));
        return buffers_.back().Pixels.data();
    }

    void Commit(std::size_t index, const std::vector<Rect>& damage) override {
        ++commits;
        if (framePending_) ++commitsWithinAFrame;
        Memory& m = buffers_.at(index);
        if (m.Held) ++commitsOfAHeldBuffer;
        // Outside the damage the buffer must hold what is shown already: a
        // compositor may repaint from any part of it.
        mask_.assign(static_cast<std::size_t>(shown.Width()) * shown.Height(), 0);
        for (const Rect& r : damage) {
            const Rect in = Intersect(r, shown.Bounds());
            for (int y = in.Top; y < in.Bottom; ++y)
                for (int x = in.Left; x < in.Right; ++x)
                    mask_[static_cast<std::size_t>(y) * shown.Width() + x] = 1;
        }
        for (int y = 0; y < shown.Height(); ++y) {
            for (int x = 0; x < shown.Width(); ++x) {
                // Read as ARGB (by a screenshot tool), every pixel is opaque.
                if ((m.At(x, y) & ~kColour) != ~kColour) ++seeThroughPixels;
                if (drawn != nullptr && (m.At(x, y) & kColour) != drawn->At(x, y))
                    ++pixelsNotAsDrawn;
                if (mask_[static_cast<std::size_t>(y) * shown.Width() + x] != 0) {
                    shown.Plot(x, y, m.At(x, y) & kColour);
                    ++damagedPixels;
                } else if ((m.At(x, y) & kColour) != shown.At(x, y)) {
                    ++stalePixelsOutsideDamage;
                }
            }
        }
        m.Held = true;
        m.Sum = m.Checksum(shown.Width(), shown.Height());
        framePending_ = true;
        frameDue_ = now_ + kFrame;
        switch (hold_) {
            case Hold::UntilRead:
                releases_.push_back({index, now_});
                break;
            case Hold::OneFrame:
                releases_.push_back({index, frameDue_});
                break;
            case Hold::UntilNextCommit:
            case Hold::TwoCommits:
                order_.push_back(index);
                if (order_.size() > (hold_ == Hold::TwoCommits ? 2u : 1u)) {
                    releases_.push_back({order_.front(), now_});
                    order_.pop_front();
                }
                break;
            case Hold::Never:
                break;
        }
    }

    bool AwaitRelease(double seconds) override {
        ++waits;
        const bool came = Deliver(now_ + seconds);
        if (!came) ++waitsRunOut;
        return came;
    }

    // The compositor's events up to now, read by the client as a real host
    // reads them.
    void Catch(double now) {
        now_ = now;
        Deliver(now);
        if (framePending_ && now >= frameDue_) {
            framePending_ = false;
            presenter->FrameDone();
        }
    }

    void CheckHeldUntouched() {
        for (Memory& m : buffers_) {
            if (m.Held && m.Checksum(shown.Width(), shown.Height()) != m.Sum) ++heldBuffersDrawnIn;
        }
    }

    Raster shown;
    long long commits = 0, commitsWithinAFrame = 0, commitsOfAHeldBuffer = 0;
    long long heldBuffersDrawnIn = 0, stalePixelsOutsideDamage = 0, damagedPixels = 0;
    long long seeThroughPixels = 0, pixelsNotAsDrawn = 0;
    long long waits = 0, waitsRunOut = 0;

private:
    struct Memory {
        std::vector<Pixel> Pixels;
        int Pitch = 0;
        bool Held = false;
        std::uint64_t Sum = 0;
        Pixel At(int x, int y) const { return Pixels[static_cast<std::size_t>(y) * Pitch + x]; }
        std::uint64_t Checksum(int width, int height) const {
            std::uint64_t sum = 1469598103934665603ull;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) sum = (sum ^ At(x, y)) * 1099511628211ull;
            return sum;
        }
    };
    struct Release {
        std::size_t Index;
        double At;
    };

    // The releases due by then, in the order sent; true when there were any.
    bool Deliver(double by) {
        bool any = false;
        while (!releases_.empty() && releases_.front().At <= by) {
            Memory& m = buffers_.at(releases_.front().Index);
            if (m.Checksum(shown.Width(), shown.Height()) != m.Sum) ++heldBuffersDrawnIn;
            m.Held = false;
            presenter->Released(releases_.front().Index);
            releases_.pop_front();
            any = true;
        }
        return any;
    }

    Hold hold_;
    std::deque<Memory> buffers_;  // their memory stays where it is as more come
    std::deque<Release> releases_;
    std::deque<std::size_t> order_;
    bool framePending_ = false;
    double frameDue_ = 0;
    double now_ = 0;
    std::vector<std::uint8_t> mask_;
};

std::uint64_t Checksum(const Raster& screen) {
    std::uint64_t sum = 1469598103934665603ull;
    for (int y = 0; y < screen.Height(); ++y)
        for (int x = 0; x < screen.Width(); ++x)
            sum = (sum ^ (screen.At(x, y) & kColour)) * 1099511628211ull;
    return sum;
}

// The screen at each present of a show run on a host of its own, in its own
// memory: what the show draws, whatever presents it.
class Recording final : public Presenter {
public:
    void Put(const Raster& screen, const DamageList&) override { sums.push_back(Checksum(screen)); }
    void PutOver(const Raster&, int, int) override {}
    std::vector<std::uint64_t> sums;
};

// The show's presents reach the presenter only after the compositor's events
// so far have been read, as on the real host, which reads them in its waits;
// each is checked against the show's own run, and kept for the commits to
// be checked against.
class Reading final : public Presenter {
public:
    Reading(FakeCompositor& compositor, ShmPresenter& presenter, HeadlessHost*& host,
            const std::vector<std::uint64_t>& expected)
        : compositor_(compositor), presenter_(presenter), host_(host), expected_(expected) {
        compositor_.drawn = &drawn_;
    }
    void Put(const Raster& screen, const DamageList& changed) override {
        compositor_.Catch(host_->MonotonicSeconds());
        if (puts < expected_.size() && Checksum(screen) != expected_[puts]) ++notAsTheShowDrew;
        ++puts;
        drawn_.Screen = screen;
        if (overGiven_) {
            overGiven_ = false;
            drawn_.Patch = nextPatch_;
            drawn_.PatchX = nextX_;
            drawn_.PatchY = nextY_;
        }
        presenter_.Put(screen, changed);
    }
    void PutOver(const Raster& patch, int x, int y) override {
        nextPatch_ = patch;
        nextX_ = x;
        nextY_ = y;
        overGiven_ = true;
        presenter_.PutOver(patch, x, y);
    }
    std::size_t puts = 0;
    long long notAsTheShowDrew = 0;

private:
    FakeCompositor& compositor_;
    ShmPresenter& presenter_;
    HeadlessHost*& host_;
    const std::vector<std::uint64_t>& expected_;
    Drawn drawn_;
    Raster nextPatch_;
    int nextX_ = 0, nextY_ = 0;
    bool overGiven_ = false;
};

TEST(WaylandPresenter, WhatTheCompositorShowsIsWhatTheScreenHolds) {
    struct Case {
        int width, height;
        Hold hold;
        std::size_t buffers;     // as many as that compositor calls for
        bool frameRate = false;  // shown over it, in the bottom-left corner
    };
    for (const Case c :
         {Case{160, 120, Hold::UntilRead, 2}, Case{161, 120, Hold::OneFrame, 2},
          Case{159, 119, Hold::UntilNextCommit, 2}, Case{160, 121, Hold::TwoCommits, 3},
          Case{160, 120, Hold::Never, 3}, Case{159, 119, Hold::UntilNextCommit, 2, true},
          Case{160, 121, Hold::TwoCommits, 3, true}, Case{160, 120, Hold::Never, 3, true}}) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " hold "
                                          << static_cast<int>(c.hold) << " fps " << c.frameRate);
        // Fresh backdrops, status lines and their wipes, reveals by rows and
        // columns; ended amid a figure.
        const auto run = [&](Show& show) {
            show.host->SetRecording(false);
            show.host->ShowFrameRate(c.frameRate);
            show.host->InputAtTime(HeadlessHost::Input::Key,
                                   kTitleSeconds + 6.5 * SetSeconds(0.001));
            EXPECT_EQ(show.Run(), ShowEnd::Closed);
        };
        Recording recording;
        Show own({.Width = c.width, .Height = c.height, .Present = &recording});
        run(own);

        FakeCompositor compositor(c.width, c.height, c.hold);
        ShmPresenter presenter(compositor, c.width, c.height, kFrame);
        compositor.presenter = &presenter;
        HeadlessHost* host = nullptr;
        Reading reading(compositor, presenter, host, recording.sums);
        Show show({.Width = c.width,
                   .Height = c.height,
                   .Present = &reading,
                   .BindScreen = [&](Raster& screen) { presenter.Bind(screen); }});
        host = show.host.get();
        // At each pump, as the real host's waits: what waited for the
        // compositor goes out once nothing drawn since waits to be sent.
        show.host->OnPump([&](HeadlessHost& h) {
            compositor.Catch(h.MonotonicSeconds());
            if (presenter.FlushDue() && !h.DrawnUnsent()) presenter.Flush(h.Screen());
        });
        SetWatcher watcher(show);
        run(show);
        ASSERT_EQ(watcher.Sets().size(), 7u);
        EXPECT_EQ(reading.puts, recording.sums.size());
        EXPECT_EQ(reading.notAsTheShowDrew, 0);

        // Whatever still waits goes out with the frames that follow.
        const auto settle = [&] {
            show.host->PresentNow();
            const double end = show.host->MonotonicSeconds();
            for (int frame = 1; frame <= 4 && presenter.Waiting(); ++frame) {
                compositor.Catch(end + frame * kFrame);
                if (presenter.FlushDue()) presenter.Flush(show.host->Screen());
            }
            compositor.CheckHeldUntouched();
        };
        settle();
        const Raster& screen = show.host->Screen();
        if (c.hold == Hold::Never) {
            // Three buffers shown, each once, and held: the show drew on
            // apart from them, and waited for none for more than a frame.
            EXPECT_TRUE(presenter.Waiting());
            EXPECT_TRUE(presenter.DrawnApart());
            EXPECT_EQ(compositor.commits, 3);
            EXPECT_EQ(compositor.waitsRunOut, 2);
        } else {
            EXPECT_FALSE(presenter.Waiting());
            EXPECT_GT(compositor.commits, 1000);
            // Only where the compositor holds on may the show wait for it.
            EXPECT_EQ(compositor.waitsRunOut, c.hold == Hold::TwoCommits ? 1 : 0);
            if (c.hold == Hold::UntilRead || c.hold == Hold::OneFrame) {
                EXPECT_EQ(compositor.waits, 0);
            }
        }
        if (c.frameRate && c.hold != Hold::Never) {
            // Its white cells in the corner, the screen's pixels all round.
            long long white = 0;
            for (int y = 0; y < c.height; ++y) {
                for (int x = 0; x < c.width; ++x) {
                    if (compositor.shown.At(x, y) != 0xFFFFFFu) {
                        ASSERT_EQ(compositor.shown.At(x, y), screen.At(x, y) & kColour)
                            << x << "," << y;
                        continue;
                    }
                    ++white;
                    ASSERT_TRUE(x >= 10 && x < 10 + 12 * 12 && y >= c.height - 58 &&
                                y < c.height - 10)
                        << x << "," << y;
                }
            }
            EXPECT_GT(white, 4 * 11 * 24);
            // Gone, and the corner is the screen's again.
            show.host->ShowFrameRate(false);
            settle();
        }

        EXPECT_EQ(presenter.Buffers(), c.buffers);
        EXPECT_EQ(compositor.commitsWithinAFrame, 0);
        EXPECT_EQ(compositor.commitsOfAHeldBuffer, 0);
        EXPECT_EQ(compositor.heldBuffersDrawnIn, 0);
        EXPECT_EQ(compositor.stalePixelsOutsideDamage, 0);
        EXPECT_EQ(compositor.seeThroughPixels, 0);
        EXPECT_EQ(compositor.pixelsNotAsDrawn, 0);
        // Damage stays near what changed, never the whole window each time:
        // a commit damages a fifth of it at most on average, whole backdrops
        // and wipes included (the frame rate's patch is much of so small a
        // window, and goes out whenever changes lie under it).
        if (!c.frameRate && c.hold != Hold::Never) {
            EXPECT_LE(compositor.damagedPixels * 5,
                      compositor.commits * static_cast<long long>(c.width) * c.height);
        }
        // The show's own pixels, the frame rate's patch never among them.
        const Raster& ownScreen = own.host->Screen();
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                ASSERT_EQ(screen.At(x, y) & kColour, ownScreen.At(x, y) & kColour)
                    << x << "," << y;
                if (c.hold != Hold::Never) {
                    ASSERT_EQ(compositor.shown.At(x, y), ownScreen.At(x, y) & kColour)
                        << x << "," << y;
                }
            }
        }
    }
}

TEST(WaylandPresenter, ChangesWhileAFrameIsOutGoTogetherInTheNextCommit) {
    FakeCompositor compositor(40, 30, Hold::UntilNextCommit);
    ShmPresenter presenter(compositor, 40, 30);
    compositor.presenter = &presenter;
    Raster screen;
    presenter.Bind(screen);
    DamageList all;
    all.Add(screen.Bounds());
    presenter.Put(screen, all);
    EXPECT_EQ(compositor.commits, 1);
    // Three changes before the compositor calls back: none goes out yet.
    for (int i = 0; i < 3; ++i) {
        DamageList one;
        screen.Plot(5 + 15 * i, 3 + 12 * i, 0x123456u + i);
        one.AddDots(0x123456u + i, {{5 + 15 * i, 3 + 12 * i}});
        presenter.Put(screen, one);
    }
    EXPECT_EQ(compositor.commits, 1);
    EXPECT_TRUE(presenter.Waiting());
    compositor.Catch(kFrame);
    ASSERT_TRUE(presenter.FlushDue());
    presenter.Flush(screen);
    EXPECT_EQ(compositor.commits, 2);
    // In one square of the damage's: the box around the three.
    EXPECT_EQ(compositor.damagedPixels, 40 * 30 + (36 - 5) * (28 - 3));
    EXPECT_FALSE(presenter.Waiting());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(compositor.shown.At(5 + 15 * i, 3 + 12 * i), 0x123456u + i);
    EXPECT_EQ(compositor.stalePixelsOutsideDamage, 0);
    EXPECT_EQ(compositor.seeThroughPixels, 0);
    // Two buffers: the one shown first was let go as the second came.
    EXPECT_EQ(presenter.Buffers(), 2u);
    EXPECT_EQ(compositor.waitsRunOut, 0);
}

}  // namespace
}  // namespace zarvo::testing
