// Text on the real window: the face the show names, found through fontconfig
// the first time it is named and kept open from then on, each line shaped by
// HarfBuzz and its glyphs rendered by FreeType one at a time, anti-aliased,
// straight onto the screen raster.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "host/raster.h"
#include "host/raster_host.h"

namespace zarvo {

class CaptionText {
public:
    // With no usable font at all, Draw draws nothing, and the first time it
    // is asked to says so in one line on stderr.
    explicit CaptionText(double dotsPerInch);
    ~CaptionText();
    CaptionText(const CaptionText&) = delete;
    CaptionText& operator=(const CaptionText&) = delete;

    // Whether the face, or one standing in for it, opens.
    bool Available(std::string_view face);
    // The font file drawing that face; empty without one.
    const std::string& FaceFile(std::string_view face);
    // Glyphs only, in style.Face, top-left of the line's box at (x, y), its
    // baseline at the face's ascender below; returns what of the box lies on
    // the target, whatever the glyphs covered of it.
    Rect Draw(Raster& target, float x, float y, std::string_view text, const TextStyle& style);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace zarvo
