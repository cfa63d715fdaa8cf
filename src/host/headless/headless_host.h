// A host with no display: in-memory screen and picture, a virtual clock that
// every pump moves on, scripted input and chance, and a record of the calls a
// test wants to see. It never waits; tests and benchmarks drive it. Given a
// presenter, it runs the real host's present path on its virtual clock:
// paced drawing moves the clock on as the real host would sleep.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "host/civil_time.h"
#include "host/files.h"
#include "host/random.h"
#include "host/raster_host.h"

namespace zarvo {

// The calls the headless host records, one type for each, its arguments by
// name: a test asks for a wipe's columns as BitBlt's Width, not as an
// argument's place. Name is for failure messages and sequences of calls.
namespace calls {

struct ShowForm {
    static constexpr std::string_view Name = "ShowForm";
    bool operator==(const ShowForm&) const = default;
};
struct MaximiseWindow {
    static constexpr std::string_view Name = "MaximiseWindow";
    int Width = 0, Height = 0;
    bool operator==(const MaximiseWindow&) const = default;
};
struct Point {
    static constexpr std::string_view Name = "Point";
    float X = 0, Y = 0;
    zarvo::Colour Colour = 0;
    bool operator==(const Point&) const = default;
};
struct Line {
    static constexpr std::string_view Name = "Line";
    float X = 0, Y = 0;  // where the line goes to from the last point
    zarvo::Colour Colour = 0;
    bool operator==(const Line&) const = default;
};
struct CreateSolidBrush {
    static constexpr std::string_view Name = "CreateSolidBrush";
    zarvo::Colour Colour = 0;
    zarvo::Brush Brush = 0;  // the one made
    bool operator==(const CreateSolidBrush&) const = default;
};
struct FillRect {
    static constexpr std::string_view Name = "FillRect";
    zarvo::Surface Surface = zarvo::Surface::Window;
    LongRect Rect;
    zarvo::Brush Brush = 0;
    bool operator==(const FillRect& o) const {
        return Surface == o.Surface && Rect.Left == o.Rect.Left && Rect.Top == o.Rect.Top &&
               Rect.Right == o.Rect.Right && Rect.Bottom == o.Rect.Bottom && Brush == o.Brush;
    }
};
struct DeleteObject {
    static constexpr std::string_view Name = "DeleteObject";
    zarvo::Brush Brush = 0;
    bool operator==(const DeleteObject&) const = default;
};
struct BitBlt {
    static constexpr std::string_view Name = "BitBlt";
    zarvo::Surface Destination = zarvo::Surface::Window;
    int X = 0, Y = 0, Width = 0, Height = 0;
    zarvo::Surface Source = zarvo::Surface::Pic1;
    int XSource = 0, YSource = 0;
    std::int32_t Rop = 0;
    bool operator==(const BitBlt&) const = default;
};
struct SetKeptImage {
    static constexpr std::string_view Name = "SetKeptImage";
    zarvo::Surface Surface = zarvo::Surface::Window;
    bool On = false;
    bool operator==(const SetKeptImage&) const = default;
};
struct Refresh {
    static constexpr std::string_view Name = "Refresh";
    zarvo::Surface Surface = zarvo::Surface::Window;
    bool operator==(const Refresh&) const = default;
};
struct ShowCursor {
    static constexpr std::string_view Name = "ShowCursor";
    int Show = 0;
    bool operator==(const ShowCursor&) const = default;
};
struct SetCursorPos {
    static constexpr std::string_view Name = "SetCursorPos";
    int X = 0, Y = 0;
    bool operator==(const SetCursorPos&) const = default;
};
struct SetWindowPos {
    static constexpr std::string_view Name = "SetWindowPos";
    zarvo::Surface Window = zarvo::Surface::Window;
    std::int32_t InsertAfter = 0;
    int X = 0, Y = 0, Width = 0, Height = 0;
    unsigned Flags = 0;
    bool operator==(const SetWindowPos&) const = default;
};
struct sndPlaySoundA {
    static constexpr std::string_view Name = "sndPlaySoundA";
    std::string Path;  // empty: stop what plays
    unsigned Flags = 0;
    bool operator==(const sndPlaySoundA&) const = default;
};
struct Seed {
    static constexpr std::string_view Name = "Seed";
    double Value = 0;
    bool operator==(const Seed&) const = default;
};
struct FileExists {
    static constexpr std::string_view Name = "FileExists";
    std::string Path;
    bool operator==(const FileExists&) const = default;
};
struct Terminate {
    static constexpr std::string_view Name = "Terminate";
    bool operator==(const Terminate&) const = default;
};
// Text drawn on the window, the show's and the host's own (the frame rate).
struct Text {
    static constexpr std::string_view Name = "Text";
    float X = 0, Y = 0;
    std::string Content;
    float Points = 0;
    bool Bold = false, Italic = false;
    zarvo::Colour Fore = 0;
    bool operator==(const Text&) const = default;
};

}  // namespace calls

using HostCall =
    std::variant<calls::ShowForm, calls::MaximiseWindow, calls::Point, calls::Line,
                 calls::CreateSolidBrush, calls::FillRect, calls::DeleteObject, calls::BitBlt,
                 calls::SetKeptImage, calls::Refresh, calls::ShowCursor, calls::SetCursorPos,
                 calls::SetWindowPos, calls::sndPlaySoundA, calls::Seed, calls::FileExists,
                 calls::Terminate, calls::Text>;

inline std::string_view NameOf(const HostCall& call) {
    return std::visit([](const auto& c) { return c.Name; }, call);
}

struct HeadlessOptions {
    int Width = 800;
    int Height = 600;
    double TwipsPerPixel = 15;  // 96 pixels per inch
    int BitsPerPixel = 32;
    double PumpStep = 0.001;       // virtual seconds each pump moves the clock on
    Presenter* Present = nullptr;  // where presents go; none are made without one
    // Where the screen is drawn, given it at each MaximiseWindow (a
    // presenter's own memory); none: in the host's.
    std::function<void(Raster& screen)> BindScreen = nullptr;
};

class HeadlessHost final : public RasterHost {
public:
    enum class Input { Click, Key, Close };

    explicit HeadlessHost(HeadlessOptions options = {});

    // Time.
    void SetNow(int year, int month, int day, int hour, int minute, double second);
    void Advance(double seconds);  // wall and monotonic clocks both
    long long Pumps() const { return pumps_; }

    // Input, delivered inside the pump that reaches the given count or time.
    void InputAfterPumps(Input input, long long pumps);
    void InputAtTime(Input input, double monotonicSeconds);
    // Runs inside each pump, after the clock has moved (for checks over a long run).
    void OnPump(std::function<void(HeadlessHost&)> hook) { onPump_ = std::move(hook); }

    // Chance: scripted values come first, in order.
    void QueueRandom(std::initializer_list<float> values);
    long long RandomDraws() const { return randomDraws_; }

    // Process and sound behaviour.
    void SetPreviousInstance(bool running) { previousInstance_ = running; }
    void SetExecutableFolder(std::string folder) { folder_ = std::move(folder); }
    void SetFileExistsThrows(bool on) { fileExistsThrows_ = on; }
    enum class SoundBehaviour { Succeed, ReturnFailure, Throw };
    void SetSoundBehaviour(SoundBehaviour b) { sound_ = b; }

    // The record.
    void SetRecording(bool on) { recording_ = on; }
    // Sees every call the record would hold, kept or not: long runs watch the
    // show through it without the record growing.
    void OnCall(std::function<void(const HostCall&)> observer) { observer_ = std::move(observer); }
    const std::vector<HostCall>& Calls() const { return calls_; }
    // The calls of one kind, in order.
    template <typename Call>
    std::vector<Call> CallsOf() const {
        std::vector<Call> out;
        for (const HostCall& call : calls_) {
            if (const Call* c = std::get_if<Call>(&call)) out.push_back(*c);
        }
        return out;
    }
    void ClearCalls() { calls_.clear(); }
    long long BrushesCreated() const { return brushesCreated_; }
    long long BrushesDeleted() const { return brushesDeleted_; }
    int MostBrushesAlive() const { return mostBrushesAlive_; }
    bool CursorShown() const { return cursorShown_; }
    bool Terminated() const { return terminated_; }  // in the show last begun

    // Sends whatever has changed to the presenter at once.
    void PresentNow();

    // Host.
    double ScreenWidthTwips() override { return options_.Width * options_.TwipsPerPixel; }
    double ScreenHeightTwips() override { return options_.Height * options_.TwipsPerPixel; }
    double TwipsPerPixelX() override { return options_.TwipsPerPixel; }
    double TwipsPerPixelY() override { return options_.TwipsPerPixel; }
    void MaximiseWindow() override;
    void ShowForm() override;

    void Point(float x, float y, Colour colour) override;
    void Line(float x, float y, Colour colour) override;

    Brush CreateSolidBrush(Colour colour) override;
    std::int32_t FillRect(Surface surface, const LongRect& rect, Brush brush) override;
    std::int32_t DeleteObject(Brush brush) override;
    std::int32_t BitBlt(Surface destination, int x, int y, int width, int height, Surface source,
                        int xSource, int ySource, std::int32_t rop) override;
    void SetKeptImage(Surface surface, bool on) override;
    void Refresh(Surface surface) override;
    std::int32_t GetDeviceCaps(Surface surface, int index) override;

    std::int32_t ShowCursor(int show) override;
    void ShowPointer(bool shown) override;
    std::int32_t SetCursorPos(int x, int y) override;
    std::int32_t SetWindowPos(Surface window, std::int32_t insertAfter, int x, int y, int cx,
                              int cy, unsigned flags) override;
    std::int32_t sndPlaySoundA(const char* path, unsigned flags) override;

    using Host::PumpEvents;
    // A pump moves the virtual clock on by PumpStep, however long it may wait.
    void PumpEvents(double mayWait) override;
    float Clock() override;
    LocalTime Now() override { return CivilTime(wall_); }
    double MonotonicSeconds() override { return monotonic_; }
    float Random() override;
    void Seed(double seed) override;

    std::string ExecutableFolder() override { return folder_; }
    bool FileExists(const std::string& path) override;
    bool PreviousInstance() override { return previousInstance_; }
    [[noreturn]] void Terminate() override;

    // The fake face: every character is a cell of fixed size, its glyph a
    // filled box, so text placement can be read back from pixels.
    static int CellWidth(float points, double twipsPerPixel);
    static int CellHeight(float points, double twipsPerPixel);

protected:
    void ShowStarting() override { terminated_ = false; }
    Rect DrawText(Raster& target, float x, float y, std::string_view text,
                  const TextStyle& style) override;
    double SecondsWaited() override { return events_.Waited(); }

private:
    // Whether anyone keeps or watches calls: the record costs nothing otherwise.
    bool Watched() const { return recording_ || observer_ != nullptr; }
    void Record(HostCall call);
    void Deliver(Input input);
    // Delivers the scripted input that is due: by the pumps counted, and
    // unless countedOnly by the clock as well. True when some was.
    bool DeliverDue(bool countedOnly);
    double NextTimedInput() const;

    // The virtual clock as the wait policy sees it: a wait moves it on, to
    // the moment timed input comes when that is sooner.
    class VirtualWait final : public WaitClock {
    public:
        explicit VirtualWait(HeadlessHost& host) : host_(host) {}
        double Now() override { return host_.monotonic_; }
        unsigned Poll(const int* fds, int count, double seconds) override;

    private:
        HeadlessHost& host_;
    };
    // Scripted input as the connection it stands in for.
    class VirtualLink final : public EventLink {
    public:
        explicit VirtualLink(HeadlessHost& host) : host_(host) {}
        int Fd() override { return 0; }  // a token: nothing real is polled
        void Flush() override {}
        bool Pending() override;
        bool Read() override { return host_.DeliverDue(false); }

    private:
        HeadlessHost& host_;
    };
    // The virtual clock as the present path sees it: a sleep is a wait.
    class PathClock final : public PaceClock {
    public:
        explicit PathClock(HeadlessHost& host) : host_(host) {}
        double Seconds() override { return host_.monotonic_; }
        void SleepUntil(double seconds) override { host_.events_.SleepUntil(seconds); }

    private:
        HeadlessHost& host_;
    };

    struct Scripted {
        Input What;
        long long AfterPumps;  // -1 when timed
        double AtMonotonic;
    };

    HeadlessOptions options_;
    double wall_ = 0;
    double monotonic_ = 0;
    long long pumps_ = 0;
    std::vector<Scripted> script_;
    std::function<void(HeadlessHost&)> onPump_;
    std::deque<float> queued_;
    UniformSource uniform_;
    long long randomDraws_ = 0;
    bool previousInstance_ = false;
    std::string folder_;
    bool fileExistsThrows_ = false;
    SoundBehaviour sound_ = SoundBehaviour::Succeed;
    bool recording_ = true;
    std::vector<HostCall> calls_;
    std::function<void(const HostCall&)> observer_;
    long long brushesCreated_ = 0;
    long long brushesDeleted_ = 0;
    int mostBrushesAlive_ = 0;
    bool cursorShown_ = true;
    bool terminated_ = false;
    VirtualWait virtualWait_{*this};
    VirtualLink virtualLink_{*this};
    EventWait events_{virtualWait_, virtualLink_, -1};
    PathClock pathClock_{*this};
};

}  // namespace zarvo
