#include "host/desktop/text.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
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
// lay out a line the size of a building.
constexpr double kLargestPixels = 4096;
constexpr long long kLargestBox = 64LL << 20;

// A synthetic italic leans 12 degrees: x gains 0.2126 of y (16.16 fixed point).
constexpr FT_Fixed kItalicShear = 0x0366A;

// Whole pixels of FreeType's 26.6 fixed point.
constexpr long long Floor26(long long v) { return (v & -64) / 64; }
constexpr long long Ceil26(long long v) { return Floor26(v + 63); }

// A caption's size of points at dpi, in the eighths of a pixel FreeType is
// given; 0 for none it should be asked to draw.
int EighthsOfAPixel(float points, double dpi) {
    const double pixels = static_cast<double>(points) * dpi / 72;
    if (!(pixels > 0) || pixels > kLargestPixels) return 0;
    return static_cast<int>(std::lround(pixels * kEighthsPerPixel));
}

// The Unicode map of a face: the full one where it has it, else the 16-bit
// or symbol one, so every face is read as text the same way.
void ChooseCharmap(FT_Face face) {
    const auto pick = [face](auto wanted) -> FT_CharMap {
        for (int i = 0; i < face->num_charmaps; ++i) {
            if (wanted(face->charmaps[i])) return face->charmaps[i];
        }
        return nullptr;
    };
    FT_CharMap map = pick([](FT_CharMap m) { return m->platform_id == 3 && m->encoding_id == 10; });
    if (!map) {
        map = pick([](FT_CharMap m) {
            return (m->platform_id == 3 && (m->encoding_id == 1 || m->encoding_id == 0)) ||
                   (m->platform_id == 2 && m->encoding_id == 1) || m->platform_id == 0;
        });
    }
    if (map) FT_Set_Charmap(face, map);
}

// One face file open, with HarfBuzz's view of it for shaping, and the line
// metrics at the size last set.
struct Face {
    FT_Face Ft = nullptr;
    hb_font_t* Hb = nullptr;
    int Size = -1;  // eighths of a pixel last set
    int Ascent = 0;
    int Height = 0;
    int Overhang = 0;  // pixels a synthetic bold widens each glyph by

    Face() = default;
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;
    ~Face() { Close(); }

    void Close() {
        if (Hb) hb_font_destroy(Hb);
        if (Ft) FT_Done_Face(Ft);
        Hb = nullptr;
        Ft = nullptr;
    }

    bool Open(FT_Library library, const FontFile& file) {
        Close();
        if (FT_New_Face(library, file.Path.c_str(), file.Index, &Ft) != 0) {
            Ft = nullptr;
            return false;
        }
        ChooseCharmap(Ft);
        Hb = hb_ft_font_create(Ft, nullptr);
        // Shaped with the advances of the same hinted outlines that are drawn.
        hb_ft_font_set_load_flags(Hb, FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL);
        if (!SetSize(12 * 8)) Close();
        return Ft != nullptr;
    }

    // The face at that size, set only where it changed; false when it cannot
    // take the size.
    bool SetSize(int eighths) {
        if (!Ft) return false;
        if (Size == eighths) return true;
        Size = -1;
        if (FT_IS_SCALABLE(Ft)) {
            if (FT_Set_Char_Size(Ft, 0, static_cast<FT_F26Dot6>(eighths) * 64, kEighthsDpi,
                                 kEighthsDpi) != 0) {
                return false;
            }
            const FT_Fixed scale = Ft->size->metrics.y_scale;
            Ascent = static_cast<int>(Ceil26(FT_MulFix(Ft->ascender, scale)));
            Height = static_cast<int>(Ceil26(FT_MulFix(Ft->ascender - Ft->descender, scale)));
        } else {
            // A bitmap face has sizes of its own: the largest, for any caption.
            if (Ft->num_fixed_sizes <= 0) return false;
            if (FT_Select_Size(Ft, std::min(eighths, Ft->num_fixed_sizes - 1)) != 0) return false;
            Ascent = static_cast<int>(Ceil26(Ft->size->metrics.ascender));
            Height = static_cast<int>(Ceil26(Ft->size->metrics.height));
        }
        Overhang = Ft->size->metrics.y_ppem / 10;
        hb_ft_font_changed(Hb);
        Size = eighths;
        return true;
    }
};

// How a line's glyphs are drawn beyond the face itself.
struct Synthesis {
    bool Bold = false;
    bool Italic = false;
};

// Loads a glyph's outline (or bitmap) into the face's slot; false where the
// face has no such glyph to load.
bool LoadGlyph(FT_Face face, unsigned index) {
    return FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL) == 0;
}

// The box a loaded glyph's rendering will fill, relative to its pen position
// (x right, y up from the baseline), widened for what is synthesised.
struct GlyphBox {
    long long Left = 0, Top = 0, Width = 0, Rows = 0;
};

GlyphBox LoadedBox(const Face& face, Synthesis synthesis) {
    const FT_GlyphSlot slot = face.Ft->glyph;
    GlyphBox box{slot->bitmap_left, slot->bitmap_top, slot->bitmap.width, slot->bitmap.rows};
    if (box.Left == 0 && box.Top == 0 && box.Width == 0 && box.Rows == 0) {
        // No bitmap preset: the outline's own metrics say where it will lie.
        const FT_Glyph_Metrics& m = slot->metrics;
        const long long minX = Floor26(m.horiBearingX);
        const long long maxX = Ceil26(m.horiBearingX + m.width);
        const long long maxY = Floor26(m.horiBearingY);
        box = {minX, maxY, maxX - minX, Ceil26(m.height)};
    }
    if (synthesis.Bold) box.Width += face.Overhang;
    if (synthesis.Italic && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        box.Width += (kItalicShear * face.Height) >> 16;
    }
    return box;
}

// Renders the loaded glyph in its slot, slanted first for a synthetic italic.
bool RenderLoaded(const Face& face, Synthesis synthesis) {
    const FT_GlyphSlot slot = face.Ft->glyph;
    if (synthesis.Italic && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_Matrix shear{1 << 16, kItalicShear, 0, 1 << 16};
        FT_Outline_Transform(&slot->outline, &shear);
    }
    return FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0;
}

// One row of a rendered glyph as 8-bit coverage, width of them into out.
bool CoverageRow(const FT_Bitmap& bitmap, int row, std::uint8_t* out) {
    const int rows = static_cast<int>(bitmap.rows);
    // A negative pitch runs from the bottom row up.
    const std::uint8_t* src =
        bitmap.buffer + static_cast<std::ptrdiff_t>(bitmap.pitch >= 0 ? row : row - (rows - 1)) *
                            bitmap.pitch;
    const int width = static_cast<int>(bitmap.width);
    switch (bitmap.pixel_mode) {
    case FT_PIXEL_MODE_GRAY:
        std::memcpy(out, src, static_cast<std::size_t>(width));
        return true;
    case FT_PIXEL_MODE_MONO:
        for (int col = 0; col < width; ++col) out[col] = (src[col / 8] >> (7 - col % 8)) & 1 ? 255 : 0;
        return true;
    case FT_PIXEL_MODE_GRAY2:
        for (int col = 0; col < width; ++col) {
            const int level = (src[col / 4] >> (6 - 2 * (col % 4))) & 3;
            out[col] = level ? static_cast<std::uint8_t>(256 * level / 3 - 1) : 0;
        }
        return true;
    case FT_PIXEL_MODE_GRAY4:
        for (int col = 0; col < width; ++col) {
            const int level = (src[col / 2] >> (4 - 4 * (col % 2))) & 15;
            out[col] = level ? static_cast<std::uint8_t>(256 * level / 15 - 1) : 0;
        }
        return true;
    default:
        // Colour or sub-pixel bitmaps are never asked for.
        return false;
    }
}

// Where a glyph's box meets the next one's: the coverage laid there so far and
// the pixels that lay under it. A line rendered whole joins its glyphs'
// coverage (ORed) before blending once; drawn glyph by glyph, the next glyph
// joins this coverage over the same pixels, and neighbours that touch (a
// slant, a bold's smear, a mark over its letter) come out as they would.
struct Seam {
    Rect Area;
    std::vector<std::uint8_t> Coverage;
    std::vector<Pixel> Under;

    bool Holds(long long x, long long y) const {
        return x >= Area.Left && x < Area.Right && y >= Area.Top && y < Area.Bottom;
    }
    std::size_t At(long long x, long long y) const {
        return static_cast<std::size_t>((y - Area.Top) * Area.Width() + (x - Area.Left));
    }
    // Nothing laid yet over area, which holds what target holds now.
    void Open(const Raster& target, const Rect& area) {
        Area = area;
        const std::size_t size = area.Empty() ? 0 : static_cast<std::size_t>(area.Width()) *
                                                        static_cast<std::size_t>(area.Height());
        Coverage.assign(size, 0);
        Under.resize(size);
        for (int y = area.Top; y < area.Bottom; ++y) {
            for (int x = area.Left; x < area.Right; ++x) Under[At(x, y)] = target.At(x, y);
        }
    }
};

// The box from (left, top) to (right, bottom), cut to clip's edges first so
// that no far-off corner overflows an int.
Rect Within(const Rect& clip, long long left, long long top, long long right, long long bottom) {
    const auto cut = [](long long v, int low, int high) {
        return static_cast<int>(std::clamp<long long>(v, low, high));
    };
    return {cut(left, clip.Left, clip.Right), cut(top, clip.Top, clip.Bottom),
            cut(right, clip.Left, clip.Right), cut(bottom, clip.Top, clip.Bottom)};
}

// colour laid over under at coverage a of 255, as Raster::Blend lays it.
Pixel Mix(Pixel colour, Pixel under, int a) {
    const auto mix = [a](int over, int below) { return (over * a + below * (255 - a) + 127) / 255; };
    return static_cast<Pixel>(mix(RedOf(colour), RedOf(under)) << 16 |
                              mix(GreenOf(colour), GreenOf(under)) << 8 |
                              mix(BlueOf(colour), BlueOf(under)));
}

// Lays the glyph rendered in bitmap onto target in colour with its top-left
// at (x, y), only within clip, joining its coverage with what the glyph
// before left in before, and leaving in after what the next will meet. A
// synthetic bold smears each row right by the overhang (as many times, adding
// and clamping); rows go one at a time through row, so no copy of the whole
// glyph is made.
void LayRendered(Raster& target, const Rect& clip, long long x, long long y,
                 const FT_Bitmap& bitmap, int overhang, std::vector<std::uint8_t>& row,
                 Pixel colour, const Seam& before, Seam& after) {
    const int width = static_cast<int>(bitmap.width) + overhang;
    const int rows = bitmap.width == 0 ? 0 : static_cast<int>(bitmap.rows);
    const long long left = std::max<long long>(x, clip.Left);
    const long long top = std::max<long long>(y, clip.Top);
    const long long right = std::min<long long>(x + width, clip.Right);
    const long long bottom = std::min<long long>(y + rows, clip.Bottom);
    if (left >= right || top >= bottom) return;
    const bool straight = overhang == 0 && bitmap.pixel_mode == FT_PIXEL_MODE_GRAY &&
                          bitmap.num_grays == 256 && bitmap.pitch > 0;
    if (!straight) row.assign(static_cast<std::size_t>(width), 0);
    for (long long py = top; py < bottom; ++py) {
        const std::uint8_t* coverage = nullptr;
        if (straight) {
            coverage = bitmap.buffer + (py - y) * bitmap.pitch;
        } else {
            std::fill(row.begin(), row.end(), 0);
            if (!CoverageRow(bitmap, static_cast<int>(py - y), row.data())) return;
            for (int pass = 0; pass < overhang; ++pass) {
                for (int col = width - 1; col > 0; --col) {
                    row[col] = static_cast<std::uint8_t>(std::min(255, row[col] + row[col - 1]));
                }
            }
            coverage = row.data();
        }
        Pixel* out = target.Row(static_cast<int>(py));
        const bool seamBefore = py >= before.Area.Top && py < before.Area.Bottom;
        const bool seamAfter = py >= after.Area.Top && py < after.Area.Bottom;
        for (long long px = left; px < right; ++px) {
            int a = coverage[px - x];
            Pixel under = out[px];
            if (seamBefore && before.Holds(px, py)) {
                const std::size_t i = before.At(px, py);
                a |= before.Coverage[i];
                under = before.Under[i];
            }
            if (seamAfter && after.Holds(px, py)) {
                const std::size_t i = after.At(px, py);
                after.Coverage[i] = static_cast<std::uint8_t>(a);
                after.Under[i] = under;
            }
            if (a != 0) out[px] = Mix(colour, under, a);
        }
    }
}

}  // namespace

struct CaptionText::Impl {
    // A named face's files: the regular one chosen for the name, and its
    // family's real bold and italic ones.
    struct Family {
        FaceSet Faces;
        std::array<Face, 4> Opened;
        bool Available() const { return Opened[SlotIndex(FaceSlot::Regular)].Ft != nullptr; }
    };

    double Dpi = 96;
    bool NoFontSaid = false;
    FT_Library Library = nullptr;
    FcConfig* Config = nullptr;
    hb_buffer_t* Line = nullptr;  // the line being shaped, reused
    std::map<std::string, Family, std::less<>> Families;  // by the name the show gave

    // Not even a stand-in opens (no font installed, or none fontconfig can
    // see): the show goes on without its words, and says so once.
    void SayNoFont() {
        if (NoFontSaid) return;
        std::fputs("zarvo: cannot draw the captions: no usable font found; going on without them\n",
                   stderr);
        NoFontSaid = true;
    }

    Family& Named(std::string_view name) {
        if (auto found = Families.find(name); found != Families.end()) return found->second;
        Family& family = Families[std::string(name)];
        if (!Config || !Library) return family;
        FontconfigCatalogue catalogue(Config);
        Face& regular = family.Opened[SlotIndex(FaceSlot::Regular)];
        const auto chosen = ChooseFace(catalogue, name, [&](const FontFile& face) {
            return regular.Open(Library, face);
        });
        if (chosen) {
            family.Faces = StyleFaces(catalogue, *chosen);
            const auto openSlot = [&](std::optional<FontFile>& face, FaceSlot slot) {
                if (face && !family.Opened[SlotIndex(slot)].Open(Library, *face)) face.reset();
            };
            openSlot(family.Faces.Bold, FaceSlot::Bold);
            openSlot(family.Faces.Italic, FaceSlot::Italic);
            openSlot(family.Faces.BoldItalic, FaceSlot::BoldItalic);
        }
        return family;
    }

    // Shapes the line left to right in face; false where it cannot be.
    bool Shape(Face& face, std::string_view utf8) {
        if (!Line) Line = hb_buffer_create();
        hb_buffer_reset(Line);
        hb_buffer_set_direction(Line, HB_DIRECTION_LTR);
        hb_buffer_set_script(Line, HB_SCRIPT_UNKNOWN);
        hb_buffer_add_utf8(Line, utf8.data(), static_cast<int>(utf8.size()), 0,
                           static_cast<int>(utf8.size()));
        if (!hb_buffer_allocation_successful(Line)) return false;
        hb_shape(face.Hb, Line, nullptr, 0);
        return hb_buffer_allocation_successful(Line);
    }
};

CaptionText::CaptionText(double dotsPerInch) : impl_(std::make_unique<Impl>()) {
    if (std::isfinite(dotsPerInch) && dotsPerInch > 0) impl_->Dpi = dotsPerInch;
    if (FT_Init_FreeType(&impl_->Library) != 0) {
        impl_->Library = nullptr;
        return;
    }
    // A configuration of its own, read now, not when the first caption is
    // drawn: it takes a while. Fontconfig's process-wide caches are left to
    // go with the process, whatever other renderer may still use them.
    impl_->Config = FcInitLoadConfigAndFonts();
}

CaptionText::~CaptionText() {
    impl_->Families.clear();
    if (impl_->Line) hb_buffer_destroy(impl_->Line);
    if (impl_->Config) FcConfigDestroy(impl_->Config);
    if (impl_->Library) FT_Done_FreeType(impl_->Library);
}

bool CaptionText::Available(std::string_view face) { return impl_->Named(face).Available(); }

const std::string& CaptionText::FaceFile(std::string_view face) {
    static const std::string none;
    const Impl::Family& family = impl_->Named(face);
    return family.Available() ? family.Faces.Regular.Path : none;
}

Rect CaptionText::Draw(Raster& target, float x, float y, std::string_view text,
                       const TextStyle& style) {
    // A caption ends at its first NUL, as a C string would.
    text = text.substr(0, text.find('\0'));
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
    Face& face = family.Opened[SlotIndex(choice.Slot)];
    const Synthesis synthesis{choice.SyntheticBold, choice.SyntheticItalic};
    if (!face.SetSize(size) || !impl_->Shape(face, text)) return {};
    unsigned count = 0;
    const hb_glyph_info_t* glyphs = hb_buffer_get_glyph_infos(impl_->Line, &count);
    const hb_glyph_position_t* moves = hb_buffer_get_glyph_positions(impl_->Line, &count);

    // Each glyph's pen position in 26.6, x right and y down from the line's
    // top-left with the baseline at the ascender, handed to each in turn until
    // one says stop; the pen's x at the end goes to endX. A synthetic bold
    // keeps the face's advances: its glyphs only reach further right.
    const auto walk = [&](auto&& each, long long& endX) {
        long long penX = 0, penY = 0;
        for (unsigned i = 0; i < count; ++i) {
            if (!each(glyphs[i].codepoint, penX + moves[i].x_offset,
                      penY + 64LL * face.Ascent - moves[i].y_offset)) {
                return false;
            }
            penX += moves[i].x_advance;
            penY += moves[i].y_advance;
        }
        endX = penX;
        return true;
    };

    // The line's box: every glyph's, the pen's end and the face's height; a
    // glyph reaching left of or above the pen's start moves the whole line.
    long long minX = 0, maxX = 0, minY = 0, maxY = face.Height, endX = 0;
    std::vector<GlyphBox> boxes;  // each glyph's, from the line's top-left
    boxes.reserve(count);
    const bool measured = walk(
        [&](unsigned index, long long penX, long long penY) {
            if (!LoadGlyph(face.Ft, index)) return false;
            const GlyphBox box = LoadedBox(face, synthesis);
            const long long gx = Floor26(penX) + box.Left, gy = Floor26(penY) - box.Top;
            boxes.push_back({gx, gy, box.Width, box.Rows});
            minX = std::min(minX, gx);
            maxX = std::max(maxX, gx + box.Width);
            minY = std::min(minY, gy);
            maxY = std::max(maxY, gy + box.Rows);
            return true;
        },
        endX);
    if (!measured) return {};
    maxX = std::max(maxX, Floor26(endX));
    const long long width = maxX - minX, height = maxY - minY;
    if (width <= 0 || height <= 0 || width > kLargestBox || height > kLargestBox ||
        width * height > kLargestBox) {
        return {};
    }
    if (left + width <= 0 || top + height <= 0) return {};
    const Rect box = Intersect({static_cast<int>(left), static_cast<int>(top),
                                static_cast<int>(left + width), static_cast<int>(top + height)},
                               target.Bounds());
    if (box.Empty()) return {};

    // Each glyph rendered and laid on in turn, clipped to the line's box.
    const long long originX = left - minX, originY = top - minY;
    const Pixel colour = PixelOf(style.Fore);
    const int overhang = synthesis.Bold ? face.Overhang : 0;
    std::vector<std::uint8_t> row;
    Seam before, after;
    std::size_t next = 1;  // the glyph after the one being laid
    walk(
        [&](unsigned index, long long penX, long long penY) {
            after.Open(target, {});
            if (LoadGlyph(face.Ft, index) && RenderLoaded(face, synthesis)) {
                const FT_GlyphSlot slot = face.Ft->glyph;
                const long long x = originX + Floor26(penX) + slot->bitmap_left;
                const long long y = originY + Floor26(penY) - slot->bitmap_top;
                const long long w = static_cast<long long>(slot->bitmap.width) + overhang;
                const long long h = slot->bitmap.rows;
                if (next < boxes.size() && w > 0 && h > 0) {
                    // The next glyph's box as measured, a little wider for
                    // what rounding its outline may add.
                    const GlyphBox& n = boxes[next];
                    const Rect drawn = Within(box, x, y, x + w, y + h);
                    const Rect met = Intersect(
                        Within(box, originX + n.Left - 2, originY + n.Top - 2,
                               originX + n.Left + n.Width + 2, originY + n.Top + n.Rows + 2),
                        drawn);
                    after.Open(target, met);
                }
                LayRendered(target, box, x, y, slot->bitmap, overhang, row, colour, before, after);
            }
            std::swap(before, after);
            ++next;
            return true;
        },
        endX);
    return box;
}

}  // namespace zarvo
