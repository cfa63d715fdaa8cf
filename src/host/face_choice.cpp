#include "host/face_choice.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <tuple>

namespace zarvo {

namespace {

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Best of the faces that pass keep(), by the smallest cost.
template <typename Keep, typename Cost>
std::optional<FontFile> Best(const std::vector<FontFile>& faces, Keep keep, Cost cost) {
    const FontFile* best = nullptr;
    for (const FontFile& f : faces) {
        if (!keep(f)) continue;
        if (!best || cost(f) < cost(*best)) best = &f;
    }
    if (!best) return std::nullopt;
    return *best;
}

}  // namespace

bool SameFamilyName(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    for (;;) {
        while (i < a.size() && a[i] == ' ') ++i;
        while (j < b.size() && b[j] == ' ') ++j;
        if (i == a.size() || j == b.size()) return i == a.size() && j == b.size();
        if (FoldAscii(a[i]) != FoldAscii(b[j])) return false;
        ++i;
        ++j;
    }
}

bool HasFamily(const FontFile& face, std::string_view family) {
    return std::any_of(face.Families.begin(), face.Families.end(),
                       [family](const std::string& f) { return SameFamilyName(f, family); });
}

bool IsGenericFamily(std::string_view family) {
    for (const std::string_view generic : {"monospace", "sans-serif", "serif"}) {
        if (SameFamilyName(family, generic)) return true;
    }
    return false;
}

const std::vector<std::string_view>& MinchoFamilies() {
    static const std::vector<std::string_view> families{"IPAMincho",         "TakaoMincho",
                                                        "IPAexMincho",       "IPAPMincho",
                                                        "Noto Serif CJK JP", "Source Han Serif JP"};
    return families;
}

std::optional<FontFile> ChooseFace(FontCatalogue& catalogue, std::string_view preferred,
                                   const std::function<bool(const FontFile&)>& opens) {
    std::vector<FontFile> tried;
    const auto attempt = [&](const FontFile& face) {
        if (face.Path.empty()) return false;
        for (const FontFile& t : tried) {
            if (t.SameFile(face)) return false;
        }
        tried.push_back(face);
        return opens(face);
    };
    // The nearest face counts only if it really is of the family asked for:
    // the catalogue answers every request with something.
    const auto named = [&](std::string_view family) -> std::optional<FontFile> {
        if (family.empty()) return std::nullopt;
        auto face = catalogue.Nearest(family);
        if (face && HasFamily(*face, family) && attempt(*face)) return face;
        return std::nullopt;
    };

    if (auto face = named(preferred)) return face;
    // A generic name is whatever the catalogue makes of it.
    if (IsGenericFamily(preferred)) {
        if (auto face = catalogue.Nearest(preferred); face && attempt(*face)) return face;
    }
    for (std::string_view family : MinchoFamilies()) {
        if (auto face = named(family)) return face;
    }
    if (auto serif = catalogue.Nearest("serif"); serif && attempt(*serif)) return serif;

    std::vector<FontFile> all = catalogue.All();
    std::stable_sort(all.begin(), all.end(), [](const FontFile& a, const FontFile& b) {
        const auto rank = [](const FontFile& f) {
            return std::make_tuple(!f.Scalable, f.Italic(), std::fabs(f.Weight - kRegularWeight),
                                   std::abs(f.Width - kNormalWidth));
        };
        return rank(a) < rank(b);
    });
    for (const FontFile& face : all) {
        if (attempt(face)) return face;
    }
    return std::nullopt;
}

FaceSet StyleFaces(FontCatalogue& catalogue, const FontFile& regular) {
    FaceSet set{regular, {}, {}, {}};
    if (regular.Families.empty()) return set;
    const std::string& family = regular.Families.front();
    std::vector<FontFile> faces = catalogue.Family(family);
    // A catalogue may answer with near relations; only the family itself counts.
    std::erase_if(faces, [&](const FontFile& f) {
        return f.Path.empty() || f.SameFile(regular) || !HasFamily(f, family);
    });

    const auto pick = [&](bool bold, bool italic) {
        return Best(
            faces, [&](const FontFile& f) { return f.Bold() == bold && f.Italic() == italic; },
            [&](const FontFile& f) {
                const double weight = bold ? kBoldWeight : regular.Weight;
                return std::make_pair(std::abs(f.Width - regular.Width),
                                      std::fabs(f.Weight - weight));
            });
    };
    set.Bold = pick(true, false);
    set.Italic = pick(false, true);
    set.BoldItalic = pick(true, true);
    return set;
}

StyleChoice ChooseStyle(const FaceSet& faces, bool bold, bool italic) {
    struct Candidate {
        FaceSlot slot;
        const FontFile* face;
    };
    // Ordered so that the first face that fits leaves the least to synthesise,
    // with a real bold before a real italic.
    const std::array<Candidate, 4> candidates{{
        {FaceSlot::BoldItalic, faces.BoldItalic ? &*faces.BoldItalic : nullptr},
        {FaceSlot::Bold, faces.Bold ? &*faces.Bold : nullptr},
        {FaceSlot::Italic, faces.Italic ? &*faces.Italic : nullptr},
        {FaceSlot::Regular, &faces.Regular},
    }};
    const auto choice = [&](const Candidate& c) {
        return StyleChoice{c.slot, bold && !c.face->Bold(), italic && !c.face->Italic()};
    };
    for (const Candidate& c : candidates) {
        // A face can be made bolder or slanted, never the other way.
        if (c.face && !(c.face->Bold() && !bold) && !(c.face->Italic() && !italic)) {
            return choice(c);
        }
    }
    // Only a regular face that is itself bold or italic can leave nothing
    // fitting; it is still the best there is.
    return choice(candidates.back());
}

}  // namespace zarvo
