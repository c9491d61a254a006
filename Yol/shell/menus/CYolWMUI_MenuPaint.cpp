// Drawing of the pop-up menu: gradient, title, entries, border.

#include "CYolWMUI_Menu.h"

#include "CYolWMUI_MenuFont.h"
#include "MYolWMUI_Skin.h"
#include "Shell/ShellScreen.h"
#include "UiHelpers.h"
#include "WindowSystem/WindowFocus.h"

#include <algorithm>

namespace UI {

namespace {

using Data = CYolWMUI_Menu::CYolWMUI_MenuData;

// A round-cornered cell in one colour, filled or outlined.
void Cell(HDC dc, const RECT& r, COLORREF colour, bool filled)
{
    // Each pen and brush is taken out of the context again before it is deleted, because GDI
    // objects must not be deleted while still selected. An outline uses the stock null brush,
    // which is never deleted, so only a brush made here is freed.
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HBRUSH brush = filled ? CreateSolidBrush(colour) : nullptr;
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, filled ? brush : GetStockObject(NULL_BRUSH));
    RoundRect(dc, r.left, r.top, r.right, r.bottom, 3, 3);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    if (brush != nullptr)
        DeleteObject(brush);
    DeleteObject(pen);
}

// Draws a horizontal run at y; GDI's LineTo stops one pixel short of x2.
void Line(HDC dc, int x1, int y, int x2, COLORREF colour)
{
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, x1, y, nullptr);
    LineTo(dc, x2, y);
    SelectObject(dc, old);
    DeleteObject(pen);
}

// DT_NOPREFIX makes an ampersand in a caption show as itself instead of underlining the next
// letter.
void Text(HDC dc, const CYolString& text, RECT r, COLORREF colour, UINT extra)
{
    SetTextColor(dc, colour);
    DrawText(dc, text.c_str(), text.Length(), &r, DT_NOPREFIX | extra);
}

} // namespace

// The order matters. The gradient goes first. Transparent mode keeps text from painting boxes over
// the gradient. The menu font is held only while the title and entries are drawn, and the border
// is drawn last so no cell covers it.
void CYolWMUI_Menu::Paint(HDC hdc)
{
    MYolWMUI_Skin& skin = ShellSkin();
    RECT client{0, 0, 0, 0};
    GetClientRect(m_hWnd, &client);

    FillVerticalGradient(hdc, client, skin.GetSkinColor(Skins::SKIN_CLR_MENU_TOP),
                         skin.GetSkinColor(Skins::SKIN_CLR_MENU_BOTTOM));
    SetBkMode(hdc, TRANSPARENT);

    CMenuFont font;
    HGDIOBJ oldFont = SelectObject(hdc, font.font);
    if (m_data->HasTitle()) {
        const Data::TItem& title = m_data->title;
        Text(hdc, title.caption,
             RECT{title.x, title.y, title.x + title.width, title.y + Platform::ScaleY(13)},
             skin.GetSkinColor(Skins::SKIN_CLR_MENU_TITLE), DT_NOCLIP | DT_SINGLELINE);
    }
    // Keyboard focus decides whether the current cell is filled or only outlined, and whether its
    // text takes the hot colour.
    const bool focused = GetFocus() == m_hWnd;
    for (int i = 0; i < m_data->Count(); ++i)
        PaintItem(hdc, i, focused);
    SelectObject(hdc, oldFont);

    // FrameRect gives a one-pixel border along the client edge.
    HBRUSH border = CreateSolidBrush(skin.GetSkinColor(Skins::SKIN_CLR_MENU_BORDER));
    FrameRect(hdc, &client, border);
    DeleteObject(border);
}

void CYolWMUI_Menu::PaintItem(HDC hdc, int index, bool focused)
{
    MYolWMUI_Skin& skin = ShellSkin();
    const Data::TItem& item = m_data->items[index];
    const SIZE cell = m_data->itemSize;
    // The horizontal scroll offset moves every cell together, so columns wider than the window
    // slide under it.
    const RECT r{item.x + m_scroll, item.y, item.x + m_scroll + cell.cx, item.y + cell.cy};
    const bool inactive = (item.style & Data::EInactive) != 0;
    const bool current = index == m_current;

    // A current entry is highlighted instead of showing its mark. It is filled only when the
    // window has focus and the entry is active; otherwise it is outlined.
    if (current)
        Cell(hdc, r, skin.GetSkinColor(Skins::SKIN_CLR_MENU_HIGHLIGHT), focused && !inactive);
    else if (item.style & Data::EMarked)
        Cell(hdc, r, skin.GetSkinColor(Skins::SKIN_CLR_MENU_CHECKED), true);

    // Once any entry has images, every entry keeps the image space, so all captions start in one
    // column.
    const int image = Platform::ScaleX(16);
    int x = r.left + Data::TextPadding();
    if (!m_data->noImages) {
        // A square cell with no caption and no arrow holds only its picture, which is then
        // centred. For example, a 25-wide cell gives left + (25 - 16) / 2 = left + 4.
        const bool centred = cell.cx == cell.cy && item.caption.IsEmpty() && !(item.style & Data::ESubMenu);
        const POINT at{centred ? r.left + (cell.cx - image) / 2 : x, r.top + (cell.cy - Platform::ScaleY(16)) / 2};
        // Every image of the entry is drawn at the same point, one over another in list order.
        for (unsigned int id : item.images)
            skin.DrawImage(hdc, static_cast<int>(id), at, 255);
        x += Data::ImageSpace();
    }
    const bool subMenu = (item.style & Data::ESubMenu) != 0;
    if (!item.caption.IsEmpty()) {
        COLORREF colour = skin.GetSkinColor(Skins::SKIN_CLR_MENU_TEXT);
        // Disabled wins over hot: an inactive current entry keeps the disabled colour.
        if (inactive)
            colour = skin.GetSkinColor(Skins::SKIN_CLR_MENU_DISABLED);
        else if (current && focused)
            colour = skin.GetSkinColor(Skins::SKIN_CLR_MENU_HOT_TEXT);
        // The layout fitted the caption; the ellipsis here only guards the
        // cell against a font that measures differently when drawn.
        const int right = r.right - Data::TextPadding() - (subMenu ? Data::ArrowSpace() : 0);
        // std::max keeps the rectangle from turning inside out when padding and arrow take the
        // whole cell.
        Text(hdc, item.caption, RECT{x, r.top, std::max(x, right), r.bottom}, colour,
             DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    }
    if (subMenu)
        skin.DrawImage(hdc, Skins::SKIN_IMG_CL_GROUP_CLOSED,
                       POINT{r.right - Data::TextPadding() - image, r.top + (cell.cy - Platform::ScaleY(16)) / 2}, 255);
    // The separator is inset 15 logical pixels on each side and sits in the gap below the cell.
    // With gapY 1 it lies on r.bottom; with gapY 3 it lies one pixel lower.
    if (item.style & Data::ELineBelow)
        Line(hdc, r.left + Platform::ScaleX(15), r.bottom + (m_data->gapY - 1) / 2, r.right - Platform::ScaleX(15),
             skin.GetSkinColor(Skins::SKIN_CLR_MENU_SEPARATOR));
}

} // namespace UI
