// Showing, placing and stacking windows.

#include "WindowGeometry.h"

#include "DialogImpl.h"
#include "MessageQueue.h"
#include "Shell/ShellScreen.h"
#include "WindowFocus.h"
#include "WindowImpl.h"
#include "WindowPaint.h"
#include "WindowPaintImpl.h"

#include <algorithm>

using namespace Platform;

namespace {

// A handle that is not live, including a null owner, counts as not top-most.
bool IsTopMost(const WindowManager& m, HWND h)
{
    Window* w = m.Live(h);
    return w && (w->exStyle & WS_EX_TOPMOST);
}

// Index of the first window of the normal (not top-most) band.
size_t NormalBandStart(const WindowManager& m)
{
    // topLevels runs front to back with the top-most band first. For [T1, T2, N1] where T1 and T2
    // are top-most, the normal band starts at 2.
    size_t i = 0;
    while (i < m.topLevels.size() && IsTopMost(m, m.topLevels[i]))
        ++i;
    return i;
}

// Removes every occurrence of h; a handle that is not in the list leaves it unchanged.
void Remove(std::vector<HWND>& list, HWND h)
{
    list.erase(std::remove(list.begin(), list.end(), h), list.end());
}

// Index 0 of topLevels is the front. The top-most flag is settled before the index is chosen,
// because the index depends on which band the window belongs to.
void PlaceTopLevel(WindowManager& m, Window& w, HWND after)
{
    Remove(m.topLevels, w.handle);
    // A window owned by a top-most one is top-most too, or its owner (a
    // splash over the whole screen) would cover the dialog it waits on.
    if (after == HWND_TOPMOST || (after != HWND_NOTOPMOST && after != HWND_BOTTOM && IsTopMost(m, w.owner)))
        w.exStyle |= WS_EX_TOPMOST;
    else if (after == HWND_NOTOPMOST || after == HWND_BOTTOM)
        w.exStyle &= ~WS_EX_TOPMOST;

    size_t at;
    // HWND_BOTTOM goes to the very back, even for a window that was top-most, because it has just
    // lost that flag.
    if (after == HWND_BOTTOM) {
        at = m.topLevels.size();
    } else if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
        // HWND_TOP, HWND_TOPMOST and HWND_NOTOPMOST all put the window at the front of its own
        // band.
        at = (w.exStyle & WS_EX_TOPMOST) ? 0 : NormalBandStart(m);
    } else {
        auto it = std::find(m.topLevels.begin(), m.topLevels.end(), after);
        // A named window places w just behind it. A window not in the list gives index 0, which
        // the band clamp then corrects.
        at = it == m.topLevels.end() ? 0 : static_cast<size_t>(it - m.topLevels.begin()) + 1;
        // Keep the bands apart.
        const size_t band = NormalBandStart(m);
        // With [T1, N1, N2], where T1 is top-most, a top-most window placed after N2 gets index 3,
        // clamped to 1, which is right behind T1. A normal window placed after an unknown handle
        // gets index 0, raised to 1.
        at = (w.exStyle & WS_EX_TOPMOST) ? std::min(at, band) : std::max(at, band);
    }
    m.topLevels.insert(m.topLevels.begin() + static_cast<std::ptrdiff_t>(at), w.handle);
}

// A child whose parent is not live is left where it is. For children, HWND_TOPMOST and
// HWND_NOTOPMOST act like HWND_TOP and change no style. An unknown insertAfter puts the child
// first in the list.
void PlaceChild(WindowManager& m, Window& w, HWND after)
{
    Window* p = m.Live(w.parent);
    if (!p)
        return;
    Remove(p->children, w.handle);
    if (after == HWND_BOTTOM) {
        p->children.push_back(w.handle);
    } else if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
        p->children.insert(p->children.begin(), w.handle);
    } else {
        auto it = std::find(p->children.begin(), p->children.end(), after);
        p->children.insert(it == p->children.end() ? p->children.begin() : it + 1, w.handle);
    }
}

// The deepest visible, enabled descendant of `w` under a point given in
// `w`'s client coordinates.
HWND ChildFromPoint(const WindowManager& m, const Window& w, POINT p)
{
    // The first matching child in list order wins. Hidden and disabled children are passed over,
    // so a point on them falls to the next sibling or to w itself.
    for (HWND h : w.children) {
        Window* c = m.Live(h);
        if (!c || !(c->style & WS_VISIBLE) || (c->style & WS_DISABLED))
            continue;
        if (p.x >= c->rect.left && p.x < c->rect.right && p.y >= c->rect.top && p.y < c->rect.bottom) {
            // The point moves into the child's client coordinates. With the child's rect left at
            // 20, its client left at 1 and p.x at 30, the inner x is 9.
            const RECT client = ClientRectInWindow(*c);
            const POINT inner{p.x - c->rect.left - client.left, p.y - c->rect.top - client.top};
            const HWND deeper = ChildFromPoint(m, *c, inner);
            return deeper ? deeper : h;
        }
    }
    // nullptr means that no child covers the point, so the caller takes w itself.
    return nullptr;
}

} // namespace

namespace Platform {

// The result follows topLevels order, with each owned window followed by the windows it owns. The
// duplicate check keeps each handle once and ends the recursion even if owner links loop.
void CollectOwned(const WindowManager& m, HWND owner, std::vector<HWND>& out)
{
    for (HWND h : m.topLevels) {
        Window* w = m.Live(h);
        if (w && w->owner == owner && std::find(out.begin(), out.end(), h) == out.end()) {
            out.push_back(h);
            CollectOwned(m, h, out);
        }
    }
}

// Returns true only when a and b are different and a comes before b in the stacking order. It
// returns false if a is missing or if b is missing or behind a.
bool InFrontOf(HWND a, HWND b)
{
    WindowLock lock;
    const std::vector<HWND>& order = WindowManager::Get().topLevels;
    const auto at = std::find(order.begin(), order.end(), a);
    return at != order.end() && std::find(at, order.end(), b) != order.end() && a != b;
}

// A new child goes to the end of its parent's list. A new top-level window goes to the front of
// its band, and it is top-most if its owner is.
void LinkWindow(WindowManager& m, Window& w)
{
    if (w.style & WS_CHILD) {
        if (Window* p = m.Live(w.parent))
            p->children.push_back(w.handle);
    } else {
        PlaceTopLevel(m, w, HWND_TOP);
    }
}

void UnlinkWindow(WindowManager& m, Window& w)
{
    if (w.style & WS_CHILD) {
        if (Window* p = m.Live(w.parent))
            Remove(p->children, w.handle);
    } else {
        Remove(m.topLevels, w.handle);
    }
}

// Children are ignored. Owned windows are collected before the owner moves, then placed at the
// front one by one from the last to the first. For owned windows [D1, D2], the order ends as D1,
// D2, then the owner. Owned windows of a top-most owner become top-most themselves.
void RaiseTopLevel(WindowManager& m, HWND hwnd, HWND after)
{
    Window* w = m.Live(hwnd);
    if (!w || (w->style & WS_CHILD))
        return;
    std::vector<HWND> owned;
    CollectOwned(m, hwnd, owned);
    PlaceTopLevel(m, *w, after);
    // Owned windows stay above their owner, in their present order.
    for (auto it = owned.rbegin(); it != owned.rend(); ++it) {
        if (Window* o = m.Live(*it))
            PlaceTopLevel(m, *o, HWND_TOP);
    }
    MarkScreenDirty();
}

} // namespace Platform

bool SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int width, int height, UINT flags)
{
    WindowPtr w = FindLive(hwnd);
    if (!w)
        return false;
    WINDOWPOS pos;
    bool shown = false;
    bool hidden = false;
    bool topLevel = false;
    bool wasActive = false;
    HWND owner = nullptr;
    {
        WindowLock lock;
        WindowManager& m = WindowManager::Get();
        const RECT old = w->rect;
        RECT r = old;
        // A move without a resize keeps the old width and height at the new position.
        if (!(flags & SWP_NOMOVE))
            r = RECT{x, y, x + (old.right - old.left), y + (old.bottom - old.top)};
        if (!(flags & SWP_NOSIZE)) {
            // Negative sizes are clamped to zero.
            r.right = r.left + std::max(width, 0);
            r.bottom = r.top + std::max(height, 0);
        }
        const bool moved = r.left != old.left || r.top != old.top;
        const bool sized = (r.right - r.left) != (old.right - old.left) || (r.bottom - r.top) != (old.bottom - old.top);
        w->rect = r;
        topLevel = !(w->style & WS_CHILD);
        owner = w->owner;
        if (!(flags & SWP_NOZORDER)) {
            // Only HWND_TOP and HWND_TOPMOST on a top-level window bring its owned windows along.
            // Other values move the window alone.
            if (topLevel && (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST))
                RaiseTopLevel(m, hwnd, insertAfter);
            else if (topLevel)
                PlaceTopLevel(m, *w, insertAfter);
            else
                PlaceChild(m, *w, insertAfter);
        }
        // Show and hide take effect only when they change visibility. If both flags are given and
        // the window is hidden, showing wins.
        if ((flags & SWP_SHOWWINDOW) && !(w->style & WS_VISIBLE)) {
            w->style |= WS_VISIBLE;
            shown = true;
        } else if ((flags & SWP_HIDEWINDOW) && (w->style & WS_VISIBLE)) {
            w->style &= ~WS_VISIBLE;
            hidden = true;
            // Whether the hidden window was active is recorded here, so that activation can move
            // on after the lock is released.
            wasActive = m.active == hwnd;
        }
        if ((sized || shown) && !(flags & SWP_NOREDRAW))
            InvalidateLocked(*w, nullptr, true);
        if (sized || (flags & SWP_FRAMECHANGED))
            w->paintedSinceDispatch = false;
        // The reported flags gain SWP_NOMOVE or SWP_NOSIZE when that part did not change. A call
        // with the same position and a new width reports SWP_NOMOVE, for example.
        pos = WINDOWPOS{hwnd, insertAfter, r.left, r.top, r.right - r.left, r.bottom - r.top,
                        flags | (moved ? 0u : SWP_NOMOVE) | (sized ? 0u : SWP_NOSIZE)};
        MarkScreenDirty();
    }
    // Messages go out only after the lock is released, because handlers may call back into these
    // functions.
    SendMessage(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    PlaceChanged(hwnd, pos.flags | (shown ? SWP_SHOWWINDOW : 0u) | (hidden ? SWP_HIDEWINDOW : 0u));
    // The ex-style is read again, because the WM_WINDOWPOSCHANGED handler may have changed
    // WS_EX_NOACTIVATE.
    if (shown && topLevel && !(flags & SWP_NOACTIVATE) && !(GetWindowLong(hwnd, GWL_EXSTYLE) & WS_EX_NOACTIVATE))
        SetActiveWindow(hwnd);
    // A hidden window keeps neither the keys nor the soft keys.
    if (hidden && wasActive)
        ActivateNext(owner, hwnd);
    return true;
}

bool ShowWindow(HWND hwnd, int command)
{
    const bool wasVisible = (GetWindowLong(hwnd, GWL_STYLE) & WS_VISIBLE) != 0;
    if (!IsWindow(hwnd))
        return false;
    const bool topLevel = !(GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD);
    // The return value is the visibility before the call. WM_SHOWWINDOW is sent before the style
    // actually changes.
    switch (command) {
    case SW_HIDE:
        if (wasVisible) {
            SendMessage(hwnd, WM_SHOWWINDOW, 0, 0);
            SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                         SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        break;
    case SW_SHOWNA:
    case SW_SHOWNOACTIVATE:
        if (!wasVisible) {
            SendMessage(hwnd, WM_SHOWWINDOW, 1, 0);
            SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                         SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        break;
    default:
        if (!wasVisible) {
            SendMessage(hwnd, WM_SHOWWINDOW, 1, 0);
            SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
        } else if (topLevel && !(GetWindowLong(hwnd, GWL_EXSTYLE) & WS_EX_NOACTIVATE)) {
            SetActiveWindow(hwnd);
        }
        break;
    }
    return wasVisible;
}

bool MoveWindow(HWND hwnd, int x, int y, int width, int height, bool repaint)
{
    // A MoveWindow without repaint suppresses only the invalidation that a resize would cause.
    return SetWindowPos(hwnd, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0u : SWP_NOREDRAW));
}

bool BringWindowToTop(HWND hwnd)
{
    // On a top-level window, HWND_TOP takes the RaiseTopLevel path, so its owned windows come
    // forward with it.
    return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

bool IsWindowVisible(HWND hwnd)
{
    WindowLock lock;
    const WindowManager& m = WindowManager::Get();
    Window* w = m.Live(hwnd);
    return w && IsVisibleLocked(m, *w);
}

bool GetWindowRect(HWND hwnd, RECT* rect)
{
    WindowLock lock;
    const WindowManager& m = WindowManager::Get();
    Window* w = m.Live(hwnd);
    if (!w || !rect)
        return false;
    // A child's rect is kept in its parent's client coordinates and is shifted by the parent's
    // client origin on screen. A top-level rect is already in screen coordinates.
    POINT origin{0, 0};
    if (w->style & WS_CHILD) {
        if (Window* p = m.Live(w->parent))
            origin = ClientOriginOnScreen(m, *p);
    }
    *rect = RECT{w->rect.left + origin.x, w->rect.top + origin.y, w->rect.right + origin.x, w->rect.bottom + origin.y};
    return true;
}

bool GetClientRect(HWND hwnd, RECT* rect)
{
    WindowLock lock;
    Window* w = WindowManager::Get().Live(hwnd);
    if (!w || !rect)
        return false;
    // The client rect is reported from origin 0,0; only its size comes from the window.
    const RECT c = ClientRectInWindow(*w);
    *rect = RECT{0, 0, c.right - c.left, c.bottom - c.top};
    return true;
}

int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count)
{
    WindowLock lock;
    const WindowManager& m = WindowManager::Get();
    POINT a{0, 0};
    POINT b{0, 0};
    // A null handle stands for the screen, whose origin is 0,0. A handle that is not live returns
    // 0 and leaves the points untouched.
    if (from) {
        Window* w = m.Live(from);
        if (!w)
            return 0;
        a = ClientOriginOnScreen(m, *w);
    }
    if (to) {
        Window* w = m.Live(to);
        if (!w)
            return 0;
        b = ClientOriginOnScreen(m, *w);
    }
    const int dx = a.x - b.x;
    const int dy = a.y - b.y;
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    // The offset is packed as two 16-bit words. Mapping from a client origin at (10,20) to one at
    // (4,5) gives dx 6 and dy 15, which returns 0x000F0006.
    return static_cast<int>(MAKELPARAM(dx, dy));
}

bool ClientToScreen(HWND hwnd, POINT* point)
{
    if (!IsWindow(hwnd) || !point)
        return false;
    MapWindowPoints(hwnd, nullptr, point, 1);
    return true;
}

bool ScreenToClient(HWND hwnd, POINT* point)
{
    if (!IsWindow(hwnd) || !point)
        return false;
    MapWindowPoints(nullptr, hwnd, point, 1);
    return true;
}

HWND WindowFromPoint(POINT p)
{
    return WindowFromPointPassingOver(p, nullptr);
}

HWND Platform::WindowFromPointPassingOver(POINT p, HWND passedOver)
{
    WindowLock lock;
    const WindowManager& m = WindowManager::Get();
    // The search runs front to back, and the first visible top-level window containing the point
    // decides the result.
    for (HWND h : m.topLevels) {
        Window* w = m.Live(h);
        if (!w || !(w->style & WS_VISIBLE) || h == passedOver)
            continue;
        if (p.x < w->rect.left || p.x >= w->rect.right || p.y < w->rect.top || p.y >= w->rect.bottom)
            continue;
        // A disabled top-level window that covers the point swallows it, so the point never falls
        // through to the windows behind.
        if (w->style & WS_DISABLED)
            return nullptr;
        const RECT client = ClientRectInWindow(*w);
        const POINT inner{p.x - w->rect.left - client.left, p.y - w->rect.top - client.top};
        const HWND child = ChildFromPoint(m, *w, inner);
        return child ? child : h;
    }
    return nullptr;
}

bool ShowScrollBar(HWND hwnd, bool show)
{
    {
        WindowLock lock;
        Window* w = WindowManager::Get().Live(hwnd);
        // Only windows with WS_VSCROLL can show the bar. Asking for the state the bar already has
        // returns true without repainting.
        if (!w || !(w->style & WS_VSCROLL))
            return false;
        if (w->scrollBarShown == show)
            return true;
        w->scrollBarShown = show;
        InvalidateLocked(*w, nullptr, true);
        MarkScreenDirty();
    }
    // SWP_FRAMECHANGED sends WM_WINDOWPOSCHANGED without moving or sizing the window, so the
    // window hears that its frame changed.
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    return true;
}

bool IsScrollBarShown(HWND hwnd)
{
    WindowLock lock;
    Window* w = WindowManager::Get().Live(hwnd);
    return w && w->scrollBarShown;
}

RECT GetScrollBarRect(HWND hwnd)
{
    WindowLock lock;
    Window* w = WindowManager::Get().Live(hwnd);
    if (!w || !w->scrollBarShown)
        return RECT{};
    // The bar sits inside the right border, in window coordinates. With width 240, height 100, a
    // border of 1 and SM_CXVSCROLL of 10, the result is {229, 1, 239, 99}. A hidden bar gives an
    // empty rect.
    const int border = (w->style & WS_BORDER) ? 1 : 0;
    const int width = w->rect.right - w->rect.left;
    const int height = w->rect.bottom - w->rect.top;
    const int right = std::max(width - border, 0);
    return RECT{std::max(right - GetSystemMetrics(SM_CXVSCROLL), 0), border, right, std::max(height - border, border)};
}
