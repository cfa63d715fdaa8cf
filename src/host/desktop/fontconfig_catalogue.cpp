/*
 * Turns fontconfig's patterns into FontFile values for choosing a face. Nearest asks for a best
 * match, while Family and All go through List, which returns the installed faces that fit a
 * pattern. Both ways end in FaceOf, which copies the properties out, so no result depends on a
 * pattern after it is destroyed. A face without a file path is dropped.
 */
#include "host/desktop/fontconfig_catalogue.h"

#include <fontconfig/fontconfig.h>

#include <cmath>
#include <string>
#include <utility>

namespace zarvo {

namespace {

// A property that is missing or of another type leaves FontFile's own default. A variable font may
// list its weight or width as a range, which FcPatternGetDouble does not return.
FontFile FaceOf(FcPattern* pattern) {
    FontFile face;
    FcChar8* s = nullptr;
    if (FcPatternGetString(pattern, FC_FILE, 0, &s) == FcResultMatch && s) {
        face.Path = reinterpret_cast<const char*>(s);
    }
    // A face can carry several family names, so the index runs until fontconfig reports no more.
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
        // Rounded, not cut: 87.5 becomes 88.
        face.Width = static_cast<int>(std::lround(d));
    }
    if (FcPatternGetBool(pattern, FC_SCALABLE, 0, &b) == FcResultMatch) face.Scalable = b;
    return face;
}

}  // namespace

std::optional<FontFile> FontconfigCatalogue::Nearest(std::string_view family) {
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return std::nullopt;
    const std::string name(family);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    // FcFontMatch expects both substitutions first: the configuration's rules, then defaults for
    // what is still unset.
    FcConfigSubstitute(config_, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config_, pattern, &result);
    FcPatternDestroy(pattern);
    // A match may be of another family than the one asked for, as fontconfig falls back to the
    // closest face.
    if (!match) return std::nullopt;
    FontFile face = FaceOf(match);
    FcPatternDestroy(match);
    if (face.Path.empty()) return std::nullopt;
    return face;
}

// Without substitution, a family that is not installed gives an empty list, not a fallback.
std::vector<FontFile> FontconfigCatalogue::Family(std::string_view family) {
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return {};
    const std::string name(family);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    std::vector<FontFile> faces = List(pattern);
    FcPatternDestroy(pattern);
    return faces;
}

std::vector<FontFile> FontconfigCatalogue::All() {
    // An empty pattern constrains nothing, so it lists every face.
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return {};
    std::vector<FontFile> faces = List(pattern);
    FcPatternDestroy(pattern);
    return faces;
}

std::vector<FontFile> FontconfigCatalogue::List(FcPattern* pattern) {
    std::vector<FontFile> faces;
    // Listed patterns hold only the properties named here, so anything FaceOf reads must be among
    // them.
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

}  // namespace zarvo
