// Which installed font file draws the captions, and which of its family's
// files stand in for bold and italic. The choice runs over a catalogue of
// installed faces (fontconfig on the real host) so the order of fallbacks can
// be followed without depending on the fonts a machine happens to have.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarvo {

// Weights and slants on fontconfig's scales.
constexpr double kRegularWeight = 80;
constexpr double kBoldWeight = 200;
// From demibold up a face counts as bold.
constexpr double kLeastBoldWeight = 180;
constexpr int kRomanSlant = 0;
constexpr int kNormalWidth = 100;

struct FontFile {
    std::string Path;
    int Index = 0;                      // face within a collection file
    std::vector<std::string> Families;  // every name the face answers to
    double Weight = kRegularWeight;
    int Slant = kRomanSlant;
    int Width = kNormalWidth;
    bool Scalable = true;

    bool Bold() const { return Weight >= kLeastBoldWeight; }
    bool Italic() const { return Slant > kRomanSlant; }
    bool SameFile(const FontFile& other) const {
        return Path == other.Path && Index == other.Index;
    }
};

class FontCatalogue {
public:
    virtual ~FontCatalogue() = default;
    // The installed face closest to that family in the regular style, of
    // whatever family it turns out to be; nothing only when no font exists.
    virtual std::optional<FontFile> Nearest(std::string_view family) = 0;
    // Every installed face of that family.
    virtual std::vector<FontFile> Family(std::string_view family) = 0;
    // Every installed face.
    virtual std::vector<FontFile> All() = 0;
};

// Family names compare as fontconfig compares them: ASCII case and spaces aside.
bool SameFamilyName(std::string_view a, std::string_view b);
bool HasFamily(const FontFile& face, std::string_view family);

// fontconfig's generic families, which stand for whatever face it
// configures for them (monospace, sans-serif, serif), of any family name.
bool IsGenericFamily(std::string_view family);

// Mincho-style Japanese serif families, tried in this order after the
// preferred face; the fixed-pitch ones first.
const std::vector<std::string_view>& MinchoFamilies();

// Offers faces to opens() in the order of preference until one opens: the
// preferred family (a generic one as the catalogue resolves it), a Mincho,
// whatever serves as serif, then any face (scalable, upright and regular
// weight first). Nothing if none opens.
std::optional<FontFile> ChooseFace(FontCatalogue& catalogue, std::string_view preferred,
                                   const std::function<bool(const FontFile&)>& opens);

struct FaceSet {
    FontFile Regular;
    std::optional<FontFile> Bold;
    std::optional<FontFile> Italic;
    std::optional<FontFile> BoldItalic;
};

// The regular face with the real bold, italic and bold italic files of its
// family, of the width closest to its own; slots without one stay empty.
FaceSet StyleFaces(FontCatalogue& catalogue, const FontFile& regular);

enum class FaceSlot { Regular, Bold, Italic, BoldItalic };

struct StyleChoice {
    FaceSlot Slot = FaceSlot::Regular;
    bool SyntheticBold = false;
    bool SyntheticItalic = false;
    bool operator==(const StyleChoice&) const = default;
};

// The face for a bold/italic request and what must be synthesised on top:
// as few synthetic styles as possible, a real bold rather than a real italic
// when only one of the two exists.
StyleChoice ChooseStyle(const FaceSet& faces, bool bold, bool italic);

}  // namespace zarvo
