#include <gtest/gtest.h>
#include <malloc.h>

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define ZARVO_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZARVO_ADDRESS_SANITIZER 1
#endif
#endif
#if ZARVO_ADDRESS_SANITIZER
// The sanitizer runtime's count of live heap bytes, as its
// sanitizer/allocator_interface.h declares it (a header GCC does not ship).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <cstdlib>
#include <regex>

#include "tests/show_fixture.h"

namespace zarvo::testing {
namespace {

// Bytes the program holds from the heap now. Under the address sanitizer its
// own allocator serves every block and glibc's counts stay at 0, so its count
// of live bytes stands in.
std::size_t HeapInUse() {
#if ZARVO_ADDRESS_SANITIZER
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// 26 hours of show from 08:00 on 31 January: across a midnight and a month's end.
TEST(LongRun, TwentySixHoursKeepTheirRhythmMinutesBrushesAndMemory) {
    constexpr double kHours = 26;
    Show show({.Width = 320, .Height = 240, .PumpStep = 0.005});
    show.host->SetNow(2026, 1, 31, 8, 0, 0);
    show.host->SetRecording(false);
    SetWatcher watcher(show);

    std::size_t heapAtOneHour = 0;
    show.host->OnPump([&](HeadlessHost& host) {
        if (heapAtOneHour == 0 && host.MonotonicSeconds() >= 3600) {
            heapAtOneHour = HeapInUse();
        }
    });
    show.host->InputAtTime(HeadlessHost::Input::Key, kHours * 3600);
    EXPECT_EQ(show.Run(), ShowEnd::Closed);
    const std::size_t heapAtEnd = HeapInUse();

    EXPECT_EQ(show.host->Now().Month, 2);
    EXPECT_EQ(show.host->Now().Day, 1);
    EXPECT_EQ(show.host->Now().Hour, 10);

    const auto& sets = watcher.Sets();
    // SetSeconds(0.005) is 153 s, and every third set has its status line's 3 s more.
    ASSERT_GT(sets.size(), 600u);
    const std::regex status(
        R"(\* ZARVO-2 \* (\d\d)-(\d\d)-2026 (AM|PM)(..):(\d\d) \* Spend (-?\d+) minutes \*)");
    int statuses = 0;
    bool sawFebruary = false;
    for (std::size_t i = 0; i + 1 < sets.size(); ++i) {
        const int set = int(i) + 1;
        SCOPED_TRACE(::testing::Message() << "set " << set);
        const bool fresh = NewBackdropBefore(set);
        ASSERT_EQ(sets[i].NewBackdrop, fresh);
        ASSERT_EQ(sets[i].Status, fresh);
        ASSERT_EQ(sets[i].Figures, kFiguresPerSet);
        if (!fresh) continue;
        ++statuses;
        std::smatch m;
        ASSERT_TRUE(std::regex_match(sets[i].StatusText, m, status)) << sets[i].StatusText;
        EXPECT_EQ(std::stol(m[6]), std::lround(sets[i].StatusAt) / 60) << sets[i].StatusText;
        sawFebruary = sawFebruary || m[1] == "02";
    }
    EXPECT_GT(statuses, 190);
    EXPECT_TRUE(sawFebruary);

    EXPECT_EQ(show.host->BrushesCreated(), show.host->BrushesDeleted());
    // Every backdrop's 201 brushes, each deleted before the next was made.
    EXPECT_EQ(show.host->BrushesCreated() % 201, 0);
    EXPECT_GE(show.host->BrushesCreated() / 201, 1 + statuses);
    EXPECT_EQ(show.host->MostBrushesAlive(), 1);
    EXPECT_EQ(show.host->BrushesAlive(), 0);

    ASSERT_GT(heapAtOneHour, 0u);
    EXPECT_LT(heapAtEnd, heapAtOneHour + 256 * 1024)
        << "heap grew from " << heapAtOneHour << " to " << heapAtEnd << " bytes";
}

}  // namespace
}  // namespace zarvo::testing
