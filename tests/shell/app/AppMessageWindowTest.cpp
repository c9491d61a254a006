// The program's own message window behind the application: it is made for
// the first chat, never for a question about one, so that a contact's
// status or name arriving before any chat leaves the keys where the user
// has them.

#include "AppTestSupport.h"
#include "CEventArg.h"
#include "CYolProgramMessageWindows.h"

#include "Controls/Control.h"
#include "WindowSystem/WindowFocus.h"

namespace {

using namespace AppTest;
namespace Msg = UI::AppMsg;

using AppMessageWindow = AppFixture;

TEST_F(AppMessageWindow, ATabsStatusOrNameBeforeAnyChatMakesNoWindowAndLeavesTheKeys) {
    UI::CYolProgramMessageWindows windows(ports);
    Start(&windows);
    // Without an account the start opened the preferences, which made the
    // window to hear of their changes: let go, as before the first chat.
    windows.Release();
    // A window over the list has the keys, as the main menu or a dialog has.
    const HWND over = CreateWindowEx(0, WC_STATIC, u"", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, app->GetWindow(),
                                     nullptr, nullptr, nullptr);
    ASSERT_NE(over, nullptr);
    SetFocus(over);
    ASSERT_EQ(GetFocus(), over);

    constexpr unsigned int kContact = 0x80000001;
    CYolArray<unsigned int> icons;
    icons.Add(5);
    SendToApp(Msg::TabIcons, kContact, reinterpret_cast<LPARAM>(&icons));
    CYolString title(u"Bob");
    SendToApp(Msg::TabTitle, kContact, reinterpret_cast<LPARAM>(&title));
    Services::CEventArg_Data<unsigned int> acknowledged(kContact);
    SendToApp(Msg::MessageAcknowledged, reinterpret_cast<WPARAM>(&acknowledged),
              reinterpret_cast<LPARAM>(&acknowledged));
    Platform::PumpMessages();

    EXPECT_EQ(windows.Window(), nullptr);
    EXPECT_EQ(GetFocus(), over);
    DestroyWindow(over);
    app.reset();
}

// The first chat makes the window; its tab then follows the contact's changes.
TEST_F(AppMessageWindow, TheFirstChatMakesTheWindowAndItsTabFollowsTheContact) {
    UI::CYolProgramMessageWindows windows(ports);
    Start(&windows);
    windows.Release();
    ASSERT_EQ(windows.Window(), nullptr);
    CYolArray<unsigned int> icons;
    icons.Add(3);
    windows.AddTab(7, CYolString(u"Bob"), icons);
    ASSERT_NE(windows.Window(), nullptr);
    EXPECT_TRUE(windows.IsTabOpen(7));
    const CYolString renamed(u"Robert");
    SendToApp(Msg::TabTitle, 7, reinterpret_cast<LPARAM>(&renamed));
    EXPECT_NE(windows.Command("tabs").find("7:Robert"), std::string::npos) << windows.Command("tabs");
    app.reset();
}

}  // namespace
