// The installed faces as fontconfig lists and matches them: the catalogue the
// captions' face is chosen from (see face_choice.h) on the real host.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "host/face_choice.h"

struct _FcConfig;
struct _FcPattern;

namespace zarvo {

class FontconfigCatalogue final : public FontCatalogue {
public:
    // Over a configuration of the caller's, which outlives the catalogue.
    explicit FontconfigCatalogue(_FcConfig* config) : config_(config) {}

    std::optional<FontFile> Nearest(std::string_view family) override;
    std::vector<FontFile> Family(std::string_view family) override;
    std::vector<FontFile> All() override;

private:
    // A listing reports each face as it is, without the synthetic emboldening
    // or slanting that matching may promise.
    std::vector<FontFile> List(_FcPattern* pattern);

    _FcConfig* config_;
};

}  // namespace zarvo
