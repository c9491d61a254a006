// The chat tab inside the message window: the editor's height as lines come
// and go, Enter, the typing notices on the manual clock, the edit commands,
// and a message that did not go offered again.

#include "ControllerTestSupport.h"

#include "Controls/ControlCaret.h"
#include "Controls/ControlEdit.h"
#include "Controls/ControlScrollBar.h"
#include "Shell/Clipboard.h"
#include "WindowSystem/WindowFocus.h"
#include "WindowSystem/WindowKeys.h"

#include <functional>

namespace {

using mw_test::ControllerTest;
using Strings = std::vector<std::string>;

// Past the pause and the repeat of the typing notices: the next key starts anew.
constexpr std::uint64_t kTypingRest = MW::CYolWMMW_DlgCtrl::kTypingRepeat;

class ChatTab : public ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        Open(7);
        controller->Show(true);
        pane = controller->Pane(7);
        editor = pane->Editor();
        SetFocus(editor);
        owner.Take();
    }
    void Type(const std::u16string& text) {
        for (char16_t c : text)
            SendMessage(editor, WM_CHAR, c, 0);
    }
    MW::CYolWMMW_DlgCtrl* pane = nullptr;
    HWND editor = nullptr;
};

TEST_F(ChatTab, TheEditorGrowsToItsMostLinesThenScrolls) {
    controller->Settings().sendOnEnter = false;
    controller->Settings().typingNotify = false;
    const int line = pane->LineHeight();
    const int oneLine = pane->EditHeight();
    struct Step {
        const char16_t* text;
        int lines;
        bool scrolls;
    };
    const Step steps[] = {
        {u"a", 1, false}, {u"a\r\nb", 2, false}, {u"a\r\nb\r\nc", 3, false},
        {u"a\r\nb\r\nc\r\nd", 3, true}, {u"a\r\nb", 2, false}, {u"", 1, false},
    };
    for (const Step& s : steps) {
        SetWindowText(editor, s.text);
        EXPECT_EQ(pane->EditHeight(), oneLine + (s.lines - 1) * line) << CYolString(s.text).ToUtf8();
        EXPECT_EQ(pane->EditorScrolls(), s.scrolls) << CYolString(s.text).ToUtf8();
    }
}

TEST_F(ChatTab, ATooSmallPaneShowsFewerLinesAndKeepsTheHistory) {
    controller->Settings().maxLine = 5;
    controller->Settings().typingNotify = false;
    pane->ApplySettings(1);
    SetWindowText(editor, u"1\r\n2\r\n3\r\n4\r\n5");
    const int full = pane->EditHeight();
    pane->MoveAndResize(0, 0, 240, full - pane->LineHeight() + 20);
    EXPECT_LT(pane->MaxLines(), 5);
    EXPECT_GE(pane->MaxLines(), 1);
    EXPECT_TRUE(pane->EditorScrolls());
    EXPECT_GE(pane->GetClientHeight() - pane->EditHeight(), 20 - 1);
    pane->MoveAndResize(0, 0, 240, 10);
    EXPECT_EQ(pane->MaxLines(), 1) << "never less than one line";
}

TEST_F(ChatTab, EnterSendsOrBreaksTheLineAsSet) {
    struct Case {
        bool sendOnEnter;
        Strings calls;
        const char16_t* left;
    };
    const Case cases[] = {{true, {"send 7 hi"}, u""}, {false, {}, u"hi\r\n"}};
    controller->Settings().typingNotify = false;
    for (const Case& c : cases) {
        controller->Settings().sendOnEnter = c.sendOnEnter;
        Type(u"hi\r");
        EXPECT_EQ(owner.Take(), c.calls);
        CYolString all;
        GetWindowTextString(editor, all);
        EXPECT_EQ(all, CYolString(c.left));
        SetWindowText(editor, u"");
    }
}

// Each notice is a packet on the network: typing is told as it starts and
// again at most every five seconds while it goes on, however fast the keys
// come, and its pause three seconds after the last change.
TEST_F(ChatTab, TypingIsToldAsItStartsThenEveryFiveSecondsAndItsPauseThreeSecondsAfterTheLastChange) {
    Type(u"h");
    EXPECT_EQ(owner.Take(), Strings{"typing 7 0"});
    // A key every 100 ms for twelve seconds.
    Strings told;
    for (int key = 1; key <= 120; ++key) {
        Run(100);
        Type(u"i");
        for (const std::string& call : owner.Take())
            told.push_back(call + " at " + std::to_string(key * 100));
    }
    EXPECT_EQ(told, (Strings{"typing 7 0 at 5000", "typing 7 0 at 10000"}));
    Run(2900);
    EXPECT_EQ(owner.Take(), Strings{}) << "the last key started the wait again";
    Run(200);
    EXPECT_EQ(owner.Take(), Strings{"typing 7 1"});
    Run(5000);
    EXPECT_EQ(owner.Take(), Strings{});
    Type(u"!");
    EXPECT_EQ(owner.Take(), Strings{"typing 7 0"}) << "typing again after the pause is told at once";

    controller->Settings().typingNotify = false;
    Run(6000);
    Type(u"x");
    Run(4000);
    EXPECT_EQ(owner.Take(), Strings{}) << "switched off";
}

// The pause goes at once when typing ends otherwise: the text sent, the
// editor emptied, the focus gone.
TEST_F(ChatTab, TypingEndsAtOnceWhenTheTextGoesTheEditorEmptiesOrTheFocusLeaves) {
    controller->Settings().sendOnEnter = true;
    const struct {
        const char* how;
        std::function<void()> end;
        Strings calls;
    } cases[] = {
        {"sent", [&] { Type(u"\r"); }, {"send 7 hi", "typing 7 1"}},
        {"emptied",
         [&] {
             SendMessage(editor, EM_SETSEL, 0, -1);
             Type(u"\b");
         },
         {"typing 7 1"}},
        {"focus gone", [&] { SetFocus(app); }, {"typing 7 1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        SetFocus(editor);
        SetWindowText(editor, u"");
        Run(kTypingRest);
        owner.Take();
        Type(u"hi");
        EXPECT_EQ(owner.Take(), Strings{"typing 7 0"});
        c.end();
        EXPECT_EQ(owner.Take(), c.calls);
        Run(kTypingRest);
        EXPECT_EQ(owner.Take(), Strings{}) << "told once";
    }
}

TEST_F(ChatTab, ClosingWhileTypingTellsThePause) {
    Type(u"h");
    owner.Take();
    controller->CloseTab(7);
    EXPECT_EQ(owner.Take(), Strings{"typing 7 1"});
}

TEST_F(ChatTab, EditCommandsFollowWhatThereIsToEdit) {
    controller->Settings().typingNotify = false;
    using E = MW::CYolWMMW_DlgCtrl::TEditCommand;
    auto can = [&] {
        std::string out;
        for (int c : {E::ECut, E::ECopy, E::EPaste, E::EQuote, E::EQuoteLast, E::EClearDialog})
            out += pane->CanEdit(c) ? "1" : "0";
        return out;
    };
    OpenClipboard(nullptr);
    EmptyClipboard();
    CloseClipboard();
    EXPECT_EQ(can(), "000000");
    SetWindowText(editor, u"abc");
    SendMessage(editor, EM_SETSEL, 0, 2);
    EXPECT_EQ(can(), "110000");
    controller->AddMessage(7, Incoming("line one"));
    SetFocus(editor);
    SetClipboardText(u"pasted");
    EXPECT_EQ(can(), "111011");
    pane->EditCommand(E::EQuoteLast);
    CYolString all;
    GetWindowTextString(editor, all);
    EXPECT_NE(all.ToUtf8().find("> "), std::string::npos) << all.ToUtf8();
    pane->EditCommand(E::EClearDialog);
    EXPECT_TRUE(pane->History()->IsEmpty());
}

TEST_F(ChatTab, TextFromTheHistoryTypedIntoTheTabGoesToTheEditor) {
    controller->Settings().typingNotify = false;
    SetFocus(*pane->History());
    SendMessage(*controller, WM_CHAR, u'q', 0);
    CYolString all;
    GetWindowTextString(editor, all);
    EXPECT_EQ(all, CYolString(u"q"));
    EXPECT_EQ(GetFocus(), editor);
}

// The pane hands its focus to the editor, and the caret goes with it: the
// history only holds it while the user reads there, up to the first key.
TEST_F(ControllerTest, TheCaretIsInTheEditorWhenAChatOpensOrTheFocusReturns) {
    controller->Settings().typingNotify = false;
    Open(4);
    controller->AddMessage(4, Incoming("an old line"));
    controller->Show(true);
    MW::CYolWMMW_DlgCtrl* pane = controller->Pane(4);
    const HWND editor = pane->Editor();
    const HWND history = *pane->History();
    EXPECT_EQ(GetFocus(), editor);
    EXPECT_EQ(Platform::CaretOwner(), editor);
    EXPECT_TRUE(Platform::IsCaretOn());

    SetFocus(history);
    EXPECT_EQ(Platform::CaretOwner(), history);
    SetFocus(*pane);
    EXPECT_EQ(GetFocus(), editor) << "the pane takes the focus back after a send";
    EXPECT_EQ(Platform::CaretOwner(), editor);

    SetFocus(history);
    SendMessage(history, WM_CHAR, u'q', 0);
    EXPECT_EQ(GetFocus(), editor);
    EXPECT_EQ(Platform::CaretOwner(), editor);
    EXPECT_TRUE(Platform::IsCaretOn());
}

TEST_F(ChatTab, AMessageThatDidNotGoIsOfferedByItsLineAndToAnEmptyEditor) {
    controller->Settings().typingNotify = false;
    MW::TYolWMMWMsg lost = Incoming("lost", 28, 9);
    lost.direction = MW::TYolWMMWMsg::EOutgoing;
    controller->AddMessage(7, lost);
    controller->AddMessage(7, Incoming("reply", 27, 10));
    MW::CYolWMMW_HistCtrl* history = pane->History();
    auto text = [&] {
        CYolString typed;
        pane->GetText(typed);
        return typed.ToUtf8();
    };

    controller->OfferAgain(7, 9, 68, CYolString(u"lost"));
    EXPECT_EQ(text(), "lost");
    EXPECT_EQ(history->Icons()[0]->iconId, 68u);
    // The first line offers it again; the reply below offers nothing.
    const MW::CYolWMMW_HistCtrl::CMsgIcon* offered = history->UnsentAt(POINT{2, 2});
    ASSERT_NE(offered, nullptr);
    EXPECT_EQ(offered->msgId, 9u);
    EXPECT_EQ(history->UnsentAt(POINT{2, 2000}), nullptr);

    // Sent again from the line while a draft waits: the draft stays, and
    // the line offers the text until the window takes it.
    pane->ClearText();
    Type(u"draft");
    owner.Take();
    owner.acceptSends = 0;
    pane->SendAgain(9, CYolString(u"lost"));
    EXPECT_EQ(owner.Take(), Strings{"send 7 lost"});
    EXPECT_EQ(text(), "draft");
    EXPECT_NE(history->UnsentAt(POINT{2, 2}), nullptr);
    owner.acceptSends = 1;
    pane->SendAgain(9, CYolString(u"lost"));
    EXPECT_EQ(owner.Take(), Strings{"send 7 lost"});
    EXPECT_EQ(text(), "draft");
    EXPECT_EQ(history->UnsentAt(POINT{2, 2}), nullptr);
    EXPECT_EQ(history->Icons()[0]->iconId, 68u);

    // A text that comes back while the editor holds a draft leaves it be;
    // every line of the message is marked, and the newest (the notice under
    // it) offers the text.
    MW::TYolWMMWMsg notice;
    notice.direction = MW::TYolWMMWMsg::EOther;
    notice.messageId = 10;
    notice.iconId = 68;
    notice.name = u"not sent";
    controller->AddMessage(7, notice);
    controller->OfferAgain(7, 10, 68, CYolString(u"other"));
    EXPECT_EQ(text(), "draft");
    ASSERT_EQ(history->Icons().Count(), 3);
    EXPECT_EQ(history->Icons()[1]->iconId, 68u);
    EXPECT_TRUE(history->Icons()[1]->unsent.IsEmpty());
    EXPECT_EQ(history->Icons()[2]->unsent.ToUtf8(), "other");
}

// The wheel scrolls what it turns over, three lines a notch: the history,
// or an editor holding more lines than it shows; over the rest of the chat
// (an editor showing all its text, the tabs) the history, and never the
// contact list behind the window.
TEST_F(ChatTab, TheWheelScrollsTheHistoryOrAnEditorThatScrolls) {
    controller->Settings().typingNotify = false;
    for (unsigned int i = 0; i < 60; ++i)
        controller->AddMessage(7, Incoming("line " + std::to_string(i), 27, 100 + i));
    const HWND history = *pane->History();
    const int notch = Platform::WheelScrollLines * pane->History()->GetScrollTic();
    auto turn = [](POINT at, int notches) {
        Platform::InjectWheel(at, notches * WHEEL_DELTA);
        Platform::PumpMessages();
    };
    auto middle = [](HWND window) {
        RECT r;
        GetWindowRect(window, &r);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    };
    // How far a turn at a point moved the history.
    auto moved = [&](POINT at, int notches) {
        const int before = GetScrollPos(history, SB_VERT);
        turn(at, notches);
        return GetScrollPos(history, SB_VERT) - before;
    };
    ASSERT_GT(GetScrollPos(history, SB_VERT), 2 * notch) << "the newest lines show";
    EXPECT_EQ(moved(middle(history), 2), -2 * notch) << "away from the user: up";
    EXPECT_EQ(moved(middle(history), -1), notch);

    SetWindowText(editor, u"1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8");
    ASSERT_TRUE(pane->EditorScrolls());
    SendMessage(editor, EM_LINESCROLL, 0, -100);
    EXPECT_EQ(moved(middle(editor), -1), 0) << "the editor took it";
    EXPECT_EQ(SendMessage(editor, EM_GETFIRSTVISIBLELINE, 0, 0), Platform::WheelScrollLines);

    SetWindowText(editor, u"short");
    ASSERT_FALSE(pane->EditorScrolls());
    EXPECT_EQ(moved(middle(editor), 1), -notch);
    RECT chat;
    GetWindowRect(*pane, &chat);
    RECT window;
    GetWindowRect(*controller, &window);
    const POINT outsideTheChat = chat.top > window.top ? POINT{chat.left + 5, window.top + 2}
                                                       : POINT{chat.left + 5, window.bottom - 2};
    ASSERT_NE(WindowFromPoint(outsideTheChat), *pane);
    EXPECT_EQ(moved(outsideTheChat, 1), -notch) << "over the tabs";
}

// A text that did not go is offered two ways, put back into the empty
// editor and by its line; sent either way, the other no longer offers it,
// so it never goes twice. What the user changed in the editor stays theirs.
TEST_F(ChatTab, ATextOfferedTwoWaysGoesOnceWhicheverWayItIsSent) {
    controller->Settings().sendOnEnter = true;
    const struct {
        const char* how;
        std::function<void(MW::CYolWMMW_DlgCtrl*, unsigned int)> send;
        const char* left;
    } cases[] = {
        {"again from its line", [](MW::CYolWMMW_DlgCtrl* p, unsigned int id) { p->SendAgain(id, CYolString(u"lost")); },
         ""},
        {"by Enter", [](MW::CYolWMMW_DlgCtrl* p, unsigned int) { SendMessage(p->Editor(), WM_CHAR, u'\r', 0); }, ""},
        {"again from its line, the editor's copy changed",
         [](MW::CYolWMMW_DlgCtrl* p, unsigned int id) {
             SendMessage(p->Editor(), WM_CHAR, u'!', 0);
             p->SendAgain(id, CYolString(u"lost"));
         },
         "lost!"},
    };
    unsigned int tab = 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        Open(++tab);
        MW::CYolWMMW_DlgCtrl* chat = controller->Pane(tab);
        MW::TYolWMMWMsg lost = Incoming("lost", 28, 9);
        lost.direction = MW::TYolWMMWMsg::EOutgoing;
        controller->AddMessage(tab, lost);
        owner.Take();
        controller->OfferAgain(tab, 9, 68, CYolString(u"lost"));
        EXPECT_EQ(owner.Take(), Strings{}) << "the text put back is no typing";

        c.send(chat, 9);
        Strings sent;
        for (const std::string& call : owner.Take())
            if (call.rfind("send", 0) == 0)
                sent.push_back(call);
        EXPECT_EQ(sent, Strings{"send " + std::to_string(tab) + " lost"});
        CYolString left;
        GetWindowTextString(chat->Editor(), left);
        EXPECT_EQ(left.ToUtf8(), c.left);
        EXPECT_EQ(chat->History()->UnsentAt(POINT{2, 2}), nullptr) << "its line offers it no more";
        EXPECT_EQ(chat->History()->Icons()[0]->iconId, 68u) << "it stays marked as not sent then";
    }
}

} // namespace
