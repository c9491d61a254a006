// Preferences' Events page in the real program, turned to landscape: its
// options no longer fit above the tab strip, so the page scrolls, and Tab
// brings each option it reaches whole into view, the last one ("Use led
// blinking indication") too, and the first again after the keys went round
// through the strip. A picture of the page with the last option in view
// lands in tests/screens/ of the build.

#include "ProgramTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace ProgramTest;

// The Events page's check boxes in tab order, every one of them enabled as
// a new user finds them.
constexpr const char* kEventsOptions[] = {"1057", "1058", "1059", "1060", "1061", "1063", "1064", "1165", "1155"};

TEST(ProgramTurned, TabBringsEveryOptionOfTheEventsPageIntoView) {
    ProgramFolder folder;
    Child yol(folder.PathOf("yol"), {"--headless"}, {{"XDG_RUNTIME_DIR", folder.Runtime()}}, folder.PathOf("yol.log"));
    ASSERT_TRUE(folder.WaitForSocket()) << ReadText(folder.PathOf("yol.log"));
    const Keys keys(folder);
    const auto ask = [&](const std::string& line) { return keys.Ask(line); };

    keys.PassFirstStart();
    ASSERT_FALSE(HasFatalFailure());
    for (int i = 0; i < 7; ++i)
        keys.Press("left");
    keys.Expect("button Events");
    ASSERT_EQ(ask("turn"), "OK 640 480");

    for (const char* option : kEventsOptions) {
        keys.Press("tab");
        EXPECT_EQ(ask(std::string("wait 30000 in-view ") + option), std::string("OK ") + option)
            << ask("in-view");
    }
    const fs::path screens = fs::path(YOL_PROGRAM_FOLDER) / "tests" / "screens";
    fs::create_directories(screens);
    EXPECT_EQ(ask("screenshot " + (screens / "events-landscape-last-option.png").string()), "OK");
    // Round through the strip to the first option.
    keys.Press("tab");
    keys.Expect("button Events");
    keys.Press("tab");
    EXPECT_EQ(ask(std::string("wait 30000 in-view ") + kEventsOptions[0]), std::string("OK ") + kEventsOptions[0]);

    EXPECT_EQ(ask("close"), "OK");
    EXPECT_EQ(yol.Wait(60000), std::optional<int>(0)) << ReadText(folder.PathOf("yol.log"));
}

}  // namespace
