// Full-screen windows and dialogs.

#include "Shell.h"

#include "NotificationArea.h"
#include "ShellImpl.h"
#include "ShellScreen.h"
#include "WindowSystem/Dialog.h"
#include "WindowSystem/MessageQueue.h"
#include "WindowSystem/WindowFocus.h"
#include "WindowSystem/WindowGeometry.h"
#include "WindowSystem/WindowImpl.h"

using namespace Platform;

namespace {

// Puts the window at the work area's top-left corner and makes it as wide as the work area. With
// withMenuBar it stops at the work area's bottom, above the menu bar; without it, it runs down to
// the screen's bottom edge. SWP_NOZORDER and SWP_NOACTIVATE keep this a pure move and resize, so
// stacking order and activation stay as they were.
void FitToWorkArea(HWND hwnd, bool withMenuBar)
{
    const RECT work = GetWorkArea();
    const int bottom = withMenuBar ? work.bottom : GetScreen().height;
    SetWindowPos(hwnd, nullptr, work.left, work.top, work.right - work.left, bottom - work.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace

namespace Platform {

// Reads the window's shell record under the window lock and creates it on first use when make is
// true. Returns null for a handle that is no live window. The shared_ptr keeps the record alive
// after the lock is released, so callers take WindowLock again before they touch its fields.
std::shared_ptr<ShellWindowData> ShellData(HWND hwnd, bool make)
{
    WindowLock lock;
    Window* w = WindowManager::Get().Live(hwnd);
    if (!w)
        return nullptr;
    if (!w->shell && make)
        w->shell = std::make_shared<ShellWindowData>();
    return w->shell;
}

std::uint32_t GetFullScreenState(HWND hwnd)
{
    auto data = ShellData(hwnd, false);
    // ShellData has already dropped its own lock, so a second one guards the read.
    WindowLock lock;
    return data ? data->fullScreenState : 0;
}

int GetCommandButton(HWND hwnd)
{
    auto data = ShellData(hwnd, false);
    WindowLock lock;
    if (!data)
        return 0;
    // Done is checked first: a dialog given both SHIDIF_DONEBUTTON and SHIDIF_CANCELBUTTON reports
    // IDOK.
    if (data->initFlags & SHIDIF_DONEBUTTON)
        return IDOK;
    if (data->initFlags & SHIDIF_CANCELBUTTON)
        return IDCANCEL;
    return 0;
}

bool PressCommandButton()
{
    const HWND active = GetActiveWindow();
    const int button = GetCommandButton(active);
    if (!button)
        return false;
    // The id goes in the low word and kCommandButtonCode in the high word; for done that is IDOK
    // (1) with 0xF003. The message is posted, so the dialog handles it later on its own queue, and
    // the result is whether the post succeeded.
    return PostMessage(active, WM_COMMAND, MAKEWPARAM(static_cast<unsigned>(button), kCommandButtonCode), 0);
}

RECT GetWorkArea()
{
    const ScreenInfo screen = GetScreen();
    // The top is the strip's bottom edge and the bottom is one menu-bar height (SM_CYMENU) above
    // the screen's bottom edge.
    return RECT{0, GetTrayArea().bottom, screen.width, screen.height - GetSystemMetrics(SM_CYMENU)};
}

} // namespace Platform

bool SHInitDialog(SHINITDLGINFO* info)
{
    // A null info or a mask without SHIDIM_FLAGS is refused before any window state is made.
    if (!info || !(info->dwMask & SHIDIM_FLAGS))
        return false;
    auto data = ShellData(info->hDlg, true);
    if (!data)
        return false;
    // Either flag makes the dialog full-screen. SHIDIF_FULLSCREENNOMENUBAR also lets it reach the
    // screen's bottom.
    const bool full = (info->dwFlags & (SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_FULLSCREENNOMENUBAR)) != 0;
    {
        WindowLock lock;
        // The flags are kept even for a dialog that is not full-screen, since GetCommandButton
        // reads the done and cancel bits from them.
        data->initFlags = info->dwFlags;
        data->fullScreen = full;
    }
    if (full)
        FitToWorkArea(info->hDlg, !(info->dwFlags & SHIDIF_FULLSCREENNOMENUBAR));
    return true;
}

bool SHFullScreen(HWND hwnd, std::uint32_t state)
{
    auto data = ShellData(hwnd, true);
    if (!data)
        return false;
    WindowLock lock;
    // Only the requested state is recorded here; GetFullScreenState hands it back.
    data->fullScreenState = state;
    return true;
}

bool SHHandleWMActivate(HWND hwnd, WPARAM wParam, LPARAM /*lParam*/, SHACTIVATEINFO* info, std::uint32_t /*flags*/)
{
    if (!info || !IsWindow(hwnd))
        return false;
    // Only deactivation stores anything: the focus is kept when it lies in hwnd or one of its
    // children, otherwise cleared to null. Activation leaves info untouched.
    if (LOWORD(wParam) == WA_INACTIVE) {
        const HWND focus = GetFocus();
        info->hwndLastFocus = (focus == hwnd || IsChild(hwnd, focus)) ? focus : nullptr;
    }
    return true;
}

bool SHHandleWMSettingChange(HWND hwnd, WPARAM wParam, LPARAM /*lParam*/, SHACTIVATEINFO* /*info*/)
{
    // Any other setting is ignored and reported with false.
    if (wParam != SETTINGCHANGE_RESET && wParam != SPI_SETSIPINFO)
        return false;
    auto data = ShellData(hwnd, false);
    bool full = false;
    bool withBar = false;
    if (data) {
        WindowLock lock;
        full = data->fullScreen;
        // A window with a menu bar of its own, or a dialog made to have one,
        // stays above the bar.
        withBar = (data->initFlags & SHIDIF_SIZEDLGFULLSCREEN) || WindowManager::Get().Live(data->menuBar);
    }
    // The resize runs after the lock is released. A window that never went through SHInitDialog
    // has no record and is left alone.
    if (full)
        FitToWorkArea(hwnd, withBar);
    return true;
}
