// The static control.

#include "ControlStatic.h"
#include "ControlImpl.h"

namespace Platform::Controls {
namespace {

struct StaticState {
    static inline const char key = 0;
    // Stored from WM_SETFONT; FontOr picks the font drawn with.
    HFONT font = nullptr;
};

UINT FormatOf(HWND hwnd)
{
    const std::uint32_t style = StyleOf(hwnd);
    UINT format = 0;
    // Left and any other type wrap words; only center and right also align, and SS_LEFTNOWORDWRAP
    // keeps one line.
    switch (style & SS_TYPEMASK) {
    case SS_CENTER:
        format = DT_CENTER | DT_WORDBREAK;
        break;
    case SS_RIGHT:
        format = DT_RIGHT | DT_WORDBREAK;
        break;
    case SS_LEFTNOWORDWRAP:
        format = DT_SINGLELINE;
        break;
    default:
        format = DT_WORDBREAK;
        break;
    }
    if (style & SS_CENTERIMAGE)
        format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
    if (style & SS_NOPREFIX)
        format |= DT_NOPREFIX;
    return format;
}

void PaintStatic(HWND hwnd, const StaticState& state)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    RECT client = ClientOf(hwnd);
    // The whole client is filled here, which is why WM_ERASEBKGND does nothing.
    FillRect(hdc, &client, ControlBrush(hwnd, hdc, WM_CTLCOLORSTATIC, GetSysColorBrush(COLOR_STATIC)));
    HGDIOBJ old = SelectObject(hdc, FontOr(state.font));
    SetBkMode(hdc, TRANSPARENT);
    const std::u16string text = TextOf(hwnd);
    DrawText(hdc, text.c_str(), static_cast<int>(text.size()), &client, FormatOf(hwnd));
    // The font selected before is restored before the DC is released.
    SelectObject(hdc, old);
    EndPaint(hwnd, &ps);
}

// The lines the text wraps to at `width` (0: the control's own), as
// painting draws them.
LRESULT TextHeight(HWND hwnd, const StaticState& state, int width)
{
    const UINT format = FormatOf(hwnd);
    const std::u16string text = TextOf(hwnd);
    // Single-line formats and empty text answer 0.
    if (!(format & DT_WORDBREAK) || text.empty())
        return 0;
    // Widths of 0 or less fall back to the client width; the same format as painting is used, so
    // the height matches what is drawn.
    return MeasureText(state.font, text, width > 0 ? width : ClientOf(hwnd).right, format).bottom;
}

} // namespace

LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // State exists from WM_CREATE on; messages before it, or without it, get the default handling.
    if (msg == WM_CREATE) {
        MakeState<StaticState>(hwnd);
        return 0;
    }
    auto state = StateOf<StaticState>(hwnd);
    if (!state)
        return DefWindowProc(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_SETFONT:
        state->font = reinterpret_cast<HFONT>(wParam);
        if (lParam)
            InvalidateRect(hwnd, nullptr, true);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(state->font);
    case WM_GETTEXTHEIGHT:
        return TextHeight(hwnd, *state, static_cast<int>(wParam));
    case WM_SETTEXT: {
        // Default handling stores the text first; the control is then repainted with it.
        const LRESULT r = DefWindowProc(hwnd, msg, wParam, lParam);
        InvalidateRect(hwnd, nullptr, true);
        return r;
    }
    case WM_ENABLE:
        InvalidateRect(hwnd, nullptr, true);
        return 0;
    case WM_PAINT:
        PaintStatic(hwnd, *state);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_LBUTTONUP:
        // A click is only reported with SS_NOTIFY, on the button's release.
        if (StyleOf(hwnd) & SS_NOTIFY)
            Notify(hwnd, STN_CLICKED);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    default:
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

} // namespace Platform::Controls
