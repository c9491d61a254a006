// The program's message windows behind the application: the window is made
// when the first chat opens, not when the application asks about a chat.

#include "AppTestSupport.h"
#include "CYolProgramMessageWindows.h"

#include "WindowSystem/WindowFocus.h"

namespace {

using namespace AppTest;

class AppMessageWindows : public AppFixture {
protected:
    UI::CYolProgramMessageWindows windows{ports};
};

// A contact's new status or name reaches the application before any chat is
// open: asking whether its chat is open must not make the window, which
// would show and take the keys from the list, or from a menu or dialog the
// user is in.
TEST_F(AppMessageWindows, ChangesOfContactsWithoutAChatMakeNoWindowAndTakeNoKeys) {
    Start(&windows);
    // With no account, start-up opened the preferences on their accounts
    // page, whose observers made the window; a start with accounts makes
    // none, as here.
    windows.Release();
    Platform::PumpMessages();
    ASSERT_EQ(windows.Window(), nullptr);
    const HWND keys = GetFocus();
    ASSERT_NE(keys, nullptr);
    CYolArray<unsigned int> icons;
    icons.Add(3);
    const CYolString title(u"Bob");
    SendToApp(UI::AppMsg::TabIcons, 7, reinterpret_cast<LPARAM>(&icons));
    SendToApp(UI::AppMsg::TabTitle, 7, reinterpret_cast<LPARAM>(&title));
    Platform::PumpMessages();
    EXPECT_EQ(windows.Window(), nullptr);
    EXPECT_FALSE(windows.IsTabOpen(7));
    EXPECT_EQ(GetFocus(), keys);

    // The first chat makes it; its tab then follows the changes.
    windows.AddTab(7, title, icons);
    ASSERT_NE(windows.Window(), nullptr);
    EXPECT_TRUE(windows.IsTabOpen(7));
    const CYolString renamed(u"Robert");
    SendToApp(UI::AppMsg::TabTitle, 7, reinterpret_cast<LPARAM>(&renamed));
    EXPECT_NE(windows.Command("tabs").find("7:Robert"), std::string::npos) << windows.Command("tabs");
}

}  // namespace
