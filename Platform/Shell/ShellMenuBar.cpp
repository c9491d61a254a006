// The menu bar with its two soft keys.

#include "ShellMenuBar.h"

#include "Drawing/Gdi.h"
#include "ShellImpl.h"
#include "ShellScreen.h"
#include "WindowSystem/MessageQueue.h"
#include "WindowSystem/Window.h"
#include "WindowSystem/WindowFocus.h"
#include "WindowSystem/WindowGeometry.h"
#include "WindowSystem/WindowImpl.h"
#include "WindowSystem/WindowPaint.h"

#include <map>
#include <mutex>
#include <utility>

using namespace Platform;

namespace {

// The class registered by EnsureBarClass and used by SHCreateMenuBar; every bar window is made of
// it, so BarProc handles all of them.
constexpr const char16_t* kBarClass = u"YolPlatformMenuBar";

// The bar's look.
constexpr COLORREF kBarColour = RGB(36, 52, 82);
constexpr COLORREF kBarEdge = RGB(96, 118, 160);
// Fills the half of the strip under the pen while it is held down, so the user sees which key a
// release there will press.
constexpr COLORREF kPressedColour = RGB(70, 96, 140);
constexpr COLORREF kCaption = RGB(255, 255, 255);
// Caption colour of a disabled button; Press and SHEnableSoftkey keep such a button from posting
// anything.
constexpr COLORREF kDisabledCaption = RGB(128, 140, 160);
// Scaled by ScaleY and passed negated as lfHeight, which GDI reads as the character height rather
// than the cell height.
constexpr int kCaptionHeight = 12; // logical pixels

// command is posted to the bar's owner as the low word of WM_COMMAND's wParam.
struct Button {
    int command = 0;
    std::u16string text;
    bool enabled = true;
};

// owner is the window the commands go to (SHMENUBARINFO's hwndParent); pressed is -1, or 0 or 1
// for the half held down.
struct Bar {
    HWND owner = nullptr;
    std::vector<Button> buttons;
    int pressed = -1;
};

// One mutex guards both maps: byWindow is keyed by the bar's own window, resources by (module, id)
// as RegisterMenuBarResource stores them.
struct Bars {
    std::mutex m;
    std::map<HWND, Bar> byWindow;
    std::map<std::pair<HINSTANCE, int>, std::vector<MenuBarButton>> resources;
};

// Allocated once and never deleted, so it stays usable while other statics are destroyed at exit.
Bars& TheBars()
{
    static Bars* bars = new Bars;
    return *bars;
}

// Runs f under the bars lock on the bar's state; for an unknown or destroyed bar it returns a
// value-initialized result (false, 0, null, empty string) without calling f. f must not take the
// bars lock again, as std::mutex is not recursive.
template <typename F>
auto WithBar(HWND bar, F f) -> decltype(f(std::declval<Bar&>()))
{
    Bars& bars = TheBars();
    std::lock_guard<std::mutex> lock(bars.m);
    auto it = bars.byWindow.find(bar);
    if (it == bars.byWindow.end())
        return decltype(f(std::declval<Bar&>()))();
    return f(it->second);
}

// The bar that shows: the active window's own, else (for a pop-up menu or
// a small dialog without one) that of the nearest window it is owned by,
// as long as that window takes input.
HWND BarFor(HWND active)
{
    // Copies (bar, owner) pairs so that the owner walk below calls into the window system without
    // the bars lock held.
    std::vector<std::pair<HWND, HWND>> bars;
    {
        Bars& all = TheBars();
        std::lock_guard<std::mutex> lock(all.m);
        for (const auto& [bar, state] : all.byWindow)
            bars.emplace_back(bar, state.owner);
    }
    // Walks from the active window up its owner chain; the first window that is the top-level of
    // some bar's owner decides. If that window is disabled (a modal dialog over it), the result is
    // null with no further search. Example: a menu owned by a dialog owned by the main window
    // shows the dialog's bar when the dialog has one, else the main window's.
    for (HWND top = active; top; top = GetWindow(top, GW_OWNER)) {
        for (const auto& [bar, owner] : bars) {
            if (GetTopLevelWindow(owner) == top)
                return IsWindowEnabled(top) ? bar : nullptr;
        }
    }
    return nullptr;
}

HWND ActiveMenuBar()
{
    return BarFor(GetActiveWindow());
}

// Only an in-range, enabled button posts; the owner and command are read under the lock and posted
// after it is released.
void Press(HWND bar, int index)
{
    HWND owner = nullptr;
    int command = 0;
    const bool found = WithBar(bar, [&](Bar& b) {
        if (index < 0 || index >= static_cast<int>(b.buttons.size()) || !b.buttons[index].enabled)
            return false;
        owner = b.owner;
        command = b.buttons[index].command;
        return true;
    });
    if (found)
        PostMessage(owner, WM_COMMAND, MAKEWPARAM(static_cast<unsigned>(command), 0), 0);
}

// Full screen width, SM_CYMENU high, flush with the bottom edge; rerun on WM_SETTINGCHANGE so the
// bar follows screen changes.
void Place(HWND bar)
{
    const ScreenInfo screen = GetScreen();
    const int height = GetSystemMetrics(SM_CYMENU);
    SetWindowPos(bar, nullptr, 0, screen.height - height, screen.width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Captions, states and the pressed half are copied under the lock and drawn without it; only the
// first two buttons are drawn, and a missing one shows as an empty, disabled caption.
void Paint(HWND bar)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(bar, &ps);
    if (!hdc)
        return;
    RECT client;
    GetClientRect(bar, &client);
    std::u16string captions[2];
    bool enabled[2] = {false, false};
    int pressed = -1;
    WithBar(bar, [&](Bar& b) {
        for (size_t i = 0; i < b.buttons.size() && i < 2; ++i) {
            captions[i] = b.buttons[i].text;
            enabled[i] = b.buttons[i].enabled;
        }
        pressed = b.pressed;
        return true;
    });
    DrawSoftKeys(hdc, client, captions, enabled, pressed);
    EndPaint(bar, &ps);
}

// Returns -1 outside the client area, else 0 for the left half and 1 for the right. Example: width
// 240 gives x 119 → 0 and x 120 → 1.
int HalfAt(HWND bar, LPARAM lParam)
{
    RECT client;
    GetClientRect(bar, &client);
    const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    if (!PtInRect(&client, p))
        return -1;
    return p.x < client.right / 2 ? 0 : 1;
}

// No erase is asked for, since DrawSoftKeys fills the whole strip.
void SetPressed(HWND bar, int pressed)
{
    WithBar(bar, [&](Bar& b) {
        b.pressed = pressed;
        return true;
    });
    InvalidateRect(bar, nullptr, false);
}

LRESULT BarProc(HWND bar, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_PAINT:
        Paint(bar);
        return 0;
    case WM_LBUTTONDOWN:
        // Capture keeps the button-up coming to the bar when the pen leaves it; HalfAt then gives
        // -1 and nothing is pressed.
        SetCapture(bar);
        SetPressed(bar, HalfAt(bar, lParam));
        return 0;
    // A key fires only when the pen goes up on the half it went down on: down on the left,
    // released on the right, presses nothing.
    case WM_LBUTTONUP: {
        int pressed = -1;
        WithBar(bar, [&](Bar& b) {
            pressed = b.pressed;
            return true;
        });
        const int released = HalfAt(bar, lParam);
        // The pressed half is read before it is cleared here; ReleaseCapture's WM_CAPTURECHANGED
        // then clears it again harmlessly.
        SetPressed(bar, -1);
        ReleaseCapture();
        if (pressed >= 0 && pressed == released)
            Press(bar, pressed);
        return 0;
    }
    case WM_CAPTURECHANGED:
        // Capture taken by another window cancels the press without posting.
        SetPressed(bar, -1);
        return 0;
    case WM_SHELL_SOFTKEY:
        Press(bar, static_cast<int>(wParam));
        return 0;
    case WM_SETTINGCHANGE:
        Place(bar);
        return 0;
    case WM_SHELL_SYNCBAR: {
        // Compared with the current visibility so the bar is shown or hidden only on a change;
        // SW_SHOWNA shows it without activating it.
        const bool mine = ActiveMenuBar() == bar;
        if (mine != IsWindowVisible(bar))
            ShowWindow(bar, mine ? SW_SHOWNA : SW_HIDE);
        return 0;
    }
    case WM_NCDESTROY: {
        // Dropping the entry makes every later WithBar call on this handle see an unknown bar.
        Bars& bars = TheBars();
        std::lock_guard<std::mutex> lock(bars.m);
        bars.byWindow.erase(bar);
        return 0;
    }
    default:
        return DefWindowProc(bar, msg, wParam, lParam);
    }
}

bool EnsureBarClass()
{
    return EnsureClass(kBarClass, BarProc);
}

// The new text or state already lives in byWindow; only a repaint is needed.
void Relabel(HWND bar)
{
    InvalidateRect(bar, nullptr, false);
}

} // namespace

void RegisterMenuBarResource(HINSTANCE module, int id, const std::vector<MenuBarButton>& buttons)
{
    Bars& bars = TheBars();
    std::lock_guard<std::mutex> lock(bars.m);
    bars.resources[{module, id}] = buttons;
}

// The resource is looked up first, so an unregistered one fails before any window is made or
// replaced; with SHCMBF_EMPTYBAR the bar has no buttons.
bool SHCreateMenuBar(SHMENUBARINFO* info)
{
    if (!info || !IsWindow(info->hwndParent) || !EnsureBarClass())
        return false;
    std::vector<Button> buttons;
    if (!(info->dwFlags & SHCMBF_EMPTYBAR)) {
        Bars& bars = TheBars();
        std::lock_guard<std::mutex> lock(bars.m);
        auto it = bars.resources.find({info->hInstRes, static_cast<int>(info->nToolBarId)});
        if (it == bars.resources.end())
            return false;
        for (const MenuBarButton& b : it->second)
            buttons.push_back(Button{b.command, b.text, true});
    }
    auto data = ShellData(info->hwndParent, true);
    HWND previous;
    {
        WindowLock lock;
        previous = data->menuBar;
    }
    // The window's previous bar is destroyed before the new one is made, so a window carries at
    // most one.
    if (previous)
        DestroyWindow(previous);

    const ScreenInfo screen = GetScreen();
    const int height = GetSystemMetrics(SM_CYMENU);
    // A topmost, non-activating pop-up owned by hwndParent, so tapping it never takes activation
    // from the window whose commands it posts.
    const HWND bar = CreateWindowEx(WS_EX_TOPMOST | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, kBarClass, u"", WS_POPUP, 0,
                                    screen.height - height, screen.width, height, info->hwndParent, nullptr,
                                    info->hInstRes, nullptr);
    if (!bar)
        return false;
    {
        Bars& bars = TheBars();
        std::lock_guard<std::mutex> lock(bars.m);
        // Registered only after creation: a paint arriving before this finds no entry and draws
        // empty captions.
        bars.byWindow[bar] = Bar{info->hwndParent, std::move(buttons), -1};
    }
    {
        WindowLock lock;
        data->menuBar = bar;
    }
    info->hwndMB = bar;
    // Shown at once only when its window's top level is active; otherwise WM_SHELL_SYNCBAR shows
    // it when that window becomes active.
    if (!(info->dwFlags & SHCMBF_HIDDEN) && GetTopLevelWindow(info->hwndParent) == GetActiveWindow())
        ShowWindow(bar, SW_SHOWNA);
    return true;
}

bool SHEnableSoftkey(HWND menuBar, UINT id, bool byIndex, bool enable)
{
    // Only the first button whose position (byIndex) or command matches changes; false when none
    // matches or the bar is unknown.
    const bool changed = WithBar(menuBar, [&](Bar& b) {
        for (size_t i = 0; i < b.buttons.size(); ++i) {
            if (byIndex ? i == id : b.buttons[i].command == static_cast<int>(id)) {
                b.buttons[i].enabled = enable;
                return true;
            }
        }
        return false;
    });
    if (changed)
        Relabel(menuBar);
    return changed;
}

namespace Platform {

// Draws the background, the pressed half (when pressed is 0 or 1), a one-pixel top edge, then each
// caption centred on one line with an ellipsis; DT_NOPREFIX shows '&' as it stands. The DC's mode
// and font are restored afterwards.
void DrawSoftKeys(HDC hdc, const RECT& strip, const std::u16string captions[2], const bool enabled[2], int pressed)
{
    HBRUSH background = CreateSolidBrush(kBarColour);
    FillRect(hdc, &strip, background);
    DeleteObject(background);
    const int half = (strip.left + strip.right) / 2;
    const RECT halves[2] = {{strip.left, strip.top, half, strip.bottom}, {half, strip.top, strip.right, strip.bottom}};
    if (pressed == 0 || pressed == 1) {
        HBRUSH highlight = CreateSolidBrush(kPressedColour);
        FillRect(hdc, &halves[pressed], highlight);
        DeleteObject(highlight);
    }
    const RECT edge{strip.left, strip.top, strip.right, strip.top + 1};
    HBRUSH edgeBrush = CreateSolidBrush(kBarEdge);
    FillRect(hdc, &edge, edgeBrush);
    DeleteObject(edgeBrush);

    LOGFONTW lf;
    lf.lfHeight = -ScaleY(kCaptionHeight);
    lf.lfWeight = FW_BOLD;
    std::u16string(u"Tahoma").copy(lf.lfFaceName, LF_FACESIZE - 1);
    HFONT font = CreateFontIndirect(&lf);
    HGDIOBJ oldFont = SelectObject(hdc, font);
    const int oldMode = SetBkMode(hdc, TRANSPARENT);
    for (int i = 0; i < 2; ++i) {
        RECT r = halves[i];
        SetTextColor(hdc, enabled[i] ? kCaption : kDisabledCaption);
        DrawText(hdc, captions[i].c_str(), static_cast<int>(captions[i].size()), &r,
                 DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    }
    SetBkMode(hdc, oldMode);
    SelectObject(hdc, oldFont);
    DeleteObject(font);
}

int MenuBarButtonCount(HWND menuBar)
{
    // 0 for an unknown bar, through WithBar's default.
    return WithBar(menuBar, [](Bar& b) { return static_cast<int>(b.buttons.size()); });
}

int MenuBarButtonCommand(HWND menuBar, int index)
{
    int command = -1;
    WithBar(menuBar, [&](Bar& b) {
        if (index >= 0 && index < static_cast<int>(b.buttons.size()))
            command = b.buttons[index].command;
        return true;
    });
    return command;
}

bool SetMenuBarButtonText(HWND menuBar, int command, const char16_t* text)
{
    const bool changed = WithBar(menuBar, [&](Bar& b) {
        for (Button& button : b.buttons) {
            if (button.command == command) {
                // A null text clears the caption; only the first button with that command is
                // relabelled.
                button.text = text ? text : u"";
                return true;
            }
        }
        return false;
    });
    if (changed)
        Relabel(menuBar);
    return changed;
}

std::u16string MenuBarButtonText(HWND menuBar, int index)
{
    return WithBar(menuBar, [&](Bar& b) {
        if (index < 0 || index >= static_cast<int>(b.buttons.size()))
            return std::u16string();
        return b.buttons[index].text;
    });
}

bool IsSoftKeyEnabled(HWND menuBar, int index)
{
    return WithBar(menuBar, [&](Bar& b) {
        return index >= 0 && index < static_cast<int>(b.buttons.size()) && b.buttons[index].enabled;
    });
}

HWND GetMenuBar(HWND hwnd)
{
    auto data = ShellData(hwnd, false);
    WindowLock lock;
    // WM_NCDESTROY drops only the Bars entry, not data->menuBar, so Live keeps a destroyed bar's
    // handle from being returned.
    return data && WindowManager::Get().Live(data->menuBar) ? data->menuBar : nullptr;
}

HWND ShownMenuBar()
{
    return ActiveMenuBar();
}

HWND MenuBarOwner(HWND menuBar)
{
    return WithBar(menuBar, [](Bar& b) { return b.owner; });
}

void ShellActivationChanged()
{
    // Snapshot, then messages sent outside the lock: SendNotifyMessage runs a same-thread bar's
    // procedure at once, and its ActiveMenuBar takes the bars lock.
    std::vector<std::pair<HWND, HWND>> bars;
    {
        Bars& all = TheBars();
        std::lock_guard<std::mutex> lock(all.m);
        for (const auto& [bar, state] : all.byWindow)
            bars.emplace_back(bar, state.owner);
    }
    for (const auto& [bar, owner] : bars)
        SendNotifyMessage(bar, WM_SHELL_SYNCBAR, 0, 0);
}

HWND SoftKeyWindow(bool passBubble)
{
    const HWND active = GetActiveWindow();
    // A window holding both capture and focus is running its own input loop, as a pop-up menu
    // does.
    const bool loopOfItsOwn = active != nullptr && GetCapture() == active && GetFocus() == active;
    // A bubble takes them unless the user opened such a window over it.
    if (const HWND bubble = passBubble ? nullptr : ShownBubble())
        if (!loopOfItsOwn || !InFrontOf(active, bubble))
            return bubble;
    // The bar under such a window is its owner's: pressed, it would open
    // the owner's menus over the one the user is in.
    if (loopOfItsOwn)
        return nullptr;
    // Null when no bar belongs to the active window's owner chain, or when that chain's window is
    // disabled.
    return ActiveMenuBar();
}

} // namespace Platform
