// The compositor's outputs (monitors) as they are announced and go away:
// where each lies, its size in pixels, its refresh rate and its scale.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct wl_output;

namespace zarvo {

struct Output {
    wl_output* Proxy = nullptr;
    std::uint32_t Name = 0;     // the registry's
    int X = 0, Y = 0;           // in the compositor's space
    int Width = 0, Height = 0;  // the current mode, in pixels
    int RefreshMillihertz = 0;  // 0 when it says nothing
    int Scale = 1;              // pixels for each unit of a surface's size
    bool Described = false;     // the first "done" has come
};

class Outputs {
public:
    Outputs() = default;
    ~Outputs();
    Outputs(const Outputs&) = delete;
    Outputs& operator=(const Outputs&) = delete;

    void Add(wl_output* proxy, std::uint32_t name);
    void Remove(std::uint32_t name);
    void Clear();
    const std::vector<std::unique_ptr<Output>>& All() const { return all_; }
    // The one the show goes on: the one at the origin of the compositor's
    // space, as X's primary display is, else the first announced.
    const Output* ShowOutput() const;

private:
    std::vector<std::unique_ptr<Output>> all_;
};

}  // namespace zarvo
