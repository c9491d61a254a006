// Every dialog and picker that opens over a chat, from the chat itself (its
// menu, its toolbar's smilies button) or from the contact list behind it,
// closed each way the user closes it: the chat comes back in front with its
// own soft keys and the caret in its editor, and nothing of the dialog stays
// on the screen. The smiley picker takes a smiley with one tap, however it
// was opened.

#include "ControllerTestSupport.h"

#include "CYolWMMW_SmileListCtrl.h"
#include "CYolWMMW_Toolbar.h"
#include "CYolWMUI_Button.h"
#include "Controls/ControlCaret.h"
#include "Shell/ShellMenuBar.h"
#include "WindowSystem/WindowFocus.h"
#include "WindowSystem/WindowKeys.h"

#include <functional>

namespace {

using mw_test::ControllerTest;
using MW::CYolWMMW_Controller;

constexpr unsigned int kChatTab = 7;

POINT CentreOnScreen(HWND hwnd) {
    RECT at{};
    GetWindowRect(hwnd, &at);
    return POINT{(at.left + at.right) / 2, (at.top + at.bottom) / 2};
}

std::string ClassNameOf(HWND hwnd) {
    char16_t name[64] = {};
    GetClassName(hwnd, name, 64);
    return CYolString(name).ToUtf8();
}

class ChatDialogs : public ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        LoadSmileys(10);
        Open(kChatTab);
        controller->Show(true);
        ASSERT_NE(controller->Toolbar(), nullptr);
    }

    // Queued behind the input so far: a tap on cell `index` of the picker
    // that has the keys by then.
    void TapCellWhenOpen(int index) {
        script.Then([index] {
            auto* grid = dynamic_cast<MW::CYolWMMW_SmileListCtrl*>(
                reinterpret_cast<UI::CYolWMUI_WndBase*>(GetWindowLong(GetFocus(), GWL_USERDATA)));
            ASSERT_NE(grid, nullptr) << "the picker has the keys";
            const auto& cell = grid->Cell(index);
            POINT p{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2 - grid->GetScrollPos()};
            ClientToScreen(*grid, &p);
            Platform::InjectTap(p);
        });
    }

    menu_test::Script script;
};

TEST_F(ChatDialogs, EachDialogClosedAnyWayGivesTheChatBackDrawnWithItsKeysAndCaret) {
    using Step = std::function<void()>;
    // How a dialog opens: what goes into the input first, then what runs it.
    struct Opener {
        Step input;
        Step run;
    };
    const Step nothing = [] {};
    const auto fromMenu = [&](int command, unsigned int context = 0) {
        return Opener{nothing, [this, command, context] {
                          UI::CYolWMUI_Menu::TResult choice;
                          choice.commandId = command;
                          choice.context = YolMenuContext(context);
                          controller->OnMenuChoice(choice);
                      }};
    };
    // The stylus on the toolbar's smilies button: the picker runs from the
    // button's release, while the input goes on.
    const Opener fromButton{
        [this] { Platform::InjectTap(CentreOnScreen(*controller->Toolbar()->SmilesButton())); },
        [] { Platform::PumpMessages(); }};
    // The list runs the contact's history over the chat it owns.
    const Opener historyFromTheList{
        nothing, [this] { CYolWMMW_Controller::ShowHistory(controller.get(), app, kChatTab); }};
    const Opener picker = fromMenu(CYolWMMW_Controller::CmdSmilies);
    const Opener history = fromMenu(CYolWMMW_Controller::CmdHistory, kChatTab);
    const Opener fileToSend = fromMenu(CYolWMMW_Controller::CmdSendFile);

    const auto keys = [](std::vector<unsigned> pressed) {
        return Step([pressed] {
            for (unsigned key : pressed)
                Platform::InjectKey(key);
        });
    };
    const auto tapCell = [this](int index) { return Step([this, index] { TapCellWhenOpen(index); }); };
    // F3: the title bar's button of the dialog in front by then.
    const Step titleButton = [this] { script.Then([] { EXPECT_TRUE(Platform::PressCommandButton()); }); };
    // The pen held on a line of the history opens the line's menu, which
    // takes the keys pressed after it.
    const Opener lineMenu{[this] {
                              Platform::InjectPress(CentreOnScreen(*controller->Pane(kChatTab)->History()),
                                                    Platform::TapAndHoldDelay);
                          },
                          [] { Platform::PumpMessages(); }};
    struct Case {
        const char* name;
        Opener open;
        Step close;
        std::string typed;
    };
    const Case cases[] = {
        {"picker from the menu, Select", picker, keys({VK_RIGHT, VK_F1}), ":1"},
        {"picker from the menu, Enter", picker, keys({VK_RETURN}), ":0"},
        {"picker from the menu, Cancel", picker, keys({VK_F2}), ""},
        {"picker from the menu, Escape", picker, keys({VK_ESCAPE}), ""},
        {"picker from the menu, one tap", picker, tapCell(3), ":3"},
        {"picker from the button, one tap", fromButton, tapCell(4), ":4"},
        {"picker from the button, Select", fromButton, keys({VK_RIGHT, VK_RIGHT, VK_F1}), ":2"},
        {"picker from the button, Cancel", fromButton, keys({VK_F2}), ""},
        {"picker from the button, Escape", fromButton, keys({VK_ESCAPE}), ""},
        {"history, Escape", history, keys({VK_ESCAPE}), ""},
        {"history, its menu's Close", history, keys({VK_F2, VK_UP, VK_RETURN}), ""},
        {"history from the list, Escape", historyFromTheList, keys({VK_ESCAPE}), ""},
        {"settings, OK", fromMenu(0), keys({VK_F1}), ""},
        {"settings, Cancel", fromMenu(1), keys({VK_F2}), ""},
        {"settings, Escape", fromMenu(2), keys({VK_ESCAPE}), ""},
        {"file to send, Escape", fileToSend, keys({VK_ESCAPE}), ""},
        {"file to send, its menu's Cancel", fileToSend, keys({VK_F2, VK_UP, VK_RETURN}), ""},
        {"file to send, F3", fileToSend, titleButton, ""},
        {"picker from the menu, F3", picker, titleButton, ":0"},
        {"history, F3", history, titleButton, ""},
        {"settings, F3", fromMenu(3), titleButton, ""},
        {"a history line's menu, Escape", lineMenu, keys({VK_ESCAPE}), ""},
        {"a history line's menu, Left", lineMenu, keys({VK_LEFT}), ""},
    };
    MW::CYolWMMW_DlgCtrl* pane = controller->Pane(kChatTab);
    const HWND editor = pane->Editor();
    const HWND bar = controller->Menu();
    // A line for the history's menu to offer Quote last and Clear dialog on.
    controller->AddMessage(kChatTab, Incoming("a line to hold"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MW::CYolWMMW_SmileListCtrl::SetSelected(0);
        pane->ClearText();
        Platform::ResetInput();
        ASSERT_EQ(GetActiveWindow(), static_cast<HWND>(*controller));
        c.open.input();
        c.close();
        c.open.run();
        Platform::PumpMessages();
        EXPECT_EQ(script.Pending(), 0u) << "the dialog took all of its input";

        CYolString text;
        pane->GetText(text);
        EXPECT_EQ(text.ToUtf8(), c.typed);
        EXPECT_EQ(GetActiveWindow(), static_cast<HWND>(*controller));
        EXPECT_EQ(Platform::ShownMenuBar(), bar);
        EXPECT_EQ(Platform::MenuBarButtonText(bar, 0), u"Minimize");
        EXPECT_EQ(Platform::MenuBarButtonText(bar, 1), u"Menu");
        EXPECT_EQ(GetFocus(), editor) << ClassNameOf(GetFocus());
        EXPECT_EQ(Platform::CaretOwner(), editor);
        EXPECT_TRUE(IsWindowEnabled(*controller));
        EXPECT_EQ(GetCapture(), nullptr);
        // Nothing covers the chat: its history shows where the dialog was.
        EXPECT_EQ(GetTopLevelWindow(WindowFromPoint(CentreOnScreen(*pane->History()))), static_cast<HWND>(*controller));
    }
}

} // namespace
