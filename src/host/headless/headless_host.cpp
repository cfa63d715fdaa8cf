/*
 * Runs a show without a display: drawing calls are noted for the record and passed on to
 * RasterHost, which paints them into memory. Nothing here sleeps. A pump moves the clock by a
 * fixed step, runs the hook and delivers input scripted by pump count; waits then go through
 * VirtualWait and VirtualLink, which jump the clock ahead and hand over input scripted by time.
 * The wall clock gives the time of day, the monotonic one governs waits and timed input, and
 * Advance moves both together.
 */
#include "host/headless/headless_host.h"

#include <algorithm>
#include <cmath>

namespace zarvo {

HeadlessHost::HeadlessHost(HeadlessOptions options)
    : options_(options),
      wall_(CivilSeconds(1998, 5, 13, 10, 0, 0)),
      folder_(RunningExecutableFolder()) {
    if (options_.Present != nullptr) {
        StartPresenting(pathClock_).SetPresenter(options_.Present);
        // Paced drawing moves the clock on outside any pump, so timed input is also read between
        // frames.
        Presenting()->BetweenFrames([this] { events_.ReadIfWanted(); });
    }
}

void HeadlessHost::ShowForm() {
    Record(calls::ShowForm{});
    if (Presenting()) Presenting()->Shown();
}

void HeadlessHost::PresentNow() {
    if (Presenting()) Presenting()->Present();
}

// Only the wall clock is set; the monotonic clock stays, so timed input and waits under way are
// not shifted.
void HeadlessHost::SetNow(int year, int month, int day, int hour, int minute, double second) {
    wall_ = CivilSeconds(year, month, day, hour, minute, second);
}

void HeadlessHost::Advance(double seconds) {
    wall_ += seconds;
    monotonic_ += seconds;
}

// The count runs from the pumps already made: after 10 pumps, a count of 3 delivers in the 13th. A
// count of 0 or 1 means the next pump. The sum must not fall below zero, since a negative
// AfterPumps marks a timed entry.
void HeadlessHost::InputAfterPumps(Input input, long long pumps) {
    script_.push_back({input, pumps_ + pumps, 0});
}

void HeadlessHost::InputAtTime(Input input, double monotonicSeconds) {
    script_.push_back({input, -1, monotonicSeconds});
}

void HeadlessHost::QueueRandom(std::initializer_list<float> values) {
    queued_.insert(queued_.end(), values.begin(), values.end());
}

void HeadlessHost::Record(HostCall call) {
    if (!Watched()) return;
    // The observer goes first because the call is moved into the record afterwards.
    if (observer_) observer_(call);
    if (recording_) calls_.push_back(std::move(call));
}

void HeadlessHost::Point(float x, float y, Colour colour) {
    if (Watched()) Record(calls::Point{x, y, colour});
    RasterHost::Point(x, y, colour);
}

void HeadlessHost::Line(float x, float y, Colour colour) {
    if (Watched()) Record(calls::Line{x, y, colour});
    RasterHost::Line(x, y, colour);
}

void HeadlessHost::MaximiseWindow() {
    if (options_.BindScreen) {
        options_.BindScreen(ScreenRaster());
    } else {
        ScreenRaster().Resize(options_.Width, options_.Height);
    }
    Record(calls::MaximiseWindow{options_.Width, options_.Height});
}

Brush HeadlessHost::CreateSolidBrush(Colour colour) {
    const Brush brush = RasterHost::CreateSolidBrush(colour);
    // The brush is made before it is recorded, so the record can name it and the peak includes it.
    ++brushesCreated_;
    mostBrushesAlive_ = std::max(mostBrushesAlive_, BrushesAlive());
    if (Watched()) Record(calls::CreateSolidBrush{colour, brush});
    return brush;
}

std::int32_t HeadlessHost::FillRect(Surface surface, const LongRect& rect, Brush brush) {
    if (Watched()) Record(calls::FillRect{surface, rect, brush});
    return RasterHost::FillRect(surface, rect, brush);
}

std::int32_t HeadlessHost::DeleteObject(Brush brush) {
    const std::int32_t result = RasterHost::DeleteObject(brush);
    // Only a deletion that succeeded is counted, while the record keeps the attempt either way.
    if (result != 0) ++brushesDeleted_;
    if (Watched()) Record(calls::DeleteObject{brush});
    return result;
}

std::int32_t HeadlessHost::BitBlt(Surface destination, int x, int y, int width, int height,
                                  Surface source, int xSource, int ySource, std::int32_t rop) {
    if (Watched())
        Record(calls::BitBlt{destination, x, y, width, height, source, xSource, ySource, rop});
    return RasterHost::BitBlt(destination, x, y, width, height, source, xSource, ySource, rop);
}

void HeadlessHost::SetKeptImage(Surface surface, bool on) {
    Record(calls::SetKeptImage{surface, on});
    RasterHost::SetKeptImage(surface, on);
}

void HeadlessHost::Refresh(Surface surface) {
    Record(calls::Refresh{surface});
    RasterHost::Refresh(surface);
}

std::int32_t HeadlessHost::GetDeviceCaps(Surface, int index) {
    return index == BITSPIXEL ? options_.BitsPerPixel : 0;
}

std::int32_t HeadlessHost::ShowCursor(int show) {
    Record(calls::ShowCursor{show});
    return RasterHost::ShowCursor(show);
}

void HeadlessHost::ShowPointer(bool shown) { cursorShown_ = shown; }

std::int32_t HeadlessHost::SetCursorPos(int x, int y) {
    Record(calls::SetCursorPos{x, y});
    return 1;
}

std::int32_t HeadlessHost::SetWindowPos(Surface window, std::int32_t insertAfter, int x, int y,
                                        int cx, int cy, unsigned flags) {
    Record(calls::SetWindowPos{window, insertAfter, x, y, cx, cy, flags});
    return 1;
}

std::int32_t HeadlessHost::sndPlaySoundA(const char* path, unsigned flags) {
    if (Watched()) Record(calls::sndPlaySoundA{path, flags});
    switch (sound_) {
        case SoundBehaviour::Succeed:
            return 1;
        case SoundBehaviour::ReturnFailure:
            return 0;
        case SoundBehaviour::Throw:
            break;
    }
    throw std::runtime_error("no sound device");
}

void HeadlessHost::Deliver(Input input) {
    FormEvents* events = Events();
    // With no event handler the input is lost, as DeliverDue has already taken it off the script.
    if (events == nullptr) return;
    switch (input) {
        case Input::Click:
            events->Form_Click();
            break;
        case Input::Key:
            events->Form_KeyDown(32, 0);
            break;
        case Input::Close: {
            int cancel = 0;
            events->Form_QueryUnload(cancel, FormControlMenu);
            break;
        }
    }
}

void HeadlessHost::PumpEvents(double mayWait) {
    ++pumps_;
    Advance(options_.PumpStep);
    if (onPump_) onPump_(*this);
    // Only counted input is delivered here; timed input is left to events_, which reads it through
    // VirtualLink as a real connection would be read.
    DeliverDue(true);
    // The real hosts' rules, on the virtual clock: a pause waits out its
    // length at once, cut short by input timed within it.
    if (Presenting()) {
        PumpThrough(events_, mayWait);
        return;
    }
    events_.ReadIfWanted();
    if (mayWait <= 0) return;
    // The wait is added to the step already taken: from 2.000 with a step of 0.001 and mayWait
    // 0.5, it aims at 2.501.
    events_.SleepUntil(monotonic_ + mayWait);
    events_.ReadIfWanted();
}

bool HeadlessHost::DeliverDue(bool countedOnly) {
    bool delivered = false;
    for (std::size_t i = 0; i < script_.size();) {
        // A copy, because the erase below moves later entries into this place. For the same reason
        // i stays put after a delivery.
        const Scripted s = script_[i];
        const bool due = s.AfterPumps >= 0 ? pumps_ >= s.AfterPumps
                                           : !countedOnly && monotonic_ >= s.AtMonotonic;
        if (!due) {
            ++i;
            continue;
        }
        // Removed before delivery: a handler may throw, as Terminate does, or pump again, and the
        // entry must not be delivered twice.
        script_.erase(script_.begin() + static_cast<std::ptrdiff_t>(i));
        delivered = true;
        Deliver(s.What);
    }
    return delivered;
}

double HeadlessHost::NextTimedInput() const {
    // Stands for no timed input: too far off for a wait to reach, so Pending stays false.
    double next = 1e300;
    for (const Scripted& s : script_) {
        if (s.AfterPumps < 0) next = std::min(next, s.AtMonotonic);
    }
    return next;
}

// Returns a bit mask by position in fds, so 2 means fds[1] is ready. At clock 5 with a wait of 2,
// input at 6 stops the clock at 6 and returns 2; input at 8 lets it run to 7 and returns 0. The
// input stays on the script until Read delivers it.
unsigned HeadlessHost::VirtualWait::Poll(const int* fds, int count, double seconds) {
    // Timed input comes on the connection, when that is watched.
    const bool watched = count > 1 && fds[1] >= 0;
    const double input = host_.NextTimedInput();
    if (watched && input <= host_.monotonic_ + seconds) {
        // Overdue input is reported at once, without turning the clock back.
        if (input > host_.monotonic_) host_.Advance(input - host_.monotonic_);
        return 2u;
    }
    host_.Advance(seconds);
    return 0;
}

bool HeadlessHost::VirtualLink::Pending() { return host_.NextTimedInput() <= host_.monotonic_; }

// From 65536 seconds (18:12:16) on, a float moves in steps of 1/128 second, so several pumps of
// 0.001 can return the same value.
float HeadlessHost::Clock() { return static_cast<float>(CivilTime(wall_).SecondsSinceMidnight()); }

// Scripted values count as draws but leave uniform_ untouched, so its sequence resumes where it
// stood.
float HeadlessHost::Random() {
    ++randomDraws_;
    if (!queued_.empty()) {
        const float v = queued_.front();
        queued_.pop_front();
        return v;
    }
    return uniform_.Next();
}

void HeadlessHost::Seed(double seed) {
    Record(calls::Seed{seed});
    uniform_.Seed(seed);
}

bool HeadlessHost::FileExists(const std::string& path) {
    // Recorded before the throw, so a failed test still shows in the record.
    if (Watched()) Record(calls::FileExists{path});
    if (fileExistsThrows_) throw std::runtime_error("existence test failed");
    return IsRegularFile(path);
}

void HeadlessHost::Terminate() {
    // Flag and record come before the throw, which leaves through whatever handler or pump called
    // this.
    terminated_ = true;
    Record(calls::Terminate{});
    throw ShowTerminated{ShowEnd::Closed};
}

// A point is 20 twips and a cell is half as wide as high: 18 points at 15 twips per pixel give 24
// high and 12 wide. Each is rounded by itself, so 10 points give 13 and 7. Tiny sizes still get
// one pixel.
int HeadlessHost::CellWidth(float points, double twipsPerPixel) {
    return std::max(1, static_cast<int>(std::lround(points * 20.0 / twipsPerPixel * 0.5)));
}

int HeadlessHost::CellHeight(float points, double twipsPerPixel) {
    return std::max(1, static_cast<int>(std::lround(points * 20.0 / twipsPerPixel)));
}

Rect HeadlessHost::DrawText(Raster& target, float x, float y, std::string_view text,
                            const TextStyle& style) {
    if (Watched())
        Record(calls::Text{x, y, std::string(text), style.Points, style.Bold, style.Italic,
                           style.Fore});
    const int w = CellWidth(style.Points, options_.TwipsPerPixel);
    const int h = CellHeight(style.Points, options_.TwipsPerPixel);
    long long left = 0, top = 0;
    // Text whose position has no pixel coordinate draws nothing, though it has been recorded.
    if (!PixelCoordinate(x, left) || !PixelCoordinate(y, top)) return {};
    Rect touched;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ' ') continue;
        // Spaces are skipped but keep their cell, since the place comes from the index: with cells
        // 12 wide and left at 10, index 2 starts at 34.
        const long long cx = left + static_cast<long long>(i) * w;
        // One pixel of gap between cells, so neighbouring glyphs stay apart.
        const long long right = cx + std::max(1, w - 1);
        // Clamped while still 64 bits wide: narrowing a far-off coordinate first could wrap it
        // back onto the screen.
        touched = Union(touched, target.Fill({int(std::clamp<long long>(cx, -1, 1 << 20)),
                                              int(std::clamp<long long>(top, -1, 1 << 20)),
                                              int(std::clamp<long long>(right, -1, 1 << 20)),
                                              int(std::clamp<long long>(top + h, -1, 1 << 20))},
                                             PixelOf(style.Fore)));
    }
    return touched;
}

}  // namespace zarvo
