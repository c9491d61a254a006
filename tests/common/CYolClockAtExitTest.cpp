#include "CYolClock.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// An object with static storage that reads and watches the clock for as
// long as it lives, as an events queue stopped by a static's destructor
// does. It is made before the clock is first read or watched, so it is
// destroyed after whatever the clock set up for that.
struct WatcherToTheEnd final : MYolClockObserver {
    ~WatcherToTheEnd()
    {
        CYolClock::AddObserver(this);
        ticks = CYolClock::Current().TickCount64();
        CYolClock::RemoveObserver(this);
    }
    void OnClockChanged() override {}
    uint64_t ticks = 0;
};

int WatchUntilTheProgramEnds()
{
    static WatcherToTheEnd watcher;
    struct : MYolClockObserver {
        void OnClockChanged() override {}
    } first;
    CYolClock::AddObserver(&first);
    CYolClock::RemoveObserver(&first);
    return CYolClock::Current().TickCount64() > 0 ? 0 : 1;
}

} // namespace

TEST(CYolClockDeathTest, ServesReadersAndObserversWhileTheProgramExits)
{
    // A fresh process, so that the watcher really comes before the clock's
    // first observer.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(WatchUntilTheProgramEnds()), testing::ExitedWithCode(0), "");
}
