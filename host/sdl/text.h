// Text on the real window: a face found through fontconfig once, at start-up,
// and glyphs rendered by SDL_ttf, anti-aliased, laid onto the screen raster.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "host/raster.h"
#include "host/raster_host.h"

namespace zarvo {

class SdlText {
public:
    // Looks the face up and opens it; with no usable font at all, Draw draws nothing.
    SdlText(std::string_view preferredFace, double dotsPerInch);
    ~SdlText();
    SdlText(const SdlText&) = delete;
    SdlText& operator=(const SdlText&) = delete;

    bool Available() const;
    // The font file in use; empty without one.
    const std::string& FaceFile() const;
    // Glyphs only, top-left of the text at (x, y); returns what it touched.
    Rect Draw(Raster& target, float x, float y, std::string_view text, const TextStyle& style);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace zarvo
