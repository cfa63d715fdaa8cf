/*
 * Keeps the list of the compositor's outputs, filled in by wl_output and xdg-output events, and
 * turns it into the monitors from which the show's output is picked. The listeners write straight
 * into the Output they were given and reach the shared change count through its Owner. Nobody is
 * called back: a reader compares Changes() with the count it last saw.
 */
#include "host/wayland/outputs.h"

#include <wayland-client.h>

#include <algorithm>

#include "xdg-output-unstable-v1-client-protocol.h"

namespace zarvo {

namespace {

// Version 1 has no "done": each event of it stands alone.
void Changed(Output* output, wl_output* proxy) {
    // From version 2 on the count waits for Done, so a mode and a scale sent in one batch count as
    // one change, seen only when both are in.
    if (wl_output_get_version(proxy) < WL_OUTPUT_DONE_SINCE_VERSION) output->Owner->NoteChange();
}

void Geometry(void* data, wl_output* proxy, int32_t x, int32_t y, int32_t, int32_t, int32_t,
              const char*, const char*, int32_t) {
    auto* output = static_cast<Output*>(data);
    output->X = x;
    output->Y = y;
    Changed(output, proxy);
}

void Mode(void* data, wl_output* proxy, uint32_t flags, int32_t width, int32_t height,
          int32_t refresh) {
    // An output may list modes it is not using; only the current one gives the size and refresh
    // rate.
    if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
    auto* output = static_cast<Output*>(data);
    output->Width = width;
    output->Height = height;
    output->RefreshMillihertz = refresh;
    Changed(output, proxy);
}

void Done(void* data, wl_output*) {
    auto* output = static_cast<Output*>(data);
    output->Described = true;
    output->Owner->NoteChange();
}

void Scale(void* data, wl_output* proxy, int32_t factor) {
    auto* output = static_cast<Output*>(data);
    // Kept at 1 or more because AsMonitors() divides by it.
    output->Scale = std::max(1, factor);
    Changed(output, proxy);
}

void Name(void* data, wl_output*, const char* name) {
    auto* output = static_cast<Output*>(data);
    // Fills the label only while it is empty, whereas LogicalName always sets it: if both speak,
    // xdg-output's name stands in either order of arrival.
    if (output->Label.empty()) output->Label = name;
}
void Description(void*, wl_output*, const char*) {}

// The entries follow the protocol's event order. Those of no interest still need a function, since
// libwayland aborts on an event whose handler is null.
constexpr wl_output_listener kListener = {Geometry, Mode, Done, Scale, Name, Description};

void LogicalPosition(void* data, zxdg_output_v1*, int32_t x, int32_t y) {
    auto* output = static_cast<Output*>(data);
    output->LogicalX = x;
    output->LogicalY = y;
}

void LogicalSize(void* data, zxdg_output_v1*, int32_t width, int32_t height) {
    auto* output = static_cast<Output*>(data);
    output->LogicalWidth = width;
    output->LogicalHeight = height;
    // An empty size leaves the output unplaced, and AsMonitors() then works from wl_output's
    // position and mode instead.
    output->Placed = width > 0 && height > 0;
}

// Up to version 2; from 3 on, wl_output's own "done" closes what it says.
void LogicalDone(void* data, zxdg_output_v1*) { static_cast<Output*>(data)->Owner->NoteChange(); }
void LogicalName(void* data, zxdg_output_v1*, const char* name) {
    static_cast<Output*>(data)->Label = name;
}
void LogicalDescription(void*, zxdg_output_v1*, const char*) {}

constexpr zxdg_output_v1_listener kLogicalListener = {LogicalPosition, LogicalSize, LogicalDone,
                                                      LogicalName, LogicalDescription};

}  // namespace

Outputs::~Outputs() { Clear(); }

// The proxies go before the Outputs their listeners point to. With placer_ null again, the object
// can be filled anew; the change count is left as it was.
void Outputs::Clear() {
    for (const auto& output : all_) {
        if (output->Logical != nullptr) zxdg_output_v1_destroy(output->Logical);
        wl_output_destroy(output->Proxy);
    }
    all_.clear();
    if (placer_ != nullptr) zxdg_output_manager_v1_destroy(placer_);
    placer_ = nullptr;
}

// Takes ownership of the manager, and destroys a second one at once. Outputs already added are
// asked here and later ones by Add(), so the globals may be announced in either order.
void Outputs::Place(zxdg_output_manager_v1* manager) {
    if (placer_ != nullptr) {
        zxdg_output_manager_v1_destroy(manager);
        return;
    }
    placer_ = manager;
    for (const auto& output : all_) AskPlace(*output);
}

void Outputs::AskPlace(Output& output) {
    // Called from both Add() and Place(); the second test keeps it to one xdg-output for each
    // output.
    if (placer_ == nullptr || output.Logical != nullptr) return;
    output.Logical = zxdg_output_manager_v1_get_xdg_output(placer_, output.Proxy);
    zxdg_output_v1_add_listener(output.Logical, &kLogicalListener, &output);
}

void Outputs::Add(wl_output* proxy, std::uint32_t name) {
    // On the heap because the listeners keep its raw address, which must hold when all_ grows and
    // moves its pointers.
    auto output = std::make_unique<Output>();
    output->Proxy = proxy;
    output->Name = name;
    output->Owner = this;
    wl_output_add_listener(proxy, &kListener, output.get());
    AskPlace(*output);
    all_.push_back(std::move(output));
}

void Outputs::Remove(std::uint32_t name) {
    const auto gone = std::find_if(all_.begin(), all_.end(),
                                   [name](const auto& output) { return output->Name == name; });
    // A name that belongs to no output is ignored and counts as no change.
    if (gone == all_.end()) return;
    if ((*gone)->Logical != nullptr) zxdg_output_v1_destroy((*gone)->Logical);
    wl_output_destroy((*gone)->Proxy);
    // Pointers to this output from Find(), Named() or ShowOutput() are dead from here on.
    all_.erase(gone);
    NoteChange();
}

const Output* Outputs::Find(std::uint32_t name) const {
    for (const auto& output : all_) {
        if (output->Name == name) return output.get();
    }
    return nullptr;
}

const Output* Outputs::Named(const std::string& label) const {
    for (const auto& output : all_) {
        if (output->Label == label) return output.get();
    }
    return nullptr;
}

// Gives one entry for each output, even one with no mode yet, whose Area stays as Monitor makes
// it: ShowOutput() relies on the indices matching all_. Without xdg-output, a 3840x2160 output at
// scale 2 placed at (1920, 0) spans 1920 to 3840 across and 0 to 1080 down.
std::vector<Monitor> Outputs::AsMonitors() const {
    std::vector<Monitor> monitors;
    for (const auto& output : all_) {
        Monitor monitor;
        monitor.Id = output->Name;
        monitor.Scale = output->Scale;
        // Known once its mode is: the space it takes is xdg-output's, else
        // its pixels over its scale where wl_output puts it.
        if (output->Width > 0 && output->Height > 0) {
            monitor.Area = output->Placed ? Rect{output->LogicalX, output->LogicalY,
                                                 output->LogicalX + output->LogicalWidth,
                                                 output->LogicalY + output->LogicalHeight}
                                          : Rect{output->X, output->Y,
                                                 output->X + output->Width / output->Scale,
                                                 output->Y + output->Height / output->Scale};
        }
        monitors.push_back(monitor);
    }
    return monitors;
}

const Output* Outputs::ShowOutput() const {
    const MonitorPlan plan = PlanMonitors(AsMonitors());
    // The plan's index is one into all_; a negative one means no output was picked, and gives
    // null.
    return plan.Show >= 0 ? all_[plan.Show].get() : nullptr;
}

}  // namespace zarvo
