// An authorization request as a user meets it in the program: alice added
// bob and he agreed; his request back, to see her presence, comes while the
// program runs. The request's bubble goes by
// itself after its seven seconds (the test waits them out, on the program's
// state) and waits in the notification area at the top of the screen beside
// the program's own icon; the user opens it again there, by a tap on its
// mark headless or by the area's key on an X server, and accepts it with the
// left soft key; bob is told "subscribed". A screenshot of the put-aside
// request is left in the build folder's tests/screens for review.

#include "MissingPeer.h"
#include "ProgramPeers.h"
#include "ProgramTestSupport.h"
#include "XvfbServer.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace ProgramTest;
using namespace XmppPeers;

// The items of a "tray" answer, each "kind:text".
std::vector<std::string> TrayItemsOf(const std::string& answer) {
    std::vector<std::string> items;
    const std::string separator = " | ";
    for (size_t at = answer.find(separator); at != std::string::npos;) {
        const size_t from = at + separator.size();
        at = answer.find(separator, from);
        items.push_back(answer.substr(from, at == std::string::npos ? at : at - from));
    }
    return items;
}

// alice and bob on the rig, bob logged in: bob is in alice's list and lets
// her see his presence, but has not asked to see hers. alice's own session
// for it ends before the program logs her in.
class ProgramWithPeerAuthorization : public testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (!RigAvailable())
            YOL_SKIP_MISSING_PEER("prosody, openssl or /usr/bin/python3 is missing");
        rig = std::make_unique<ProsodyRig>(ProsodyRig::Options{{{"alice", kAlicePassword}, {"bob", kBobPassword}}, {}});
        ASSERT_TRUE(rig->Ready()) << rig->Failure();
        bob = std::make_unique<XmppPeer>(*rig, "bob", kBobPassword);
        ASSERT_TRUE(bob->Ready()) << bob->Log();
        XmppPeer alice(*rig, "alice", kAlicePassword, false, "setup");
        ASSERT_TRUE(alice.Ready()) << alice.Log();
        const std::string aliceJid = rig->Jid("alice"), bobJid = rig->Jid("bob");
        ASSERT_TRUE(alice.Do({"add", bobJid, "Bob", "Friends"}));
        ASSERT_TRUE(alice.Do({"subscribe", bobJid}));
        ASSERT_TRUE(bob->WaitForKind("SUBSCRIBE", aliceJid));
        ASSERT_TRUE(bob->Do({"subscribed", aliceJid}));
        ASSERT_TRUE(alice.WaitForKind("SUBSCRIBED", bobJid));
    }

    std::unique_ptr<ProsodyRig> rig;
    std::unique_ptr<XmppPeer> bob;
};

TEST_P(ProgramWithPeerAuthorization, APutAsideRequestIsOpenedFromTheNotificationAreaAndAccepted) {
    const bool onX = GetParam();
    YolTest::XvfbServer xvfb;
    ProgramFolder folder;
    std::map<std::string, std::string> env{{"XDG_RUNTIME_DIR", folder.Runtime()}};
    std::vector<std::string> args;
    if (onX) {
        if (!YolTest::Installed("Xvfb"))
            YOL_SKIP_MISSING_PEER("Xvfb is not installed");
        ASSERT_TRUE(xvfb.Start());
        env.insert({{"DISPLAY", xvfb.DisplayName()}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", "x11"},
                    {"LSAN_OPTIONS", "detect_leaks=0"}});
    } else {
        args = {"--headless"};
    }
    folder.WriteXmppAccount(rig->Jid("alice"), kAlicePassword, rig->PlainPort());
    Child yol(folder.PathOf("yol"), args, env, folder.PathOf("yol.log"));
    ASSERT_TRUE(folder.WaitForSocket()) << ReadText(folder.PathOf("yol.log"));
    ASSERT_EQ(folder.Ask("wait-ready 60000", 70000), std::optional<std::string>("OK"));

    // The server keeps the request until alice is online, whenever that is.
    const std::string aliceJid = rig->Jid("alice");
    ASSERT_TRUE(bob->Do({"subscribe", aliceJid}));
    const std::optional<std::string> asked = folder.Ask("wait 60000 notification", 70000);
    ASSERT_TRUE(asked && asked->find("Authorization request") != std::string::npos)
        << asked.value_or("no answer") << "\n"
        << ReadText(folder.PathOf("yol.log"));
    EXPECT_EQ(folder.Ask("wait 10000 softkeys bubble", 20000), std::optional<std::string>("OK bubble: Accept | Decline"))
        << "once the user can have seen it";

    // Put aside when its time is up: no bubble, a mark in the area.
    const std::optional<std::string> aside = folder.Ask("wait 30000 tray n:", 40000);
    ASSERT_TRUE(aside && aside->rfind("OK", 0) == 0) << aside.value_or("no answer");
    EXPECT_EQ(folder.Ask("notification"), std::optional<std::string>("ERR none"));
    const std::vector<std::string> items = TrayItemsOf(*aside);
    const auto mark =
        std::find_if(items.begin(), items.end(), [](const std::string& i) { return i.rfind("n:", 0) == 0; });
    ASSERT_NE(mark, items.end());
    EXPECT_EQ(*mark, "n:Bob") << "the contact's name in the list";
    EXPECT_NE(std::find(items.begin(), items.end(), "i:"), items.end()) << "the program's own icon shows: " << *aside;
    const fs::path screens = fs::path(YOL_SCREENS_DIR);
    fs::create_directories(screens);
    const fs::path shot = screens / (onX ? "put-aside-request-sdl.png" : "put-aside-request.png");
    EXPECT_EQ(folder.Ask("screenshot " + shot.string()), std::optional<std::string>("OK"));

    // Opened again from the area: by a tap on the mark, or by its key.
    const std::string open = onX ? "key tray" : "tray-tap " + std::to_string(mark - items.begin());
    ASSERT_EQ(folder.Ask(open), std::optional<std::string>("OK"));
    EXPECT_EQ(folder.Ask("wait 10000 softkeys bubble", 20000),
              std::optional<std::string>("OK bubble: Accept | Decline"));
    const std::optional<std::string> reopened = folder.Ask("notification");
    EXPECT_TRUE(reopened && reopened->find("Authorization request") != std::string::npos) << reopened.value_or("");
    ASSERT_EQ(folder.Ask("key softkey1"), std::optional<std::string>("OK"));
    EXPECT_TRUE(bob->WaitForKind("SUBSCRIBED", aliceJid, 30000)) << ReadText(folder.PathOf("yol.log"));
    EXPECT_EQ(folder.Ask("tray n"), std::optional<std::string>("ERR none")) << "answered, it leaves the area";

    EXPECT_EQ(folder.Ask("close"), std::optional<std::string>("OK"));
    EXPECT_EQ(yol.Wait(60000), std::optional<int>(0)) << ReadText(folder.PathOf("yol.log"));
}

INSTANTIATE_TEST_SUITE_P(Screens, ProgramWithPeerAuthorization, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "SdlByKey" : "HeadlessByTap";
                         });

}  // namespace
