// Painting the strip: the face, the current tab opened onto the pane above
// it, the images (or the flash image every other half second), captions,
// separators and the scroll arrows.

#include "CYolWMUI_TabDlg.h"

#include "CYolClock.h"
#include "MYolWMUI_Skin.h"
#include "Shell/ShellScreen.h"
#include "WindowSystem/WindowFocus.h"

#include <algorithm>

namespace UI {

namespace {

void Line(HDC hdc, int x1, int y1, int x2, int y2)
{
    MoveToEx(hdc, x1, y1, nullptr);
    LineTo(hdc, x2, y2);
}

// Centres a 16-logical-pixel image in the strip: at scale 1, a strip from 100 to 130 gives (230 -
// 16) / 2 = 107.
int ImageTop(const RECT& strip)
{
    return (strip.top + strip.bottom - Platform::ScaleY(16)) / 2;
}

} // namespace

// Once scrolled, the arrows stay. Otherwise they show when every tab's full width, summed from the
// strip's left, runs past its right edge.
bool CYolWMUI_TabDlg::ShowsArrows() const
{
    if (m_first > 0)
        return true;
    int x = m_strip.left;
    for (int i = 0; i < m_tabs.Count(); ++i)
        x += m_tabs[i]->width;
    return x > m_strip.right;
}

RECT CYolWMUI_TabDlg::ArrowRect(bool forward) const
{
    // The two arrows side by side at the strip's right end, the forward
    // one outermost; each a finger-wide box around its picture.
    const int box = Platform::ScaleX(16) + 2 * Platform::ScaleX(2);
    // At scale 1, box is 16 + 2 * 2 = 20. With a right edge of 240, the forward arrow spans
    // 220..240 and the back one 200..220. Both are clamped to the strip's left on a narrow strip.
    const int left = static_cast<int>(m_strip.right) - (forward ? box : 2 * box);
    return RECT{std::max<int>(m_strip.left, left), m_strip.top, std::max<int>(m_strip.left, left + box),
                m_strip.bottom};
}

int CYolWMUI_TabDlg::TabsRight() const
{
    // The back arrow's left edge, with a pixel of air.
    return ShowsArrows() ? std::max<int>(m_strip.left, ArrowRect(false).left - Platform::ScaleX(1)) : m_strip.right;
}

// Answers one past the last tab that fits before TabsRight. The first shown tab always counts,
// even when wider than the room. Widths 60, 60, 60 from x 0 with right 150 give 2, because 120 +
// 60 passes 150.
int CYolWMUI_TabDlg::ShownEnd() const
{
    const int right = TabsRight();
    int x = m_strip.left;
    int i = m_first;
    while (i < m_tabs.Count() && (i == m_first || x + m_tabs[i]->width <= right)) {
        x += m_tabs[i]->width;
        ++i;
    }
    return i;
}

bool CYolWMUI_TabDlg::CutAtRight() const
{
    return ShownEnd() < m_tabs.Count();
}

int CYolWMUI_TabDlg::TabLeft(int index) const
{
    int x = m_strip.left;
    for (int i = m_first; i < index; ++i)
        x += m_tabs[i]->width;
    return x;
}

int CYolWMUI_TabDlg::ShownWidth(int index) const
{
    // Only a first shown tab wider than the room is cut here, at the arrows or the strip's end.
    return std::min(m_tabs[index]->width, TabsRight() - TabLeft(index));
}

RECT CYolWMUI_TabDlg::TabTextRect(int index) const
{
    // A tab scrolled off either side gets an empty rectangle.
    if (index < m_first || index >= ShownEnd())
        return RECT{0, 0, 0, 0};
    const int x = TabLeft(index);
    // The caption starts 4 pixels in, plus 20 more for the image column when the tab has images.
    const int left = x + Platform::ScaleX(4) + (m_tabs[index]->images.Count() > 0 ? Platform::ScaleX(20) : 0);
    return RECT{left, m_strip.top, std::max(left, x + ShownWidth(index)), m_strip.bottom};
}

void CYolWMUI_TabDlg::Paint(HDC hdc)
{
    PaintStrip(hdc);
}

void CYolWMUI_TabDlg::PaintStrip(HDC hdc)
{
    // A strip of no height paints nothing.
    if (m_strip.bottom <= m_strip.top)
        return;
    FillRect(hdc, &m_strip, GetSysColorBrush(COLOR_BTNFACE));
    HPEN frame = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWFRAME));
    HGDIOBJ oldPen = SelectObject(hdc, frame);
    HGDIOBJ oldFont = SelectObject(hdc, m_font);
    // The current tab's fill in PaintTab starts a pixel above the strip and covers this line,
    // opening onto the pane. That only works because this line is drawn first.
    Line(hdc, m_strip.left, m_strip.top, m_strip.right, m_strip.top);

    int x = m_strip.left;
    const int shownEnd = ShownEnd();
    for (int i = m_first; i < shownEnd; ++i) {
        PaintTab(hdc, *m_tabs[i], i, x);
        x += ShownWidth(i);
        // Each tab's right edge gets a separator, except one lying on the strip's right edge.
        if (x < m_strip.right)
            Line(hdc, x, m_strip.top, x, m_strip.bottom);
    }
    if (ShowsArrows()) {
        const int top = ImageTop(m_strip);
        const int inset = Platform::ScaleX(2);
        // Each arrow picture sits 2 pixels into its box, so the 16-pixel image is centred in the
        // 20-pixel box.
        ShellSkin().DrawImage(hdc, 52, POINT{ArrowRect(false).left + inset, top}, 255);
        ShellSkin().DrawImage(hdc, 51, POINT{ArrowRect(true).left + inset, top}, 255);
    }

    SelectObject(hdc, oldFont);
    SelectObject(hdc, oldPen);
    // The pen is deleted only after the old pen is selected back, since GDI will not delete an
    // object still selected into a device context.
    DeleteObject(frame);
}

void CYolWMUI_TabDlg::PaintTab(HDC hdc, const TTab& tab, int index, int x)
{
    const int width = ShownWidth(index);
    if (index == m_cur) {
        // The current tab opens onto its pane: the pane's background, no
        // line between them.
        RECT open{x, m_strip.top - 1, x + width, m_strip.bottom};
        FillRect(hdc, &open, GetBkBrush());
        // The fill wiped the separator drawn after the previous tab, so it is drawn again; tab 0
        // has none.
        if (index > 0)
            Line(hdc, x, m_strip.top, x, m_strip.bottom);
        if (m_stripFocused) {
            const int middle = (m_strip.top + m_strip.bottom) / 2;
            HBRUSH highlight = GetSysColorBrush(COLOR_HIGHLIGHT);
            // The focus frame is 18 logical pixels tall around the strip's middle, 3 pixels in
            // from each side.
            RECT focus{x + Platform::ScaleX(3), middle - Platform::ScaleY(9), x + width - Platform::ScaleX(3),
                       middle + Platform::ScaleY(9)};
            FrameRect(hdc, &focus, highlight);
        }
    }
    const POINT at{x + Platform::ScaleX(4), ImageTop(m_strip)};
    if (tab.flashImage != -1) {
        // The flash image shows only in odd periods. A tick count of 1.5 periods divides to 1, so
        // it is drawn; at 2.5 periods the quotient is 2, and it is not.
        if ((CYolClock::Current().TickCount() / kFlashPeriod) % 2 == 1)
            ShellSkin().DrawImage(hdc, tab.flashImage, at, 255);
    } else {
        // All the images are drawn at the same point, each over the one before.
        for (int i = 0; i < tab.images.Count(); ++i)
            ShellSkin().DrawImage(hdc, static_cast<int>(tab.images[i]), at, 255);
    }
    RECT text = TabTextRect(index);
    DrawText(hdc, tab.caption.c_str(), tab.caption.Length(), &text,
             DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
}

} // namespace UI
