// Keys and the stylus: caret moves, copying, links, selecting by dragging
// (scrolling on its own while the stylus is held above or below the
// window) and scrolling by dragging.

#include "CYolWMRTE_Ctrl.h"

#include "Shell/Clipboard.h"
#include "Shell/ShellGesture.h"
#include "Shell/ShellScreen.h"
#include "WindowSystem/Timers.h"
#include "WindowSystem/WindowFocus.h"
#include "WindowSystem/WindowKeys.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace RTE {

namespace {

using Move = CYolWMRTE_TextView::TMove;

// Turns key presses and stylus input into caret moves, copies, link activations, drag-selection
// and drag-scrolling on the active view. OnKeyDown tests Tab, then Ctrl+C or Ctrl+Insert, then the
// plain moves, then the arrows, and returns on the first match, so each key does one thing. A
// stylus press captures the mouse and starts as a tap. OnMouseMove turns it into a selection or a
// drag-scroll once it travels far enough. While selecting with the stylus above or below the
// client area, a timer calls AutoScrollStep each period. OnLButtonUp places the caret or follows a
// link for a tap, and EndStylus releases the capture and stops the timer.
struct TKeyMove {
    unsigned key;
    int move;
};

// Keys that always move the caret.
constexpr TKeyMove kPlainMoves[] = {
    {VK_PRIOR, Move::EMoveParaStart},
    {VK_NEXT, Move::EMoveParaEnd},
    {VK_HOME, Move::EMoveLineStart},
    {VK_END, Move::EMoveLineEnd},
};

// The arrows: with Shift they select; without, the owner may give them to
// the dialog's focus instead.
struct TArrow {
    unsigned key;
    int shiftedMove;
    int move;
    bool vertical;
    bool backward;
};

// Up and Down move by a line with Shift but by a paragraph without it. Left and Right move one
// step either way. backward tells NextControl which way to pass the focus.
constexpr TArrow kArrows[] = {
    {VK_LEFT, Move::EMoveLeft, Move::EMoveLeft, false, true},
    {VK_RIGHT, Move::EMoveRight, Move::EMoveRight, false, false},
    {VK_UP, Move::EMoveLineUp, Move::EMovePrevPara, true, true},
    {VK_DOWN, Move::EMoveLineDown, Move::EMoveNextPara, true, false},
};

// GetKeyState sets the high bit of its SHORT result, making it negative, while the key is down.
bool Held(unsigned key) { return GetKeyState(key) < 0; }

bool ShiftHeld() { return Held(VK_SHIFT) || Held(VK_LSHIFT) || Held(VK_RSHIFT); }

// Stylus distances that start selecting or scrolling.
int TravelX() { return (g_HIDPI_LogPixelsX * 10 + 48) / 96; }
// Ten logical pixels at 96 dpi, scaled to the screen's dpi and rounded to the nearest pixel: at
// 192 dpi, (1920 + 48) / 96 gives 20.
int TravelY() { return (g_HIDPI_LogPixelsY * 10 + 48) / 96; }

// Far enough above or below any text to hit its start or its end.
constexpr int kFarAway = 1 << 28;

} // namespace

void CYolWMRTE_Ctrl::MoveCaret(int move, bool extend)
{
    // Without an active view the call does nothing. After a move, ScrollToCaret brings the caret
    // back into sight.
    if (CYolWMRTE_TextView* view = ActiveView()) {
        view->MoveCaret(move, extend);
        ScrollToCaret();
    }
}

void CYolWMRTE_Ctrl::OnKeyDown(int key)
{
    const auto vk = static_cast<unsigned>(key);
    const bool shift = ShiftHeld();
    if (vk == VK_TAB) {
        NextControl(false);
        return;
    }
    // 'C' is the letter's virtual-key code, so this tests the key, not the typed character.
    if ((vk == VK_INSERT || vk == 'C') && Held(VK_CONTROL)) {
        CopySelection();
        return;
    }
    for (const TKeyMove& plain : kPlainMoves) {
        if (plain.key == vk) {
            MoveCaret(plain.move, shift);
            return;
        }
    }
    for (const TArrow& arrow : kArrows) {
        if (arrow.key != vk)
            continue;
        // With Shift an arrow always extends the selection. Without Shift, the owner may refuse
        // caret moves on that axis, and then the focus leaves instead. With no observer, the caret
        // moves.
        if (shift)
            MoveCaret(arrow.shiftedMove, true);
        else if (m_observer != nullptr && !m_observer->IsCaretMoveEnabled(arrow.vertical))
            NextControl(arrow.backward);
        else
            MoveCaret(arrow.move, false);
        return;
    }
}

void CYolWMRTE_Ctrl::CopySelection()
{
    // GetSelectedText returns null when nothing is selected. unique_ptr<char16_t[]> frees the
    // string with delete[], as the getters require, and an empty string is not copied.
    std::unique_ptr<char16_t[]> text(GetSelectedText(false));
    if (text && text[0] != 0)
        Platform::WriteClipboardText(text.get(), m_hWnd);
}

void CYolWMRTE_Ctrl::OnChar(char16_t character, long)
{
    // Only Enter acts: it follows a link under the caret, or else passes the focus on as Tab does.
    if (character != u'\r' || m_document.Count() == 0 || ActiveView() == nullptr)
        return;
    if (!ActivateLinkAt(ActiveView()->Caret()))
        NextControl(false);
}

// Whether a link run holds the position and its owner handled it.
bool CYolWMRTE_Ctrl::ActivateLinkAt(const TPosition& position)
{
    if (position.para < 0 || position.para >= m_document.Count() || m_observer == nullptr)
        return false;
    const CYolWMRTE_Para& para = *m_document[position.para];
    const int run = para.FindRunAt(position.ch);
    if (run < 0 || para.Formats()[run].kind != kLinkKind)
        return false;
    const TFormat& link = para.Formats()[run];
    // The run is cut to the paragraph's text: a link at 10 of length 8 in a 15-character paragraph
    // gives the owner 5 characters.
    const int length = std::min(link.length, para.Length() - link.start);
    return length > 0 && m_observer->OnLinkActivated(para.Text() + link.start, length) != 0;
}

void CYolWMRTE_Ctrl::OnLButtonDown(int, POINT point)
{
    // A press that comes while an earlier one is still tracked ends that one first, releasing the
    // capture and stopping any auto-scroll.
    if (m_stylus != EStylusNone)
        EndStylus();
    SetFocus(m_hWnd);
    SHRGINFO gesture;
    gesture.hwndClient = m_hWnd;
    gesture.ptDown = point;
    gesture.dwFlags = SHRG_RETURNCMD;
    // With SHRG_RETURNCMD, a tap-and-hold is reported as GN_CONTEXTMENU. The menu then shows and
    // no tap begins.
    if (SHRecognizeGesture(&gesture) == GN_CONTEXTMENU) {
        OnContextMenu(point);
        return;
    }
    m_tap = point;
    m_stylus = EStylusTap;
    // The capture keeps moves and the release arriving even outside the window.
    SetCapture(m_hWnd);
}

void CYolWMRTE_Ctrl::OnMouseMove(int, POINT point)
{
    if (m_stylus == EStylusTap) {
        // Sideways travel is tested first, so a move past both thresholds selects rather than
        // scrolls. Below both thresholds the move is ignored.
        if (std::abs(point.x - m_tap.x) >= TravelX())
            m_stylus = EStylusSelect;
        else if (std::abs(point.y - m_tap.y) >= TravelY())
            m_stylus = EStylusDragScroll;
        else
            return;
    }
    if (m_stylus == EStylusSelect) {
        SelectTo(point);
        return;
    }
    if (m_stylus != EStylusDragScroll)
        return;
    const int moved = point.y - m_tap.y;
    // Each scroll step waits for twice the vertical threshold, which is 20 pixels at 96 dpi.
    if (std::abs(moved) < 2 * TravelY())
        return;
    // The text follows the stylus.
    SetScrollPos(std::max(GetScrollPos() - moved, 0));
    // The next step is measured from here.
    m_tap = point;
}

void CYolWMRTE_Ctrl::SelectTo(POINT point)
{
    // Outside the client rows the selection stops following the stylus, and the timer takes over.
    // The timer is set only when the direction changes, so repeated moves keep its period. m_lastX
    // keeps the column for AutoScrollStep.
    if (point.y < 0 || point.y >= GetClientHeight()) {
        const TAutoScroll direction = point.y < 0 ? EAutoScrollUp : EAutoScrollDown;
        m_lastX = point.x;
        if (m_autoScroll != direction)
            SetTimer(m_hWnd, kAutoScrollTimer, kAutoScrollPeriod, nullptr);
        m_autoScroll = direction;
        return;
    }
    if (m_autoScroll != EAutoScrollNone) {
        StopAutoScroll();
        ScrollToCaret();
    }
    // The selection runs from the press point to the stylus. AutoScrollStep shifts m_tap as the
    // text scrolls, so it keeps marking the same text.
    ActiveView()->SelectRange(m_tap, point, true);
    PlaceCaret();
}

void CYolWMRTE_Ctrl::StopAutoScroll()
{
    if (m_autoScroll != EAutoScrollNone)
        KillTimer(m_hWnd, kAutoScrollTimer);
    m_autoScroll = EAutoScrollNone;
}

void CYolWMRTE_Ctrl::OnTimer(int id, TIMERPROC)
{
    if (id == kAutoScrollTimer) {
        AutoScrollStep();
    } else if (id == kFrameTimer) {
        // The frame timer fires once: it is killed and its flag cleared, so the next paced change
        // can set it again.
        KillTimer(m_hWnd, kFrameTimer);
        m_frameTimer = false;
        Redraw(EPaintFull);
    }
}

// One line step in the direction the stylus is held; at the start or end
// of the text the selection reaches all the way there.
void CYolWMRTE_Ctrl::AutoScrollStep()
{
    CYolWMRTE_TextView* view = ActiveView();
    if (view == nullptr || m_autoScroll == EAutoScrollNone)
        return;
    const bool up = m_autoScroll == EAutoScrollUp;
    const int position = GetScrollPos();
    const int page = view->Rect().bottom - view->Rect().top;
    // With a layout 1000 high and a page of 300, scrolling down stops at 700, and at the limit a
    // step does nothing.
    const int limit = up ? 0 : std::max(ActiveLayout()->GetHeight() - page, 0);
    if (position == limit)
        return;
    const int wanted = position + (up ? -m_scrollTic : m_scrollTic);
    const bool reachesLimit = up ? wanted <= limit : wanted >= limit;
    const int target = reachesLimit ? limit : wanted;
    SetScrollPos(target);
    // The press point moves by the amount the scroll really moved, not by the amount asked for.
    m_tap.y -= GetScrollPos() - position;
    POINT edge{m_lastX, up ? 0 : page - 1};
    if (reachesLimit)
        edge.y = up ? -kFarAway : kFarAway;
    view->SelectRange(m_tap, edge, true);
    PlaceCaret();
}

void CYolWMRTE_Ctrl::OnLButtonUp(int, POINT point)
{
    CYolWMRTE_TextView* view = ActiveView();
    if (m_stylus == EStylusTap && view != nullptr) {
        const TPosition hit = view->HitTest(point);
        // A hit past the end of a paragraph's text is on no link.
        const bool pastEnd = hit.after != 0 && hit.ch >= GetParaLength(hit.para) - 1;
        // A tap that no owner takes as a link places the caret and drops the selection.
        if (pastEnd || !ActivateLinkAt(hit)) {
            view->SetCaret(hit);
            view->ClearSelection();
            PlaceCaret();
        }
    } else if (m_stylus == EStylusSelect) {
        StopAutoScroll();
        ScrollToCaret();
    }
    EndStylus();
}

void CYolWMRTE_Ctrl::EndStylus()
{
    StopAutoScroll();
    // EndStylus can run in any stylus state. It releases the capture only while this window holds
    // it.
    if (GetCapture() == m_hWnd)
        ReleaseCapture();
    m_stylus = EStylusNone;
}

} // namespace RTE
