/*
 * Implements text drawing without a font: Available answers false and Draw leaves the raster
 * untouched.
 */
#include "host/sdl_text.h"

namespace zarvo {

struct SdlText::Impl {};

SdlText::SdlText(std::string_view, double) {}
SdlText::~SdlText() = default;
bool SdlText::Available() const { return false; }
Rect SdlText::Draw(Raster&, float, float, std::string_view, const TextStyle&) { return {}; }

}  // namespace zarvo
