#include "host/sdl_host.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "host/sdl_sound.h"
#include "host/sdl_text.h"
#include "host/x11_presenter.h"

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

SdlHost::SdlHost() {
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
    XCloseDisplay(probe);

    // Only X: SDL would otherwise fall back to drivers that show nothing.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
    // A plain window surface, so only the changed boxes travel to the server.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (depth_ <= 8) {
        // SDL would pick an 8-bit TrueColor visual if the server has one; the
        // default visual is the one whose colormap the desktop shares.
        SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, std::to_string(defaultVisual).c_str());
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) throw HostUnavailable(SDL_GetError());

    SDL_Rect display{};
    if (SDL_GetDisplayBounds(0, &display) != 0 || display.w <= 0 || display.h <= 0) {
        const std::string reason = SDL_GetError();
        SDL_Quit();
        throw HostUnavailable("no screen: " + reason);
    }
    bounds_ = {display.x, display.y, display.x + display.w, display.y + display.h};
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
    if (window_ != nullptr) {
        SDL_ShowCursor(SDL_ENABLE);
        SDL_DestroyWindow(window_);
    }
    SDL_Quit();
    if (lockFd_ >= 0) close(lockFd_);
}

void SdlHost::MaximiseWindow() {
    ScreenRaster().Resize(bounds_.Width(), bounds_.Height());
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
}

void SdlHost::ShowForm() {
    if (window_ == nullptr) return;
    if (xDisplay_ != nullptr) {
        auto* display = static_cast<Display*>(xDisplay_);
        char keys[32] = {};
        XQueryKeymap(display, keys);
        for (const ModifierKey& m : kModifiers) {
            const KeyCode code = XKeysymToKeycode(display, m.X);
            if (code != 0 && (keys[code / 8] & (1 << (code % 8))) != 0) heldAtShow_.insert(m.Sdl);
        }
    }
    SDL_ShowWindow(window_);
    SDL_RaiseWindow(window_);
    SDL_SetWindowInputFocus(window_);
    shown_ = true;
    damage_.Add(Screen().Bounds());
    Present(MonotonicSeconds(), true);
}

std::int32_t SdlHost::GetDeviceCaps(Surface, int index) { return index == BITSPIXEL ? depth_ : 0; }

std::int32_t SdlHost::ShowCursor(int show) {
    // A display count, as the caller expects: shown while it is 0 or more.
    cursorCount_ += show != 0 ? 1 : -1;
    SDL_ShowCursor(cursorCount_ >= 0 ? SDL_ENABLE : SDL_DISABLE);
    Flush();
    return cursorCount_;
}

std::int32_t SdlHost::SetCursorPos(int x, int y) {
    const int result = SDL_WarpMouseGlobal(x, y);
    // The process may end right after this: the server must have the move.
    Flush();
    return result == 0 ? 1 : 0;
}

std::int32_t SdlHost::SetWindowPos(Surface window, std::int32_t insertAfter, int, int, int, int,
                                   unsigned) {
    // Only the stacking order is ever asked for; the window keeps its place and size.
    if (window != Surface::Window || window_ == nullptr) return 0;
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
        if (SDL_WaitEventTimeout(&event, ms) == 1) Dispatch(event);
        now = MonotonicSeconds();
        if (PresentDue(now)) Present(now);
    }
    while (SDL_PollEvent(&event) == 1) Dispatch(event);
}

void SdlHost::Dispatch(const SDL_Event& event) {
    FormEvents* events = Events();
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
            if (events != nullptr) events->Form_Click();
            break;
        case SDL_KEYDOWN: {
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
            heldAtShow_.erase(event.key.keysym.sym);
            break;
        case SDL_QUIT:  // also what SIGINT and SIGTERM become
            QueryUnload(AppWindows);
            break;
        case SDL_WINDOWEVENT:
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
    if (lockFd_ >= 0) return false;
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
