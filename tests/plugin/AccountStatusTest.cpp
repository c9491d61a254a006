// The status every account keeps: what it shows, what a later start sets
// again, and the reconnection that brings back a lost status.

#include "CAccountStatus.h"
#include "CYolClock.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using namespace Protocols;

class AccountStatusTest : public ::testing::Test {
protected:
    // Installed before any step runs, so every deadline given to WaitToReconnect is measured on
    // this clock and comes due only when a test calls Advance.
    void SetUp() override { previous = CYolClock::Install(&clock); }
    void TearDown() override {
        // An armed wait is stopped while the manual clock is still installed, before the previous
        // clock is put back.
        status.StopWaiting();
        CYolClock::Install(previous);
    }

    // Deadlines are always taken from TickCount64 plus an offset, so nothing depends on this
    // starting value.
    CYolManualClock clock{1000000};
    CYolClock* previous = nullptr;
    std::vector<Status> posted;
    // Declared after posted, so the vector exists before the status that pushes each due target
    // into it.
    CAccountStatus status{[this](Status target) { posted.push_back(target); }};
};

// Each step, then the status shown, the one a later start would set, and
// the one a status menu marks: the status shown, or the one a login under
// way signs in with.
TEST_F(AccountStatusTest, TheIntendedStatusFollowsLoginsDropsAndRefusals) {
    const struct {
        const char* what;
        std::function<void()> act;
        Status shown;
        int intended;
        Status marked;
    } steps[] = {
        {"a new account", [] {}, Offline, Offline, Offline},
        {"a login for away", [&] { status.BeginLogin(Away); }, Connecting, Away, Away},
        {"the user changes it while connecting", [&] { status.Ask(Occupied); }, Connecting, Occupied, Occupied},
        {"signed in", [&] { status.Show(status.Asked()); }, Occupied, Occupied, Occupied},
        {"the server imposes invisible", [&] { status.Show(Invisible); }, Invisible, Invisible, Invisible},
        {"the connection drops",
         [&] {
             // ShowOffline answers true here because the shown status changes; once the account is
             // already offline it answers false, as the last check shows.
             status.Drop();
             EXPECT_TRUE(status.ShowOffline());
         },
         Offline, Offline, Offline},
        {"waiting to get it back", [&] { EXPECT_TRUE(status.WaitToReconnect(clock.TickCount64() + 10)); }, Offline,
         Occupied, Offline},
        {"the wait's login", [&] {
             // Stopping the wait alone would make Intended give Offline, as the stopped-wait test
             // shows; the login right after sets Occupied again.
             status.StopWaiting();
             status.BeginLogin(Occupied);
         },
         Connecting, Occupied, Occupied},
        {"that login refused",
         [&] {
             // After Refused there is no lost status left to get back, so the next WaitToReconnect
             // answers false.
             status.Refused();
             status.Drop();
             status.ShowOffline();
         },
         Offline, Offline, Offline},
        {"nothing left to get back", [&] { EXPECT_FALSE(status.WaitToReconnect(clock.TickCount64() + 10)); }, Offline,
         Offline, Offline},
        {"a login for online", [&] { status.BeginLogin(Online); }, Connecting, Online, Online},
        {"the user goes offline",
         [&] {
             status.StopWaiting();
             status.Drop();
             status.ShowOffline();
         },
         Offline, Offline, Offline},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(status.Shown(), step.shown);
        EXPECT_EQ(status.Intended(), step.intended);
        EXPECT_EQ(status.Marked(), step.marked);
        // Only statuses ordered after Connecting count as signed in: here Occupied and Invisible,
        // never Offline or Connecting.
        EXPECT_EQ(status.SignedIn(), step.shown > Connecting);
    }
    EXPECT_FALSE(status.ShowOffline()) << "already offline";
}

TEST_F(AccountStatusTest, AWaitPostsItsTargetOnceWhenItComesDue) {
    status.BeginLogin(Away);
    status.Show(Away);
    status.Drop();
    status.ShowOffline();
    ASSERT_TRUE(status.WaitToReconnect(clock.TickCount64() + 15000));
    EXPECT_TRUE(status.IsWaiting());
    // One tick short of the deadline, nothing is posted; the next tick reaches it exactly.
    clock.Advance(14999);
    EXPECT_TRUE(posted.empty());
    clock.Advance(1);
    EXPECT_EQ(posted, std::vector<Status>{Away});
    EXPECT_FALSE(status.IsWaiting());
    // Until its request arrives, a later start still sets the lost status.
    EXPECT_EQ(status.Intended(), Away);
    // A minute later there is still only one post, so a wait comes due once.
    clock.Advance(60000);
    EXPECT_EQ(posted.size(), 1u);
}

TEST_F(AccountStatusTest, AStoppedWaitPostsNothingAndLeavesNoTarget) {
    status.BeginLogin(Online);
    status.Drop();
    status.ShowOffline();
    ASSERT_TRUE(status.WaitToReconnect(clock.TickCount64() + 100));
    status.StopWaiting();
    EXPECT_FALSE(status.IsWaiting());
    // Stopping the wait drops the lost status too, so a later start would set Offline rather than
    // Online.
    EXPECT_EQ(status.Intended(), Offline);
    clock.Advance(1000);
    EXPECT_TRUE(posted.empty());
}

}  // namespace
