// The Wayland presenter against a compositor that stands in for a real one:
// it shows only what a commit damages, holds buffers as compositors do, and
// calls back for the next frame on the virtual clock. What it shows must be
// what the screen holds, with no buffer drawn in while it is held and no more
// than one commit a frame.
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
    UntilNextCommit,  // read while shown, let go when the next comes (pixman)
    TwoCommits,       // let go only once two more have come: a third buffer is needed
};

constexpr Pixel kNeverShown = 0xFF00FFu;
constexpr Pixel kColour = 0xFFFFFFu;  // of XRGB8888; the byte above is unused
constexpr double kFrame = 1.0 / 60;

class FakeCompositor final : public BufferSink {
public:
    FakeCompositor(int width, int height, Hold hold) : hold_(hold) {
        shown.Resize(width, height);
        shown.Fill(shown.Bounds(), kNeverShown);
    }

    Pixel* NewBuffer(std::size_t index, int width, int height, int& pitch) override {
        EXPECT_EQ(index, buffers_.size());
        pitch = width + 7;  // a pitch of its own, as a pool's stride may be
        Memory m;
        m.Pixels.assign(static_cast<std::size_t>(pitch) * height, 0xDEADBEEFu);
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
                if (mask_[static_cast<std::size_t>(y) * shown.Width() + x] != 0) {
                    shown.Plot(x, y, m.At(x, y) & kColour);
                    ++damagedPixels;
                    // Read as ARGB (by a screenshot tool), the pixel is opaque.
                    if ((m.At(x, y) & ~kColour) != ~kColour) ++seeThroughPixels;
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
            case Hold::UntilNextCommit:
            case Hold::TwoCommits:
                order_.push_back(index);
                if (order_.size() > (hold_ == Hold::TwoCommits ? 2u : 1u)) {
                    releases_.push_back({order_.front(), now_});
                    order_.pop_front();
                }
                break;
        }
    }

    // The compositor's events up to now, read by the client as a real host
    // reads them at a pump: then what waited goes out.
    void Catch(double now, ShmPresenter& presenter, const Raster& screen) {
        now_ = now;
        while (!releases_.empty() && releases_.front().At <= now) {
            Memory& m = buffers_.at(releases_.front().Index);
            if (m.Checksum(shown.Width(), shown.Height()) != m.Sum) ++heldBuffersDrawnIn;
            m.Held = false;
            presenter.Released(releases_.front().Index);
            releases_.pop_front();
        }
        if (framePending_ && now >= frameDue_) {
            framePending_ = false;
            presenter.FrameDone();
        }
        if (presenter.FlushDue()) presenter.Flush(screen);
    }

    void CheckHeldUntouched() {
        for (Memory& m : buffers_) {
            if (m.Held && m.Checksum(shown.Width(), shown.Height()) != m.Sum) ++heldBuffersDrawnIn;
        }
    }

    Raster shown;
    long long commits = 0, commitsWithinAFrame = 0, commitsOfAHeldBuffer = 0;
    long long heldBuffersDrawnIn = 0, stalePixelsOutsideDamage = 0, damagedPixels = 0;
    long long seeThroughPixels = 0;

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

    Hold hold_;
    std::deque<Memory> buffers_;  // their memory stays where it is as more come
    std::deque<Release> releases_;
    std::deque<std::size_t> order_;
    bool framePending_ = false;
    double frameDue_ = 0;
    double now_ = 0;
    std::vector<std::uint8_t> mask_;
};

// The show's presents reach the presenter only after the compositor's events
// so far have been read, as on the real host, which reads them in its waits.
class Reading final : public Presenter {
public:
    Reading(FakeCompositor& compositor, ShmPresenter& presenter, HeadlessHost*& host)
        : compositor_(compositor), presenter_(presenter), host_(host) {}
    void Put(const Raster& screen, const DamageList& changed) override {
        compositor_.Catch(host_->MonotonicSeconds(), presenter_, screen);
        presenter_.Put(screen, changed);
    }
    void PutOver(const Raster& patch, int x, int y) override { presenter_.PutOver(patch, x, y); }

private:
    FakeCompositor& compositor_;
    ShmPresenter& presenter_;
    HeadlessHost*& host_;
};

TEST(WaylandPresenter, WhatTheCompositorShowsIsWhatTheScreenHolds) {
    struct Case {
        int width, height;
        Hold hold;
        std::size_t buffers;     // as many as that compositor calls for
        bool frameRate = false;  // shown over it, in the bottom-left corner
    };
    for (const Case c :
         {Case{160, 120, Hold::UntilRead, 1}, Case{159, 119, Hold::UntilNextCommit, 2},
          Case{160, 121, Hold::TwoCommits, 3}, Case{159, 119, Hold::UntilNextCommit, 2, true},
          Case{160, 121, Hold::TwoCommits, 3, true}}) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " hold "
                                          << static_cast<int>(c.hold) << " fps " << c.frameRate);
        FakeCompositor compositor(c.width, c.height, c.hold);
        ShmPresenter presenter(compositor, c.width, c.height);
        HeadlessHost* host = nullptr;
        Reading reading(compositor, presenter, host);
        Show show({.Width = c.width, .Height = c.height, .Present = &reading});
        host = show.host.get();
        show.host->SetRecording(false);
        show.host->OnPump([&](HeadlessHost& h) {
            compositor.Catch(h.MonotonicSeconds(), presenter, h.Screen());
        });
        SetWatcher watcher(show);
        show.host->ShowFrameRate(c.frameRate);
        // Fresh backdrops, status lines and their wipes, reveals by rows and
        // columns; ended amid a figure.
        show.host->InputAtTime(HeadlessHost::Input::Key, kTitleSeconds + 6.5 * SetSeconds(0.001));
        EXPECT_EQ(show.Run(), ShowEnd::Closed);
        ASSERT_EQ(watcher.Sets().size(), 7u);

        // Whatever still waits goes out with the frames that follow.
        const auto settle = [&] {
            show.host->PresentNow();
            const double end = show.host->MonotonicSeconds();
            for (int frame = 1; frame <= 4 && presenter.Waiting(); ++frame)
                compositor.Catch(end + frame * kFrame, presenter, show.host->Screen());
            compositor.CheckHeldUntouched();
            EXPECT_FALSE(presenter.Waiting());
        };
        settle();
        const Raster& screen = show.host->Screen();
        if (c.frameRate) {
            // Its white cells in the corner, the screen's pixels all round.
            long long white = 0;
            for (int y = 0; y < c.height; ++y) {
                for (int x = 0; x < c.width; ++x) {
                    if (compositor.shown.At(x, y) != 0xFFFFFFu) {
                        ASSERT_EQ(compositor.shown.At(x, y), screen.At(x, y)) << x << "," << y;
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
        EXPECT_GT(compositor.commits, 1000);
        EXPECT_EQ(compositor.commitsWithinAFrame, 0);
        EXPECT_EQ(compositor.commitsOfAHeldBuffer, 0);
        EXPECT_EQ(compositor.heldBuffersDrawnIn, 0);
        EXPECT_EQ(compositor.stalePixelsOutsideDamage, 0);
        EXPECT_EQ(compositor.seeThroughPixels, 0);
        // Damage stays near what changed, never the whole window each time:
        // a commit damages a fifth of it at most on average, whole backdrops
        // and wipes included (the frame rate's patch is much of so small a
        // window, and goes out whenever changes lie under it).
        if (!c.frameRate) {
            EXPECT_LE(compositor.damagedPixels * 5,
                      compositor.commits * static_cast<long long>(c.width) * c.height);
        }
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                ASSERT_EQ(compositor.shown.At(x, y), screen.At(x, y)) << x << "," << y;
    }
}

TEST(WaylandPresenter, ChangesWhileAFrameIsOutGoTogetherInTheNextCommit) {
    FakeCompositor compositor(40, 30, Hold::UntilNextCommit);
    ShmPresenter presenter(compositor, 40, 30);
    Raster screen(40, 30);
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
    compositor.Catch(kFrame, presenter, screen);
    EXPECT_EQ(compositor.commits, 2);
    // In one square of the damage's: the box around the three.
    EXPECT_EQ(compositor.damagedPixels, 40 * 30 + (36 - 5) * (28 - 3));
    EXPECT_FALSE(presenter.Waiting());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(compositor.shown.At(5 + 15 * i, 3 + 12 * i), 0x123456u + i);
    EXPECT_EQ(compositor.stalePixelsOutsideDamage, 0);
}

}  // namespace
}  // namespace zarvo::testing
