// The edit control's layout: word wrap, positions and painting.

#include "ControlCaret.h"
#include "ControlEditImpl.h"
#include "ControlScrollBar.h"
#include "Drawing/LineBreak.h"
#include "Shell/ShellScreen.h"

#include <algorithm>

namespace Platform::Controls {
namespace {

// A context with the control's font for measuring.
class MeasureDC {
public:
    // Opens a memory context compatible with the screen and selects the control's font into it
    // (FontOr falls back to the default GUI font), keeping the object it replaced.
    explicit MeasureDC(HFONT font) : dc(CreateCompatibleDC(nullptr)), old(SelectObject(dc, FontOr(font))) {}
    // Puts the replaced object back before deleting the context, so the font does not stay
    // selected in a context that no longer exists.
    ~MeasureDC()
    {
        SelectObject(dc, old);
        DeleteDC(dc);
    }
    // A copy would restore and delete the same context twice, so copying is shut off.
    MeasureDC(const MeasureDC&) = delete;
    MeasureDC& operator=(const MeasureDC&) = delete;
    HDC dc;

private:
    HGDIOBJ old;
};

int Width(HDC dc, const char16_t* text, std::size_t length)
{
    // An empty run measures 0 without asking GDI.
    if (length == 0)
        return 0;
    SIZE size;
    GetTextExtentPoint32(dc, text, static_cast<int>(length), &size);
    return size.cx;
}

// Breaks one paragraph (no line breaks in it) into lines of at most
// `width` pixels where the shared rule lets a line end; spaces may hang
// past the edge.
void WrapParagraph(HDC dc, const std::u16string& shown, std::size_t start, std::size_t length, int width,
                   std::vector<EditLine>& out)
{
    // GetTextExtentExPoint fills extents[k] with the width of the first k+1 units, the running
    // widths WrapLines breaks on.
    std::vector<int> extents(length);
    if (length > 0)
        GetTextExtentExPoint(dc, shown.c_str() + start, static_cast<int>(length), 0, nullptr, extents.data(),
                             nullptr);
    // WrapLines answers starts within the paragraph; adding `start` turns them into positions in
    // the whole text.
    for (const TextLine& line : WrapLines(shown.c_str() + start, length, extents.data(), width))
        out.push_back({start + line.start, line.length});
}

} // namespace

bool EditState::Multi() const
{
    // The style is read on each call, so a changed ES_MULTILINE takes effect at the next layout.
    return (StyleOf(hwnd) & ES_MULTILINE) != 0;
}

std::u16string EditState::Shown() const
{
    // The masked string has the text's length, so every position in the text is the same position
    // in what is shown and measured.
    if (password && !Multi())
        return std::u16string(text.size(), password);
    return text;
}

RECT EditTextRect(const EditState& s)
{
    RECT r = ClientOf(s.hwnd);
    const int margin = ScaleX(2);
    r.left += margin;
    // Right never falls below left, so the width is never negative.
    r.right = std::max(r.left, r.right - margin);
    if (s.Multi())
        r.top += ScaleY(1);
    else
        r.top += std::max(0, (r.bottom - r.top - s.lineHeight) / 2);
    return r;
}

int EditVisibleLines(const EditState& s)
{
    const RECT r = EditTextRect(s);
    // At least one line even when the area is shorter than a line; height 50 with line height 16
    // gives 3.
    return std::max(1, (r.bottom - r.top) / s.lineHeight);
}

void EditLayout(EditState& s)
{
    // The height is taken again on each layout, so a new font changes it.
    s.lineHeight = LineHeight(s.font);
    s.lines.clear();
    const std::u16string shown = s.Shown();
    if (!s.Multi()) {
        // A single line is one line over the whole text; it scrolls sideways with scrollX, not
        // firstLine.
        s.lines.push_back({0, shown.size()});
        return;
    }
    MeasureDC measure(s.font);
    const RECT r = EditTextRect(s);
    // Wrapping gets a width of at least one pixel.
    const int width = std::max(1, static_cast<int>(r.right - r.left));
    std::size_t pos = 0;
    for (;;) {
        // A lone "\r" or "\n" also ends a paragraph. For "ab\r\ncd" the break is at 2, the next
        // paragraph starts at 4, and the two break units lie on no line.
        const std::size_t end = shown.find_first_of(u"\r\n", pos);
        const std::size_t stop = end == std::u16string::npos ? shown.size() : end;
        WrapParagraph(measure.dc, shown, pos, stop - pos, width, s.lines);
        if (end == std::u16string::npos)
            break;
        // "\r\n" is skipped as one break; "ab\r\n" then wraps a paragraph of length 0 at position
        // 4.
        pos = (shown[end] == u'\r' && end + 1 < shown.size() && shown[end + 1] == u'\n') ? end + 2 : end + 1;
    }
    // firstLine is clamped so the last page is full: 10 lines with 3 visible allow at most 7.
    const int last = std::max(0, static_cast<int>(s.lines.size()) - EditVisibleLines(s));
    s.firstLine = std::clamp(s.firstLine, 0, last);
}

int EditLineFromChar(const EditState& s, std::size_t pos)
{
    auto it = std::upper_bound(s.lines.begin(), s.lines.end(), pos,
                               [](std::size_t p, const EditLine& l) { return p < l.start; });
    return std::max(0, static_cast<int>(it - s.lines.begin()) - 1);
}

int EditWidthInLine(const EditState& s, int line, std::size_t pos)
{
    const EditLine& l = s.lines[static_cast<std::size_t>(line)];
    const std::u16string shown = s.Shown();
    MeasureDC measure(s.font);
    // Positions past the line's end, such as the break, measure the whole line.
    const std::size_t end = std::clamp(pos, l.start, l.start + l.length);
    return Width(measure.dc, shown.c_str() + l.start, end - l.start);
}

POINT EditPosFromChar(const EditState& s, std::size_t pos)
{
    const RECT r = EditTextRect(s);
    const int line = EditLineFromChar(s, pos);
    // Lines above firstLine get a negative y.
    return POINT{r.left + EditWidthInLine(s, line, pos) - s.scrollX,
                 r.top + (line - s.firstLine) * s.lineHeight};
}

std::size_t EditCharFromPoint(const EditState& s, POINT p, int* lineOut)
{
    const RECT r = EditTextRect(s);
    // A point above the text gives row -1, so it lands on the line before firstLine; points below
    // clamp to the last line.
    int row = p.y < r.top ? -1 : (p.y - r.top) / s.lineHeight;
    const int line = std::clamp(s.firstLine + row, 0, static_cast<int>(s.lines.size()) - 1);
    if (lineOut)
        *lineOut = line;
    const EditLine& l = s.lines[static_cast<std::size_t>(line)];
    const std::u16string shown = s.Shown();
    // The point is moved into line coordinates by adding the sideways scroll back.
    const int x = p.x - r.left + s.scrollX;
    std::size_t best = l.start + l.length;
    if (l.length > 0) {
        MeasureDC measure(s.font);
        std::vector<int> extents(l.length);
        GetTextExtentExPoint(measure.dc, shown.c_str() + l.start, static_cast<int>(l.length), 0, nullptr,
                             extents.data(), nullptr);
        // The answer is the first unit whose midpoint lies right of x: with extents 10 and 20, x
        // 12 passes unit 0 (midpoint 5) and stops at unit 1 (midpoint 15).
        for (std::size_t k = 0; k < l.length; ++k) {
            const int left = k ? extents[k - 1] : 0;
            if (x < (left + extents[k] + 1) / 2) {
                best = l.start + k;
                break;
            }
        }
        // The end of a wrapped line is the next line's start: stay on this
        // line, before its last (hanging) unit.
        const bool wrapped = static_cast<std::size_t>(line) + 1 < s.lines.size() &&
                             s.lines[static_cast<std::size_t>(line) + 1].start == l.start + l.length;
        if (wrapped && best == l.start + l.length)
            best = l.start + l.length - 1;
    }
    // A position between the two halves of a surrogate pair moves back to the pair's start.
    if (best < shown.size() && best > 0 && IsLowSurrogate(shown[best]))
        --best;
    return best;
}

void EditUpdateCaret(const EditState& s)
{
    // The caret is moved only while the control has the focus.
    if (!s.focused)
        return;
    const POINT p = EditPosFromChar(s, s.caret);
    SetCaretPos(p.x, p.y);
}

void EditUpdateScrollBar(const EditState& s)
{
    // Only a multi-line control with its own vertical bar keeps one: 10 lines with 3 visible give
    // range 0 to 9 and page 3.
    if (!s.Multi() || !(StyleOf(s.hwnd) & WS_VSCROLL))
        return;
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    si.nMax = static_cast<int>(s.lines.size()) - 1;
    si.nPage = static_cast<UINT>(EditVisibleLines(s));
    si.nPos = s.firstLine;
    SetScrollInfo(s.hwnd, SB_VERT, &si, true);
}

void EditScrollToCaret(EditState& s)
{
    if (s.Multi()) {
        const int line = EditLineFromChar(s, s.caret);
        const int visible = EditVisibleLines(s);
        if (line < s.firstLine)
            s.firstLine = line;
        else if (line >= s.firstLine + visible)
            s.firstLine = line - visible + 1;
    } else {
        const RECT r = EditTextRect(s);
        const int width = r.right - r.left;
        const int x = EditWidthInLine(s, 0, s.caret);
        // Sideways scrolling jumps a third of the width past the caret. Width 90, scrollX 0 and
        // caret at 95 give scrollX 35; going back to x 10 gives 0.
        if (x < s.scrollX)
            s.scrollX = std::max(0, x - width / 3);
        else if (x >= s.scrollX + width)
            s.scrollX = x - width + width / 3;
        s.scrollX = std::max(0, s.scrollX);
    }
    EditUpdateScrollBar(s);
    EditUpdateCaret(s);
    // The whole client is marked without erasing, since the painter fills it.
    InvalidateRect(s.hwnd, nullptr, false);
}

void EditPaint(EditState& s)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(s.hwnd, &ps);
    const std::uint32_t style = StyleOf(s.hwnd);
    const bool disabled = !IsWindowEnabled(s.hwnd);
    // Read-only and disabled fields ask the parent for static colours; a disabled one is filled
    // with the disabled field brush whatever the parent answers.
    const bool plain = (style & ES_READONLY) || disabled;
    RECT client = ClientOf(s.hwnd);
    HBRUSH brush = ControlBrush(s.hwnd, hdc, plain ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT,
                                GetSysColorBrush(plain ? COLOR_STATIC : COLOR_WINDOW));
    FillRect(hdc, &client, disabled ? DisabledFieldBrush() : brush);
    // The colour the parent set is kept to restore on each line, since a selection changes it.
    const COLORREF ink = GetTextColor(hdc);
    HGDIOBJ oldFont = SelectObject(hdc, FontOr(s.font));
    SetBkMode(hdc, TRANSPARENT);
    const RECT area = EditTextRect(s);
    const std::u16string shown = s.Shown();
    // A selection shows only when it is not empty and the control has the focus or ES_NOHIDESEL.
    const bool showSel = s.anchor != s.caret && (s.focused || (style & ES_NOHIDESEL));
    // One more line than fit whole, so a partly shown last line is drawn.
    const int visible = EditVisibleLines(s) + 1;
    for (int line = s.firstLine; line < static_cast<int>(s.lines.size()) && line < s.firstLine + visible; ++line) {
        const EditLine& l = s.lines[static_cast<std::size_t>(line)];
        const int x = area.left - s.scrollX;
        const int y = area.top + (line - s.firstLine) * s.lineHeight;
        const RECT lineRect{area.left, y, area.right, y + s.lineHeight};
        SetTextColor(hdc, ink);
        if (!s.mask.empty()) {
            // The text is empty: its one line shows the mask, which holds
            // no selection.
            ExtTextOut(hdc, x, y, ETO_CLIPPED, &lineRect, s.mask.c_str(), static_cast<UINT>(s.mask.size()), nullptr);
            continue;
        }
        ExtTextOut(hdc, x, y, ETO_CLIPPED, &lineRect, shown.c_str() + l.start, static_cast<UINT>(l.length), nullptr);
        // The selection is cut to this line; the line is drawn first and its selected part drawn
        // again over a highlight band clipped to the text area.
        const std::size_t a = std::max(s.SelMin(), l.start);
        const std::size_t b = std::min(s.SelMax(), l.start + l.length);
        if (showSel && a < b) {
            const int xa = x + Width(hdc, shown.c_str() + l.start, a - l.start);
            const int xb = x + Width(hdc, shown.c_str() + l.start, b - l.start);
            RECT band{std::max<int>(xa, area.left), y, std::min<int>(xb, area.right), y + s.lineHeight};
            FillRect(hdc, &band, GetSysColorBrush(COLOR_HIGHLIGHT));
            SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
            ExtTextOut(hdc, xa, y, ETO_CLIPPED, &lineRect, shown.c_str() + a, static_cast<UINT>(b - a), nullptr);
        }
    }
    SelectObject(hdc, oldFont);
    // The caret is drawn last, over the text and the selection.
    DrawCaret(s.hwnd, hdc);
    EndPaint(s.hwnd, &ps);
}

} // namespace Platform::Controls
