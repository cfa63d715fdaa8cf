/*
 * Keeps the list of announced outputs and picks the one to show on. Add hands libwayland the
 * address of a new Output as listener data, and the callbacks fill its fields as events are
 * dispatched. Until its mode has arrived an output has zero size, and ShowOutput passes over it.
 */
#include "host/wayland/outputs.h"

#include <wayland-client.h>

#include <algorithm>

namespace zarvo {

namespace {

void Geometry(void* data, wl_output*, int32_t x, int32_t y, int32_t, int32_t, int32_t, const char*,
              const char*, int32_t) {
    auto* output = static_cast<Output*>(data);
    output->X = x;
    output->Y = y;
}

void Mode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t refresh) {
    // An output may list several modes; only the one in use gives the size.
    if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
    auto* output = static_cast<Output*>(data);
    output->Width = width;
    output->Height = height;
    output->RefreshMillihertz = refresh;
}

void Done(void* data, wl_output*) { static_cast<Output*>(data)->Described = true; }

void Scale(void* data, wl_output*, int32_t factor) {
    static_cast<Output*>(data)->Scale = std::max(1, factor);
}

// Of a later version than the one bound: never sent.
void Name(void*, wl_output*, const char*) {}
void Description(void*, wl_output*, const char*) {}

constexpr wl_output_listener kListener = {Geometry, Mode, Done, Scale, Name, Description};

}  // namespace

Outputs::~Outputs() { Clear(); }

// May be called more than once: the destructor's call finds an empty list after an earlier one.
void Outputs::Clear() {
    for (const auto& output : all_) wl_output_destroy(output->Proxy);
    all_.clear();
}

void Outputs::Add(wl_output* proxy, std::uint32_t name) {
    auto output = std::make_unique<Output>();
    output->Proxy = proxy;
    output->Name = name;
    // The Output lives on the heap, so this address stays good as the vector grows or closes a
    // gap.
    wl_output_add_listener(proxy, &kListener, output.get());
    all_.push_back(std::move(output));
}

void Outputs::Remove(std::uint32_t name) {
    const auto gone = std::find_if(all_.begin(), all_.end(),
                                   [name](const auto& output) { return output->Name == name; });
    if (gone == all_.end()) return;
    // The proxy goes before the Output that its listener writes to.
    wl_output_destroy((*gone)->Proxy);
    all_.erase(gone);
}

// With outputs at (1920, 0) and then (0, 0) the second is returned; with none at the origin, the
// first that has a size. The pointer holds until that output is removed.
const Output* Outputs::ShowOutput() const {
    const Output* first = nullptr;
    for (const auto& output : all_) {
        if (output->Width <= 0 || output->Height <= 0) continue;
        if (output->X == 0 && output->Y == 0) return output.get();
        if (first == nullptr) first = output.get();
    }
    return first;
}

}  // namespace zarvo
