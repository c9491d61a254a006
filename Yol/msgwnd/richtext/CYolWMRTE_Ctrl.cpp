/*
 * Implements a scrolling rich-text view over an owned list of paragraphs, with two layout-and-view
 * pairs built for different widths. When the width changes, for example when the scroll bar
 * appears, the other pair takes over. Paragraphs changed while a pair was inactive are kept in a
 * pending range and laid out when that pair returns. The caret exists only while the view has
 * focus and is placed from the active view. Animation frames of pictures queue small redraws that
 * PaintX draws, and changes bracketed by BeginPacedChange and EndPacedChange hold their redraws
 * until a frame timer.
 */
#include "CYolWMRTE_Ctrl.h"

#include "CYolClock.h"

#include "Controls/ControlCaret.h"
#include "Shell/ShellScreen.h"
#include "WindowSystem/MessageQueue.h"
#include "WindowSystem/Timers.h"

#include <algorithm>
#include <cstdlib>

namespace RTE {

namespace {

constexpr int kDocumentGrowStep = 100;
constexpr int kRedrawGrowStep = 10;

bool Meets(const RECT& a, const RECT& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

} // namespace

CYolWMRTE_Ctrl::CYolWMRTE_Ctrl(MRTEObserver* observer, MTextMeasurer* measurer)
    : UI::CYolWMUI_ScrollWnd((g_HIDPI_LogPixelsY + 3) * 16 / 96), m_observer(observer), m_measurer(measurer)
{
    m_document.SetGrowStep(kDocumentGrowStep);
    m_redraws.SetGrowStep(kRedrawGrowStep);
}

CYolWMRTE_Ctrl::~CYolWMRTE_Ctrl()
{
    // The timers can only be killed while the window still exists.
    if (m_hWnd != nullptr) {
        KillTimer(m_hWnd, kAutoScrollTimer);
        KillTimer(m_hWnd, kFrameTimer);
    }
    // Once the window is gone (a dialog that held the view ended), the keys
    // and the caret have gone on to another control: the caret is no longer
    // this view's to destroy.
    if (m_hasCaret && m_hWnd != nullptr)
        DestroyCaret();
    // The control owns its paragraphs; the pairs go with their unique_ptrs.
    for (CYolWMRTE_Para* para : m_document)
        delete para;
}

int CYolWMRTE_Ctrl::Create(HINSTANCE instance, HWND parent, unsigned long style, const RECT& rect)
{
    if (!CYolWMUI_ScrollWnd::Create(instance, parent, style, rect))
        return 0;
    // Pair 0 exists only from here on; until it does, OnWindowPosChanged ignores size changes.
    MakePair(0, GetClientWidth(), GetClientHeight());
    m_active = 0;
    // The size is recorded so that only later changes count as resizes.
    m_width = GetClientWidth();
    m_height = GetClientHeight();
    UpdateScrollInfo();
    return 1;
}

void CYolWMRTE_Ctrl::OnCreate()
{
    const int height = GetClientHeight();
    // A range equal to the page leaves nothing to scroll yet.
    SetScrollInfo(0, height - 1, height, 0);
}

void CYolWMRTE_Ctrl::MakePair(int index, int width, int height)
{
    TPair& pair = m_pairs[index];
    // The layout is built before the view, which takes a pointer to it; both read m_document
    // directly.
    pair.layout = std::make_unique<CYolWMRTE_TextLayout>(&m_document, width, this, m_measurer);
    pair.view = std::make_unique<CYolWMRTE_TextView>(&m_document, pair.layout.get(), this, RECT{0, 0, width, height});
}

void CYolWMRTE_Ctrl::AddParagraph(const char16_t* text, const CYolArray<TFormat>& formats)
{
    // The paragraph is only stored; callers follow up with OnParagraphsAdded to lay it out.
    m_document.Add(new CYolWMRTE_Para(text, formats));
}

int CYolWMRTE_Ctrl::GetParaLength(int index) const
{
    // 0 for an index out of range.
    return index >= 0 && index < m_document.Count() ? m_document[index]->Length() : 0;
}

void CYolWMRTE_Ctrl::GrowPending(int first, int last)
{
    // An empty range, such as 0..-1 for an empty document, leaves the pending range as it is.
    if (first > last)
        return;
    // -1 marks no pending paragraphs; pending 3..5 plus 8..9 becomes 3..9.
    m_pendingFirst = m_pendingFirst < 0 ? first : std::min(m_pendingFirst, first);
    m_pendingLast = std::max(m_pendingLast, last);
}

// The pending range grows before the bar is set: showing or hiding the bar
// changes the width, and the other pair that then takes over must lay out
// what changed here too.
void CYolWMRTE_Ctrl::OnParagraphsAdded(int n)
{
    CYolWMRTE_TextLayout* layout = ActiveLayout();
    if (layout != nullptr) {
        if (n == 1)
            layout->LayoutNew();
        else
            layout->LayoutTail(n);
    }
    // With 10 paragraphs and n = 3 the range is 7..9; n = 0 is taken as 1, giving 9..9.
    GrowPending(std::max(m_document.Count() - std::max(n, 1), 0), m_document.Count() - 1);
    if (layout != nullptr)
        UpdateScrollInfo();
}

void CYolWMRTE_Ctrl::BeginPacedChange()
{
    const std::uint64_t now = CYolClock::Current().TickCount64();
    // A change is paced when a frame timer is already set or a paint came less than a frame ago;
    // before the first paint nothing is paced.
    m_paced = m_frameTimer || (m_paints > 0 && now - m_lastPaint < static_cast<std::uint64_t>(kFrameMs));
    if (m_paced)
        HoldRedraws();
}

void CYolWMRTE_Ctrl::EndPacedChange()
{
    if (!m_paced)
        return;
    m_paced = false;
    if (!ReleaseRedraws() || m_frameTimer || m_hWnd == nullptr)
        return;
    const std::uint64_t since = CYolClock::Current().TickCount64() - m_lastPaint;
    const std::uint64_t frame = static_cast<std::uint64_t>(kFrameMs);
    // The timer waits out the rest of the current frame, or 1 ms once a whole frame has passed
    // since the last paint.
    SetTimer(m_hWnd, kFrameTimer, static_cast<UINT>(since < frame ? frame - since : 1), nullptr);
    // While this is set, every BeginPacedChange holds its redraws.
    m_frameTimer = true;
}

void CYolWMRTE_Ctrl::Relayout()
{
    CYolWMRTE_TextLayout* layout = ActiveLayout();
    if (layout != nullptr)
        layout->LayoutAll();
    // The inactive pair has to lay out every paragraph when it next takes over.
    GrowPending(0, m_document.Count() - 1);
    if (layout != nullptr) {
        UpdateScrollInfo();
        PlaceCaret();
        Redraw(EPaintFull);
    }
}

void CYolWMRTE_Ctrl::Clear()
{
    for (CYolWMRTE_Para* para : m_document)
        delete para;
    m_document.Clear();
    // Both pairs are reset, so no paragraph is left pending for either.
    for (TPair& pair : m_pairs) {
        if (pair.layout)
            pair.layout->Reset();
        if (pair.view)
            pair.view->Reset();
    }
    // The queued picture redraws belong to the old content.
    m_redraws.Clear();
    m_pendingFirst = m_pendingLast = -1;
    UpdateScrollInfo();
    PlaceCaret();
    Redraw(EPaintFull);
}

void CYolWMRTE_Ctrl::ReplacePicture(int para, CRTEPicture* picture, const char16_t* text, int length, int kind)
{
    if (para < 0 || para >= m_document.Count())
        return;
    m_document[para]->ReplacePicture(picture, text, length, kind);
    // The layouts still hold slices that show the picture, which its owner
    // may free now that no paragraph refers to it.
    CYolWMRTE_TextLayout* layout = ActiveLayout();
    // A paragraph not laid out yet gets the new picture when its turn comes.
    const bool shown = layout != nullptr && para < layout->LaidOutCount();
    if (shown)
        layout->LayoutRange(para, para);
    GrowPending(para, para);
    // Queued entries may still point to the replaced picture.
    m_redraws.Clear();
    if (shown) {
        UpdateScrollInfo();
        Redraw(EPaintFull);
    }
}

void CYolWMRTE_Ctrl::ReplaceParagraph(int para, const char16_t* text, const CYolArray<TFormat>& formats)
{
    if (para < 0 || para >= m_document.Count())
        return;
    delete m_document[para];
    m_document[para] = new CYolWMRTE_Para(text, formats);
    for (TPair& pair : m_pairs) {
        if (!pair.view)
            continue;
        CYolWMRTE_TextView& view = *pair.view;
        const int length = m_document[para]->Length();
        // When the new paragraph is too short for the caret, the caret moves to its last
        // character: with length 5 and the caret at 8 it becomes {para, 4, 1}, and with length 0
        // it becomes {para, 0, 0}.
        if (view.Caret().para == para && view.Caret().ch >= length)
            view.SetCaret(TPosition{para, std::max(length - 1, 0), length > 0 ? 1 : 0});
        // A selection that touches the replaced paragraph is dropped in both pairs.
        if (view.HasSelection() && view.SelectionStart().para <= para && para <= view.SelectionEnd().para)
            view.ClearSelection();
    }
    m_redraws.Clear();
}

void CYolWMRTE_Ctrl::OnWindowPosChanged(WINDOWPOS*)
{
    const int width = GetClientWidth();
    const int height = GetClientHeight();
    if (m_active < 0 || (width == m_width && height == m_height))
        return;
    m_width = width;
    m_height = height;
    // A change of height alone keeps the current pair and its layout.
    if (width == ActiveLayout()->Width())
        ActiveView()->SetHeight(height, true);
    else
        SwitchWidth(width, height);
    UpdateScrollInfo();
    ScrollToCaret();
}

// The other pair takes over. Laid out at this width already, it only needs
// the paragraphs that changed since it was last active.
void CYolWMRTE_Ctrl::SwitchWidth(int width, int height)
{
    const int next = 1 - m_active;
    TPair& pair = m_pairs[next];
    if (!pair.layout || pair.layout->Width() != width) {
        if (!pair.layout)
            MakePair(next, width, height);
        pair.layout->SetWidth(width);
        pair.layout->LayoutAll();
        m_pendingFirst = m_pendingLast = -1;
    }
    pair.view->SetRect(RECT{0, 0, width, height});
    if (m_pendingFirst >= 0)
        pair.layout->LayoutRange(m_pendingFirst, m_pendingLast);
    m_pendingFirst = m_pendingLast = -1;
    const CYolWMRTE_TextView& old = *ActiveView();
    pair.view->SetCaret(old.Caret());
    // Without a selection, {-1, 0, 0} is passed as the start.
    pair.view->SetSelection(old.HasSelection() ? old.SelectionStart() : TPosition{-1, 0, 0}, old.SelectionEnd());
    m_active = next;
}

void CYolWMRTE_Ctrl::UpdateScrollInfo()
{
    CYolWMRTE_TextView* view = ActiveView();
    if (view == nullptr || m_hWnd == nullptr)
        return;
    const RECT& rect = view->Rect();
    const int page = rect.bottom - rect.top;
    // Content shorter than the page still gets a full page of range: a height of 150 on a page of
    // 200 sets a maximum of 199, so nothing scrolls.
    const int range = std::max(ActiveLayout()->GetHeight(), page);
    // Showing or hiding the bar changes the width: the other pair takes
    // over before this returns and says its own range from there (the bar
    // settles on what that pair needs; it does not swing back from inside).
    SetScrollInfo(0, range - 1, page, rect.top);
    // The view is read again, since the pair may have switched inside SetScrollInfo, and its top
    // follows the position the bar settled on.
    ActiveView()->SetTop(GetScrollPos());
}

void CYolWMRTE_Ctrl::ScrollToCaret()
{
    CYolWMRTE_TextView* view = ActiveView();
    if (view == nullptr)
        return;
    int top = 0;
    int bottom = 0;
    view->GetCaretLine(top, bottom);
    const RECT& rect = view->Rect();
    const int height = rect.bottom - rect.top;
    // The caret line comes relative to the view's top: at top 300 and height 200, a line spanning
    // 180 to 220 scrolls to 320.
    if (top < 0)
        SetScrollPos(rect.top + top);
    else if (bottom > height)
        SetScrollPos(rect.top + bottom - height);
    PlaceCaret();
}

void CYolWMRTE_Ctrl::OnScroll()
{
    if (CYolWMRTE_TextView* view = ActiveView())
        view->SetTop(GetScrollPos());
    PlaceCaret();
}

// A font height in logical units may be negative (a character height):
// the caret is as tall as its size either way.
void CYolWMRTE_Ctrl::OnSetFocus(HWND)
{
    const int t = std::abs(m_observer != nullptr ? m_observer->GetTextHeight() : 0);
    // The height is scaled from 96 dpi to the screen and rounded, with a minimum of 1: a height of
    // -13 at 144 dpi gives (13 * 144 + 48) / 96 = 20.
    m_caretHeight = std::max((t * g_HIDPI_LogPixelsY + 48) / 96, 1);
    CreateCaret(m_hWnd, nullptr, ScaleFactorX(), m_caretHeight);
    m_hasCaret = true;
    PlaceCaret();
    ShowCaret(m_hWnd);
}

void CYolWMRTE_Ctrl::OnKillFocus(HWND)
{
    if (m_hasCaret)
        DestroyCaret();
    m_hasCaret = false;
}

void CYolWMRTE_Ctrl::PlaceCaret()
{
    if (!m_hasCaret)
        return;
    CYolWMRTE_TextView* view = ActiveView();
    // With no view or an empty document, the caret sits at a fixed inset from the corner.
    if (view == nullptr || m_document.Count() == 0) {
        SetCaretPos(ScaleFactorX(), ScaleFactorX());
        return;
    }
    const TCaretPoint point = view->GetCaretPoint();
    // The caret is centred on its line: on a 24-pixel line a 20-pixel caret sits 2 pixels down.
    SetCaretPos(point.x, point.y + (point.height - m_caretHeight) / 2);
}

int CYolWMRTE_Ctrl::OnGetDlgCode()
{
    return static_cast<int>(DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTTAB | DLGC_WANTALLKEYS);
}

void CYolWMRTE_Ctrl::Paint(HDC hdc)
{
    ++m_paints;
    // The paint count and time decide whether BeginPacedChange paces.
    m_lastPaint = CYolClock::Current().TickCount64();
    // A full repaint draws the pictures' frames too.
    m_redraws.Clear();
    if (CYolWMRTE_TextView* view = ActiveView())
        view->Paint(hdc);
    // The caret is drawn after the text so that it stays on top.
    Platform::DrawCaret(m_hWnd, hdc);
}

void CYolWMRTE_Ctrl::PaintX(HDC hdc)
{
    PaintPictures(hdc);
}

void CYolWMRTE_Ctrl::OnFrameChanged(int para, CRTEPicture* picture)
{
    const CYolWMRTE_TextView* view = ActiveView();
    const CYolWMRTE_ParaLayout* layout = view != nullptr ? ActiveLayout()->Para(para) : nullptr;
    if (layout == nullptr || picture == nullptr)
        return;
    const RECT client{0, 0, GetClientWidth(), GetClientHeight()};
    bool queued = false;
    // The picture can appear in several slices of the paragraph; each one on screen gets its own
    // entry.
    for (const CYolWMRTE_ParaLayoutSlice* slice : layout->Slices()) {
        if (!slice->IsPicture() || slice->picture != picture)
            continue;
        // Subtracting the view's rectangle turns layout coordinates into client coordinates.
        const int x = layout->X() + slice->x - view->Rect().left;
        const int y = layout->Y() + slice->y - view->Rect().top;
        if (!Meets(RECT{x, y, x + slice->width, y + slice->height}, client))
            continue;
        // The selection state at the slice's start chooses the fill that PaintPictures uses behind
        // the picture.
        m_redraws.Add(TPictRedrawInfo{picture, x, y, view->IsSelected(para, slice->start)});
        queued = true;
    }
    if (queued)
        Redraw(EPaintPartial);
}

void CYolWMRTE_Ctrl::PaintPictures(HDC hdc)
{
    POINT origin{0, 0};
    ClientToScreen(m_hWnd, &origin);
    for (const TPictRedrawInfo& item : m_redraws) {
        SIZE size{0, 0};
        item.picture->GetSize(&size);
        if (size.cx <= 0 || size.cy <= 0)
            continue;
        HDC memory = CreateCompatibleDC(hdc);
        HBITMAP bitmap = CreateCompatibleBitmap(hdc, size.cx, size.cy);
        HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
        RECT all{0, 0, size.cx, size.cy};
        // Without an observer the colours stay 0.
        if (item.selected) {
            COLORREF text = 0;
            COLORREF background = 0;
            GetColors(text, background);
            HBRUSH brush = CreateSolidBrush(background);
            FillRect(memory, &all, brush);
            DeleteObject(brush);
        } else {
            // The background's pattern lines up with the window's.
            SetBrushOrgEx(memory, -(origin.x + item.x), -(origin.y + item.y), nullptr);
            FillRect(memory, &all, GetBkBrush());
        }
        item.picture->Draw(memory, POINT{0, 0});
        BitBlt(hdc, item.x, item.y, size.cx, size.cy, memory, 0, 0, SRCCOPY);
        SelectObject(memory, oldBitmap);
        DeleteObject(bitmap);
        DeleteDC(memory);
    }
    // The queue is emptied once drawn, so each frame is painted once.
    m_redraws.Clear();
}

void CYolWMRTE_Ctrl::OnContextMenu(POINT) {}

void CYolWMRTE_Ctrl::GetPartFont(HFONT& font, int kind)
{
    TPartFont part;
    GetPartFont(part, kind);
    font = part.font;
}

void CYolWMRTE_Ctrl::GetPartFont(TPartFont& part, int kind)
{
    if (m_observer != nullptr)
        m_observer->GetPartFont(part, kind);
}

void CYolWMRTE_Ctrl::GetColors(COLORREF& selectedText, COLORREF& selectionBackground)
{
    if (m_observer != nullptr)
        m_observer->GetColors(selectedText, selectionBackground);
}

void CYolWMRTE_Ctrl::LeaveView(bool backward)
{
    NextControl(backward);
}

void CYolWMRTE_Ctrl::NextControl(bool backward)
{
    // The request is posted, so the focus moves after the current message is handled; 1 asks for
    // the previous control and 0 for the next.
    PostMessage(Parent(), WM_NEXTDLGCTL, backward ? 1 : 0, 0);
}

void CYolWMRTE_Ctrl::Invalidate()
{
    Redraw(EPaintFull);
}

} // namespace RTE
