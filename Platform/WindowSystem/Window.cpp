// Creating and destroying windows.

#include "MessageQueueImpl.h"
#include "Shell/Shell.h"
#include "Shell/ShellImpl.h"
#include "Shell/ShellScreen.h"
#include "WindowFocus.h"
#include "WindowGeometry.h"
#include "WindowImpl.h"
#include "WindowPaintImpl.h"

#include <algorithm>

using namespace Platform;

namespace {

// Only x decides whether the default position is used and only width decides whether the default
// size is used, so y and height are then overwritten. A default top-level window starts at the
// left edge below the work area's top and reaches the screen's right and bottom edges. A default
// child gets position 0,0 and zero size.
RECT InitialRect(std::uint32_t style, int x, int y, int width, int height)
{
    if (!(style & WS_CHILD)) {
        // Below the notification area, down to the screen's bottom edge:
        // a window that makes its own menu bar takes the bar's room off.
        if (x == CW_USEDEFAULT) {
            x = 0;
            y = GetWorkArea().top;
        }
        if (width == CW_USEDEFAULT) {
            width = GetSystemMetrics(SM_CXSCREEN) - x;
            height = GetSystemMetrics(SM_CYSCREEN) - y;
        }
    } else {
        if (x == CW_USEDEFAULT)
            x = y = 0;
        if (width == CW_USEDEFAULT)
            width = height = 0;
    }
    // A negative size is clamped to zero: x 10 with width -5 gives left 10 and right 10.
    return RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
}

} // namespace

HWND CreateWindowEx(std::uint32_t exStyle, const char16_t* className, const char16_t* windowName, std::uint32_t style,
                    int x, int y, int width, int height, HWND parent, HMENU menuOrId, HINSTANCE instance, void* param)
{
    // The window is registered and linked under the lock before WM_CREATE, so its procedure can
    // already use the handle and find the window in the stacking order.
    auto w = std::make_shared<Window>();
    {
        WindowLock lock;
        WindowManager& m = WindowManager::Get();
        auto cls = m.classes.find(ClassKey(className));
        if (cls == m.classes.end())
            return nullptr;
        Window* p = parent ? m.Live(parent) : nullptr;
        // A parent that is already being destroyed cannot take new windows.
        if (parent && (!p || p->state == Window::State::Destroying))
            return nullptr;
        if ((style & WS_CHILD) && !p)
            return nullptr;

        w->handle = m.NewHandle();
        w->cls = cls->second;
        w->queue = ThreadQueue::Current();
        w->proc = cls->second->wc.lpfnWndProc;
        // WS_VISIBLE is kept out of the stored style, so the ShowWindow call after WM_SIZE and
        // WM_MOVE finds the window hidden and really shows it.
        w->style = style & ~WS_VISIBLE;
        w->exStyle = exStyle;
        w->instance = instance;
        w->text = windowName ? windowName : u"";
        w->rect = InitialRect(style, x, y, width, height);
        if (style & WS_CHILD) {
            w->parent = parent;
            // For a child, the menu argument carries its control id.
            w->id = reinterpret_cast<LONG_PTR>(menuOrId);
        } else if (p) {
            // The owner of a top-level window is always a top-level window.
            w->owner = p->handle;
            // The walk climbs parent links until it reaches a window without WS_CHILD, or a handle
            // that is no longer live.
            while (Window* o = m.Live(w->owner)) {
                if (!(o->style & WS_CHILD))
                    break;
                w->owner = o->parent;
            }
        }
        if (!(style & WS_CHILD) && width == CW_USEDEFAULT) {
            // A window the system sized follows the screen when it changes.
            w->shell = std::make_shared<ShellWindowData>();
            w->shell->fullScreen = true;
        }
        // The class's window count is decremented again in DestroyWindow.
        w->cls->windows++;
        m.windows.emplace(w->handle, w);
        LinkWindow(m, *w);
    }

    const HWND hwnd = w->handle;
    CREATESTRUCT cs;
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menuOrId;
    cs.hwndParent = parent;
    cs.x = w->rect.left;
    cs.y = w->rect.top;
    cs.cx = w->rect.right - w->rect.left;
    cs.cy = w->rect.bottom - w->rect.top;
    cs.style = style;
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;
    // A WM_CREATE answer of -1 fails the creation, and the half-made window goes through the
    // normal destruction path.
    if (CallProc(w, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    RECT client{};
    {
        WindowLock lock;
        // Destruction marks the window Destroying, so any other state means its own WM_CREATE
        // destroyed it.
        if (w->state != Window::State::Creating)
            return nullptr; // destroyed by its own WM_CREATE
        w->state = Window::State::Alive;
        client = ClientRectInWindow(*w);
    }
    // WM_SIZE carries the client size, and WM_MOVE carries the window's position.
    CallProc(w, WM_SIZE, 0, MAKELPARAM(client.right - client.left, client.bottom - client.top));
    CallProc(w, WM_MOVE, 0, MAKELPARAM(w->rect.left, w->rect.top));
    if (style & WS_VISIBLE)
        ShowWindow(hwnd, (exStyle & WS_EX_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    // A handler of WM_SIZE, WM_MOVE or the show messages may already have destroyed the window, so
    // a live handle is checked before it is returned.
    return IsWindow(hwnd) ? hwnd : nullptr;
}

bool IsWindow(HWND hwnd)
{
    WindowLock lock;
    return WindowManager::Get().Live(hwnd) != nullptr;
}

bool DestroyWindow(HWND hwnd)
{
    std::vector<HWND> owned;
    {
        WindowLock lock;
        WindowManager& m = WindowManager::Get();
        Window* w = m.Live(hwnd);
        // Only the thread whose queue owns the window may destroy it. A second call during
        // destruction returns false.
        if (!w || w->state == Window::State::Destroying || w->queue->thread != std::this_thread::get_id())
            return false;
        // Owned windows are collected under the lock but destroyed after it is released, because
        // each destruction takes the lock itself.
        for (HWND top : m.topLevels) {
            Window* t = m.Live(top);
            if (t && t->owner == hwnd)
                owned.push_back(top);
        }
    }
    // Owned windows go first, as a dialog goes with the window that runs it.
    for (HWND o : owned)
        DestroyWindow(o);

    std::vector<WindowPtr> subtree;
    HWND formerOwner = nullptr;
    bool wasActive = false;
    {
        WindowLock lock;
        WindowManager& m = WindowManager::Get();
        Window* w = m.Live(hwnd);
        // The window is looked up again, since destroying its owned windows may have destroyed it
        // too.
        if (!w || w->state == Window::State::Destroying)
            return false;
        std::vector<HWND> handles;
        CollectSubtree(m, hwnd, handles);
        for (HWND h : handles) {
            WindowPtr x = m.Find(h);
            // Marking the whole subtree Destroying makes a nested DestroyWindow on any of these
            // windows return false, and makes CreateWindowEx refuse them as parents.
            x->state = Window::State::Destroying;
            subtree.push_back(x);
        }
        formerOwner = w->owner;
        // Focus, capture and activation are cleared if they point into the subtree. The result
        // tells whether the active window was among them.
        wasActive = ForgetInputWindows(m, handles);
        if (w->style & WS_VISIBLE)
            w->style &= ~WS_VISIBLE;
    }

    // Parent before children for WM_DESTROY, children before parent for the
    // final WM_NCDESTROY.
    for (const WindowPtr& x : subtree)
        CallProc(x, WM_DESTROY, 0, 0);
    // Going through the subtree in reverse order sends WM_NCDESTROY to children before their
    // parent.
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it)
        CallProc(*it, WM_NCDESTROY, 0, 0);

    // What other code kept for the windows goes outside the lock: its
    // destructors may call back in.
    std::vector<std::pair<const void*, std::shared_ptr<void>>> extras;
    {
        WindowLock lock;
        WindowManager& m = WindowManager::Get();
        for (const WindowPtr& x : subtree) {
            // Removal from the maps happens only after both messages, so the procedures could
            // still reach their windows while handling them.
            UnlinkWindow(m, *x);
            x->state = Window::State::Destroyed;
            x->cls->windows--;
            m.windows.erase(x->handle);
            for (auto& e : x->extras)
                extras.push_back(std::move(e));
            x->extras.clear();
        }
    }
    // Clearing here runs the extras' destructors without the window lock held.
    extras.clear();
    // A child may have been made by another thread: each queue drops what it
    // holds for the dead windows.
    std::vector<HWND> handles;
    for (const WindowPtr& x : subtree)
        handles.push_back(x->handle);
    std::vector<ThreadQueue*> purged;
    for (const WindowPtr& x : subtree) {
        // Each distinct queue is purged once, with the full list of handles.
        if (std::find(purged.begin(), purged.end(), x->queue.get()) == purged.end()) {
            purged.push_back(x->queue.get());
            PurgeWindows(*x->queue, handles);
        }
    }
    MarkScreenDirty();
    // Activation passes to the former owner, or failing that to the first window that can take it,
    // only if the destroyed subtree held the active window.
    if (wasActive)
        ActivateNext(formerOwner);
    return true;
}
