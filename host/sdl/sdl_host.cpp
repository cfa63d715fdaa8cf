#include "host/sdl/sdl_host.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xresource.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "host/sdl/sound.h"
#include "host/sdl/text.h"
#include "host/sdl/palette_presenter.h"

namespace zarvo {

namespace {

// "ＭＳ 明朝": full-width M and S, a space, and the two ideographs.
constexpr const char* kPreferredFace = "\xEF\xBC\xAD\xEF\xBC\xB3 \xE6\x98\x8E\xE6\x9C\x9D";

// Nominal cost of each operation on the window, in seconds: what makes a
// figure grow and a wipe sweep at the same speed on any machine.
constexpr double kPlotCost = 0.0003;   // a point or line with the pump after it
constexpr double kCopyCost = 0.00025;  // a one-pixel strip copied onto the window

double Seconds(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The resolution the desktop asks fonts to use, 96 when it says nothing.
double DotsPerInch(Display* display) {
    double dpi = 96;
    const char* resources = XResourceManagerString(display);
    if (resources == nullptr) return dpi;
    XrmInitialize();
    XrmDatabase database = XrmGetStringDatabase(resources);
    if (database == nullptr) return dpi;
    char* type = nullptr;
    XrmValue value{};
    if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr != nullptr) {
        char* end = nullptr;
        const double asked = std::strtod(value.addr, &end);
        if (end != value.addr && asked >= 24 && asked <= 960) dpi = asked;
    }
    XrmDestroyDatabase(database);
    return dpi;
}

// The modifier keys, which SDL reports as pressed when the window gains focus
// while they are held, as X knows them.
struct ModifierKey {
    KeySym X;
    SDL_Keycode Sdl;
};
constexpr ModifierKey kModifiers[] = {
    {XK_Control_L, SDLK_LCTRL}, {XK_Control_R, SDLK_RCTRL},  {XK_Shift_L, SDLK_LSHIFT},
    {XK_Shift_R, SDLK_RSHIFT},  {XK_Alt_L, SDLK_LALT},       {XK_Alt_R, SDLK_RALT},
    {XK_Super_L, SDLK_LGUI},    {XK_Super_R, SDLK_RGUI},     {XK_Meta_L, SDLK_LALT},
    {XK_Meta_R, SDLK_RALT},     {XK_Mode_switch, SDLK_MODE}, {XK_ISO_Level3_Shift, SDLK_MODE},
};

// An X error while a window given by id is looked at: the id names no window.
bool probeFailed = false;
int NoteProbeError(Display*, XErrorEvent*) {
    probeFailed = true;
    return 0;
}

// The window's attributes, asked so that a bad id is an answer rather than
// the end of the process; false when there is no such window.
bool ReadAttributes(Display* display, Window window, XWindowAttributes& attributes) {
    XSync(display, False);
    probeFailed = false;
    const XErrorHandler earlier = XSetErrorHandler(NoteProbeError);
    const Status got = XGetWindowAttributes(display, window, &attributes);
    XSync(display, False);
    XSetErrorHandler(earlier);
    return got != 0 && !probeFailed;
}

// X errors that are expected rather than the end of the process. SDL wakes
// its own wait for events by sending an event to the window over a second
// connection, which can reach the server after the window is destroyed at
// the end. A module's window belongs to the screen saver, which may destroy
// it while the show still draws in it: that is noted, and the show ends.
// Every other error goes on to Xlib's handler, which reports it and exits.
// Set before SDL starts, so that SDL hands errors on here and puts this
// handler back, not Xlib's, when it closes its connections.
XID watchedWindow = 0;  // a module's window
bool watchedGone = false;
XErrorHandler xlibHandler = nullptr;
int ExpectedErrors(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
    if (watchedWindow != 0 && error->resourceid == watchedWindow) {
        if (error->error_code == BadWindow || error->error_code == BadDrawable) watchedGone = true;
        return 0;
    }
    return xlibHandler != nullptr ? xlibHandler(display, error) : 0;
}

std::string WindowName(unsigned long id) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%lx", id);
    return text;
}

// A folder only this user can write in, for the lock; "" when there is none.
std::string PrivateFolder() {
    const uid_t uid = getuid();
    const auto usable = [uid](const std::string& dir, bool followLinks) {
        struct stat info {};
        const int got = followLinks ? stat(dir.c_str(), &info) : lstat(dir.c_str(), &info);
        return got == 0 && S_ISDIR(info.st_mode) && info.st_uid == uid &&
               (info.st_mode & (S_IWGRP | S_IWOTH)) == 0 && access(dir.c_str(), W_OK | X_OK) == 0;
    };
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/' && usable(runtime, true)) return runtime;
    const std::string dir = "/tmp/zarvo-" + std::to_string(uid);
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return "";
    return usable(dir, false) ? dir : "";
}

}  // namespace

SdlHost::SdlHost(const Invocation& invocation) : module_(invocation.mode != RunMode::Standalone) {
    // Asked of the X server itself: SDL gives no pixel format for 8-bit
    // displays and does not read the desktop's resolution.
    Display* probe = XOpenDisplay(nullptr);
    if (probe == nullptr) {
        const char* name = std::getenv("DISPLAY");
        throw HostUnavailable(name != nullptr && name[0] != '\0'
                                  ? std::string("no X server answers at ") + name
                                  : std::string("DISPLAY is not set"));
    }
    const int screen = DefaultScreen(probe);
    depth_ = DefaultDepth(probe, screen);
    dotsPerInch_ = DotsPerInch(probe);
    const VisualID defaultVisual = XVisualIDFromVisual(DefaultVisual(probe, screen));
    if (module_) {
        // Checked before SDL sees the id: SDL would let the X error end the process.
        foreign_ = invocation.mode == RunMode::RootWindow ? RootWindow(probe, screen)
                                                          : invocation.windowId;
        XWindowAttributes attributes{};
        const bool found = ReadAttributes(probe, foreign_, attributes);
        XCloseDisplay(probe);
        if (!found) {
            throw WindowUnusable("there is no window " + WindowName(foreign_) + " on this display");
        }
        if (attributes.c_class != InputOutput) {
            throw WindowUnusable("window " + WindowName(foreign_) +
                                 " is input-only: nothing can be drawn in it");
        }
        depth_ = attributes.depth;
    } else {
        XCloseDisplay(probe);
    }

    // Only X: SDL would otherwise fall back to drivers that show nothing.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
    // A plain window surface, so only the changed boxes travel to the server.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // SDL keeps screen savers away while it runs, by resetting the idle time
    // and telling them of user activity: a module would wake the very screen
    // saver that runs it.
    if (module_) SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (depth_ <= 8) {
        // SDL would pick an 8-bit TrueColor visual if the server has one; the
        // default visual is the one whose colormap the desktop shares.
        SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, std::to_string(defaultVisual).c_str());
    }
    const XErrorHandler earlier = XSetErrorHandler(ExpectedErrors);
    if (earlier != ExpectedErrors) xlibHandler = earlier;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) throw HostUnavailable(SDL_GetError());
    if (module_) {
        try {
            AttachForeign(foreign_);
        } catch (...) {
            if (window_ != nullptr) SDL_DestroyWindow(window_);
            SDL_Quit();
            throw;
        }
    }

    SDL_Rect display{};
    if (SDL_GetDisplayBounds(0, &display) != 0 || display.w <= 0 || display.h <= 0) {
        const std::string reason = SDL_GetError();
        SDL_Quit();
        throw HostUnavailable("no screen: " + reason);
    }
    if (!module_) bounds_ = {display.x, display.y, display.x + display.w, display.y + display.h};
    SDL_DisplayMode mode{};
    if (SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate >= 20 &&
        mode.refresh_rate <= 1000) {
        frame_ = 1.0 / mode.refresh_rate;
    }
    text_ = std::make_unique<SdlText>(kPreferredFace, dotsPerInch_);
}

SdlHost::~SdlHost() {
    sound_.reset();
    text_.reset();
    palette_.reset();
    for (SDL_Window* cover : covers_) SDL_DestroyWindow(cover);
    if (window_ != nullptr) {
        // A window that SDL did not make is only let go of, never destroyed;
        // its cursor is its owner's business.
        if (!module_) SDL_ShowCursor(SDL_ENABLE);
        SDL_DestroyWindow(window_);
    }
    SDL_Quit();
    if (lockFd_ >= 0) close(lockFd_);
}

void SdlHost::AttachForeign(unsigned long id) {
    watchedWindow = id;
    watchedGone = false;
    // Else SDL marks the window as a place to drop files on, for good.
    SDL_EventState(SDL_DROPFILE, SDL_DISABLE);
    SDL_EventState(SDL_DROPTEXT, SDL_DISABLE);
    window_ = SDL_CreateWindowFrom(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(id)));
    if (window_ == nullptr) {
        throw WindowUnusable("cannot draw in window " + WindowName(id) + ": " + SDL_GetError());
    }
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window_, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        throw WindowUnusable("cannot draw in window " + WindowName(id) + ": not on X");
    }
    xDisplay_ = info.info.x11.display;
    auto* display = info.info.x11.display;
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, id, &attributes);
    // SDL selects no events on a window it did not make. Changes of size and
    // exposures are all the show needs; button presses could not be had
    // anyway (only one client may select them: the owner).
    XSelectInput(display, id, attributes.your_event_mask | StructureNotifyMask | ExposureMask);
    // Read once the events are selected, so that any later change of size is heard of.
    XGetWindowAttributes(display, id, &attributes);
    XSync(display, False);
    if (watchedGone) throw WindowUnusable("window " + WindowName(id) + " went away");
    bounds_ = {0, 0, attributes.width, attributes.height};
    // How the window's destruction is heard of: SDL passes it on only as a raw X event.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

bool SdlHost::TakeRestart() {
    const bool restart = restart_;
    restart_ = false;
    return restart;
}

void SdlHost::FollowForeignSize() {
    // Asked of the server rather than taken from the event: of several
    // changes queued, only the last counts.
    XWindowAttributes attributes{};
    if (!ReadAttributes(static_cast<Display*>(xDisplay_), foreign_, attributes)) {
        watchedGone = true;
        return;
    }
    if (attributes.width == bounds_.Width() && attributes.height == bounds_.Height()) return;
    bounds_ = {0, 0, attributes.width, attributes.height};
    restart_ = true;
    QueryUnload(FormCode);
}

void SdlHost::MaximiseWindow() {
    ScreenRaster().Resize(bounds_.Width(), bounds_.Height());
    if (module_) {
        // A new start at a new size: nothing is held back from before it.
        SetKeptImage(Surface::Window, false);
        if (depth_ <= 8 && xDisplay_ != nullptr) {
            palette_.reset();  // its colours go back before the new one asks for them
            palette_ = std::make_unique<X11Presenter>(static_cast<Display*>(xDisplay_), foreign_,
                                                      bounds_.Width(), bounds_.Height());
        }
        return;
    }
    if (window_ != nullptr) return;
    // Hidden until the form has loaded: a copy that ends while loading shows nothing.
    window_ =
        SDL_CreateWindow("zarvo", bounds_.Left, bounds_.Top, bounds_.Width(), bounds_.Height(),
                         SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP |
                             SDL_WINDOW_SKIP_TASKBAR);
    if (window_ == nullptr) throw HostUnavailable(std::string("no window: ") + SDL_GetError());
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window_, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
        xDisplay_ = info.info.x11.display;
        if (depth_ <= 8) {
            palette_ = std::make_unique<X11Presenter>(info.info.x11.display, info.info.x11.window,
                                                      bounds_.Width(), bounds_.Height());
        }
    }
    CoverOtherDisplays();
}

void SdlHost::CoverOtherDisplays() {
    auto* display = static_cast<Display*>(xDisplay_);
    if (display == nullptr) return;
    std::vector<SDL_Rect> covered{{bounds_.Left, bounds_.Top, bounds_.Width(), bounds_.Height()}};
    const int displays = SDL_GetNumVideoDisplays();
    for (int i = 1; i < displays; ++i) {
        SDL_Rect area{};
        if (SDL_GetDisplayBounds(i, &area) != 0 || area.w <= 0 || area.h <= 0) continue;
        // A display overlapping one already covered is a clone of it, or one
        // of another X screen, which SDL places at the same spot but cannot
        // put a window on: a window there would only hide the show.
        if (std::any_of(covered.begin(), covered.end(),
                        [&](const SDL_Rect& r) { return SDL_HasIntersection(&r, &area); })) {
            continue;
        }
        SDL_Window* window =
            SDL_CreateWindow("zarvo", area.x, area.y, area.w, area.h,
                             SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP |
                                 SDL_WINDOW_SKIP_TASKBAR);
        if (window == nullptr) continue;  // the show still runs on its own display
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
            SDL_DestroyWindow(window);
            continue;
        }
        // Black as the server's own background: every exposure is painted
        // black at once, at any depth, with nothing sent from here.
        XWindowAttributes attributes{};
        XGetWindowAttributes(display, info.info.x11.window, &attributes);
        XSetWindowBackground(display, info.info.x11.window, BlackPixelOfScreen(attributes.screen));
        covers_.push_back(window);
        covered.push_back(area);
    }
}

void SdlHost::ShowForm() {
    if (window_ == nullptr) return;
    if (!module_) {
        if (xDisplay_ != nullptr) {
            auto* display = static_cast<Display*>(xDisplay_);
            char keys[32] = {};
            XQueryKeymap(display, keys);
            for (const ModifierKey& m : kModifiers) {
                const KeyCode code = XKeysymToKeycode(display, m.X);
                if (code != 0 && (keys[code / 8] & (1 << (code % 8))) != 0) {
                    heldAtShow_.insert(m.Sdl);
                }
            }
        }
        for (SDL_Window* cover : covers_) SDL_ShowWindow(cover);
        SDL_ShowWindow(window_);
        SDL_RaiseWindow(window_);
        SDL_SetWindowInputFocus(window_);
    }
    shown_ = true;
    damage_.Add(Screen().Bounds());
    Present(MonotonicSeconds(), true);
}

std::int32_t SdlHost::GetDeviceCaps(Surface, int index) { return index == BITSPIXEL ? depth_ : 0; }

std::int32_t SdlHost::ShowCursor(int show) {
    // A display count, as the caller expects: shown while it is 0 or more.
    cursorCount_ += show != 0 ? 1 : -1;
    // The pointer over a module's window is the screen saver's to show or hide.
    if (module_) return cursorCount_;
    SDL_ShowCursor(cursorCount_ >= 0 ? SDL_ENABLE : SDL_DISABLE);
    Flush();
    return cursorCount_;
}

std::int32_t SdlHost::SetCursorPos(int x, int y) {
    if (module_) return 1;  // nor does a module move the pointer
    // Screen coordinates start at the show's display, wherever X puts it.
    const int result = SDL_WarpMouseGlobal(bounds_.Left + x, bounds_.Top + y);
    // The process may end right after this: the server must have the move.
    Flush();
    return result == 0 ? 1 : 0;
}

std::int32_t SdlHost::SetWindowPos(Surface window, std::int32_t insertAfter, int, int, int, int,
                                   unsigned) {
    // Only the stacking order is ever asked for; the window keeps its place and size.
    if (window != Surface::Window || window_ == nullptr) return 0;
    if (module_) return 1;  // a module's window is stacked by its owner
    constexpr std::int32_t kNotTopMost = -2;
    if (insertAfter == HWND_TOPMOST) SDL_SetWindowAlwaysOnTop(window_, SDL_TRUE);
    if (insertAfter == kNotTopMost) SDL_SetWindowAlwaysOnTop(window_, SDL_FALSE);
    return 1;
}

std::int32_t SdlHost::sndPlaySoundA(const char* path, unsigned flags) {
    if (!sound_) sound_ = std::make_unique<SdlSound>();
    return sound_->Play(path, flags);
}

void SdlHost::PumpEvents() {
    const bool idle = !drawnSincePump_;
    drawnSincePump_ = false;
    double now = MonotonicSeconds();
    if (PresentDue(now)) Present(now);
    SDL_Event event;
    if (idle) {
        // Nothing is being drawn (a pause): wait for input or the next frame.
        double wake = lastPresent_ + frame_;
        if (wake <= now) wake = now + frame_;
        const int ms = std::clamp(static_cast<int>(std::ceil((wake - now) * 1000)), 1,
                                  static_cast<int>(std::ceil(frame_ * 1000)));
        if (module_) {
            // SDL's wait wakes itself by sending an event to the window, and
            // a module's window is not ours to send events to.
            SleepUntil(now + ms / 1000.0);
        } else if (SDL_WaitEventTimeout(&event, ms) == 1) {
            Dispatch(event);
        }
        now = MonotonicSeconds();
        if (PresentDue(now)) Present(now);
    }
    while (SDL_PollEvent(&event) == 1) Dispatch(event);
    if (module_ && watchedGone) QueryUnload(AppWindows);
}

bool SdlHost::StillHeld(int key) {
    // SDL also lets keys go when the focus moves from one of its windows to
    // another: only the keyboard itself tells whether a key is really up.
    auto* display = static_cast<Display*>(xDisplay_);
    if (display == nullptr) return false;
    char keys[32] = {};
    XQueryKeymap(display, keys);
    for (const ModifierKey& m : kModifiers) {
        if (m.Sdl != key) continue;
        const KeyCode code = XKeysymToKeycode(display, m.X);
        if (code != 0 && (keys[code / 8] & (1 << (code % 8))) != 0) return true;
    }
    return false;
}

void SdlHost::Dispatch(const SDL_Event& event) {
    FormEvents* events = Events();
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
            if (module_) break;  // a module ends when the screen saver ends it
            if (events != nullptr) events->Form_Click();
            break;
        case SDL_KEYDOWN: {
            if (module_) break;
            const SDL_Keycode key = event.key.keysym.sym;
            // SDL reports modifiers already held when the window appears (the
            // short-cut that started the program, say) as pressed on it.
            if (heldAtShow_.count(key) != 0) break;
            const int code = key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key & 0xFFFF;
            const Uint16 mod = event.key.keysym.mod;
            const int shift = ((mod & KMOD_SHIFT) != 0 ? 1 : 0) | ((mod & KMOD_CTRL) != 0 ? 2 : 0) |
                              ((mod & KMOD_ALT) != 0 ? 4 : 0);
            if (events != nullptr) events->Form_KeyDown(code, shift);
            break;
        }
        case SDL_KEYUP:
            if (heldAtShow_.count(event.key.keysym.sym) != 0 && !StillHeld(event.key.keysym.sym)) {
                heldAtShow_.erase(event.key.keysym.sym);
            }
            break;
        case SDL_SYSWMEVENT: {
            const SDL_SysWMmsg* message = event.syswm.msg;
            if (module_ && message != nullptr && message->subsystem == SDL_SYSWM_X11 &&
                message->msg.x11.event.type == DestroyNotify &&
                message->msg.x11.event.xdestroywindow.window == foreign_) {
                watchedGone = true;
                QueryUnload(AppWindows);
            }
            break;
        }
        case SDL_QUIT:  // also what SIGINT and SIGTERM become
            QueryUnload(AppWindows);
            break;
        case SDL_WINDOWEVENT:
            if (event.window.windowID != SDL_GetWindowID(window_)) {
                const bool cover = std::any_of(covers_.begin(), covers_.end(), [&](SDL_Window* c) {
                    return SDL_GetWindowID(c) == event.window.windowID;
                });
                // Their exposures the server paints black by itself.
                if (cover && event.window.event == SDL_WINDOWEVENT_CLOSE) {
                    QueryUnload(FormControlMenu);
                }
                break;
            }
            if (module_ && event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                FollowForeignSize();
                break;
            }
            switch (event.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    QueryUnload(FormControlMenu);
                    break;
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    damage_.Add(Screen().Bounds());
                    break;
                default:
                    break;
            }
            break;
        default:
            break;
    }
}

void SdlHost::QueryUnload(int mode) {
    FormEvents* events = Events();
    if (events == nullptr) Terminate();
    int cancel = 0;
    events->Form_QueryUnload(cancel, mode);
}

void SdlHost::WindowDrawn(WindowOp op, const Rect& touched) {
    drawnSincePump_ = true;
    damage_.Add(touched);
    const double cost = op == WindowOp::Plot || op == WindowOp::Line ? kPlotCost
                        : op == WindowOp::Copy                       ? kCopyCost
                                                                     : 0.0;
    if (cost == 0) return;
    double now = MonotonicSeconds();
    // A slow stretch is not made up for later by drawing faster than nominal.
    pace_ = std::max(pace_, now - frame_) + cost;
    if (pace_ >= now + frame_) {
        SleepUntil(pace_);
        now = MonotonicSeconds();
    }
    if (PresentDue(now)) Present(now);
}

void SdlHost::WindowRefreshed() {
    damage_.Add(Screen().Bounds());
    const double now = MonotonicSeconds();
    if (!PresentDue(now)) SleepUntil(lastPresent_ + frame_);
    Present(MonotonicSeconds(), true);
}

void SdlHost::Present(double now, bool force) {
    if (!shown_ || damage_.Empty()) return;
    if (KeptImageOn() && !force) return;
    const Raster& screen = Screen();
    if (palette_) {
        palette_->Put(screen, damage_.Boxes());
    } else {
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (surface == nullptr) {
            damage_.Clear();
            return;
        }
        const Rect limit{0, 0, std::min(surface->w, screen.Width()),
                         std::min(surface->h, screen.Height())};
        const Uint32 format = surface->format->format;
        const int bytes = surface->format->BytesPerPixel;
        auto* pixels = static_cast<Uint8*>(surface->pixels);
        std::vector<SDL_Rect> rects;
        rects.reserve(damage_.Boxes().size());
        for (const Rect& box : damage_.Boxes()) {
            const Rect r = Intersect(box, limit);
            if (r.Empty()) continue;
            Uint8* to = pixels + static_cast<std::ptrdiff_t>(r.Top) * surface->pitch +
                        static_cast<std::ptrdiff_t>(r.Left) * bytes;
            const Pixel* from = screen.Row(r.Top) + r.Left;
            if (format == SDL_PIXELFORMAT_RGB888) {
                for (int y = 0; y < r.Height(); ++y) {
                    std::memcpy(to + static_cast<std::ptrdiff_t>(y) * surface->pitch,
                                from + static_cast<std::ptrdiff_t>(y) * screen.Width(),
                                static_cast<std::size_t>(r.Width()) * sizeof(Pixel));
                }
            } else {
                SDL_ConvertPixels(r.Width(), r.Height(), SDL_PIXELFORMAT_RGB888, from,
                                  screen.Width() * static_cast<int>(sizeof(Pixel)), format, to,
                                  surface->pitch);
            }
            rects.push_back({r.Left, r.Top, r.Width(), r.Height()});
        }
        if (!rects.empty()) {
            SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
        }
    }
    damage_.Clear();
    lastPresent_ = now;
}

void SdlHost::SleepUntil(double monotonic) {
    // In slices of a frame at most, so nothing waits on a long sleep.
    for (;;) {
        const double left = monotonic - MonotonicSeconds();
        if (left <= 0) return;
        const double slice = std::min(left, frame_);
        timespec ts{};
        ts.tv_sec = static_cast<time_t>(slice);
        ts.tv_nsec = static_cast<long>((slice - static_cast<double>(ts.tv_sec)) * 1e9);
        nanosleep(&ts, nullptr);
    }
}

void SdlHost::Flush() {
    if (xDisplay_ != nullptr) XSync(static_cast<Display*>(xDisplay_), False);
}

float SdlHost::Clock() { return static_cast<float>(Now().SecondsSinceMidnight()); }

LocalTime SdlHost::Now() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm civil{};
    localtime_r(&ts.tv_sec, &civil);
    LocalTime t;
    t.Year = civil.tm_year + 1900;
    t.Month = civil.tm_mon + 1;
    t.Day = civil.tm_mday;
    t.Hour = civil.tm_hour;
    t.Minute = civil.tm_min;
    t.Second = std::min(civil.tm_sec, 59);  // a leap second counts as the one before
    t.Fraction = static_cast<double>(ts.tv_nsec) * 1e-9;
    return t;
}

double SdlHost::MonotonicSeconds() { return Seconds(CLOCK_MONOTONIC); }

bool SdlHost::PreviousInstance() {
    // A screen saver runs one module for each monitor at once.
    if (module_ || lockFd_ >= 0) return false;
    const std::string folder = PrivateFolder();
    // Without a private place to lock in, nothing can be told: run.
    if (folder.empty()) return false;
    const std::string path = folder + "/zarvo.lock";
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        close(fd);
        return held;
    }
    // Held for the life of the process; the kernel lets go when it ends.
    lockFd_ = fd;
    return false;
}

void SdlHost::Terminate() { throw ShowTerminated{}; }

Rect SdlHost::DrawText(Raster& target, float x, float y, std::string_view text,
                       const TextStyle& style) {
    return text_ ? text_->Draw(target, x, y, text, style) : Rect{};
}

}  // namespace zarvo
