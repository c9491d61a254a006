// The pop-up menu window run for real on the headless screen: keys, stylus,
// sub-menus, scrolling and what it draws. The screen is 96 dpi, so logical
// and device pixels are the same, and every menu opens at the top-left
// corner: entry i of the first column covers y 1 + 17 i to 17 + 17 i.

#include "MenuTestSupport.h"

#include "CYolPath.h"
#include "CYolWMUI_StoreSkin.h"
#include "ControlTestSupport.h"
#include "TestSupport.h"

#include "Shell/Shell.h"
#include "Shell/ShellScreen.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace menu_test;
using Menu = UI::CYolWMUI_Menu;

namespace {

// 0 Alpha, 1 Beta (inactive), 2 Gamma, 3 More > {Inner, Deep}, 4 Omega.
CYolMenuInfo Sample() {
    CYolMenuInfo sub(Text(""), YolMenuContext(200));
    sub.Add(Entry("Inner", 5));
    sub.Add(Entry("Deep", 6));
    CYolMenuInfo menu(Text(""), YolMenuContext(100));
    menu.Add(Entry("Alpha", 1));
    menu.Add(Entry("Beta", 2, CYolMenuItemInfo::Inactive));
    menu.Add(Entry("Gamma", 3));
    menu.Add(CYolMenuItemInfo(-1, Text("More"), sub));
    menu.Add(Entry("Omega", 7));
    return menu;
}

// n entries of only an image, command id and context their index.
CYolMenuInfo Grid(int n) {
    CYolMenuInfo menu;
    for (int i = 0; i < n; ++i)
        menu.Add(Entry("", i, CYolMenuItemInfo::Item, 3));
    return menu;
}

POINT Row(int i, int x = 5) {
    return POINT{x, 1 + 17 * i + 8};
}

const std::string kNothing = "{0, -1, 0, 0}";

class MenuWindow : public ui_test::ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        Platform::SetScreen(480, 640, 96, 96);
        UI::SetShellSkin(&skin);
    }
    void TearDown() override {
        UI::SetShellSkin(nullptr);
        ControlTest::TearDown();
    }

    std::string Show(const CYolMenuInfo& menu, RECT bounds = RECT{0, 0, 480, 640}, bool fullScreen = false) {
        Result result;
        Menu::Popup(result, menu, bounds, POINT{0, 0}, Menu::ETopLeft, parent, fullScreen, false);
        return Describe(result);
    }

    // The menu window that has the focus: the innermost one open.
    static HWND Open() { return GetFocus(); }
    // How many menu windows there are, sub-menus included.
    int OpenMenus() const {
        int n = 0;
        char16_t kind[64] = {};
        for (HWND h = GetWindow(parent, GW_HWNDFIRST); h != nullptr; h = GetWindow(h, GW_HWNDNEXT))
            n += GetClassName(h, kind, 64) != 0 && std::u16string(kind) == Menu::kClassName ? 1 : 0;
        return n;
    }
    // Ends the loops of the menus still open, waking them to see it.
    static void DestroyMenus() {
        while (const HWND menu = FindWindow(Menu::kClassName, nullptr))
            DestroyWindow(menu);
        PostMessage(nullptr, WM_NULL, 0, 0);
    }
    static RECT WindowRect(HWND hwnd) {
        RECT r{0, 0, 0, 0};
        GetWindowRect(hwnd, &r);
        return r;
    }

    SolidSkin skin;
    Script script;
};

struct Step {
    unsigned key;
    unsigned waitMs;
    bool upOnly = false;
};
Step K(unsigned key) {
    return Step{key, 0};
}
Step Wait(unsigned ms) {
    return Step{0, ms};
}
// A key that went down before the menu opened and comes up in it.
Step Up(unsigned key) {
    return Step{key, 0, true};
}

TEST_F(MenuWindow, KeysMoveOpenAndChoose) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::string result;
    };
    const Case cases[] = {
        {"down then enter", {K(VK_DOWN), K(VK_RETURN)}, "{0, 1, 1, 100}"},
        {"up from nothing goes to the last", {K(VK_UP), K(VK_RETURN)}, "{0, 7, 7, 100}"},
        {"down wraps to the first", {K(VK_UP), K(VK_DOWN), K(VK_RETURN)}, "{0, 1, 1, 100}"},
        {"enter on an inactive entry does nothing",
         {K(VK_DOWN), K(VK_DOWN), K(VK_RETURN), K(VK_DOWN), K(VK_RETURN)},
         "{0, 3, 3, 100}"},
        {"enter with no current entry does nothing", {K(VK_RETURN), K(VK_DOWN), K(VK_RETURN)}, "{0, 1, 1, 100}"},
        {"right opens the sub-menu on its first entry", {K(VK_UP), K(VK_UP), K(VK_RIGHT), K(VK_RETURN)},
         "{0, 5, 5, 200}"},
        {"enter opens the sub-menu on its first entry", {K(VK_UP), K(VK_UP), K(VK_RETURN), K(VK_DOWN), K(VK_RETURN)},
         "{0, 6, 6, 200}"},
        {"left in a sub-menu goes back to its parent",
         {K(VK_UP), K(VK_UP), K(VK_RIGHT), K(VK_LEFT), K(VK_DOWN), K(VK_RETURN)},
         "{0, 7, 7, 100}"},
        {"left in the first column closes", {K(VK_DOWN), K(VK_LEFT)}, kNothing},
        {"the soft key that opened it, released at once, is ignored", {Up(VK_F1), K(VK_DOWN), K(VK_RETURN)},
         "{0, 1, 1, 100}"},
        {"escape pressed at once closes", {K(VK_ESCAPE), K(VK_DOWN), K(VK_RETURN)}, kNothing},
        {"the back key closes", {K(VK_BACK)}, kNothing},
        {"a soft key pressed in the menu closes", {K(VK_F1)}, kNothing},
        {"escape released late closes", {Up(VK_ESCAPE), Wait(501), Up(VK_ESCAPE)}, kNothing},
        {"escape later closes", {K(VK_DOWN), Wait(501), K(VK_ESCAPE)}, kNothing},
        {"the right soft key later closes", {Wait(501), K(VK_F2)}, kNothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Platform::ResetInput();
        for (const Step& step : c.steps) {
            if (step.upOnly)
                Platform::InjectKeyUp(step.key);
            else if (step.key != 0)
                Platform::InjectKey(step.key);
            else
                script.Then([this, ms = step.waitMs] { clock.Advance(ms); });
        }
        EXPECT_EQ(Show(Sample()), c.result);
        EXPECT_EQ(script.Pending(), 0u);
    }
}

// The texts a new user found cut, in a menu at the handheld's density: a
// picture for a person to look at, and the window inside the screen.
TEST_F(MenuWindow, LongTextsShowWholeOrWithAnEllipsis) {
    Platform::SetScreen(480, 640, 192, 192);
    CYolMenuInfo sub;
    sub.Add(Entry("x", 9));
    CYolMenuInfo menu;
    menu.title = menu_test::Text("Status of carol@example.org");
    menu.Add(Entry("Message history", 1, CYolMenuItemInfo::Item, 3));
    menu.Add(Entry("Список контактов", 2, CYolMenuItemInfo::Item, 4));
    menu.Add(CYolMenuItemInfo(5, menu_test::Text("Move to metacontact"), sub));
    menu.Add(Entry("Yandex Online", 3, CYolMenuItemInfo::Item, 6));
    menu.Add(Entry("carol@example.org, a name far too long for any handheld screen", 4, CYolMenuItemInfo::Item, 7));
    RECT shown{0, 0, 0, 0};
    std::filesystem::create_directories(YOL_SCREENS_DIR);
    const std::string picture = std::string(YOL_SCREENS_DIR) + "/menu-long-texts.png";
    script.Then([&] {
        shown = WindowRect(Open());
        UpdateWindow(Open());
        EXPECT_TRUE(Platform::SaveWindowPng(Open(), picture.c_str()));
        clock.Advance(501);
    });
    Platform::InjectKey(VK_ESCAPE);
    EXPECT_EQ(Show(menu), kNothing);
    EXPECT_EQ(shown.left, 0);
    EXPECT_EQ(shown.right, 480);
    EXPECT_TRUE(std::filesystem::exists(picture));
}

// The extended-status picker is a menu of pictures only, opened from the
// status bar's icon: Escape, the back key and a tap outside close it at
// once, like any other menu.
TEST_F(MenuWindow, ThePictureOnlyPickerClosesLikeEveryMenu) {
    CYolMenuInfo picker;
    for (int id = 0; id < 24; ++id)
        picker.Add(CYolMenuItemInfo(CYolMenuItemInfo::Item, 100 + id, menu_test::Text(""), id, nullptr, nullptr, id == 3));
    struct Case {
        const char* name;
        std::function<void()> input;
    };
    const Case cases[] = {
        {"escape", [] { Platform::InjectKey(VK_ESCAPE); }},
        {"the back key", [] { Platform::InjectKey(VK_BACK); }},
        {"a tap outside", [] { Platform::InjectTap(POINT{470, 20}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Platform::ResetInput();
        c.input();
        // Were it still open, these would choose the first picture.
        Platform::InjectKey(VK_DOWN);
        Platform::InjectKey(VK_RETURN);
        Result result;
        Menu::Popup(result, picker, RECT{0, 0, 480, 560}, POINT{20, 540}, Menu::EBottomLeft, parent, false, false);
        EXPECT_EQ(Describe(result), kNothing);
    }
}

TEST_F(MenuWindow, KeysWalkTheColumns) {
    // Five entries in three rows: 0 1 2 in the first column, 3 4 in the second.
    const RECT bounds{0, 0, 480, 2 + 3 * 17};
    struct Case {
        std::vector<unsigned> keys;
        std::string result;
    };
    const Case cases[] = {
        {{VK_DOWN, VK_RIGHT}, "{0, 3, 3, 0}"},
        // In the last column Right goes to the last entry, then to the first.
        {{VK_DOWN, VK_RIGHT, VK_RIGHT}, "{0, 4, 4, 0}"},
        {{VK_DOWN, VK_RIGHT, VK_RIGHT, VK_RIGHT}, "{0, 0, 0, 0}"},
        // Right stops at the last entry; Left goes one column back.
        {{VK_DOWN, VK_DOWN, VK_DOWN, VK_RIGHT}, "{0, 4, 4, 0}"},
        {{VK_DOWN, VK_DOWN, VK_RIGHT, VK_LEFT}, "{0, 1, 1, 0}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        Platform::ResetInput();
        for (unsigned key : c.keys)
            Platform::InjectKey(key);
        Platform::InjectKey(VK_RETURN);
        EXPECT_EQ(Show(Grid(5), bounds), c.result);
    }
}

TEST_F(MenuWindow, StylusTapsChooseOpenAndClose) {
    struct Case {
        const char* name;
        std::function<void()> input;
        std::string result;
    };
    const Case cases[] = {
        {"a tap chooses", [] { Platform::InjectTap(Row(2)); }, "{0, 3, 3, 100}"},
        {"a tap on an inactive entry does nothing",
         [] {
             Platform::InjectTap(Row(1));
             Platform::InjectTap(Row(0));
         },
         "{0, 1, 1, 100}"},
        {"a tap outside closes", [] { Platform::InjectTap(POINT{400, 400}); }, kNothing},
        // A long press opens a menu while the pen is down; lifted over the
        // entry the menu put under it, the pen chooses nothing.
        {"the pen that was down before the menu opened chooses nothing",
         [] {
             Platform::InjectPenDown(Row(2));
             Platform::PumpMessages();
             Platform::InjectPenUp(Row(2));
             Platform::InjectKey(VK_DOWN);
             Platform::InjectKey(VK_RETURN);
         },
         "{0, 1, 1, 100}"},
        {"a drag over entries chooses where the pen is lifted",
         [] {
             Platform::InjectPenDown(Row(0));
             Platform::InjectPenMove(Row(1));
             Platform::InjectPenUp(Row(2));
         },
         "{0, 3, 3, 100}"},
        {"a pen that moved sideways is no tap",
         [] {
             Platform::InjectPenDown(Row(0, 3));
             Platform::InjectPenUp(Row(0, 14));
             Platform::InjectTap(Row(4));
         },
         "{0, 7, 7, 100}"},
        {"a pen held for half a second is no tap",
         [this] {
             Platform::InjectPenDown(Row(0));
             script.Then([this] { clock.Advance(500); });
             Platform::InjectPenUp(Row(0));
             // Still open, with the pressed entry current.
             Platform::InjectKey(VK_DOWN);
             Platform::InjectKey(VK_DOWN);
             Platform::InjectKey(VK_RETURN);
         },
         "{0, 3, 3, 100}"},
        {"a tap on a sub-menu entry opens it",
         [this] {
             Platform::InjectTap(Row(3));
             script.Then([] {
                 const RECT sub = WindowRect(Open());
                 Platform::InjectTap(POINT{sub.left + 5, sub.top + Row(1).y});
             });
         },
         "{0, 6, 6, 200}"},
        {"a tap outside a sub-menu is the parent's tap",
         [this] {
             Platform::InjectTap(Row(3));
             script.Then([] { Platform::InjectTap(Row(4)); });
         },
         "{0, 7, 7, 100}"},
        {"a tap outside every menu closes them all",
         [this] {
             Platform::InjectKey(VK_UP);
             Platform::InjectKey(VK_UP);
             Platform::InjectKey(VK_RIGHT);
             script.Then([] { Platform::InjectTap(POINT{400, 600}); });
         },
         kNothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Platform::ResetInput();
        c.input();
        EXPECT_EQ(Show(Sample()), c.result);
        EXPECT_EQ(script.Pending(), 0u);
    }
}

TEST_F(MenuWindow, ColumnsWiderThanTheWindowScroll) {
    // 40 cells of 16 in 14 columns of 3 rows: 239 wide in a window of 100.
    const RECT bounds{0, 0, 100, 2 + 3 * 17};
    struct Case {
        const char* name;
        std::function<void()> input;
        std::string result;
    };
    const Case cases[] = {
        // Column 5 moved under x 10 by a drag of 80 to the left.
        {"a drag scrolls by its length",
         [] {
             Platform::InjectPenDown(POINT{90, 9});
             Platform::InjectPenMove(POINT{50, 9});
             Platform::InjectPenUp(POINT{10, 9});
             Platform::InjectTap(POINT{10, 9});
         },
         "{0, 15, 15, 0}"},
        {"a drag stops with the last column at the right edge",
         [] {
             Platform::InjectPenDown(POINT{90, 9});
             Platform::InjectPenUp(POINT{-400, 9});
             Platform::InjectTap(POINT{95, 9});
         },
         "{0, 39, 39, 0}"},
        {"a drag the other way stops at the first column",
         [] {
             Platform::InjectPenDown(POINT{10, 9});
             Platform::InjectPenUp(POINT{90, 9});
             Platform::InjectTap(POINT{10, 9});
         },
         "{0, 0, 0, 0}"},
        // Keys bring the current column into view.
        {"the keys scroll to the current column",
         [] {
             Platform::InjectKey(VK_DOWN);
             for (int i = 0; i < 13; ++i)
                 Platform::InjectKey(VK_RIGHT);
             Platform::InjectTap(POINT{95, 9});
         },
         "{0, 39, 39, 0}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Platform::ResetInput();
        c.input();
        EXPECT_EQ(Show(Grid(40), bounds), c.result);
    }
}

TEST_F(MenuWindow, EmptyMenusAreNotShownAndSeparatorsAloneChooseNothing) {
    EXPECT_EQ(Show(CYolMenuInfo()), kNothing);
    EXPECT_EQ(FindWindow(Menu::kClassName, nullptr), nullptr);

    CYolMenuInfo separators;
    separators.Add(CYolMenuItemInfo(CYolMenuItemInfo::Separator));
    separators.Add(CYolMenuItemInfo(CYolMenuItemInfo::Separator));
    Platform::ResetInput();
    for (unsigned key : {VK_DOWN, VK_UP, VK_RIGHT, VK_RETURN})
        Platform::InjectKey(key);
    script.Then([this] {
        char16_t name[32] = {};
        GetClassName(Open(), name, 32);
        EXPECT_EQ(std::u16string(name), u"YOLMENUWNDCLASS");
        clock.Advance(501);
    });
    Platform::InjectKey(VK_ESCAPE);
    EXPECT_EQ(Show(separators), kNothing);
}

TEST_F(MenuWindow, AFullScreenMenuHidesTheTaskBarWhileItIsActive) {
    script.Then([this] {
        EXPECT_EQ(Platform::GetFullScreenState(Open()), 0x22u);
        clock.Advance(501);
    });
    Platform::InjectKey(VK_ESCAPE);
    EXPECT_EQ(Show(Sample(), RECT{0, 0, 480, 640}, true), kNothing);
}

TEST_F(MenuWindow, AQuitEndsTheMenuAndStillReachesTheOuterLoop) {
    Platform::InjectKey(VK_DOWN);
    script.Then([] { PostQuitMessage(3); });
    EXPECT_EQ(Show(Sample()), kNothing);
    EXPECT_EQ(FindWindow(Menu::kClassName, nullptr), nullptr);
    MSG msg;
    ASSERT_EQ(GetMessage(&msg, nullptr, 0, 0), 0);
    EXPECT_EQ(msg.wParam, 3u);
}

// A menu runs only while it is in front with the pen. The main menu was left
// running behind the chat that a bubble's "Open" brought over it, came back
// in front when the chat was minimized, and the main menu opened again over
// it took the pen: a tap outside closed the new one alone and the next tap
// reached the list under the old one. Whatever comes over a menu, and
// whatever menu opens over it, it closes, sub-menus and all; the tap
// outside the menu left open closes it and reaches nothing under it.
TEST_F(MenuWindow, AMenuLeftBehindAnotherWindowOrMenuCloses) {
    constexpr WPARAM kOpenAgain = 1;
    struct Case {
        const char* name;
        bool subMenuOpen;
        bool windowComesOver;
        bool menuOpensOver;
    };
    const Case cases[] = {
        {"a window comes over it, then goes", false, true, false},
        {"a window comes over its sub-menu", true, true, false},
        {"another menu opens over it", false, false, true},
        {"another menu opens over its sub-menu", true, false, true},
        {"a window comes and goes, then another menu opens", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Platform::ResetInput();
        rec.log.clear();
        ui_test::Recorder chatRec;
        HWND chat = nullptr;
        int leftOpen = -1;
        std::string second = "not shown";
        rec.handler = [&](HWND, UINT msg, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
            if (msg != WM_COMMAND || wParam != kOpenAgain)
                return std::nullopt;
            // The tap outside comes to the menu opened now.
            Platform::InjectTap(POINT{400, 300});
            second = Show(Sample());
            leftOpen = OpenMenus();
            DestroyMenus();
            return 0;
        };
        if (c.subMenuOpen) {
            Platform::InjectKey(VK_UP);
            Platform::InjectKey(VK_UP);
            Platform::InjectKey(VK_RIGHT);
        }
        script.Then([&] {
            if (c.windowComesOver) {
                chat = Make(chatRec, WS_POPUP | WS_VISIBLE, RECT{0, 0, 480, 600});
                SetActiveWindow(chat);
                ShowWindow(chat, SW_HIDE);
            }
            if (c.menuOpensOver) {
                // As the soft key's command reaches the owner, which opens
                // its menu there.
                PostMessage(parent, WM_COMMAND, kOpenAgain, 0);
                return;
            }
            leftOpen = OpenMenus();
            DestroyMenus();
        });
        EXPECT_EQ(Show(Sample()), kNothing);
        // The command may come after the first menu closed.
        Platform::PumpMessages();
        EXPECT_EQ(script.Pending(), 0u);
        EXPECT_EQ(leftOpen, 0) << "menus left open";
        if (c.menuOpensOver) {
            EXPECT_EQ(second, kNothing);
        }
        EXPECT_EQ(rec.Count(WM_LBUTTONDOWN, parent), 0) << "the tap outside reached the window under the menu";
        rec.handler = nullptr;
        if (chat != nullptr)
            DestroyWindow(chat);
    }
}

// A turn of the screen closes every open menu, sub-menus too, both ways: laid
// out for the screen as it was, their lower or right entries would lie off
// the turned one.
TEST_F(MenuWindow, ATurnOfTheScreenClosesEveryMenu) {
    struct Case {
        const char* name;
        int width, height;
    };
    const Case cases[] = {{"portrait to landscape", 480, 640}, {"landscape to portrait", 640, 480}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Platform::SetScreen(c.width, c.height, 96, 96);
        Platform::ResetInput();
        int openBefore = 0;
        int leftOpen = -1;
        Platform::InjectKey(VK_UP);
        Platform::InjectKey(VK_UP);
        Platform::InjectKey(VK_RIGHT);
        script.Then([&] {
            openBefore = OpenMenus();
            Platform::SetScreen(c.height, c.width, 96, 96);
            leftOpen = OpenMenus();
            DestroyMenus();
        });
        EXPECT_EQ(Show(Sample(), RECT{0, 0, c.width, c.height}), kNothing);
        EXPECT_EQ(script.Pending(), 0u);
        EXPECT_EQ(openBefore, 2) << "the menu and its sub-menu were open";
        EXPECT_EQ(leftOpen, 0) << "menus left open across the turn";
    }
}

// A sub-menu opened by a key starts on its first entry that can be chosen:
// inactive ones before it are passed over.
TEST_F(MenuWindow, ASubMenuOpenedByAKeyStartsOnItsFirstUsableEntry) {
    CYolMenuInfo sub(menu_test::Text(""), YolMenuContext(200));
    sub.Add(Entry("Title", 4, CYolMenuItemInfo::Inactive));
    sub.Add(Entry("Inner", 5));
    CYolMenuInfo menu(menu_test::Text(""), YolMenuContext(100));
    menu.Add(CYolMenuItemInfo(-1, menu_test::Text("More"), sub));
    Platform::InjectKey(VK_DOWN);
    Platform::InjectKey(VK_RIGHT);
    Platform::InjectKey(VK_RETURN);
    EXPECT_EQ(Show(menu), "{0, 5, 5, 200}");
}

// Where a sub-menu opens: beside its parent, on the right where it fits,
// else on the left, else moved in from the side with more room; its top
// level with its entry unless that runs past the bottom. Whole every time.
TEST_F(MenuWindow, SubMenusOpenBesideTheirParentAndWhole) {
    struct Shown {
        RECT parent{0, 0, 0, 0};
        RECT sub{0, 0, 0, 0};
        int entryTop = 0;
    };
    // Opens "More" (the fourth entry of Sample()) by key in a menu whose
    // top-left corner is at `anchor`.
    const auto open = [this](RECT bounds, POINT anchor) {
        Shown shown;
        Platform::ResetInput();
        Platform::InjectKey(VK_UP);
        Platform::InjectKey(VK_UP);
        script.Then([&shown] {
            shown.parent = WindowRect(Open());
            POINT at{0, 1 + 17 * 3};
            ClientToScreen(Open(), &at);
            shown.entryTop = at.y;
        });
        Platform::InjectKey(VK_RIGHT);
        script.Then([this, &shown] {
            shown.sub = WindowRect(Open());
            clock.Advance(501);
            Platform::InjectKey(VK_ESCAPE);
            Platform::InjectKey(VK_ESCAPE);
        });
        Result result;
        Menu::Popup(result, Sample(), bounds, anchor, Menu::ETopLeft, parent, false, false);
        EXPECT_EQ(script.Pending(), 0u);
        return shown;
    };
    const Shown first = open(RECT{0, 0, 480, 640}, POINT{0, 0});
    const int p = first.parent.right - first.parent.left;
    const int w = first.sub.right - first.sub.left;
    ASSERT_GT(p, 0);
    ASSERT_GT(w, 4);

    enum Side { Right, Left, AtBoundsRight, AtBoundsLeft };
    struct Case {
        const char* name;
        RECT bounds;
        POINT anchor;
        Side side;
        bool levelWithEntry;
    };
    // Too narrow for the sub-menu on either side: w - 2 pixels to share.
    const RECT narrow{10, 0, 10 + p + w - 2, 640};
    const Case cases[] = {
        {"room on the right", RECT{0, 0, 480, 640}, POINT{0, 0}, Right, true},
        {"room only on the left", RECT{0, 0, 480, 640}, POINT{480 - p, 100}, Left, true},
        {"more room on the right", narrow, POINT{narrow.left + 2, 0}, AtBoundsRight, true},
        {"more room on the left", narrow, POINT{narrow.left + w - 4, 0}, AtBoundsLeft, true},
        {"near the bottom", RECT{0, 0, 480, 640}, POINT{0, 640 - (1 + 5 * 17)}, Right, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Shown shown = open(c.bounds, c.anchor);
        EXPECT_EQ(shown.sub.right - shown.sub.left, w) << "no entry cut";
        EXPECT_EQ(shown.sub.bottom - shown.sub.top, 1 + 2 * 17) << "no entry cut";
        EXPECT_GE(shown.sub.left, c.bounds.left);
        EXPECT_LE(shown.sub.right, c.bounds.right);
        switch (c.side) {
        case Right:
            EXPECT_EQ(shown.sub.left, shown.parent.right);
            break;
        case Left:
            EXPECT_EQ(shown.sub.right, shown.parent.left);
            break;
        case AtBoundsRight:
            EXPECT_EQ(shown.sub.right, c.bounds.right);
            break;
        case AtBoundsLeft:
            EXPECT_EQ(shown.sub.left, c.bounds.left);
            break;
        }
        if (c.levelWithEntry)
            EXPECT_EQ(shown.sub.top, shown.entryTop);
        else
            EXPECT_EQ(shown.sub.bottom, c.bounds.bottom);
    }
}

TEST_F(MenuWindow, CornerPopupsPutTheMenuInTheWindowsCorner) {
    ui_test::Recorder frame;
    const HWND window = Make(frame, WS_POPUP | WS_VISIBLE, RECT{40, 100, 440, 500});
    RECT shown{0, 0, 0, 0};
    const auto record = [&] {
        shown = WindowRect(Open());
        UpdateWindow(Open());
        clock.Advance(501);
        Platform::InjectKey(VK_ESCAPE);
    };
    Result result;
    script.Then(record);
    Menu::PopupAtRightBottom(result, Sample(), window, false);
    EXPECT_EQ(shown.right, 440);
    EXPECT_EQ(shown.bottom, 500);
    EXPECT_EQ(Describe(result), kNothing);

    script.Then(record);
    Menu::PopupAtLeftBottom(result, Sample(), window, false);
    EXPECT_EQ(shown.left, 40);
    EXPECT_EQ(shown.bottom, 500);
    EXPECT_EQ(shown.bottom - shown.top, 1 + 5 * 17);
}

// Pixels of the rows: the frame fill sits at the right end of each cell,
// away from the captions, which are short beside the long last entry.
class MenuPixels : public MenuWindow {
protected:
    static CYolMenuInfo Rows() {
        CYolMenuInfo menu;
        menu.Add(Entry("Mk", 1, CYolMenuItemInfo::Item, -1, true));
        menu.Add(CYolMenuItemInfo(CYolMenuItemInfo::Separator));
        menu.Add(Entry("In", 2, CYolMenuItemInfo::Inactive));
        menu.Add(Entry("Cur", 3, CYolMenuItemInfo::Item, 9));
        menu.Add(Entry("A much longer caption", 4));
        return menu;
    }
    // Whether the colour appears anywhere in the row's cell.
    static bool RowHas(HWND hwnd, int row, COLORREF colour) {
        UpdateWindow(hwnd);
        HDC dc = GetDC(hwnd);
        RECT client;
        GetClientRect(hwnd, &client);
        bool found = false;
        for (int y = 1 + 17 * row; y < 17 + 17 * row && !found; ++y)
            for (int x = 1; x < client.right - 1 && !found; ++x)
                found = GetPixel(dc, x, y) == colour;
        ReleaseDC(hwnd, dc);
        return found;
    }
    static int FillX(HWND hwnd) {
        RECT client;
        GetClientRect(hwnd, &client);
        return client.right - 6;
    }
};

TEST_F(MenuPixels, RowsShowMarkedInactiveAndCurrentEntries) {
    for (int i = 0; i < 3; ++i)
        Platform::InjectKey(VK_DOWN);
    script.Then([] {
        const HWND menu = Open();
        const int x = FillX(menu);
        EXPECT_EQ(Pixel(menu, 0, 0), SkinColour(23));            // border
        EXPECT_EQ(Pixel(menu, x, Row(0).y), SkinColour(31));     // marked
        EXPECT_EQ(Pixel(menu, 20, 17), SkinColour(32));          // the line under the marked entry
        EXPECT_NE(Pixel(menu, x, Row(1).y), SkinColour(31));     // inactive: no fill
        EXPECT_NE(Pixel(menu, x, Row(1).y), SkinColour(30));
        EXPECT_TRUE(RowHas(menu, 1, SkinColour(28)));            // inactive text
        EXPECT_EQ(Pixel(menu, x, Row(2).y), SkinColour(30));     // current: filled
        EXPECT_TRUE(RowHas(menu, 2, SkinColour(29)));            // current text while focused
        EXPECT_EQ(Pixel(menu, 2 + 8, Row(2).y), ImageColour(9)); // its image at the left
        EXPECT_TRUE(RowHas(menu, 3, SkinColour(26)));            // plain text
        EXPECT_FALSE(RowHas(menu, 3, SkinColour(29)));
    });
    // The current entry inactive: outlined, not filled.
    Platform::InjectKey(VK_UP);
    script.Then([this] {
        const HWND menu = Open();
        EXPECT_NE(Pixel(menu, FillX(menu), Row(1).y), SkinColour(30));
        EXPECT_EQ(Pixel(menu, 1, Row(1).y), SkinColour(30));
        EXPECT_NE(Pixel(menu, FillX(menu), Row(2).y), SkinColour(30));
        clock.Advance(501);
        const std::string png = ::testing::TempDir() + "menu-rows.png";
        EXPECT_TRUE(Platform::SaveWindowPng(menu, png.c_str()));
    });
    Platform::InjectKey(VK_ESCAPE);
    EXPECT_EQ(Show(Rows()), kNothing);
    EXPECT_EQ(script.Pending(), 0u);
}

// The application's skin: the default skin's pictures and colour file, as
// the build puts them into the program folder.
class StoreSkinnedMenu : public MenuPixels {
protected:
    void SetUp() override {
        MenuPixels::SetUp();
        CYolPath::SetAppDir(W(YOL_PROGRAM_FOLDER));
        Skins::LoadColorScheme(W("Yol PDA skin"), colours);
        Skins::SetSkinColorTable(&colours);
        background.Create(images);
        UI::SetShellSkin(&storeSkin);
    }
    void TearDown() override {
        MenuPixels::TearDown();
        Skins::SetSkinColorTable(nullptr);
        CYolPath::SetAppDir(CYolString());
    }

    Skins::TSkinColorTable colours{};
    Skins::CYolWMSkins_ImageManager images{[] { return W("Yol PDA skin"); }};
    Skins::CYolWMSkins_BkBrush background;
    UI::CYolWMUI_StoreSkin storeSkin{images, background};
};

TEST_F(StoreSkinnedMenu, MarkedRowTakesTheSkinsColourAndItsPicture) {
    CYolMenuInfo menu;
    menu.Add(Entry("Mk", 1, CYolMenuItemInfo::Item, Skins::SKIN_IMG_STDND, true));
    menu.Add(Entry("A much longer caption", 2));
    // No entry is current until a key moves, so the marked fill shows.
    script.Then([this] {
        const HWND open = Open();
        EXPECT_EQ(Pixel(open, FillX(open), Row(0).y), RGB(0xA0, 0xA0, 0xA0));
        EXPECT_EQ(Pixel(open, 0, 0), Skins::GetDefaultSkinColors()[Skins::SKIN_CLR_MENU_BORDER]);
        // The do-not-disturb picture's red dot, drawn over the fill.
        bool red = false;
        for (int y = 1; y < 17 && !red; ++y)
            for (int x = 2; x < 18 && !red; ++x) {
                const COLORREF c = Pixel(open, x, y);
                red = GetRValue(c) > 150 && GetGValue(c) < 120;
            }
        EXPECT_TRUE(red);
        clock.Advance(501);
    });
    Platform::InjectKey(VK_ESCAPE);
    EXPECT_EQ(Show(menu), kNothing);
    EXPECT_EQ(script.Pending(), 0u);
}

}  // namespace
