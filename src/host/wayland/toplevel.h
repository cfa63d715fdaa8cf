// A full-screen xdg-shell window on one output: the show's own, or a black
// cover over an output the show is not on. Nothing shows until a buffer is
// committed on it, so a copy that ends while loading shows nothing.
#pragma once

#include <cstdint>
#include <memory>

struct wl_array;
struct wl_buffer;
struct wl_output;
struct wl_surface;
struct xdg_surface;
struct xdg_toplevel;

namespace zarvo {

class WaylandDisplay;

class FullScreenWindow {
public:
    // Asks for full screen on output and waits, up to the time a start
    // waits for the compositor, for the size the compositor gives it.
    FullScreenWindow(WaylandDisplay& display, wl_output* output);
    // A cover: black from its first configure on, at each size the
    // compositor gives it (width x height units where it leaves that to
    // the window), with no wait for any of it.
    static std::unique_ptr<FullScreenWindow> Cover(WaylandDisplay& display, wl_output* output,
                                                   int width, int height);
    ~FullScreenWindow();
    FullScreenWindow(const FullScreenWindow&) = delete;
    FullScreenWindow& operator=(const FullScreenWindow&) = delete;

    wl_surface* Surface() const { return surface_; }
    // In the surface's units, as the compositor configured it; 0 when it
    // left the size to the window.
    int Width() const { return width_; }
    int Height() const { return height_; }
    // The compositor asked the window to close (a key binding, say).
    bool CloseAsked() const { return closeAsked_; }

private:
    FullScreenWindow(WaylandDisplay& display, wl_output* output, bool cover);
    // All black over the configured size, or the cover's own where none.
    void ShowBlack();

    static void Configure(void* data, xdg_toplevel* toplevel, std::int32_t width,
                          std::int32_t height, wl_array* states);
    static void Close(void* data, xdg_toplevel* toplevel);
    static void SurfaceConfigure(void* data, xdg_surface* surface, std::uint32_t serial);

    WaylandDisplay& display_;
    wl_surface* surface_ = nullptr;
    xdg_surface* xdgSurface_ = nullptr;
    xdg_toplevel* toplevel_ = nullptr;
    wl_buffer* black_ = nullptr;
    int width_ = 0, height_ = 0;
    bool cover_ = false;
    int coverWidth_ = 0, coverHeight_ = 0;  // where the compositor gives no size
    int blackWidth_ = 0, blackHeight_ = 0;  // black_'s
    bool configured_ = false;
    bool closeAsked_ = false;
};

}  // namespace zarvo
