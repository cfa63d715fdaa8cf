#include "host/desktop/text.h"

#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "host/face_choice.h"

namespace zarvo {

namespace {

FontFile FaceOf(FcPattern* pattern) {
    FontFile face;
    FcChar8* s = nullptr;
    if (FcPatternGetString(pattern, FC_FILE, 0, &s) == FcResultMatch && s) {
        face.Path = reinterpret_cast<const char*>(s);
    }
    for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &s) == FcResultMatch; ++i) {
        if (s) face.Families.emplace_back(reinterpret_cast<const char*>(s));
    }
    int n = 0;
    double d = 0;
    FcBool b = FcTrue;
    if (FcPatternGetInteger(pattern, FC_INDEX, 0, &n) == FcResultMatch) face.Index = n;
    if (FcPatternGetDouble(pattern, FC_WEIGHT, 0, &d) == FcResultMatch) face.Weight = d;
    if (FcPatternGetInteger(pattern, FC_SLANT, 0, &n) == FcResultMatch) face.Slant = n;
    if (FcPatternGetDouble(pattern, FC_WIDTH, 0, &d) == FcResultMatch) {
        face.Width = static_cast<int>(std::lround(d));
    }
    if (FcPatternGetBool(pattern, FC_SCALABLE, 0, &b) == FcResultMatch) face.Scalable = b;
    return face;
}

class FontconfigCatalogue final : public FontCatalogue {
public:
    explicit FontconfigCatalogue(FcConfig* config) : config_(config) {}

    std::optional<FontFile> Nearest(std::string_view family) override {
        FcPattern* pattern = FcPatternCreate();
        if (!pattern) return std::nullopt;
        const std::string name(family);
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
        FcConfigSubstitute(config_, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(config_, pattern, &result);
        FcPatternDestroy(pattern);
        if (!match) return std::nullopt;
        FontFile face = FaceOf(match);
        FcPatternDestroy(match);
        if (face.Path.empty()) return std::nullopt;
        return face;
    }

    std::vector<FontFile> Family(std::string_view family) override {
        FcPattern* pattern = FcPatternCreate();
        if (!pattern) return {};
        const std::string name(family);
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
        std::vector<FontFile> faces = List(pattern);
        FcPatternDestroy(pattern);
        return faces;
    }

    std::vector<FontFile> All() override {
        FcPattern* pattern = FcPatternCreate();
        if (!pattern) return {};
        std::vector<FontFile> faces = List(pattern);
        FcPatternDestroy(pattern);
        return faces;
    }

private:
    // A listing reports each face as it is, without the synthetic emboldening
    // or slanting that matching may promise.
    std::vector<FontFile> List(FcPattern* pattern) {
        std::vector<FontFile> faces;
        FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FAMILY, FC_WEIGHT, FC_SLANT,
                                                FC_WIDTH, FC_SCALABLE, nullptr);
        if (!objects) return faces;
        if (FcFontSet* set = FcFontList(config_, pattern, objects)) {
            for (int i = 0; i < set->nfont; ++i) {
                FontFile face = FaceOf(set->fonts[i]);
                if (!face.Path.empty()) faces.push_back(std::move(face));
            }
            FcFontSetDestroy(set);
        }
        FcObjectSetDestroy(objects);
        return faces;
    }

    FcConfig* config_;
};

constexpr std::size_t SlotIndex(FaceSlot slot) { return static_cast<std::size_t>(slot); }

// Sizes reach FreeType in eighths of a pixel: a font size of n at 9 dots per
// inch is n / 8 pixels, so fractional point sizes keep their fraction.
constexpr unsigned kEighthsDpi = 9;
constexpr double kEighthsPerPixel = 8;
// Beyond any caption on any screen; larger requests draw nothing rather than
// ask for a rendering the size of a building.
constexpr double kLargestPixels = 4096;
constexpr long long kLargestSurface = 64LL << 20;

}  // namespace

struct SdlText::Impl {
    struct Face {
        TTF_Font* Font = nullptr;
        int Size = -1;   // eighths of a pixel last set
        int Style = -1;  // TTF_STYLE_* last set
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
        // Not even a stand-in opens (no font installed, or none fontconfig
        // can see): the show goes on without its words, and says so once.
        if (!impl_->NoFontSaid) {
            std::fputs(
                "zarvo: cannot draw the captions: no usable font found; going on without them\n",
                stderr);
            impl_->NoFontSaid = true;
        }
        return {};
    }
    long long left = 0, top = 0;
    if (!PixelCoordinate(x, left) || !PixelCoordinate(y, top)) return {};
    // The text runs right and down from its top-left corner.
    if (left >= target.Width() || top >= target.Height()) return {};

    const double pixels = static_cast<double>(style.Points) * impl_->Dpi / 72;
    if (!(pixels > 0) || pixels > kLargestPixels) return {};
    const int size = static_cast<int>(std::lround(pixels * kEighthsPerPixel));
    if (size < 1) return {};

    const StyleChoice choice = ChooseStyle(family.Faces, style.Bold, style.Italic);
    Impl::Face& face = family.Opened[SlotIndex(choice.Slot)];
    if (!face.Font) return {};
    if (face.Size != size) {
        if (TTF_SetFontSizeDPI(face.Font, size, kEighthsDpi, kEighthsDpi) != 0) {
            face.Size = -1;
            return {};
        }
        face.Size = size;
    }
    const int ttfStyle = (choice.SyntheticBold ? TTF_STYLE_BOLD : 0) |
                         (choice.SyntheticItalic ? TTF_STYLE_ITALIC : 0);
    if (face.Style != ttfStyle) {
        TTF_SetFontStyle(face.Font, ttfStyle);
        face.Style = ttfStyle;
    }

    const std::string utf8(text);
    int width = 0, height = 0;
    if (TTF_SizeUTF8(face.Font, utf8.c_str(), &width, &height) != 0) return {};
    if (width <= 0 || height <= 0 || 1LL * width * height > kLargestSurface) return {};
    if (left + width <= 0 || top + height <= 0) return {};

    // White on black in 256 shades: each 8-bit pixel is the glyph's coverage
    // itself, laid on without a copy, at a quarter of a blended surface's size.
    SDL_Surface* surface =
        TTF_RenderUTF8_Shaded(face.Font, utf8.c_str(), {255, 255, 255, 255}, {0, 0, 0, 255});
    if (!surface) return {};
    Rect touched;
    if (surface->format && surface->format->BytesPerPixel == 1 && SDL_LockSurface(surface) == 0) {
        touched = target.Blend(static_cast<int>(left), static_cast<int>(top),
                               static_cast<const std::uint8_t*>(surface->pixels), surface->w,
                               surface->h, surface->pitch, PixelOf(style.Fore));
        SDL_UnlockSurface(surface);
    }
    SDL_FreeSurface(surface);
    return touched;
}

}  // namespace zarvo
