// Presents the screen raster through buffers the compositor reads: each
// buffer is drawn in only while the compositor does not hold it (between its
// release and the next commit of it), brought up to date with everything that
// changed since it was last committed, and committed with damage limited to
// what changed since the commit before. At most one commit goes out a frame:
// what changes while the compositor has yet to call back for the last waits,
// and goes out in one commit once it does. Plain bookkeeping over a sink that
// stands for the compositor, so a test can stand in for it.
#pragma once

#include <cstddef>
#include <vector>

#include "host/damage.h"
#include "host/presenter.h"
#include "host/raster.h"

namespace zarvo {

// The compositor's side: buffers of the screen's size in memory it shares, and
// a surface to commit them on.
class BufferSink {
public:
    // Memory for buffer index (0, 1, ...), width x height, pitch in pixels;
    // null when none can be had.
    virtual Pixel* NewBuffer(std::size_t index, int width, int height, int& pitch) = 0;
    // Shows buffer index, whose pixels outside damage are those of the last
    // one shown; asks to be called back once the compositor wants the next.
    virtual void Commit(std::size_t index, const std::vector<Rect>& damage) = 0;

protected:
    ~BufferSink() = default;
};

class ShmPresenter final : public Presenter {
public:
    // Two buffers suffice where the compositor lets go of the last shown as
    // the next comes; a third keeps drawing going where it holds on longer.
    static constexpr std::size_t kMostBuffers = 3;
    // Pixels set one by one (a figure's lines) are damaged as the box around
    // those in each square of this many pixels a side: a compositor unites
    // the boxes of a commit's damage one by one and repaints each on its own,
    // so that a box more costs it far more than the pixels a square's box
    // adds, and a figure's few thousand pixels a frame are a few dozen boxes.
    static constexpr int kDamageTile = 64;
    // The byte XRGB8888 leaves unused, set as an opaque pixel's alpha would
    // be: a tool that reads the buffers as ARGB (weston's screenshooter)
    // sees the show rather than nothing.
    static constexpr Pixel kOpaque = 0xFF000000u;

    ShmPresenter(BufferSink& sink, int width, int height);

    void Put(const Raster& screen, const DamageList& changed) override;
    // Kept from the next Put on, and laid over every buffer wherever the
    // screen is copied into it under the patch: a buffer holds the screen
    // with the patch over it.
    void PutOver(const Raster& patch, int x, int y) override;
    // The compositor's answers, as they are read: what waited goes out at the
    // next Flush.
    void Released(std::size_t index);
    void FrameDone();
    // Changes wait that can go out now.
    bool FlushDue() const { return !pending_.Empty() && !framePending_ && FreeBuffer() >= 0; }
    // Commits what waits, if the compositor allows it now.
    void Flush(const Raster& screen);

    bool Waiting() const { return !pending_.Empty(); }
    std::size_t Buffers() const { return buffers_.size(); }

private:
    struct Buffer {
        Pixel* Pixels = nullptr;
        int Pitch = 0;
        bool Busy = false;  // the compositor holds it
        // What changed on the screen since this buffer was last brought up to date.
        DamageList Stale;
    };

    long FreeBuffer() const;
    void CopyIn(Buffer& buffer, const Raster& screen, const DamageList& region) const;
    void CopyIn(Buffer& buffer, const Raster& from, const Rect& box, int dx, int dy) const;
    // The boxes a commit of changed damages.
    void Damage(const DamageList& changed);

    BufferSink& sink_;
    int width_, height_;
    std::vector<Buffer> buffers_;
    DamageList pending_;        // changed since the last commit, as the show drew it
    std::vector<Rect> damage_;  // the last commit's
    // Room to work out a commit's damage in.
    std::size_t tilesAcross_;
    std::vector<Rect> tiles_;           // the box so far in each square
    std::vector<std::size_t> touched_;  // the squares with a box
    Raster over_;                       // the patch laid over the screen, at overBox_
    Rect overBox_;
    Raster nextOver_;  // given for the next Put, at nextOverBox_
    Rect nextOverBox_;
    bool overGiven_ = false;
    bool framePending_ = false;
};

}  // namespace zarvo
