// The image pickers: grid and flow layouts, hit tests, the navigation-key
// tables, scrolling the selection into view and the selection frame.

#include "WindowTestSupport.h"

#include "CYolWMUI_FloatListImageCtrl.h"
#include "CYolWMUI_ListImageCtrl.h"
#include "Drawing/Gdi.h"
#include "WindowSystem/WindowKeys.h"

#include <string>
#include <vector>

using namespace ui_test;

namespace {

// What an observer was told, in order: the indices passed to OnImageClick and to OnSelectChange.
struct Heard {
    std::vector<int> clicks;
    std::vector<int> changes;
};

class GridObserver : public UI::CYolWMUI_ListImageCtrl::MLICtrlObserver, public Heard {
public:
    void OnImageClick(UI::CYolWMUI_ListImageCtrl*, int index) override { clicks.push_back(index); }
    void OnSelectChange(UI::CYolWMUI_ListImageCtrl*, int index) override { changes.push_back(index); }
};

class FlowObserver : public UI::CYolWMUI_FloatListImageCtrl::MFLICtrlObserver, public Heard {
public:
    void OnImageClick(UI::CYolWMUI_FloatListImageCtrl*, int index) override { clicks.push_back(index); }
    void OnSelectChange(UI::CYolWMUI_FloatListImageCtrl*, int index) override { changes.push_back(index); }
};

// Counts LayoutItem calls and records the indices RedrawImage was asked for, so tests can watch
// layout and painting without real images.
class Grid : public UI::CYolWMUI_ListImageCtrl {
public:
    using UI::CYolWMUI_ListImageCtrl::CYolWMUI_ListImageCtrl;
    int layouts = 0;
    std::vector<int> drawn;
    void LayoutItem(int, const RECT&) override { ++layouts; }
    void RedrawImage(int index, const RECT&, HDC) override { drawn.push_back(index); }
};

// The using-declaration makes AddItem callable from the tests.
class Flow : public UI::CYolWMUI_FloatListImageCtrl {
public:
    using UI::CYolWMUI_FloatListImageCtrl::AddItem;
    using UI::CYolWMUI_FloatListImageCtrl::CYolWMUI_FloatListImageCtrl;
};

class UiBaseListImage : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        parent = Make(rec, WS_POPUP | WS_VISIBLE, RECT{0, 0, 480, 600});
    }
    // The control's border takes one pixel each side: the client area is
    // the size asked for here.
    template <typename Control>
    void Create(Control& c, int clientWidth, int clientHeight)
    {
        // The window rectangle is 2 pixels larger than the client each way, for the border. Create
        // must return 1 before the test goes on.
        ASSERT_EQ(c.Create(UI::GetYolCommonInstance(), parent, WS_VISIBLE,
                           RECT{0, 0, clientWidth + 2, clientHeight + 2}),
                  1);
    }
    Recorder rec;
    HWND parent = nullptr;
};

// 10 cells of 20 x 20 with gaps of 4: a client 72 wide (70 inside) holds 3
// columns, so 4 rows.
TEST_F(UiBaseListImage, GridLaysCellsOutInColumnsThatFit)
{
    GridObserver heard;
    Grid grid(&heard, 10, 20, 20, 4, 4);
    Create(grid, 72, 200);
    EXPECT_EQ(grid.Columns(), 3);
    EXPECT_EQ(grid.Rows(), 4);
    EXPECT_EQ(grid.layouts, 10);
    EXPECT_FALSE(IsScrollBarShown(grid));
    RECT r;
    ASSERT_TRUE(grid.GetImageRect(7, r));
    // Cells step 24 (20 + 4) from x = 1 and y = 1. Cell 7 is row 2, column 1, so it spans 25 to 45
    // across and 49 to 69 down. Three columns take 3 * 20 + 2 * 4 = 68; four would need 92.
    EXPECT_EQ(r.left, 25);
    EXPECT_EQ(r.top, 49);
    EXPECT_EQ(r.right, 45);
    EXPECT_EQ(r.bottom, 69);
    // Indices past the last cell, and negative ones, give false.
    EXPECT_FALSE(grid.GetImageRect(10, r));
    EXPECT_FALSE(grid.GetImageRect(-1, r));
}

TEST_F(UiBaseListImage, GridKeepsOneColumnInANarrowWindow)
{
    Grid grid(nullptr, 5, 20, 20, 4, 4);
    // A client 10 wide is narrower than one cell, yet one column is kept. Down from 2 goes to 3,
    // and y = 30 lies in row 1 (25 to 44).
    Create(grid, 10, 300);
    EXPECT_EQ(grid.Columns(), 1);
    EXPECT_EQ(grid.Rows(), 5);
    grid.SetSelectImage(2);
    SendMessage(grid, WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(grid.GetSelectImage(), 3);
    EXPECT_EQ(grid.HitTest(POINT{5, 30}), 1);
}

TEST_F(UiBaseListImage, GridScrollsWhenRowsDoNotFit)
{
    Grid grid(nullptr, 10, 20, 20, 4, 4);
    // 3 columns need 4 rows (92 pixels); 50 pixels show 2.
    const int bar = GetSystemMetrics(SM_CXVSCROLL);
    // The client is widened by the bar's width, so 3 columns still fit beside the bar.
    Create(grid, 72 + bar, 50);
    EXPECT_TRUE(IsScrollBarShown(grid));
    EXPECT_EQ(grid.Columns(), 3) << "columns counted without the bar's strip";
    // The scroll step is a cell plus a gap (24). The range is four rows without a trailing gap, 96
    // - 4 = 92. The page is the client height, 50.
    EXPECT_EQ(grid.GetScrollTic(), 24);
    EXPECT_EQ(grid.GetScrollMaxRange(), 4 * 24 - 4);
    EXPECT_EQ(grid.GetScrollPage(), 50);

    // Selecting a cell below the client scrolls it up to the top.
    EXPECT_EQ(grid.SetSelectImage(9), 9);
    RECT r;
    grid.GetImageRect(9, r);
    // After the scroll the selected cell lies wholly inside the client.
    EXPECT_GE(r.top, 0);
    EXPECT_LE(r.bottom, grid.GetClientHeight());
    EXPECT_GT(grid.GetScrollPos(), 0);
}

TEST_F(UiBaseListImage, GridNavigationKeys)
{
    struct Case {
        int from;
        unsigned key;
        int to;
        bool heard;
    };
    // With 3 columns the rows are 0-2, 3-5, 6-8 and 9 alone. Down from 7 has no cell below it and
    // goes to the last cell, 9. Up on the top row and down on the last row land on the first or
    // last cell and are still reported, even when nothing moves. A sideways move off either end
    // changes and reports nothing. With no selection, only Right picks a cell, 0.
    const Case cases[] = {
        {7, VK_DOWN, 9, true},   {4, VK_DOWN, 7, true},  {9, VK_DOWN, 9, true},   {1, VK_UP, 0, true},
        {4, VK_UP, 1, true},     {0, VK_UP, 0, true},    {9, VK_RIGHT, 9, false}, {3, VK_RIGHT, 4, true},
        {-1, VK_RIGHT, 0, true}, {0, VK_LEFT, 0, false}, {5, VK_LEFT, 4, true},   {-1, VK_UP, -1, false},
        {-1, VK_DOWN, -1, false},
    };
    for (const Case& c : cases) {
        GridObserver heard;
        Grid grid(&heard, 10, 20, 20, 4, 4);
        Create(grid, 72, 200);
        if (c.from >= 0)
            grid.SetSelectImage(c.from);
        SendMessage(grid, WM_KEYDOWN, c.key, 0);
        EXPECT_EQ(grid.GetSelectImage(), c.to) << c.from << " key " << c.key;
        EXPECT_EQ(heard.changes, c.heard ? std::vector<int>{c.to} : std::vector<int>{}) << c.from << " key " << c.key;
    }
}

TEST_F(UiBaseListImage, EnterClicksTheSelectionAndTheControlWantsArrows)
{
    GridObserver heard;
    Grid grid(&heard, 10, 20, 20, 4, 4);
    Create(grid, 72, 200);
    // Enter with no selection clicks nothing.
    SendMessage(grid, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_TRUE(heard.clicks.empty());
    grid.SetSelectImage(4);
    SendMessage(grid, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(heard.clicks, std::vector<int>{4});
    // DLGC_WANTARROWS tells a dialog to leave the arrow keys to the control instead of moving
    // focus with them.
    EXPECT_EQ(SendMessage(grid, WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS);
}

TEST_F(UiBaseListImage, GridHitTest)
{
    Grid grid(nullptr, 10, 20, 20, 4, 4);
    Create(grid, 72, 200);
    struct Case {
        POINT p;
        int hit;
    };
    // Cell 0 spans 1 to 20 inclusive, and the gap is 21 to 24. Column 2 ends at 68. Row 3 starts
    // at y = 73 and holds only cell 9, so x = 25 and x = 49 there hit nothing.
    const Case cases[] = {
        {{1, 1}, 0},   {{20, 20}, 0},  {{21, 5}, -1},  {{25, 5}, 1},   {{0, 5}, -1},  {{5, 0}, -1},
        {{5, 21}, -1}, {{5, 25}, 3},   {{68, 5}, 2},   {{69, 5}, -1},  {{49, 73}, -1}, {{25, 73}, -1},
        {{5, 73}, 9},
    };
    for (const Case& c : cases)
        EXPECT_EQ(grid.HitTest(c.p), c.hit) << c.p.x << "," << c.p.y;
}

TEST_F(UiBaseListImage, TapSelectsTheCellOrNothingInAGap)
{
    GridObserver heard;
    Grid grid(&heard, 10, 20, 20, 4, 4);
    Create(grid, 72, 200);
    // (30, 30) lies inside cell 4 (25 to 44 both ways), so it selects and clicks that cell. (22,
    // 30) lies in the gap to its left, which clears the selection without a click. Neither tap is
    // reported through OnSelectChange.
    SendMessage(grid, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 30));
    EXPECT_EQ(grid.GetSelectImage(), 4);
    EXPECT_EQ(heard.clicks, std::vector<int>{4});
    SendMessage(grid, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(22, 30));
    EXPECT_EQ(grid.GetSelectImage(), -1);
    EXPECT_EQ(heard.clicks, std::vector<int>{4});
    EXPECT_TRUE(heard.changes.empty());
}

TEST_F(UiBaseListImage, SelectionOutsideTheCellsBecomesTheFirst)
{
    Grid grid(nullptr, 10, 20, 20, 4, 4);
    Create(grid, 72, 200);
    // Out-of-range indices fall back to cell 0. With no cells the result is -1.
    EXPECT_EQ(grid.SetSelectImage(-5), 0);
    EXPECT_EQ(grid.SetSelectImage(10), 0);
    Grid empty(nullptr, 0, 20, 20, 4, 4);
    Create(empty, 72, 200);
    EXPECT_EQ(empty.SetSelectImage(3), -1) << "nothing to select";
}

TEST_F(UiBaseListImage, MovingWithoutResizingLeavesTheLayout)
{
    Grid grid(nullptr, 10, 20, 20, 4, 4);
    Create(grid, 72, 200);
    const int before = grid.layouts;
    // Move alone keeps the layout. Resize to 200 lays all 10 cells out again and fits 8 columns (8
    // * 24 - 4 = 188), since 9 would need 212.
    grid.Move(5, 6);
    EXPECT_EQ(grid.layouts, before);
    grid.Resize(200, 200);
    EXPECT_EQ(grid.layouts, before + 10);
    EXPECT_EQ(grid.Columns(), 8);
}

TEST_F(UiBaseListImage, PaintDrawsTheSelectionFrameAndTheVisibleCells)
{
    Grid grid(nullptr, 10, 20, 20, 4, 4);
    // 40 pixels high: row 0 spans 1 to 20 and row 1 starts at 25, cut off at 40. Rows 2 and 3 are
    // not drawn.
    Create(grid, 72 + GetSystemMetrics(SM_CXVSCROLL), 40);
    ASSERT_EQ(grid.Columns(), 3);
    grid.SetSelectImage(0);
    // Lets the pending paint run, which calls RedrawImage for each visible cell.
    Platform::PumpMessages();
    // Rows 0 and 1 show in 40 pixels (the second one partly).
    EXPECT_EQ(grid.drawn, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    HDC dc = GetDC(grid);
    // The frame runs one pixel outside the cell (1, 1)-(21, 21).
    EXPECT_EQ(GetPixel(dc, 10, 0), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(GetPixel(dc, 0, 10), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(GetPixel(dc, 10, 10), GetSysColor(COLOR_WINDOW));
    ReleaseDC(grid, dc);
}

TEST_F(UiBaseListImage, FlowStartsANewRowWhenACellDoesNotFit)
{
    Flow flow(nullptr, 5, 5);
    Create(flow, 100, 300);
    flow.AddItem(30, 20);
    flow.AddItem(30, 20);
    flow.AddItem(50, 20);
    EXPECT_EQ(flow.RowCount(), 2);
    // Cells start at x = 6, 5 apart: 6 to 36, then 41 to 71. The 50-wide cell would end at 126,
    // past the client's 100, so it starts row 1 at x = 6, one gap below row 0. The scroll range
    // adds a trailing gap below the last row.
    const RECT third = flow.CellRect(2);
    EXPECT_EQ(third.left, 6);
    EXPECT_EQ(third.top, flow.CellRect(0).bottom + 5);
    EXPECT_EQ(flow.CellRect(1).left, 41);
    EXPECT_EQ(flow.GetScrollMaxRange(), third.bottom + 5);
}

TEST_F(UiBaseListImage, TallerCellLowersTheWholeRow)
{
    Flow flow(nullptr, 5, 5);
    Create(flow, 110, 300);
    flow.AddItem(30, 10);
    flow.AddItem(30, 10);
    flow.AddItem(30, 40);
    // At 110 wide all three fit (6 to 106). A row is as high as its tallest cell, 40, so every
    // cell gets top 6 and bottom 46.
    EXPECT_EQ(flow.RowCount(), 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(flow.CellRect(i).top, 6);
        EXPECT_EQ(flow.CellRect(i).bottom, 46);
    }
    // Narrower: the tall cell moves to the next row and the first row gets
    // its own height back.
    flow.Resize(2 + 80, 302);
    EXPECT_EQ(flow.RowCount(), 2);
    EXPECT_EQ(flow.CellRect(0).bottom, 16);
    EXPECT_EQ(flow.CellRect(2).top, 21);
    EXPECT_EQ(flow.CellRect(2).bottom, 61);
}

// Row 0: cells 0..2 (left 6, 41, 76), row 1: cells 3 (left 6, 50 wide) and
// 4 (left 61).
class FlowNavigation : public UiBaseListImage {
protected:
    void Fill(Flow& flow)
    {
        Create(flow, 110, 300);
        for (int w : {30, 30, 30, 50, 30})
            flow.AddItem(w, 20);
        ASSERT_EQ(flow.RowCount(), 2);
    }
};

TEST_F(FlowNavigation, KeysMoveBetweenRowsByLeftEdge)
{
    struct Case {
        int from;
        unsigned key;
        int to;
    };
    // Up and down pick the cell in the other row whose span holds this cell's left edge. Cell 1
    // (left 41) goes down to 3 (6 to 56), 2 (left 76) goes down to 4 (61 to 91), and 4 goes up to
    // 1 (41 to 71). Down from the last row goes to the last cell, and up from the first row to the
    // first cell.
    const Case cases[] = {
        {1, VK_DOWN, 3}, {2, VK_DOWN, 4}, {0, VK_DOWN, 3}, {4, VK_DOWN, 4}, {3, VK_DOWN, 4},
        {4, VK_UP, 1},   {3, VK_UP, 0},   {1, VK_UP, 0},   {2, VK_LEFT, 1}, {4, VK_RIGHT, 4},
    };
    for (const Case& c : cases) {
        FlowObserver heard;
        Flow flow(&heard, 5, 5);
        Fill(flow);
        flow.SetSelectImage(c.from);
        SendMessage(flow, WM_KEYDOWN, c.key, 0);
        EXPECT_EQ(flow.GetSelectImage(), c.to) << c.from << " key " << c.key;
    }
}

TEST_F(FlowNavigation, HitTestTakesTheGapBeforeACell)
{
    FlowObserver heard;
    Flow flow(&heard, 5, 5);
    Fill(flow);
    struct Case {
        POINT p;
        int hit;
    };
    // A point in the gap before a cell hits that cell. x = 38 lies between 0 (6 to 36) and 1 (41
    // to 71), and (58, 30) is left of and above cell 4 at (61, 31). Points past a row's last cell,
    // below the rows or left of the client give -1.
    const Case cases[] = {
        {{10, 10}, 0}, {{38, 10}, 1}, {{107, 10}, -1}, {{58, 30}, 4}, {{95, 30}, -1}, {{10, 60}, -1}, {{-1, 10}, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(flow.HitTest(c.p), c.hit) << c.p.x << "," << c.p.y;
    // A tap in that gap clicks the cell after it as well.
    SendMessage(flow, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(38, 10));
    EXPECT_EQ(heard.clicks, std::vector<int>{1});
}

// Cells of mixed heights can need the bar at the full width and not
// beside it (there the two tall cells share a row): the bar stays, and the
// cells flow for the width beside it.
TEST_F(UiBaseListImage, FlowThatFitsOnlyBesideTheBarKeepsIt)
{
    // The client width beside the bar. With a bar of, say, 16 the full width is 113. There 30 + 30
    // + 45 share row 0, the last cell needs row 1, and the total is 200 high, over 150. Beside the
    // bar, at 97 wide, the short pair and the tall pair each take a row, 110 high in all.
    const int beside = 97;
    Flow flow(nullptr, 0, 0);
    Create(flow, beside + GetSystemMetrics(SM_CXVSCROLL), 150);
    for (const SIZE size : {SIZE{30, 10}, SIZE{30, 10}, SIZE{45, 100}, SIZE{45, 100}})
        flow.AddItem(size.cx, size.cy);
    EXPECT_TRUE(IsScrollBarShown(flow));
    EXPECT_EQ(flow.GetClientWidth(), beside);
    EXPECT_EQ(flow.RowCount(), 2);
    EXPECT_EQ(flow.CellRect(2).left, 1);
    EXPECT_EQ(flow.CellRect(3).top, flow.CellRect(2).top);
}

TEST_F(UiBaseListImage, FlowScrollsTheSelectionIntoView)
{
    Flow flow(nullptr, 5, 5);
    Create(flow, 100, 60);
    // Each 80-wide cell takes a row of its own, since a second would end at 6 + 80 + 5 + 80 = 171.
    // Six rows overflow the 60-pixel client.
    for (int i = 0; i < 6; ++i)
        flow.AddItem(80, 30);
    EXPECT_TRUE(IsScrollBarShown(flow));
    EXPECT_EQ(flow.GetScrollPos(), 0);
    flow.SetSelectImage(4);
    // After selecting cell 4, the scroll position sits one gap above that cell's top.
    EXPECT_EQ(flow.GetScrollPos(), flow.CellRect(4).top - 5);
}

} // namespace
