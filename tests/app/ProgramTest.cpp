// The program as the user starts it: one line and a non-zero exit without
// a display; headless and on an X server, with an XMPP account for the
// Prosody rig, the contact list shows the peer online, a screenshot is
// taken, a second start brings the first forward and ends with 1 saying
// why in one line, and the program closes cleanly (exit 0, which the leak
// checker would spoil).
// The first hour as a user meets it: a first start asks for the language,
// then for the base account in a dialog in front of the splash; the soft
// keys belong to the window in front from the start, and again once a chat
// is minimised. Screenshots of those screens are left in the build folder's
// tests/screens for review.

#include "CYolDatabaseImpl.h"
#include "MissingPeer.h"
#include "ProgramPeers.h"
#include "ProgramTestSupport.h"
#include "XvfbServer.h"
#include "YolGuids.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <utility>

namespace {

using namespace ProgramTest;
using namespace XmppPeers;
using YolTest::Installed;
using YolTest::XvfbServer;

// Where the screens of a run are left for a person to look at.
std::string ScreenPath(const std::string& name) {
    const fs::path folder = fs::path(YOL_PROGRAM_FOLDER) / "tests" / "screens";
    fs::create_directories(folder);
    return (folder / (name + ".png")).string();
}

// Pixels of a clear colour (neither white, grey nor black) in the status
// bar's account cells: the band above the soft-key bar, right of the two
// global cells. Empty cells, as when the skin lacked the plug-ins' status
// pictures, have none.
long AccountCellColours(const std::string& screenPng) {
    cairo_surface_t* screen = cairo_image_surface_create_from_png(screenPng.c_str());
    long coloured = 0;
    if (cairo_surface_status(screen) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(screen);
        const int width = cairo_image_surface_get_width(screen), height = cairo_image_surface_get_height(screen);
        const unsigned char* data = cairo_image_surface_get_data(screen);
        for (int y = std::max(0, height - 100); y < height - 56; ++y)
            for (int x = 105; x < width; ++x) {
                const std::uint32_t p =
                    reinterpret_cast<const std::uint32_t*>(data + y * cairo_image_surface_get_stride(screen))[x];
                const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
                coloured += std::max({r, g, b}) - std::min({r, g, b}) > 60;
            }
    }
    cairo_surface_destroy(screen);
    return coloured;
}

// The share of a window's own pixels that the screen shows at its place:
// 1 when nothing covers it.
double ShownShare(const std::string& screenPng, const std::string& windowPng, int left, int top) {
    cairo_surface_t* screen = cairo_image_surface_create_from_png(screenPng.c_str());
    cairo_surface_t* window = cairo_image_surface_create_from_png(windowPng.c_str());
    double share = 0;
    if (cairo_surface_status(screen) == CAIRO_STATUS_SUCCESS && cairo_surface_status(window) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(screen);
        cairo_surface_flush(window);
        const int width = cairo_image_surface_get_width(window), height = cairo_image_surface_get_height(window);
        const int screenWidth = cairo_image_surface_get_width(screen);
        const int screenHeight = cairo_image_surface_get_height(screen);
        auto pixel = [](cairo_surface_t* s, int x, int y) {
            const unsigned char* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
            return reinterpret_cast<const std::uint32_t*>(row)[x] & 0xFFFFFFu;
        };
        long same = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (left + x >= 0 && top + y >= 0 && left + x < screenWidth && top + y < screenHeight &&
                    pixel(window, x, y) == pixel(screen, left + x, top + y))
                    ++same;
        share = width * height > 0 ? double(same) / (double(width) * height) : 0;
    }
    cairo_surface_destroy(screen);
    cairo_surface_destroy(window);
    return share;
}

// "dialog-screenshot" answers where the dialog is: "OK LEFT TOP".
std::pair<int, int> PlaceOf(const std::string& answer) {
    std::istringstream words(answer);
    std::string ok;
    int left = -1, top = -1;
    words >> ok >> left >> top;
    return {left, top};
}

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

// The language a first start would ask for, chosen beforehand, so that the
// program comes up to the question or the list a test is about.
bool ChooseEnglish(ProgramFolder& folder) {
    Database::CYolDatabaseImpl db(nullptr, CYolString::FromUtf8(folder.PathOf("settings.yol")));
    return db.SetString(PreferencesGuid, CYolString(u"Lang"), CYolString(u"English")) && db.Save();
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
    ASSERT_TRUE(ChooseEnglish(folder));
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
    // their loops must not keep the commands from being answered. The
    // language comes first, while the main window is being made.
    ASSERT_EQ(folder.Ask("wait 30000 dialog Yol PDA", 40000), std::optional<std::string>("OK Yol PDA"));
    ASSERT_EQ(folder.Ask("key enter"), std::optional<std::string>("OK"));
    const std::optional<std::string> front = folder.Ask("wait 30000 dialog Base account", 40000);
    EXPECT_EQ(front, std::optional<std::string>("OK Base account"));
    EXPECT_EQ(folder.Ask("screenshot " + shot, 30000), std::optional<std::string>("OK"));
    EXPECT_GT(fs::file_size(shot), 1000u);
    EXPECT_EQ(folder.Ask("dialog"), front);
    Child second(folder.PathOf("yol"), args, env, folder.PathOf("second.log"));
    EXPECT_EQ(second.Wait(60000), std::optional<int>(1)) << ReadText(folder.PathOf("second.log"));
    EXPECT_EQ(ReadText(folder.PathOf("second.log")), folder.AlreadyRunning());
    // Brought forward, it still takes the keys, with no window manager to
    // hand them back after the second copy is gone.
    EXPECT_EQ(folder.Ask("focus"), std::optional<std::string>("OK dialog"));
    if (GetParam()) {
        EXPECT_TRUE(YolTest::X11().KeysGoToAShownWindow(xvfb.DisplayName(), 10000));
    }
    EXPECT_EQ(folder.Ask("close"), std::optional<std::string>("OK"));
    EXPECT_EQ(yol.Wait(60000), std::optional<int>(0)) << ReadText(folder.PathOf("yol.log"));
    EXPECT_TRUE(fs::exists(folder.PathOf("settings.yol")));
}

INSTANTIATE_TEST_SUITE_P(Screens, ProgramEmpty, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Sdl" : "Headless"; });

// A first start in an empty folder asks for the language, then for the
// base account: each dialog in front, with the keys, and whole on screen
// (the splash over the whole screen covered the second one). The language
// chosen is in the settings file at once.
TEST(ProgramFirstStart, AsksTheLanguageThenTheBaseAccountInFront) {
    ProgramFolder folder;
    Child yol(folder.PathOf("yol"), {"--headless"}, {{"XDG_RUNTIME_DIR", folder.Runtime()}}, folder.PathOf("yol.log"));
    ASSERT_TRUE(folder.WaitForSocket()) << ReadText(folder.PathOf("yol.log"));
    const std::vector<std::pair<std::string, std::string>> questions{{"Yol PDA", "first-start-language"},
                                                                     {"Base account", "first-start-base-account"}};
    for (const auto& [title, screen] : questions) {
        SCOPED_TRACE(title);
        ASSERT_EQ(folder.Ask("wait 30000 dialog " + title, 40000), std::optional<std::string>("OK " + title))
            << *folder.Ask("dialog");
        EXPECT_EQ(folder.Ask("focus"), std::optional<std::string>("OK dialog"));
        const std::string shot = ScreenPath(screen), alone = folder.PathOf(screen + "-alone.png");
        ASSERT_EQ(folder.Ask("screenshot " + shot), std::optional<std::string>("OK"));
        const std::optional<std::string> place = folder.Ask("dialog-screenshot " + alone);
        ASSERT_TRUE(place.has_value() && place->rfind("OK ", 0) == 0) << place.value_or("no answer");
        const auto [left, top] = PlaceOf(*place);
        EXPECT_GT(ShownShare(shot, alone, left, top), 0.99);
        // Enter takes the language offered; the right soft key skips the
        // base account.
        ASSERT_EQ(folder.Ask(title == "Yol PDA" ? "key enter" : "key softkey2"), std::optional<std::string>("OK"));
    }
    {
        Database::CYolDatabaseImpl db(nullptr, CYolString::FromUtf8(folder.PathOf("settings.yol")));
        CYolString language;
        EXPECT_TRUE(db.GetString(PreferencesGuid, CYolString(u"Lang"), language));
        EXPECT_EQ(language.ToUtf8(), "English");
    }
    EXPECT_EQ(folder.Ask("close"), std::optional<std::string>("OK"));
    EXPECT_EQ(yol.Wait(60000), std::optional<int>(0)) << ReadText(folder.PathOf("yol.log"));
}

// A preference changed in the running program is in the settings file
// the moment the change is made: a kill -9 right after it loses nothing,
// and the next start finds it.
TEST(ProgramKilled, KeepsAPreferenceChangedJustBefore) {
    ProgramFolder folder;
    // An account that goes nowhere keeps the start free of the questions a
    // program without accounts asks.
    folder.WriteXmppAccount("alice@127.0.0.1", "pw", 1);
    const CYolString settings = CYolString::FromUtf8(folder.PathOf("settings.yol"));
    ASSERT_TRUE(ChooseEnglish(folder));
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

TEST_P(ProgramWithPeer, ShowsThePeerOnlineTakesAScreenshotAndClosesCleanly) {
    XvfbServer xvfb;
    ProgramFolder folder;
    PrepareStart(xvfb, folder);
    if (IsSkipped() || HasFatalFailure())
        return;
    const std::unique_ptr<Child> started = StartOnline(folder);
    if (HasFailure())
        return;
    Child& yol = *started;
    EXPECT_EQ(folder.Ask("state"), std::optional<std::string>("OK running"));
    const std::string shot = folder.PathOf("screen.png");
    EXPECT_EQ(folder.Ask("screenshot " + shot, 30000), std::optional<std::string>("OK"));
    EXPECT_GT(fs::file_size(shot), 1000u);
    // The account's cell in the status bar shows its network's status
    // picture: the user can tell it is connected.
    EXPECT_GT(AccountCellColours(shot), 30) << shot;

    // A second start of the same folder only brings the first forward, and
    // says so in one line.
    Child second(folder.PathOf("yol"), args, env, folder.PathOf("second.log"));
    EXPECT_EQ(second.Wait(60000), std::optional<int>(1)) << ReadText(folder.PathOf("second.log"));
    EXPECT_EQ(ReadText(folder.PathOf("second.log")), folder.AlreadyRunning());
    EXPECT_EQ(folder.Ask("state"), std::optional<std::string>("OK running"));

    EXPECT_EQ(folder.Ask("close"), std::optional<std::string>("OK"));
    EXPECT_EQ(yol.Wait(60000), std::optional<int>(0)) << ReadText(folder.PathOf("yol.log"));
    // The peer saw the program's presence come and go.
    EXPECT_TRUE(bob->WaitForKind("PRESENCE", rig->Jid("alice")));
}

// The soft keys belong to the window in front: the contact list's at once
// after start (the message window, made hidden, kept them), the chat's
// while it shows, the contact list's again once it is minimised.
TEST_P(ProgramWithPeer, SoftKeysBelongToTheWindowInFront) {
    const bool onX = GetParam();
    XvfbServer xvfb;
    ProgramFolder folder;
    PrepareStart(xvfb, folder);
    if (IsSkipped() || HasFatalFailure())
        return;
    const std::unique_ptr<Child> started = StartOnline(folder);
    if (HasFailure())
        return;
    Child& yol = *started;
    const std::string screens = onX ? "softkeys-sdl-" : "softkeys-headless-";
    // A notification bubble (bob signing on) takes the soft keys while it
    // shows: the commands wait it out.
    ASSERT_EQ(folder.Ask("wait 30000 softkeys main", 40000).value_or("").rfind("OK main: Menu", 0), 0u)
        << *folder.Ask("softkeys");
    EXPECT_EQ(folder.Ask("screenshot " + ScreenPath(screens + "at-start")), std::optional<std::string>("OK"));

    // The first row is bob's group, the second bob: Enter opens his chat.
    for (const char* key : {"down", "down", "enter"})
        ASSERT_EQ(folder.Ask(std::string("key ") + key), std::optional<std::string>("OK"));
    ASSERT_EQ(folder.Ask("wait 30000 softkeys other", 40000).value_or("").rfind("OK other", 0), 0u)
        << *folder.Ask("softkeys") << " " << *folder.Ask("rows");
    EXPECT_EQ(folder.Ask("screenshot " + ScreenPath(screens + "chat")), std::optional<std::string>("OK"));

    // The chat's left soft key minimises it.
    ASSERT_EQ(folder.Ask("key softkey1"), std::optional<std::string>("OK"));
    ASSERT_EQ(folder.Ask("wait 30000 softkeys main", 40000).value_or("").rfind("OK main: Menu", 0), 0u)
        << *folder.Ask("softkeys");
    EXPECT_EQ(folder.Ask("focus"), std::optional<std::string>("OK main"));
    // The contact list's left soft key opens the main menu, over the list.
    ASSERT_EQ(folder.Ask("key softkey1"), std::optional<std::string>("OK"));
    EXPECT_EQ(folder.Ask("wait 30000 dialog", 40000), std::optional<std::string>("OK "));
    EXPECT_EQ(folder.Ask("screenshot " + ScreenPath(screens + "main-menu")), std::optional<std::string>("OK"));
    EXPECT_EQ(folder.Ask("close"), std::optional<std::string>("OK"));
    EXPECT_EQ(yol.Wait(60000), std::optional<int>(0)) << ReadText(folder.PathOf("yol.log"));
}

INSTANTIATE_TEST_SUITE_P(Screens, ProgramWithPeer, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Sdl" : "Headless"; });

}  // namespace
