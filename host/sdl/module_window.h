// A screen saver's window, drawn into by a module: attached to, never made,
// destroyed or unmapped; its size followed; its end noticed.
#pragma once

#include "host/raster.h"

struct SDL_Window;
union SDL_Event;

namespace zarvo {

class ModuleWindow {
public:
    // Throws WindowUnusable when the window cannot be drawn in.
    explicit ModuleWindow(unsigned long id);
    // Only lets go of the window: its cursor and its life are its owner's.
    ~ModuleWindow();
    ModuleWindow(const ModuleWindow&) = delete;
    ModuleWindow& operator=(const ModuleWindow&) = delete;

    SDL_Window* Window() const { return window_; }
    void* XDisplay() const { return xDisplay_; }
    unsigned long Id() const { return id_; }
    Rect Bounds() const { return bounds_; }  // at (0, 0)

    // After a change of size is reported: true when the window now has
    // another size than before (Bounds then gives it).
    bool FollowSize();
    // The owner destroyed the window: the event that says so, or an X error
    // about it.
    bool IsItsEnd(const SDL_Event& event) const;
    bool Gone() const;

private:
    unsigned long id_;
    SDL_Window* window_ = nullptr;
    void* xDisplay_ = nullptr;
    Rect bounds_;
};

}  // namespace zarvo
