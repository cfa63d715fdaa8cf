// One output's surface and all that goes with it, the same for the show's
// output and the covers: the surface, its role (shell_role.h), its buffers
// and frame (the show's presenter, or a cover's one black buffer) and its
// scale: the show's at the fraction of a scale the compositor prefers for
// it, where it offers fractional scales and viewports, else at its
// output's whole scale (host/surface_scale.h). Nothing shows until a buffer
// is committed on it, so a copy that ends while loading shows nothing.
#pragma once

#include <memory>

#include "host/run_modes.h"
#include "host/surface_scale.h"

struct wl_buffer;
struct wl_surface;
struct wp_fractional_scale_v1;
struct wp_viewport;

namespace zarvo {

class ShellRole;
class ShmPresenter;
class ShmSurface;
class WaylandDisplay;
struct Output;

class OutputSurface {
public:
    // The show's: waits, up to the time a start waits for the compositor,
    // for the size the compositor gives it.
    static std::unique_ptr<OutputSurface> ForShow(WaylandDisplay& display, SurfaceRole role,
                                                  const Output& output, bool keyboard);
    // A cover: black from its first configure on, at each size the
    // compositor gives it (the output's where it leaves that to the
    // client), with no wait for any of it.
    static std::unique_ptr<OutputSurface> Cover(WaylandDisplay& display, SurfaceRole role,
                                                const Output& output);
    ~OutputSurface();
    OutputSurface(const OutputSurface&) = delete;
    OutputSurface& operator=(const OutputSurface&) = delete;

    wl_surface* Surface() const { return surface_; }
    const ShellRole& Role() const { return *role_; }
    SurfaceRole Kind() const { return kind_; }
    // The scale the compositor last preferred for the show's surface, in
    // 120ths; 0 until it tells one, and where it offers no fractions.
    int PreferredScale() const { return preferred_; }
    // The buffers to come drawn at scale over a surface of so many units.
    void SetScale(const SurfaceScale& scale, int unitsWide, int unitsHigh);

    // Below whatever else is top-most (a locker's surface), or back above
    // it (shell_role.h), at once.
    void Lower(bool lowered);

    // The show's buffers and what presents on them, width x height pixels,
    // made at the first call; releaseWait as ShmPresenter takes it.
    ShmPresenter& Presenter(int width, int height, double releaseWait);
    ShmPresenter* Presenting() const { return presenter_.get(); }
    // Those buffers gone, for others at another size; the surface keeps
    // what it last showed until they come.
    void DropPresenter();
    const ShmSurface* Buffers() const { return buffers_.get(); }

private:
    OutputSurface(WaylandDisplay& display, SurfaceRole role, const Output& output, bool keyboard,
                  bool cover);
    // All black over the configured size, or the cover's own where none.
    void ShowBlack();

    WaylandDisplay& display_;
    SurfaceRole kind_;
    wl_surface* surface_ = nullptr;
    std::unique_ptr<ShellRole> role_;
    wp_fractional_scale_v1* fraction_ = nullptr;
    wp_viewport* viewport_ = nullptr;
    int preferred_ = 0;
    bool cover_ = false;
    int coverWidth_ = 0, coverHeight_ = 0;  // where the compositor gives no size
    wl_buffer* black_ = nullptr;
    int blackWidth_ = 0, blackHeight_ = 0;  // black_'s
    std::unique_ptr<ShmSurface> buffers_;
    std::unique_ptr<ShmPresenter> presenter_;
};

}  // namespace zarvo
