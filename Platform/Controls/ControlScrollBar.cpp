// Scroll bars: the bar of WS_VSCROLL windows and the scroll-bar control,
// sharing their ranges, geometry and drawing.

#include "ControlScrollBar.h"
#include "ControlImpl.h"
#include "Shell/ShellScreen.h"

#include <algorithm>
#include <cstdlib>
#include <cstdint>

namespace Platform::Controls {
namespace {

// Shared state of one bar, kept within range by Clamp after every change; trackPos is where the
// thumb is drawn and differs from pos only while it is dragged.
struct BarInfo {
    int min = 0;
    int max = 0;
    UINT page = 0;
    int pos = 0;
    int trackPos = 0;
    // Restated by every Apply: set while the caller's mask carries SIF_DISABLENOSCROLL, cleared
    // when it does not.
    bool keepShown = false;
    // Kept shown although the range fits: without the bar it would not.
    bool held = false;
};

// The bars of an ordinary window.
struct WindowBars {
    // Only the address matters: it is the key under which BarsOf files these bars among the
    // window's extras.
    static inline const char key = 0;
    BarInfo vert;
    BarInfo horz;
    // The vertical bar is being shown or hidden.
    bool settling = false;
};

struct ScrollControl {
    // Only the address matters, as the key of this control's state.
    static inline const char key = 0;
    BarInfo info;
    bool dragging = false;
    // Set for any press that took the capture, arrow and page included, so CaptureLost knows to
    // end the scroll.
    bool pressed = false;
    int grabOffset = 0;
};

// Counted in 64 bits so that min INT_MIN and max INT_MAX give 2^32 instead of overflowing.
std::int64_t Span(const BarInfo& b)
{
    return static_cast<std::int64_t>(b.max) - b.min + 1;
}

// The highest position the page allows.
int TopPos(const BarInfo& b)
{
    // A page of 0 counts as 1, so the top is then max itself; with min 0, max 99, page 10 it is 99
    // - 10 + 1 = 90, and a page wider than the range would go below min, which the next line
    // prevents.
    const std::int64_t top = static_cast<std::int64_t>(b.max) - std::max<std::int64_t>(b.page, 1) + 1;
    return static_cast<int>(std::max<std::int64_t>(top, b.min));
}

void Clamp(BarInfo& b)
{
    // Order matters: max is raised first so Span is at least 1, and the page is cut to the span
    // before TopPos reads it for pos and trackPos.
    if (b.max < b.min)
        b.max = b.min;
    b.page = static_cast<UINT>(std::min<std::int64_t>(b.page, Span(b)));
    b.pos = std::clamp(b.pos, b.min, TopPos(b));
    b.trackPos = std::clamp(b.trackPos, b.min, TopPos(b));
}

void Apply(BarInfo& b, const SCROLLINFO& si)
{
    // Only fields named in the mask change; the copy lets the clamped range and page be compared
    // with those before.
    const BarInfo before = b;
    if (si.fMask & SIF_RANGE) {
        b.min = si.nMin;
        b.max = si.nMax;
    }
    if (si.fMask & SIF_PAGE)
        b.page = si.nPage;
    if (si.fMask & SIF_POS)
        b.pos = si.nPos;
    b.keepShown = (si.fMask & SIF_DISABLENOSCROLL) != 0;
    Clamp(b);
    // A bar is held for the range it was held for; a new one decides again.
    if (b.min != before.min || b.max != before.max || b.page != before.page)
        b.held = false;
}

bool Needed(const BarInfo& b)
{
    // Shown when the range is more than a page, when the caller asked to keep it, or when
    // SettleWindowBar held it.
    return TopPos(b) > b.min || b.keepShown || b.held;
}

void Fill(const BarInfo& b, SCROLLINFO& si)
{
    // Only fields named in the mask are written; the rest of si is left as the caller set it.
    if (si.fMask & SIF_RANGE) {
        si.nMin = b.min;
        si.nMax = b.max;
    }
    if (si.fMask & SIF_PAGE)
        si.nPage = b.page;
    if (si.fMask & SIF_POS)
        si.nPos = b.pos;
    if (si.fMask & SIF_TRACKPOS)
        si.nTrackPos = b.trackPos;
}

// The parts of a bar along its length: two arrow boxes of the bar's
// thickness at the ends, the track between them and the thumb on the track.
struct Geometry {
    int length = 0;
    int arrow = 0;
    int trackStart = 0;
    int trackEnd = 0;
    int thumbStart = 0;
    int thumbEnd = 0;
};

Geometry Measure(const BarInfo& b, int length, int thickness)
{
    Geometry g;
    g.length = length;
    // Arrows take the bar's thickness but at most half its length, so a very short bar is all
    // arrows and the track is empty.
    g.arrow = std::min(thickness, length / 2);
    g.trackStart = g.arrow;
    g.trackEnd = length - g.arrow;
    const int track = g.trackEnd - g.trackStart;
    const std::int64_t span = Span(b);
    // Thumb length: page/span of the track, a square of the bar's thickness when the page is 0,
    // the whole track when the page covers the span; then at least ScaleY(8), unless the track
    // itself is shorter.
    int thumb = track;
    if (b.page > 0 && b.page < span)
        thumb = static_cast<int>(track * static_cast<std::int64_t>(b.page) / span);
    else if (b.page == 0 && span > 1)
        thumb = thickness;
    thumb = std::clamp(thumb, std::min(track, ScaleY(8)), track);
    const std::int64_t range = static_cast<std::int64_t>(TopPos(b)) - b.min;
    // Placed by trackPos, so a dragged thumb is drawn where the pen has it; with a track of 200,
    // thumb 20, min 0, TopPos 90 and trackPos 45, the offset is 180 * 45 / 90 = 90.
    const int offset = range > 0 ? static_cast<int>((track - thumb) * (static_cast<std::int64_t>(b.trackPos) - b.min) / range) : 0;
    g.thumbStart = g.trackStart + offset;
    g.thumbEnd = g.thumbStart + thumb;
    return g;
}

int PosFromThumb(const BarInfo& b, const Geometry& g, int thumbStart)
{
    // Inverse of Measure's offset; room is how far the thumb can travel.
    const int room = (g.trackEnd - g.trackStart) - (g.thumbEnd - g.thumbStart);
    const std::int64_t range = static_cast<std::int64_t>(TopPos(b)) - b.min;
    if (room <= 0 || range <= 0)
        return b.min;
    const std::int64_t offset = std::clamp(thumbStart - g.trackStart, 0, room);
    // Rounds to the nearest position, and the clamp keeps a drag past either end at min or TopPos;
    // with room 180 and range 90, an offset of 90 gives (8100 + 90) / 180 = 45.
    return static_cast<int>(b.min + (offset * range + room / 2) / room);
}

enum class Part { None, LineUp, PageUp, Thumb, PageDown, LineDown };

Part HitPart(const Geometry& g, int along)
{
    // Ranges are half-open and tested in order, so a point on a boundary belongs to the part after
    // it.
    if (along < 0 || along >= g.length)
        return Part::None;
    if (along < g.trackStart)
        return Part::LineUp;
    if (along >= g.trackEnd)
        return Part::LineDown;
    if (along < g.thumbStart)
        return Part::PageUp;
    if (along >= g.thumbEnd)
        return Part::PageDown;
    return Part::Thumb;
}

unsigned CodeOf(Part part)
{
    // Thumb and None have no scroll code and give SB_ENDSCROLL; callers deal with the thumb before
    // asking.
    switch (part) {
    case Part::LineUp:
        return SB_LINEUP;
    case Part::PageUp:
        return SB_PAGEUP;
    case Part::PageDown:
        return SB_PAGEDOWN;
    case Part::LineDown:
        return SB_LINEDOWN;
    default:
        return SB_ENDSCROLL;
    }
}

// A rectangle of the bar, from positions along it.
RECT Span(const RECT& bar, bool vertical, int from, int to)
{
    // From and to run along the length, from the top or left edge; the whole thickness is covered.
    return vertical ? RECT{bar.left, bar.top + from, bar.right, bar.top + to}
                    : RECT{bar.left + from, bar.top, bar.left + to, bar.bottom};
}

void DrawBar(HDC hdc, const RECT& bar, bool vertical, const BarInfo& b, HBRUSH track, bool enabled)
{
    const int length = vertical ? bar.bottom - bar.top : bar.right - bar.left;
    const int thickness = vertical ? bar.right - bar.left : bar.bottom - bar.top;
    const Geometry g = Measure(b, length, thickness);
    RECT trackRect = Span(bar, vertical, g.trackStart, g.trackEnd);
    // The whole track is filled first, so a bar with no thumb shows an empty track.
    FillRect(hdc, &trackRect, track);
    DrawArrowButton(hdc, Span(bar, vertical, 0, g.arrow), vertical ? Arrow::Up : Arrow::Left, false, enabled);
    DrawArrowButton(hdc, Span(bar, vertical, g.trackEnd, g.length), vertical ? Arrow::Down : Arrow::Right, false,
                    enabled);
    // The thumb is left out while the window is disabled or the range fits within a page.
    const bool scrollable = enabled && TopPos(b) > b.min;
    if (scrollable) {
        RECT thumb = Span(bar, vertical, g.thumbStart, g.thumbEnd);
        FillRect(hdc, &thumb, GetSysColorBrush(COLOR_BTNFACE));
        DrawEdge(hdc, &thumb, EDGE_RAISED, BF_RECT);
    }
}

// ---- The bar of a WS_VSCROLL window -----------------------------------

std::shared_ptr<WindowBars> BarsOf(HWND hwnd, bool create)
{
    // Only setting a bar creates its state; painting and reading pass false, so a window never
    // given a range has none.
    auto bars = std::static_pointer_cast<WindowBars>(GetWindowExtra(hwnd, &WindowBars::key));
    if (!bars && create) {
        bars = std::make_shared<WindowBars>();
        SetWindowExtra(hwnd, &WindowBars::key, bars);
    }
    return bars;
}

void PaintWindowBar(HWND hwnd, HDC hdc, const RECT& strip)
{
    auto bars = BarsOf(hwnd, false);
    // Without stored bars a default range of 0..0 is drawn, which has no thumb.
    const BarInfo info = bars ? bars->vert : BarInfo{};
    DrawBar(hdc, strip, true, info, GetSysColorBrush(COLOR_SCROLLBAR), IsWindowEnabled(hwnd));
}

POINT ScreenOf(const MSG& m, HWND hwnd)
{
    // Mouse messages carry client coordinates; the strip is in screen ones.
    POINT p{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
    ClientToScreen(hwnd, &p);
    return p;
}

// Follows the pen on the thumb until it is lifted, telling the window
// where the thumb is on the way.
void TrackWindowThumb(HWND hwnd, int grabOffset, const RECT& stripOnScreen)
{
    // A modal loop of its own: the pen's moves and lift on this window are handled here and
    // everything else is dispatched as usual.
    SetCapture(hwnd);
    for (;;) {
        MSG m;
        if (!GetMessage(&m, nullptr, 0, 0)) {
            // WM_QUIT is posted again so the loop that called this one also ends.
            PostQuitMessage(static_cast<int>(m.wParam));
            break;
        }
        if (m.hwnd == hwnd && (m.message == WM_MOUSEMOVE || m.message == WM_LBUTTONUP)) {
            auto bars = BarsOf(hwnd, false);
            if (!bars)
                break;
            BarInfo& b = bars->vert;
            // Measured afresh on every message, as the window may change its range while handling
            // WM_VSCROLL.
            const Geometry g = Measure(b, stripOnScreen.bottom - stripOnScreen.top, stripOnScreen.right - stripOnScreen.left);
            const POINT p = ScreenOf(m, hwnd);
            // Keeps the pen as far into the thumb as where it grabbed it, so the thumb does not
            // jump to the pen.
            b.trackPos = PosFromThumb(b, g, p.y - stripOnScreen.top - grabOffset);
            const bool up = m.message == WM_LBUTTONUP;
            SendMessage(hwnd, WM_VSCROLL, MAKEWPARAM(up ? SB_THUMBPOSITION : SB_THUMBTRACK, static_cast<unsigned>(b.trackPos)), 0);
            if (up)
                break;
            // Redraws the bar in the non-client area with the new trackPos.
            SendMessage(hwnd, WM_NCPAINT, 0, 0);
            continue;
        }
        TranslateMessage(&m);
        DispatchMessage(&m);
        // Ends when a dispatched message destroyed the window or took the capture away.
        if (!IsWindow(hwnd) || GetCapture() != hwnd)
            break;
    }
    if (IsWindow(hwnd)) {
        if (GetCapture() == hwnd)
            ReleaseCapture();
        if (auto bars = BarsOf(hwnd, false))
            bars->vert.trackPos = bars->vert.pos;
        SendMessage(hwnd, WM_VSCROLL, SB_ENDSCROLL, 0);
        SendMessage(hwnd, WM_NCPAINT, 0, 0);
    }
}

void PressWindowBar(HWND hwnd, POINT screenPoint)
{
    auto bars = BarsOf(hwnd, false);
    if (!bars || !IsWindowEnabled(hwnd))
        return;
    // Moved by the window's top-left into the screen coordinates the pen point is in.
    RECT strip = GetScrollBarRect(hwnd);
    RECT window;
    GetWindowRect(hwnd, &window);
    OffsetRect(&strip, window.left, window.top);
    const Geometry g = Measure(bars->vert, strip.bottom - strip.top, strip.right - strip.left);
    const int along = screenPoint.y - strip.top;
    const Part part = HitPart(g, along);
    if (part == Part::None)
        return;
    if (part == Part::Thumb) {
        // The grab offset is how far into the thumb the pen landed, used to keep it there while
        // dragging.
        TrackWindowThumb(hwnd, along - g.thumbStart, strip);
        return;
    }
    SendMessage(hwnd, WM_VSCROLL, CodeOf(part), 0);
    // The handler may have destroyed the window.
    if (IsWindow(hwnd))
        SendMessage(hwnd, WM_VSCROLL, SB_ENDSCROLL, 0);
}

// Showing or hiding the bar changes the client's width, and a window that
// lays its content out for a width says its range again before
// ShowScrollBar returns. What it says meanwhile is only recorded: the bar
// is decided here, once. Content that is taller at the full width than
// beside the bar (rows of mixed heights can wrap that way) needs the bar
// without it and not with it; the bar then stays, so that all of it can be
// reached, rather than coming and going for ever.
void SettleWindowBar(HWND hwnd, WindowBars& bars, bool show)
{
    // Nothing below returns early, so the flag is always cleared at the end.
    bars.settling = true;
    ShowScrollBar(hwnd, show);
    // While hiding, the window may have said a range that needs the bar at the wider client; it is
    // shown again and stays.
    if (!show && IsWindow(hwnd) && Needed(bars.vert))
        ShowScrollBar(hwnd, true);
    // Held keeps the next SetWindowBar with the same range and page from hiding it again.
    if (IsWindow(hwnd) && IsScrollBarShown(hwnd) && !Needed(bars.vert))
        bars.vert.held = true;
    bars.settling = false;
}

int SetWindowBar(HWND hwnd, int bar, const SCROLLINFO& si, bool redraw)
{
    auto bars = BarsOf(hwnd, true);
    if (!bars)
        return 0;
    BarInfo& b = bar == SB_VERT ? bars->vert : bars->horz;
    const int trackBefore = b.trackPos;
    const int posBefore = b.pos;
    Apply(b, si);
    // The thumb follows the position unless the pen is dragging it.
    if (GetCapture() != hwnd || trackBefore == posBefore)
        b.trackPos = b.pos;
    // Calls made from within SettleWindowBar only record, so showing and hiding cannot recurse.
    if (bar == SB_VERT && !bars->settling) {
        const bool needed = Needed(b);
        if (needed != IsScrollBarShown(hwnd))
            SettleWindowBar(hwnd, *bars, needed);
        else if (redraw && needed)
            SendMessage(hwnd, WM_NCPAINT, 0, 0);
    }
    // The position after Apply's clamping, which may differ from the one asked for.
    return b.pos;
}

// ---- The scroll-bar control ---------------------------------------------

bool Vertical(HWND hwnd)
{
    return (StyleOf(hwnd) & SBS_VERT) != 0;
}

Geometry ControlGeometry(HWND hwnd, const BarInfo& b)
{
    const RECT c = ClientOf(hwnd);
    // ClientOf's right and bottom are used as width and height: length along the bar's direction,
    // thickness across it.
    return Vertical(hwnd) ? Measure(b, c.bottom, c.right) : Measure(b, c.right, c.bottom);
}

void Tell(HWND hwnd, unsigned code, int pos = 0)
{
    // Scroll codes go through TellScroll with pos 0 unless a thumb position is given.
    TellScroll(hwnd, Vertical(hwnd), code, pos);
}

void PaintControl(HWND hwnd, const ScrollControl& s)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    const RECT client = ClientOf(hwnd);
    // The owner may pick the track brush through WM_CTLCOLORSCROLLBAR; the system scroll-bar
    // colour is used otherwise.
    HBRUSH track = ControlBrush(hwnd, hdc, WM_CTLCOLORSCROLLBAR, GetSysColorBrush(COLOR_SCROLLBAR));
    DrawBar(hdc, client, Vertical(hwnd), s.info, track, IsWindowEnabled(hwnd));
    EndPaint(hwnd, &ps);
}

constexpr CommonAnswers<ScrollControl, const ScrollControl> kCommon{.paint = &PaintControl};

// ---- Messages of the scroll-bar control ---------------------------------

// The thumb follows a new position unless the pen is dragging it.
void FollowPos(ScrollControl& s)
{
    if (!s.dragging)
        s.info.trackPos = s.info.pos;
}

LRESULT SetPos(HWND hwnd, ScrollControl& s, WPARAM wParam, LPARAM lParam)
{
    BarInfo& b = s.info;
    const int old = b.pos;
    // wParam is taken as a signed int, so a negative position survives the cast.
    b.pos = static_cast<int>(wParam);
    Clamp(b);
    FollowPos(s);
    if (lParam)
        InvalidateRect(hwnd, nullptr, false);
    // Answers the position before the change, not the clamped new one.
    return old;
}

LRESULT GetPos(HWND, ScrollControl& s, WPARAM, LPARAM)
{
    return s.info.pos;
}

LRESULT SetRange(HWND hwnd, ScrollControl& s, WPARAM wParam, LPARAM lParam)
{
    BarInfo& b = s.info;
    // The page is left as it was and Clamp cuts it to the new span; the control is always redrawn.
    b.min = static_cast<int>(wParam);
    b.max = static_cast<int>(lParam);
    Clamp(b);
    InvalidateRect(hwnd, nullptr, false);
    return b.pos;
}

LRESULT GetRange(HWND, ScrollControl& s, WPARAM wParam, LPARAM lParam)
{
    // A null pointer skips that end.
    if (wParam)
        *reinterpret_cast<int*>(wParam) = s.info.min;
    if (lParam)
        *reinterpret_cast<int*>(lParam) = s.info.max;
    return 0;
}

LRESULT SetInfo(HWND hwnd, ScrollControl& s, WPARAM wParam, LPARAM lParam)
{
    // Without a SCROLLINFO nothing changes and the current position is answered.
    if (lParam) {
        Apply(s.info, *reinterpret_cast<const SCROLLINFO*>(lParam));
        FollowPos(s);
        if (wParam)
            InvalidateRect(hwnd, nullptr, false);
    }
    return s.info.pos;
}

LRESULT GetInfo(HWND, ScrollControl& s, WPARAM, LPARAM lParam)
{
    // 0 without a SCROLLINFO, 1 after filling the fields its mask asks for.
    if (!lParam)
        return 0;
    Fill(s.info, *reinterpret_cast<SCROLLINFO*>(lParam));
    return 1;
}

int AlongOf(HWND hwnd, LPARAM lParam)
{
    return Vertical(hwnd) ? GET_Y_LPARAM(lParam) : GET_X_LPARAM(lParam);
}

// The pen takes the thumb, or scrolls by the arrow or page it is on.
LRESULT PenDown(HWND hwnd, ScrollControl& s, WPARAM, LPARAM lParam)
{
    // Only controls in the tab order take the focus.
    if (StyleOf(hwnd) & WS_TABSTOP)
        SetFocus(hwnd);
    const Geometry g = ControlGeometry(hwnd, s.info);
    const int along = AlongOf(hwnd, lParam);
    const Part part = HitPart(g, along);
    if (part == Part::None)
        return 0;
    // Captured for arrows and pages too, so the lift and the loss of capture come back here.
    SetCapture(hwnd);
    s.pressed = true;
    if (part == Part::Thumb) {
        s.dragging = true;
        s.grabOffset = along - g.thumbStart;
    } else {
        // One code a press; nothing repeats while the pen is held.
        Tell(hwnd, CodeOf(part));
    }
    return 0;
}

// A dragged thumb tracks the pen and lands where the pen lifts.
void DragThumb(HWND hwnd, ScrollControl& s, LPARAM lParam, bool lifted)
{
    // Arrow and page presses also reach here on move and lift and are ignored.
    if (!s.dragging)
        return;
    BarInfo& b = s.info;
    const Geometry g = ControlGeometry(hwnd, b);
    b.trackPos = PosFromThumb(b, g, AlongOf(hwnd, lParam) - s.grabOffset);
    InvalidateRect(hwnd, nullptr, false);
    Tell(hwnd, lifted ? SB_THUMBPOSITION : SB_THUMBTRACK, b.trackPos);
}

LRESULT PenMove(HWND hwnd, ScrollControl& s, WPARAM, LPARAM lParam)
{
    if (GetCapture() == hwnd)
        DragThumb(hwnd, s, lParam, false);
    return 0;
}

LRESULT PenUp(HWND hwnd, ScrollControl& s, WPARAM, LPARAM lParam)
{
    if (GetCapture() != hwnd)
        return 0;
    // SB_ENDSCROLL is not sent here; CaptureLost sends it when the capture goes.
    DragThumb(hwnd, s, lParam, true);
    ReleaseCapture();
    return 0;
}

LRESULT CaptureLost(HWND hwnd, ScrollControl& s, WPARAM, LPARAM)
{
    // Also ends a drag whose capture was taken away, putting the thumb back at the position.
    if (s.pressed) {
        s.pressed = false;
        s.dragging = false;
        s.info.trackPos = s.info.pos;
        InvalidateRect(hwnd, nullptr, false);
        Tell(hwnd, SB_ENDSCROLL);
    }
    return 0;
}

LRESULT KeyDown(HWND hwnd, ScrollControl&, WPARAM wParam, LPARAM)
{
    // Keys that map to no scroll code come back as SB_ENDSCROLL and are ignored.
    const unsigned code = ScrollCodeOfKey(wParam);
    if (code != SB_ENDSCROLL) {
        Tell(hwnd, code);
        Tell(hwnd, SB_ENDSCROLL);
    }
    return 0;
}

constexpr MessageRow<ScrollControl> kMessages[] = {
    {SBM_SETPOS, &SetPos},
    {SBM_GETPOS, &GetPos},
    {SBM_SETRANGE, &SetRange},
    {SBM_GETRANGE, &GetRange},
    {SBM_SETSCROLLINFO, &SetInfo},
    {SBM_GETSCROLLINFO, &GetInfo},
    {WM_LBUTTONDOWN, &PenDown},
    {WM_MOUSEMOVE, &PenMove},
    {WM_LBUTTONUP, &PenUp},
    {WM_CAPTURECHANGED, &CaptureLost},
    {WM_KEYDOWN, &KeyDown},
};

} // namespace

void InstallWindowScrollBars()
{
    // The window system calls these to paint the bar strip of WS_VSCROLL windows and to handle a
    // press on it.
    ScrollBarHooks hooks;
    hooks.paint = &PaintWindowBar;
    hooks.press = &PressWindowBar;
    SetScrollBarHooks(hooks);
}

LRESULT ScrollBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return TableProc(kMessages, kCommon, hwnd, msg, wParam, lParam);
}

} // namespace Platform::Controls

using namespace Platform::Controls;

int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, bool redraw)
{
    if (!info || !IsWindow(hwnd))
        return 0;
    if (bar == SB_CTL)
        return static_cast<int>(SendMessage(hwnd, SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(info)));
    return SetWindowBar(hwnd, bar, *info, redraw);
}

bool GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info)
{
    if (!info || !IsWindow(hwnd))
        return false;
    if (bar == SB_CTL)
        return SendMessage(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)) != 0;
    auto bars = BarsOf(hwnd, false);
    // With no stored bars, the fields asked for are filled from a default 0..0 bar and false is
    // answered.
    Fill(bars ? (bar == SB_VERT ? bars->vert : bars->horz) : BarInfo{}, *info);
    return bars != nullptr;
}

int SetScrollPos(HWND hwnd, int bar, int pos, bool redraw)
{
    // Read before the change, so the previous position is answered even when the new one is
    // clamped.
    const int old = GetScrollPos(hwnd, bar);
    SCROLLINFO si;
    // For a window's bar this mask also clears keepShown, as Apply reads that bit from every call.
    si.fMask = SIF_POS;
    si.nPos = pos;
    SetScrollInfo(hwnd, bar, &si, redraw);
    return old;
}

int GetScrollPos(HWND hwnd, int bar)
{
    SCROLLINFO si;
    si.fMask = SIF_POS;
    return GetScrollInfo(hwnd, bar, &si) ? si.nPos : 0;
}

bool SetScrollRange(HWND hwnd, int bar, int min, int max, bool redraw)
{
    SCROLLINFO si;
    si.fMask = SIF_RANGE;
    si.nMin = min;
    si.nMax = max;
    // True for any live window, whatever SetScrollInfo answered.
    return IsWindow(hwnd) && (SetScrollInfo(hwnd, bar, &si, redraw), true);
}

bool GetScrollRange(HWND hwnd, int bar, int* min, int* max)
{
    SCROLLINFO si;
    si.fMask = SIF_RANGE;
    const bool ok = GetScrollInfo(hwnd, bar, &si);
    // Written even when GetScrollInfo failed, from si's zero defaults unless it filled them.
    if (min)
        *min = si.nMin;
    if (max)
        *max = si.nMax;
    return ok;
}

bool Platform::ScrollWithWheel(HWND hwnd, int delta)
{
    if (!IsWindow(hwnd) || !(GetWindowLong(hwnd, GWL_STYLE) & WS_VSCROLL))
        return false;
    const int before = GetScrollPos(hwnd, SB_VERT);
    // Whole notches only: 240 gives 2 * 3 = 6 lines up, -120 gives 3 lines down, and 60 gives
    // none, so nothing is sent and false comes back.
    const int lines = delta / WHEEL_DELTA * WheelScrollLines;
    const WPARAM step = lines > 0 ? SB_LINEUP : SB_LINEDOWN;
    for (int i = 0; i < std::abs(lines); ++i)
        SendMessage(hwnd, WM_VSCROLL, step, 0);
    // Judged by the position alone, so a window that ignores WM_VSCROLL answers false.
    return GetScrollPos(hwnd, SB_VERT) != before;
}
