#include "host/x11/module_window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "host/x11/x_video.h"
#include "host/x11/x11.h"
#include "host/start_errors.h"

namespace zarvo {

ModuleWindow::ModuleWindow(unsigned long id) : id_(id) {
    // Else SDL marks the window as a place to drop files on, for good.
    SDL_EventState(SDL_DROPFILE, SDL_DISABLE);
    SDL_EventState(SDL_DROPTEXT, SDL_DISABLE);
    {
        // SDL reads the window's title, size and state as it takes it, on a
        // connection of its own: the window may go meanwhile.
        const WindowErrorsPassedOver adopting;
        window_ =
            SDL_CreateWindowFrom(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(id)));
        if (window_ != nullptr) {
            if (auto* display = XWindowBehind(window_).Display) XSync(display, False);
        }
    }
    if (window_ == nullptr) {
        throw WindowUnusable("cannot draw in window " + WindowName(id) + ": " + SDL_GetError());
    }
    auto* display = XWindowBehind(window_).Display;
    if (display == nullptr) {
        SDL_DestroyWindow(window_);
        throw WindowUnusable("cannot draw in window " + WindowName(id) + ": not on X");
    }
    xDisplay_ = display;
    watched_ = std::make_unique<WatchedWindow>(display, id);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, id, &attributes) == 0) {
        SDL_DestroyWindow(window_);
        throw WindowGone("window " + WindowName(id) + " went away");
    }
    // SDL selects no events on a window it did not make. Changes of size and
    // exposures are all the show needs; button presses could not be had
    // anyway (only one client may select them: the owner).
    XSelectInput(display, id, attributes.your_event_mask | StructureNotifyMask | ExposureMask);
    // Read once the events are selected, so that any later change of size is heard of.
    const Status read = XGetWindowAttributes(display, id, &attributes);
    XSync(display, False);
    if (read == 0 || watched_->Gone()) {
        SDL_DestroyWindow(window_);
        throw WindowGone("window " + WindowName(id) + " went away");
    }
    depth_ = attributes.depth;
    Resize(attributes.width, attributes.height);
    // How the window's destruction is heard of: SDL passes it on only as a raw X event.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

ModuleWindow::~ModuleWindow() {
    watched_.reset();
    SDL_DestroyWindow(window_);
}

bool ModuleWindow::FollowSize() {
    // Asked of the server rather than taken from the event: of several
    // changes queued, only the last counts.
    const WindowFacts facts = ReadWindow(xDisplay_, id_);
    if (!facts.Exists) {
        watched_->NoteGone();
        return false;
    }
    if (facts.Width == width_ && facts.Height == height_) return false;
    Resize(facts.Width, facts.Height);
    return true;
}

void ModuleWindow::Resize(int width, int height) {
    width_ = width;
    height_ = height;
    bounds_ = {0, 0, std::min(width, LargestWidth), std::min(height, LargestHeight)};
}

bool ModuleWindow::IsItsEnd(const SDL_Event& event) const {
    if (event.type != SDL_SYSWMEVENT) return false;
    const SDL_SysWMmsg* message = event.syswm.msg;
    if (message == nullptr || message->subsystem != SDL_SYSWM_X11 ||
        message->msg.x11.event.type != DestroyNotify ||
        message->msg.x11.event.xdestroywindow.window != id_) {
        return false;
    }
    watched_->NoteGone();
    return true;
}

bool ModuleWindow::Gone() const { return watched_->Gone(); }

}  // namespace zarvo
