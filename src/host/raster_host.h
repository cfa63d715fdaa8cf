// What both realisations of the host share: the screen and picture rasters,
// the pen, the text settings, brushes and block copies, and the path from
// drawing to presents. A realisation adds where presents go, how text is
// shaped, and time and input.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/banded_picture.h"
#include "host/damage.h"
#include "host/event_wait.h"
#include "host/host.h"
#include "host/pacing.h"
#include "host/present_path.h"
#include "host/raster.h"
#include "host/text_style.h"

namespace zarvo {

// The show sizes its captions to the screen itself (ScaleFactor, the screen's
// width over 800), so a realisation draws a point as 96/72 of a pixel and
// counts 15 twips to the pixel on every screen: a desktop's own resolution for
// fonts (Xft.dpi, an output's scale) would size them a second time.
constexpr double kCaptionDotsPerInch = 96;
constexpr double kTwipsPerPixel = 1440 / kCaptionDotsPerInch;

class RasterHost : public Host {
public:
    // A show begins: it starts from a clean host, whatever the show before left.
    void Attach(FormEvents* events) override;
    void Detach(FormEvents* events) override;
    void PlacePicture(int x, int y, int width, int height) override;
    // A display count, as the show expects: shown while it is 0 or more,
    // from 0 at the start of each show.
    std::int32_t ShowCursor(int show) override;
    void Close() override;

    void Point(float x, float y, Colour colour) override;
    void Line(float x, float y, Colour colour) override;
    void SetFontName(std::string_view face) override { style_.Face = face; }
    void SetFontSize(float points) override { style_.Points = points; }
    void SetFontBold(bool on) override { style_.Bold = on; }
    void SetFontItalic(bool on) override { style_.Italic = on; }
    void SetForeColour(Colour colour) override { style_.Fore = colour; }
    void Text(float x, float y, std::string_view text) override;
    void SetKeptImage(Surface surface, bool on) override;
    void Refresh(Surface surface) override;

    Brush CreateSolidBrush(Colour colour) override;
    std::int32_t FillRect(Surface surface, const LongRect& rect, Brush brush) override;
    std::int32_t DeleteObject(Brush brush) override;
    std::int32_t BitBlt(Surface destination, int x, int y, int width, int height, Surface source,
                        int xSource, int ySource, std::int32_t rop) override;

    // What the command line asked of the sound, and where else the host keeps one.
    SoundChoice Sound() override { return sound_; }
    void SetSound(SoundChoice sound) { sound_ = std::move(sound); }
    // The frame rate in a corner over what is presented (-fps), or none; a
    // host that presents nothing shows none either.
    void ShowFrameRate(bool on);

    // The screen as it stands, batched column copies included.
    const Raster& Screen() { return rasters_.Screen(); }
    // Something drawn on the window has yet to go to the presenter: where
    // the screen is drawn in the display's own memory, a present made now
    // would show it unsent.
    bool DrawnUnsent() const { return path_ && !path_->Damage().Empty(); }
    // The picture as pixels, for looking at.
    const Raster& Picture() const { return rasters_.Picture().Pixels(); }
    const TextStyle& Style() const { return style_; }
    int BrushesAlive() const { return static_cast<int>(brushes_.size()); }
    bool Closing() const { return closing_; }

protected:
    Raster& ScreenRaster() { return rasters_.ScreenForDrawing(); }
    FormEvents* Events() const { return events_; }

    // From now on the window's drawing is paced on clock and its changes are
    // presented, once a presenter is set on the path.
    PresentPath& StartPresenting(PaceClock& clock);
    // Null unless presenting was started.
    PresentPath* Presenting() { return path_.get(); }
    // A pump on a host that presents: what is due goes out, input is read
    // when it is wanted, and with nothing drawn since the last pump it waits
    // for input up to mayWait (or the next present) under events' rules.
    void PumpThrough(EventWait& events, double mayWait);

    // A new show begins; a realisation forgets what it kept for the last.
    virtual void ShowStarting() {}
    // The pointer shown or hidden over the show's windows.
    virtual void ShowPointer(bool shown) = 0;
    // Draws text with the current style, top-left at (x, y), glyphs only.
    virtual Rect DrawText(Raster& target, float x, float y, std::string_view text,
                          const TextStyle& style) = 0;
    // Seconds the host has spent waiting so far, all told (the frame rate's load).
    virtual double SecondsWaited() = 0;

private:
    Rect PlotOnScreen(float x, float y, Colour colour);
    void WindowDrawn(WindowOp op, const Rect& touched) {
        if (path_) path_->Drawn(op, touched);
    }

    FormEvents* events_ = nullptr;
    ScreenAndPicture rasters_;
    float penX_ = 0, penY_ = 0;
    TextStyle style_;
    bool closing_ = false;
    int cursorCount_ = 0;
    Brush nextBrush_ = 1;
    std::unordered_map<Brush, Pixel> brushes_;
    std::unique_ptr<PresentPath> path_;
    std::vector<Dot> changed_;  // by the line drawn last
    SoundChoice sound_;
};

// Window coordinates arrive as singles; pixels are their nearest integers,
// halves to even. False for values that name no pixel at all (NaN, infinity).
bool PixelCoordinate(float v, long long& out);

}  // namespace zarvo
