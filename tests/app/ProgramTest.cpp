// The program as the user starts it: one line and a non-zero exit without
// a display; headless and on an X server, with an XMPP account for the
// Prosody rig, the contact list shows the peer online, a screenshot is
// taken, a second start brings the first forward and ends with 1, and the
// program closes cleanly (exit 0, which the leak checker would spoil).

#include "CYolDatabaseImpl.h"
#include "MissingPeer.h"
#include "ProgramTestSupport.h"
#include "ProsodyFixture.h"
#include "XvfbServer.h"
#include "YolGuids.h"

#include <gtest/gtest.h>

#include <chrono>
#include <utility>

namespace {

using namespace ProgramTest;
using namespace XmppPeers;
using YolTest::Installed;
using YolTest::XvfbServer;

TEST(Program, WithoutADisplaySaysSoOnOneLineAndFails) {
    ProgramFolder folder;
    Child yol(folder.PathOf("yol"), {}, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"XDG_RUNTIME_DIR", folder.Runtime()}},
              folder.PathOf("yol.log"));
    std::optional<int> code = yol.Wait(30000);
    ASSERT_TRUE(code.has_value());
    EXPECT_NE(*code, 0);
    std::string said = ReadText(folder.PathOf("yol.log"));
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("no display"), std::string::npos) << said;
}

// A display nobody serves: SDL would fall back to a screen in memory and the
// program would run where nobody sees it. It names the display and ends.
TEST(Program, ADisplayThatCannotBeOpenedIsNamedAndTheProgramEnds) {
    int number = 99;
    while (access(("/tmp/.X11-unix/X" + std::to_string(number)).c_str(), F_OK) == 0 ||
           access(("/tmp/.X" + std::to_string(number) + "-lock").c_str(), F_OK) == 0)
        ++number;
    const std::string display = ":" + std::to_string(number);
    ProgramFolder folder;
    // libdbus, which SDL opens, keeps a block until exit that the leak
    // checker would add to the one line.
    Child yol(folder.PathOf("yol"), {},
              {{"DISPLAY", display}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""},
               {"LSAN_OPTIONS", "detect_leaks=0"}, {"XDG_RUNTIME_DIR", folder.Runtime()}},
              folder.PathOf("yol.log"));
    std::optional<int> code = yol.Wait(30000);
    ASSERT_TRUE(code.has_value()) << "still running, on no screen";
    EXPECT_NE(*code, 0);
    const std::string said = ReadText(folder.PathOf("yol.log"));
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("DISPLAY=" + display), std::string::npos) << said;
}

// The width and height a PNG file's header gives.
std::pair<unsigned, unsigned> PngSize(const std::string& path) {
    const std::string bytes = ReadText(path);
    if (bytes.size() < 24)
        return {0, 0};
    auto word = [&bytes](std::size_t at) {
        unsigned v = 0;
        for (std::size_t i = at; i < at + 4; ++i)
            v = (v << 8) | static_cast<unsigned char>(bytes[i]);
        return v;
    };
    return {word(16), word(20)};
}

// On an X server, with no driver named: the program opens its window there.
// The user drags it to 900 x 700 and the program lays out for that screen,
// as for a turn of the handheld.
TEST(ProgramOnX, OpensAWindowAndLaysOutForTheSizeTheUserGivesIt) {
    if (!Installed("Xvfb"))
        YOL_SKIP_MISSING_PEER("Xvfb is not installed");
    XvfbServer xvfb;
    ASSERT_TRUE(xvfb.Start("1024x768x24"));
    YolTest::X11 x11;
    ASSERT_TRUE(x11.Ok());
    ProgramFolder folder;
    const std::map<std::string, std::string> env{{"DISPLAY", xvfb.DisplayName()}, {"WAYLAND_DISPLAY", ""},
                                                 {"SDL_VIDEODRIVER", ""}, {"LSAN_OPTIONS", "detect_leaks=0"},
                                                 {"XDG_RUNTIME_DIR", folder.Runtime()}};
    Child yol(folder.PathOf("yol"), {}, env, folder.PathOf("yol.log"));
    ASSERT_TRUE(folder.WaitForSocket()) << ReadText(folder.PathOf("yol.log"));
    const std::optional<std::string> front = folder.Ask("wait 30000 dialog", 40000);
    ASSERT_TRUE(front.has_value() && front->rfind("OK ", 0) == 0) << front.value_or("no answer");
    const std::string shot = folder.PathOf("screen.png");
    ASSERT_EQ(folder.Ask("screenshot " + shot, 30000), std::optional<std::string>("OK"));
    // The dialog's picture: the screen less the soft-key bar under it.
    const std::pair<unsigned, unsigned> portrait = PngSize(shot);
    EXPECT_EQ(portrait.first, 480u) << "the portrait default";
    EXPECT_GT(portrait.second, 480u) << "the portrait default";
    const std::pair<unsigned, unsigned> expected{900u, portrait.second + 60u};

    ASSERT_TRUE(x11.ResizeTopLevels(xvfb.DisplayName(), 900, 700));
    // The new size reaches the program through the X server and SDL: each
    // screenshot shows the screen as it stands, until it has the new size.
    const fs::path screens = fs::path(YOL_SCREENS_DIR);
    fs::create_directories(screens);
    const std::string resized = (screens / "resized-window.png").string();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::pair<unsigned, unsigned> size;
    do {
        ASSERT_EQ(folder.Ask("screenshot " + resized, 30000), std::optional<std::string>("OK"));
        size = PngSize(resized);
    } while (size != expected && std::chrono::steady_clock::now() < deadline);
    EXPECT_EQ(size, expected);
    EXPECT_EQ(folder.Ask("dialog"), front) << "the dialog in front stays";
    EXPECT_EQ(folder.Ask("close"), std::optional<std::string>("OK"));
    EXPECT_EQ(yol.Wait(60000), std::optional<int>(0)) << ReadText(folder.PathOf("yol.log"));
}

class ProgramEmpty : public testing::TestWithParam<bool> {};

// Without accounts, headless and on an X server: a screenshot is taken
// while the dialog the program opens at start is up, a second start ends
// with 1, "close" ends it with 0 with the dialog still open.
TEST_P(ProgramEmpty, StartsShowsItsScreenAndClosesWhenAsked) {
    XvfbServer xvfb;
    ProgramFolder folder;
    std::map<std::string, std::string> env{{"XDG_RUNTIME_DIR", folder.Runtime()}};
    std::vector<std::string> args;
    if (GetParam()) {
        if (!Installed("Xvfb"))
            YOL_SKIP_MISSING_PEER("Xvfb is not installed");
        ASSERT_TRUE(xvfb.Start());
        env["DISPLAY"] = xvfb.DisplayName();
        env["WAYLAND_DISPLAY"] = "";
        env["SDL_VIDEODRIVER"] = "x11";
        // SDL's X11 driver and D-Bus keep memory until exit in modules they
        // unload: the leak checker cannot tell those blocks from ours.
        env["LSAN_OPTIONS"] = "detect_leaks=0";
    } else {
        args = {"--headless"};
    }
    Child yol(folder.PathOf("yol"), args, env, folder.PathOf("yol.log"));
    ASSERT_TRUE(folder.WaitForSocket()) << ReadText(folder.PathOf("yol.log"));
    EXPECT_EQ(folder.Ask("bogus"), std::optional<std::string>("ERR unknown command"));
    const std::string shot = folder.PathOf("screen.png");
    // With no account the program asks its questions in dialogs at start;
    // their loops must not keep the commands from being answered.
    const std::optional<std::string> front = folder.Ask("wait 30000 dialog", 40000);
    ASSERT_TRUE(front.has_value());
    EXPECT_EQ(front->rfind("OK ", 0), 0u) << *front;
    EXPECT_EQ(folder.Ask("screenshot " + shot, 30000), std::optional<std::string>("OK"));
    EXPECT_GT(fs::file_size(shot), 1000u);
    EXPECT_EQ(folder.Ask("dialog"), front);
    Child second(folder.PathOf("yol"), args, env, folder.PathOf("second.log"));
    EXPECT_EQ(second.Wait(60000), std::optional<int>(1)) << ReadText(folder.PathOf("second.log"));
    EXPECT_EQ(folder.Ask("close"), std::optional<std::string>("OK"));
    EXPECT_EQ(yol.Wait(60000), std::optional<int>(0)) << ReadText(folder.PathOf("yol.log"));
    EXPECT_TRUE(fs::exists(folder.PathOf("settings.yol")));
}

INSTANTIATE_TEST_SUITE_P(Screens, ProgramEmpty, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Sdl" : "Headless"; });

// A preference changed in the running program is in the settings file
// the moment the change is made: a kill -9 right after it loses nothing,
// and the next start finds it.
TEST(ProgramKilled, KeepsAPreferenceChangedJustBefore) {
    ProgramFolder folder;
    // An account that goes nowhere keeps the start free of the questions a
    // program without accounts asks.
    folder.WriteXmppAccount("alice@127.0.0.1", "pw", 1);
    const CYolString settings = CYolString::FromUtf8(folder.PathOf("settings.yol"));
    {
        Database::CYolDatabaseImpl db(nullptr, settings);
        ASSERT_TRUE(db.SetString(PreferencesGuid, CYolString(u"Lang"), CYolString(u"English")));
        ASSERT_TRUE(db.Save());
    }
    auto onlyOnline = [&] {
        Database::CYolDatabaseImpl db(nullptr, settings);
        unsigned char value = 0xEE;
        db.GetByte(PreferencesGuid, CYolString(u"CLOnlyOnline"), value);
        return int(value);
    };
    const std::map<std::string, std::string> env{{"XDG_RUNTIME_DIR", folder.Runtime()}};
    for (int expected : {1, 0}) {
        SCOPED_TRACE("turned to " + std::to_string(expected));
        Child yol(folder.PathOf("yol"), {"--headless"}, env, folder.PathOf("yol.log"));
        ASSERT_TRUE(folder.WaitForSocket()) << ReadText(folder.PathOf("yol.log"));
        ASSERT_EQ(folder.Ask("wait-ready 60000", 70000), std::optional<std::string>("OK"))
            << ReadText(folder.PathOf("yol.log"));
        // The second start shows what the first left: toggling it back.
        EXPECT_NE(onlyOnline(), expected);
        ASSERT_EQ(folder.Ask("toggle offline"), std::optional<std::string>("OK"));
        ASSERT_EQ(kill(yol.Pid(), SIGKILL), 0);
        EXPECT_EQ(yol.Wait(60000), std::optional<int>(128 + SIGKILL));
        EXPECT_EQ(onlyOnline(), expected);
    }
}

constexpr const char* kAlicePassword = "alice-pw";
constexpr const char* kBobPassword = "bob-pw";

class ProgramWithPeer : public testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (!RigAvailable())
            YOL_SKIP_MISSING_PEER("prosody, openssl or /usr/bin/python3 is missing");
        rig = std::make_unique<ProsodyRig>(ProsodyRig::Options{{{"alice", kAlicePassword}, {"bob", kBobPassword}}, {}});
        ASSERT_TRUE(rig->Ready()) << rig->Failure();
        bob = std::make_unique<XmppPeer>(*rig, "bob", kBobPassword);
        ASSERT_TRUE(bob->Ready()) << bob->Log();
        BecomeContacts();
    }

    // alice has bob in her roster, each subscribed to the other; alice's
    // own session for it ends before the program logs her in.
    void BecomeContacts() {
        XmppPeer alice(*rig, "alice", kAlicePassword, false, "setup");
        ASSERT_TRUE(alice.Ready()) << alice.Log();
        const std::string aliceJid = rig->Jid("alice"), bobJid = rig->Jid("bob");
        ASSERT_TRUE(alice.Do({"add", bobJid, "Bob", "Friends"}));
        ASSERT_TRUE(alice.Do({"subscribe", bobJid}));
        ASSERT_TRUE(bob->WaitForKind("SUBSCRIBE", aliceJid));
        ASSERT_TRUE(bob->Do({"subscribed", aliceJid}));
        ASSERT_TRUE(bob->Do({"subscribe", aliceJid}));
        ASSERT_TRUE(alice.WaitForKind("SUBSCRIBE", bobJid));
        ASSERT_TRUE(alice.Do({"subscribed", bobJid}));
        ASSERT_TRUE(alice.WaitForKind("SUBSCRIBED", bobJid));
    }

    std::unique_ptr<ProsodyRig> rig;
    std::unique_ptr<XmppPeer> bob;
};

TEST_P(ProgramWithPeer, ShowsThePeerOnlineTakesAScreenshotAndClosesCleanly) {
    const bool onX = GetParam();
    XvfbServer xvfb;
    std::map<std::string, std::string> env;
    std::vector<std::string> args;
    if (onX) {
        if (!Installed("Xvfb"))
            YOL_SKIP_MISSING_PEER("Xvfb is not installed");
        ASSERT_TRUE(xvfb.Start());
        env = {{"DISPLAY", xvfb.DisplayName()}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", "x11"},
               {"LSAN_OPTIONS", "detect_leaks=0"}};
    } else {
        args = {"--headless"};
    }
    ProgramFolder folder;
    env["XDG_RUNTIME_DIR"] = folder.Runtime();
    folder.WriteXmppAccount(rig->Jid("alice"), kAlicePassword, rig->PlainPort());

    Child yol(folder.PathOf("yol"), args, env, folder.PathOf("yol.log"));
    ASSERT_TRUE(folder.WaitForSocket()) << ReadText(folder.PathOf("yol.log"));
    EXPECT_EQ(folder.Ask("wait-online " + rig->Jid("bob") + " 60000", 70000), std::optional<std::string>("OK"))
        << ReadText(folder.PathOf("yol.log")) << *folder.Ask("rows");
    EXPECT_EQ(folder.Ask("state"), std::optional<std::string>("OK running"));
    const std::string shot = folder.PathOf("screen.png");
    EXPECT_EQ(folder.Ask("screenshot " + shot, 30000), std::optional<std::string>("OK"));
    EXPECT_GT(fs::file_size(shot), 1000u);

    // A second start of the same folder only brings the first forward.
    Child second(folder.PathOf("yol"), args, env, folder.PathOf("second.log"));
    EXPECT_EQ(second.Wait(60000), std::optional<int>(1)) << ReadText(folder.PathOf("second.log"));
    EXPECT_EQ(folder.Ask("state"), std::optional<std::string>("OK running"));

    EXPECT_EQ(folder.Ask("close"), std::optional<std::string>("OK"));
    EXPECT_EQ(yol.Wait(60000), std::optional<int>(0)) << ReadText(folder.PathOf("yol.log"));
    // The peer saw the program's presence come and go.
    EXPECT_TRUE(bob->WaitForKind("PRESENCE", rig->Jid("alice")));
}

INSTANTIATE_TEST_SUITE_P(Screens, ProgramWithPeer, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Sdl" : "Headless"; });

}  // namespace
