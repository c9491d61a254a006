#pragma once
// User input as the back-ends (and the tests) hand it in: the stylus, the
// mouse wheel, keys and typed characters, in screen coordinates. Any thread
// may inject; the events wait in one input queue and become window messages
// when the UI thread takes them, so that capture and focus are those of that
// moment.
//
// Stylus presses go to the window that has the capture, else to the window
// under the pen, else to the notification area's item there
// (NotificationArea.h); moves count only while the pen is down. A second
// tap on a CS_DBLCLKS window within DoubleClickTime and SM_CXDOUBLECLK gives
// WM_LBUTTONDBLCLK. A press held without moving more than SM_CXDRAG for
// TapAndHoldDelay gives WM_CONTEXTMENU to the pressed window; the wheel
// turns the window under the pointer (WM_MOUSEWHEEL), which by default
// scrolls by its bar, or hands the wheel to its parent when it has none or
// is at that end (ScrollWithWheel). Keys go to the
// focus window (the active window when none has the focus), except the soft
// keys F1 and F2, which the shell turns into its menu bar's commands (but
// for a window in front that holds the capture and the focus itself, a
// pop-up menu, they stay its keys), and F5, the notification area's key,
// while the shell holds a notification. A notification bubble takes the
// soft keys and the pen only when they were pressed while the user saw it:
// pressed before it showed, they pass it by to the window under it, and
// meant for a bubble that has gone since, they press nothing.

#include "PlatformTypes.h"
#include "YolTypes.h"

#include <cstdint>
#include <string_view>

namespace Platform {

// Milliseconds a press must be held for tap-and-hold, normally and when the
// long delay is asked for (SHRecognizeGesture).
constexpr std::uint32_t TapAndHoldDelay = 500;
constexpr std::uint32_t TapAndHoldLongDelay = 1000;

YOL_API void InjectPenDown(POINT screen);
YOL_API void InjectPenMove(POINT screen);
YOL_API void InjectPenUp(POINT screen);
// Down and up at one point.
YOL_API void InjectTap(POINT screen);
// Down, and up at the same point `heldMs` later as the input's times go: a
// press held past the tap-and-hold delay gives WM_CONTEXTMENU before its
// lift, without anybody waiting that long.
YOL_API void InjectPress(POINT screen, std::uint32_t heldMs);
// The mouse wheel turned by `delta` (WHEEL_DELTA per notch, positive away
// from the user) over a point: WM_MOUSEWHEEL to the window there, whatever
// has the capture or the focus.
YOL_API void InjectWheel(POINT screen, int delta);

// `character` is what the key types (TranslateMessage turns it into
// WM_CHAR); 0 for none.
YOL_API void InjectKeyDown(unsigned vk, char16_t character = 0);
YOL_API void InjectKeyUp(unsigned vk);
// Down and up, typing what the key types by itself (Enter, Tab, Backspace,
// Escape, Space; nothing for the others).
YOL_API void InjectKey(unsigned vk);
// Typed text without keys (an input method, non-Latin text): one WM_CHAR
// per UTF-16 unit.
YOL_API void InjectText(std::u16string_view text);

// Drops input not yet taken and forgets the pen and key state (tests).
YOL_API void ResetInput();

} // namespace Platform
