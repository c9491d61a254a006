#pragma once
// The notification area: a strip along the top of the screen, in both
// orientations, that shows what the shell holds for the user. From its left
// end, one mark per shell notification (ShellNotification.h), its icon and
// its title, the one whose bubble shows drawn as pressed; from its right end
// the tray icons (Tray.h). The strip is the screen's own: it is drawn under
// every window, outside the work area (Shell.h), so that only a window made
// to cover the whole screen (the splash, a full-screen window) hides it.
//
// A tap on a notification's mark shows its bubble again, with its soft keys,
// or puts the bubble that shows back into the area; a tap on an icon reaches
// its window as Tray.h says. The area's key, F5 (VK_F5), shows the bubbles
// in turn: the first notification's when none shows, else the next one's,
// and after the last one none.

#include "PlatformTypes.h"
#include "YOL_GUID.h"
#include "YolTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Platform {

// The strip, in screen coordinates (the screen's width, from its top edge).
YOL_API RECT GetTrayArea();

struct TrayItem {
    bool notification = false;
    // Where the item shows on the screen.
    RECT place{};
    // An icon: its window, id and call-back message. A notification: its
    // sink, dwID and class.
    HWND hwnd = nullptr;
    UINT id = 0;
    UINT callbackMessage = 0;
    YOL_GUID clsid;
    // The shell's own number for a notification, unique for the run.
    std::uint32_t serial = 0;
    // A notification's title; an icon's tip.
    std::u16string text;
    // A notification whose bubble shows now.
    bool bubble = false;
};

// The items as the strip lays them out now, left to right.
YOL_API std::vector<TrayItem> GetTrayItems();
// Draws the strip into a context whose (0, 0) is the screen's top-left
// corner.
YOL_API void DrawTrayArea(HDC dc);

} // namespace Platform
