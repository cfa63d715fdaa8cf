#include "host/desktop/text.h"

#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "host/desktop/fontconfig_catalogue.h"
#include "host/face_choice.h"

namespace zarvo {

namespace {

constexpr std::size_t SlotIndex(FaceSlot slot) { return static_cast<std::size_t>(slot); }

// Sizes reach FreeType in eighths of a pixel: a font size of n at 9 dots per
// inch is n / 8 pixels, so fractional point sizes keep their fraction.
constexpr unsigned kEighthsDpi = 9;
constexpr double kEighthsPerPixel = 8;
// Beyond any caption on any screen; larger requests draw nothing rather than
// ask for a rendering the size of a building.
constexpr double kLargestPixels = 4096;
constexpr long long kLargestSurface = 64LL << 20;

// A caption's size of points at dpi, in the eighths of a pixel FreeType is
// given; 0 for none it should be asked to draw.
int EighthsOfAPixel(float points, double dpi) {
    const double pixels = static_cast<double>(points) * dpi / 72;
    if (!(pixels > 0) || pixels > kLargestPixels) return 0;
    return static_cast<int>(std::lround(pixels * kEighthsPerPixel));
}

// Renders the text in font and lays it onto target with its top-left at
// (left, top), in colour; returns what it touched.
Rect LayGlyphs(Raster& target, int left, int top, TTF_Font* font, const std::string& utf8,
               Pixel colour) {
    // White on black in 256 shades: each 8-bit pixel is the glyph's coverage
    // itself, laid on without a copy, at a quarter of a blended surface's size.
    SDL_Surface* surface =
        TTF_RenderUTF8_Shaded(font, utf8.c_str(), {255, 255, 255, 255}, {0, 0, 0, 255});
    if (!surface) return {};
    Rect touched;
    if (surface->format && surface->format->BytesPerPixel == 1 && SDL_LockSurface(surface) == 0) {
        touched = target.Blend(left, top, static_cast<const std::uint8_t*>(surface->pixels),
                               surface->w, surface->h, surface->pitch, colour);
        SDL_UnlockSurface(surface);
    }
    SDL_FreeSurface(surface);
    return touched;
}

}  // namespace

struct SdlText::Impl {
    struct Face {
        TTF_Font* Font = nullptr;
        int Size = -1;   // eighths of a pixel last set
        int Style = -1;  // TTF_STYLE_* last set

        // The font at that size and style, set only where they changed;
        // false when there is no font or it cannot take the size.
        bool Set(int size, int style) {
            if (!Font) return false;
            if (Size != size) {
                if (TTF_SetFontSizeDPI(Font, size, kEighthsDpi, kEighthsDpi) != 0) {
                    Size = -1;
                    return false;
                }
                Size = size;
            }
            if (Style != style) {
                TTF_SetFontStyle(Font, style);
                Style = style;
            }
            return true;
        }
    };
    // A named face's files: the regular one chosen for the name, and its
    // family's real bold and italic ones.
    struct Family {
        FaceSet Faces;
        std::array<Face, 4> Opened;
        bool Available() const { return Opened[SlotIndex(FaceSlot::Regular)].Font != nullptr; }
    };

    double Dpi = 96;
    bool NoFontSaid = false;
    bool TtfUp = false;
    FcConfig* Config = nullptr;
    std::map<std::string, Family, std::less<>> Families;  // by the name the show gave

    // Not even a stand-in opens (no font installed, or none fontconfig can
    // see): the show goes on without its words, and says so once.
    void SayNoFont() {
        if (NoFontSaid) return;
        std::fputs("zarvo: cannot draw the captions: no usable font found; going on without them\n",
                   stderr);
        NoFontSaid = true;
    }

    TTF_Font* Open(const FontFile& face) const {
        return TTF_OpenFontIndexDPI(face.Path.c_str(), 12 * 8, face.Index, kEighthsDpi,
                                    kEighthsDpi);
    }

    Family& Named(std::string_view name) {
        if (auto found = Families.find(name); found != Families.end()) return found->second;
        Family& family = Families[std::string(name)];
        if (!Config) return family;
        FontconfigCatalogue catalogue(Config);
        TTF_Font*& regular = family.Opened[SlotIndex(FaceSlot::Regular)].Font;
        const auto chosen = ChooseFace(catalogue, name, [&](const FontFile& face) {
            regular = Open(face);
            return regular != nullptr;
        });
        if (chosen) {
            family.Faces = StyleFaces(catalogue, *chosen);
            const auto openSlot = [&](std::optional<FontFile>& face, FaceSlot slot) {
                if (face && !(family.Opened[SlotIndex(slot)].Font = Open(*face))) face.reset();
            };
            openSlot(family.Faces.Bold, FaceSlot::Bold);
            openSlot(family.Faces.Italic, FaceSlot::Italic);
            openSlot(family.Faces.BoldItalic, FaceSlot::BoldItalic);
        }
        return family;
    }
};

SdlText::SdlText(double dotsPerInch) : impl_(std::make_unique<Impl>()) {
    if (std::isfinite(dotsPerInch) && dotsPerInch > 0) impl_->Dpi = dotsPerInch;
    if (TTF_Init() != 0) return;
    impl_->TtfUp = true;
    // A configuration of its own, read now, not when the first caption is
    // drawn: it takes a while. Fontconfig's process-wide caches are left to
    // go with the process, whatever other renderer may still use them.
    impl_->Config = FcInitLoadConfigAndFonts();
}

SdlText::~SdlText() {
    for (auto& [name, family] : impl_->Families) {
        for (Impl::Face& face : family.Opened) {
            if (face.Font) TTF_CloseFont(face.Font);
        }
    }
    if (impl_->Config) FcConfigDestroy(impl_->Config);
    if (impl_->TtfUp) TTF_Quit();
}

bool SdlText::Available(std::string_view face) { return impl_->Named(face).Available(); }

const std::string& SdlText::FaceFile(std::string_view face) {
    static const std::string none;
    const Impl::Family& family = impl_->Named(face);
    return family.Available() ? family.Faces.Regular.Path : none;
}

Rect SdlText::Draw(Raster& target, float x, float y, std::string_view text,
                   const TextStyle& style) {
    if (text.empty()) return {};
    Impl::Family& family = impl_->Named(style.Face);
    if (!family.Available()) {
        impl_->SayNoFont();
        return {};
    }
    long long left = 0, top = 0;
    if (!PixelCoordinate(x, left) || !PixelCoordinate(y, top)) return {};
    // The text runs right and down from its top-left corner.
    if (left >= target.Width() || top >= target.Height()) return {};
    const int size = EighthsOfAPixel(style.Points, impl_->Dpi);
    if (size < 1) return {};

    const StyleChoice choice = ChooseStyle(family.Faces, style.Bold, style.Italic);
    Impl::Face& face = family.Opened[SlotIndex(choice.Slot)];
    const int ttfStyle = (choice.SyntheticBold ? TTF_STYLE_BOLD : 0) |
                         (choice.SyntheticItalic ? TTF_STYLE_ITALIC : 0);
    if (!face.Set(size, ttfStyle)) return {};

    const std::string utf8(text);
    int width = 0, height = 0;
    if (TTF_SizeUTF8(face.Font, utf8.c_str(), &width, &height) != 0) return {};
    if (width <= 0 || height <= 0 || 1LL * width * height > kLargestSurface) return {};
    if (left + width <= 0 || top + height <= 0) return {};
    return LayGlyphs(target, static_cast<int>(left), static_cast<int>(top), face.Font, utf8,
                     PixelOf(style.Fore));
}

}  // namespace zarvo
