/*
 * Paints contact-list rows onto a Windows device context for the item tree: each row call lays out
 * pictures and text from the row's left edge in logical pixels scaled by ScaleX and ScaleY, fills
 * backgrounds with vertical gradients and takes every colour from the skin. Text goes through one
 * helper that always adds the single-line, no-prefix flags and reports where the drawn string
 * ends, so group counts can follow the caption. Contact rows take their first picture column from
 * ContactFirstColumn, using the tick count given at construction to blink event pictures.
 */
#include "CYolWMCL_DrawContext.h"

#include "CYolWMSkins_ImageManager.h"
#include "Drawing/Gdi.h"
#include "Shell/ShellScreen.h"
#include "SkinColors.h"
#include "SkinImages.h"
#include "UiHelpers.h"

#include <string>

namespace UI_CL {

using Platform::ScaleX;
using Platform::ScaleY;

namespace {

// Names arrive from the network: "&" is no mnemonic and a line break does
// not start a second line inside the row.
constexpr unsigned int kLiteral = DT_SINGLELINE | DT_NOPREFIX;

COLORREF Skin(Skins::TSkinColor color) { return Skins::GetSkinColor(color); }

// Offline, and any value outside the three named roles, falls through to the offline colour.
Skins::TSkinColor TextColor(CL::CLContactTextColor role) {
    switch (role) {
        case CL::CLContactTextColor::NoGroup:
            return Skins::SKIN_CLR_CONTACT_NOGROUP;
        case CL::CLContactTextColor::Online:
            return Skins::SKIN_CLR_CONTACT_ONLINE;
        case CL::CLContactTextColor::Offline:
            break;
    }
    return Skins::SKIN_CLR_CONTACT_OFFLINE;
}

// A missing column array counts as zero columns, so rows without icon data draw no extra columns.
int Count(const CYolArray<CYolArray<unsigned int>>* columns) { return columns != nullptr ? columns->Count() : 0; }

}  // namespace

CYolWMCL_DrawContext::CYolWMCL_DrawContext(HDC dc, Skins::CYolWMSkins_ImageManager& images, bool dontShowIcons,
                                           unsigned int tickCount)
    : dc(dc), images(images), dontShowIcons(dontShowIcons), tickCount(tickCount) {}

void CYolWMCL_DrawContext::Gradient(const RECT& rect, COLORREF from, COLORREF to) {
    FillVerticalGradient(dc, rect, from, to);
}

void CYolWMCL_DrawContext::Image(int id, int x, int middle) {
    // The picture's top sits 8 scaled pixels above the row middle, which centres a 16-pixel-high
    // picture on the row.
    images.Draw(id, dc, POINT{x, middle - ScaleY(8)}, 255);
}

// Every id is drawn at the same x, so several pictures of one column are laid over each other, not
// side by side.
void CYolWMCL_DrawContext::Images(const CYolArray<unsigned int>& ids, int x, int middle) {
    for (int i = 0; i < ids.Count(); ++i)
        Image(static_cast<int>(ids[i]), x, middle);
}

// Sets a transparent background so the gradient or selection under the row shows through. The
// answer is x plus the measured width of the whole string, not of what DrawText clipped or
// ellipsed: x 40 with a 55-pixel string gives 95. A failed measurement answers -1, which callers
// take as "no place to draw after this".
int CYolWMCL_DrawContext::Text(const CYolString& text, int x, int top, int right, int bottom, COLORREF color,
                               unsigned int flags) {
    SetTextColor(dc, color);
    SetBkMode(dc, TRANSPARENT);
    std::u16string units = text.ToU16();
    RECT rect{x, top, right, bottom};
    DrawText(dc, units.c_str(), static_cast<int>(units.size()), &rect, flags | kLiteral);
    SIZE size{0, 0};
    if (!GetTextExtentPoint32(dc, units.c_str(), static_cast<int>(units.size()), &size))
        return -1;
    return x + size.cx;
}

void CYolWMCL_DrawContext::DrawSelection(int top, int left, int bottom, int right) {
    RECT rect{left, top, right, bottom};
    Gradient(rect, Skin(Skins::SKIN_CLR_SEL_TOP), Skin(Skins::SKIN_CLR_SEL_BOTTOM));
    // The frame is drawn after the gradient with the null brush, so Rectangle draws only the
    // outline. The old pen and brush are put back before the pen is deleted, so the context never
    // holds a deleted pen.
    HPEN pen = CreatePen(PS_SOLID, 1, Skin(Skins::SKIN_CLR_SEL_FRAME));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, left, top, right, bottom);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
}

void CYolWMCL_DrawContext::DrawAccountRow(int top, int left, int bottom, int right, bool expanded,
                                          const CYolArray<unsigned int>& picture, const CYolString& caption,
                                          bool highlighted) {
    RECT rect{left, top, right, bottom};
    // A highlighted account row runs from the account's bottom colour into the selection's top
    // colour.
    if (highlighted)
        Gradient(rect, Skin(Skins::SKIN_CLR_ACCOUNT_BOTTOM), Skin(Skins::SKIN_CLR_SEL_TOP));
    else
        Gradient(rect, Skin(Skins::SKIN_CLR_ACCOUNT_TOP), Skin(Skins::SKIN_CLR_ACCOUNT_BOTTOM));
    DrawEdge(dc, &rect, EDGE_RAISED, BF_RECT);
    int middle = (top + bottom) / 2;
    // The open or closed box spans 14 scaled pixels, x 3 to 17, and 7 above and 7 below the
    // middle.
    images.DrawRect(expanded ? Skins::SKIN_IMG_CL_ROOT_OPENED : Skins::SKIN_IMG_CL_ROOT_CLOSED, dc, left + ScaleX(3),
                    middle - ScaleY(7), left + ScaleX(17), middle + ScaleY(7), true, 255);
    Images(picture, left + ScaleX(20), middle);
    // The account picture starts at 20 and the caption at 37. The end ellipsis shortens a caption
    // wider than the row.
    Text(caption, left + ScaleX(37), top, right, bottom - 1, Skin(Skins::SKIN_CLR_ACCOUNT_TEXT),
         DT_VCENTER | DT_NOCLIP | DT_END_ELLIPSIS);
}

// The unnamed bool (selected) is not used. A count of -1 means "not shown". Both -1 gives the
// caption alone, online -1 gives the total alone in the total colour, otherwise the online count
// comes first. For example, a caption ending at 120 with online 3 and total 10 draws "3" at 124 +
// the scaled gap, then "/10" right after it.
void CYolWMCL_DrawContext::DrawGroupRow(int top, int left, int bottom, int right, bool expanded,
                                        const CYolString& caption, bool, int online, int total) {
    int middle = (top + bottom) / 2;
    Image(expanded ? Skins::SKIN_IMG_CL_GROUP_OPENED : Skins::SKIN_IMG_CL_GROUP_CLOSED, left + ScaleX(3), middle);
    int end = Text(caption, left + ScaleX(22), top, right, bottom, Skin(Skins::SKIN_CLR_GROUP_TEXT),
                   DT_VCENTER | DT_NOCLIP);
    // A failed caption measurement leaves no x to place the counts at, so they are skipped.
    if (end < 0 || (online == -1 && total == -1))
        return;
    int x = end + ScaleX(4);
    auto number = [](int n) { return CYolString::FromUtf8(std::to_string(n)); };
    if (online == -1) {
        Text(number(total), x, top, right, bottom, Skin(Skins::SKIN_CLR_GROUP_TOTAL), DT_VCENTER | DT_NOCLIP);
        return;
    }
    x = Text(number(online), x, top, right, bottom, Skin(Skins::SKIN_CLR_GROUP_ONLINE), DT_VCENTER | DT_NOCLIP);
    // x below 0 means the online count could not be measured, so "/total" has no place.
    if (total != -1 && x >= 0)
        Text(CYolString(u"/") + number(total), x, top, right, bottom, Skin(Skins::SKIN_CLR_GROUP_TEXT),
             DT_VCENTER | DT_NOCLIP);
}

void CYolWMCL_DrawContext::DrawContactRow(int top, int left, int bottom, int right, const CL::CYol_CLContactRow& row) {
    int middle = (top + bottom) / 2;
    // Column 0 keeps its place even when empty: the event and typing
    // pictures appear there.
    int leftColumns = dontShowIcons ? 1 : std::max(Count(row.icons), 1);
    Images(CL::ContactFirstColumn(row, tickCount), left + ScaleX(3), middle);
    // leftColumns passes 1 only when row.icons holds more than one column, so row.icons is not
    // null inside this loop.
    for (int i = 1; i < leftColumns; ++i)
        Images((*row.icons)[i], left + ScaleX(19 * i + 3), middle);

    int rightColumns = dontShowIcons ? 0 : Count(row.extraIcons);
    // Right-hand columns run leftwards from the right edge at a 16-pixel pitch: column 0 at right
    // - 19, column 1 at right - 35.
    for (int i = 0; i < rightColumns; ++i)
        Images((*row.extraIcons)[i], right - ScaleX(16 * i + 19), middle);
    // The name ends at the left edge of the leftmost right-hand column: with 3 columns that is
    // right - 51.
    int nameRight = rightColumns > 0 ? right - ScaleX(16 * (rightColumns - 1) + 19) : right;

    // With two left columns the name starts at 19 * 2 + 3 = 41. Without DT_NOCLIP, a long name is
    // cut at nameRight.
    Text(row.name, left + ScaleX(19 * leftColumns + 3), top, nameRight, bottom, Skin(TextColor(CL::ContactTextColor(row))),
         DT_VCENTER);
}

}  // namespace UI_CL
