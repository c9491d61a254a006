// The notification bubble: the window that shows the notification the model
// has popped up.

#include "CYolClock.h"
#include "DesktopNotifications.h"
#include "Drawing/Gdi.h"
#include "Shell.h"
#include "ShellBubbleBody.h"
#include "ShellImpl.h"
#include "ShellNotification.h"
#include "ShellScreen.h"
#include "WindowSystem/MessageQueue.h"
#include "WindowSystem/MessageQueueImpl.h"
#include "WindowSystem/Timers.h"
#include "WindowSystem/Window.h"
#include "WindowSystem/WindowFocus.h"
#include "WindowSystem/WindowGeometry.h"
#include "WindowSystem/WindowImpl.h"
#include "WindowSystem/WindowPaint.h"
#include "WindowSystem/WindowPaintImpl.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace Platform;

namespace {

constexpr const char16_t* kBubbleClass = u"YolPlatformBubble";
constexpr std::uintptr_t kDurationTimer = 1;
// Posted to the bubble by other threads: bring the window in line with the
// model.
constexpr UINT kSyncMessage = WM_USER + 1;

// The bubble's look, in logical pixels and colours.
constexpr int kBodyHeight = 120;
constexpr int kTitleHeight = 20;
constexpr int kMargin = 4;
constexpr int kTitleFont = 12;
constexpr int kBodyFont = 11;
constexpr int kIconSide = 16;
constexpr COLORREF kTitleText = RGB(255, 255, 255);
constexpr COLORREF kBody = RGB(255, 255, 255);
constexpr COLORREF kBodyText = RGB(0, 0, 0);

// Shared state of the single bubble window. Every field is read and written under m, since the
// model's threads and the bubble's own thread both reach it.
struct Bubble {
    std::mutex m;
    HWND window = nullptr;
    // The soft key being held: -1 for none, 0 for the left key, 1 for the right.
    int pressed = -1;
    // Where the last bubble showed, gone or not: a press made on it is
    // that bubble's.
    RECT place{0, 0, 0, 0};
    // The notification whose bubble shows, and the tick it came on screen.
    std::uint32_t shownSerial = 0;
    std::uint64_t shownAt = 0;
    // The user called that bubble up: it is seen as it comes.
    bool calledUp = false;
    // The notification whose bubble the user called up and that has not
    // shown yet.
    std::uint32_t calling = 0;
};

Bubble& TheBubble()
{
    // Allocated once and never deleted, so the state stays reachable for the whole run.
    static Bubble* bubble = new Bubble;
    return *bubble;
}

HWND BubbleWindow()
{
    Bubble& b = TheBubble();
    std::lock_guard<std::mutex> lock(b.m);
    return b.window;
}

int Pressed()
{
    Bubble& b = TheBubble();
    std::lock_guard<std::mutex> lock(b.m);
    return b.pressed;
}

void SetPressed(HWND hwnd, int pressed)
{
    {
        Bubble& b = TheBubble();
        std::lock_guard<std::mutex> lock(b.m);
        b.pressed = pressed;
    }
    // The whole window is repainted without erasing, and only after the lock is released.
    InvalidateRect(hwnd, nullptr, false);
}

RECT KeyStrip(HWND hwnd)
{
    RECT client;
    GetClientRect(hwnd, &client);
    // The soft keys sit along the client area's bottom, one menu-bar height tall.
    client.top = client.bottom - GetSystemMetrics(SM_CYMENU);
    return client;
}

HFONT MakeFont(int logicalHeight, bool bold)
{
    LOGFONTW lf;
    // A negative lfHeight asks for the character height rather than the cell height, scaled to the
    // screen.
    lf.lfHeight = -ScaleY(logicalHeight);
    lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    std::u16string(u"Tahoma").copy(lf.lfFaceName, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

// The body as the bubble lays it out, its font selected into `hdc`.
BubbleBody LayBody(HDC hdc, const ShellNotification& n, int bubbleWidth)
{
    // The body is as wide as the bubble less a margin on each side.
    return BubbleBody(hdc, n.html, BubblePictures(), bubbleWidth - 2 * ScaleX(kMargin));
}

// Over the bottom of the screen, as high as the notification's body needs
// (never lower than the bubble's own height), up to the notification
// area's strip at the top.
RECT Placement(const ShellNotification& n)
{
    const ScreenInfo screen = GetScreen();
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = MakeFont(kBodyFont, false);
    HGDIOBJ old = SelectObject(dc, font);
    // The body is laid out at the full screen width on a throw-away memory DC, with the same font
    // Paint uses, so the measured height matches what gets drawn.
    const int text = LayBody(dc, n, screen.width).Height();
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
    // Worked numbers at a scale of one, with a text height of 200 and a menu bar of 26: body =
    // max(120, 20 + 8 + 200) = 228 and height = 254. On a 320-high screen whose work area starts
    // at 20, the cap is 300, so the bubble spans y 66 to 320.
    const int body = std::max(ScaleY(kBodyHeight), ScaleY(kTitleHeight) + 2 * ScaleY(kMargin) + text);
    const int height = std::min(body + GetSystemMetrics(SM_CYMENU), screen.height - GetWorkArea().top);
    return RECT{0, screen.height - height, screen.width, screen.height};
}

void FillColour(HDC hdc, const RECT& r, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(hdc, &r, brush);
    DeleteObject(brush);
}

void Paint(HWND hwnd)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    if (!hdc)
        return;
    ShellNotification n;
    const bool have = BubbleNotification(&n);
    RECT client;
    GetClientRect(hwnd, &client);
    const RECT strip = KeyStrip(hwnd);
    const RECT band{client.left, client.top, client.right, client.top + ScaleY(kTitleHeight)};
    // The body fills the space between the title band and the soft-key strip.
    RECT body{client.left, band.bottom, client.right, strip.top};
    FillColour(hdc, body, kBody);
    FillColour(hdc, band, kShellBand);
    HBRUSH frame = CreateSolidBrush(kShellEdge);
    FrameRect(hdc, &client, frame);
    DeleteObject(frame);

    const int oldMode = SetBkMode(hdc, TRANSPARENT);
    HFONT titleFont = MakeFont(kTitleFont, true);
    HGDIOBJ oldFont = SelectObject(hdc, titleFont);
    RECT titleRect = band;
    InflateRect(&titleRect, -ScaleX(kMargin), 0);
    if (have && n.picture.get()) {
        // The notification's icon leads the title.
        const int side = std::min(ScaleY(kIconSide), static_cast<int>(band.bottom - band.top));
        const int top = band.top + (band.bottom - band.top - side) / 2;
        DrawIconEx(hdc, titleRect.left, top, n.picture.get(), side, side, 0, nullptr, DI_NORMAL);
        titleRect.left += side + ScaleX(kMargin);
    }
    SetTextColor(hdc, kTitleText);
    if (have)
        DrawText(hdc, n.title.c_str(), static_cast<int>(n.title.size()), &titleRect,
                 DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);

    HFONT bodyFont = MakeFont(kBodyFont, false);
    SelectObject(hdc, bodyFont);
    InflateRect(&body, -ScaleX(kMargin), -ScaleY(kMargin));
    SetTextColor(hdc, kBodyText);
    if (have) {
        BubbleBody laid = LayBody(hdc, n, client.right - client.left);
        // Lines that do not fit the body's height are dropped, and the last kept line ends in an
        // ellipsis.
        laid.FitTo(hdc, body.bottom - body.top);
        laid.Draw(hdc, POINT{body.left, body.top});
    }
    SelectObject(hdc, oldFont);
    DeleteObject(titleFont);
    DeleteObject(bodyFont);
    SetBkMode(hdc, oldMode);

    std::u16string captions[2];
    bool enabled[2] = {false, false};
    for (int i = 0; have && i < 2; ++i) {
        captions[i] = n.keys[i].title;
        // A key is drawn enabled only when it has a caption and is not flagged
        // NOTIF_SOFTKEY_FLAGS_DISABLED. With no notification, both keys show empty and disabled.
        enabled[i] = !n.keys[i].title.empty() && !(n.keys[i].flags & NOTIF_SOFTKEY_FLAGS_DISABLED);
    }
    DrawSoftKeys(hdc, strip, captions, enabled, Pressed());
    EndPaint(hwnd, &ps);
}

int KeyAt(HWND hwnd, LPARAM lParam)
{
    const RECT strip = KeyStrip(hwnd);
    const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    if (!PtInRect(&strip, p))
        return -1;
    // The strip is split at its middle: the left half is key 0 and the right half is key 1. A
    // point outside the strip gives -1.
    return p.x < (strip.left + strip.right) / 2 ? 0 : 1;
}

LRESULT BubbleProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_PAINT:
        Paint(hwnd);
        return 0;
    case WM_LBUTTONDOWN:
        // Capture keeps the release coming to the bubble even when it happens outside the window.
        SetCapture(hwnd);
        SetPressed(hwnd, KeyAt(hwnd, lParam));
        return 0;
    case WM_LBUTTONUP: {
        const int pressed = Pressed();
        SetPressed(hwnd, -1);
        ReleaseCapture();
        // A key fires only when the release lands on the same key the press began on. Sliding off
        // cancels it.
        if (pressed >= 0 && pressed == KeyAt(hwnd, lParam))
            PressBubbleKey(pressed);
        return 0;
    }
    case WM_CAPTURECHANGED:
        // Losing capture, for example to another window, drops the pressed look without firing.
        SetPressed(hwnd, -1);
        return 0;
    case WM_SHELL_SOFTKEY:
        PressBubbleKey(static_cast<int>(wParam));
        return 0;
    case kSyncMessage:
        // wParam carries the restartTimer flag from SyncBubbleOnItsThread; RequestBubbleSync posts
        // 0.
        SyncBubble(wParam != 0);
        return 0;
    case WM_TIMER:
        if (wParam == kDurationTimer) {
            // The timer is one-shot: it is killed before the model is told the bubble timed out.
            KillTimer(hwnd, kDurationTimer);
            BubbleTimedOut();
        }
        return 0;
    case WM_SETTINGCHANGE: {
        ShellNotification n;
        if (!BubbleNotification(&n))
            return 0;
        // The bubble is re-placed for the new screen, and the stored place is updated so that
        // presses are judged against it.
        const RECT r = Placement(n);
        SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        Bubble& b = TheBubble();
        std::lock_guard<std::mutex> lock(b.m);
        b.place = r;
        return 0;
    }
    case WM_NCDESTROY: {
        Bubble& b = TheBubble();
        std::lock_guard<std::mutex> lock(b.m);
        // The shared state is reset only when the window being destroyed is still the recorded
        // bubble.
        if (b.window == hwnd) {
            b.window = nullptr;
            b.pressed = -1;
            b.shownSerial = 0;
        }
        return 0;
    }
    default:
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

HWND MakeBubbleWindow(const RECT& r)
{
    EnsureClass(kBubbleClass, BubbleProc);
    // Topmost and never activated, so the bubble shows over other windows without taking focus
    // from them.
    const HWND hwnd = CreateWindowEx(WS_EX_TOPMOST | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, kBubbleClass, u"",
                                     WS_POPUP, r.left, r.top, r.right - r.left, r.bottom - r.top, nullptr, nullptr,
                                     nullptr, nullptr);
    Bubble& b = TheBubble();
    std::lock_guard<std::mutex> lock(b.m);
    b.window = hwnd;
    return hwnd;
}

} // namespace

namespace Platform {

void SyncBubble(bool restartTimer)
{
    // The notification area shows every change of the model.
    MarkScreenDirty();
    ShellNotification n;
    HWND hwnd = BubbleWindow();
    if (!BubbleNotification(&n)) {
        if (hwnd)
            DestroyWindow(hwnd);
        return;
    }
    const RECT place = Placement(n);
    if (!hwnd) {
        hwnd = MakeBubbleWindow(place);
        restartTimer = true;
    }
    if (!hwnd)
        return;
    if (restartTimer) {
        KillTimer(hwnd, kDurationTimer);
        if (n.duration != SHN_DURATION_FOREVER)
            SetTimer(hwnd, kDurationTimer, n.duration > 0xFFFFFFFFu / 1000 ? 0xFFFFFFFFu : n.duration * 1000, nullptr);
    }
    const bool wasShown = IsWindowVisible(hwnd);
    // A notice comes in front as it shows; one that only changes stays
    // where it is, behind a menu the user opened over it since.
    bool newNotice = !wasShown;
    {
        Bubble& b = TheBubble();
        std::lock_guard<std::mutex> lock(b.m);
        newNotice = newNotice || b.shownSerial != n.serial;
    }
    InvalidateRect(hwnd, nullptr, false);
    // A new or different notice is raised to HWND_TOPMOST. A mere update passes SWP_NOZORDER and
    // keeps its place in the stack.
    SetWindowPos(hwnd, HWND_TOPMOST, place.left, place.top, place.right - place.left, place.bottom - place.top,
                 SWP_NOACTIVATE | SWP_SHOWWINDOW | (newNotice ? 0u : SWP_NOZORDER));
    Bubble& b = TheBubble();
    std::lock_guard<std::mutex> lock(b.m);
    b.place = place;
    // Show time and called-up state are reset only when the bubble first shows or switches to
    // another serial. calledUp becomes true when the user had asked for this serial before it
    // appeared.
    if (!wasShown || b.shownSerial != n.serial) {
        b.shownSerial = n.serial;
        b.shownAt = CYolClock::Current().TickCount64();
        b.calledUp = b.calling == n.serial;
        b.calling = 0;
    }
}

// Unlike SyncBubble, this only posts the sync, without a timer restart. With no bubble window it
// just marks the screen dirty.
void RequestBubbleSync()
{
    MarkScreenDirty();
    if (const HWND hwnd = BubbleWindow())
        PostMessage(hwnd, kSyncMessage, 0, 0);
}

void SyncBubbleOnItsThread(bool restartTimer)
{
    const HWND hwnd = BubbleWindow();
    bool here = true;
    if (hwnd) {
        WindowLock lock;
        const Window* w = WindowManager::Get().Live(hwnd);
        // A dead or missing window counts as here, so the sync runs directly on the caller's
        // thread and may create the window there.
        here = !w || w->queue->thread == std::this_thread::get_id();
    }
    if (here)
        SyncBubble(restartTimer);
    else
        PostMessage(hwnd, kSyncMessage, restartTimer ? 1 : 0, 0);
}

HWND ShownBubble()
{
    const HWND hwnd = BubbleWindow();
    return hwnd && IsWindowVisible(hwnd) ? hwnd : nullptr;
}

std::uint32_t ShownBubbleSerial()
{
    // 0 when no bubble is visible, else BubbleSerial's value.
    return ShownBubble() ? BubbleSerial() : 0;
}

// Checks the last placement, so a press still belongs to a bubble that has just gone.
bool OnBubblePlace(POINT screen)
{
    Bubble& b = TheBubble();
    std::lock_guard<std::mutex> lock(b.m);
    return PtInRect(&b.place, screen);
}

bool BubbleSeenBy(std::uint32_t serial, std::uint64_t tick)
{
    Bubble& b = TheBubble();
    std::lock_guard<std::mutex> lock(b.m);
    // Seen when the serial is not the one showing, when the user called the bubble up, when the
    // tick is earlier than shownAt (which also keeps the unsigned subtraction from wrapping), or
    // when BubbleUnseenMs has passed since it showed.
    return serial != b.shownSerial || b.calledUp || tick < b.shownAt || tick - b.shownAt >= BubbleUnseenMs;
}

void BubbleCalledUp(std::uint32_t serial)
{
    Bubble& b = TheBubble();
    std::lock_guard<std::mutex> lock(b.m);
    // A bubble that already shows is marked at once. Otherwise the serial waits in calling until
    // SyncBubble shows it.
    if (b.shownSerial == serial)
        b.calledUp = true;
    else
        b.calling = serial;
}

bool BubbleTakesKeys()
{
    // The bubble takes keys only while one is visible and counts as seen.
    const std::uint32_t serial = ShownBubbleSerial();
    return serial != 0 && BubbleSeenBy(serial, CYolClock::Current().TickCount64());
}

HWND GetNotificationBubble()
{
    return ShownBubble();
}

} // namespace Platform
