#pragma once
// Inside the shell: what the window and input code ask of it, and the shell
// state a window carries (guarded by the window lock).

#include "PlatformTypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Platform {

struct ShellNotification;
struct TrayItem;

// The shell's own look, shared by the bubble's title band and the
// notification area: a dark blue band edged in a lighter blue.
constexpr COLORREF kShellBand = RGB(36, 52, 82);
constexpr COLORREF kShellEdge = RGB(96, 118, 160);

// Sent by the input code to the window that shows the soft keys when F1
// (wParam 0) or F2 (wParam 1) is pressed.
constexpr UINT WM_SHELL_SOFTKEY = 0x008E;
// Tells a menu bar that the active window changed: it shows only for its
// own window.
constexpr UINT WM_SHELL_SYNCBAR = 0x008F;
// Posted to a notification's sink for a tap on its mark in the notification
// area, or for the area's key: the default window procedure shows the
// notification of serial wParam as the bubble, or puts it back into the
// area when its bubble shows. On the sink's thread, as the bubble is made
// by the thread that adds the notification.
constexpr UINT WM_SHELL_TRAYOPEN = 0x0090;

struct ShellWindowData {
    // What SHInitDialog was asked for.
    std::uint32_t initFlags = 0;
    // Kept at the size of the screen (less the menu bar) on screen changes.
    bool fullScreen = false;
    // The last SHFullScreen state asked for.
    std::uint32_t fullScreenState = 0;
    HWND menuBar = nullptr;
};

// The window's shell state; made on request, else null when it has none.
std::shared_ptr<ShellWindowData> ShellData(HWND hwnd, bool make);

// The active window changed: only its menu bar shows.
void ShellActivationChanged();
// The window whose soft keys F1 and F2 press now: the shown notification
// bubble (unless `passBubble`: the keys were pressed before it showed),
// else the active window's menu bar; null when there is none, and while
// the window in front holds the pen and the keys itself (a pop-up menu
// running its own loop), whose keys they then are.
HWND SoftKeyWindow(bool passBubble);
// The bubble that shows, or null (ShellBubble.cpp).
HWND ShownBubble();
// The serial of the notification whose bubble shows; 0 when none does.
std::uint32_t ShownBubbleSerial();
// Whether a point of the screen lies where the last bubble showed.
bool OnBubblePlace(POINT screen);
// Whether the user can have seen the bubble of notification `serial` by
// `tick` (CYolClock's): true unless it is the one showing and came on
// screen less than BubbleUnseenMs before.
bool BubbleSeenBy(std::uint32_t serial, std::uint64_t tick);
// The user called the bubble of notification `serial` up (its mark in the
// notification area, the area's key): it is seen as it comes.
void BubbleCalledUp(std::uint32_t serial);
// Makes the bubble window match the model: shown with the notification
// that is the bubble (its duration timer restarted when asked), or gone.
void SyncBubble(bool restartTimer);

// The notification model's side of the bubble (ShellNotification.cpp).
bool BubbleNotification(ShellNotification* out);
// The serial of the notification that is the bubble; 0 when none is.
std::uint32_t BubbleSerial();
// The drawer of a bubble body's pictures in force (empty when none).
std::function<bool(const std::u16string&, HDC, POINT, SIZE&)> BubblePictures();
void PressBubbleKey(int index);
void BubbleTimedOut();
// WM_SHELL_TRAYOPEN's work.
void ToggleTrayBubble(std::uint32_t serial);
// Which notification the area's key shows next, by its sink and serial;
// false when the shell holds none.
bool TrayKeyTarget(HWND* sink, std::uint32_t* serial);
// Brings the bubble window in line with the model from any thread: at once
// on the bubble's own thread (or when there is none), else by a message.
void SyncBubbleOnItsThread(bool restartTimer);

// The notification area's item under the point, if any (NotificationArea.cpp).
bool TrayItemAt(POINT screen, TrayItem* item);

// Draws two soft-key captions into `strip` as the menu bar does
// (ShellMenuBar.cpp); `pressed` is the key held down, or -1.
void DrawSoftKeys(HDC hdc, const RECT& strip, const std::u16string captions[2], const bool enabled[2], int pressed);

} // namespace Platform
