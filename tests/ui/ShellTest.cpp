// The shell: menu bar and soft keys, tap-and-hold recognition, full-screen
// dialogs and screen changes, the tray and shell notifications.

#include "ShellTestSupport.h"
#include "WindowTestSupport.h"

#include "WindowSystem/Dialog.h"
#include "Drawing/Gdi.h"
#include "Backends/Backend.h"
#include "Shell/Shell.h"
#include "Shell/ShellBubbleBody.h"
#include "Shell/ShellScreen.h"
#include "Shell/ShellGesture.h"
#include "Shell/ShellMenuBar.h"
#include "Shell/ShellNotification.h"
#include "Shell/Tray.h"
#include "WindowSystem/WindowKeys.h"

using namespace ui_test;

namespace {

// Drives the shell layer through the test window system: each test builds windows with Make or
// WithBar, injects keys, taps, pen strokes and clock steps, pumps the queue, then checks what each
// Recorder logged or what the Platform queries report. The Shell fixture registers menu-bar
// resource 101 with two buttons before every test, and Notifications adds bubbles built by
// TestNotification and removes any left over in TearDown. Injected input is only delivered by
// PumpMessages, so most checks follow a pump. Tests step time with clock.Advance to land exactly
// on tap-and-hold delays, bubble timeouts and the moment a bubble counts as seen.
Platform::Module g_shellModule{"shell-test"};
// kLeft and kRight are the command ids of resource 101's two buttons, left then right; F1 and taps
// on the bar's left half give kLeft, F2 and its right half give kRight.
constexpr int kLeft = 40002;
constexpr int kRight = 40004;

class Shell : public WindowTest {
protected:
    // Runs before every test here and in Notifications, so WithBar can always load resource 101;
    // resource 999 in MissingMenuResourceMakesNoBar is never registered.
    void SetUp() override {
        WindowTest::SetUp();
        RegisterMenuBarResource(&g_shellModule, 101, {{kLeft, u"L"}, {kRight, u"R"}});
    }

    // Makes a visible 480 by 600 pop-up and gives it a bar from resource 101; the bar handle comes
    // back through bar, which the first test checks is non-null.
    HWND WithBar(Recorder& rec, HWND* bar) {
        HWND w = Make(rec, WS_POPUP | WS_VISIBLE, RECT{0, 0, 480, 600});
        *bar = AddMenuBar(w, &g_shellModule, 101);
        return w;
    }

    // Collects, in arrival order, the low word of wParam of each WM_COMMAND logged for hwnd alone,
    // so one recorder shared by several windows still yields each window's commands apart.
    static std::vector<unsigned> Commands(const Recorder& rec, HWND hwnd) {
        std::vector<unsigned> ids;
        for (const Logged& l : rec.log)
            if (l.hwnd == hwnd && l.msg == WM_COMMAND)
                ids.push_back(LOWORD(l.wParam));
        return ids;
    }
};

using IdList = std::vector<unsigned>;

TEST_F(Shell, MenuBarSitsAtTheBottomWithItsButtons) {
    Recorder rec;
    HWND bar = nullptr;
    HWND w = WithBar(rec, &bar);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(Platform::GetMenuBar(w), bar);
    RECT r;
    GetWindowRect(bar, &r);
    // The window ends at 600 but the bar's bottom is 640, so the bar is placed against the
    // screen's bottom, not its window's.
    EXPECT_EQ(r.bottom, 640);
    EXPECT_EQ(r.bottom - r.top, GetSystemMetrics(SM_CYMENU));
    EXPECT_EQ(r.right, 480);
    EXPECT_TRUE(IsWindowVisible(bar));
    EXPECT_EQ(Platform::MenuBarButtonCommand(bar, 0), kLeft);
    EXPECT_EQ(Platform::MenuBarButtonCommand(bar, 1), kRight);
    // Buttons are read by index; index 2 is past the two buttons and gives -1.
    EXPECT_EQ(Platform::MenuBarButtonCommand(bar, 2), -1);
    // The text is set by command id kRight but read back by index 1, so both lookups must find the
    // same button.
    EXPECT_TRUE(Platform::SetMenuBarButtonText(bar, kRight, u"Cancel"));
    EXPECT_EQ(Platform::MenuBarButtonText(bar, 1), u"Cancel");
    EXPECT_EQ(GetActiveWindow(), w) << "the bar never takes the activation";
}

TEST_F(Shell, MissingMenuResourceMakesNoBar) {
    Recorder rec;
    HWND w = Make(rec);
    SHMENUBARINFO mb;
    mb.hwndParent = w;
    mb.nToolBarId = 999;
    mb.hInstRes = &g_shellModule;
    // Resource 999 is not registered, so creation fails and no bar is tied to the window.
    EXPECT_FALSE(SHCreateMenuBar(&mb));
    EXPECT_EQ(Platform::GetMenuBar(w), nullptr);
}

TEST_F(Shell, SoftKeysAndTapsOnTheBarGiveTheButtonsCommands) {
    Recorder rec;
    HWND bar = nullptr;
    HWND w = WithBar(rec, &bar);
    Platform::PumpMessages();
    SetFocus(w);
    Platform::InjectKey(VK_F1);
    Platform::InjectKey(VK_F2);
    // Half the bar's height above 640 is its middle row; x 100 and x 400 fall in the left and
    // right halves of the 480-wide bar.
    const int y = 640 - GetSystemMetrics(SM_CYMENU) / 2;
    Platform::InjectTap(POINT{100, y});
    Platform::InjectTap(POINT{400, y});
    // A stroke from one half to the other is no tap.
    Platform::InjectPenDown(POINT{100, y});
    Platform::InjectPenUp(POINT{400, y});
    Platform::PumpMessages();
    // Four commands, not five: F1, F2, the left tap and the right tap; the stroke from x 100 to x
    // 400 adds none.
    EXPECT_EQ(Commands(rec, w), (IdList{kLeft, kRight, kLeft, kRight}));
    EXPECT_EQ(rec.Count(WM_KEYDOWN), 0) << "soft keys do not reach the focus";
    // Key-ups are held back too, so no half of a soft-key press leaks to the focused window.
    EXPECT_EQ(rec.Count(WM_KEYUP), 0);
}

TEST_F(Shell, DisabledSoftKeyDoesNothing) {
    Recorder rec;
    HWND bar = nullptr;
    HWND w = WithBar(rec, &bar);
    // The disabling call names the key by index 0 with true as its third argument; the re-enabling
    // call names it by command id kLeft with false, and both reach the same key.
    EXPECT_TRUE(SHEnableSoftkey(bar, 0, true, false));
    EXPECT_FALSE(Platform::IsSoftKeyEnabled(bar, 0));
    Platform::InjectKey(VK_F1);
    Platform::PumpMessages();
    // While the key is disabled F1 gives no command at all.
    EXPECT_EQ(Commands(rec, w), IdList{});
    SHEnableSoftkey(bar, kLeft, false, true);
    Platform::InjectKey(VK_F1);
    Platform::PumpMessages();
    EXPECT_EQ(Commands(rec, w), IdList{kLeft});
}

TEST_F(Shell, OnlyTheActiveWindowsBarShowsAndAnswers) {
    Recorder first, second;
    HWND firstBar = nullptr, secondBar = nullptr;
    HWND a = WithBar(first, &firstBar);
    HWND b = WithBar(second, &secondBar);
    // Creating b made it active, so only its bar shows, though a itself stays visible.
    EXPECT_FALSE(IsWindowVisible(firstBar));
    EXPECT_TRUE(IsWindowVisible(secondBar));
    Platform::InjectKey(VK_F1);
    Platform::PumpMessages();
    EXPECT_EQ(Commands(first, a), IdList{});
    EXPECT_EQ(Commands(second, b), IdList{kLeft});

    // Activation alone decides which of the two bars is visible and answers F1.
    SetActiveWindow(a);
    EXPECT_TRUE(IsWindowVisible(firstBar));
    EXPECT_FALSE(IsWindowVisible(secondBar));
    DestroyWindow(a);
    EXPECT_FALSE(IsWindow(firstBar)) << "the bar goes with its window";
}

TEST_F(Shell, WithoutABarF1IsAnOrdinaryKey) {
    Recorder rec;
    HWND w = Make(rec);
    SetFocus(w);
    Platform::InjectKey(VK_F1);
    Platform::PumpMessages();
    // With no bar anywhere, F1 reaches the focused window as one ordinary key-down.
    EXPECT_EQ(rec.Count(WM_KEYDOWN, w), 1);
}

TEST_F(Shell, BarIsDrawnWithItsCaptions) {
    Recorder rec;
    HWND bar = nullptr;
    WithBar(rec, &bar);
    Platform::PumpMessages();
    // top is the bar's first row; the scan below covers the bar's rows only.
    const int top = 640 - GetSystemMetrics(SM_CYMENU);
    // The caption's white pixels lie in the left half, around its middle.
    cairo_surface_t* screen = Platform::CurrentBackend().Compose();
    int white = 0;
    for (int y = top; y < 640; ++y)
        for (int x = 60; x < 180; ++x)
            white += Platform::GetSurfacePixel(screen, x, y) == RGB(255, 255, 255) ? 1 : 0;
    // More than five white pixels in columns 60 to 179 count as caption text; the pixel at (2,
    // 638), at the bar's left edge, must not be white, so the white comes from the text and not
    // the background.
    EXPECT_GT(white, 5);
    EXPECT_NE(Platform::GetSurfacePixel(screen, 2, 638), RGB(255, 255, 255));
}

// SHRecognizeGesture called from the press handler, as the program's
// editors and lists do.
struct Gesture {
    // Flags passed to SHRecognizeGesture; each case overrides the default.
    std::uint32_t flags = SHRG_RETURNCMD;
    // Every value SHRecognizeGesture returned, one per press, so a test can check it ran exactly
    // once.
    std::vector<UINT> answers;
};

TEST_F(Shell, RecognizeGestureTellsAHoldFromATap) {
    // hold is how long the clock steps between pen-down and pen-up; move adds a stroke just past
    // the drag distance; expected is the value the recogniser must return.
    struct Case {
        const char* name;
        std::uint64_t hold;
        bool move;
        std::uint32_t flags;
        UINT expected;
    };
    // Worked boundaries: exactly TapAndHoldDelay is a hold and one less is not; with
    // SHRG_LONGDELAY that same delay is too short and TapAndHoldLongDelay is needed.
    const Case cases[] = {
        {"held still", Platform::TapAndHoldDelay, false, SHRG_RETURNCMD, GN_CONTEXTMENU},
        {"lifted early", Platform::TapAndHoldDelay - 1, false, SHRG_RETURNCMD, 0},
        {"moved", Platform::TapAndHoldDelay, true, SHRG_RETURNCMD, 0},
        {"not long enough for the long delay", Platform::TapAndHoldDelay, false, SHRG_RETURNCMD | SHRG_LONGDELAY, 0},
        {"long delay", Platform::TapAndHoldLongDelay, false, SHRG_RETURNCMD | SHRG_LONGDELAY, GN_CONTEXTMENU},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder rec;
        Gesture g;
        g.flags = c.flags;
        // Handles only the press: it passes the press point from lParam and the case's flags,
        // records the answer and returns 0 so the press gets no default handling.
        rec.handler = [&](HWND hwnd, UINT msg, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
            if (msg == WM_LBUTTONDOWN) {
                SHRGINFO info;
                info.hwndClient = hwnd;
                info.ptDown = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
                info.dwFlags = g.flags;
                g.answers.push_back(SHRecognizeGesture(&info));
                return 0;
            }
            return std::nullopt;
        };
        HWND w = Make(rec, WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 200});
        // One pixel beyond the system drag distance, so the move counts as leaving the press
        // point.
        const int far = GetSystemMetrics(SM_CXDRAG) + 1;
        Platform::InjectPenDown(POINT{10, 10});
        if (c.move)
            Platform::InjectPenMove(POINT{10 + far, 10});
        clock.Advance(c.hold);
        // The pen lifts back at the press point even in the moved case, so only the intermediate
        // move can break the hold.
        Platform::InjectPenUp(POINT{10, 10});
        // The whole stroke and the clock step come before this pump, so the recogniser runs inside
        // the press handler with the rest of the stroke already queued.
        Platform::PumpMessages();
        ASSERT_EQ(g.answers.size(), 1u);
        EXPECT_EQ(g.answers[0], c.expected);
        // A recognised hold leaves exactly one WM_CONTEXTMENU at the window; a tap or a stroke
        // leaves none.
        EXPECT_EQ(rec.Count(WM_CONTEXTMENU, w), c.expected ? 1 : 0);
        // Each case gets its own window and recorder, so one case's messages never count in the
        // next.
        DestroyWindow(w);
    }
}

TEST_F(Shell, RecognizeGestureWaitsForTheClock) {
    Recorder rec;
    Gesture g;
    // No pen-up is ever injected here, and the handler returns nullopt, leaving the press to
    // default handling.
    rec.handler = [&](HWND hwnd, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_LBUTTONDOWN) {
            SHRGINFO info;
            info.hwndClient = hwnd;
            // SHRG_NOTIFYPARENT asks for the result to reach the parent as WM_NOTIFY, checked at
            // the end.
            info.dwFlags = SHRG_NOTIFYPARENT;
            g.answers.push_back(SHRecognizeGesture(&info));
        }
        return std::nullopt;
    };
    Recorder parentRec;
    HWND parent = Make(parentRec, WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 200});
    // Child id 1022 is what the parent's WM_NOTIFY must carry in wParam.
    Make(rec, WS_CHILD | WS_VISIBLE, RECT{0, 0, 100, 100}, parent, 1022);
    Platform::InjectPenDown(POINT{10, 10});
    // With the pen still down, the recogniser can only decide once the clock reaches the hold
    // delay, so another thread advances it while this one is inside the pump.
    std::thread mover([&] { clock.Advance(Platform::TapAndHoldDelay); });
    Platform::PumpMessages();
    // Joined after the pump, so the thread is finished before the test reads the answers.
    mover.join();
    ASSERT_EQ(g.answers, (std::vector<UINT>{GN_CONTEXTMENU}));
    const Logged* notice = parentRec.Last(WM_NOTIFY);
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->wParam, 1022u);
}

TEST_F(Shell, FullScreenDialogFillsTheScreenAboveTheBarAndFollowsScreenChanges) {
    DialogTemplate t;
    t.style = WS_POPUP | WS_VISIBLE;
    // The template asks for only 20 by 20; SHIDIF_SIZEDLGFULLSCREEN must override that size.
    t.cx = 20;
    t.cy = 20;
    RegisterDialogTemplate(&g_shellModule, 7, t);
    // Static because the DLGPROC is a lambda without captures, converted to a function pointer, so
    // it can only reach state with static storage.
    static SHACTIVATEINFO sai;
    DLGPROC proc = [](HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) -> INT_PTR {
        if (msg == WM_INITDIALOG) {
            SHINITDLGINFO info;
            info.hDlg = dlg;
            // SHIDIF_DONEBUTTON gives the dialog IDOK as its command button, checked below.
            info.dwFlags = SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIPDOWN | SHIDIF_DONEBUTTON;
            SHInitDialog(&info);
            return 1;
        }
        if (msg == WM_SETTINGCHANGE) {
            // Forwarding WM_SETTINGCHANGE here is what resizes the dialog after SetScreen.
            SHHandleWMSettingChange(dlg, wParam, lParam, &sai);
            return 1;
        }
        return 0;
    };
    HWND dlg = CreateDialogParam(&g_shellModule, 7, nullptr, proc, 0);
    RECT r;
    GetWindowRect(dlg, &r);
    EXPECT_EQ(r.right, 480);
    // Worked: full screen above the bar is right 480 and bottom 640 less the bar's height.
    EXPECT_EQ(r.bottom, 640 - GetSystemMetrics(SM_CYMENU));
    EXPECT_EQ(Platform::GetCommandButton(dlg), IDOK);

    // The new screen is 320 wide and 240 high at 96 dots per inch both ways.
    Platform::SetScreen(320, 240, 96, 96);
    EXPECT_EQ(g_HIDPI_LogPixelsX, 96);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 320);
    GetWindowRect(dlg, &r);
    EXPECT_EQ(r.right, 320);
    // 240 less the bar's height: the dialog follows the new screen, not the old one.
    EXPECT_EQ(r.bottom, 240 - GetSystemMetrics(SM_CYMENU));
    // The template lives on the shared module, so it is removed before the next test.
    UnregisterDialogTemplate(&g_shellModule, 7);
}

TEST_F(Shell, ScreenChangeReachesEveryTopLevelWindowAndMovesTheBar) {
    Recorder rec;
    HWND bar = nullptr;
    HWND w = WithBar(rec, &bar);
    Platform::SetScreen(240, 320, 96, 96);
    // The window gets WM_SETTINGCHANGE with wParam SETTINGCHANGE_RESET, and the last one logged is
    // its own.
    ASSERT_NE(rec.Last(WM_SETTINGCHANGE), nullptr);
    EXPECT_EQ(rec.Last(WM_SETTINGCHANGE)->hwnd, w);
    EXPECT_EQ(rec.Last(WM_SETTINGCHANGE)->wParam, SETTINGCHANGE_RESET);
    RECT r;
    GetWindowRect(bar, &r);
    // The bar moves to the new screen's bottom 320 and width 240 and keeps its height.
    EXPECT_EQ(r.bottom, 320);
    EXPECT_EQ(r.right, 240);
    EXPECT_EQ(r.bottom - r.top, GetSystemMetrics(SM_CYMENU));
    // At 96 dots per inch ScaleY leaves 26 unchanged.
    EXPECT_EQ(Platform::ScaleY(26), 26);
}

TEST_F(Shell, FullScreenStateAndTheCommandButtonAreKept) {
    Recorder rec;
    HWND w = Make(rec);
    EXPECT_TRUE(SHFullScreen(w, SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON));
    EXPECT_EQ(Platform::GetFullScreenState(w), 0x22u);
    EXPECT_EQ(SHFS_SHOWTASKBAR | SHFS_SHOWSIPBUTTON, 0x11u);
    // The window has no command button yet, so pressing it does nothing and reports false.
    EXPECT_FALSE(Platform::PressCommandButton());
    SHINITDLGINFO info;
    info.hDlg = w;
    info.dwFlags = SHIDIF_CANCELBUTTON;
    // SHIDIF_CANCELBUTTON gives the window IDCANCEL as its command button.
    SHInitDialog(&info);
    // The press queues WM_COMMAND with IDCANCEL to the window; the pump delivers it.
    EXPECT_TRUE(Platform::PressCommandButton());
    Platform::PumpMessages();
    ASSERT_NE(rec.Last(WM_COMMAND), nullptr);
    EXPECT_EQ(LOWORD(rec.Last(WM_COMMAND)->wParam), static_cast<unsigned>(IDCANCEL));
}

TEST_F(Shell, ActivationRecordRemembersTheFocusOnDeactivation) {
    Recorder rec;
    HWND w = Make(rec);
    HWND field = Make(rec, WS_CHILD | WS_VISIBLE, RECT{}, w);
    SetFocus(field);
    SHACTIVATEINFO sai;
    // A freshly made SHACTIVATEINFO already carries its own size in cbSize.
    EXPECT_EQ(sai.cbSize, sizeof(SHACTIVATEINFO));
    // Deactivation, WA_INACTIVE in the low word, is when the focused child field is saved in
    // hwndLastFocus.
    SHHandleWMActivate(w, MAKEWPARAM(WA_INACTIVE, 0), 0, &sai, 0);
    EXPECT_EQ(sai.hwndLastFocus, field);
}

TEST_F(Shell, TrayKeepsIconsPerWindowAndIdAndTapsReachTheWindow) {
    Recorder rec;
    HWND w = Make(rec);
    HICON icon = reinterpret_cast<HICON>(GetStockObject(BLACK_BRUSH));
    NOTIFYICONDATA data;
    data.hWnd = w;
    data.uID = 5999;
    data.uFlags = NIF_MESSAGE | NIF_ICON;
    data.uCallbackMessage = WM_USER + 100;
    data.hIcon = icon;
    // Icons are keyed by window and uID, so a second add of the same pair fails.
    EXPECT_TRUE(Shell_NotifyIcon(NIM_ADD, &data));
    EXPECT_FALSE(Shell_NotifyIcon(NIM_ADD, &data)) << "one icon per (window, id)";
    auto icons = Platform::GetTrayIcons();
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].icon, icon);
    EXPECT_EQ(icons[0].callbackMessage, WM_USER + 100);

    // With only NIF_ICON flagged, the modify replaces the icon with null and leaves the callback
    // message as it was.
    data.uFlags = NIF_ICON;
    data.hIcon = nullptr;
    EXPECT_TRUE(Shell_NotifyIcon(NIM_MODIFY, &data));
    EXPECT_EQ(Platform::GetTrayIcons()[0].icon, nullptr);
    EXPECT_EQ(Platform::GetTrayIcons()[0].callbackMessage, WM_USER + 100) << "fields not flagged stay";

    // A tap sends the callback message with wParam the uID and lParam a button-down, then a
    // button-up.
    EXPECT_TRUE(Platform::TapTrayIcon(w, 5999));
    Platform::PumpMessages();
    std::vector<LPARAM> taps;
    for (const Logged& l : rec.log)
        if (l.msg == WM_USER + 100 && l.wParam == 5999)
            taps.push_back(l.lParam);
    EXPECT_EQ(taps, (std::vector<LPARAM>{WM_LBUTTONDOWN, WM_LBUTTONUP}));

    // Delete succeeds once; after it the pair is gone, so a second delete fails.
    EXPECT_TRUE(Shell_NotifyIcon(NIM_DELETE, &data));
    EXPECT_FALSE(Shell_NotifyIcon(NIM_DELETE, &data));
    EXPECT_TRUE(Platform::GetTrayIcons().empty());
}

TEST_F(Shell, TrayIconsGoWithTheirWindow) {
    Recorder rec;
    HWND w = Make(rec);
    // Only hWnd and uID are set, which is enough to key an icon.
    NOTIFYICONDATA data;
    data.hWnd = w;
    data.uID = 1;
    Shell_NotifyIcon(NIM_ADD, &data);
    // Destroying the window takes every icon it added with it.
    DestroyWindow(w);
    EXPECT_TRUE(Platform::GetTrayIcons().empty());
}

class Notifications : public Shell {
protected:
    // Removes each notification still listed, by class and id, before the base tear-down, so no
    // bubble outlives its test.
    void TearDown() override {
        for (const auto& n : Platform::GetShellNotifications())
            SHNotificationRemove(&n.clsid, n.id);
        Shell::TearDown();
    }

    // SHNF_SILENT is the default flag; StraightToTrayMakesNoBubble passes its own.
    SHNOTIFICATIONDATA Bubble(HWND sink, std::uint32_t id, std::uint32_t flags = SHNF_SILENT) {
        return TestNotification(sink, id, flags);
    }

    // The class TestNotification's notifications carry; removing by it with an id reaches them.
    static constexpr YOL_GUID kClass = kTestNotificationClass;
};

TEST_F(Notifications, BubbleShowsAndItsSoftKeysGoToTheSink) {
    Recorder sinkRec, appRec;
    HWND bar = nullptr;
    HWND app = WithBar(appRec, &bar);
    HWND sink = Make(sinkRec, WS_POPUP);
    const SHNOTIFICATIONDATA data = Bubble(sink, 1001);
    ASSERT_EQ(SHNotificationAdd(&data), SHN_OK);
    EXPECT_EQ(SHNotificationAdd(&data), SHN_EXISTS);
    HWND bubble = Platform::GetNotificationBubble();
    ASSERT_NE(bubble, nullptr);
    EXPECT_EQ(GetActiveWindow(), app) << "the bubble does not take the activation";

    // Until BubbleUnseenMs has passed the bubble does not take soft keys; this step makes it take
    // them.
    clock.Advance(Platform::BubbleUnseenMs);
    Platform::InjectKey(VK_F1);
    const int y = 640 - GetSystemMetrics(SM_CYMENU) / 2;
    // x 400 is the bar's right half, so this tap is the bubble's right key.
    Platform::InjectTap(POINT{400, y});
    Platform::PumpMessages();
    // The sink's commands come in press order: F1 first, then the right-half tap.
    EXPECT_EQ(Commands(sinkRec, sink), (IdList{1125, 1126}));
    EXPECT_EQ(Commands(appRec, app), IdList{}) << "the bubble's keys come first";

    // Once removed, the bubble is gone and F1 falls back to the app's bar.
    EXPECT_EQ(SHNotificationRemove(&kClass, 1001), SHN_OK);
    EXPECT_EQ(Platform::GetNotificationBubble(), nullptr);
    Platform::InjectKey(VK_F1);
    Platform::PumpMessages();
    EXPECT_EQ(Commands(appRec, app), IdList{kLeft}) << "back to the menu bar";
}

// Answering a bubble closes it, as the program's sink does at once. One press
// of its left key, by F1 held down long enough to repeat or by a tap on the
// bar, answers the bubble alone; the window under it keeps its keys unpressed
// and the next press is its own.
TEST_F(Notifications, OnePressAnswersTheBubbleAloneThenTheWindowUnderIt) {
    const int y = 640 - GetSystemMetrics(SM_CYMENU) / 2;
    const struct {
        const char* how;
        std::function<void()> press;
    } presses[] = {
        {"F1 held",
         [] {
             Platform::InjectKeyDown(VK_F1, 0);
             Platform::PumpMessages();
             // The key's repeats, once the first key-down was answered.
             Platform::InjectKeyDown(VK_F1, 0);
             Platform::PumpMessages();
             Platform::InjectKeyDown(VK_F1, 0);
             Platform::InjectKeyUp(VK_F1);
             Platform::PumpMessages();
         }},
        {"tap on the bar",
         [y] {
             Platform::InjectTap(POINT{100, y});
             Platform::PumpMessages();
         }},
    };
    for (const auto& p : presses) {
        SCOPED_TRACE(p.how);
        Recorder sinkRec, appRec;
        HWND bar = nullptr;
        HWND app = WithBar(appRec, &bar);
        HWND sink = Make(sinkRec, WS_POPUP);
        // The sink answers each command by removing the bubble at once, so the bubble is already
        // gone when later queued parts of the same press are dispatched.
        sinkRec.handler = [](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (msg == WM_COMMAND)
                SHNotificationRemove(&kClass, 1001);
            return std::nullopt;
        };
        const SHNOTIFICATIONDATA data = Bubble(sink, 1001);
        ASSERT_EQ(SHNotificationAdd(&data), SHN_OK);
        clock.Advance(Platform::BubbleUnseenMs);

        p.press();
        // One command for the press, whichever way it was made; repeats and key-ups give the sink
        // nothing more.
        EXPECT_EQ(Commands(sinkRec, sink), IdList{1125});
        EXPECT_EQ(Platform::GetNotificationBubble(), nullptr);
        EXPECT_EQ(Commands(appRec, app), IdList{}) << "the window under the bubble is not pressed";

        // The same press again, now with no bubble showing.
        p.press();
        EXPECT_EQ(Commands(appRec, app), IdList{kLeft}) << "the next press is the window's, once";
        EXPECT_EQ(Commands(sinkRec, sink), IdList{1125});
        DestroyWindow(app);
        DestroyWindow(sink);
    }
}

// A window in front that holds the pen and the keys runs a loop of its own,
// as a pop-up menu does: the soft keys are its keys then. The bar under it is
// its owner's, whose commands would open the owner's menus over it. A bubble
// over it still takes them first, and without the pen it is an owned window
// like any other.
TEST_F(Notifications, AWindowInFrontHoldingThePenAndTheKeysHasTheSoftKeys) {
    Recorder rec, sinkRec;
    HWND bar = nullptr;
    HWND w = WithBar(rec, &bar);
    // A tool window owned by w with no bar of its own, standing in for a pop-up menu.
    HWND menu = Make(rec, WS_POPUP | WS_VISIBLE, RECT{0, 0, 50, 50}, w, 0, WS_EX_TOOLWINDOW);
    SetFocus(menu);
    // Focus plus capture makes the soft keys plain keys for menu.
    SetCapture(menu);
    Platform::InjectKey(VK_F1);
    Platform::InjectKey(VK_F2);
    Platform::PumpMessages();
    EXPECT_EQ(Commands(rec, w), IdList{});
    // Two key-downs and two key-ups: F1 and F2 each arrive whole at menu.
    EXPECT_EQ(rec.Count(WM_KEYDOWN, menu), 2);
    EXPECT_EQ(rec.Count(WM_KEYUP, menu), 2);

    HWND sink = Make(sinkRec, WS_POPUP);
    const SHNOTIFICATIONDATA data = Bubble(sink, 1001);
    ASSERT_EQ(SHNotificationAdd(&data), SHN_OK);
    clock.Advance(Platform::BubbleUnseenMs);
    Platform::InjectKey(VK_F1);
    Platform::PumpMessages();
    // Although menu holds the capture, the seen bubble still takes F1.
    EXPECT_EQ(Commands(sinkRec, sink), IdList{1125});
    EXPECT_EQ(SHNotificationRemove(&kClass, 1001), SHN_OK);

    // Without the capture, menu is an ordinary owned window and F1 goes back to the owner's bar.
    ReleaseCapture();
    Platform::InjectKey(VK_F1);
    Platform::PumpMessages();
    EXPECT_EQ(Commands(rec, w), IdList{kLeft});
    // Still two: the last F1 never reached menu.
    EXPECT_EQ(rec.Count(WM_KEYDOWN, menu), 2);
}

// A pop-up menu the user opens while a notice shows comes in front of its
// bubble, wherever they overlap, and has the soft keys; the notice changing
// leaves it behind. A new notice comes in front of the menu, with the keys.
TEST_F(Notifications, AMenuOpenedOverABubbleIsInFrontUntilANewNoticeComes) {
    Recorder rec, sinkRec;
    HWND bar = nullptr;
    HWND w = WithBar(rec, &bar);
    HWND sink = Make(sinkRec, WS_POPUP);
    SHNOTIFICATIONDATA data = Bubble(sink, 1001);
    ASSERT_EQ(SHNotificationAdd(&data), SHN_OK);
    clock.Advance(Platform::BubbleUnseenMs);
    const HWND bubble = Platform::GetNotificationBubble();
    ASSERT_NE(bubble, nullptr);
    RECT place{};
    GetWindowRect(bubble, &place);
    // The bubble's centre, used below to ask which window is in front there.
    const POINT middle{(place.left + place.right) / 2, (place.top + place.bottom) / 2};

    // As the program's menu opens: over the whole screen above the bar.
    HWND menu = Make(rec, WS_POPUP | WS_VISIBLE, RECT{0, 0, 480, 600}, w, 0, WS_EX_TOOLWINDOW);
    SetActiveWindow(menu);
    SetFocus(menu);
    SetCapture(menu);
    // The menu covers the bubble's centre.
    EXPECT_EQ(WindowFromPoint(middle), menu);
    data.pszTitle = u"Changed";
    // Changing only the title must not raise the bubble over the menu.
    ASSERT_EQ(SHNotificationUpdate(SHNUM_TITLE, &data), SHN_OK);
    Platform::PumpMessages();
    EXPECT_EQ(WindowFromPoint(middle), menu) << "a notice that changes stays behind";
    Platform::InjectKey(VK_F1);
    Platform::PumpMessages();
    // The changed bubble does not take F1 either: menu gets it as a key-down.
    EXPECT_EQ(Commands(sinkRec, sink), IdList{});
    EXPECT_EQ(rec.Count(WM_KEYDOWN, menu), 1) << "the menu has the keys";

    const SHNOTIFICATIONDATA next = Bubble(sink, 1002);
    // A new notification is raised over the menu.
    ASSERT_EQ(SHNotificationAdd(&next), SHN_OK);
    Platform::PumpMessages();
    // The step comes after the pump, so the new bubble counts as seen from its arrival.
    clock.Advance(Platform::BubbleUnseenMs);
    EXPECT_EQ(WindowFromPoint(middle), Platform::GetNotificationBubble());
    Platform::InjectKey(VK_F1);
    Platform::PumpMessages();
    // The new bubble takes F1 even though menu still holds the capture, which is released
    // afterwards.
    EXPECT_EQ(Commands(sinkRec, sink), IdList{1125});
    ReleaseCapture();
}

// A bubble that pops up while the user presses a soft key takes no press
// the user made before seeing it: a key or a tap made before it showed, or
// so soon after it came that no one can have seen it and chosen its key, is
// the window's in front, as if the bubble were not there (the bubble stays);
// one made on a bubble that has gone since presses nothing. Those made once
// the user can have seen it are its own.
TEST_F(Notifications, APressTheUserMadeBeforeSeeingABubbleIsNotTheBubbles) {
    const int y = 640 - GetSystemMetrics(SM_CYMENU) / 2;
    const struct {
        const char* how;
        std::function<void()> press;
    } presses[] = {
        {"F1", [] { Platform::InjectKey(VK_F1); }},
        {"a tap on the left soft key", [y] { Platform::InjectTap(POINT{100, y}); }},
    };
    for (const auto& p : presses) {
        SCOPED_TRACE(p.how);
        Recorder appRec, sinkRec;
        HWND bar = nullptr;
        HWND app = WithBar(appRec, &bar);
        HWND sink = Make(sinkRec, WS_POPUP);
        const SHNOTIFICATIONDATA first = Bubble(sink, 1001), second = Bubble(sink, 1002);
        // Steps the clock by after, then presses and pumps, so each press comes that many
        // milliseconds after the previous point.
        auto press = [&](std::uint64_t after) {
            clock.Advance(after);
            p.press();
            Platform::PumpMessages();
        };

        // This press is queued before the bubble exists and pumped only after it is added.
        p.press();
        ASSERT_EQ(SHNotificationAdd(&first), SHN_OK);
        Platform::PumpMessages();
        EXPECT_EQ(Commands(appRec, app), IdList{kLeft}) << "pressed before the bubble showed";
        ASSERT_NE(Platform::GetNotificationBubble(), nullptr);
        // 23 ms after the bubble came: far too soon for it to have been seen.
        press(23);
        EXPECT_EQ(Commands(appRec, app), (IdList{kLeft, kLeft})) << "23 ms after it came";
        EXPECT_FALSE(Platform::BubbleTakesKeys());
        // Worked: 23 plus BubbleUnseenMs less 24 puts this press at BubbleUnseenMs less 1 ms after
        // the bubble came.
        press(Platform::BubbleUnseenMs - 24);
        EXPECT_EQ(Commands(appRec, app), (IdList{kLeft, kLeft, kLeft})) << "a moment short of the time to see it";
        EXPECT_EQ(Commands(sinkRec, sink), IdList{});
        EXPECT_NE(Platform::GetNotificationBubble(), nullptr) << "the bubble stays";

        // Pressed on the first bubble once seen, taken once a second one
        // replaced it.
        clock.Advance(1);
        // One more millisecond makes exactly BubbleUnseenMs, where the bubble takes the keys.
        EXPECT_TRUE(Platform::BubbleTakesKeys());
        // Queued while the first bubble is seen; the first is removed and the second added before
        // the pump, so the press finds its bubble gone.
        p.press();
        ASSERT_EQ(SHNotificationRemove(&kClass, 1001), SHN_OK);
        ASSERT_EQ(SHNotificationAdd(&second), SHN_OK);
        Platform::PumpMessages();
        // The app's count stays at three: the press went neither to the window nor to the second
        // bubble.
        EXPECT_EQ(Commands(appRec, app), (IdList{kLeft, kLeft, kLeft}));
        EXPECT_EQ(Commands(sinkRec, sink), IdList{}) << "the second bubble was not pressed";

        // A full BubbleUnseenMs after the second bubble came, it takes the press.
        press(Platform::BubbleUnseenMs);
        EXPECT_EQ(Commands(sinkRec, sink), IdList{1125}) << "pressed while it shows, seen";
        std::vector<LPARAM> answered;
        for (const Logged& l : sinkRec.log)
            if (l.msg == WM_COMMAND)
                answered.push_back(l.lParam);
        // The command's lParam names notification 1002, not the removed 1001.
        EXPECT_EQ(answered, std::vector<LPARAM>{1002});
        SHNotificationRemove(&kClass, 1002);
        DestroyWindow(app);
        DestroyWindow(sink);
    }
}

TEST_F(Notifications, StraightToTrayMakesNoBubble) {
    Recorder rec;
    HWND sink = Make(rec, WS_POPUP);
    const SHNOTIFICATIONDATA data = Bubble(sink, 1, SHNF_STRAIGHTTOTRAY);
    SHNotificationAdd(&data);
    EXPECT_EQ(Platform::GetNotificationBubble(), nullptr);
    const auto all = Platform::GetShellNotifications();
    ASSERT_EQ(all.size(), 1u);
    // The notification is listed but not shown as a bubble.
    EXPECT_FALSE(all[0].bubble);
    // The title is the one TestNotification gives, also read back in
    // UpdateChangesOnlyTheFieldsAskedFor.
    EXPECT_EQ(all[0].title, u"Warning");
}

TEST_F(Notifications, BubbleGoesToTheTrayWhenItsTimeIsUp) {
    Recorder rec;
    HWND sink = Make(rec, WS_POPUP);
    SHNOTIFICATIONDATA data = Bubble(sink, 2);
    // Worked: 7 here means 7000 ms by the checks below: still shown at 6999, gone at 7000.
    data.csDuration = 7;
    SHNotificationAdd(&data);
    clock.Advance(6999);
    Platform::PumpMessages();
    EXPECT_NE(Platform::GetNotificationBubble(), nullptr);
    clock.Advance(1);
    Platform::PumpMessages();
    EXPECT_EQ(Platform::GetNotificationBubble(), nullptr);
    // The bubble's end leaves the notification itself listed.
    EXPECT_EQ(Platform::GetShellNotifications().size(), 1u) << "still pending in the tray";
}

TEST_F(Notifications, UpdateChangesOnlyTheFieldsAskedFor) {
    Recorder rec;
    HWND sink = Make(rec, WS_POPUP);
    SHNOTIFICATIONDATA data = Bubble(sink, 3);
    SHNotificationAdd(&data);
    SHNOTIFICATIONDATA read;
    // GetData fills read with the stored fields, title included.
    ASSERT_EQ(SHNotificationGetData(&kClass, 3, &read), SHN_OK);
    EXPECT_EQ(std::u16string(read.pszTitle), u"Warning");
    read.hicon = reinterpret_cast<HICON>(GetStockObject(WHITE_BRUSH));
    // This title change is not flagged, so the update must leave the stored title alone.
    read.pszTitle = u"ignored";
    ASSERT_EQ(SHNotificationUpdate(SHNUM_ICON, &read), SHN_OK);
    const auto all = Platform::GetShellNotifications();
    EXPECT_EQ(all[0].icon, read.hicon);
    EXPECT_EQ(all[0].title, u"Warning");
    // Id 77 was never added, so there is nothing to update.
    SHNOTIFICATIONDATA missing = Bubble(sink, 77);
    EXPECT_EQ(SHNotificationUpdate(SHNUM_ICON, &missing), SHN_NOT_FOUND);
}

TEST_F(Notifications, AKeyHidesOrDismissesItsNotificationAndNamesIt) {
    Recorder rec;
    HWND sink = Make(rec, WS_POPUP);
    SHNOTIFICATIONDATA data = Bubble(sink, 4);
    // Index 0 is the left key, pressed by F1; index 1 is the right key, pressed by F2.
    data.rgskn[0].skc.grfFlags = NOTIF_SOFTKEY_FLAGS_DISMISS;
    data.rgskn[1].skc.grfFlags = NOTIF_SOFTKEY_FLAGS_HIDE;
    SHNotificationAdd(&data);
    clock.Advance(Platform::BubbleUnseenMs);
    // F2 is the hide key: the bubble goes but the notification stays listed.
    Platform::InjectKey(VK_F2);
    Platform::PumpMessages();
    ASSERT_EQ(Platform::GetShellNotifications().size(), 1u);
    EXPECT_EQ(Platform::GetNotificationBubble(), nullptr) << "hidden to the tray";

    SHNOTIFICATIONDATA second = data;
    // A second notification from the same data with id 5; with the hidden id 4 still listed, two
    // are listed until the dismiss.
    second.dwID = 5;
    SHNotificationAdd(&second);
    clock.Advance(Platform::BubbleUnseenMs);
    Platform::InjectKey(VK_F1);
    Platform::PumpMessages();
    // F1 dismissed id 5, leaving the hidden id 4 alone in the list.
    EXPECT_EQ(Platform::GetShellNotifications().size(), 1u) << "dismissed";
    // The right key of id 4 first, then the left key of id 5.
    EXPECT_EQ(Commands(rec, sink), (IdList{1126, 1125}));
    // The sink holds two: each command names the one whose key it was.
    IdList answered;
    for (const Logged& l : rec.log)
        if (l.hwnd == sink && l.msg == WM_COMMAND)
            answered.push_back(static_cast<unsigned>(l.lParam));
    EXPECT_EQ(answered, (IdList{4, 5}));
}

TEST_F(Notifications, BubbleBodyIsShownAsText) {
    // <br> becomes a newline and &amp; an ampersand.
    EXPECT_EQ(Platform::HtmlToText(u"Line one<br>Line &amp; two"), u"Line one\nLine & two");
    // Tags are dropped but the text inside them kept, and named and numeric entities are decoded.
    EXPECT_EQ(Platform::HtmlToText(u"<center><B>[ Bob ]</B></center>&lt;3 &#1046;"), u"[ Bob ]<3 Ж");
    // A picture tag leaves no text at all.
    EXPECT_EQ(Platform::HtmlToText(u"a<img src=\"file:\\\\x.gif\" />b"), u"ab");
    // An unknown entity stays exactly as written.
    EXPECT_EQ(Platform::HtmlToText(u"a &bogus; b"), u"a &bogus; b");
}

// A body with pictures flows word by word; a word wider than the body is
// cut where the body ends and goes on below, never out over the bubble's
// right margin.
TEST_F(Notifications, AWordWiderThanTheBodyGoesOnBelowInsideIt) {
    // The drawer reports 20 by 20 for any source and paints only when given a device context, so
    // the same call serves measuring and drawing; it answers true only for p.gif.
    Platform::SetBubblePictureDrawer([](const std::u16string& source, HDC dc, POINT at, SIZE& size) {
        size = {20, 20};
        if (dc != nullptr) {
            const RECT r{at.x, at.y, at.x + 20, at.y + 20};
            FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        }
        return source == u"p.gif";
    });
    Recorder rec;
    HWND sink = Make(rec, WS_POPUP);
    SHNOTIFICATIONDATA data = Bubble(sink, 1003);
    // Sixty Ws make one word with no break point, far wider than the body.
    const std::u16string html = u"hi <img src=\"p.gif\"> " + std::u16string(60, u'W');
    data.pszHTML = html.c_str();
    ASSERT_EQ(SHNotificationAdd(&data), SHN_OK);
    HWND bubble = Platform::GetNotificationBubble();
    ASSERT_NE(bubble, nullptr);
    Platform::PumpMessages();
    cairo_surface_t* picture = Platform::CaptureWindow(bubble);
    ASSERT_NE(picture, nullptr);
    RECT client;
    GetClientRect(bubble, &client);
    // Rows from ScaleY(20) down to the top of the soft-key band belong to the body.
    const int top = Platform::ScaleY(20);
    const int bottom = client.bottom - GetSystemMetrics(SM_CYMENU);
    // The right strip, ScaleX(4) wide, must stay white on every body row.
    const int margin = Platform::ScaleX(4);
    // Lines of ink, each a band of rows with ink between bands without.
    int lines = 0;
    bool before = false;
    // The outermost row at each end and the outermost column at each side are left out of the
    // scan.
    for (int y = top + 1; y < bottom - 1; ++y) {
        bool ink = false;
        for (int x = 1; x < client.right - margin; ++x)
            ink = ink || Platform::GetSurfacePixel(picture, x, y) != RGB(255, 255, 255);
        // A line starts at each row with ink right after a row without.
        lines += ink && !before ? 1 : 0;
        before = ink;
        for (int x = client.right - margin; x < client.right - 1; ++x)
            ASSERT_EQ(Platform::GetSurfacePixel(picture, x, y), RGB(255, 255, 255)) << x << "," << y;
    }
    Platform::ReleaseSurface(picture);
    // The drawer is reset so later tests lay out pictures without it.
    Platform::SetBubblePictureDrawer(nullptr);
    EXPECT_EQ(lines, 4) << "the picture's line, then the word's parts";
}

// Lines of ink in a band of a window's picture: each a run of rows with
// something other than `paper` on them, between rows without.
int InkLines(cairo_surface_t* picture, int left, int right, int top, int bottom, COLORREF paper) {
    int lines = 0;
    bool before = false;
    for (int y = top; y < bottom; ++y) {
        bool ink = false;
        // Stops at the first pixel differing from paper, since one is enough to mark a row as ink.
        for (int x = left; x < right && !ink; ++x)
            ink = Platform::GetSurfacePixel(picture, x, y) != paper;
        // Worked: rows ink, ink, blank, ink give two lines.
        lines += ink && !before ? 1 : 0;
        before = ink;
    }
    return lines;
}

// The bubble's body font as the bubble makes it.
HFONT BubbleBodyFont() {
    LOGFONTW logFont;
    // A negative height asks for characters ScaleY(11) high rather than cells.
    logFont.lfHeight = -Platform::ScaleY(11);
    std::u16string(u"Tahoma").copy(logFont.lfFaceName, LF_FACESIZE - 1);
    return CreateFontIndirect(&logFont);
}

// The bubble grows to show its whole text, up to the notification area's
// strip at the top of the screen. A text taller than that fills it, and it
// shows the lines that fit whole, the last ending in an ellipsis, none cut
// at the bottom edge.
TEST_F(Notifications, TheBubbleGrowsToShowItsWholeTextUpToTheScreensTop) {
    Recorder rec;
    HWND sink = Make(rec, WS_POPUP);
    SHNOTIFICATIONDATA data = Bubble(sink, 1004);
    ASSERT_EQ(SHNotificationAdd(&data), SHN_OK);
    RECT usual;
    // usual is the bubble's frame with TestNotification's own body, the baseline the taller texts
    // are compared to.
    GetWindowRect(Platform::GetNotificationBubble(), &usual);
    std::u16string twelve;
    for (int i = 1; i <= 12; ++i) {
        const std::string number = std::to_string(i);
        twelve += u"line " + std::u16string(number.begin(), number.end()) + u"<br>";
    }
    std::u16string many;
    // many repeats it 20 times: 240 lines, more than the screen can hold.
    for (int i = 0; i < 20; ++i)
        many += twelve;
    const struct {
        const std::u16string* html;
        bool whole;
    } cases[] = {{&twelve, true}, {&many, false}};
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = BubbleBodyFont();
    SelectObject(dc, font);
    for (const auto& c : cases) {
        data.pszHTML = c.html->c_str();
        ASSERT_EQ(SHNotificationUpdate(SHNUM_HTML, &data), SHN_OK);
        Platform::PumpMessages();
        HWND bubble = Platform::GetNotificationBubble();
        ASSERT_NE(bubble, nullptr);
        RECT at;
        GetWindowRect(bubble, &at);
        // The bubble grows only upward: its bottom stays where it was.
        EXPECT_EQ(at.bottom, usual.bottom);
        EXPECT_LT(at.top, usual.top) << "taller than a bubble of two lines";
        if (!c.whole) {
            EXPECT_EQ(at.top, Platform::GetWorkArea().top) << "as high as the screen lets it";
        }

        // The lines its body keeps in the room it has.
        const int margin = Platform::ScaleX(4);
        const int top = Platform::ScaleY(20);
        // keys is the bubble's height above the soft-key band, measured from its top.
        const int keys = at.bottom - at.top - GetSystemMetrics(SM_CYMENU);
        // The body is laid out again at the bubble's width less a margin on each side, to find
        // which lines the bubble should keep.
        Platform::BubbleBody body(dc, *c.html, nullptr, at.right - at.left - 2 * margin);
        // The room is the height above the keys, below the ScaleY(20) band at the top, less twice
        // ScaleY(4).
        body.FitTo(dc, keys - top - 2 * Platform::ScaleY(4));
        const std::vector<std::u16string> kept = body.Lines();
        // An ellipsis ends the last kept line exactly when the text was cut.
        EXPECT_EQ(kept.back().back() == u'\u2026', !c.whole);
        if (c.whole) {
            EXPECT_EQ(kept.size(), 12u);
        }
        cairo_surface_t* picture = Platform::CaptureWindow(bubble);
        ASSERT_NE(picture, nullptr);
        // Counts ink bands over the body's rows, skipping the outermost pixel on each side.
        const int ink = InkLines(picture, 1, at.right - at.left - 1, top + 1, keys - 1, RGB(255, 255, 255));
        Platform::ReleaseSurface(picture);
        EXPECT_EQ(ink, static_cast<int>(kept.size())) << "every line it keeps shows, whole";
    }
    DeleteDC(dc);
    DeleteObject(font);
}

// Fitted to less room than it needs, the body keeps the lines that show
// whole, and the last of them ends in an ellipsis after the last character
// that fits with it, never half of a surrogate pair.
TEST(ShellBubbleBody, ACutBodyEndsInAnEllipsisAfterAWholeCharacter) {
    // The screen runs at 192 dots per inch here, so the font and layout are measured at that
    // scale.
    Platform::SetScreen(480, 640, 192, 192);
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = BubbleBodyFont();
    SelectObject(dc, font);
    using Lines = std::vector<std::u16string>;
    auto laid = [&](const std::u16string& html, int width, int lines) {
        Platform::BubbleBody body(dc, html, nullptr, width);
        // line is the average line height of the layout before fitting.
        const int line = body.Height() / static_cast<int>(body.Lines().size());
        body.FitTo(dc, lines * line + line / 2);
        return body.Lines();
    };
    const int wide = 1000;
    EXPECT_EQ(laid(u"one<br>two<br>three", wide, 3), (Lines{u"one", u"two", u"three"})) << "it fits: no ellipsis";
    // Cut to two lines, the second takes the ellipsis.
    EXPECT_EQ(laid(u"one<br>two<br>three", wide, 2), (Lines{u"one", u"two\u2026"}));
    // With one line, the whole of "one two" still fits, and the ellipsis marks the dropped
    // "three".
    EXPECT_EQ(laid(u"one two<br>three", wide, 1), Lines{u"one two\u2026"});

    // A word cut by the ellipsis keeps what fits of it.
    SIZE one{0, 0};
    GetTextExtentPoint32(dc, u"W", 1, &one);
    // The body is ten Ws wide, so the twenty-W word must be cut.
    const Lines cut = laid(u"WWWWWWWWWWWWWWWWWWWW next<br>line", 10 * one.cx, 1);
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0].back(), u'\u2026');
    // Fewer than 11 units: at most ten, the ellipsis among them.
    EXPECT_LT(cut[0].size(), 11u);
    EXPECT_EQ(cut[0].find_first_not_of(u'W'), cut[0].size() - 1) << "only whole Ws before it";

    // Emoji without spaces, cut at every width: the ellipsis never follows
    // the first half of a pair.
    std::u16string faces;
    // Each face is one character but two UTF-16 units, a surrogate pair.
    for (int i = 0; i < 30; ++i)
        faces += u"\U0001F600";
    faces += u"<br>more";
    // Widths 20, 27 and so on up to 393 place the cut at many points within and between pairs.
    for (int width = 20; width < 400; width += 7) {
        const Lines shown = laid(faces, width, 1);
        ASSERT_EQ(shown.size(), 1u) << width;
        const std::u16string& line = shown[0];
        ASSERT_EQ(line.back(), u'\u2026') << width;
        // An odd length means whole pairs plus the one-unit ellipsis.
        EXPECT_EQ(line.size() % 2, 1u) << "whole pairs at " << width;
        for (std::size_t i = 0; i + 1 < line.size(); i += 2)
            EXPECT_EQ(line.substr(i, 2), u"\U0001F600") << width;
    }
    DeleteDC(dc);
    DeleteObject(font);
}

// The bubble lays out text and pictures apart: each <img> (any case) is a
// picture run named by its decoded source, between the text around it.
TEST(ShellHtml, RunsSplitTextAndPictures) {
    // Flattens each run to its text, bracketing picture runs, so kind and order compare as plain
    // strings.
    auto runs = [](const std::u16string& html) {
        std::vector<std::u16string> out;
        for (const Platform::HtmlRun& run : Platform::HtmlToRuns(html))
            out.push_back((run.picture ? u"[" : u"") + run.text + (run.picture ? u"]" : u""));
        return out;
    };
    using Runs = std::vector<std::u16string>;
    EXPECT_EQ(runs(u"plain &amp; simple"), Runs{u"plain & simple"});
    // The source keeps its backslashes, its &amp; is decoded, and the other attribute is ignored.
    EXPECT_EQ(runs(u"hi <img src=\"file:\\\\a&amp;b.gif\" border=\"0\" /> there"),
              (Runs{u"hi ", u"[file:\\\\a&b.gif]", u" there"}));
    // Two pictures side by side still have an empty text run before, between and after them.
    EXPECT_EQ(runs(u"<IMG src=\"x.gif\"><img src=\"y.gif\">"), (Runs{u"", u"[x.gif]", u"", u"[y.gif]", u""}));
    // Neither <imgx> nor an unclosed <img makes a picture; both vanish, leaving a alone.
    EXPECT_EQ(runs(u"<imgx>a<img"), Runs{u"a"});
}

} // namespace

namespace {

// A window hidden while it is in front (a chat minimised, a window made
// shown and then hidden at once) gives up the activation, its bar and the
// soft keys to its owner; with no window to take them, nobody has them.
TEST_F(Shell, AHiddenWindowHandsTheSoftKeysOn) {
    Recorder ownerRec, chatRec;
    HWND ownerBar = nullptr, chatBar = nullptr;
    HWND owner = WithBar(ownerRec, &ownerBar);
    // chat is owned by owner and covers the screen above the bar.
    HWND chat = Make(chatRec, WS_POPUP | WS_VISIBLE, RECT{0, 0, 480, 600}, owner);
    SHMENUBARINFO mb;
    mb.hwndParent = chat;
    mb.nToolBarId = 101;
    mb.hInstRes = &g_shellModule;
    // chat gets its own bar from the same resource.
    ASSERT_TRUE(SHCreateMenuBar(&mb));
    chatBar = mb.hwndMB;
    // Made last, chat starts out active.
    ASSERT_EQ(GetActiveWindow(), chat);

    ShowWindow(chat, SW_HIDE);
    EXPECT_EQ(GetActiveWindow(), owner);
    // The owner's bar is the shown one as soon as the chat hides, before any pump.
    EXPECT_EQ(Platform::ShownMenuBar(), ownerBar);
    Platform::PumpMessages();
    EXPECT_TRUE(IsWindowVisible(ownerBar));
    EXPECT_FALSE(IsWindowVisible(chatBar));
    Platform::InjectKey(VK_F2);
    Platform::PumpMessages();
    // F2 reaches the owner's right key; the hidden chat gets nothing.
    EXPECT_EQ(Commands(ownerRec, owner), IdList{kRight});
    EXPECT_EQ(Commands(chatRec, chat), IdList{});

    // A chat opened behind the list focuses its editor: the list keeps the
    // front, and the editor has the keys once the chat shows.
    HWND editor = Make(chatRec, WS_CHILD | WS_VISIBLE, RECT{0, 0, 100, 20}, chat);
    // The chat is hidden, so focusing its editor neither activates it nor moves the focus.
    SetFocus(editor);
    EXPECT_EQ(GetActiveWindow(), owner);
    EXPECT_NE(GetFocus(), editor);
    // Showing the chat activates it, and the focus asked for while it was hidden takes effect.
    ShowWindow(chat, SW_SHOW);
    EXPECT_EQ(GetActiveWindow(), chat);
    EXPECT_EQ(GetFocus(), editor);
    ShowWindow(chat, SW_HIDE);

    // With both windows hidden there is none left to activate.
    ShowWindow(owner, SW_HIDE);
    EXPECT_EQ(GetActiveWindow(), nullptr);
    EXPECT_EQ(Platform::ShownMenuBar(), nullptr);
}

// A dialog owned by a top-most window (the splash) stays above it.
TEST_F(Shell, AWindowOwnedByATopMostOneStaysAboveIt) {
    Recorder rec;
    HWND splash = Make(rec, WS_POPUP | WS_VISIBLE, RECT{0, 0, 480, 640});
    // The splash is made top-most before its dialog is created.
    SetWindowPos(splash, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    HWND dialog = Make(rec, WS_POPUP | WS_VISIBLE, RECT{40, 40, 200, 200}, splash);
    SetForegroundWindow(dialog);
    const POINT inside{100, 100};
    EXPECT_EQ(WindowFromPoint(inside), dialog);
    // Raising the splash to top-most again must not bury its owned dialog.
    SetWindowPos(splash, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(WindowFromPoint(inside), dialog);
}

TEST_F(Shell, OwnedWindowWithoutABarKeepsItsOwnersBarUnlessTheOwnerIsDisabled) {
    Recorder rec;
    HWND bar = nullptr;
    HWND w = WithBar(rec, &bar);
    // menu has no bar: it becomes active, yet the owner's bar stays visible and takes the soft
    // keys.
    HWND menu = Make(rec, WS_POPUP | WS_VISIBLE, RECT{0, 0, 50, 50}, w, 0, WS_EX_TOOLWINDOW);
    EXPECT_EQ(GetActiveWindow(), menu);
    EXPECT_TRUE(IsWindowVisible(bar));
    Platform::InjectKey(VK_F2);
    Platform::PumpMessages();
    EXPECT_EQ(Commands(rec, w), IdList{kRight});

    DestroyWindow(menu);
    // Disabling the owner before its dialog appears hides the owner's bar.
    EnableWindow(w, false);
    HWND dialog = Make(rec, WS_POPUP | WS_VISIBLE, RECT{0, 0, 50, 50}, w);
    EXPECT_FALSE(IsWindowVisible(bar));
    SetFocus(dialog);
    Platform::InjectKey(VK_F2);
    Platform::PumpMessages();
    // The list still holds only the kRight from before the owner was disabled.
    EXPECT_EQ(Commands(rec, w), IdList{kRight}) << "no command for a disabled window";
    // F2 reaches the dialog as one ordinary key-down.
    EXPECT_EQ(rec.Count(WM_KEYDOWN, dialog), 1);
}

} // namespace
