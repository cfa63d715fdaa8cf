/*
 * Allocates screen buffers in anonymous shared memory and shows them on one Wayland surface.
 * NewBuffer hands the presenter mapped pixels to draw in, and Commit attaches such a buffer,
 * reports its damage and asks for a frame callback. The compositor's answers come back through the
 * static listeners Released and FrameDone, which update the state here and then pass the news to
 * the presenter set with Tell. BlackBuffer uses the same allocation without mapping it.
 */
#include "host/wayland/shm_buffers.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <climits>
#include <memory>

#include "host/desktop/clock.h"
#include "host/wayland/display.h"
#include "host/unique_fd.h"

namespace zarvo {

namespace {

// Memory of its own, shared with the compositor through the descriptor: an
// anonymous file that no other process can find by name. Its descriptor is
// closed once the compositor has its own; the mapping, when wanted, stays.
wl_buffer* SharedBuffer(wl_shm* shm, int width, int height, void** mapped, std::size_t& bytes) {
    // Four bytes a pixel: 1920 x 1080 gives a stride of 7680 and 8294400 bytes.
    const int stride = width * 4;
    bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
    const UniqueFd fd(memfd_create("zarvo-screen", MFD_CLOEXEC));
    if (!fd) return nullptr;
    if (ftruncate(fd.Get(), static_cast<off_t>(bytes)) != 0 || bytes > INT_MAX) return nullptr;
    if (mapped != nullptr) {
        *mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd.Get(), 0);
        if (*mapped == MAP_FAILED) {
            *mapped = nullptr;
            return nullptr;
        }
    }
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd.Get(), static_cast<int>(bytes));
    wl_buffer* buffer =
        wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
    // The protocol keeps the pool's memory alive for as long as a buffer made from it exists, so
    // the pool can go at once.
    wl_shm_pool_destroy(pool);
    return buffer;
}

}  // namespace

// Growing the empty file fills it with zeros, and zero is black in XRGB8888, so no mapping is
// needed. The caller owns the buffer returned.
wl_buffer* BlackBuffer(wl_shm* shm, int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    std::size_t bytes = 0;
    return SharedBuffer(shm, width, height, nullptr, bytes);
}

ShmSurface::ShmSurface(WaylandDisplay& display, wl_surface* surface, bool damageInPixels)
    : display_(display), surface_(surface), damageInPixels_(damageInPixels) {}

ShmSurface::~ShmSurface() {
    // A callback still pending holds this object as its data, so it must go before the object
    // does.
    if (frame_ != nullptr) wl_callback_destroy(frame_);
    for (const auto& buffer : buffers_) {
        wl_buffer_destroy(buffer->Proxy);
        munmap(buffer->Memory, buffer->Bytes);
    }
}

void ShmSurface::Released(void* data, wl_buffer*) {
    auto* buffer = static_cast<Buffer*>(data);
    ++buffer->Owner->releases_;
    if (buffer->Owner->presenter_ != nullptr) buffer->Owner->presenter_->Released(buffer->Index);
}

void ShmSurface::FrameDone(void* data, wl_callback* callback, unsigned) {
    auto* self = static_cast<ShmSurface*>(data);
    wl_callback_destroy(callback);
    self->frame_ = nullptr;
    if (self->presenter_ != nullptr) self->presenter_->FrameDone();
}

Pixel* ShmSurface::NewBuffer(std::size_t index, int width, int height, int& pitch) {
    static constexpr wl_buffer_listener kBufferListener = {Released};
    auto buffer = std::make_unique<Buffer>();
    buffer->Owner = this;
    buffer->Index = index;
    buffer->Proxy = SharedBuffer(display_.Offered().Shm, width, height, &buffer->Memory, buffer->Bytes);
    if (buffer->Proxy == nullptr) {
        if (buffer->Memory != nullptr) munmap(buffer->Memory, buffer->Bytes);
        return nullptr;
    }
    // The listener keeps the Buffer's own address, which stays valid when buffers_ grows because
    // only the unique_ptr moves.
    wl_buffer_add_listener(buffer->Proxy, &kBufferListener, buffer.get());
    pitch = width;
    auto* pixels = static_cast<Pixel*>(buffer->Memory);
    if (buffers_.size() <= index) buffers_.resize(index + 1);
    buffers_[index] = std::move(buffer);
    return pixels;
}

void ShmSurface::Commit(std::size_t index, const std::vector<Rect>& damage) {
    static constexpr wl_callback_listener kFrameListener = {FrameDone};
    wl_surface_attach(surface_, buffers_.at(index)->Proxy, 0, 0);
    if (damageInPixels_) {
        for (const Rect& r : damage) {
            wl_surface_damage_buffer(surface_, r.Left, r.Top, r.Width(), r.Height());
        }
    } else {
        // Plain damage is in surface units, not buffer pixels, so the whole surface is marked
        // instead of converting the boxes.
        wl_surface_damage(surface_, 0, 0, INT32_MAX, INT32_MAX);
    }
    // The frame request is part of what the next commit applies, so it has to come before it.
    frame_ = wl_surface_frame(surface_);
    wl_callback_add_listener(frame_, &kFrameListener, this);
    wl_surface_commit(surface_);
    committedAt_ = MonotonicNow();
}

bool ShmSurface::AwaitRelease(double seconds) {
    // Only a release read during this call counts: with releases_ at 4 on entry, the wait ends
    // once it reads 5.
    const unsigned long before = releases_;
    // A broken connection lets nothing go: the show's next read finds it.
    return display_.WaitFor([&] { return releases_ != before; }, seconds);
}

}  // namespace zarvo
