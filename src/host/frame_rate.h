// The frame rate shown small in a corner (-fps), as XScreenSaver's display
// modes show theirs: "FPS:" and "Load:" in white monospace bold of 18
// points, 10 pixels in from the bottom-left corner, worked out again about
// once a second. Frames are the presents that sent something of the show;
// the load is the share of the time not spent waiting (for input or for
// the pace), as theirs is the share not spent in the delay between frames.
//
// The show's own pixels stay as they are: the text is laid over a copy of
// the screen's pixels under it (the patch), which goes out after the
// present that sent them, so a wipe or a figure under it never shows
// through and nothing of the show is lost once it goes.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "host/damage.h"
#include "host/raster.h"
#include "host/text_style.h"

namespace zarvo {

// Frames a second and the load, as text; plain arithmetic on the clocks
// passed in.
class FrameRate {
public:
    // Seconds between two workings-out.
    static constexpr double kEvery = 1;

    // A count afresh from now (monotonic seconds), with waited the seconds
    // waited so far, all told.
    void Start(double now, double waited);
    void Presented() { ++frames_; }
    double NextUpdate() const { return since_ + kEvery; }
    // Works the figures out again once kEvery has passed; true when the
    // text changed.
    bool Update(double now, double waited);
    // Lines split by '\n'; "FPS: ..." until the first second is over.
    const std::string& Text() const { return text_; }

private:
    double since_ = 0;
    double waitedSince_ = 0;
    long long frames_ = 0;
    std::string text_;
};

class FrameRateOverlay {
public:
    // Draws text on a raster with the host's faces, top-left at (x, y);
    // returns what it touched.
    using Pen = std::function<Rect(Raster& target, float x, float y, std::string_view text,
                                   const TextStyle& style)>;
    // waited: the seconds the host has waited so far, all told.
    FrameRateOverlay(Pen pen, std::function<double()> waited);

    // A new show: the count starts afresh, and the text goes out with the
    // next present.
    void Start(double now);
    void Presented() { rate_.Presented(); }
    double NextUpdate() const { return rate_.NextUpdate(); }
    // At a present, or on its own: true when the text changed.
    bool Update(double now);
    // Whether what changed on the screen lies under the text.
    bool Touched(const DamageList& changed) const;
    // The patch for the screen as it stands, at Box(); Box() follows the
    // screen's size.
    const Raster& Compose(const Raster& screen);
    Rect Box() const { return box_; }

private:
    void Place(int width, int height);
    void Letter();

    Pen pen_;
    std::function<double()> waited_;
    FrameRate rate_;
    TextStyle style_;
    int lineHeight_ = 0, textWidth_ = 0;  // measured once
    int screenWidth_ = -1, screenHeight_ = -1;
    Rect block_;  // where the text's lines stand, bottom line at its bottom
    Rect box_;    // of it, what lies on the screen
    bool lettered_ = false;
    bool fresh_ = false;  // started, and not sent since
    Raster mask_;         // the text white on black, the size of box_
    Raster patch_;        // the screen under box_ with the text over it
    std::vector<std::uint8_t> coverage_;
};

}  // namespace zarvo
