/*
 * Sizes and draws the view's three picture kinds in 96-dpi units scaled by the screen's logical
 * pixels. Message icons draw a skin image, and the separator draws a dashed line through its band.
 * Smiley pictures look their smiley up in whatever set is current at each call, so a set change
 * shows at the next layout and paint.
 */
#include "CYolWMMW_HistCtrl.h"

#include "CYolWMSmile_Set.h"
#include "MYolWMUI_Skin.h"
#include "Shell/ShellScreen.h"

namespace MW {

namespace {

constexpr int kIconAlpha = 255;
// The separator's own band: its dashed line runs through the middle, so it
// keeps clear of the text above and below it.
constexpr int kSeparatorBand = 9;

int ScaledX(int n)
{
    // Rounds to nearest: at 144 dpi, ScaledX(9) is (1296 + 48) / 96 = 14.
    return (g_HIDPI_LogPixelsX * n + 48) / 96;
}

int ScaledY(int n)
{
    return (g_HIDPI_LogPixelsY * n + 48) / 96;
}

const Smile::CYolWMSmile* SmileOf(int index)
{
    const Smile::CYolWMSmile_Set* set = Smile::CYolWMSmile_Set::Current();
    return set != nullptr ? set->Get(index) : nullptr;
}

} // namespace

void CYolWMMW_HistCtrl::CMsgIcon::GetSize(SIZE* size)
{
    // Unlike ScaledX, this adds 3 to the dpi and rounds down: 96 dpi gives 99 * 16 / 96 = 16, and
    // 120 dpi gives 123 * 16 / 96 = 20.
    size->cx = (g_HIDPI_LogPixelsX + 3) * 16 / 96;
    size->cy = (g_HIDPI_LogPixelsY + 3) * 16 / 96;
}

void CYolWMMW_HistCtrl::CMsgIcon::Draw(HDC hdc, POINT topLeft)
{
    // The no-icon value keeps the icon's space but draws nothing.
    if (iconId == TYolWMMWMsg::kNoIcon)
        return;
    UI::ShellSkin().DrawImage(hdc, static_cast<int>(iconId), topLeft, kIconAlpha);
}

void CYolWMMW_HistCtrl::CHistSep::GetSize(SIZE* size)
{
    size->cx = ScaledX(100);
    size->cy = ScaledY(kSeparatorBand);
}

void CYolWMMW_HistCtrl::CHistSep::Draw(HDC hdc, POINT topLeft)
{
    // A new pen for each paint; it is deselected and deleted before returning, leaving the device
    // context as it was found.
    HPEN pen = CreatePen(PS_DASH, 1, UI::ShellSkin().GetSkinColor(Skins::SKIN_CLR_HIST_SEPARATOR));
    HGDIOBJ old = SelectObject(hdc, pen);
    // The line runs through the middle of the band, from 5 to 100 scaled units across.
    const int y = topLeft.y + ScaledY(kSeparatorBand) / 2;
    MoveToEx(hdc, topLeft.x + ScaledX(5), y, nullptr);
    LineTo(hdc, topLeft.x + ScaledX(100), y);
    SelectObject(hdc, old);
    DeleteObject(pen);
}

void CYolWMMW_HistCtrl::CSmilePicture::GetSize(SIZE* size)
{
    *size = SIZE{0, 0};
    // The size stays zero when there is no current set or the set has nothing at this index.
    if (const Smile::CYolWMSmile* smile = SmileOf(anim.Smile()))
        smile->GetSize(*size);
}

void CYolWMMW_HistCtrl::CSmilePicture::Draw(HDC hdc, POINT topLeft)
{
    if (const Smile::CYolWMSmile* smile = SmileOf(anim.Smile()))
        smile->DrawFrame(anim.Frame(), hdc, topLeft);
}

} // namespace MW
