#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <regex>

#include "tests/show_fixture.h"

namespace zarvo::testing {
namespace {

// 26 hours of show from 08:00 on 31 January: across a midnight and a month's end.
TEST(LongRun, TwentySixHoursKeepTheirRhythmMinutesBrushesAndMemory) {
    constexpr double kHours = 26;
    Show show({.Width = 320, .Height = 240, .PumpStep = 0.005});
    show.host->SetNow(2026, 1, 31, 8, 0, 0);
    show.host->SetRecording(false);
    SetWatcher watcher(*show.host);

    std::size_t heapAtOneHour = 0;
    show.host->OnPump([&](HeadlessHost& host) {
        if (heapAtOneHour == 0 && host.MonotonicSeconds() >= 3600) {
            heapAtOneHour = mallinfo2().uordblks;
        }
    });
    show.host->InputAtTime(HeadlessHost::Input::Key, kHours * 3600);
    EXPECT_EQ(show.Run(), ShowEnd::Closed);
    const std::size_t heapAtEnd = mallinfo2().uordblks;

    EXPECT_EQ(show.host->Now().Month, 2);
    EXPECT_EQ(show.host->Now().Day, 1);
    EXPECT_EQ(show.host->Now().Hour, 10);

    const auto& sets = watcher.Sets();
    // A set is six figures of 24 s with their pauses: about 150 s.
    ASSERT_GT(sets.size(), 600u);
    const std::regex status(
        R"(\* ZARVO-2 \* (\d\d)-(\d\d)-2026 (AM|PM)(..):(\d\d) \* Spend (-?\d+) minutes \*)");
    int statuses = 0;
    bool sawFebruary = false;
    for (std::size_t i = 0; i + 1 < sets.size(); ++i) {
        const int set = int(i) + 1;
        SCOPED_TRACE(::testing::Message() << "set " << set);
        const bool fresh = set >= 4 && (set - 4) % 3 == 0;
        ASSERT_EQ(sets[i].NewBackdrop, fresh);
        ASSERT_EQ(sets[i].Status, fresh);
        ASSERT_EQ(sets[i].Figures, 6);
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
