// Buffers in shared memory (wl_shm), in the raster's own pixel layout
// (XRGB8888: 0x00RRGGBB in the machine's byte order), committed on the
// show's surface; the compositor's releases and frame callbacks go to the
// presenter. Shared memory is what every compositor takes, with or without a
// GPU: the show draws on the CPU anyway, and a buffer in GPU memory (EGL)
// would only add an upload the compositor may not be able to make.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "host/wayland/shm_presenter.h"

struct wl_buffer;
struct wl_callback;
struct wl_shm;
struct wl_surface;

namespace zarvo {

class WaylandDisplay;

class ShmSurface final : public BufferSink {
public:
    // damageInPixels: the compositor takes damage in buffer pixels
    // (wl_surface version 4); else the whole surface is damaged each commit.
    ShmSurface(WaylandDisplay& display, wl_surface* surface, bool damageInPixels);
    ~ShmSurface();
    ShmSurface(const ShmSurface&) = delete;
    ShmSurface& operator=(const ShmSurface&) = delete;

    // Where the compositor's answers go.
    void Tell(ShmPresenter* presenter) { presenter_ = presenter; }

    Pixel* NewBuffer(std::size_t index, int width, int height, int& pitch) override;
    void Commit(std::size_t index, const std::vector<Rect>& damage) override;
    bool AwaitRelease(double seconds) override;

    // The compositor has yet to call back for the last commit, made at
    // CommittedAt (monotonic seconds).
    bool FramePending() const { return frame_ != nullptr; }
    double CommittedAt() const { return committedAt_; }

private:
    struct Buffer {
        ShmSurface* Owner = nullptr;
        std::size_t Index = 0;
        wl_buffer* Proxy = nullptr;
        void* Memory = nullptr;
        std::size_t Bytes = 0;
    };
    static void Released(void* data, wl_buffer* buffer);
    static void FrameDone(void* data, wl_callback* callback, unsigned time);

    WaylandDisplay& display_;
    wl_surface* surface_;
    bool damageInPixels_;
    ShmPresenter* presenter_ = nullptr;
    std::vector<std::unique_ptr<Buffer>> buffers_;
    wl_callback* frame_ = nullptr;
    double committedAt_ = 0;
    unsigned long releases_ = 0;  // read so far
};

// A buffer all black, width x height pixels, that nothing ever draws in:
// memory the kernel gives zeroed and never has to hold. Null without one.
wl_buffer* BlackBuffer(wl_shm* shm, int width, int height);

}  // namespace zarvo
