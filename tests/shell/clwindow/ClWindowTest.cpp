// The contact-list window driven as the user drives it: keys, stylus, the
// scroll bar, timers on the manual clock, item menus and the commands they
// run, and the messages the views post from their own thread.

#include "ClWindowTestSupport.h"

#include "Controls/ControlScrollBar.h"
#include "Shell/ShellGesture.h"
#include "WindowSystem/WindowGeometry.h"
#include "WindowSystem/WindowKeys.h"
#include "UiHelpers.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

namespace {

using namespace ClWindowSupport;
using ClTest::Hex;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// What a plug-in's menu entry does when chosen: here, open its own dialog.
std::function<void()> pluginDialog;
int PluginEntryChosen(unsigned int, void*) {
    if (pluginDialog)
        pluginDialog();
    return 0;
}

class ClWindow : public ClWindowSupport::ClWindowTest {
protected:
    void TearDown() override {
        arriving.clear();
        pluginDialog = nullptr;
        ClWindowSupport::ClWindowTest::TearDown();
    }
    void Tap(int x, int y) {
        Platform::InjectTap(At(x, y));
        Platform::PumpMessages();
    }
    void Key(unsigned vk) {
        Platform::InjectKey(vk);
        Platform::PumpMessages();
    }
    int Scroll() { return ctrl->ScrollPos(); }
    // The rows' part of the window as painted (the scroll bar left out).
    std::string ClientPixels() {
        const Picture all = Capture(ctrl->GetWindow());
        RECT client{};
        GetClientRect(ctrl->GetWindow(), &client);
        std::string out;
        for (int y = 0; y < all.height; ++y)
            out += all.bytes.substr(static_cast<size_t>(y) * all.width * 4, static_cast<size_t>(client.right) * 4);
        return out;
    }
    std::vector<std::string> ManagerCalls() {
        std::vector<std::string> calls = manager.Calls();
        manager.ClearCalls();
        return calls;
    }
    // A menu answer that picks the entry of that caption.
    static std::function<UI_CL::TYolWMCL_MenuChoice(const CYolMenuInfo&)> Pick(const std::string& caption) {
        return [caption](const CYolMenuInfo& menu) {
            for (int i = 0; i < menu.Count(); ++i)
                if (menu[i].caption.GetLocalized().ToUtf8() == caption)
                    return UI_CL::TYolWMCL_MenuChoice{menu[i].callback, menu[i].commandId,
                                                      menu[i].context, menu.context};
            return UI_CL::TYolWMCL_MenuChoice{};
        };
    }
    void Select(unsigned int id) {
        CL::CYol_CLItem* row = RowOf(id);
        ASSERT_NE(row, nullptr);
        auto held = views.Lock();
        ctrl->SetSelection(row, true);
    }
    // Where the row is drawn, in the window.
    RECT PlaceOf(unsigned int id) {
        CL::CYol_CLItem* row = RowOf(id);
        EXPECT_NE(row, nullptr);
        auto held = views.Lock();
        return row != nullptr ? ctrl->RowRect(*row) : RECT{};
    }
    // The pen held still at a point until a menu would open, then lifted.
    void Hold(int x, int y) {
        Platform::InjectPress(At(x, y), Platform::TapAndHoldLongDelay + 1);
        Platform::PumpMessages();
        Advance(Platform::TapAndHoldLongDelay + 1);
    }
    // Opens the row's menu as a tap and hold on it does.
    void OpenMenuOn(unsigned int id) {
        const RECT place = PlaceOf(id);
        Hold((place.left + place.right) / 2, (place.top + place.bottom) / 2);
    }
    // Runs a change of the trees on a thread of its own, as the views'
    // queue thread makes it, and lets the window take what it posted.
    void FromViewsThread(const std::function<void()>& change) {
        std::thread queue(change);
        queue.join();
        Platform::PumpMessages();
    }
    // One account: "Friends" with ann and ben, "Work" with cid.
    struct Small {
        unsigned int friends, work, ann, ben, cid;
    };
    Small PopulateSmall() {
        ManagerEvent(Protocols::ProtocolsManagerEvent::AccountAdded, ClTest::kAccountA);
        Small list{};
        list.friends = NamedGroup(ClTest::kAccountA, "Friends");
        list.work = NamedGroup(ClTest::kAccountA, "Work");
        list.ann = Contact(ClTest::kAccountA, list.friends, "ann");
        list.ben = Contact(ClTest::kAccountA, list.friends, "ben");
        list.cid = Contact(ClTest::kAccountA, list.work, "cid");
        Show();
        return list;
    }
    // A change the model makes while a dialog is up, and whether the views
    // took it in within seconds: they need the trees' lock for it. A change
    // they could not take in goes on waiting in `arriving` until the lock is
    // free.
    bool ChangeArrives(const std::function<void()>& change) {
        change();
        arriving.push_back(std::async(std::launch::async, [this] { Settle(); }));
        return arriving.back().wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    }
    // The contact's status flips while a dialog is up: true once its row
    // shows the new one.
    bool PresenceShows(unsigned int contact) {
        watchedStatus = watchedStatus == 2 ? 0 : 2;
        if (!ChangeArrives([&] { SetStatus(contact, watchedStatus); }))
            return false;
        auto held = views.Lock();
        auto* row = dynamic_cast<CL::CYol_CLContactItem*>(Find(views.grouped, contact));
        return row != nullptr && row->status.status == watchedStatus;
    }

    std::vector<std::future<void>> arriving;
    unsigned int watchedStatus = 0;
};

TEST_F(ClWindow, CreatesItsWindowClassOnceWithAScrollBar) {
    char16_t name[64] = {};
    GetClassName(ctrl->GetWindow(), name, 64);
    EXPECT_EQ(std::u16string(name), u"Contact List Wnd Class");
    GetWindowText(ctrl->GetWindow(), name, 64);
    EXPECT_EQ(std::u16string(name), u"CL");
    EXPECT_NE(GetWindowLong(ctrl->GetWindow(), GWL_STYLE) & WS_VSCROLL, 0);
    // A second window reuses the registered class.
    UI_CL::CYolWMCL_Ctrl second(views, &observer, host, images);
    EXPECT_TRUE(second.Create(WS_VISIBLE, RECT{0, 0, 50, 50}, host.app));
    EXPECT_NE(second.GetWindow(), nullptr);
}

TEST_F(ClWindow, OutlivesItsWindowWhenTheParentGoesFirst) {
    std::vector<unsigned int> contacts = Populate(2);
    DestroyWindow(host.app);
    EXPECT_EQ(ctrl->GetWindow(), nullptr);
    // The trees still change and tell the control, which has nothing to do.
    std::thread queue([&] {
        Protocols::MessageInfo message;
        message.messageId = 1;
        views.MessageUnread(ClTest::kAccountA, model->GetParentId(contacts[0]), contacts[0], 0, 0, message);
        views.ContactRemoved(ClTest::kAccountA, model->GetParentId(contacts[1]), contacts[1]);
    });
    queue.join();
    Platform::PumpMessages();
    ctrl.reset();
}

// A burst of changes from the views' thread (a list of thousands arriving)
// is one message to the window. After a quiet spell the window lays the
// changes out and paints them at once; within kRepaintGapMs of its last
// paint it takes them in when that time has passed, and the views post
// nothing more meanwhile.
TEST_F(ClWindow, ABurstFromTheViewsThreadIsOneMessageAndOnePaintPerGap) {
    std::vector<unsigned int> contacts = Populate(4);
    auto removeFromThread = [&](size_t first, size_t end) {
        std::thread queue([&] {
            for (size_t i = first; i < end; ++i)
                views.ContactRemoved(ClTest::kAccountA, model->GetParentId(contacts[i]), contacts[i]);
        });
        queue.join();
    };
    auto posted = [&] {
        int count = 0;
        MSG msg;
        while (PeekMessage(&msg, ctrl->GetWindow(), CL::kCLMsgInvalidate, CL::kCLMsgInvalidate, PM_REMOVE)) {
            ++count;
            DispatchMessage(&msg);
        }
        return count;
    };
    auto range = [&] {
        SCROLLINFO info;
        info.fMask = SIF_RANGE;
        GetScrollInfo(ctrl->GetWindow(), SB_VERT, &info);
        return info.nMax;
    };
    const std::string before = ClientPixels();
    const int fullRange = range();
    Advance(UI_CL::kRepaintGapMs);

    removeFromThread(0, 2);
    EXPECT_EQ(posted(), 1);
    Platform::PumpMessages();
    EXPECT_EQ(range(), fullRange - 2 * ctrl->RowHeight());
    const std::string first = ClientPixels();
    EXPECT_TRUE(first != before);

    // Right after that paint: held until the gap has passed.
    removeFromThread(2, 3);
    EXPECT_EQ(posted(), 1);
    removeFromThread(3, 4);
    EXPECT_EQ(posted(), 0);
    Platform::PumpMessages();
    Advance(UI_CL::kRepaintGapMs - 1);
    EXPECT_EQ(range(), fullRange - 2 * ctrl->RowHeight());
    EXPECT_TRUE(ClientPixels() == first);
    Advance(1);
    EXPECT_EQ(range(), fullRange - 4 * ctrl->RowHeight());
    EXPECT_TRUE(ClientPixels() != first);
}

TEST_F(ClWindow, RowHeightFollowsTheFontWithATwentyPixelFloor) {
    struct Case {
        int fontHeight;
        int dpi;
        int rowHeight;
    } cases[] = {{-30, 96, 20}, {0, 96, 20}, {12, 96, 20}, {20, 96, 20}, {21, 96, 21},
                 {30, 96, 30},  {-8, 192, 40}, {25, 192, 50}};
    for (const Case& c : cases) {
        Platform::SetScreen(480, 640, c.dpi, c.dpi);
        LOGFONTW font;
        font.lfHeight = c.fontHeight;
        ctrl->SetFont(font);
        EXPECT_EQ(ctrl->RowHeight(), c.rowHeight) << c.fontHeight << " at " << c.dpi;
        EXPECT_EQ(CL::CYol_CLMetrics::RowHeight(CL::CLRowKind::Contact), c.rowHeight);
        EXPECT_EQ(CL::CYol_CLMetrics::RowHeight(CL::CLRowKind::Account), c.rowHeight);
    }
}

TEST_F(ClWindow, KeepAwakeTimerResetsTheIdleTimerOnlyWhenAsked) {
    Advance(10000);
    EXPECT_THAT(host.Take(), IsEmpty());
    host.dontSleep = true;
    Advance(10000);
    EXPECT_THAT(host.Take(), ElementsAre("ResetIdleTimer"));
}

TEST_F(ClWindow, ArrowsStartAtTheTopmostRowAndEnterActivates) {
    std::vector<unsigned int> contacts = Populate(3);
    EXPECT_EQ(Selected(), nullptr);
    Key(VK_DOWN);
    EXPECT_EQ(SelectedId(), ClTest::kAccountA) << "Down without a selection takes the topmost row";
    // Account, group, then its first contact.
    Key(VK_DOWN);
    Key(VK_DOWN);
    unsigned int first = SelectedId();
    EXPECT_NE(std::find(contacts.begin(), contacts.end(), first), contacts.end());
    Key(VK_UP);
    Key(VK_DOWN);
    EXPECT_EQ(SelectedId(), first);
    Key(VK_RETURN);
    EXPECT_THAT(observer.Take(), ElementsAre("Activated " + Hex(first)));
}

TEST_F(ClWindow, EnterAndDoubleTapWithoutSelectionDoNothing) {
    Populate(2);
    Key(VK_RETURN);
    SendMessage(ctrl->GetWindow(), WM_LBUTTONDBLCLK, 0, MAKELPARAM(10, 10));
    Platform::PumpMessages();
    EXPECT_THAT(observer.Take(), IsEmpty());
    EXPECT_THAT(host.Take(), IsEmpty());
}

TEST_F(ClWindow, DigitsTapTheStatusBar) {
    Platform::InjectText(u"07x");
    Platform::PumpMessages();
    EXPECT_THAT(observer.Take(), ElementsAre("StatusBarTap 0", "StatusBarTap 7"));
}

TEST_F(ClWindow, SelectionChangeIsToldOnceAfterABurst) {
    Populate(3);
    Key(VK_DOWN);
    Key(VK_DOWN);
    Advance(249);
    Key(VK_DOWN);
    Advance(249);
    EXPECT_THAT(observer.Take(), IsEmpty());
    Advance(1);
    EXPECT_THAT(observer.Take(), ElementsAre("SelectionChanged"));
    EXPECT_EQ(observer.lastSelected, Selected());
    Advance(1000);
    EXPECT_THAT(observer.Take(), IsEmpty());
}

TEST_F(ClWindow, TapSelectsTheRowUnderThePenAndDoubleTapActivates) {
    std::vector<unsigned int> contacts = Populate(3);
    CL::CYol_CLItem* row = RowOf(contacts[0]);
    int y = OffsetOf(row) + 5;
    Tap(100, y);
    EXPECT_EQ(SelectedId(), contacts[0]);
    Tap(100, y);
    EXPECT_THAT(observer.Take(), ElementsAre("Activated " + Hex(contacts[0])));
}

TEST_F(ClWindow, SelectingOutOfSightScrollsTheRowIntoView) {
    std::vector<unsigned int> contacts = Populate(30);
    CL::CYol_CLItem* low = RowOf(contacts[25]);
    int offset = OffsetOf(low);
    ASSERT_GT(offset, kWindowHeight);
    {
        auto held = views.Lock();
        ctrl->SetSelection(low, true);
    }
    EXPECT_EQ(Scroll(), offset + ctrl->RowHeight() - kWindowHeight) << "its bottom meets the window's bottom";
    CL::CYol_CLItem* high = RowOf(contacts[0]);
    {
        auto held = views.Lock();
        ctrl->SetSelection(high, true);
    }
    EXPECT_EQ(Scroll(), OffsetOf(high)) << "its top meets the window's top";
}

TEST_F(ClWindow, ScrollBarMessagesMoveByLinePageAndThumb) {
    Populate(50);
    HWND w = ctrl->GetWindow();
    struct Step {
        unsigned code;
        int position;
        int expected;
    } steps[] = {{SB_LINEDOWN, 0, 20}, {SB_LINEDOWN, 0, 40}, {SB_PAGEDOWN, 0, 40 + kWindowHeight},
                 {SB_LINEUP, 0, 20 + kWindowHeight}, {SB_PAGEUP, 0, 20}, {SB_THUMBTRACK, 333, 333},
                 {SB_THUMBPOSITION, 7, 7}, {SB_LINEUP, 0, 0}, {SB_LINEUP, 0, 0}};
    for (const Step& s : steps) {
        SendMessage(w, WM_VSCROLL, MAKEWPARAM(s.code, s.position), 0);
        EXPECT_EQ(Scroll(), s.expected) << "code " << s.code;
    }
}

TEST_F(ClWindow, DraggingThePenScrollsTwiceTheDistance) {
    Populate(50);
    Platform::InjectPenDown(At(100, 100));
    Platform::InjectPenMove(At(100, 95));
    Platform::InjectPenMove(At(100, 90));
    Platform::PumpMessages();
    EXPECT_EQ(Scroll(), 20);
    Platform::InjectPenMove(At(100, 96));
    Platform::InjectPenUp(At(100, 96));
    Platform::PumpMessages();
    EXPECT_EQ(Scroll(), 8);
    EXPECT_THAT(observer.Take(), IsEmpty());
}

TEST_F(ClWindow, LongHorizontalStrokeShowsTheChats) {
    struct Case {
        int from;
        int to;
        bool shows;
    } cases[] = {{10, 200, true}, {200, 10, true}, {10, 130, false}, {100, 220, false}};
    for (const Case& c : cases) {
        Platform::InjectPenDown(At(c.from, 280));
        Platform::InjectPenMove(At((c.from + c.to) / 2, 280));
        Platform::InjectPenUp(At(c.to, 280));
        Platform::PumpMessages();
        if (c.shows)
            EXPECT_THAT(observer.Take(), ElementsAre("ShowChats 0 " + std::to_string(c.to - c.from)));
        else
            EXPECT_THAT(observer.Take(), IsEmpty()) << c.from << " to " << c.to;
    }
}

TEST_F(ClWindow, StrokeAfterAnItemMenuNeitherScrollsNorShowsChats) {
    std::vector<unsigned int> contacts = Populate(50);
    int y = OffsetOf(RowOf(contacts[0])) + 5;
    // Held still long enough, the press becomes the item menu.
    Platform::InjectPenDown(At(10, y));
    clock.Advance(Platform::TapAndHoldLongDelay + 1);
    Platform::PumpMessages();
    EXPECT_THAT(host.Take(), ElementsAre(::testing::StartsWith("PopupMenu")));
    EXPECT_EQ(SelectedId(), contacts[0]);
    Platform::InjectPenMove(At(200, y - 40));
    Platform::InjectPenUp(At(200, y - 40));
    Platform::PumpMessages();
    EXPECT_EQ(Scroll(), 0);
    EXPECT_THAT(observer.Take(), IsEmpty());
}

TEST_F(ClWindow, ContextMenuOpensUnderTheAnchorWithinTheApplicationWindow) {
    std::vector<unsigned int> contacts = Populate(2);
    const RECT place = PlaceOf(contacts[1]);
    Hold(100, place.top + 5);
    EXPECT_THAT(host.Take(), ElementsAre(::testing::StartsWith("PopupMenu")));
    EXPECT_EQ(host.menuAlign, 1);
    EXPECT_EQ(host.menuAnchor.x, 100);
    EXPECT_EQ(host.menuAnchor.y, place.top + 5);
    EXPECT_EQ(host.menuBounds.right, 480);
    EXPECT_EQ(host.menuBounds.bottom, 600);
}

// A tap chooses one contact; a hold anywhere on another row chooses that
// row and opens that row's own menu: on a contact's name, past the end of a
// contact's name where its line of two columns has no second contact, far
// right on a group's row. A hold below every row opens nothing and keeps
// the choice. Upright and turned (wider than high) alike.
TEST_F(ClWindow, HoldOpensTheMenuOfTheRowUnderThePen) {
    CL::CYol_CLMetrics::SetItemsPerRow(2);
    const Small list = PopulateSmall();
    struct Case {
        const char* where;
        unsigned int row;  // 0: below every row
        double across;     // how far along the window's width
        unsigned int chosen;
        const char* menu;  // its title; "" when none opens
    } const cases[] = {
        {"on ben, the second of a line", list.ben, 0.6, list.ben, "ben - ben"},
        {"past the end of cid's name, in his line's empty half", list.cid, 0.9, list.cid, "cid - cid"},
        {"far right on a group's row", list.work, 0.95, list.work, "Group"},
        {"below every row", 0, 0.5, list.work, ""},
    };
    const SIZE shapes[] = {{kWindowWidth, kWindowHeight}, {kWindowHeight, kWindowWidth}};
    for (const SIZE& shape : shapes) {
        SCOPED_TRACE(std::to_string(shape.cx) + " x " + std::to_string(shape.cy));
        MoveWindow(ctrl->GetWindow(), 0, 0, shape.cx, shape.cy, true);
        Platform::PumpMessages();
        RECT client{};
        GetClientRect(ctrl->GetWindow(), &client);
        Tap(client.right / 4, PlaceOf(list.ann).top + 5);
        ASSERT_EQ(SelectedId(), list.ann);
        host.Take();
        for (const Case& c : cases) {
            SCOPED_TRACE(c.where);
            const int y = c.row != 0 ? PlaceOf(c.row).top + 5 : client.bottom - 5;
            Hold(static_cast<int>(client.right * c.across), y);
            EXPECT_EQ(SelectedId(), c.chosen);
            if (*c.menu == '\0') {
                EXPECT_THAT(host.Take(), IsEmpty());
            } else {
                EXPECT_THAT(host.Take(), ElementsAre(::testing::StartsWith("PopupMenu")));
                EXPECT_EQ(host.menuTitle, c.menu);
            }
        }
    }
}

// A row that goes or hides takes the choice to a neighbour, and the owner
// hears of that as of a move of the user's (so that the soft key's caption
// follows the chosen row): a contact removed, the last contact of a group
// removed, a contact hidden, a group removed, another view shown.
TEST_F(ClWindow, ChoiceMovedByTheTreesIsToldLikeAMoveOfTheUsers) {
    manager.SetAccountStatus(ClTest::kAccountA, Protocols::Online);
    const Small list = PopulateSmall();
    SetStatus(list.ann, 2);
    SetStatus(list.ben, 2);
    Show();
    struct Case {
        const char* what;
        unsigned int chosen;
        std::function<void()> change;
        unsigned int after;  // 0: nothing chosen
    } const cases[] = {
        {"ann removed", list.ann,
         [&] { FromViewsThread([&] { views.ContactRemoved(ClTest::kAccountA, list.friends, list.ann); }); },
         list.ben},
        {"ben, the last of his group, removed", list.ben,
         [&] { FromViewsThread([&] { views.ContactRemoved(ClTest::kAccountA, list.friends, list.ben); }); },
         list.friends},
        {"cid hidden with the offline contacts", list.cid,
         [&] { FromViewsThread([&] { views.SetShowOffline(false); }); }, list.work},
        {"his group removed", list.work,
         [&] { FromViewsThread([&] { views.GroupRemoved(ClTest::kAccountA, list.work); }); }, list.friends},
        {"another view shown", list.friends, [&] { ctrl->ShowView(views.flat); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CL::CYol_CLItem* row = RowOf(c.chosen);
        {
            auto held = views.Lock();
            ctrl->SetSelection(row, true);
        }
        Advance(250);
        observer.Take();
        c.change();
        EXPECT_EQ(SelectedId(), c.after);
        Advance(250);
        EXPECT_THAT(observer.Take(), ElementsAre("SelectionChanged"));
        EXPECT_EQ(observer.lastSelected, Selected());
    }
}

// The screen turned: the window is wider and lower. Its page is the new
// height, so the bar shows once the rows no longer fit, a chosen row that
// showed whole still does, and choosing the last row scrolls it whole into
// view. Upright again, everything fits and the bar goes.
TEST_F(ClWindow, TurnedWindowScrollsWithItsNewHeight) {
    ManagerEvent(Protocols::ProtocolsManagerEvent::AccountAdded, ClTest::kAccountA);
    const unsigned int group = NamedGroup(ClTest::kAccountA, "Friends");
    std::vector<unsigned int> contacts;
    for (int i = 0; i < 10; ++i)
        contacts.push_back(Contact(ClTest::kAccountA, group, "c0" + std::to_string(i)));
    Show();
    HWND w = ctrl->GetWindow();
    const int turnedHeight = 180;
    ASSERT_LT(PlaceOf(contacts.back()).bottom, kWindowHeight) << "everything fits upright";
    ASSERT_GT(PlaceOf(contacts[8]).bottom, turnedHeight);
    EXPECT_FALSE(IsScrollBarShown(w));
    CL::CYol_CLItem* eighth = RowOf(contacts[8]);
    {
        auto held = views.Lock();
        ctrl->SetSelection(eighth, true);
    }
    const int eighthBottom = PlaceOf(contacts[8]).bottom;

    MoveWindow(w, 0, 0, kWindowHeight, turnedHeight, true);
    Platform::PumpMessages();
    EXPECT_TRUE(IsScrollBarShown(w));
    SCROLLINFO info;
    info.fMask = SIF_PAGE;
    GetScrollInfo(w, SB_VERT, &info);
    EXPECT_EQ(static_cast<int>(info.nPage), turnedHeight);
    EXPECT_EQ(Scroll(), eighthBottom - turnedHeight) << "the chosen row still shows whole";
    Key(VK_DOWN);
    ASSERT_EQ(SelectedId(), contacts.back());
    EXPECT_EQ(PlaceOf(contacts.back()).bottom, turnedHeight) << "the last row shows whole at the bottom";

    MoveWindow(w, 0, 0, kWindowWidth, kWindowHeight, true);
    Platform::PumpMessages();
    EXPECT_FALSE(IsScrollBarShown(w));
    EXPECT_EQ(Scroll(), 0);
}

// A notch of the mouse wheel scrolls three lines of the scroll bar, half
// notches add up, and the wheel over the bar itself scrolls too.
TEST_F(ClWindow, WheelScrollsThreeLinesANotch) {
    Populate(50);
    RECT client{};
    GetClientRect(ctrl->GetWindow(), &client);
    struct Step {
        int x;
        int delta;  // positive: away from the user, up the list
        int scroll;
    } const steps[] = {{100, -WHEEL_DELTA, 60},      {100, -WHEEL_DELTA / 2, 60}, {100, -WHEEL_DELTA / 2, 120},
                       {client.right + 2, -WHEEL_DELTA, 180}, {100, 2 * WHEEL_DELTA, 60},  {100, 5 * WHEEL_DELTA, 0}};
    for (const Step& s : steps) {
        Platform::InjectWheel(At(s.x, 100), s.delta);
        Platform::PumpMessages();
        EXPECT_EQ(Scroll(), s.scroll) << s.delta << " at " << s.x;
    }
}

TEST_F(ClWindow, MenuChoicesRunTheirCommands) {
    std::vector<unsigned int> contacts = Populate(2);
    unsigned int bob = contacts[1];
    struct Case {
        const char* caption;
        std::vector<std::string> hostCalls;
        std::vector<std::string> managerCalls;
    } cases[] = {
        {"Rename contact", {"AskName contact contact001"}, {"RenameContact " + Hex(ClTest::kAccountA) + " " + Hex(bob) + " Robert"}},
        {"Delete contact", {}, {"DeleteContact " + Hex(ClTest::kAccountA) + " " + Hex(bob)}},
        {"Contact details", {"ShowContactDetails " + Hex(bob)}, {}},
        {"Message history", {"ShowHistory " + Hex(bob)}, {}},
        {"Send file", {"ChooseFile *.*;"}, {"SendFile " + Hex(ClTest::kAccountA) + " " + Hex(bob) + " /tmp/photo.jpg"}},
    };
    host.nameAnswer = W("Robert");
    host.fileAnswer = W("/tmp/photo.jpg");
    manager.SetAccountStatus(ClTest::kAccountA, Protocols::Online);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        ManagerCalls();
        host.chooseFromMenu = Pick(c.caption);
        OpenMenuOn(bob);
        std::vector<std::string> calls = host.Take();
        ASSERT_FALSE(calls.empty());
        calls.erase(calls.begin());
        EXPECT_EQ(calls, c.hostCalls);
        EXPECT_EQ(ManagerCalls(), c.managerCalls);
    }
}

TEST_F(ClWindow, CopyLoginPutsTheLoginOnTheClipboard) {
    std::vector<unsigned int> contacts = Populate(2);
    host.chooseFromMenu = Pick("Copy contact name");
    OpenMenuOn(contacts[0]);
    char16_t text[64] = {};
    ASSERT_GT(GetClipboardText(text, 64), 0);
    EXPECT_EQ(std::u16string(text), u"contact000");
}

TEST_F(ClWindow, GroupCommandsAskForANameAndGoToTheAccountOrTheModel) {
    for (unsigned int account : {ClTest::kAccountA})
        ManagerEvent(Protocols::ProtocolsManagerEvent::AccountAdded, account);
    unsigned int friends = NamedGroup(ClTest::kAccountA, "Friends");
    Show();
    ManagerCalls();
    host.nameAnswer = W("Mates");
    ctrl->NewGroup(ClTest::kAccountA);
    ctrl->RenameGroup(friends);
    EXPECT_THAT(host.Take(), ElementsAre("AskName group ", "AskName group Friends"));
    EXPECT_THAT(ManagerCalls(), ElementsAre("AddGroup " + Hex(ClTest::kAccountA) + " Mates",
                                            "RenameGroup " + Hex(ClTest::kAccountA) + " " + Hex(friends) + " Mates"));
    // Without an account the group is a meta group of the model.
    ctrl->NewGroup(0);
    Flush();
    bool found = false;
    for (unsigned int id = CL::FirstIdOf(CL::ItemKind::MGroup); id < CL::FirstIdOf(CL::ItemKind::MGroup) + 8; ++id)
        found = found || (model->IsMetaGroup(id) && Text(id, "CL Alias") == "Mates");
    EXPECT_TRUE(found);
    // An empty name or Cancel changes nothing.
    host.nameAnswer = CYolString();
    ctrl->NewGroup(ClTest::kAccountA);
    host.dialogsAccept = false;
    ctrl->RenameGroup(friends);
    EXPECT_THAT(ManagerCalls(), IsEmpty());
}

TEST_F(ClWindow, RenamingAMetaContactOfOneContactRenamesItAtItsAccount) {
    ManagerEvent(Protocols::ProtocolsManagerEvent::AccountAdded, ClTest::kAccountA);
    unsigned int group = NamedGroup(ClTest::kAccountA, "Friends");
    unsigned int contact = Contact(ClTest::kAccountA, group, "dave");
    Show();
    unsigned int meta = model->GetMetaContactOf(contact);
    ASSERT_NE(meta, 0u);
    ManagerCalls();
    host.nameAnswer = W("David");
    ctrl->RenameItem(meta);
    Flush();
    EXPECT_EQ(Text(meta, "CL Alias"), "David");
    EXPECT_THAT(ManagerCalls(), ElementsAre("RenameContact " + Hex(ClTest::kAccountA) + " " + Hex(contact) + " David"));
}

// Nothing that waits for the user runs with the list's lock taken: while a
// command's dialog, a plug-in entry's own dialog or the chat an activation
// opens is up, presence arriving reaches its row. Every such command, from
// every kind of row that offers it.
TEST_F(ClWindow, NothingThatWaitsForTheUserHoldsTheList) {
    std::vector<unsigned int> contacts = Populate(2);
    const unsigned int alice = contacts[0];
    const unsigned int watched = contacts[3];
    const unsigned int stranger = Contact(ClTest::kAccountA, 0, "stranger");
    Show();
    const unsigned int group = model->GetParentId(alice);
    const unsigned int meta = model->GetMetaContactOf(alice);
    const unsigned int metaGroup = model->GetParentId(meta);
    const unsigned int strangerMeta = model->GetMetaContactOf(stranger);
    ASSERT_NE(metaGroup, 0u);
    manager.SetAccountStatus(ClTest::kAccountA, Protocols::Online);
    manager.pluginMenus = true;
    manager.pluginCallback = &PluginEntryChosen;
    host.dialogsAccept = false;
    std::vector<bool> listFree;
    host.duringDialog = observer.duringActivation = pluginDialog = [&] { listFree.push_back(PresenceShows(watched)); };

    CL::CYol_CLItem* const grouped = views.grouped;
    CL::CYol_CLItem* const byMeta = views.groupedMeta;
    const struct {
        CL::CYol_CLItem* view;
        unsigned int row;
        std::string how;  // a menu entry's caption, "Enter" or "double tap"
    } cases[] = {
        {grouped, alice, "Send message"},
        {grouped, alice, "Send file"},
        {grouped, alice, "Contact details"},
        {grouped, alice, "Message history"},
        {grouped, alice, "Rename contact"},
        {grouped, alice, "plugin " + Hex(alice)},
        {grouped, alice, "Enter"},
        {grouped, alice, "double tap"},
        {grouped, stranger, "Add to contact list"},
        {grouped, group, "Create new group"},
        {grouped, group, "Rename group"},
        {grouped, group, "Add contact"},
        {grouped, ClTest::kAccountA, "Network settings"},
        {grouped, ClTest::kAccountA, "Add contact"},
        {byMeta, meta, "Move to metacontact"},
        {byMeta, meta, "Rename contact"},
        {byMeta, meta, "Contact details"},
        {byMeta, meta, "Enter"},
        {byMeta, strangerMeta, "Add to contact list"},
        {byMeta, metaGroup, "Create new group"},
        {byMeta, metaGroup, "Rename group"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how + " on " + Hex(c.row));
        ctrl->ShowView(c.view);
        Show();
        listFree.clear();
        if (c.how == "Enter" || c.how == "double tap") {
            Select(c.row);
            if (c.how == "Enter")
                Key(VK_RETURN);
            else
                SendMessage(ctrl->GetWindow(), WM_LBUTTONDBLCLK, 0, MAKELPARAM(10, 10));
        } else {
            host.chooseFromMenu = Pick(c.how);
            OpenMenuOn(c.row);
        }
        EXPECT_EQ(listFree, std::vector<bool>{true}) << "one dialog, with the list free";
        arriving.clear();
    }
}

// A command acts on the id it was chosen for, and only while that item is
// still in the list once its dialog is answered: the list goes on changing
// while the dialog is up.
TEST_F(ClWindow, AnItemRemovedWhileItsDialogIsUpIsLeftAlone) {
    std::vector<unsigned int> contacts = Populate(4);
    manager.SetAccountStatus(ClTest::kAccountA, Protocols::Online);
    host.nameAnswer = W("Robert");
    host.fileAnswer = W("/tmp/photo.jpg");
    const unsigned int work = model->GetParentId(contacts[1]);
    const struct {
        unsigned int row;
        const char* choice;
        std::function<void()> removal;
    } cases[] = {
        {contacts[0], "Rename contact", [&] { model->RemoveContact(contacts[0]); }},
        {contacts[2], "Send file", [&] { model->RemoveContact(contacts[2]); }},
        {work, "Rename group", [&] { model->RemoveGroup(work); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.choice);
        bool removed = false;
        host.duringDialog = [&] { removed = ChangeArrives(c.removal); };
        host.chooseFromMenu = Pick(c.choice);
        ManagerCalls();
        OpenMenuOn(c.row);
        EXPECT_TRUE(removed);
        EXPECT_EQ(RowOf(c.row), nullptr);
        EXPECT_THAT(ManagerCalls(), IsEmpty());
        arriving.clear();
    }
}

TEST_F(ClWindow, DialogOfAMenuChoiceKeepsTheListPaintingAndTakingKeys) {
    std::vector<unsigned int> contacts = Populate(2);
    manager.SetAccountStatus(ClTest::kAccountA, Protocols::Online);
    host.chooseFromMenu = Pick("Rename contact");
    host.nameAnswer = W("Robert");
    int painted = -1;
    host.duringDialog = [&] {
        // The dialog's loop paints the list and hands it keys.
        InvalidateRect(ctrl->GetWindow(), nullptr, false);
        Platform::InjectKey(VK_DOWN);
        Platform::PumpMessages();
        RECT update{};
        painted = GetUpdateRect(ctrl->GetWindow(), &update, false) ? 0 : 1;
    };
    OpenMenuOn(contacts[1]);
    EXPECT_EQ(painted, 1);
    EXPECT_NE(SelectedId(), contacts[1]) << "the key moved the selection during the dialog";
    EXPECT_THAT(ManagerCalls(), ElementsAre(::testing::StartsWith("RenameContact")));
}

TEST_F(ClWindow, DeletingAndMovingTellMetaItemsFromPlainOnes) {
    ManagerEvent(Protocols::ProtocolsManagerEvent::AccountAdded, ClTest::kAccountA);
    unsigned int group = NamedGroup(ClTest::kAccountA, "Friends");
    unsigned int gina = Contact(ClTest::kAccountA, group, "gina");
    unsigned int hal = Contact(ClTest::kAccountA, group, "hal");
    unsigned int metaGroup = model->AddMetaGroup(W("Close"), 0, true);
    Show();
    ASSERT_EQ(Text(metaGroup, "CL Alias"), "Close");
    unsigned int ginaMeta = model->GetMetaContactOf(gina);
    unsigned int halMeta = model->GetMetaContactOf(hal);
    ManagerCalls();

    // Moving presets the contact's meta contact; Cancel moves nothing.
    host.metaAnswer = halMeta;
    host.dialogsAccept = false;
    ctrl->MoveContact(gina);
    Flush();
    EXPECT_EQ(model->GetMetaContactOf(gina), ginaMeta);
    host.dialogsAccept = true;
    ctrl->MoveContact(gina);
    Flush();
    EXPECT_EQ(model->GetMetaContactOf(gina), halMeta);
    EXPECT_THAT(host.Take(), ElementsAre("ChooseMetaContact " + Hex(ginaMeta), "ChooseMetaContact " + Hex(ginaMeta)));

    // An account's contact and group go through the account, which tells
    // the server; the list keeps them until the account removes them.
    ctrl->DeleteContact(hal);
    ctrl->DeleteGroup(group);
    Flush();
    EXPECT_THAT(ManagerCalls(), ElementsAre("DeleteContact " + Hex(ClTest::kAccountA) + " " + Hex(hal),
                                            "DeleteGroup " + Hex(ClTest::kAccountA) + " " + Hex(group)));
    EXPECT_EQ(Text(group, "SrvLogName"), "Friends");
    // Meta items are the list's own: they go at once, and the accounts are
    // asked to delete the contacts the meta contact held.
    ctrl->DeleteContact(halMeta);
    ctrl->DeleteGroup(metaGroup);
    Flush();
    EXPECT_EQ(Text(halMeta, "CL Alias"), "") << "the meta contact is gone from the model";
    EXPECT_EQ(Text(metaGroup, "CL Alias"), "") << "the meta group is gone from the model";
    EXPECT_THAT(ManagerCalls(), ElementsAre("DeleteContact " + Hex(ClTest::kAccountA) + " " + Hex(hal),
                                            "DeleteContact " + Hex(ClTest::kAccountA) + " " + Hex(gina)));
}

// A list action that takes the chosen row's item elsewhere keeps the choice
// on it: a contact joined to another meta contact leaves the meta contact
// that was its row, and the one that took it is chosen; an item moved to
// another group is chosen in its new row. A choice the user makes meanwhile
// is left alone.
TEST_F(ClWindow, TheChoiceGoesWithAnItemThatAListActionMoves) {
    manager.SetAccountStatus(ClTest::kAccountA, Protocols::Online);
    const Small list = PopulateSmall();
    SetStatus(list.ann, 2);
    SetStatus(list.ben, 2);
    SetStatus(list.cid, 2);
    Show();
    const unsigned int annMeta = model->GetMetaContactOf(list.ann);
    const unsigned int benMeta = model->GetMetaContactOf(list.ben);
    const unsigned int cidMeta = model->GetMetaContactOf(list.cid);
    const unsigned int close = model->AddMetaGroup(W("Close"), 0, true);
    const auto choose = [&](unsigned int id) {
        CL::CYol_CLItem* row = RowOf(id);
        ASSERT_NE(row, nullptr);
        auto held = views.Lock();
        ctrl->SetSelection(row, true);
    };

    ctrl->ShowView(views.groupedMeta);
    Show();
    choose(annMeta);
    host.metaAnswer = cidMeta;
    ctrl->MoveContact(list.ann);
    Show();
    ASSERT_EQ(model->GetMetaContactOf(list.ann), cidMeta);
    EXPECT_EQ(RowOf(annMeta), nullptr);
    EXPECT_EQ(SelectedId(), cidMeta) << "the meta contact just joined";
    Advance(250);
    observer.Take();

    // The window takes the trees' changes in at its next paint.
    choose(benMeta);
    model->MoveMetaContact(benMeta, close);
    Show();
    Advance(UI_CL::kRepaintGapMs);
    EXPECT_EQ(SelectedId(), benMeta) << "its row in the meta group it was moved to";

    // Chosen by the user while the item was away, the row stays chosen.
    ctrl->ShowView(views.grouped);
    Show();
    choose(list.ben);
    FromViewsThread([&] { views.ContactRemoved(ClTest::kAccountA, list.friends, list.ben); });
    choose(list.cid);
    FromViewsThread([&] {
        Protocols::ContactStatusInfo online;
        online.status = 2;
        views.ContactAdded(ClTest::kAccountA, list.work, list.ben, online);
    });
    Show();
    Advance(UI_CL::kRepaintGapMs);
    EXPECT_EQ(SelectedId(), list.cid);
}

TEST_F(ClWindow, ChoiceOnARowRemovedWhileTheMenuWasUpIsDropped) {
    std::vector<unsigned int> contacts = Populate(2);
    unsigned int bob = contacts[1];
    auto pick = Pick("Delete contact");
    host.chooseFromMenu = [&](const CYolMenuInfo& menu) {
        // The contact goes while the user looks at its menu.
        model->RemoveContact(bob);
        Settle();
        return pick(menu);
    };
    manager.SetAccountStatus(ClTest::kAccountA, Protocols::Online);
    ManagerCalls();
    OpenMenuOn(bob);
    EXPECT_EQ(RowOf(bob), nullptr);
    EXPECT_THAT(ManagerCalls(), IsEmpty());
}

TEST_F(ClWindow, ContactOnlineAlertWaitsTwoMinutesAfterLogon) {
    std::vector<unsigned int> contacts = Populate(3);
    unsigned int offline = contacts[1];
    struct Case {
        int loggedOnSecondsAgo;  // -1: unknown
        bool alerts;
    } cases[] = {{-1, false}, {60, false}, {120, false}, {121, true}, {3600, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loggedOnSecondsAgo);
        if (c.loggedOnSecondsAgo >= 0)
            manager.SetLogonTime(ClTest::kAccountA, static_cast<unsigned int>(clock.Now() - c.loggedOnSecondsAgo));
        host.Take();
        SetStatus(offline, 2);
        Show();
        if (c.alerts)
            EXPECT_THAT(host.Take(), ElementsAre("RaiseAlert 2", "ShowStatusNotification " + Hex(offline)));
        else
            EXPECT_THAT(host.Take(), IsEmpty());
        SetStatus(offline, 0);
        Show();
    }
}

TEST_F(ClWindow, MetaContactAlertNamesItsFirstOnlineContact) {
    ManagerEvent(Protocols::ProtocolsManagerEvent::AccountAdded, ClTest::kAccountA);
    ManagerEvent(Protocols::ProtocolsManagerEvent::AccountAdded, ClTest::kAccountB);
    unsigned int groupA = NamedGroup(ClTest::kAccountA, "Friends");
    unsigned int groupB = NamedGroup(ClTest::kAccountB, "Friends");
    unsigned int first = Contact(ClTest::kAccountA, groupA, "erin");
    unsigned int second = Contact(ClTest::kAccountB, groupB, "erin2");
    Show();
    unsigned int meta = model->GetMetaContactOf(first);
    model->MoveContactToMetaContact(second, meta);
    SetStatus(second, 2);
    Show();
    manager.SetLogonTime(ClTest::kAccountB, static_cast<unsigned int>(clock.Now() - 600));
    host.Take();
    PostMessage(ctrl->GetWindow(), CL::kCLMsgContactOnline, meta, 0);
    Platform::PumpMessages();
    EXPECT_THAT(host.Take(), ElementsAre("RaiseAlert 2", "ShowStatusNotification " + Hex(second)));
}

}  // namespace
