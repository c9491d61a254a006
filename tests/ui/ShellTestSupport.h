#pragma once
// What the shell suites share: a notification as the tests add it, and a
// window's menu bar.

#include "Shell/ShellMenuBar.h"
#include "Shell/ShellNotification.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace ui_test {

inline constexpr YOL_GUID kTestNotificationClass{0xA319BA90, 0x7F8A, 0x4BD4, 0xB2, 0xC2,
                                                 0x48, 0x94, 0x8E, 0x0D, 0x16, 0x5B};

// A notification of that class, told to `sink`, with an OK / Hide pair of
// soft keys (commands 1125 and 1126) that stay open.
inline SHNOTIFICATIONDATA TestNotification(HWND sink, std::uint32_t id, std::uint32_t flags,
                                           const char16_t* title = u"Warning") {
    SHNOTIFICATIONDATA data;
    data.dwID = id;
    data.clsid = kTestNotificationClass;
    data.hwndSink = sink;
    data.grfFlags = flags;
    data.pszTitle = title;
    data.pszHTML = u"Line one<br>Line &amp; two";
    data.rgskn[0].pszTitle = u"OK";
    data.rgskn[0].skc.wpCmd = 1125;
    data.rgskn[0].skc.grfFlags = NOTIF_SOFTKEY_FLAGS_STAYOPEN;
    data.rgskn[1].pszTitle = u"Hide";
    data.rgskn[1].skc.wpCmd = 1126;
    data.rgskn[1].skc.grfFlags = NOTIF_SOFTKEY_FLAGS_STAYOPEN;
    return data;
}

// Gives `window` the menu bar of the resource `id` of `module`; its handle.
inline HWND AddMenuBar(HWND window, HINSTANCE module, int id) {
    SHMENUBARINFO mb;
    mb.hwndParent = window;
    mb.dwFlags = SHCMBF_HMENU;
    mb.nToolBarId = id;
    mb.hInstRes = module;
    EXPECT_TRUE(SHCreateMenuBar(&mb));
    return mb.hwndMB;
}

} // namespace ui_test
