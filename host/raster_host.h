// What both realisations of the host share: the screen and picture rasters,
// the pen, the text settings, brushes and block copies. A realisation adds how
// the screen reaches a display, how text is shaped, and time and input.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "host/host.h"
#include "host/raster.h"

namespace zarvo {

// Why the window is asked to close; passed on to Form_QueryUnload.
enum UnloadMode { FormControlMenu = 0, FormCode = 1, AppWindows = 2 };

struct TextStyle {
    std::string Face;
    float Points = 12;
    bool Bold = false;
    bool Italic = false;
    Colour Fore = 0;
};

// The kinds of drawing on the window a realisation may want to pace or send on.
enum class WindowOp { Plot, Line, Fill, Copy, Text };

class RasterHost : public Host {
public:
    void Attach(FormEvents* events) override { events_ = events; }
    void PlacePicture(int x, int y, int width, int height) override;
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

    // The screen as it stands, gathered column copies included.
    const Raster& Screen() {
        SettleColumns();
        return screen_;
    }
    const Raster& Picture() const { return picture_; }
    const TextStyle& Style() const { return style_; }
    int BrushesAlive() const { return static_cast<int>(brushes_.size()); }

protected:
    Raster& ScreenRaster() {
        SettleColumns();
        return screen_;
    }
    Raster& Of(Surface surface) {
        SettleColumns();
        return surface == Surface::Window ? screen_ : picture_;
    }
    bool KeptImageOn() const { return keptImage_; }
    FormEvents* Events() const { return events_; }

    // Something was drawn on the window; touched may be empty.
    virtual void WindowDrawn(WindowOp, const Rect& touched) { (void)touched; }
    // The kept image was refreshed onto the window.
    virtual void WindowRefreshed() {}
    // Draws text with the current style, top-left at (x, y), glyphs only.
    virtual Rect DrawText(Raster& target, float x, float y, std::string_view text,
                          const TextStyle& style) = 0;

private:
    Rect PlotOnScreen(float x, float y, Colour colour);
    // A whole column of the picture copied onto the same place on the window.
    bool IsPictureColumn(Surface destination, int x, int y, int width, int height, Surface source,
                         int xSource, int ySource) const;
    void SettleColumns();

    FormEvents* events_ = nullptr;
    Raster screen_;
    Raster picture_;
    float penX_ = 0, penY_ = 0;
    TextStyle style_;
    bool keptImage_ = false;
    bool closing_ = false;
    Brush nextBrush_ = 1;
    std::unordered_map<Brush, Pixel> brushes_;
    // Column wipes copy the picture onto the window one column at a time,
    // which walks memory across the grain. The columns are marked instead and
    // copied row by row, in runs, before anything looks at or changes either
    // surface: the same pixels at close to the speed of a plain copy.
    std::vector<std::uint8_t> pendingColumns_;
    int pendingLeft_ = 0, pendingRight_ = 0;  // marked columns lie in [left, right)
};

// Window coordinates arrive as singles; pixels are their nearest integers,
// halves to even. False for values that name no pixel at all (NaN, infinity).
bool PixelCoordinate(float v, long long& out);

}  // namespace zarvo
