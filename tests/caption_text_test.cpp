// The caption face's fallback order over a made-up catalogue, and the
// renderer itself: without any font, and with whatever font this machine has.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/desktop/text.h"
#include "host/face_choice.h"

namespace zarvo {
namespace {

// "ＭＳ 明朝"
constexpr const char* kPreferred = "\xEF\xBC\xAD\xEF\xBC\xB3 \xE6\x98\x8E\xE6\x9C\x9D";

// Describes a made-up face: by default upright, regular, of normal width and scalable, so a row
// spells out just what departs from that. The path is a label that identifies the face in the
// results; the helper opens no file.
FontFile Face(std::string path, std::vector<std::string> families, double weight = kRegularWeight,
              int slant = kRomanSlant, int width = kNormalWidth, bool scalable = true) {
    FontFile f;
    f.Path = std::move(path);
    f.Families = std::move(families);
    f.Weight = weight;
    f.Slant = slant;
    f.Width = width;
    f.Scalable = scalable;
    return f;
}

// Answers like fontconfig: a named family if installed, else the face that
// stands for the generic name, else the first installed face at all.
class FakeCatalogue : public FontCatalogue {
public:
    // Order counts. Nearest gives the first match and falls back on the front of this list, so the
    // order in a test row is part of what it checks.
    std::vector<FontFile> Installed;
    std::map<std::string, std::string> Generic;  // generic family -> path

    // Finds upright, non-bold faces by name; a family installed only in bold or slanted falls
    // through to the later steps. The answer need not carry the name asked for: with sans, serif
    // and ipa installed, asking for kPreferred gives sans.ttf, the front of the list. A caller has
    // to check the family itself before taking the answer as a match.
    std::optional<FontFile> Nearest(std::string_view family) override {
        for (const FontFile& f : Installed) {
            if (HasFamily(f, family) && !f.Bold() && !f.Italic()) return f;
        }
        // The key is looked up exactly as spelled, case included, and a path that is not among the
        // installed faces falls through to the last step.
        if (auto g = Generic.find(std::string(family)); g != Generic.end()) {
            for (const FontFile& f : Installed) {
                if (f.Path == g->second) return f;
            }
        }
        // Nothing comes back only when the catalogue is empty, so a value here does not mean that
        // the family exists.
        if (Installed.empty()) return std::nullopt;
        return Installed.front();
    }
    std::vector<FontFile> Family(std::string_view family) override {
        std::vector<FontFile> out;
        for (const FontFile& f : Installed) {
            if (HasFamily(f, family)) out.push_back(f);
        }
        return out;
    }
    std::vector<FontFile> All() override { return Installed; }
};

// One row: what is installed, which face stands for which generic name, which paths refuse to
// open, and the path that must win.
struct ChoiceCase {
    const char* name;
    std::vector<FontFile> installed;
    std::map<std::string, std::string> generic;
    std::set<std::string> broken;  // files that fail to open
    std::string expected;          // chosen path, empty for none
};

// The rows remove one step of the order at a time: the preferred face, IPAMincho, another Mincho,
// the serif, then any face at all. In the row where ms.ttf and ipam.ttf will not open, the choice
// has to go past both and end at serif.ttf, although sans.ttf stands first in the list.
TEST(FaceChoice, FallsBackInOrderToTheFirstFaceThatOpens) {
    // Carries a Latin and a Japanese name; kPreferred equals the second, so a match must look
    // through all the names of a face and not just the first.
    const FontFile ms = Face("ms.ttf", {"MS Mincho", kPreferred});
    const FontFile ipa = Face("ipam.ttf", {"IPAMincho", "IPA\xE6\x98\x8E\xE6\x9C\x9D"});
    const FontFile takao = Face("takao.ttf", {"TakaoMincho"});
    const FontFile sans = Face("sans.ttf", {"Some Sans"});
    const FontFile serif = Face("serif.ttf", {"Some Serif"});
    // Not scalable, and put first in the rows for the last step. Taking faces in installed order
    // would give fixed.pcf there, while the rows want it only after the three outlines have
    // failed.
    const FontFile bitmap =
        Face("fixed.pcf", {"Fixed"}, kRegularWeight, kRomanSlant, kNormalWidth, false);
    const FontFile heavy = Face("heavy.ttf", {"Heavy"}, kBoldWeight);
    const FontFile slanted = Face("slanted.ttf", {"Slanted"}, kRegularWeight, 100);
    const std::map<std::string, std::string> serifAlias{{"serif", "serif.ttf"}};
    // Makes a bold face stand for the serif. The rows using it also mark heavy.ttf as broken,
    // which pushes the choice beyond the serif step to the search through all faces.
    const std::map<std::string, std::string> heavyAlias{{"serif", "heavy.ttf"}};

    const std::vector<ChoiceCase> cases{
        {"the preferred face when installed", {sans, ipa, ms}, serifAlias, {}, "ms.ttf"},
        {"a Mincho, not what the preferred name was matched to",
         {sans, serif, ipa},
         serifAlias,
         {},
         "ipam.ttf"},
        {"another Mincho when IPAMincho is missing",
         {sans, takao, serif},
         serifAlias,
         {},
         "takao.ttf"},
        {"IPAMincho before the other Minchos", {takao, ipa}, {}, {}, "ipam.ttf"},
        {"the serif without any Japanese face", {sans, serif}, serifAlias, {}, "serif.ttf"},
        {"the next step when a face will not open",
         {sans, ms, ipa, serif},
         serifAlias,
         {"ms.ttf", "ipam.ttf"},
         "serif.ttf"},
        {"any face, scalable upright regular first",
         {bitmap, heavy, slanted, sans},
         heavyAlias,
         {"heavy.ttf"},
         "sans.ttf"},
        {"any face, upright before slanted",
         {bitmap, heavy, slanted, sans},
         heavyAlias,
         {"heavy.ttf", "sans.ttf"},
         "slanted.ttf"},
        {"any face that opens at all",
         {bitmap, heavy, slanted, sans},
         heavyAlias,
         {"heavy.ttf", "sans.ttf", "slanted.ttf"},
         "fixed.pcf"},
        {"nothing when no font is installed", {}, {}, {}, ""},
        {"nothing when no font opens",
         {ms, ipa, serif},
         serifAlias,
         {"ms.ttf", "ipam.ttf", "serif.ttf"},
         ""},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeCatalogue catalogue;
        catalogue.Installed = c.installed;
        catalogue.Generic = c.generic;
        std::vector<std::string> tried;
        // Stands in for opening the file: it notes the path offered and refuses those listed as
        // broken. Since refusals are noted too, tried holds the whole walk, which the check for
        // repeats below needs.
        const auto chosen = ChooseFace(catalogue, kPreferred, [&](const FontFile& f) {
            tried.push_back(f.Path);
            return c.broken.count(f.Path) == 0;
        });
        // No choice is turned into an empty path, which is how a row writes that none is expected.
        EXPECT_EQ(chosen ? chosen->Path : std::string(), c.expected);
        // No file is offered twice, however many steps name it.
        EXPECT_EQ(std::set<std::string>(tried.begin(), tried.end()).size(), tried.size());
    }
}

// A generic name is answered by whatever the catalogue maps it to, even though the face's own
// family is called something else, here Some Mono.
TEST(FaceChoice, AGenericFamilyIsTheFaceTheCatalogueStandsForIt) {
    const FontFile mono = Face("mono.ttf", {"Some Mono"});
    const FontFile ipa = Face("ipam.ttf", {"IPAMincho"});
    for (const char* generic : {"monospace", "Monospace", "sans-serif", "serif"}) {
        SCOPED_TRACE(generic);
        FakeCatalogue catalogue;
        // The Mincho stands first on purpose: a generic lookup that missed would return the front
        // of the list, ipam.ttf, and fail the check. For the same reason the name must reach the
        // catalogue with its case kept, as Monospace is the key in its own round.
        catalogue.Installed = {ipa, mono};
        catalogue.Generic = {{generic, "mono.ttf"}};
        const auto chosen = ChooseFace(catalogue, generic, [](const FontFile&) { return true; });
        ASSERT_TRUE(chosen);
        EXPECT_EQ(chosen->Path, "mono.ttf");
        // Where it will not open, the fallbacks follow as for a named face.
        const auto fallback =
            ChooseFace(catalogue, generic, [](const FontFile& f) { return f.Path != "mono.ttf"; });
        ASSERT_TRUE(fallback);
        EXPECT_EQ(fallback->Path, "ipam.ttf");
    }
    // A family merely named like one is not generic.
    EXPECT_FALSE(IsGenericFamily("monospaced"));
}

// Blanks are dropped wherever they stand, leading and doubled ones included, and case is ignored.
// Both names must then match to the end: one letter more, or a name that is merely the beginning
// of the other, makes them differ.
TEST(FaceChoice, FamilyNamesCompareWithoutCaseOrSpaces) {
    EXPECT_TRUE(SameFamilyName("IPAMincho", "ipa mincho"));
    EXPECT_TRUE(SameFamilyName(" DejaVu  Serif", "dejavuserif"));
    EXPECT_TRUE(SameFamilyName(kPreferred, "\xEF\xBC\xAD\xEF\xBC\xB3\xE6\x98\x8E\xE6\x9C\x9D"));
    EXPECT_FALSE(SameFamilyName("IPAMincho", "IPAPMincho"));
    EXPECT_FALSE(SameFamilyName("IPAMincho", "IPAMinch"));
    EXPECT_FALSE(SameFamilyName("", "x"));
}

// Each decoy fails on one point. cb.ttf is bold and shares the family name but has width 87,
// black.ttf has another weight than plain bold, and other-bi.ttf is the only bold italic but
// belongs to another family, so that slot must stay empty instead of borrowing it.
TEST(FaceChoice, StyleFacesAreRealFilesOfTheSameFamilyAndWidth) {
    const FontFile regular = Face("r.ttf", {"Serif Sample"});
    FakeCatalogue catalogue;
    catalogue.Installed = {
        regular,
        Face("cb.ttf", {"Serif Sample", "Serif Sample Condensed"}, kBoldWeight, 0, 87),
        Face("b.ttf", {"Serif Sample"}, kBoldWeight),
        Face("black.ttf", {"Serif Sample"}, 210),
        Face("i.ttf", {"Serif Sample"}, kRegularWeight, 100),
        Face("other-bi.ttf", {"Other"}, kBoldWeight, 100),
    };
    const FaceSet set = StyleFaces(catalogue, regular);
    EXPECT_EQ(set.Regular.Path, "r.ttf");
    ASSERT_TRUE(set.Bold);
    EXPECT_EQ(set.Bold->Path, "b.ttf");
    ASSERT_TRUE(set.Italic);
    EXPECT_EQ(set.Italic->Path, "i.ttf");
    // The message reads through BoldItalic, which is fine because gtest evaluates it only when the
    // check fails, and then the slot holds a value.
    EXPECT_FALSE(set.BoldItalic) << set.BoldItalic->Path;

    // A family of a single file leaves the three style slots empty; ChooseStyle takes an empty
    // slot as the sign that the style has to be synthesised.
    FakeCatalogue lone;
    lone.Installed = {Face("ipam.ttf", {"IPAMincho"})};
    const FaceSet single = StyleFaces(lone, lone.Installed.front());
    EXPECT_FALSE(single.Bold);
    EXPECT_FALSE(single.Italic);
    EXPECT_FALSE(single.BoldItalic);
}

// A real face for the exact style wins. For bold italic with both halves present, the real bold is
// taken and the slant made up; with the italic alone, the bold is made up. A bold italic face is
// not used for plain bold, since its slant could not be taken away. A regular face that is already
// bold is not emboldened again, and stays bold when plain text is asked for.
TEST(FaceChoice, StyleUsesRealFacesAndSynthesisesTheRest) {
    const FontFile regular = Face("r", {"F"});
    const FontFile bold = Face("b", {"F"}, kBoldWeight);
    const FontFile italic = Face("i", {"F"}, kRegularWeight, 100);
    const FontFile boldItalic = Face("bi", {"F"}, kBoldWeight, 100);
    const FontFile boldOnly = Face("heavy", {"H"}, kBoldWeight);
    using S = FaceSlot;
    // In the rows the faces stand in the order regular, bold, italic, bold italic, and the
    // expected choice lists the slot, then synthetic bold, then synthetic italic.
    struct Case {
        const char* name;
        FaceSet faces;
        bool bold, italic;
        StyleChoice expected;
    };
    const std::vector<Case> cases{
        {"regular only, bold italic", {regular, {}, {}, {}}, true, true, {S::Regular, true, true}},
        {"regular only, plain", {regular, {}, {}, {}}, false, false, {S::Regular, false, false}},
        {"all four, bold italic",
         {regular, bold, italic, boldItalic},
         true,
         true,
         {S::BoldItalic, false, false}},
        {"all four, italic",
         {regular, bold, italic, boldItalic},
         false,
         true,
         {S::Italic, false, false}},
        {"all four, plain",
         {regular, bold, italic, boldItalic},
         false,
         false,
         {S::Regular, false, false}},
        {"bold and italic, bold italic: the real bold",
         {regular, bold, italic, {}},
         true,
         true,
         {S::Bold, false, true}},
        {"italic only, bold italic",
         {regular, {}, italic, {}},
         true,
         true,
         {S::Italic, true, false}},
        {"bold italic only, bold",
         {regular, {}, {}, boldItalic},
         true,
         false,
         {S::Regular, true, false}},
        {"a bold regular face, bold",
         {boldOnly, {}, {}, {}},
         true,
         false,
         {S::Regular, false, false}},
        {"a bold regular face, plain",
         {boldOnly, {}, {}, {}},
         false,
         false,
         {S::Regular, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StyleChoice got = ChooseStyle(c.faces, c.bold, c.italic);
        EXPECT_EQ(got.Slot, c.expected.Slot);
        EXPECT_EQ(got.SyntheticBold, c.expected.SyntheticBold);
        EXPECT_EQ(got.SyntheticItalic, c.expected.SyntheticItalic);
    }
}

// Red and green are higher here than in the background and blue is lower, so a blend of the two
// moves each channel in one known direction. GlyphsOnlyAntiAliasedFromTheTopLeft relies on that;
// other colours would need its comparisons turned round.
constexpr Colour kGold = RGB(255, 200, 0);
constexpr Pixel kBackground = PixelOf(RGB(0, 0, 96));

TextStyle Style(float points, bool bold = true, bool italic = true, Colour fore = kGold) {
    TextStyle s;
    s.Face = kPreferred;
    s.Points = points;
    s.Bold = bold;
    s.Italic = italic;
    s.Fore = fore;
    return s;
}

// One flat colour throughout, so a pixel that no longer equals kBackground must have been drawn
// on.
Raster Backdrop() {
    Raster r(800, 600);
    r.Fill(r.Bounds(), kBackground);
    return r;
}

// Right and bottom are exclusive: a box from 290 to 300 holds the columns 290 to 299.
bool Inside(const Rect& r, int x, int y) {
    return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
}

// The order matters: the variable is set before the renderer is made, as fontconfig reads it when
// it loads its configuration, and the inner block destroys the renderer before the old value
// returns. Were the variable left set, later tests in the same process could find no fonts either.
TEST(CaptionText, WithoutAnyFontDrawsNothingAndSaysSoOnce) {
    const std::string config = testing::TempDir() + "zarvo-no-fonts.conf";
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before anything reads it. It names no font directory, which leaves fontconfig with nothing
    // to find.
    std::ofstream(config) << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
    const char* before = std::getenv("FONTCONFIG_FILE");
    // The value is copied because setenv may invalidate the pointer that getenv returned.
    // Afterwards before serves only to tell an unset variable from a set one.
    const std::string saved = before ? before : "";
    setenv("FONTCONFIG_FILE", config.c_str(), 1);
    {
        // Capturing starts ahead of the constructor, so a message written while the renderer sets
        // itself up would count as well.
        testing::internal::CaptureStderr();
        CaptionText text(96);
        EXPECT_FALSE(text.Available(kPreferred));
        EXPECT_EQ(text.FaceFile(kPreferred), "");
        Raster r = Backdrop();
        // The title's lines, then a status line in another face.
        EXPECT_TRUE(text.Draw(r, 290, 160, "KELVARONDINE", Style(28)).Empty());
        EXPECT_TRUE(text.Draw(r, 90, 240, "*  ZARVOTRELLA 2  *", Style(48)).Empty());
        TextStyle other = Style(20);
        other.Face = "Serif";
        EXPECT_TRUE(text.Draw(r, 10, 310, "* ZARVO-2 *", other).Empty());
        for (int y = 0; y < r.Height(); ++y) {
            for (int x = 0; x < r.Width(); ++x) ASSERT_EQ(r.At(x, y), kBackground);
        }
        const std::string said = testing::internal::GetCapturedStderr();
        // This has to stop the test on an empty string, because the checks below use size() - 1
        // and end() - 1.
        ASSERT_FALSE(said.empty()) << "nothing said";
        // The first newline is also the last character, so two queries and three draws in two
        // faces gave one line between them.
        EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
        EXPECT_EQ(said.rfind("zarvo: ", 0), 0u) << said;
        // The closing newline is left out of the range, as it lies below 0x20 and would fail the
        // test for printable ASCII.
        EXPECT_TRUE(std::all_of(said.begin(), said.end() - 1, [](char c) {
            return c >= 0x20 && c < 0x7F;
        })) << said;
    }
    if (before) {
        setenv("FONTCONFIG_FILE", saved.c_str(), 1);
    } else {
        // A variable that was not set before is removed, since an empty value is not the same as
        // none.
        unsetenv("FONTCONFIG_FILE");
    }
}

// gtest builds a new fixture for each test, so each starts with its own CaptionText and sees no
// fonts or sizes opened by another. Skipping in SetUp keeps the test body from running.
class CaptionTextDrawing : public testing::Test {
protected:
    void SetUp() override {
        if (!text_.Available(kPreferred)) GTEST_SKIP() << "no font installed";
    }
    // At 96 dots per inch a point is 96 / 72 pixels, so 28 points make an em of about 37 pixels
    // and 48 points one of 64.
    CaptionText text_{96};
};

TEST_F(CaptionTextDrawing, GlyphsOnlyAntiAliasedFromTheTopLeft) {
    Raster r = Backdrop();
    // The two fractions lie on either side of a half to show rounding to the nearest pixel: 290.4
    // goes down to 290 and 159.6 up to 160. Cutting the fraction off would give 159 for the top.
    const Rect touched = text_.Draw(r, 290.4f, 159.6f, "KELVARONDINE", Style(28));
    ASSERT_FALSE(touched.Empty());
    EXPECT_EQ(touched.Left, 290);
    EXPECT_EQ(touched.Top, 160);

    long long solid = 0, blended = 0;
    for (int y = 0; y < r.Height(); ++y) {
        for (int x = 0; x < r.Width(); ++x) {
            const Pixel p = r.At(x, y);
            if (p == kBackground) continue;
            // The returned box must cover all the ink, so a caller can refresh that box alone.
            ASSERT_TRUE(Inside(touched, x, y)) << x << "," << y;
            if (p == PixelOf(kGold)) {
                ++solid;
                continue;
            }
            // Edges mix the glyph colour into the backdrop, channel by channel.
            ++blended;
            EXPECT_GE(RedOf(p), RedOf(kBackground));
            EXPECT_GE(GreenOf(p), GreenOf(kBackground));
            EXPECT_LE(BlueOf(p), BlueOf(kBackground));
        }
    }
    // The two floors rule out both ways of failing quietly: faint text without a full-strength
    // core, and hard-edged text without blended pixels.
    EXPECT_GT(solid, 200);
    EXPECT_GT(blended, 100);
}

TEST_F(CaptionTextDrawing, PointsScaleWithTheResolution) {
    // Height of the line box, and of the ink of capitals alone.
    const auto heights = [](CaptionText& text, float points) {
        Raster r = Backdrop();
        const Rect box = text.Draw(r, 10, 10, "KELVARONDINE", Style(points));
        // The starting values are crossed so that the first inked row sets both. With no ink at
        // all the height comes out as -1 - 600 + 1 = -600, which fails the lower bound below.
        int top = r.Height(), bottom = -1;
        for (int y = 0; y < r.Height(); ++y) {
            for (int x = 0; x < r.Width(); ++x) {
                if (r.At(x, y) == kBackground) continue;
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
        return std::make_pair(box.Height(), bottom - top + 1);
    };
    const auto [box24, caps24] = heights(text_, 24);
    const auto [box48, caps48] = heights(text_, 48);
    // 48 points at 96 dots per inch are an em of 64 pixels; capitals stand
    // about 0.7 em tall in any face.
    EXPECT_GE(caps48, 0.6 * 64);
    // With the bound above this allows 39 to 54 rows, as 0.6 * 64 is 38.4 and 0.85 * 64 is 54.4.
    // The range is wide because the face is whichever one this machine offers.
    EXPECT_LE(caps48, 0.85 * 64);
    EXPECT_NEAR(box48, 2 * box24, 2);
    EXPECT_NEAR(caps48, 2 * caps24, 3);

    // 120 / 96 is 1.25, so the same 48 points make an em of 80 pixels, and the line box grows by
    // that factor to within two pixels of rounding.
    CaptionText finer(120);
    EXPECT_NEAR(heights(finer, 48).first, box48 * 1.25, 2);
}

TEST_F(CaptionTextDrawing, BoldAndItalicChangeTheGlyphs) {
    const auto draw = [this](bool bold, bool italic) {
        Raster r = Backdrop();
        text_.Draw(r, 10, 10, "KELVARONDINE", Style(28, bold, italic));
        long long ink = 0;
        // The first 100 rows are enough: the line starts at row 10 and its em is about 37 pixels.
        for (int y = 0; y < 100; ++y) {
            for (int x = 0; x < r.Width(); ++x) ink += r.At(x, y) != kBackground;
        }
        return std::make_pair(ink, r);
    };
    const auto [plainInk, plain] = draw(false, false);
    const auto [boldInk, bold] = draw(true, false);
    const auto [italicInk, italic] = draw(false, true);
    EXPECT_GT(boldInk, plainInk);
    const auto differs = [](const Raster& a, const Raster& b) {
        for (int y = 0; y < 100; ++y) {
            for (int x = 0; x < a.Width(); ++x) {
                if (a.At(x, y) != b.At(x, y)) return true;
            }
        }
        return false;
    };
    // Slanting moves ink about without having to add any, so italics are compared pixel by pixel,
    // whereas bold is judged by the amount of ink.
    EXPECT_TRUE(differs(plain, italic));
    EXPECT_TRUE(differs(bold, italic));
}

TEST_F(CaptionTextDrawing, DrawsInTheFaceTheStyleNamesEachKeptOpenOnItsOwn) {
    constexpr const char* kOther = "DejaVu Sans";
    // If the second face is missing, both names may lead to the same file; the pictures would then
    // be equal for a good reason, so the test is skipped.
    if (text_.FaceFile(kOther) == text_.FaceFile(kPreferred)) {
        GTEST_SKIP() << "no second face installed";
    }
    const auto draw = [this](const char* face, float points, bool bold) {
        Raster r = Backdrop();
        TextStyle style = Style(points, bold, false);
        style.Face = face;
        text_.Draw(r, 10, 10, "KELVARONDINE", style);
        return r;
    };
    const auto same = [](const Raster& a, const Raster& b) {
        for (int y = 0; y < a.Height(); ++y) {
            for (int x = 0; x < a.Width(); ++x) {
                if (a.At(x, y) != b.At(x, y)) return false;
            }
        }
        return true;
    };
    // Both reference pictures are taken before the 48-point regular draw. Drawing them again
    // afterwards shows that neither the other face nor the other size and style left anything
    // behind in what is kept open.
    const Raster preferred = draw(kPreferred, 28, true);
    const Raster other = draw(kOther, 28, true);
    EXPECT_FALSE(same(preferred, other));
    // Another size and style on one face leave the other's as they were.
    draw(kOther, 48, false);
    EXPECT_TRUE(same(draw(kPreferred, 28, true), preferred));
    EXPECT_TRUE(same(draw(kOther, 28, true), other));
}

TEST_F(CaptionTextDrawing, ClipsAtTheEdgesAndIgnoresWhatCannotBeDrawn) {
    struct Case {
        float x, y, points;
        const char* text;
        bool drawsSomething;
    };
    // Positions far outside, NaN and 1e30 have to be refused before they become pixel numbers, as
    // converting a float that does not fit an int is undefined. The first two rows are cut by
    // opposite corners: from 760, 570 just 40 columns and 30 rows remain on the raster.
    const std::vector<Case> cases{
        {-60, -20, 48, "*  ZARVOTRELLA 2  *", true},
        {760, 570, 48, "*  ZARVOTRELLA 2  *", true},
        {800, 100, 48, "off to the right", false},
        {100, 600, 48, "off the bottom", false},
        {-5000, 100, 48, "off to the left", false},
        {100, -200, 48, "off the top", false},
        {1e30f, 1e30f, 48, "far away", false},
        {-1e30f, -1e30f, 48, "far away", false},
        {std::nanf(""), 10, 48, "nowhere", false},
        {10, 10, 0, "no size", false},
        {10, 10, -12, "negative size", false},
        {10, 10, 1e30f, "beyond any screen", false},
        {10, 10, 48, "", false},
        // Far wider than the raster, running across all of it.
        {-3000, 100, 400, "*  ZARVOTRELLA 2  *", true},
        // Bytes that are not UTF-8, and characters the face lacks, amid letters.
        {10, 10, 48, "KEL\xFF\xFEVAR\xC3", true},
        {10, 10, 48, "KEL\xF0\x9F\x98\x80VAR\xF4\x8F\xBF\xBD", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Raster r = Backdrop();
        const Rect touched = text_.Draw(r, c.x, c.y, c.text, Style(c.points));
        EXPECT_EQ(!touched.Empty(), c.drawsSomething);
        // What is reported as touched must lie within the raster already, so clipping it once more
        // changes nothing.
        EXPECT_EQ(Intersect(touched, r.Bounds()), touched);
    }
}

TEST_F(CaptionTextDrawing, ALinesInkIsTheSameWhateverFollowsIt) {
    // What the line's box leaves out is lost: a slanted or emboldened last
    // glyph cut off by too narrow a box would show as ink the longer line has.
    const std::string line = "KELVARONDINE";
    const std::string longer = line + "     ";
    std::string cut = line;
    // Appended as a single character, because a literal holding a NUL would end there when turned
    // into a std::string. The words after it are in the string's length but must leave no ink.
    cut += '\0';
    cut += "and what a C string would not hold";
    struct Case {
        const char* face;
        float points;
        bool bold, italic;
    };
    // Small, large, upright, slanted and emboldened lines are mixed, since the overhang that a
    // narrow box would cut off depends on size and style.
    const std::vector<Case> cases{
        {kPreferred, 9, false, false},  {kPreferred, 28, true, true},  {kPreferred, 48, true, false},
        {kPreferred, 111, false, true}, {"DejaVu Sans", 28, true, true}, {"DejaVu Serif", 72, true, true},
    };
    for (const Case& c : cases) {
        for (const std::string& followed : {longer, cut}) {
            SCOPED_TRACE(std::string(c.face) + " " + std::to_string(c.points) +
                         (c.bold ? " bold" : "") + (c.italic ? " italic" : "") +
                         (followed == longer ? ", spaces after" : ", a NUL after"));
            TextStyle style = Style(c.points, c.bold, c.italic);
            style.Face = c.face;
            Raster alone = Backdrop(), then = Backdrop();
            const Rect box = text_.Draw(alone, 20, 20, line, style);
            const Rect longerBox = text_.Draw(then, 20, 20, followed, style);
            ASSERT_FALSE(box.Empty());
            EXPECT_EQ(Intersect(box, longerBox), box);
            // The whole raster is compared, not just the box, so ink lost at the end of the short
            // line and stray ink from the longer one both show.
            for (int y = 0; y < alone.Height(); ++y) {
                for (int x = 0; x < alone.Width(); ++x) {
                    ASSERT_EQ(alone.At(x, y), then.At(x, y)) << x << "," << y;
                }
            }
        }
    }
}

// A pixel shared by two glyphs shows the difference. With blue 100 below, a colour of blue 0 and
// coverage 128, one laying gives (100 * 127 + 127) / 255 = 50; laying it again over that gives 25,
// a value the single mix at this coverage does not produce.
TEST_F(CaptionTextDrawing, ALineIsLaidOnceWhereverItsGlyphsMeet) {
    // Neighbours that meet (a slant, a bold's smear, a tight pair) must join
    // their coverage and lay the colour once, as a line rendered whole does:
    // laid one over the other, a pixel both touch comes out with two
    // roundings and darker than any one coverage gives. Each pixel must be
    // the colour over the backdrop at the coverage white on black shows.
    struct Case {
        const char* face;
        const char* text;
        float points;
        bool bold, italic;
    };
    const std::vector<Case> cases{
        {kPreferred, "KELVARONDINE", 28, true, true},
        {kPreferred, "*  ZARVOTRELLA 2  *", 48, true, true},
        {"DejaVu Serif", "AVAWAVTYfiffjgy", 72, true, true},
        {"DejaVu Sans", "VA//\\ Tj", 36, true, false},
    };
    const Colour colour = RGB(255, 200, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.face) + ": " + c.text);
        // White over black turns the renderer into a probe for coverage: (255 * a + 127) / 255 is
        // a again, so the red channel reads back the coverage itself.
        TextStyle style = Style(c.points, c.bold, c.italic, RGB(255, 255, 255));
        style.Face = c.face;
        Raster coverage(800, 200), drawn(800, 200);
        coverage.Fill(coverage.Bounds(), 0);
        for (int y = 0; y < drawn.Height(); ++y) {
            for (int x = 0; x < drawn.Width(); ++x) {
                // Green changes along x and blue along y while red stays at 0x30, so the mixing is
                // tried over many different values below. An error that cancels out on a flat
                // backdrop would show here.
                drawn.Row(y)[x] = static_cast<Pixel>(((x * 7) & 0xFF) << 8 | ((y * 3) & 0xFF) | 0x300000);
            }
        }
        // Copied before drawing, because the expected colour is worked out from what lay beneath.
        const Raster under = drawn;
        ASSERT_FALSE(text_.Draw(coverage, 10, 10, c.text, style).Empty());
        style.Fore = colour;
        // Text, position, size and style must match the coverage draw exactly, with only the
        // colour changed; otherwise the two rasters could not be compared pixel by pixel.
        text_.Draw(drawn, 10, 10, c.text, style);
        long long differing = 0;
        for (int y = 0; y < drawn.Height(); ++y) {
            for (int x = 0; x < drawn.Width(); ++x) {
                const int a = RedOf(coverage.At(x, y));
                const Pixel below = under.At(x, y);
                // Adding 127 rounds to the nearest whole. For red, 255 over 48 at coverage 100 is
                // (25500 + 7440 + 127) / 255 = 129, and the exact value is about 129.2.
                const auto mix = [a](int over, int b) { return (over * a + b * (255 - a) + 127) / 255; };
                const Pixel expected =
                    a == 0 ? below
                           : static_cast<Pixel>(mix(255, RedOf(below)) << 16 |
                                                mix(200, GreenOf(below)) << 8 | mix(0, BlueOf(below)));
                // Differences are counted and checked once per row, so a wrong blend gives one
                // failure with its extent instead of one for each pixel.
                if (drawn.At(x, y) != expected) ++differing;
            }
        }
        EXPECT_EQ(differing, 0);
    }
}

}  // namespace
}  // namespace zarvo
