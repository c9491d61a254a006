// Rectangles, coordinate mapping, showing, moving and stacking.

#include "WindowTestSupport.h"

using namespace ui_test;

namespace {

// Adds nothing to WindowTest; it only groups these tests under their own fixture name.
class WindowGeometry : public WindowTest {};

// Compares all four edges, so two rectangles match only when both position and size agree.
bool Same(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The window is 100 by 50 with a 1-pixel border on each side, so the client area is 98 by 48 until
// the scroll bar takes its width off the right.
TEST_F(WindowGeometry, ClientAreaLeavesOutBorderAndShownScrollBar) {
    Recorder rec;
    HWND w = Make(rec, WS_POPUP | WS_BORDER | WS_VSCROLL, RECT{10, 10, 110, 60});
    RECT client;
    GetClientRect(w, &client);
    EXPECT_TRUE(Same(client, RECT{0, 0, 98, 48})) << "the bar starts hidden";
    ASSERT_TRUE(ShowScrollBar(w, true));
    GetClientRect(w, &client);
    EXPECT_EQ(client.right, 98 - GetSystemMetrics(SM_CXVSCROLL));
    const RECT bar = GetScrollBarRect(w);
    // The bar is in window coordinates and sits inside the border. Its right edge is 100 - 1 = 99,
    // its top is 1, its bottom is 50 - 1 = 49, and it is SM_CXVSCROLL wide.
    EXPECT_TRUE(Same(bar, RECT{99 - GetSystemMetrics(SM_CXVSCROLL), 1, 99, 49}));
    // One WM_SIZE comes from creation and one from showing the bar.
    EXPECT_EQ(rec.Count(WM_SIZE, w), 2) << "the client area changed";
    // Make(rec) with its defaults has no WS_VSCROLL, so there is no bar to show.
    EXPECT_FALSE(ShowScrollBar(Make(rec), true)) << "only for WS_VSCROLL windows";
}

TEST_F(WindowGeometry, PointsMapBetweenNestedClientAreas) {
    Recorder rec;
    HWND top = Make(rec, WS_POPUP | WS_VISIBLE | WS_BORDER, RECT{100, 50, 300, 250});
    HWND child = Make(rec, WS_CHILD | WS_VISIBLE | WS_BORDER, RECT{10, 20, 110, 120}, top);
    POINT p{0, 0};
    ClientToScreen(child, &p);
    // The child's client origin on the screen is the top window's left edge 100, plus its border
    // 1, plus the child's offset 10, plus the child's own border 1, giving 112; y is 50 + 1 + 20 +
    // 1 = 72.
    EXPECT_EQ(p.x, 100 + 1 + 10 + 1);
    EXPECT_EQ(p.y, 50 + 1 + 20 + 1);
    ScreenToClient(top, &p);
    // Going back into the top window's client area subtracts only its origin and border: 112 - 101
    // = 11.
    EXPECT_EQ(p.x, 11);
    EXPECT_EQ(p.y, 21);
    POINT q{5, 5};
    MapWindowPoints(child, top, &q, 1);
    // (5, 5) in the child's client area is the child's offset plus its border further on: 5 + 10 +
    // 1 = 16 and 5 + 20 + 1 = 26.
    EXPECT_EQ(q.x, 16);
    EXPECT_EQ(q.y, 26);
    RECT r;
    GetWindowRect(child, &r);
    // The child's outer rectangle starts at the top window's client origin (101, 51) plus the
    // offset (10, 20), and it is 100 by 100.
    EXPECT_TRUE(Same(r, RECT{111, 71, 211, 171}));
    // (112, 72) lies in the child. (105, 60) lies in the top window left of the child, which
    // starts at 111. (5, 5) lies outside every window.
    EXPECT_EQ(WindowFromPoint(POINT{112, 72}), child);
    EXPECT_EQ(WindowFromPoint(POINT{105, 60}), top);
    EXPECT_EQ(WindowFromPoint(POINT{5, 5}), nullptr);
}

TEST_F(WindowGeometry, PositionChangesSayWhatChanged) {
    struct Case {
        const char* name;
        int x, y, cx, cy;
        UINT flags;
        UINT expectNoMove, expectNoSize;
    };
    // The cases run in order on one window, and each starts where the last left it. The third case
    // asks for (5, 5) and 50 by 60, which the first two already set, so both NOMOVE and NOSIZE
    // come back set although the caller asked for neither.
    const Case cases[] = {
        {"move only", 5, 5, 0, 0, SWP_NOSIZE | SWP_NOZORDER, 0, SWP_NOSIZE},
        {"size only", 0, 0, 50, 60, SWP_NOMOVE | SWP_NOZORDER, SWP_NOMOVE, 0},
        {"same place and size", 5, 5, 50, 60, SWP_NOZORDER, SWP_NOMOVE, SWP_NOSIZE},
    };
    Recorder rec;
    UINT flags = 0;
    int sizes = 0;
    // Keeps the flags of the latest WM_WINDOWPOSCHANGED and counts WM_SIZE. Returning nothing
    // leaves each message to its default handling.
    rec.handler = [&](HWND, UINT msg, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (msg == WM_WINDOWPOSCHANGED)
            flags = reinterpret_cast<const WINDOWPOS*>(lParam)->flags;
        if (msg == WM_SIZE)
            ++sizes;
        return std::nullopt;
    };
    HWND w = Make(rec, WS_POPUP | WS_VISIBLE, RECT{0, 0, 40, 40});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sizes = 0;
        SetWindowPos(w, nullptr, c.x, c.y, c.cx, c.cy, c.flags);
        EXPECT_EQ(flags & SWP_NOMOVE, c.expectNoMove);
        EXPECT_EQ(flags & SWP_NOSIZE, c.expectNoSize);
        // Exactly one WM_SIZE is expected when the size changed, and none when it did not.
        EXPECT_EQ(sizes, c.expectNoSize ? 0 : 1) << "the default procedure sends WM_SIZE";
    }
}

TEST_F(WindowGeometry, ShowingAndHidingFollowTheAncestors) {
    Recorder rec;
    HWND top = Make(rec, WS_POPUP, RECT{0, 0, 50, 50});
    HWND child = Make(rec, WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10}, top);
    // The child has WS_VISIBLE, but it counts as visible only while every ancestor is shown.
    EXPECT_FALSE(IsWindowVisible(child));
    EXPECT_FALSE(ShowWindow(top, SW_SHOW));
    EXPECT_TRUE(IsWindowVisible(child));
    EXPECT_EQ(rec.Count(WM_SHOWWINDOW, top), 1);
    EXPECT_TRUE(ShowWindow(top, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(child));
}

TEST_F(WindowGeometry, ShowingActivatesAndRaisesUnlessAskedNotTo) {
    Recorder rec;
    HWND a = Make(rec);
    HWND b = Make(rec, WS_POPUP, RECT{}, nullptr);
    // SW_SHOWNA shows b without taking activation from a.
    ShowWindow(b, SW_SHOWNA);
    EXPECT_EQ(GetActiveWindow(), a);
    ShowWindow(b, SW_HIDE);
    ShowWindow(b, SW_SHOW);
    EXPECT_EQ(GetActiveWindow(), b);
    // The plain show also raises b to the front of the z-order.
    EXPECT_EQ(GetWindow(a, GW_HWNDFIRST), b);
}

TEST_F(WindowGeometry, TopMostWindowsStayAboveTheOthers) {
    Recorder rec;
    HWND pinned = Make(rec, WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100});
    SetWindowPos(pinned, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    HWND later = Make(rec, WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100});
    EXPECT_EQ(WindowFromPoint(POINT{50, 50}), pinned);
    // A later window brought to the top still stays below the topmost one, until HWND_NOTOPMOST
    // takes pinned out of that band.
    BringWindowToTop(later);
    EXPECT_EQ(WindowFromPoint(POINT{50, 50}), pinned);
    SetWindowPos(pinned, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    BringWindowToTop(later);
    EXPECT_EQ(WindowFromPoint(POINT{50, 50}), later);
}

TEST_F(WindowGeometry, OwnedWindowsStayAboveTheirOwner) {
    Recorder rec;
    HWND owner = Make(rec, WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100});
    HWND owned = Make(rec, WS_POPUP | WS_VISIBLE, RECT{0, 0, 50, 50}, owner);
    Make(rec, WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100});
    SetActiveWindow(owner);
    // Activating the owner raises its owned popup above the window created after both.
    EXPECT_EQ(WindowFromPoint(POINT{10, 10}), owned);
}

TEST_F(WindowGeometry, SiblingOrderDecidesWhichChildIsHit) {
    Recorder rec;
    HWND top = Make(rec, WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100});
    HWND first = Make(rec, WS_CHILD | WS_VISIBLE, RECT{0, 0, 50, 50}, top);
    HWND second = Make(rec, WS_CHILD | WS_VISIBLE, RECT{0, 0, 50, 50}, top);
    // The child created first is hit first. HWND_TOP then moves second ahead of it, and GW_CHILD
    // returns the frontmost child.
    EXPECT_EQ(WindowFromPoint(POINT{10, 10}), first);
    SetWindowPos(second, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(WindowFromPoint(POINT{10, 10}), second);
    EXPECT_EQ(GetWindow(top, GW_CHILD), second);
}

// The screen below the notification area's strip (40 pixels at 192 dpi).
TEST_F(WindowGeometry, DefaultSizeIsTheScreenBelowTheNotificationArea) {
    Recorder rec;
    HWND w = CreateWindowEx(0, kRecordingClass, u"", WS_POPUP, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT, nullptr, nullptr, nullptr, &rec);
    RECT r;
    GetWindowRect(w, &r);
    // All four CW_USEDEFAULT values give a window that starts at y 40 and fills the rest of a 480
    // by 640 screen.
    EXPECT_TRUE(Same(r, RECT{0, 40, 480, 640}));
}

TEST_F(WindowGeometry, RectangleHelpersFollowExclusiveEdges) {
    RECT a{0, 0, 10, 10};
    RECT b{10, 0, 20, 10};
    RECT out;
    // Right and bottom edges are exclusive, so rectangles that only share the edge x = 10 do not
    // intersect, and out is left empty.
    EXPECT_FALSE(IntersectRect(&out, &a, &b));
    EXPECT_TRUE(IsRectEmpty(&out));
    EXPECT_TRUE(UnionRect(&out, &a, &b));
    EXPECT_TRUE(Same(out, RECT{0, 0, 20, 10}));
    EXPECT_TRUE(PtInRect(&a, POINT{9, 9}));
    EXPECT_FALSE(PtInRect(&a, POINT{10, 9}));
    InflateRect(&a, 1, 2);
    OffsetRect(&a, 3, 4);
    // InflateRect by (1, 2) gives {-1, -2, 11, 12}, and OffsetRect by (3, 4) then gives {2, 2, 14,
    // 16}.
    EXPECT_TRUE(Same(a, RECT{2, 2, 14, 16}));
}

} // namespace
