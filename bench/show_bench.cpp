// How fast the show's drawing runs on the headless host, with no pacing: the
// raster work that sets the floor under what a real screen costs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "app/form1.h"
#include "host/headless/headless_host.h"
#include "host/presenter.h"
#include "host/wayland/shm_presenter.h"

namespace zarvo {
namespace {

struct Stage {
    // bindScreen: where the screen is drawn, where a presenter gives it memory.
    explicit Stage(const benchmark::State& state, Presenter* present = nullptr,
                   std::function<void(Raster&)> bindScreen = nullptr)
        : host(std::make_unique<HeadlessHost>(
              HeadlessOptions{.Width = static_cast<int>(state.range(0)),
                              .Height = static_cast<int>(state.range(1)),
                              .PumpStep = present != nullptr ? 1e-5 : 0.001,
                              .Present = present,
                              .BindScreen = std::move(bindScreen)})),
          form(std::make_unique<Form1>(*host)) {
        host->SetRecording(false);
        host->SetExecutableFolder("/nonexistent-folder");
        form->Form_Load();
        form->PaintInitialBackdrop();
        if (present != nullptr) host->ShowForm();
    }
    // A figure as the show draws one on this screen.
    bool DrawFigure() {
        const auto H = form->ScreenH;
        return form->DrawFigure(static_cast<std::int16_t>(RoundHalfEven(H / 2.0)),
                                static_cast<std::int16_t>(RoundHalfEven(H / 5.0)),
                                static_cast<std::int16_t>(RoundHalfEven(H / 10.0)));
    }
    std::unique_ptr<HeadlessHost> host;
    std::unique_ptr<Form1> form;
};

void Sizes(benchmark::internal::Benchmark* b) {
    b->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
}

// Wipes also at the widest screen, where the picture is largest.
void WipeSizes(benchmark::internal::Benchmark* b) {
    Sizes(b);
    b->Args({7680, 4320});
}

void DrawFigurePoints(benchmark::State& state) {
    Stage s(state);
    for (auto _ : state) s.DrawFigure();
    state.SetItemsProcessed(state.iterations() * 4800);
    state.counters["points/s"] =
        benchmark::Counter(double(state.iterations()) * 4800, benchmark::Counter::kIsRate);
}
BENCHMARK(DrawFigurePoints)->Apply(Sizes);

// Counts what a display is sent: pixels set one by one and pixels in boxes.
class CountingPresenter final : public Presenter {
public:
    void Put(const Raster&, const DamageList& changed) override {
        ++presents;
        sent += static_cast<long long>(changed.Dots().size());
        for (const Rect& box : changed.Boxes()) sent += box.Area();
    }
    void PutOver(const Raster&, int, int) override {}
    long long presents = 0, sent = 0;
};

// A figure drawn with presents paced on the virtual clock: how many pixels
// go to the display for each one the figure changed, and how many presents.
void PresentFigure(benchmark::State& state) {
    CountingPresenter presenter;
    Stage s(state, &presenter);
    presenter.presents = presenter.sent = 0;
    long long changed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const Raster before = s.host->Screen();
        state.ResumeTiming();
        s.DrawFigure();
        s.host->PresentNow();
        state.PauseTiming();
        const Raster& after = s.host->Screen();
        for (int y = 0; y < after.Height(); ++y)
            for (int x = 0; x < after.Width(); ++x) changed += after.At(x, y) != before.At(x, y);
        state.ResumeTiming();
    }
    state.counters["sent/changed"] = double(presenter.sent) / double(changed);
    state.counters["presents/figure"] = double(presenter.presents) / double(state.iterations());
}
BENCHMARK(PresentFigure)->Apply(Sizes);

// A compositor that answers at once, as a fast one does: the buffer shown
// before is let go as the next is committed, and the next frame is wanted by
// the time the show presents again. It counts what it is sent.
class PromptCompositor final : public BufferSink {
public:
    Pixel* NewBuffer(std::size_t index, int width, int height, int& pitch) override {
        if (buffers_.size() <= index) buffers_.resize(index + 1);
        buffers_[index].assign(static_cast<std::size_t>(width) * height, 0);
        pitch = width;
        return buffers_[index].data();
    }
    void Commit(std::size_t index, const std::vector<Rect>& damage) override {
        ++commits;
        rects += static_cast<long long>(damage.size());
        for (const Rect& r : damage) damaged += r.Area();
        if (shown_ >= 0) released_ = shown_;
        shown_ = static_cast<long>(index);
    }
    // A wait for a release ends with the one the last commit brought.
    bool AwaitRelease(double) override {
        const bool came = released_ >= 0;
        if (came) presenter->Released(static_cast<std::size_t>(released_));
        released_ = -1;
        return came;
    }
    // The answers to the last commit, read before the next present.
    void Answer() {
        AwaitRelease(0);
        presenter->FrameDone();
    }
    ShmPresenter* presenter = nullptr;
    long long commits = 0, rects = 0, damaged = 0;

private:
    std::vector<std::vector<Pixel>> buffers_;
    long shown_ = -1, released_ = -1;
};

// The show's presents through the Wayland presenter, the compositor's
// answers read before each as the real host reads them.
class AnsweredPresenter final : public Presenter {
public:
    AnsweredPresenter(int width, int height) : presenter_(compositor, width, height) {
        compositor.presenter = &presenter_;
    }
    void Bind(Raster& screen) { presenter_.Bind(screen); }
    void Put(const Raster& screen, const DamageList& changed) override {
        compositor.Answer();
        for (const Rect& box : changed.Boxes()) this->changed += box.Area();
        this->changed += static_cast<long long>(changed.Dots().size());
        presenter_.Put(screen, changed);
    }
    void PutOver(const Raster& patch, int x, int y) override { presenter_.PutOver(patch, x, y); }
    PromptCompositor compositor;
    long long changed = 0;

private:
    ShmPresenter presenter_;
};

// A figure drawn and presented as on a Wayland compositor: the presenter's
// own cost over the drawing's (compare PresentFigure), and what the
// compositor is asked to repaint for each pixel the show changed.
void PresentFigureOnWayland(benchmark::State& state) {
    AnsweredPresenter presenter(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    Stage s(state, &presenter, [&presenter](Raster& screen) { presenter.Bind(screen); });
    presenter.changed = 0;
    presenter.compositor.commits = presenter.compositor.rects = presenter.compositor.damaged = 0;
    for (auto _ : state) {
        s.DrawFigure();
        s.host->PresentNow();
    }
    const auto& c = presenter.compositor;
    state.counters["rects/commit"] = double(c.rects) / double(c.commits);
    state.counters["damaged/changed"] = double(c.damaged) / double(presenter.changed);
    state.counters["commits/figure"] = double(c.commits) / double(state.iterations());
    state.counters["changed/commit"] = double(presenter.changed) / double(c.commits);
}
BENCHMARK(PresentFigureOnWayland)->Apply(Sizes);

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A wipe's time over the time of one plain copy of a whole screen image: how
// close the strip copies come to the memory's own speed.
void ReportAgainstCopy(benchmark::State& state, double strips, double seconds) {
    const std::size_t pixels = std::size_t(state.range(0)) * std::size_t(state.range(1));
    std::vector<std::uint32_t> from(pixels, 1), to(pixels, 0);
    const auto copyStart = std::chrono::steady_clock::now();
    constexpr int kCopies = 20;
    for (int i = 0; i < kCopies; ++i) {
        std::memcpy(to.data(), from.data(), pixels * sizeof(std::uint32_t));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    const double copy = SecondsSince(copyStart) / kCopies;
    state.counters["strips/s"] =
        benchmark::Counter(double(state.iterations()) * strips, benchmark::Counter::kIsRate);
    state.counters["screen_copy_ms"] = copy * 1e3;
    state.counters["wipe/copy"] = seconds / double(state.iterations()) / copy;
}

void RevealBackdropColumns(benchmark::State& state) {
    Stage s(state);
    s.form->HorizontalBands = true;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        s.form->RevealBackdrop();
        benchmark::DoNotOptimize(&s.host->Screen());  // the wipe has reached the screen
    }
    ReportAgainstCopy(state, 2.0 * (s.form->CentreX + 1), SecondsSince(start));
}
BENCHMARK(RevealBackdropColumns)->Apply(WipeSizes);

void RevealBackdropRows(benchmark::State& state) {
    Stage s(state);
    s.form->HorizontalBands = false;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        s.form->RevealBackdrop();
        benchmark::DoNotOptimize(&s.host->Screen());  // the wipe has reached the screen
    }
    ReportAgainstCopy(state, 2.0 * (s.form->CentreY + 1), SecondsSince(start));
}
BENCHMARK(RevealBackdropRows)->Apply(WipeSizes);

void WipeColumns(benchmark::State& state) {
    Stage s(state);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        s.form->WipeColumns();
        benchmark::DoNotOptimize(&s.host->Screen());
    }
    ReportAgainstCopy(state, 2.0 * (s.form->CentreX + 1), SecondsSince(start));
}
BENCHMARK(WipeColumns)->Apply(WipeSizes);

void PaintNextBackdrop(benchmark::State& state) {
    Stage s(state);
    // The reveal that follows is measured above; here the bands and the reveal together.
    for (auto _ : state) {
        s.form->PaintNextBackdrop();
        benchmark::DoNotOptimize(&s.host->Screen());
    }
    state.counters["backdrops/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(PaintNextBackdrop)->Apply(WipeSizes);

}  // namespace
}  // namespace zarvo

BENCHMARK_MAIN();
