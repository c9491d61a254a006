// Where input goes: the stylus to the window under it or to the capture,
// keys to the focus; double taps, enabling and activation.

#include "WindowTestSupport.h"

#include "WindowSystem/WindowHook.h"
#include "WindowSystem/WindowKeys.h"

using namespace ui_test;

namespace {

// Adds Pen, which pulls a window's stylus messages out of the recorder's log so the tests can
// compare them whole.
class WindowInput : public WindowTest {
protected:
    // The stylus messages a window got: (message, x, y).
    static std::vector<std::tuple<UINT, int, int>> Pen(const Recorder& rec, HWND hwnd) {
        // Keeps log order and skips messages for other windows and any non-stylus message.
        // Coordinates are unpacked as signed values from lParam, which for WM_NCLBUTTONDOWN holds
        // screen coordinates.
        std::vector<std::tuple<UINT, int, int>> out;
        for (const Logged& l : rec.log) {
            if (l.hwnd != hwnd)
                continue;
            switch (l.msg) {
            case WM_LBUTTONDOWN:
            case WM_LBUTTONUP:
            case WM_MOUSEMOVE:
            case WM_LBUTTONDBLCLK:
            case WM_NCLBUTTONDOWN:
                out.emplace_back(l.msg, GET_X_LPARAM(l.lParam), GET_Y_LPARAM(l.lParam));
                break;
            default:
                break;
            }
        }
        return out;
    }
    using Pens = std::vector<std::tuple<UINT, int, int>>;
};

TEST_F(WindowInput, PenGoesToTheDeepestWindowUnderItInClientCoordinates) {
    Recorder rec;
    HWND top = Make(rec, WS_POPUP | WS_VISIBLE, RECT{100, 100, 300, 300});
    HWND child = Make(rec, WS_CHILD | WS_VISIBLE | WS_BORDER, RECT{10, 20, 60, 70}, top);
    Platform::InjectTap(POINT{115, 125});
    Platform::InjectTap(POINT{200, 200});
    Platform::PumpMessages();
    // The child's client origin is (100 + 10 + 1, 100 + 20 + 1) = (111, 121), so the tap at (115,
    // 125) arrives as (4, 4). The tap at (200, 200) falls past the child's 160, 170 corner and
    // reaches top as (100, 100).
    EXPECT_EQ(Pen(rec, child), (Pens{{WM_LBUTTONDOWN, 4, 4}, {WM_LBUTTONUP, 4, 4}}));
    EXPECT_EQ(Pen(rec, top), (Pens{{WM_LBUTTONDOWN, 100, 100}, {WM_LBUTTONUP, 100, 100}}));
}

TEST_F(WindowInput, PenOnABorderIsANonClientPress) {
    Recorder rec;
    HWND w = Make(rec, WS_POPUP | WS_VISIBLE | WS_BORDER, RECT{0, 0, 50, 50});
    // x = 0 is the 1-pixel left border, so the hit test gives HTBORDER and the window gets a
    // non-client press, with no client press.
    Platform::InjectPenDown(POINT{0, 10});
    Platform::PumpMessages();
    ASSERT_NE(rec.Last(WM_NCLBUTTONDOWN), nullptr);
    EXPECT_EQ(rec.Last(WM_NCLBUTTONDOWN)->wParam, static_cast<WPARAM>(HTBORDER));
    EXPECT_EQ(rec.Count(WM_LBUTTONDOWN, w), 0);
}

TEST_F(WindowInput, CaptureTakesThePenWhereverItGoes) {
    Recorder rec;
    // Takes the capture on press and drops it on lift, so the move and the lift over b still go to
    // a.
    rec.handler = [](HWND hwnd, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_LBUTTONDOWN)
            SetCapture(hwnd);
        if (msg == WM_LBUTTONUP)
            ReleaseCapture();
        return std::nullopt;
    };
    HWND a = Make(rec, WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100});
    HWND b = Make(rec, WS_POPUP | WS_VISIBLE, RECT{200, 0, 300, 100});
    Platform::InjectPenDown(POINT{10, 10});
    Platform::InjectPenMove(POINT{250, 10});
    Platform::InjectPenUp(POINT{250, 20});
    Platform::PumpMessages();
    // a sits at the screen origin, so its client coordinates equal the screen points, even outside
    // its own rectangle.
    EXPECT_EQ(Pen(rec, a), (Pens{{WM_LBUTTONDOWN, 10, 10}, {WM_MOUSEMOVE, 250, 10}, {WM_LBUTTONUP, 250, 20}}));
    EXPECT_EQ(Pen(rec, b), Pens{});
    // ReleaseCapture in the WM_LBUTTONUP handler cleared the capture, and a heard of that once.
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(rec.Count(WM_CAPTURECHANGED, a), 1);
}

TEST_F(WindowInput, CaptureChangesAreTold) {
    Recorder rec;
    HWND a = Make(rec);
    HWND b = Make(rec);
    EXPECT_EQ(SetCapture(a), nullptr);
    // SetCapture returns the earlier holder, and that window is the one told by WM_CAPTURECHANGED.
    EXPECT_EQ(SetCapture(b), a);
    ASSERT_NE(rec.Last(WM_CAPTURECHANGED), nullptr);
    EXPECT_EQ(rec.Last(WM_CAPTURECHANGED)->hwnd, a);
    DestroyWindow(b);
    EXPECT_EQ(GetCapture(), nullptr) << "a destroyed window loses the capture";
}

TEST_F(WindowInput, PenDoesNotHover) {
    Recorder rec;
    HWND w = Make(rec, WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100});
    Platform::InjectPenMove(POINT{10, 10});
    Platform::PumpMessages();
    // A move with no press down delivers nothing: the stylus has no hover.
    EXPECT_EQ(rec.Count(WM_MOUSEMOVE, w), 0);
}

TEST_F(WindowInput, QuickSecondTapIsADoubleTapForWindowsThatAskForIt) {
    Recorder rec;
    HWND w = Make(rec, WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100});
    Platform::InjectTap(POINT{10, 10});
    clock.Advance(Platform::DoubleClickTime());
    Platform::InjectTap(POINT{12, 11});
    clock.Advance(Platform::DoubleClickTime() + 1);
    Platform::InjectTap(POINT{12, 11});
    Platform::PumpMessages();
    // The second tap comes exactly DoubleClickTime later and 2 and 1 pixels away, so it is a
    // double tap; the limit is inclusive. The third tap comes one tick past the limit, so it is a
    // plain press. The two downs are the first and third taps.
    EXPECT_EQ(rec.Count(WM_LBUTTONDBLCLK, w), 1);
    EXPECT_EQ(rec.Count(WM_LBUTTONDOWN, w), 2);
}

TEST_F(WindowInput, DisabledWindowsGetNoInput) {
    Recorder rec;
    HWND top = Make(rec, WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100});
    HWND child = Make(rec, WS_CHILD | WS_VISIBLE, RECT{0, 0, 50, 50}, top);
    EnableWindow(child, false);
    Platform::InjectTap(POINT{10, 10});
    Platform::PumpMessages();
    EXPECT_EQ(rec.Count(WM_LBUTTONDOWN, child), 0);
    // The first tap is in the child. The next, at (60, 60), is in top only.
    EXPECT_EQ(rec.Count(WM_LBUTTONDOWN, top), 1) << "a disabled child lets the pen through to its parent";

    EnableWindow(top, false);
    // Disabling a parent makes its child report itself disabled too.
    EXPECT_FALSE(IsWindowEnabled(child));
    Platform::InjectTap(POINT{60, 60});
    Platform::PumpMessages();
    // With top disabled the tap at (60, 60) gives nothing, so the count stays at the earlier 1.
    EXPECT_EQ(rec.Count(WM_LBUTTONDOWN, top), 1);
}

TEST_F(WindowInput, FocusChangesTellBothWindowsAboutTheOther) {
    Recorder rec;
    HWND top = Make(rec);
    HWND a = Make(rec, WS_CHILD | WS_VISIBLE, RECT{}, top);
    HWND b = Make(rec, WS_CHILD | WS_VISIBLE, RECT{}, top);
    SetFocus(a);
    // Clearing the log leaves only the messages caused by the switch from a to b, which the exact
    // count of two depends on.
    rec.log.clear();
    EXPECT_EQ(SetFocus(b), a);
    ASSERT_EQ(rec.log.size(), 2u);
    EXPECT_EQ(rec.log[0].hwnd, a);
    EXPECT_EQ(rec.log[0].msg, WM_KILLFOCUS);
    // The losing window hears first, and each wParam names the other window.
    EXPECT_EQ(rec.log[0].wParam, reinterpret_cast<WPARAM>(b));
    EXPECT_EQ(rec.log[1].hwnd, b);
    EXPECT_EQ(rec.log[1].msg, WM_SETFOCUS);
    EXPECT_EQ(rec.log[1].wParam, reinterpret_cast<WPARAM>(a));
    EXPECT_EQ(GetFocus(), b);
}

TEST_F(WindowInput, KeysGoToTheFocusAndDisablingItDropsTheFocus) {
    Recorder rec;
    HWND top = Make(rec);
    HWND field = Make(rec, WS_CHILD | WS_VISIBLE, RECT{}, top);
    SetFocus(field);
    Platform::InjectKey(VK_UP);
    Platform::PumpMessages();
    EXPECT_EQ(rec.Count(WM_KEYDOWN, field), 1);
    EnableWindow(field, false);
    // Disabling the focused window clears the focus entirely instead of moving it.
    EXPECT_EQ(GetFocus(), nullptr);
    Platform::InjectKey(VK_UP);
    Platform::PumpMessages();
    EXPECT_EQ(rec.Count(WM_KEYDOWN, top), 1) << "without a focus keys go to the active window";
}

TEST_F(WindowInput, FocusingAWindowActivatesItsTopLevelWindow) {
    Recorder rec;
    HWND first = Make(rec);
    HWND second = Make(rec);
    HWND inFirst = Make(rec, WS_CHILD | WS_VISIBLE, RECT{}, first);
    // The window made last is the active one.
    EXPECT_EQ(GetActiveWindow(), second);
    rec.log.clear();
    SetFocus(inFirst);
    EXPECT_EQ(GetActiveWindow(), first);
    ASSERT_NE(rec.Last(WM_ACTIVATE), nullptr);
    // second hears one WM_ACTIVATE, its deactivation. The last one, WA_ACTIVE, goes to first.
    EXPECT_EQ(rec.Count(WM_ACTIVATE, second), 1);
    EXPECT_EQ(LOWORD(rec.Last(WM_ACTIVATE)->wParam), WA_ACTIVE);
    EXPECT_EQ(GetFocus(), inFirst);
}

TEST_F(WindowInput, DestroyingTheActiveWindowActivatesItsOwner) {
    Recorder rec;
    HWND owner = Make(rec);
    HWND popup = Make(rec, WS_POPUP | WS_VISIBLE, RECT{}, owner);
    // A visible popup owned by owner became active on creation.
    EXPECT_EQ(GetActiveWindow(), popup);
    DestroyWindow(popup);
    EXPECT_EQ(GetActiveWindow(), owner);
    // Destroying the popup hands both activation and focus back to its owner.
    EXPECT_EQ(GetFocus(), owner);
}

TEST_F(WindowInput, ForegroundWithOwnedWindowsGoesToTheDialogOfADisabledOwner) {
    Recorder rec;
    HWND owner = Make(rec);
    HWND dialog = Make(rec, WS_POPUP | WS_VISIBLE, RECT{}, owner);
    HWND other = Make(rec);
    EnableWindow(owner, false);
    EXPECT_EQ(GetActiveWindow(), other);
    // With the handle's low bit set, the call goes to the owner's enabled owned popup rather than
    // to the disabled owner itself.
    SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<std::uintptr_t>(owner) | 1));
    EXPECT_EQ(GetForegroundWindow(), dialog);
}

TEST_F(WindowInput, TapAndHoldGivesTheContextMenuMessage) {
    Recorder rec;
    HWND top = Make(rec, WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 200});
    HWND child = Make(rec, WS_CHILD | WS_VISIBLE, RECT{50, 50, 150, 150}, top);
    Platform::InjectPenDown(POINT{60, 70});
    Platform::PumpMessages();
    clock.Advance(Platform::TapAndHoldDelay - 1);
    Platform::PumpMessages();
    EXPECT_EQ(rec.Count(WM_CONTEXTMENU), 0);
    clock.Advance(1);
    Platform::PumpMessages();
    ASSERT_EQ(rec.Count(WM_CONTEXTMENU, child), 1);
    // wParam names the window held, and lParam is the screen point; top sits at the origin, so
    // that is the pressed point.
    EXPECT_EQ(rec.Last(WM_CONTEXTMENU)->wParam, reinterpret_cast<WPARAM>(child));
    EXPECT_EQ(rec.Last(WM_CONTEXTMENU)->lParam, MAKELPARAM(60, 70));
    // The parent's copy comes from the child leaving the message to its default handling.
    EXPECT_EQ(rec.Count(WM_CONTEXTMENU, top), 1) << "a child that leaves it passes it to its parent";
    Platform::InjectPenUp(POINT{60, 70});
    // Lifting and waiting well past the delay must not fire a second menu for the same press.
    clock.Advance(5000);
    Platform::PumpMessages();
    EXPECT_EQ(rec.Count(WM_CONTEXTMENU, child), 1) << "once per press";
}

TEST_F(WindowInput, HoldComesBeforeALaterLiftThatWasAlreadyQueued) {
    Recorder rec;
    HWND w = Make(rec, WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 200});
    Platform::InjectPenDown(POINT{10, 10});
    clock.Advance(Platform::TapAndHoldDelay + 100);
    Platform::InjectPenUp(POINT{10, 10});
    // The press and the lift are both queued, with time past the delay, before anything is pumped;
    // the hold message must still be delivered between them.
    Platform::PumpMessages();
    const auto messages = rec.Messages(w);
    auto menu = std::find(messages.begin(), messages.end(), WM_CONTEXTMENU);
    auto up = std::find(messages.begin(), messages.end(), WM_LBUTTONUP);
    ASSERT_NE(menu, messages.end());
    EXPECT_LT(menu, up);
}

// A press whose lift counts as coming later: held past the delay it gives
// the context menu before the lift at once, with no clock running; held
// shorter, none.
TEST_F(WindowInput, PressHeldPastTheDelayIsATapAndHoldWithoutWaiting) {
    Recorder rec;
    HWND w = Make(rec, WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 200});
    // Returns the press-related messages since the last call and clears the log, so each press is
    // checked alone.
    const auto pressed = [&] {
        std::vector<UINT> out;
        for (UINT msg : rec.Messages(w))
            if (msg == WM_LBUTTONDOWN || msg == WM_CONTEXTMENU || msg == WM_LBUTTONUP)
                out.push_back(msg);
        rec.log.clear();
        return out;
    };
    Platform::InjectPress(POINT{10, 10}, Platform::TapAndHoldDelay);
    Platform::PumpMessages();
    ASSERT_EQ(rec.Count(WM_CONTEXTMENU, w), 1);
    EXPECT_EQ(rec.Last(WM_CONTEXTMENU)->lParam, MAKELPARAM(10, 10));
    EXPECT_EQ(pressed(), (std::vector<UINT>{WM_LBUTTONDOWN, WM_CONTEXTMENU, WM_LBUTTONUP}));
    // Moving on by more than the double-click time keeps the second press, at the same point, from
    // being read as a double tap.
    clock.Advance(Platform::TapAndHoldDelay + Platform::DoubleClickTime());
    // One tick short of the delay gives a plain tap with no context menu.
    Platform::InjectPress(POINT{10, 10}, Platform::TapAndHoldDelay - 1);
    Platform::PumpMessages();
    EXPECT_EQ(pressed(), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
}

// The wheel turns the window under the pointer, not the one that has the
// capture; a child that leaves it passes it to its parent; over no window
// it goes nowhere.
TEST_F(WindowInput, WheelGoesToTheWindowUnderThePointer) {
    Recorder rec;
    HWND top = Make(rec, WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 200});
    HWND child = Make(rec, WS_CHILD | WS_VISIBLE, RECT{50, 50, 150, 150}, top);
    HWND other = Make(rec, WS_POPUP | WS_VISIBLE, RECT{300, 0, 400, 100});
    SetCapture(other);
    // other holds the capture, yet the wheel goes by position. (250, 250) is past top's 200 by 200
    // and below other, so it reaches no window.
    Platform::InjectWheel(POINT{60, 70}, -2 * WHEEL_DELTA);
    Platform::InjectWheel(POINT{250, 250}, WHEEL_DELTA);
    Platform::PumpMessages();
    ASSERT_EQ(rec.Count(WM_MOUSEWHEEL, child), 1);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(rec.Last(WM_MOUSEWHEEL)->wParam), -2 * WHEEL_DELTA);
    EXPECT_EQ(rec.Last(WM_MOUSEWHEEL)->lParam, MAKELPARAM(60, 70)) << "the pointer on the screen";
    EXPECT_EQ(rec.Count(WM_MOUSEWHEEL, top), 1);
    EXPECT_EQ(rec.Count(WM_MOUSEWHEEL, other), 0);
    // The two messages are the child's and the one its default handling passes to top; the wheel
    // over nothing adds none.
    EXPECT_EQ(rec.Count(WM_MOUSEWHEEL), 2);
    ReleaseCapture();
}

TEST_F(WindowInput, MovingOrLiftingBeforeTheDelayGivesNoContextMenu) {
    struct Case {
        const char* name;
        POINT move;
        bool lift;
    };
    // SM_CXDRAG is the move the hold tolerates; one pixel more cancels it.
    const int drag = GetSystemMetrics(SM_CXDRAG);
    const Case cases[] = {
        {"lifted", POINT{10, 10}, true},
        {"moved beyond the drag distance", POINT{10 + drag + 1, 10}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh recorder and window, and it lifts the pen and destroys the window
        // at the end, so the next case starts with no press down.
        Recorder rec;
        HWND w = Make(rec, WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 200});
        Platform::InjectPenDown(POINT{10, 10});
        // 100 ticks is well inside the delay, so the lift or move comes before any hold could
        // fire.
        clock.Advance(100);
        if (c.lift)
            Platform::InjectPenUp(c.move);
        else
            Platform::InjectPenMove(c.move);
        clock.Advance(5000);
        Platform::PumpMessages();
        EXPECT_EQ(rec.Count(WM_CONTEXTMENU, w), 0);
        Platform::InjectPenUp(c.move);
        Platform::PumpMessages();
        DestroyWindow(w);
    }
    // A wobble within the drag distance still counts as holding still.
    Recorder rec;
    HWND w = Make(rec, WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 200});
    Platform::InjectPenDown(POINT{10, 10});
    // A move of exactly SM_CXDRAG pixels is still holding; the bound is inclusive.
    Platform::InjectPenMove(POINT{10 + drag, 10});
    clock.Advance(Platform::TapAndHoldDelay);
    Platform::PumpMessages();
    EXPECT_EQ(rec.Count(WM_CONTEXTMENU, w), 1);
}

} // namespace

namespace {

// Hook procedures are plain functions with no context, so the window to scroll and the keys seen
// are kept in globals; the test sets them before hooking.
HWND g_scrolled = nullptr;
std::vector<unsigned> g_secondHookSaw;

// Turns an F6 key-down into a line-up scroll sent to g_scrolled. It returns 1 so neither the later
// hooks nor the focus sees that key-down. Every other event, F6's release included, goes on down
// the chain.
LRESULT VolumeHook(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
    if (code == HC_ACTION && wParam == WM_KEYDOWN && key->vkCode == VK_F6) {
        SendMessage(g_scrolled, WM_VSCROLL, SB_LINEUP, 0);
        return 1;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Records the key code of every key-down it is shown and always passes the event on.
LRESULT WatchingHook(int code, WPARAM wParam, LPARAM lParam)
{
    if (wParam == WM_KEYDOWN)
        g_secondHookSaw.push_back(reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam)->vkCode);
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

class KeyboardHooks : public WindowTest {};

TEST_F(KeyboardHooks, HookSeesKeysFirstAndMaySwallowThem) {
    Recorder rec;
    HWND w = Make(rec);
    SetFocus(w);
    g_scrolled = w;
    g_secondHookSaw.clear();
    // The watching hook goes in first, and the newer volume hook runs ahead of it, so watching
    // never sees the swallowed F6.
    HHOOK watching = SetWindowsHookEx(WH_KEYBOARD_LL, &WatchingHook, nullptr, 0);
    HHOOK volume = SetWindowsHookEx(WH_KEYBOARD_LL, &VolumeHook, nullptr, 0);
    ASSERT_NE(volume, nullptr);
    Platform::InjectKey(VK_F6);
    Platform::InjectKey(VK_F7);
    Platform::PumpMessages();
    EXPECT_EQ(rec.Count(WM_VSCROLL, w), 1);
    ASSERT_EQ(rec.Count(WM_KEYDOWN, w), 1) << "F6 was swallowed";
    EXPECT_EQ(rec.Last(WM_KEYDOWN)->wParam, VK_F7);
    EXPECT_EQ(g_secondHookSaw, (std::vector<unsigned>{VK_F7})) << "the newer hook ran first";
    // Both releases arrive, since the volume hook lets key-ups through.
    EXPECT_EQ(rec.Count(WM_KEYUP, w), 2) << "releases are passed on";

    EXPECT_TRUE(UnhookWindowsHookEx(volume));
    // A handle that was already removed cannot be unhooked again.
    EXPECT_FALSE(UnhookWindowsHookEx(volume));
    UnhookWindowsHookEx(watching);
    Platform::InjectKey(VK_F6);
    Platform::PumpMessages();
    // With both hooks gone, F6 reaches the window as a key-down, making two with the earlier F7.
    EXPECT_EQ(rec.Count(WM_KEYDOWN, w), 2);
}

} // namespace
