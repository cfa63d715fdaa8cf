// The seat's keyboard and pointer: a key pressed or a button clicked on any
// of the show's windows, queued as the show's input (host/show_input.h) for
// the host to hand to the show; the pointer hidden over them while it is to
// be hidden. Keys already held when a window gets the keyboard end nothing
// until let go and pressed again: every key the compositor says is down as
// the keyboard comes counts, and a key counts as let go when it says so. The
// keymap is not read: every key ends the show, whatever it means, and keys
// are told apart and told to the show by their evdev codes.
#pragma once

#include <cstdint>
#include <deque>

#include "host/show_input.h"

struct wl_seat;
struct wl_keyboard;
struct wl_pointer;
struct wl_surface;
struct wl_array;

namespace zarvo {

class SeatInput {
public:
    SeatInput() = default;
    ~SeatInput();
    SeatInput(const SeatInput&) = delete;
    SeatInput& operator=(const SeatInput&) = delete;

    // Listens to seat, bound at that version, from now on.
    void Listen(wl_seat* seat, std::uint32_t version);
    bool Bound() const { return seat_ != nullptr; }

    // Keys and clicks for the show, held keys already left out.
    std::deque<ShowInput>& Events() { return events_; }
    void HidePointer(bool hidden);
    // The keyboard came to one of the program's surfaces and has left them
    // since, if only for a moment: sway 1.7 gives an overlay surface the
    // keyboard back as a locker comes.
    bool KeyboardTaken() const { return keyboardLeft_; }
    // The keyboard is on one of the program's surfaces now.
    bool KeyboardHeld() const { return keyboardHeld_; }
    // How often it has left them, so far: that it did since a look.
    unsigned KeyboardLeaves() const { return leaves_; }

    wl_pointer* Pointer() const { return pointer_; }

private:
    static void Capabilities(void* data, wl_seat* seat, std::uint32_t capabilities);
    static void Name(void* data, wl_seat* seat, const char* name);
    static void Keymap(void* data, wl_keyboard* keyboard, std::uint32_t format, std::int32_t fd,
                       std::uint32_t size);
    static void KeyboardEnter(void* data, wl_keyboard* keyboard, std::uint32_t serial,
                              wl_surface* surface, wl_array* keys);
    static void KeyboardLeave(void* data, wl_keyboard* keyboard, std::uint32_t serial,
                              wl_surface* surface);
    static void KeyEvent(void* data, wl_keyboard* keyboard, std::uint32_t serial,
                         std::uint32_t time, std::uint32_t key, std::uint32_t state);
    static void Modifiers(void* data, wl_keyboard* keyboard, std::uint32_t serial,
                          std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
                          std::uint32_t group);
    static void RepeatInfo(void* data, wl_keyboard* keyboard, std::int32_t rate,
                           std::int32_t delay);
    static void PointerEnter(void* data, wl_pointer* pointer, std::uint32_t serial,
                             wl_surface* surface, std::int32_t x, std::int32_t y);
    static void PointerLeave(void* data, wl_pointer* pointer, std::uint32_t serial,
                             wl_surface* surface);
    static void Button(void* data, wl_pointer* pointer, std::uint32_t serial, std::uint32_t time,
                       std::uint32_t button, std::uint32_t state);
    void ApplyCursor();
    void Take(ShowInput input);

    wl_seat* seat_ = nullptr;
    std::uint32_t version_ = 0;
    wl_keyboard* keyboard_ = nullptr;
    wl_pointer* pointer_ = nullptr;
    wl_surface* pointerFocus_ = nullptr;
    std::uint32_t enterSerial_ = 0;
    bool hidden_ = false;
    bool hadKeyboard_ = false, keyboardLeft_ = false, keyboardHeld_ = false;
    unsigned leaves_ = 0;
    HeldKeys held_;
    std::deque<ShowInput> events_;
};

}  // namespace zarvo
