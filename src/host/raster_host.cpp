/*
 * Turns the show's drawing calls into pixels on two rasters, the window's screen and an off-screen
 * picture. Window drawing is also reported to a present path once StartPresenting has made one;
 * without a path the pixels still land and nothing is reported. Pen, text style, brushes and
 * cursor count carry over from call to call until Attach resets them for the next show.
 * PumpThrough dereferences the path, so StartPresenting has to come before it.
 */
#include "host/raster_host.h"

#include <algorithm>
#include <cmath>

namespace zarvo {

bool PixelCoordinate(float v, long long& out) {
    if (!std::isfinite(v)) return false;
    // Far beyond any screen: any value this large draws nothing either way.
    constexpr double kLimit = 1e15;
    // Clamped while still a double, because llrint has no defined result for a value outside long
    // long's range. A coordinate of 1e30 becomes 1e15, which fits.
    const double d = std::fmax(-kLimit, std::fmin(kLimit, static_cast<double>(v)));
    out = std::llrint(d);
    return true;
}

void RasterHost::Attach(FormEvents* events) {
    events_ = events;
    penX_ = penY_ = 0;
    style_ = {};
    closing_ = false;
    cursorCount_ = 0;
    nextBrush_ = 1;
    brushes_.clear();
    // The path outlives a show, so it is reset here rather than built again.
    if (path_) path_->Reset();
    ShowStarting();
}

// Calls nest: two hides from 0 give -2, so one show leaves the pointer hidden at -1 and a second
// brings it back at 0.
std::int32_t RasterHost::ShowCursor(int show) {
    cursorCount_ += show != 0 ? 1 : -1;
    ShowPointer(cursorCount_ >= 0);
    return cursorCount_;
}

void RasterHost::Detach(FormEvents* events) {
    // A Detach from a form that has already been replaced leaves the newer one attached.
    if (events_ == events) events_ = nullptr;
}

// The first call fixes the clock; later calls return the same path and ignore theirs. The callback
// holds this, so the host must stay at its address while the path lives.
PresentPath& RasterHost::StartPresenting(PaceClock& clock) {
    if (!path_) {
        path_ =
            std::make_unique<PresentPath>(clock, [this]() -> const Raster& { return Screen(); });
    }
    return *path_;
}

void RasterHost::ShowFrameRate(bool on) {
    if (!path_) return;
    if (!on) {
        path_->ShowFrameRate(nullptr);
        return;
    }
    // The overlay draws through DrawText rather than Text, so its figures are not reported as
    // window drawing.
    path_->ShowFrameRate(std::make_unique<FrameRateOverlay>(
        [this](Raster& target, float x, float y, std::string_view text, const TextStyle& style) {
            return DrawText(target, x, y, text, style);
        },
        [this] { return SecondsWaited(); }));
}

void RasterHost::PumpThrough(EventWait& events, double mayWait) {
    PresentPath& path = *path_;
    path.AtPump();
    const double wait = path.WaitBound(mayWait);
    // Read before the input, so time spent reading comes out of the wait: with now at 10.000 and a
    // wait of 0.016, a read taking 0.004 leaves 0.012 to sleep.
    const double now = path.Now();
    // While drawing goes on, a pump is a read of the clock unless input came.
    events.ReadIfWanted();
    if (wait <= 0) return;
    events.SleepUntil(now + wait);
    // The sleep may have lasted until a present fell due, and input may have ended it, so both are
    // looked at again before returning.
    path.PresentIfDue();
    events.ReadIfWanted();
}

void RasterHost::PlacePicture(int x, int y, int width, int height) {
    (void)x;
    (void)y;
    rasters_.PictureForDrawing().Resize(width, height);
}

void RasterHost::Close() {
    // A close request raised while the close sequence runs is the same request.
    if (closing_) return;
    closing_ = true;
    // The close sequence ends the show by unwinding through here.
    struct Done {
        // Cleared by a destructor so that an exception leaving the handler clears it too; left
        // set, it would turn later Close calls away until the next Attach.
        bool& closing;
        ~Done() { closing = false; }
    } done{closing_};
    int cancel = 0;
    if (events_ != nullptr) events_->Form_QueryUnload(cancel, FormCode);
}

Rect RasterHost::PlotOnScreen(float x, float y, Colour colour) {
    long long px = 0, py = 0;
    if (!PixelCoordinate(x, px) || !PixelCoordinate(y, py)) return {};
    return ScreenRaster().Plot(px, py, PixelOf(colour));
}

void RasterHost::Point(float x, float y, Colour colour) {
    const Rect touched = PlotOnScreen(x, y, colour);
    // The pen moves even when nothing was plotted, and keeps the unrounded position for the next
    // Line.
    penX_ = x;
    penY_ = y;
    WindowDrawn(WindowOp::Plot, touched);
}

void RasterHost::Line(float x, float y, Colour colour) {
    long long x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    const bool drawn = PixelCoordinate(penX_, x0) && PixelCoordinate(penY_, y0) &&
                       PixelCoordinate(x, x1) && PixelCoordinate(y, y1);
    // Moved only after the old position was read as the line's start, and moved even if no line is
    // drawn. After a Line to NaN the next Line draws nothing either, but it leaves a usable pen
    // for the one after.
    penX_ = x;
    penY_ = y;
    if (path_) {
        // Only the pixels the line changed go to the display again: a
        // slanting line's box is mostly pixels it left alone, and a figure's
        // lines run over their own again and again.
        changed_.clear();
        if (drawn) ScreenRaster().DrawLine(x0, y0, x1, y1, PixelOf(colour), changed_);
        path_->Drawn(WindowOp::Line, PixelOf(colour), changed_);
        return;
    }
    Rect touched;
    if (drawn) touched = ScreenRaster().DrawLine(x0, y0, x1, y1, PixelOf(colour));
    WindowDrawn(WindowOp::Line, touched);
}

void RasterHost::Text(float x, float y, std::string_view text) {
    const Rect touched = DrawText(ScreenRaster(), x, y, text, style_);
    WindowDrawn(WindowOp::Text, touched);
}

void RasterHost::SetKeptImage(Surface surface, bool on) {
    if (surface != Surface::Window) return;
    if (path_) path_->HoldBack(on);
}

void RasterHost::Refresh(Surface surface) {
    if (surface == Surface::Window && path_) path_->Refreshed();
}

Brush RasterHost::CreateSolidBrush(Colour colour) {
    const Brush brush = nextBrush_++;
    if (nextBrush_ <= 0) nextBrush_ = 1;
    // Stored as a pixel, so a fill needs no colour conversion.
    brushes_[brush] = PixelOf(colour);
    return brush;
}

std::int32_t RasterHost::FillRect(Surface surface, const LongRect& rect, Brush brush) {
    const auto found = brushes_.find(brush);
    if (found == brushes_.end()) return 0;
    const Rect area{rect.Left, rect.Top, rect.Right, rect.Bottom};
    if (surface == Surface::Pic1) {
        // The picture is off-screen, so the path hears nothing until a BitBlt brings the pixels to
        // the window.
        rasters_.PictureForDrawing().Fill(area, found->second);
        return 1;
    }
    WindowDrawn(WindowOp::Fill, rasters_.ScreenForDrawing().Fill(area, found->second));
    return 1;
}

std::int32_t RasterHost::DeleteObject(Brush brush) { return brushes_.erase(brush) == 1 ? 1 : 0; }

std::int32_t RasterHost::BitBlt(Surface destination, int x, int y, int width, int height,
                                Surface source, int xSource, int ySource, std::int32_t rop) {
    if (rop != SRCCOPY) return 0;
    // A whole column of the picture onto the same place on the window: batched.
    if (destination == Surface::Window && source == Surface::Pic1 && width == 1 && x == xSource &&
        y == 0 && ySource == 0 && rasters_.Batchable(height)) {
        // The column is only marked here, yet its area is reported at once; Screen() includes
        // marked columns when the pixels are read.
        WindowDrawn(WindowOp::Copy, rasters_.MarkColumn(x));
        return 1;
    }
    if (destination == Surface::Pic1) {
        BandedPicture& picture = rasters_.PictureForDrawing();
        if (source == Surface::Pic1) {
            picture.CopyWithin(x, y, width, height, xSource, ySource);
        } else {
            // Read through Screen() so that columns still batched are part of what is copied.
            picture.CopyFrom(x, y, width, height, rasters_.Screen(), xSource, ySource);
        }
        return 1;
    }
    Raster& screen = rasters_.ScreenForDrawing();
    const Rect touched =
        source == Surface::Window
            ? CopyBlock(screen, x, y, width, height, screen, xSource, ySource)
            : rasters_.Picture().CopyTo(screen, x, y, width, height, xSource, ySource);
    WindowDrawn(WindowOp::Copy, touched);
    return 1;
}

}  // namespace zarvo
