// The caret and its blink timer.

#include "ControlCaret.h"
#include "Drawing/Gdi.h"
#include "WindowSystem/Timers.h"
#include "WindowSystem/Window.h"
#include "WindowSystem/WindowGeometry.h"
#include "WindowSystem/WindowPaint.h"

#include <mutex>

namespace {

constexpr std::uintptr_t kBlinkTimer = 0x43415254; // "CART"

// One instance guarded by `m`. `hidden` is a nesting count that starts at 1, so a new caret stays
// hidden until one ShowCaret. `on` is the blink phase.
struct Caret {
    std::mutex m;
    HWND owner = nullptr;
    RECT rect{};
    int hidden = 1;
    bool on = true;
    UINT blink = 500;
};

Caret& TheCaret()
{
    static Caret* caret = new Caret;
    return *caret;
}

// What the work done outside the lock needs, copied under it.
struct CaretView {
    HWND owner = nullptr;
    RECT rect{};
    UINT blink = 0;
    bool shown = false;
};

// Call only with `m` held; the copy lets the later repaint and timer calls run unlocked.
CaretView ViewLocked(const Caret& c)
{
    return CaretView{c.owner, c.rect, c.blink, c.hidden == 0};
}

// Whether `hwnd` may show or hide the caret: its owner, or null for any.
bool MayToggle(const Caret& c, HWND hwnd)
{
    // A null `hwnd` matches any owner, but nothing matches when there is no caret.
    return c.owner && (!hwnd || hwnd == c.owner);
}

void Repaint(HWND owner, RECT rect)
{
    if (owner && !IsRectEmpty(&rect))
        InvalidateRect(owner, &rect, false);
}

void BlinkProc(HWND hwnd, UINT, UINT, std::uint32_t)
{
    Caret& c = TheCaret();
    RECT rect;
    {
        std::lock_guard<std::mutex> lock(c.m);
        // The timer removes itself once the caret belongs to another window or is hidden, so a
        // stale timer stops at its next tick.
        if (c.owner != hwnd || c.hidden > 0) {
            KillTimer(hwnd, kBlinkTimer);
            return;
        }
        c.on = !c.on;
        rect = c.rect;
    }
    // Runs after the lock is released; DrawCaret takes the same std::mutex, which is not
    // recursive.
    Repaint(hwnd, rect);
}

// A change starts the blink over with the caret on, so it shows where it
// went at once.
void Restart(HWND owner, UINT blink)
{
    if (owner)
        SetTimer(owner, kBlinkTimer, blink, &BlinkProc);
}

} // namespace

bool CreateCaret(HWND hwnd, HBITMAP /*bitmap*/, int width, int height)
{
    if (!IsWindow(hwnd))
        return false;
    // Called before this function locks, because DestroyCaret takes the lock itself. The bitmap is
    // ignored, and sizes of 0 or less become 1 px.
    DestroyCaret();
    Caret& c = TheCaret();
    std::lock_guard<std::mutex> lock(c.m);
    c.owner = hwnd;
    c.rect = RECT{0, 0, width > 0 ? width : 1, height > 0 ? height : 1};
    c.hidden = 1;
    c.on = true;
    return true;
}

bool DestroyCaret()
{
    Caret& c = TheCaret();
    CaretView v;
    {
        std::lock_guard<std::mutex> lock(c.m);
        if (!c.owner)
            return false;
        v = ViewLocked(c);
        // Only the owner is cleared under the lock; stopping the timer and erasing a shown caret
        // happen afterwards on the copy.
        c.owner = nullptr;
    }
    if (IsWindow(v.owner)) {
        KillTimer(v.owner, kBlinkTimer);
        if (v.shown)
            Repaint(v.owner, v.rect);
    }
    return true;
}

bool ShowCaret(HWND hwnd)
{
    Caret& c = TheCaret();
    CaretView v;
    {
        std::lock_guard<std::mutex> lock(c.m);
        // Answers false when the caret is already shown. After two HideCalls, the first ShowCaret
        // only brings the count to 1 and returns true without showing anything.
        if (!MayToggle(c, hwnd) || c.hidden == 0)
            return false;
        if (--c.hidden > 0)
            return true;
        c.on = true;
        v = ViewLocked(c);
    }
    Restart(v.owner, v.blink);
    Repaint(v.owner, v.rect);
    return true;
}

bool HideCaret(HWND hwnd)
{
    Caret& c = TheCaret();
    CaretView v;
    {
        std::lock_guard<std::mutex> lock(c.m);
        if (!MayToggle(c, hwnd))
            return false;
        // Only the first hide stops the blink and erases the caret; later hides just deepen the
        // count.
        if (c.hidden++ > 0)
            return true;
        v = ViewLocked(c);
    }
    KillTimer(v.owner, kBlinkTimer);
    // DrawCaret skips a hidden caret, so this repaint draws the rectangle without it.
    Repaint(v.owner, v.rect);
    return true;
}

bool SetCaretPos(int x, int y)
{
    Caret& c = TheCaret();
    RECT before;
    CaretView v;
    {
        std::lock_guard<std::mutex> lock(c.m);
        if (!c.owner)
            return false;
        // The same position does no work and leaves the blink running as it was.
        if (c.rect.left == x && c.rect.top == y)
            return true;
        before = c.rect;
        OffsetRect(&c.rect, x - c.rect.left, y - c.rect.top);
        c.on = true;
        v = ViewLocked(c);
    }
    // The old and new rectangles are repainted only while the caret is shown; a hidden caret just
    // moves.
    if (v.shown) {
        Repaint(v.owner, before);
        Repaint(v.owner, v.rect);
        Restart(v.owner, v.blink);
    }
    return true;
}

bool GetCaretPos(POINT* point)
{
    Caret& c = TheCaret();
    std::lock_guard<std::mutex> lock(c.m);
    if (!c.owner || !point)
        return false;
    *point = POINT{c.rect.left, c.rect.top};
    return true;
}

UINT GetCaretBlinkTime()
{
    Caret& c = TheCaret();
    std::lock_guard<std::mutex> lock(c.m);
    return c.blink;
}

bool SetCaretBlinkTime(UINT milliseconds)
{
    // Zero is rejected. A new time takes effect at the next Restart; a running timer keeps its old
    // period.
    if (milliseconds == 0)
        return false;
    Caret& c = TheCaret();
    std::lock_guard<std::mutex> lock(c.m);
    c.blink = milliseconds;
    return true;
}

namespace Platform {

void DrawCaret(HWND hwnd, HDC hdc)
{
    Caret& c = TheCaret();
    RECT rect;
    {
        std::lock_guard<std::mutex> lock(c.m);
        if (c.owner != hwnd || c.hidden > 0 || !c.on)
            return;
        rect = c.rect;
    }
    // Inverting twice cancels out, so the owner must call this once, at the end of its paint.
    InvertRect(hdc, &rect);
}

bool IsCaretOn()
{
    Caret& c = TheCaret();
    std::lock_guard<std::mutex> lock(c.m);
    // Also checks that the owning window still exists.
    return c.owner && IsWindow(c.owner) && c.hidden == 0 && c.on;
}

HWND CaretOwner()
{
    Caret& c = TheCaret();
    std::lock_guard<std::mutex> lock(c.m);
    return c.owner;
}

} // namespace Platform
