/*
 * Flows cells of differing sizes into rows that wrap at the client width, like words in a
 * paragraph. Each cell's rectangle is kept in content coordinates in m_cells, the first index of
 * each row in m_rowStarts, and each cell's own size in m_sizes. AddItem places one new cell after
 * the last one, while a change of size or frame flows every cell again through RecalculateCells.
 * Painting, hit testing and child layout subtract the scroll position from the stored rectangles.
 * Keys and stylus go through ListImage::Input, which calls KeyTarget, HitTest and
 * SynchronizeSelectImage.
 */
#include "CYolWMUI_FloatListImageCtrl.h"

#include "WindowSystem/WindowKeys.h"

#include <algorithm>

namespace UI {

CYolWMUI_FloatListImageCtrl::CYolWMUI_FloatListImageCtrl(MFLICtrlObserver* observer, int hGap, int vGap)
    : m_hGap(hGap), m_vGap(vGap), m_observer(observer)
{
    m_cells.SetGrowStep(10);
    m_rowStarts.SetGrowStep(10);
    m_sizes.SetGrowStep(10);
}

int CYolWMUI_FloatListImageCtrl::SetSelectImage(int index)
{
    if (m_cells.Count() == 0)
        return m_selected = -1;
    // An index out of range selects the first cell: with 5 cells, SetSelectImage(7) selects 0.
    m_selected = (index < 0 || index >= m_cells.Count()) ? 0 : index;
    SynchronizeSelectImage();
    return m_selected;
}

// Cells must be placed in index order, because each one reads the rectangle of the one before it
// and PlaceCell appends to m_rowStarts whenever it starts a new row.
void CYolWMUI_FloatListImageCtrl::PlaceCell(int index, int clientWidth)
{
    const int w = m_sizes[index].cx;
    const int h = m_sizes[index].cy;
    RECT& cell = m_cells[index];
    if (index == 0) {
        // The first cell always opens the first row, one pixel plus a gap in from the top-left
        // corner, however wide it is.
        cell = RECT{m_hGap + 1, m_vGap + 1, m_hGap + 1 + w, m_vGap + 1 + h};
        m_rowStarts.Add(0);
        return;
    }
    const RECT p = m_cells[index - 1];
    // Wraps when the cell would pass the client's right edge. With hGap 4, a client 100 wide, the
    // previous right edge at 80 and a width of 20, 80 + 4 + 20 = 104 > 100, so the cell starts a
    // new row. A cell wider than the client still gets a row of its own.
    if (clientWidth < p.right + m_hGap + w) {
        // Every cell of a row shares the row's bottom, so the previous cell's bottom is where the
        // row ends.
        const int top = p.bottom + m_vGap;
        cell = RECT{m_hGap + 1, top, m_hGap + 1 + w, top + h};
        m_rowStarts.Add(index);
        return;
    }
    int bottom = p.bottom;
    // The previous cell spans the row's full height. A taller cell deepens the row and stretches
    // every earlier cell of the row to match, while a shorter cell takes the row's current bottom.
    if (h > p.bottom - p.top) {
        bottom = p.top + h;
        for (int i = m_rowStarts[m_rowStarts.Count() - 1]; i < index; ++i)
            m_cells[i].bottom = bottom;
    }
    cell = RECT{p.right + m_hGap, p.top, p.right + m_hGap + w, bottom};
}

void CYolWMUI_FloatListImageCtrl::RecalculateCells()
{
    // Cleared because PlaceCell appends a row start for each row. Each cell is rebuilt from
    // m_sizes, so a stretch from an old row does not carry over.
    m_rowStarts.Clear();
    const int width = GetClientWidth();
    for (int i = 0; i < m_cells.Count(); ++i)
        PlaceCell(i, width);
}

// The scroll bar coming or going changes the width before SetScrollInfo
// returns: the cells flow again from there (OnWindowPosChanged) for the
// width that is left, and the bar settles on what they need.
void CYolWMUI_FloatListImageCtrl::FitScrollRange(int pos)
{
    // The last cell lies in the bottom row, so its bottom plus a gap is the content's height. The
    // page is the client's height.
    if (m_cells.Count() > 0)
        SetScrollInfo(0, m_cells[m_cells.Count() - 1].bottom + m_vGap, GetClientHeight(), pos);
}

void CYolWMUI_FloatListImageCtrl::AddItem(int width, int height)
{
    // The size is stored first because PlaceCell reads it.
    m_sizes.Add(SIZE{width, height});
    m_cells.Add(RECT{});
    PlaceCell(m_cells.Count() - 1, GetClientWidth());
    // The scroll position goes back to the top after each added cell.
    FitScrollRange(0);
    ReLayoutItems();
}

void CYolWMUI_FloatListImageCtrl::OnWindowPosChanged(WINDOWPOS* pos)
{
    // A new frame is the bar coming or going: the client's width changed.
    if (!pos || ((pos->flags & SWP_NOSIZE) && !(pos->flags & SWP_FRAMECHANGED)))
        return;
    // Keeps the scroll position, which the bar clamps to the new range.
    RecalculateCells();
    FitScrollRange(GetScrollPos());
    ReLayoutItems();
}

// Hands each cell's rectangle to LayoutItem in client coordinates, which means the content
// rectangle moved up by the scroll position.
void CYolWMUI_FloatListImageCtrl::ReLayoutItems()
{
    const int pos = GetScrollPos();
    for (int i = 0; i < m_cells.Count(); ++i) {
        RECT r = m_cells[i];
        OffsetRect(&r, 0, -pos);
        LayoutItem(i, r);
    }
}

int CYolWMUI_FloatListImageCtrl::HitTest(POINT point) const
{
    // A point outside the client's width, or above the client, hits nothing.
    if (point.x < 0 || point.x >= GetClientWidth() || point.y < 0)
        return -1;
    const int y = GetScrollPos() + point.y;
    // Takes the first row, from the top down, whose bottom is at or below the point. A point in
    // the gap above a row therefore falls to that row.
    for (int row = 0; row < m_rowStarts.Count(); ++row) {
        if (m_cells[m_rowStarts[row]].bottom < y)
            continue;
        // The first cell whose right edge is at or past x is chosen, so a point in a horizontal
        // gap hits the next cell. A point past the row's last cell hits nothing.
        for (int i = m_rowStarts[row]; i < RowEnd(row); ++i)
            if (m_cells[i].right >= point.x)
                return i;
        return -1;
    }
    return -1;
}

int CYolWMUI_FloatListImageCtrl::RowEnd(int row) const
{
    // Gives one past the row's last index: the next row's start, or the cell count for the last
    // row.
    return row + 1 < m_rowStarts.Count() ? m_rowStarts[row + 1] : m_cells.Count();
}

int CYolWMUI_FloatListImageCtrl::RowOf(int index) const
{
    int row = 0;
    // A linear scan over the row starts. Any index past the last row start belongs to the last
    // row.
    while (row + 1 < m_rowStarts.Count() && m_rowStarts[row + 1] <= index)
        ++row;
    return row;
}

int CYolWMUI_FloatListImageCtrl::CellBelowOrAbove(int row, int left) const
{
    // Falls back to the row's first cell when no cell there starts at or left of `left`.
    int found = m_rowStarts[row];
    for (int i = m_rowStarts[row]; i < RowEnd(row); ++i)
        if (m_cells[i].left <= left)
            found = i;
    return found;
}

bool CYolWMUI_FloatListImageCtrl::KeyTarget(int key, int& target) const
{
    const int s = m_selected;
    const int count = m_cells.Count();
    switch (key) {
    // Left and Right follow index order, so they cross row ends. From no selection (-1), Right
    // selects cell 0 whenever there is at least one cell.
    case VK_LEFT:
        target = s - 1;
        return s > 0;
    case VK_RIGHT:
        target = s + 1;
        return s < count - 1;
    case VK_UP: {
        if (s < 0)
            return false;
        const int row = RowOf(s);
        // Up from the first row goes to cell 0, and Down from the last row goes to the last cell.
        target = row == 0 ? 0 : CellBelowOrAbove(row - 1, m_cells[s].left);
        return true;
    }
    case VK_DOWN: {
        if (s < 0)
            return false;
        const int row = RowOf(s);
        target = row + 1 >= m_rowStarts.Count() ? count - 1 : CellBelowOrAbove(row + 1, m_cells[s].left);
        return true;
    }
    default:
        return false;
    }
}

void CYolWMUI_FloatListImageCtrl::OnKeyDown(int key)
{
    ListImage::Input::KeyDown(*this, key);
}

void CYolWMUI_FloatListImageCtrl::OnLButtonDown(int, POINT point)
{
    ListImage::Input::LButtonDown(*this, point);
}

int CYolWMUI_FloatListImageCtrl::OnGetDlgCode()
{
    return ListImage::Input::DlgCode();
}

void CYolWMUI_FloatListImageCtrl::SynchronizeSelectImage()
{
    // When the selected cell is even partly out of view, scrolls so its top sits a gap below the
    // window's top. The repaint happens either way.
    if (m_selected >= 0 && m_selected < m_cells.Count()) {
        const RECT& cell = m_cells[m_selected];
        const int pos = GetScrollPos();
        if (cell.top - pos < 0 || cell.bottom - pos > GetClientHeight())
            SetScrollPos(cell.top - m_vGap);
    }
    Redraw(EPaintFull);
}

void CYolWMUI_FloatListImageCtrl::HighliteSelectImage(HDC hdc)
{
    if (m_selected < 0 || m_selected >= m_cells.Count())
        return;
    RECT r = m_cells[m_selected];
    OffsetRect(&r, 0, -GetScrollPos());
    ListImage::DrawSelectionFrame(hdc, r);
}

void CYolWMUI_FloatListImageCtrl::Paint(HDC hdc)
{
    // The frame is drawn first. It lies one pixel outside the cell, so the images drawn next do
    // not cover it.
    HighliteSelectImage(hdc);
    const int pos = GetScrollPos();
    const int height = GetClientHeight();
    for (int i = 0; i < m_cells.Count(); ++i) {
        RECT r = m_cells[i];
        OffsetRect(&r, 0, -pos);
        // Only cells that overlap the client area are drawn.
        if (r.bottom > 0 && r.top < height)
            RedrawImage(i, r, hdc);
    }
}

// These defaults draw nothing and place nothing. A derived class supplies both.
void CYolWMUI_FloatListImageCtrl::RedrawImage(int, const RECT&, HDC) {}
void CYolWMUI_FloatListImageCtrl::LayoutItem(int, const RECT&) {}

void CYolWMUI_FloatListImageCtrl::OnScroll()
{
    // Child windows placed on cells follow the content after each change of the position.
    ReLayoutItems();
}

} // namespace UI
