// The tab dialog and the settings dialogs built on it: tabs and their panes,
// flashing, the strip's stylus and keys, what the strip draws, and the
// settings dialog's OK that every pane may refuse.

#include "DialogTestSupport.h"

#include "CYolWMUI_SettingsControllerDlg.h"
#include "CYolWMUI_TabPan.h"
#include "Controls/ControlButton.h"
#include "DialogResources.h"
#include "Backends/Backend.h"
#include "Shell/ShellMenuBar.h"
#include "WindowSystem/WindowFocus.h"
#include "WindowSystem/WindowInput.h"
#include "WindowSystem/WindowKeys.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <memory>
#include <string>
#include <vector>

using namespace dialog_test;
using UI::CYolWMUI_TabDlg;

namespace {

Platform::Module g_module{"tab-dialog-test"};
constexpr int kPaneTemplate = 500;
constexpr int kPlainPaneTemplate = 501;
constexpr int kFieldId = 1001;
constexpr int kButtonId = 1002;

// Registers the field-only template under kPaneTemplate, then reuses the same `t`, drops
// DS_CONTROL and appends a label and a button. kPlainPaneTemplate therefore holds the field, the
// label and the button, in that order. Both fixtures call this from SetUp.
void RegisterPaneTemplate()
{
    DialogTemplate t;
    t.style = WS_CHILD | DS_SETFONT | DS_CONTROL;
    t.cx = 100;
    t.cy = 60;
    // The edit control has WS_TABSTOP, so Tab walks and VK_DOWN off the strip land on it first.
    t.items.push_back(DialogItemTemplate{WC_EDIT, kFieldId, 4, 4, 60, 12, WS_VISIBLE | WS_TABSTOP | WS_BORDER, u"", 0});
    RegisterDialogTemplate(&g_module, kPaneTemplate, t);
    // A page made as the preferences' pages are: a plain child dialog, not
    // marked as taking part in its parent's navigation.
    t.style = WS_CHILD | DS_SETFONT;
    // The label has no WS_TABSTOP, so the Tab walk passes from the field straight to the button.
    t.items.push_back(DialogItemTemplate{WC_STATIC, 1003, 4, 20, 60, 10, WS_VISIBLE, u"Label", 0});
    t.items.push_back(DialogItemTemplate{WC_BUTTON, kButtonId, 4, 32, 40, 14, WS_VISIBLE | WS_TABSTOP, u"Add", 0});
    RegisterDialogTemplate(&g_module, kPlainPaneTemplate, t);
}

// A page with one field; its save can be refused, and then it puts the
// focus on the field as a page that checks its input does.
class FieldPane : public UI::CYolWMUI_SettingsPan {
public:
    // `log` is held by reference to the fixture's string, so the fixture must outlive every pane
    // it creates. All panes of one fixture append to the same log.
    FieldPane(std::string name, std::string& log, bool withImage = false)
        : name(std::move(name)), log(log), withImage(withImage) {}

    CYolString GetCaption() override { return CYolString::FromUtf8(name); }
    // With `withImage` the tab carries one image, index 7; the layout test counts 20 pixels of
    // image room for it.
    CYolArray<unsigned int> GetImages() override {
        CYolArray<unsigned int> images;
        if (withImage)
            images.Add(7);
        return images;
    }
    YolTabDlg::TDlgTemplate GetDlgTemplate() override { return YolTabDlg::TDlgTemplate{&g_module, kPaneTemplate}; }
    // Loading (`save` == 0) always succeeds and logs nothing, so only saves show in the log. A
    // save appends "<name> saved;" or "<name> refused;" and returns `accept`. On a refusal the
    // focus moves to the field before returning, which the settings tests check.
    int DoDataExchange(int save) override {
        if (!save)
            return 1;
        log += name + (accept ? " saved;" : " refused;");
        if (!accept)
            SetFocus(GetDlgItem(kFieldId));
        return accept;
    }

    std::string name;
    std::string& log;
    bool withImage;
    bool accept = true;
};

// A page with a field, a label and a button whose presses it counts.
class PlainPane : public UI::CYolWMUI_SettingsPan {
public:
    CYolString GetCaption() override { return CYolString(u"Plain"); }
    CYolArray<unsigned int> GetImages() override { return {}; }
    YolTabDlg::TDlgTemplate GetDlgTemplate() override { return YolTabDlg::TDlgTemplate{&g_module, kPlainPaneTemplate}; }
    // Only a BN_CLICKED from kButtonId counts. Enter on the focused button in the Tab-walk test is
    // expected to raise `presses` to 1.
    void OnCommand(unsigned short code, unsigned short id, HWND) override {
        if (id == kButtonId && code == BN_CLICKED)
            ++presses;
    }
    int presses = 0;
};

class TabDialog : public CYolWMUI_TabDlg {
public:
    // Counts every change of the current tab; the arrow-key test checks the total against its key
    // presses.
    void OnTabChanged() override { ++changes; }
    void OnTabDblClick() override { ++doubleTaps; }
    int changes = 0;
    int doubleTaps = 0;
};

class TabDlg : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        RegisterPaneTemplate();
        // The dialog is created with no tabs in every test's SetUp, so each test adds exactly the
        // tabs it needs and starts from an empty strip.
        ASSERT_TRUE(dlg.Create(UI::kCommonDialogId, UI::GetProgramInstance(), owner));
    }
    void TearDown() override {
        // Tabs are removed before the base TearDown runs, so every pane is gone by the time the
        // rest of the fixture is torn down.
        dlg.RemoveAllTabs();
        DialogTest::TearDown();
    }

    // Tab ids 10, 11, ...; captions "Tab 0", "Tab 1"...
    void AddTabs(int n, bool withImage = false) {
        for (int i = 0; i < n; ++i) {
            // Caption and id are both taken from TabCount before the tab is added. On an empty
            // dialog, AddTabs(3) gives "Tab 0".."Tab 2" with ids 10..12. Ids stay dense only if no
            // tab was removed in between, which is why tests call RemoveAllTabs before re-adding.
            auto* pane = new FieldPane("Tab " + std::to_string(dlg.TabCount()), log, withImage);
            ASSERT_TRUE(pane->Create(dlg));
            dlg.AddTab(10 + dlg.TabCount(), pane, pane->GetCaption(), pane->GetImages());
        }
    }
    // A point on the strip, `x` pixels from its left edge, on the screen.
    POINT Strip(int x) {
        // The y coordinate is the strip's vertical middle. The point is turned from client to
        // screen coordinates because injected taps take screen points.
        POINT p{dlg.StripRect().left + x, (dlg.StripRect().top + dlg.StripRect().bottom) / 2};
        ClientToScreen(dlg, &p);
        return p;
    }
    // Sums the widths of the shown tabs before `index`, giving its x offset from the strip's left
    // while scrolled. With FirstVisible 0 and widths 50 and 60, LeftOf(2) is 110. An index at or
    // before FirstVisible gives 0.
    int LeftOf(int index) {
        int x = 0;
        for (int i = dlg.FirstVisible(); i < index; ++i)
            x += dlg.GetTab(dlg.TabIdAt(i))->width;
        return x;
    }
    void Tap(POINT p) {
        // Messages are pumped so the tap is handled before the test reads any state.
        Platform::InjectTap(p);
        Platform::PumpMessages();
    }
    // The strip's pixels, left to right, that hit `what` (an arrow): the
    // first one and the count of them.
    std::pair<int, int> Find(int what) {
        // The pair {-1, 0} means the strip has no pixel of that kind. `first` is measured from the
        // strip's left edge. Callers tap at first + count/2, which is the middle when the hits
        // form one run.
        std::pair<int, int> found{-1, 0};
        const RECT strip = dlg.StripRect();
        for (int x = strip.left; x < strip.right; ++x) {
            if (dlg.HitTest(POINT{x, (strip.top + strip.bottom) / 2}) != what)
                continue;
            if (found.first < 0)
                found.first = x - strip.left;
            ++found.second;
        }
        return found;
    }
    void Key(unsigned vk) {
        Platform::InjectKey(vk);
        Platform::PumpMessages();
    }
    // Goes through the dialog-loop helper, used wherever Tab, Enter, Escape or Shift+Tab
    // navigation is being checked.
    void DialogKey(unsigned vk, bool shift = false) { ui_test::DialogLoopKey(dlg, vk, shift); }
    // KillTimer reports whether the timer existed and also stops it. A check therefore changes the
    // state, so call it only where the answer is final.
    bool FlashTimerRuns() { return KillTimer(dlg, CYolWMUI_TabDlg::kFlashTimerId); }

    std::string log;
    TabDialog dlg;
};

TEST_F(TabDlg, LaysTheStripOutAlongTheBottomUnderThePanes) {
    AddTabs(2, true);
    RECT client;
    GetClientRect(dlg, &client);
    const RECT& strip = dlg.StripRect();
    EXPECT_EQ(strip.bottom, client.bottom);
    EXPECT_GT(strip.bottom - strip.top, 10);
    // The pane area ends one pixel above the strip's top.
    EXPECT_EQ(dlg.PanRect().bottom, strip.top - 1);
    RECT pane;
    GetWindowRect(*static_cast<FieldPane*>(dlg.GetTab(10)->pan), &pane);
    EXPECT_EQ(pane.bottom - pane.top, dlg.PanRect().bottom - dlg.PanRect().top);
    // Caption, 4 pixels either side and 20 for the images.
    const int captionOnly = dlg.GetTab(10)->width - 8 - 20;
    EXPECT_GT(captionOnly, 10);
}

TEST_F(TabDlg, RemovingATabSelectsTheTabTheUserExpects) {
    struct Case {
        const char* name;
        int tabs;
        int current;
        int removed;
        int expectCurrent;  // -1: no current tab, the dialog hidden
    };
    const Case cases[] = {
        {"the only tab hides the dialog", 1, 10, 10, -1},
        {"the current last tab gives the new last", 3, 12, 12, 11},
        {"the current middle tab gives the one now at its place", 3, 11, 11, 12},
        {"a tab before the current one keeps the current tab", 3, 12, 10, 12},
        {"a tab after the current one changes nothing", 3, 10, 12, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case resets the tabs and shows the dialog again, since the first case leaves it
        // hidden.
        dlg.RemoveAllTabs();
        dlg.Show(true);
        AddTabs(c.tabs);
        dlg.SelectTab(c.current);
        dlg.RemoveTab(c.removed);
        EXPECT_FALSE(dlg.HasTab(c.removed));
        EXPECT_EQ(dlg.GetCurTabId(), c.expectCurrent);
        // Only the current tab's pane may be visible. When no tab is left, the whole dialog is
        // hidden.
        EXPECT_EQ(IsWindowVisible(dlg), c.expectCurrent != -1);
        for (int i = 0; i < dlg.TabCount(); ++i) {
            const int id = dlg.TabIdAt(i);
            EXPECT_EQ(IsWindowVisible(*static_cast<FieldPane*>(dlg.GetTab(id)->pan)), id == c.expectCurrent) << id;
        }
    }
}

TEST_F(TabDlg, OneTimerDrivesEveryFlashingTab) {
    AddTabs(3);
    dlg.SelectTab(10);
    dlg.FlashTab(11, 40);
    dlg.FlashTab(12, 41);
    dlg.FlashTab(12, 42);  // already flashing: no second count
    EXPECT_EQ(dlg.FlashingCount(), 2);
    dlg.StopFlashTab(11);
    EXPECT_EQ(dlg.FlashingCount(), 1);
    dlg.StopFlashTab(12);
    EXPECT_EQ(dlg.FlashingCount(), 0);
    EXPECT_FALSE(FlashTimerRuns()) << "stopping the last one kills the timer";

    dlg.FlashTab(11, 40);
    dlg.FlashTab(12, 41);
    // RemoveAllTabs also clears the flashing count and stops the shared timer.
    dlg.RemoveAllTabs();
    EXPECT_EQ(dlg.FlashingCount(), 0);
    EXPECT_FALSE(FlashTimerRuns());
    AddTabs(1);
    dlg.FlashTab(10, 40);
    EXPECT_TRUE(FlashTimerRuns()) << "flashing after RemoveAllTabs starts the timer again";
}

TEST_F(TabDlg, ActivationAndSelectionStopOnlyTheCurrentTabsFlashing) {
    AddTabs(3);
    dlg.SelectTab(10);
    dlg.FlashTab(10, 40);
    dlg.FlashTab(11, 41);
    // Activation stops only tab 10, the current one: its flashImage becomes -1 (not flashing),
    // while tab 11 keeps image 41.
    SendMessage(dlg, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), 0);
    EXPECT_EQ(dlg.GetTab(10)->flashImage, -1);
    EXPECT_EQ(dlg.GetTab(11)->flashImage, 41);
    // After activation tab 11 was the only tab flashing, so removing it brings the count to 0 and
    // the timer stops.
    dlg.RemoveTab(11);
    EXPECT_EQ(dlg.FlashingCount(), 0) << "a removed flashing tab stops counting";
    EXPECT_FALSE(FlashTimerRuns());
}

TEST_F(TabDlg, ASecondTapOnATabSoonAndNearIsADoubleTap) {
    AddTabs(2);
    dlg.SelectTab(10);
    // Six pixels into the second tab, counted from the strip's left edge.
    const int x = LeftOf(1) + 6;
    Tap(Strip(x));
    EXPECT_EQ(dlg.GetCurTabId(), 11) << "a tap on another tab selects it";
    // A tap 300 ms later and 5 pixels away counts as a double tap. 20 pixels or 500 ms does not,
    // so the dialog's limits lie between these values.
    clock.Advance(300);
    Tap(Strip(x + 5));
    EXPECT_EQ(dlg.doubleTaps, 1);

    // A 1000 ms gap before each try keeps earlier taps from pairing with the new ones.
    clock.Advance(1000);
    Tap(Strip(x));
    clock.Advance(300);
    Tap(Strip(x + 20));
    EXPECT_EQ(dlg.doubleTaps, 1) << "20 pixels away is not a double tap";

    clock.Advance(1000);
    Tap(Strip(x));
    clock.Advance(500);
    Tap(Strip(x));
    EXPECT_EQ(dlg.doubleTaps, 1) << "half a second later is not a double tap";
}

TEST_F(TabDlg, TapsOnTheCurrentTabFocusTheStripAndOnAnotherItsPane) {
    AddTabs(2);
    dlg.SelectTab(10);
    Tap(Strip(LeftOf(1) + 4));
    auto* second = static_cast<FieldPane*>(dlg.GetTab(11)->pan);
    EXPECT_TRUE(GetFocus() == *second || IsChild(*second, GetFocus()));
    EXPECT_FALSE(dlg.StripFocused());
    // The clock moves on so the second tap is not a double tap. Tab 11 is now current, so this tap
    // puts the focus on FocusButton, which stands for the strip having the focus.
    clock.Advance(1000);
    Tap(Strip(LeftOf(1) + 4));
    EXPECT_EQ(GetFocus(), dlg.FocusButton());
    EXPECT_TRUE(dlg.StripFocused());
}

TEST_F(TabDlg, ArrowKeysOnTheStripWrapAndKeepTheCurrentTabWhollyVisible) {
    // Forty tabs are enough to cut the strip at its right edge, so scrolling can be checked.
    AddTabs(40);
    dlg.SelectTab(10);
    ASSERT_EQ(GetFocus(), dlg.FocusButton());
    ASSERT_TRUE(dlg.CutAtRight());
    Key(VK_LEFT);
    EXPECT_EQ(dlg.GetCurTabId(), 49) << "before the first comes the last";
    Key(VK_RIGHT);
    EXPECT_EQ(dlg.GetCurTabId(), 10) << "after the last comes the first";
    EXPECT_EQ(dlg.FirstVisible(), 0);
    // Right until the current tab is the first one that does not fit left
    // of the scroll arrows.
    const int stripWidth = dlg.TabsRight() - dlg.StripRect().left;
    // Steps right while the next tab still ends within the room left of the arrows. `index` stops
    // at the last tab that fits whole with FirstVisible still 0.
    int index = 0;
    while (LeftOf(index + 1) + dlg.GetTab(dlg.TabIdAt(index + 1))->width <= stripWidth) {
        Key(VK_RIGHT);
        ++index;
    }
    EXPECT_EQ(dlg.FirstVisible(), 0);
    // The next tab would end past the arrows, so this step has to scroll the strip.
    Key(VK_RIGHT);
    EXPECT_GT(dlg.FirstVisible(), 0);
    EXPECT_LE(LeftOf(dlg.CurrentIndex()) + dlg.GetTab(dlg.GetCurTabId())->width, stripWidth);
    // Changes counted: the left key, the right key back, `index` more right keys and the final
    // right key, giving index + 3. The one extra change comes before the first key.
    EXPECT_EQ(dlg.changes, index + 4);
}

TEST_F(TabDlg, DownAndUpLeaveTheStripForTheDialogsControls) {
    AddTabs(2);
    dlg.SelectTab(11);
    const HWND field = static_cast<FieldPane*>(dlg.GetTab(11)->pan)->GetDlgItem(kFieldId);
    // Down from the strip moves the focus to the current page's first control, here its field.
    Key(VK_DOWN);
    EXPECT_EQ(GetFocus(), field);
    EXPECT_FALSE(dlg.StripFocused());
    Key(VK_RIGHT);
    EXPECT_EQ(dlg.GetCurTabId(), 11) << "arrows switch tabs only while the strip has the focus";
    SetFocus(dlg.FocusButton());
    EXPECT_TRUE(dlg.StripFocused());
    // Up also moves the focus off the strip.
    Key(VK_UP);
    EXPECT_NE(GetFocus(), dlg.FocusButton());
    EXPECT_FALSE(dlg.StripFocused());
}

// Tab and Shift+Tab go round from the strip through the shown page's
// controls, made from a template of its own, and back; Enter presses the
// page's button that has the focus, Escape on the strip cancels, and the
// arrow keys on the strip still switch tabs.
TEST_F(TabDlg, TabWalksFromTheStripThroughTheShownPageAndBack) {
    // Pages are built here from PlainPane rather than via AddTabs, so they use the plain template
    // without DS_CONTROL.
    PlainPane* pages[2];
    for (int i = 0; i < 2; ++i) {
        pages[i] = new PlainPane;
        ASSERT_TRUE(pages[i]->Create(dlg));
        dlg.AddTab(10 + i, pages[i], pages[i]->GetCaption(), pages[i]->GetImages());
    }
    dlg.SelectTab(11);
    ASSERT_EQ(GetFocus(), dlg.FocusButton());
    const HWND field = pages[1]->GetDlgItem(kFieldId), button = pages[1]->GetDlgItem(kButtonId);
    DialogKey(VK_TAB);
    EXPECT_EQ(GetFocus(), field);
    EXPECT_FALSE(dlg.StripFocused());
    DialogKey(VK_TAB);
    EXPECT_EQ(GetFocus(), button) << "the label is passed over";
    DialogKey(VK_RETURN);
    EXPECT_EQ(pages[1]->presses, 1);
    EXPECT_TRUE(IsWindowVisible(dlg)) << "Enter on a button is not the dialog's OK";
    DialogKey(VK_TAB);
    EXPECT_EQ(GetFocus(), dlg.FocusButton());
    EXPECT_TRUE(dlg.StripFocused());
    DialogKey(VK_TAB, true);
    EXPECT_EQ(GetFocus(), button);
    DialogKey(VK_TAB, true);
    EXPECT_EQ(GetFocus(), field);
    DialogKey(VK_TAB, true);
    EXPECT_EQ(GetFocus(), dlg.FocusButton());
    // Tab 11 is the last of two, so Right from the strip wraps round to tab 10.
    DialogKey(VK_RIGHT);
    EXPECT_EQ(dlg.GetCurTabId(), 10);
    DialogKey(VK_TAB);
    EXPECT_EQ(GetFocus(), pages[0]->GetDlgItem(kFieldId)) << "the page now shown";
    SetFocus(dlg.FocusButton());
    DialogKey(VK_ESCAPE);
    EXPECT_FALSE(IsWindowVisible(dlg));
}

// The arrows step to the next or previous tab, one per tap and round past
// either end, as the arrow keys do; the strip keeps the current tab whole
// in view, with as many tabs before it as fit once the last is shown.
TEST_F(TabDlg, TheScrollArrowsStepTheCurrentTabAndKeepItInView) {
    AddTabs(40);
    dlg.SelectTab(10);
    const auto forward = Find(CYolWMUI_TabDlg::kHitRightArrow);
    const auto back = Find(CYolWMUI_TabDlg::kHitLeftArrow);
    ASSERT_GT(forward.second, 0);
    ASSERT_GT(back.second, 0);
    EXPECT_LT(back.first, forward.first) << "back on the left, forward on the right";
    // Every tab pixel lies left of the back arrow, so no tab is drawn under the arrows.
    EXPECT_LE(dlg.TabsRight() - dlg.StripRect().left, back.first) << "no tab under the arrows";
    const int tabsRoom = dlg.TabsRight() - dlg.StripRect().left;
    const auto inView = [&] {
        const int cur = dlg.CurrentIndex();
        return cur >= dlg.FirstVisible() && cur < dlg.ShownEnd() &&
               LeftOf(cur) + dlg.GetTab(dlg.GetCurTabId())->width <= tabsRoom;
    };
    // Each tap hits the middle of the forward arrow, 1000 ms apart so that no two taps form a
    // double tap. After `step` taps the current index equals `step`.
    for (int step = 1; step <= 12; ++step) {
        clock.Advance(1000);
        Tap(Strip(forward.first + forward.second / 2));
        EXPECT_EQ(dlg.CurrentIndex(), step);
        EXPECT_TRUE(inView()) << step;
    }
    EXPECT_GT(dlg.FirstVisible(), 0) << "the strip followed";
    EXPECT_TRUE(dlg.StripFocused()) << "the keys go on from there";
    Key(VK_RIGHT);
    EXPECT_EQ(dlg.CurrentIndex(), 13);
    // From the first tab, the back arrow wraps round to index 39.
    dlg.SelectTab(10);
    clock.Advance(1000);
    Tap(Strip(back.first + back.second / 2));
    EXPECT_EQ(dlg.CurrentIndex(), 39) << "before the first comes the last";
    EXPECT_TRUE(inView());
    // ShownEnd is one past the last shown index, so 40 means the last tab is in view.
    EXPECT_EQ(dlg.ShownEnd(), 40);
    // No room is left for the tab before the first shown one.
    EXPECT_GT(LeftOf(40) + dlg.GetTab(dlg.TabIdAt(dlg.FirstVisible() - 1))->width, tabsRoom);
}

// The preferences' tabs in English and Russian, scrolled one by one to the
// end: the scroll arrows never lie over a tab's caption, every tab shown is
// whole beside them, and the current tab is always among the shown.
TEST_F(TabDlg, TheScrollArrowsNeverCoverATabsCaption) {
    const std::vector<std::vector<std::string>> sets = {
        {"General", "Contact list", "Message window", "History", "Anti-spam", "Hardware", "Connection", "Accounts"},
        {"Общие", "Список контактов", "Окно сообщений", "История", "Антиспам", "Оборудование", "Соединение",
         "Учётные записи"},
    };
    for (const auto& captions : sets) {
        // Each set is traced by its second caption, which tells the two languages apart.
        SCOPED_TRACE(captions[1]);
        dlg.RemoveAllTabs();
        for (const std::string& caption : captions) {
            auto* pane = new FieldPane(caption, log, true);
            ASSERT_TRUE(pane->Create(dlg));
            dlg.AddTab(10 + dlg.TabCount(), pane, pane->GetCaption(), pane->GetImages());
        }
        dlg.SelectTab(10);
        ASSERT_TRUE(dlg.CutAtRight()) << "the set is wider than the strip";
        const RECT strip = dlg.StripRect();
        // Absolute x of the back arrow; the first hit is relative to the strip's left edge.
        const int arrowsLeft = strip.left + Find(CYolWMUI_TabDlg::kHitLeftArrow).first;
        for (int step = 0; step < dlg.TabCount(); ++step) {
            SCOPED_TRACE("first shown " + std::to_string(dlg.FirstVisible()));
            EXPECT_LE(dlg.TabsRight(), arrowsLeft);
            for (int i = 0; i < dlg.TabCount(); ++i) {
                const RECT text = dlg.TabTextRect(i);
                const bool shown = i >= dlg.FirstVisible() && i < dlg.ShownEnd();
                // A tab that is not shown has an empty text rectangle.
                EXPECT_EQ(text.right > text.left, shown) << i;
                if (shown) {
                    EXPECT_LE(text.right, dlg.TabsRight()) << i;
                }
            }
            if (step == 1) {
                // A picture of the strip scrolled on, for a person to look at.
                std::filesystem::create_directories(YOL_SCREENS_DIR);
                UpdateWindow(dlg);
                EXPECT_TRUE(Platform::SaveWindowPng(dlg, (std::string(YOL_SCREENS_DIR) + "/tab-strip-" +
                                                          std::to_string(&captions - sets.data()) + ".png")
                                                             .c_str()));
            }
            // The next tab becomes current and is scrolled in whole.
            dlg.SelectTab(10 + (dlg.CurrentIndex() + 1) % dlg.TabCount());
            EXPECT_GE(dlg.CurrentIndex(), dlg.FirstVisible());
            EXPECT_LT(dlg.CurrentIndex(), dlg.ShownEnd());
        }
    }
}

TEST_F(TabDlg, DraggingAHeldTabKeepsItUnderThePen) {
    AddTabs(40);
    dlg.SelectTab(10);
    const auto forward = Find(CYolWMUI_TabDlg::kHitRightArrow);
    // The forward arrow is tapped until tab 5 is the first shown. The index bound stops the loop
    // if the strip never scrolls that far.
    while (dlg.FirstVisible() < 5 && dlg.CurrentIndex() < 39) {
        clock.Advance(1000);
        Tap(Strip(forward.first + forward.second / 2));
    }
    ASSERT_EQ(dlg.FirstVisible(), 5);
    const int current = dlg.GetCurTabId();
    // Hold tab 5 at its middle and pull it right past two tabs.
    const int width = dlg.GetTab(15)->width;
    // After scrolling back two tabs, tab 5 starts at w13 + w14, so its middle lies at `pull`. The
    // pen moves from w15/2 to pull + 1, a shift of w13 + w14 + 1, which keeps the held tab under
    // it.
    const int pull = dlg.GetTab(14)->width + dlg.GetTab(13)->width + width / 2;
    clock.Advance(1000);
    Platform::InjectPenDown(Strip(width / 2));
    Platform::InjectPenMove(Strip(pull + 1));
    Platform::InjectPenUp(Strip(pull + 1));
    Platform::PumpMessages();
    EXPECT_EQ(dlg.FirstVisible(), 3);
    // HitTest returns the tab's index, here 5, at the point where the pen let go.
    EXPECT_EQ(dlg.HitTest(POINT{dlg.StripRect().left + pull, dlg.StripRect().top + 2}), 5);
    EXPECT_EQ(dlg.GetCurTabId(), current) << "a drag selects nothing";
}

TEST_F(TabDlg, TheStripShowsTheCurrentTabOpenAndTheFlashImageEveryOtherHalfSecond) {
    AddTabs(2, true);
    dlg.SelectTab(10);
    dlg.FlashTab(11, 40);
    const int y = (dlg.StripRect().top + dlg.StripRect().bottom) / 2;
    // Strip left plus 4 pixels of padding plus 8 pixels lands inside the tab's image.
    const int image0 = dlg.StripRect().left + 4 + 8;
    const int image1 = LeftOf(1) + 4 + 8;
    // Into an odd half second.
    clock.Advance(500 - clock.TickCount64() % 500);
    if (clock.TickCount64() / 500 % 2 == 0)
        clock.Advance(500);
    // The strip is painted now, so the pixels read below match the clock just set.
    dlg.RedrawNow(0);
    const COLORREF back = PixelOf(dlg, dlg.StripRect().left + 2, y);
    EXPECT_NE(back, GetSysColor(COLOR_BTNFACE)) << "the current tab has the pane's background";
    EXPECT_EQ(PixelOf(dlg, LeftOf(1) + 2, y), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(PixelOf(dlg, image0, y), menu_test::ImageColour(7));
    EXPECT_EQ(PixelOf(dlg, image1, y), menu_test::ImageColour(40));
    // The next half second is even: the flashing tab shows the button face, while tab 10's own
    // image stays.
    clock.Advance(500);
    dlg.RedrawNow(0);
    EXPECT_EQ(PixelOf(dlg, image1, y), GetSysColor(COLOR_BTNFACE)) << "the flash is off";
    EXPECT_EQ(PixelOf(dlg, image0, y), menu_test::ImageColour(7));
}

// A settings dialog with the test's panes.
class Settings : public UI::CYolWMUI_SettingsControllerDlg {
public:
    // Panes are added in list order, and `first` picks the tab to open. Tab ids follow each pane's
    // position in `panes`.
    void GetPans(YolTabDlg::CDlgInfo& info) override {
        for (FieldPane* pane : panes)
            info.Add(pane);
        info.first = first;
    }
    std::vector<FieldPane*> panes;
    int first = 0;
};

class SettingsDlg : public DialogTest {
protected:
    // No dialog is created here; each test runs its own through Scripted.
    void SetUp() override {
        DialogTest::SetUp();
        RegisterPaneTemplate();
    }
    std::string log;
};

TEST_F(SettingsDlg, WithoutPanesItClosesAtOnceAsCancelled) {
    Scripted<Settings> dlg;
    bool ran = false;
    dlg.script = [&](auto&) { ran = true; };
    // With no panes, Run returns 2, the cancel result, and the script never runs.
    EXPECT_EQ(dlg.Run(owner), 2);
    EXPECT_FALSE(ran);
}

TEST_F(SettingsDlg, OpensOnTheAskedPaneWithOkAndCancelKeys) {
    Scripted<Settings> dlg;
    dlg.panes = {new FieldPane("General", log), new FieldPane("Server", log, true)};
    dlg.first = 1;
    dlg.script = [&](Settings& d) {
        EXPECT_EQ(d.TabCount(), 2);
        EXPECT_EQ(d.GetCurTabId(), 1);
        EXPECT_EQ(d.GetTab(0)->caption, u"General");
        EXPECT_EQ(d.GetTab(1)->images.Count(), 1);
        EXPECT_EQ(Platform::MenuBarButtonText(d.Menu(), 0), u"OK");
        EXPECT_EQ(Platform::MenuBarButtonText(d.Menu(), 1), u"Cancel");
        // F2 presses the menu bar's second button, Cancel, so no pane is asked to save.
        Platform::InjectKey(VK_F2);
    };
    EXPECT_EQ(dlg.Run(owner), 2);
    EXPECT_EQ(log, "") << "cancel saves nothing";
}

TEST_F(SettingsDlg, APaneThatRefusesKeepsTheDialogOpenOnItsField) {
    Scripted<Settings> dlg;
    auto* general = new FieldPane("General", log);
    auto* server = new FieldPane("Server", log);
    server->accept = false;
    dlg.panes = {general, server};
    menu_test::Script steps;
    dlg.script = [&](Settings& d) {
        // F1 presses OK: General saves, Server refuses, and the dialog stays open. The queued step
        // checks the state once the key has been handled, then presses OK again with Server
        // accepting.
        Platform::InjectKey(VK_F1);
        steps.Then([&] {
            EXPECT_TRUE(IsWindow(d));
            EXPECT_EQ(log, "General saved;Server refused;");
            EXPECT_EQ(d.GetCurTabId(), 1) << "the refusing pane is shown";
            EXPECT_TRUE(IsWindowVisible(*server));
            EXPECT_EQ(GetFocus(), server->GetDlgItem(kFieldId));
            log.clear();
            server->accept = true;
            Platform::InjectKey(VK_F1);
        });
    };
    // The second OK succeeds, so Run returns 1. Pending() == 0 confirms the queued step ran.
    EXPECT_EQ(dlg.Run(owner), 1);
    EXPECT_EQ(steps.Pending(), 0u);
    EXPECT_EQ(log, "General saved;Server saved;");
}

TEST_F(SettingsDlg, APaneWithoutItsPageIsDroppedNotShown) {
    class Broken : public FieldPane {
    public:
        using FieldPane::FieldPane;
        // Template id 4242 is not registered by this file, so this pane's page cannot be created.
        YolTabDlg::TDlgTemplate GetDlgTemplate() override { return YolTabDlg::TDlgTemplate{&g_module, 4242}; }
    };
    Scripted<Settings> dlg;
    dlg.panes = {new Broken("Broken", log), new FieldPane("General", log)};
    dlg.first = 7;  // no such pane: the first one shown opens
    dlg.script = [&](Settings& d) {
        EXPECT_EQ(d.TabCount(), 1);
        // The only tab left keeps id 1, its position in `panes`, not its position among the tabs
        // shown.
        EXPECT_EQ(d.GetCurTabId(), 1);
        // The script ends the dialog with 2 itself, since this test presses neither soft key.
        d.EndDialog(2);
    };
    EXPECT_EQ(dlg.Run(owner), 2);
}

} // namespace
