// Enabled state, keyboard focus, stylus capture and activation.

#include "WindowFocus.h"

#include "DialogImpl.h"
#include "WindowGeometry.h"
#include "MessageQueue.h"
#include "Shell/ShellImpl.h"
#include "WindowImpl.h"
#include "WindowPaintImpl.h"

#include <algorithm>
#include <utility>

using namespace Platform;

namespace {

bool InSubtree(const WindowManager& m, HWND root, HWND hwnd)
{
    return hwnd && (hwnd == root || IsDescendant(m, root, hwnd));
}

// Controls draw greyed while any window above them is disabled (a modal
// dialog's owner): each one drawn meanwhile is drawn again when that changes.
void InvalidateSubtree(const WindowManager& m, Window& w)
{
    InvalidateLocked(w, nullptr, true);
    for (HWND child : w.children)
        if (Window* c = m.Live(child))
            InvalidateSubtree(m, *c);
}

bool CanActivate(const WindowManager& m, HWND hwnd)
{
    Window* w = m.Live(hwnd);
    return w && w->state == Window::State::Alive && !(w->style & WS_CHILD) && (w->style & WS_VISIBLE) &&
           !(w->style & WS_DISABLED) && !(w->exStyle & WS_EX_NOACTIVATE);
}

// The window the user sees in front once `top` comes forward: the windows
// it owns stay above it, so the first of them that can take the keys (a
// chat over the list, when a dialog the list owned closes) is the one.
HWND FrontOf(const WindowManager& m, HWND top)
{
    std::vector<HWND> owned;
    CollectOwned(m, top, owned);
    for (HWND h : m.topLevels)
        if (std::find(owned.begin(), owned.end(), h) != owned.end() && CanActivate(m, h))
            return h;
    return top;
}

} // namespace

bool EnableWindow(HWND hwnd, bool enable)
{
    bool wasDisabled = false;
    bool dropFocus = false;
    bool dropCapture = false;
    {
        WindowLock lock;
        WindowManager& m = WindowManager::Get();
        Window* w = m.Live(hwnd);
        if (!w)
            return false;
        wasDisabled = (w->style & WS_DISABLED) != 0;
        if (enable != wasDisabled)
            return wasDisabled;
        if (enable) {
            w->style &= ~WS_DISABLED;
        } else {
            w->style |= WS_DISABLED;
            dropFocus = InSubtree(m, hwnd, m.focus);
            // A dialog disabled under a modal one (a chat under its smiley
            // picker) loses the keys before it is deactivated, so it keeps
            // the control that had them to give them back once active again.
            if (dropFocus && w->dialog && !(w->style & WS_CHILD))
                w->dialog->savedFocus = m.focus;
            // A control that runs a modal dialog from its press (a button
            // of the chat opening the smiley picker) may still hold the
            // stylus: the dialog's taps must reach the dialog.
            dropCapture = InSubtree(m, hwnd, m.capture);
        }
        InvalidateSubtree(m, *w);
    }
    if (dropFocus)
        SetFocus(nullptr);
    if (dropCapture)
        ReleaseCapture();
    SendNotifyMessage(hwnd, WM_ENABLE, enable ? 1 : 0, 0);
    return wasDisabled;
}

bool IsWindowEnabled(HWND hwnd)
{
    WindowLock lock;
    const WindowManager& m = WindowManager::Get();
    Window* w = m.Live(hwnd);
    return w && IsEnabledLocked(m, *w);
}

HWND SetFocus(HWND hwnd)
{
    HWND top = nullptr;
    {
        WindowLock lock;
        WindowManager& m = WindowManager::Get();
        if (hwnd && !m.Live(hwnd))
            return nullptr;
        if (m.focus == hwnd)
            return hwnd;
    }
    if (hwnd) {
        top = GetTopLevelWindow(hwnd);
        {
            // A hidden window takes no keys: the focus it asks for waits
            // until it shows and comes in front.
            WindowLock lock;
            WindowManager& m = WindowManager::Get();
            Window* t = m.Live(top);
            if (t && !(t->style & WS_VISIBLE)) {
                t->pendingFocus = hwnd;
                return m.focus;
            }
        }
        if (top != GetActiveWindow())
            SetActiveWindow(top);
    }
    HWND old;
    {
        WindowLock lock;
        WindowManager& m = WindowManager::Get();
        if (hwnd && !m.Live(hwnd))
            return nullptr;
        old = m.focus;
        if (old == hwnd)
            return old;
        m.focus = hwnd;
    }
    if (old)
        SendNotifyMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    if (hwnd && GetFocus() == hwnd) {
        SendNotifyMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
        if (GetFocus() == hwnd)
            FocusChanged(hwnd);
    }
    return old;
}

HWND GetFocus()
{
    WindowLock lock;
    return WindowManager::Get().focus;
}

HWND SetCapture(HWND hwnd)
{
    HWND old;
    {
        WindowLock lock;
        WindowManager& m = WindowManager::Get();
        if (!m.Live(hwnd))
            return nullptr;
        old = m.capture;
        m.capture = hwnd;
        // A top-level window that takes the pen as the active window with
        // the keys runs a loop of its own, as a pop-up menu does: the user
        // just opened it, so it shows in front of everything, a notice's
        // bubble that showed before it included.
        if (!(m.Live(hwnd)->style & WS_CHILD) && m.active == hwnd && m.focus == hwnd)
            RaiseTopLevel(m, hwnd, HWND_TOPMOST);
    }
    if (old && old != hwnd)
        SendNotifyMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    return old;
}

bool ReleaseCapture()
{
    HWND old;
    {
        WindowLock lock;
        WindowManager& m = WindowManager::Get();
        old = m.capture;
        m.capture = nullptr;
    }
    if (old)
        SendNotifyMessage(old, WM_CAPTURECHANGED, 0, 0);
    return true;
}

HWND GetCapture()
{
    WindowLock lock;
    return WindowManager::Get().capture;
}

HWND SetActiveWindow(HWND hwnd)
{
    const HWND top = GetTopLevelWindow(hwnd);
    HWND old;
    HWND pending = nullptr;
    {
        WindowLock lock;
        WindowManager& m = WindowManager::Get();
        Window* t = m.Live(top);
        // The window in front owns the keys and the soft keys: a hidden one
        // never is.
        if (!t || !(t->style & WS_VISIBLE))
            return nullptr;
        RaiseTopLevel(m, top);
        old = m.active;
        if (old == top)
            return old;
        m.active = top;
        pending = std::exchange(t->pendingFocus, nullptr);
    }
    // Windows of other threads hear of it without holding this one up.
    if (old)
        SendNotifyMessage(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(top));
    SendNotifyMessage(top, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), reinterpret_cast<LPARAM>(old));
    bool focusElsewhere = false;
    {
        WindowLock lock;
        WindowManager& m = WindowManager::Get();
        // Keys must not keep going to a window of the top-level window that
        // lost the activation.
        focusElsewhere = m.active == top && m.focus && !InSubtree(m, top, m.focus);
    }
    if (focusElsewhere)
        SetFocus(nullptr);
    if (pending && IsWindow(pending) && GetTopLevelWindow(pending) == top && GetActiveWindow() == top)
        SetFocus(pending);
    ShellActivationChanged();
    return old;
}

HWND GetActiveWindow()
{
    WindowLock lock;
    return WindowManager::Get().active;
}

bool SetForegroundWindow(HWND hwnd)
{
    // Bit 0 set asks for the window's owned windows too; they always come
    // along here, as they stay above their owner.
    const bool withOwned = (reinterpret_cast<std::uintptr_t>(hwnd) & 1) != 0;
    hwnd = reinterpret_cast<HWND>(reinterpret_cast<std::uintptr_t>(hwnd) & ~std::uintptr_t{1});
    HWND target = GetTopLevelWindow(hwnd);
    {
        WindowLock lock;
        WindowManager& m = WindowManager::Get();
        Window* w = m.Live(target);
        if (!w)
            return false;
        // The keys go to the window the user sees in front: brought with its
        // owned windows, the one of them that shows above it (the chat over
        // the list); disabled by a modal dialog, that dialog.
        if (withOwned && (w->style & WS_VISIBLE))
            RaiseTopLevel(m, target);
        if (withOwned || (w->style & WS_DISABLED))
            target = FrontOf(m, target);
    }
    SetActiveWindow(target);
    return true;
}

HWND GetForegroundWindow()
{
    return GetActiveWindow();
}

namespace Platform {

bool ForgetInputWindows(WindowManager& m, const std::vector<HWND>& destroyed)
{
    auto gone = [&](HWND h) { return h && std::find(destroyed.begin(), destroyed.end(), h) != destroyed.end(); };
    if (gone(m.focus))
        m.focus = nullptr;
    if (gone(m.capture))
        m.capture = nullptr;
    if (gone(m.active)) {
        m.active = nullptr;
        return true;
    }
    return false;
}

void ActivateNext(HWND formerOwner, HWND leaving)
{
    HWND next = nullptr;
    {
        WindowLock lock;
        const WindowManager& m = WindowManager::Get();
        if (m.active && m.active != leaving)
            return;
        if (CanActivate(m, formerOwner)) {
            next = FrontOf(m, formerOwner);
        } else {
            for (HWND h : m.topLevels) {
                if (CanActivate(m, h)) {
                    next = h;
                    break;
                }
            }
        }
    }
    if (next) {
        SetActiveWindow(next);
        return;
    }
    bool left = false;
    bool dropFocus = false;
    if (leaving) {
        WindowLock lock;
        WindowManager& m = WindowManager::Get();
        left = m.active == leaving;
        if (left)
            m.active = nullptr;
        dropFocus = left && InSubtree(m, leaving, m.focus);
    }
    if (left)
        SendNotifyMessage(leaving, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), 0);
    if (dropFocus)
        SetFocus(nullptr);
    ShellActivationChanged();
}

} // namespace Platform
