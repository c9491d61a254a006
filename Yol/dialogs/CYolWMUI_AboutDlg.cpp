#include "CYolWMUI_AboutDlg.h"

#include "CYolSystemInfo.h"
#include "Drawing/Font.h"
#include "Drawing/Gdi.h"

#include <cstdio>
#include <iterator>

namespace UI {

namespace {

constexpr int kTitleId = 1122;
constexpr int kBuildId = 1121;
constexpr int kNoticeId = 1056;
constexpr int kTrademarkString = 244;
constexpr int kOkString = 276;
constexpr int kCaptionString = 320;
constexpr int kBuildString = 321;
constexpr char16_t kBuildMark[] = u"%.4d";
// The name the program goes by everywhere, its window title too.
constexpr char16_t kProductName[] = u"Yol PDA";
constexpr COLORREF kTitleColour = RGB(0x41, 0x41, 0x41);

} // namespace

CYolWMUI_AboutDlg::~CYolWMUI_AboutDlg()
{
    if (m_titleFont)
        DeleteObject(m_titleFont);
}

std::intptr_t CYolWMUI_AboutDlg::Run(HWND parent)
{
    return DoModal(kAboutDlgTemplate, GetYolDialogsInstance(), parent);
}

// The language's line keeps the number's place with "%.4d"; the number goes
// in there, and the rest of the line is taken as it is.
CYolString CYolWMUI_AboutDlg::BuildLine(int version)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%.4d", version);
    const CYolString number = CYolString::FromUtf8(digits);
    const CYolString line = DialogString(kBuildString);
    const int at = line.Find(0, CYolString(kBuildMark));
    if (at < 0)
        return line + u" " + number;
    const int after = at + static_cast<int>(std::size(kBuildMark)) - 1;
    return line.Substring(0, at) + number + line.Substring(after, line.Length() - after);
}

void CYolWMUI_AboutDlg::OnInitDialog()
{
    CYolWMUI_BigDlg::OnInitDialog();
    LOGFONTW title;
    title.lfHeight = ScaleX(24);
    title.lfWeight = FW_BOLD;
    const char16_t face[] = u"Tahoma";
    std::copy(std::begin(face), std::end(face), title.lfFaceName);
    m_titleFont = CreateFontIndirect(&title);
    SendMessage(GetDlgItem(kTitleId), WM_SETFONT, reinterpret_cast<WPARAM>(m_titleFont), 1);
    // The product's name is the same in every language; everything else
    // comes from the language in force.
    SetWindowString(m_hWnd, kCaptionString);
    SetDlgItemString(m_hWnd, kTitleId, CYolString(kProductName));
    SetDlgItemString(m_hWnd, kBuildId, BuildLine(CYolSystemInfo::YolVersion()));
    SetDlgItemString(m_hWnd, kNoticeId, DialogString(kTrademarkString));
}

HBRUSH CYolWMUI_AboutDlg::OnCtlColor(HDC hdc, HWND control)
{
    if (control != GetDlgItem(kTitleId))
        return nullptr;
    POINT origin{0, 0};
    ClientToScreen(control, &origin);
    SetBrushOrgEx(hdc, -origin.x, -origin.y, nullptr);
    SetTextColor(hdc, kTitleColour);
    SetBkMode(hdc, TRANSPARENT);
    return GetBkBrush();
}

int CYolWMUI_AboutDlg::GetSoftKeyCap(TSoftKey key, CYolString& caption)
{
    if (key != ELeft)
        return 0;
    caption = DialogString(kOkString);
    return 1;
}

void CYolWMUI_AboutDlg::OnSoftKey(TSoftKey key)
{
    if (key == ELeft)
        EndDialog(1);
}

} // namespace UI
