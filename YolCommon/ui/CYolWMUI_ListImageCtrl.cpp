/*
 * Draws the selection frame that both pickers share, and lays out m_count cells of equal size in a
 * grid whose column count comes from the client width. No rectangles are stored: GetImageRect
 * computes each one from the index, the column count and the current scroll position, so it is
 * always in client coordinates. InitGrid runs on creation and on each resize. It counts columns
 * and rows and, when the rows do not fit, counts again without the scroll bar's width and sets the
 * range. Keys and the stylus go through ListImage::Input.
 */
#include "CYolWMUI_ListImageCtrl.h"

#include "Shell/ShellScreen.h"
#include "WindowSystem/WindowKeys.h"

#include <algorithm>

namespace UI {

namespace ListImage {

void DrawSelectionFrame(HDC hdc, RECT cell)
{
    // The pen is deleted only after the old pen is selected back, since a pen still selected into
    // the DC is not to be deleted. NULL_BRUSH leaves the cell's inside unpainted.
    InflateRect(&cell, 1, 1);
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_HIGHLIGHT));
    HGDIOBJ oldPen = SelectObject(hdc, pen);
    HGDIOBJ oldBrush = SelectObject(hdc, GetStockObject(NULL_BRUSH));
    // The corner is 3 logical pixels scaled to the screen and rounded to the nearest. At 144 dpi,
    // (432 + 48) / 96 = 5.
    RoundRect(hdc, cell.left, cell.top, cell.right, cell.bottom, (3 * g_HIDPI_LogPixelsX + 48) / 96,
              (3 * g_HIDPI_LogPixelsY + 48) / 96);
    SelectObject(hdc, oldBrush);
    SelectObject(hdc, oldPen);
    DeleteObject(pen);
}

} // namespace ListImage

// A negative count is taken as no images.
CYolWMUI_ListImageCtrl::CYolWMUI_ListImageCtrl(MLICtrlObserver* observer, int count, int cellWidth, int cellHeight,
                                               int hGap, int vGap)
    : m_count(std::max(count, 0)), m_cellWidth(cellWidth), m_cellHeight(cellHeight), m_hGap(hGap), m_vGap(vGap),
      m_observer(observer)
{
}

int CYolWMUI_ListImageCtrl::SetSelectImage(int index)
{
    if (m_count == 0)
        return m_selected = -1;
    m_selected = (index < 0 || index >= m_count) ? 0 : index;
    SynchronizeSelectImage();
    return m_selected;
}

bool CYolWMUI_ListImageCtrl::GetImageRect(int index, RECT& rect) const
{
    if (index < 0 || index >= m_count)
        return false;
    // With 4 columns, index 9 is row 2, column 1. With cells 20 wide and a gap of 4, left = 1 * 24
    // + 1 = 25. The extra pixel keeps the frame, one pixel outside the cell, inside the client.
    const int row = index / m_columns;
    const int column = index % m_columns;
    rect.left = column * (m_cellWidth + m_hGap) + 1;
    rect.top = row * (m_cellHeight + m_vGap) - GetScrollPos() + 1;
    rect.right = rect.left + m_cellWidth;
    rect.bottom = rect.top + m_cellHeight;
    return true;
}

int CYolWMUI_ListImageCtrl::HitTest(POINT point) const
{
    // Each step is at least 1, so the divisions below never divide by zero.
    const int stepX = std::max(m_cellWidth + m_hGap, 1);
    const int stepY = std::max(m_cellHeight + m_vGap, 1);
    const int lastRight = m_columns * stepX - m_hGap + 1;
    if (point.x <= 0 || point.x >= lastRight || point.y <= 0)
        return -1;
    const int y = GetScrollPos() + point.y - 1;
    const int x = point.x - 1;
    const int row = y / stepY;
    const int column = x / stepX;
    // A remainder past the cell's size is a gap. With cells 20 wide and a gap of 4, point.x 23
    // gives x = 22, which is column 0 with remainder 22 >= 20, so it hits nothing. A column of the
    // last row beyond the count also answers -1.
    if (x % stepX >= m_cellWidth || y % stepY >= m_cellHeight || row >= m_rows || column >= m_columns)
        return -1;
    const int index = row * m_columns + column;
    return index < m_count ? index : -1;
}

void CYolWMUI_ListImageCtrl::RedrawImage(int, const RECT&, HDC) {}
void CYolWMUI_ListImageCtrl::LayoutItem(int, const RECT&) {}

void CYolWMUI_ListImageCtrl::OnCreate()
{
    CYolWMUI_ScrollWnd::OnCreate();
    InitGrid();
}

void CYolWMUI_ListImageCtrl::OnWindowPosChanged(WINDOWPOS* pos)
{
    if (pos && !(pos->flags & SWP_NOSIZE))
        InitGrid();
}

void CYolWMUI_ListImageCtrl::InitGrid()
{
    // The position is saved before the bar is emptied. That hides the bar, so the client size read
    // next does not lose the bar's width.
    const int kept = GetScrollPos();
    SetScrollInfo(0, 0, 0, 0);
    const int stepX = std::max(m_cellWidth + m_hGap, 1);
    const int stepY = std::max(m_cellHeight + m_vGap, 1);
    // Leaves the one-pixel margin on each side.
    const int width = GetClientWidth() - 2;
    const int height = GetClientHeight() - 2;
    // However narrow the window, the grid keeps one column.
    auto layout = [&](int w) {
        // The last column needs no trailing gap. With a width of 98, cells 20 wide and a gap of 4,
        // (98 + 4) / 24 = 4 columns, which take 4 * 20 + 3 * 4 = 92 pixels.
        m_columns = std::max((w + m_hGap) / stepX, 1);
        m_rows = (m_count + m_columns - 1) / m_columns;
    };
    layout(width);
    // When fewer rows fit than the grid has, the grid is counted again for the width the bar
    // leaves. A line scroll then moves one row, and the saved position comes back, clamped by the
    // bar.
    if ((height + m_vGap) / stepY < m_rows) {
        layout(width - GetSystemMetrics(SM_CXVSCROLL));
        SetScrollTic(stepY);
        SetScrollInfo(0, m_rows * stepY - m_vGap, GetClientHeight(), kept);
    }
    ReLayoutItems();
    SynchronizeSelectImage();
}

void CYolWMUI_ListImageCtrl::ReLayoutItems()
{
    RECT r;
    for (int i = 0; i < m_count; ++i)
        if (GetImageRect(i, r))
            LayoutItem(i, r);
}

void CYolWMUI_ListImageCtrl::HighliteSelectImage(HDC hdc)
{
    RECT r;
    if (GetImageRect(m_selected, r))
        ListImage::DrawSelectionFrame(hdc, r);
}

void CYolWMUI_ListImageCtrl::SynchronizeSelectImage()
{
    RECT r;
    // r is in client coordinates, so adding r.top - vGap to the position puts the cell's top a gap
    // below the window's top. With no selection, GetImageRect fails and only the repaint happens.
    if (GetImageRect(m_selected, r) && (r.top < 0 || r.bottom > GetClientHeight()))
        SetScrollPos(GetScrollPos() + r.top - m_vGap);
    Redraw(EPaintFull);
}

bool CYolWMUI_ListImageCtrl::KeyTarget(int key, int& target) const
{
    const int s = m_selected;
    switch (key) {
    case VK_LEFT:
        target = s - 1;
        return s > 0;
    case VK_RIGHT:
        target = s + 1;
        return s < m_count - 1;
    case VK_UP:
        // Up from the first row, or from no selection, targets 0, though no selection makes the
        // key do nothing.
        target = s >= m_columns ? s - m_columns : 0;
        return s >= 0;
    case VK_DOWN: {
        const bool lastRow = s / m_columns >= m_rows - 1;
        // Down goes to the last image from the last row, or when the cell below lies past the end
        // of a short last row. With 10 images in 4 columns, index 7 has nothing at 11, so Down
        // targets 9.
        target = (!lastRow && s + m_columns < m_count) ? s + m_columns : m_count - 1;
        return s >= 0;
    }
    default:
        return false;
    }
}

void CYolWMUI_ListImageCtrl::OnKeyDown(int key)
{
    ListImage::Input::KeyDown(*this, key);
}

void CYolWMUI_ListImageCtrl::OnLButtonDown(int, POINT point)
{
    ListImage::Input::LButtonDown(*this, point);
}

int CYolWMUI_ListImageCtrl::OnGetDlgCode()
{
    return ListImage::Input::DlgCode();
}

void CYolWMUI_ListImageCtrl::Paint(HDC hdc)
{
    HighliteSelectImage(hdc);
    const int height = GetClientHeight();
    RECT r;
    for (int i = 0; i < m_count; ++i)
        if (GetImageRect(i, r) && r.bottom > 0 && r.top < height)
            RedrawImage(i, r, hdc);
}

// Nothing needs to move here, because every rectangle is computed from the scroll position at each
// use.
void CYolWMUI_ListImageCtrl::OnScroll() {}

} // namespace UI
