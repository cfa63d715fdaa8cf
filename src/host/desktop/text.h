// Text on the real window: the face the show names, found through fontconfig
// the first time it is named and kept open from then on, and glyphs rendered
// by SDL_ttf, anti-aliased, laid onto the screen raster.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "host/raster.h"
#include "host/raster_host.h"

namespace zarvo {

class SdlText {
public:
    // With no usable font at all, Draw draws nothing, and the first time it
    // is asked to says so in one line on stderr.
    explicit SdlText(double dotsPerInch);
    ~SdlText();
    SdlText(const SdlText&) = delete;
    SdlText& operator=(const SdlText&) = delete;

    // Whether the face, or one standing in for it, opens.
    bool Available(std::string_view face);
    // The font file drawing that face; empty without one.
    const std::string& FaceFile(std::string_view face);
    // Glyphs only, in style.Face, top-left of the text at (x, y); returns
    // what it touched.
    Rect Draw(Raster& target, float x, float y, std::string_view text, const TextStyle& style);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace zarvo
