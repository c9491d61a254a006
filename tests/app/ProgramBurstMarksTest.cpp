// Messages that come while the contact list is in front, as the user keeps
// it by default ("Don't show if Yol is active"), do not pop up: each of a
// burst from bob gets its mark in the notification area as it comes, and
// the area's key shows their bubbles one after the other. Those bob sent
// while the program was down (killed, the server keeping them) come the
// same way when it starts again. A mark's seven seconds are never waited
// out: the waits below end long before a second mark could follow the
// first one that way. Screenshots of the marks are left in the build
// folder's tests/screens for review.

#include "ProgramPeers.h"

#include <gtest/gtest.h>

#include <signal.h>

namespace {

using namespace ProgramTest;

constexpr int kBurst = 10;
// Far below the 63 seconds in which ten marks came one after another.
constexpr int kMarksWithinMs = 30000;

class ProgramWithPeerBurst : public ProgramWithPeer {
protected:
    void SetUp() override {
        ProgramWithPeer::SetUp();
        if (!IsSkipped() && !HasFatalFailure())
            PrepareStart(xvfb, folder);
    }

    void SendBurst(const std::string& text) {
        for (int i = 1; i <= kBurst; ++i)
            ASSERT_TRUE(bob->Do({"message", rig->Jid("alice"), text + " " + std::to_string(i)}));
    }

    std::optional<std::string> WaitForMarks() {
        return folder.Ask("wait " + std::to_string(kMarksWithinMs) + " tray " + std::to_string(kBurst) + " n:Bob",
                          kMarksWithinMs + 10000);
    }

    void Screenshot(const std::string& name) {
        const fs::path screens = fs::path(YOL_SCREENS_DIR);
        fs::create_directories(screens);
        const std::string file = name + (GetParam() ? "-sdl.png" : "-headless.png");
        EXPECT_EQ(folder.Ask("screenshot " + (screens / file).string()), std::optional<std::string>("OK"));
    }

    YolTest::XvfbServer xvfb;
    ProgramFolder folder;
};

TEST_P(ProgramWithPeerBurst, EveryMessageOfABurstGetsItsMarkAtOnceBeforeAndAfterARestart) {
    if (IsSkipped() || HasFatalFailure())
        return;
    std::unique_ptr<Child> yol = StartOnline(folder);
    if (HasFailure())
        return;
    ASSERT_EQ(folder.Ask("focus"), std::optional<std::string>("OK main")) << "the contact list is in front";

    SendBurst("hello");
    const std::optional<std::string> marks = WaitForMarks();
    ASSERT_TRUE(marks && marks->rfind("OK", 0) == 0) << marks.value_or("no answer") << "\n"
                                                     << folder.Ask("tray").value_or("");
    EXPECT_EQ(folder.Ask("notification"), std::optional<std::string>("ERR none")) << "none popped up";
    Screenshot("burst-marks");

    // The area's key shows each one's bubble in turn, then none.
    for (int i = 1; i <= kBurst; ++i) {
        ASSERT_EQ(folder.Ask("key tray"), std::optional<std::string>("OK"));
        EXPECT_EQ(folder.Ask("wait 10000 notification hello " + std::to_string(i), 20000),
                  std::optional<std::string>("OK hello " + std::to_string(i)));
    }
    ASSERT_EQ(folder.Ask("key tray"), std::optional<std::string>("OK"));
    EXPECT_EQ(folder.Ask("wait 10000 tray 0 n*:", 20000).value_or("").rfind("OK", 0), 0u);
    // Read in their chat: unread, they would come back with the restart
    // ahead of what bob sends meanwhile.
    ASSERT_EQ(folder.Ask("open-chat " + rig->Jid("bob")).value_or("").rfind("OK ", 0), 0u);
    EXPECT_EQ(folder.Ask("wait 10000 tray 0 n:", 20000).value_or("").rfind("OK", 0), 0u);
    // The reading is on disk before the kill.
    ASSERT_EQ(folder.Ask("wait 10000 unread-saved", 20000), std::optional<std::string>("OK"));

    // Killed; what bob sends now waits on the server for alice, once the
    // server has seen her session end: until then it hands his messages to
    // the dead session, and they are lost. bob heard alice unavailable
    // before (the answer to his probe, her setup session's end): only what
    // comes after the kill tells of this session.
    ASSERT_TRUE(bob->ForgetUntilNow());
    ASSERT_EQ(kill(yol->Pid(), SIGKILL), 0);
    EXPECT_EQ(yol->Wait(60000), std::optional<int>(128 + SIGKILL));
    const std::string aliceJid = rig->Jid("alice");
    ASSERT_TRUE(bob->WaitFor([&](const XmppPeers::PeerLine& l) {
        return l.size() > 2 && l[0] == "PRESENCE" && l[1].rfind(aliceJid + "/", 0) == 0 && l[2] == "unavailable";
    })) << bob->Log();
    SendBurst("while away");

    yol = StartOnline(folder);
    if (HasFailure())
        return;
    const std::optional<std::string> kept = WaitForMarks();
    ASSERT_TRUE(kept && kept->rfind("OK", 0) == 0) << kept.value_or("no answer") << "\n"
                                                   << folder.Ask("tray").value_or("");
    Screenshot("burst-marks-after-restart");
    ASSERT_EQ(folder.Ask("key tray"), std::optional<std::string>("OK"));
    EXPECT_EQ(folder.Ask("wait 10000 notification while away 1", 20000),
              std::optional<std::string>("OK while away 1"));

    EXPECT_EQ(folder.Ask("close"), std::optional<std::string>("OK"));
    EXPECT_EQ(yol->Wait(60000), std::optional<int>(0)) << ReadText(folder.PathOf("yol.log"));
}

INSTANTIATE_TEST_SUITE_P(Screens, ProgramWithPeerBurst, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Sdl" : "Headless"; });

}  // namespace
