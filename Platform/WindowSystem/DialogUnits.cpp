// Dialog units and the dialog-item shorthands.

#include "Dialog.h"

#include "DialogImpl.h"
#include "Drawing/Gdi.h"
#include "Shell/ShellScreen.h"

#include <map>
#include <mutex>
#include <utility>

using namespace Platform;

namespace Platform {

// Multiplies in 64 bits so large values of du times unit cannot overflow, then divides by per and
// rounds halves away from zero. For example, du 10, unit 7 and per 4 give (70 + 2) / 4 = 18, and
// du -10 gives -18.
int DialogUnitsToPixels(int du, int unit, int per)
{
    const long long scaled = static_cast<long long>(du) * unit;
    return static_cast<int>(scaled >= 0 ? (scaled + per / 2) / per : -((-scaled + per / 2) / per));
}

// Results are cached per face, point size and vertical screen DPI, so a DPI change measures again.
// A null or empty face falls back to "MS Shell Dlg".
SIZE DialogBaseUnits(const char16_t* fontFace, int pointSize)
{
    const std::u16string face = fontFace && *fontFace ? fontFace : u"MS Shell Dlg";
    const int dpi = GetScreen().dpiY;
    // Measuring takes Pango a while; dialogs ask again and again.
    static std::mutex lock;
    // The map is allocated and never destroyed, so a lookup made during static destruction still
    // finds a live object.
    static auto& cache = *new std::map<std::pair<std::u16string, std::pair<int, int>>, SIZE>;
    const auto key = std::make_pair(face, std::make_pair(pointSize, dpi));
    {
        // The lock is held only for the lookup. Two threads that miss on the same key both measure
        // it, and the later store overwrites the earlier one with the same result.
        std::lock_guard<std::mutex> guard(lock);
        auto it = cache.find(key);
        if (it != cache.end())
            return it->second;
    }
    LOGFONTW lf;
    // A negative height asks for that character height in pixels. Points become pixels, rounded: 9
    // points at 96 DPI give (864 + 36) / 72 = 12, so the height is -12.
    lf.lfHeight = -((pointSize * dpi + 36) / 72);
    lf.lfWeight = FW_NORMAL;
    // A longer face name is cut to LF_FACESIZE - 1 characters.
    face.copy(lf.lfFaceName, LF_FACESIZE - 1);
    HFONT font = CreateFontIndirect(&lf);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW tm;
    GetTextMetrics(dc, &tm);
    static const char16_t kAlphabet[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE extent;
    GetTextExtentPoint32(dc, kAlphabet, 52, &extent);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(font);
    // The average of the 52 letters, rounded.
    SIZE units{(extent.cx / 26 + 1) / 2, tm.tmHeight};
    // The store takes the lock again because measuring ran without it.
    std::lock_guard<std::mutex> guard(lock);
    cache[key] = units;
    return units;
}

} // namespace Platform

// A horizontal unit is a quarter of the base width and a vertical unit an eighth of the base
// height. With base units 6 x 13, left 10 becomes 10 * 6 / 4 = 15 and top 8 becomes 13. An unknown
// dialog or a null rect leaves nothing changed and returns false.
bool MapDialogRect(HWND dialog, RECT* rect)
{
    std::shared_ptr<DialogData> d = FindDialog(dialog);
    if (!d || !rect)
        return false;
    SIZE base;
    {
        // baseUnits is copied under the window lock, and the conversion runs after the lock is
        // released.
        WindowLock lock;
        base = d->baseUnits;
    }
    rect->left = DialogUnitsToPixels(rect->left, base.cx, 4);
    rect->right = DialogUnitsToPixels(rect->right, base.cx, 4);
    rect->top = DialogUnitsToPixels(rect->top, base.cy, 8);
    rect->bottom = DialogUnitsToPixels(rect->bottom, base.cy, 8);
    return true;
}

// These helpers pass the handle GetDlgItem returns straight on, so an unknown id has whatever
// effect the underlying call has on that handle.
bool SetDlgItemText(HWND dialog, int id, const char16_t* text)
{
    return SetWindowText(GetDlgItem(dialog, id), text);
}

int GetDlgItemText(HWND dialog, int id, char16_t* buffer, int maxCount)
{
    return GetWindowText(GetDlgItem(dialog, id), buffer, maxCount);
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return SendMessage(GetDlgItem(dialog, id), msg, wParam, lParam);
}
