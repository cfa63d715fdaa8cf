/*
 * Turns the seat's events into a queue of show input, and keeps the pointer's image away while
 * asked to. Listen starts it; Capabilities then creates or drops the keyboard and pointer as the
 * seat gains or loses them, and their listeners reach the same SeatInput through data. Keys and
 * clicks all go through Take, where held_ filters them before they reach events_. HidePointer and
 * PointerEnter both end in ApplyCursor, since hiding needs both the wish and the serial of an
 * enter.
 */
#include "host/wayland/input.h"

#include <wayland-client.h>

#include <utility>

#include "host/unique_fd.h"

namespace zarvo {

namespace {

// Pointer events that say nothing the show listens to.
void Motion(void*, wl_pointer*, std::uint32_t, wl_fixed_t, wl_fixed_t) {}
void Axis(void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {}
void Frame(void*, wl_pointer*) {}
void AxisSource(void*, wl_pointer*, std::uint32_t) {}
void AxisStop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
void AxisDiscrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
// The seat is bound at version 5 at most and this event came with version 8, but the listener has
// a slot for it all the same.
void AxisValue120(void*, wl_pointer*, std::uint32_t, std::int32_t) {}

}  // namespace

// libwayland keeps this as the listeners' data, so the object must stay where it is while the seat
// lives.
void SeatInput::Listen(wl_seat* seat, std::uint32_t version) {
    static constexpr wl_seat_listener kSeatListener = {Capabilities, Name};
    seat_ = seat;
    version_ = version;
    wl_seat_add_listener(seat_, &kSeatListener, this);
}

SeatInput::~SeatInput() {
    if (keyboard_ != nullptr) wl_keyboard_destroy(keyboard_);
    if (pointer_ != nullptr) wl_pointer_destroy(pointer_);
    if (seat_ != nullptr) wl_seat_destroy(seat_);
}

void SeatInput::Name(void*, wl_seat*, const char*) {}

// May come more than once, so a device is created only where none is kept and dropped only where
// one is.
void SeatInput::Capabilities(void* data, wl_seat* seat, std::uint32_t capabilities) {
    static constexpr wl_keyboard_listener kKeyboardListener = {
        Keymap, KeyboardEnter, KeyboardLeave, KeyEvent, Modifiers, RepeatInfo};
    // Every slot is filled, if only by a function that does nothing: libwayland aborts on an event
    // whose entry is null.
    static constexpr wl_pointer_listener kPointerListener = {
        PointerEnter, PointerLeave, Motion,   Button,       Axis,
        Frame,        AxisSource,   AxisStop, AxisDiscrete, AxisValue120};
    auto* self = static_cast<SeatInput*>(data);
    const bool keyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
    const bool pointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
    if (keyboard && self->keyboard_ == nullptr) {
        self->keyboard_ = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(self->keyboard_, &kKeyboardListener, self);
    } else if (!keyboard && self->keyboard_ != nullptr) {
        // The release request came with version 3; on an older seat only the client's proxy can
        // go.
        if (self->version_ >= WL_KEYBOARD_RELEASE_SINCE_VERSION) {
            wl_keyboard_release(self->keyboard_);
        } else {
            wl_keyboard_destroy(self->keyboard_);
        }
        self->keyboard_ = nullptr;
        // A keyboard that is gone reports no key let go, so its keys would otherwise count as held
        // for good.
        self->held_.Clear();
    }
    if (pointer && self->pointer_ == nullptr) {
        self->pointer_ = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(self->pointer_, &kPointerListener, self);
    } else if (!pointer && self->pointer_ != nullptr) {
        if (self->version_ >= WL_POINTER_RELEASE_SINCE_VERSION) {
            wl_pointer_release(self->pointer_);
        } else {
            wl_pointer_destroy(self->pointer_);
        }
        self->pointer_ = nullptr;
        // Cleared here too, since a leave for the dropped pointer would no longer reach
        // PointerLeave.
        self->pointerFocus_ = nullptr;
    }
}

void SeatInput::Keymap(void*, wl_keyboard*, std::uint32_t, std::int32_t fd, std::uint32_t) {
    // Ours once received, and unread: keys are taken as codes, whatever the map.
    const UniqueFd unread(fd);
}

void SeatInput::KeyboardEnter(void* data, wl_keyboard*, std::uint32_t, wl_surface*,
                              wl_array* keys) {
    // Held as the keyboard came to the show: pressed before it.
    const auto* key = static_cast<const std::uint32_t*>(keys->data);
    auto* self = static_cast<SeatInput*>(data);
    self->hadKeyboard_ = self->keyboardHeld_ = true;
    // size is in bytes: 12 bytes are three 4-byte codes, and an empty array gives an empty range.
    self->Take(ShowInput::Came({key, key + keys->size / sizeof *key}));
}

void SeatInput::KeyboardLeave(void* data, wl_keyboard*, std::uint32_t, wl_surface*) {
    auto* self = static_cast<SeatInput*>(data);
    // Stays true from the first leave after an enter, as nothing sets hadKeyboard_ back; leaves_
    // is what shows later ones.
    self->keyboardLeft_ = self->hadKeyboard_;
    self->keyboardHeld_ = false;
    ++self->leaves_;
}

void SeatInput::KeyEvent(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key,
                         std::uint32_t state) {
    const int which = static_cast<int>(key);
    static_cast<SeatInput*>(data)->Take(state == WL_KEYBOARD_KEY_STATE_PRESSED
                                            ? ShowInput::Pressed(which, which, 0)
                                            : ShowInput::LetGo(which));
}

void SeatInput::Modifiers(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t,
                          std::uint32_t, std::uint32_t) {}

void SeatInput::RepeatInfo(void*, wl_keyboard*, std::int32_t, std::int32_t) {}

void SeatInput::PointerEnter(void* data, wl_pointer*, std::uint32_t serial, wl_surface* surface,
                             wl_fixed_t, wl_fixed_t) {
    auto* self = static_cast<SeatInput*>(data);
    self->pointerFocus_ = surface;
    // The compositor heeds a cursor request only with the latest enter's serial, and the image is
    // undefined on each enter, so it is applied anew every time.
    self->enterSerial_ = serial;
    self->ApplyCursor();
}

void SeatInput::PointerLeave(void* data, wl_pointer*, std::uint32_t, wl_surface*) {
    static_cast<SeatInput*>(data)->pointerFocus_ = nullptr;
}

void SeatInput::Button(void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t,
                       std::uint32_t state) {
    // Only the press counts, whichever button it is; taking the release as well would make two
    // clicks of one.
    if (state != WL_POINTER_BUTTON_STATE_PRESSED) return;
    static_cast<SeatInput*>(data)->Take({ShowInput::Click});
}

void SeatInput::Take(ShowInput input) {
    // What Pass gives back stands in for the input, and Nothing is not queued.
    input = held_.Pass(std::move(input));
    if (input.What != ShowInput::Nothing) events_.push_back(std::move(input));
}

// Asked for before the pointer is over a window, the wish waits in hidden_ until PointerEnter
// applies it.
void SeatInput::HidePointer(bool hidden) {
    hidden_ = hidden;
    ApplyCursor();
}

void SeatInput::ApplyCursor() {
    // No cursor surface at all: nothing is drawn for the pointer over the
    // show's windows. Shown again, it is the compositor's own once the
    // windows go.
    if (pointer_ == nullptr || pointerFocus_ == nullptr || !hidden_) return;
    wl_pointer_set_cursor(pointer_, enterSerial_, nullptr, 0, 0);
}

}  // namespace zarvo
