// Presents the screen through buffers the compositor reads, the screen
// raster drawn straight in one of them (the back buffer): no copy of the
// screen of its own. A present commits the back buffer with damage limited
// to what changed since the commit before, and the show then draws on in
// another that the compositor does not hold, brought up to date first with
// what changed since it was last the back buffer. Where the compositor
// still holds every other buffer, the show waits for one to be let go, a
// frame at most (a commit's answers come within one); then a third buffer
// is made, and where three are held, the screen is drawn in memory of its
// own until one comes back. At most one commit goes out a frame: what
// changes while the compositor has yet to call back for the last waits, and
// goes out in one commit once it does. Plain bookkeeping over a sink that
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
    // Memory for buffer index (0, 1, ...), width x height, pitch in pixels,
    // all zeros; null when none can be had.
    virtual Pixel* NewBuffer(std::size_t index, int width, int height, int& pitch) = 0;
    // Shows buffer index, whose pixels outside damage are those of the last
    // one shown; asks to be called back once the compositor wants the next.
    virtual void Commit(std::size_t index, const std::vector<Rect>& damage) = 0;
    // Reads the compositor's answers for up to seconds, until one of them
    // lets a buffer go (told to the presenter as it is read); false when
    // none did.
    virtual bool AwaitRelease(double seconds) = 0;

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
    // be in all a buffer holds when it is committed: a tool that reads the
    // buffers as ARGB (weston's screenshooter) sees the show rather than
    // nothing.
    static constexpr Pixel kOpaque = 0xFF000000u;

    // releaseWait: how long the show waits for a buffer let go before it
    // makes another.
    ShmPresenter(BufferSink& sink, int width, int height, double releaseWait = 1.0 / 60);

    // The screen drawn from now on in the back buffer, all black, at the
    // presenter's size; it is to be given to Put and Flush, and moves from
    // buffer to buffer with the presents. It must not outlive the presenter
    // while it draws there (resize it first).
    void Bind(Raster& screen);

    void Put(const Raster& screen, const DamageList& changed) override;
    // Kept from the next Put on, and laid over the back buffer as it is
    // committed, over what the screen holds there, which comes back once the
    // show draws on: a buffer committed holds the screen with the patch over
    // it, the screen never holds the patch.
    void PutOver(const Raster& patch, int x, int y) override;
    // The compositor's answers, as they are read: what waited goes out at the
    // next Flush.
    void Released(std::size_t index);
    void FrameDone();
    // Changes wait that can go out now.
    bool FlushDue() const {
        return !pending_.Empty() && !framePending_ && (back_ >= 0 || FreeBuffer(-1) >= 0);
    }
    // Commits what waits, if the compositor allows it now. The screen is to
    // hold nothing drawn since the last Put: a commit of the back buffer
    // shows all of it.
    void Flush(const Raster& screen);

    bool Waiting() const { return !pending_.Empty(); }
    std::size_t Buffers() const { return buffers_.size(); }
    // The screen is drawn in memory of its own, every buffer held.
    bool DrawnApart() const { return screen_ != nullptr && back_ < 0; }

private:
    struct Buffer {
        Pixel* Pixels = nullptr;
        int Pitch = 0;
        bool Busy = false;  // the compositor holds it
        // Where it differs from the screen: what changed since it last held
        // the screen, and the patch it was committed with.
        DamageList Stale;
    };

    // A buffer the compositor does not hold, other than but, made where
    // there is room for one more; -1 for none.
    long FreeBuffer(long but) const;
    long Make();
    // After a commit of committed_: the screen drawn on in another buffer,
    // or in memory of its own.
    void MoveBack();
    void DrawIn(long index);
    // The screen's pixels of region into pixels, read from the back buffer
    // just committed (with what lies under the patch as it was kept) or from
    // the screen's own memory.
    void CopyScreen(Pixel* pixels, int pitch, const DamageList& region) const;
    void CopyBox(Pixel* pixels, int pitch, const Rect& box) const;
    // The pixels of region in a buffer made opaque.
    void Opaque(Buffer& buffer, const DamageList& region) const;
    // The patch over a buffer about to be committed, what it covers kept.
    void LayPatch(Buffer& buffer);
    // The boxes a commit of changed damages.
    void Damage(const DamageList& changed);

    BufferSink& sink_;
    int width_, height_;
    double releaseWait_;
    std::vector<Buffer> buffers_;
    Raster* screen_ = nullptr;
    long back_ = -1;       // the buffer the screen is drawn in; -1: its own memory, own_
    long committed_ = -1;  // the buffer committed last
    Raster own_;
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
    Rect laid_;      // where the patch lies in the buffer committed last
    Raster under_;   // the screen's pixels there
    bool framePending_ = false;
};

}  // namespace zarvo
