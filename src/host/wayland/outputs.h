// The compositor's outputs (monitors) as they are announced and go away:
// where each lies, its size in pixels, its refresh rate and its scale. Where
// each lies in the compositor's space is xdg-output's to say: wlroots puts
// every wl_output at (0, 0).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/screens.h"

struct wl_output;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;

namespace zarvo {

class Outputs;

struct Output {
    wl_output* Proxy = nullptr;
    zxdg_output_v1* Logical = nullptr;  // where xdg-output is offered
    std::uint32_t Name = 0;             // the registry's
    std::string Label;                  // its own ("HEADLESS-1", "DP-2"), where it says
    int X = 0, Y = 0;                   // in the compositor's space, as wl_output says
    // As xdg-output says: in the compositor's space, its size there too.
    bool Placed = false;
    int LogicalX = 0, LogicalY = 0, LogicalWidth = 0, LogicalHeight = 0;
    int Width = 0, Height = 0;  // the current mode, in pixels
    int RefreshMillihertz = 0;  // 0 when it says nothing
    int Scale = 1;              // pixels for each unit of a surface's size
    bool Described = false;     // the first "done" has come
    Outputs* Owner = nullptr;
};

class Outputs {
public:
    Outputs() = default;
    ~Outputs();
    Outputs(const Outputs&) = delete;
    Outputs& operator=(const Outputs&) = delete;

    void Add(wl_output* proxy, std::uint32_t name);
    // Asks each output, now and to come, where it lies (xdg-output).
    void Place(zxdg_output_manager_v1* manager);
    void Remove(std::uint32_t name);
    void Clear();
    const std::vector<std::unique_ptr<Output>>& All() const { return all_; }
    const Output* Find(std::uint32_t name) const;
    // By its own name; null for none.
    const Output* Named(const std::string& label) const;
    // Each as the monitor rule takes it, its Id the registry's name, in the
    // compositor's space; in the order of All().
    std::vector<Monitor> AsMonitors() const;
    // The one the show goes on, by the monitor rule: the one at the origin
    // of the compositor's space, else the first announced.
    const Output* ShowOutput() const;
    // Counts each output come, gone or described anew: the host follows
    // them when it changes.
    unsigned Changes() const { return changes_; }
    void NoteChange() { ++changes_; }

private:
    void AskPlace(Output& output);

    std::vector<std::unique_ptr<Output>> all_;
    zxdg_output_manager_v1* placer_ = nullptr;
    unsigned changes_ = 0;
};

}  // namespace zarvo
