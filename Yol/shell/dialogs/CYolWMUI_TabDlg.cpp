/*
 * Holds the tab dialog's owned TTab records and manages their layout, selection and flashing. Each
 * operation by id looks up the tab's index through GetTabIndex. SelectIndex does all the showing,
 * hiding, focusing and scrolling, and m_cur stays either -1 or a valid index. The dialog font sets
 * the layout: CalcLayout places the strip above the bottom bar and the pane area above the strip,
 * and tab widths are measured in the same font. All flashing tabs share one window timer, and
 * m_flashing counts the tabs whose flashImage is not -1.
 */
#include "CYolWMUI_TabDlg.h"

#include "Controls/ControlButton.h"
#include "MYolWMUI_Skin.h"
#include "Shell/ShellScreen.h"
#include "WindowSystem/Timers.h"
#include "WindowSystem/Dialog.h"
#include "WindowSystem/WindowFocus.h"

#include <algorithm>

namespace UI {

CYolWMUI_TabDlg::CYolWMUI_TabDlg()
{
    m_tabs.SetGrowStep(10);
}

CYolWMUI_TabDlg::~CYolWMUI_TabDlg()
{
    DetachAndRemoveTabs();
    if (m_font)
        DeleteObject(m_font);
}

// The stored pointer is compared with this object as a CYolWMUI_WndBase*, and the slot is cleared
// only on a match. Once it is zero, FocusButtonProc finds no dialog and passes every message
// straight to the button's own procedure.
void CYolWMUI_TabDlg::DetachAndRemoveTabs()
{
    // The panes' windows go first, and their going sends the dialog focus
    // and parent notices: they must not reach an object half destroyed.
    if (m_hWnd && IsWindow(m_hWnd) && GetWindowLong(m_hWnd, GWL_USERDATA) == reinterpret_cast<LONG_PTR>(
                                          static_cast<CYolWMUI_WndBase*>(this)))
        SetWindowLong(m_hWnd, GWL_USERDATA, 0);
    RemoveAllTabs();
}

void CYolWMUI_TabDlg::OnInitDialog()
{
    CYolWMUI_BigDlg::OnInitDialog();
    // The font is made only once, so a later OnInitDialog reuses it rather than making another.
    if (!m_font) {
        // The dialogs' own font: their templates all ask for this one.
        LOGFONTW lf;
        // A negative height asks GDI for the character height in pixels. At 96 dpi, (8*96+36)/72 =
        // 804/72 = 11 in integer division, so the height is -11; adding 36 rounds to the nearest
        // pixel.
        lf.lfHeight = -((8 * Platform::GetScreen().dpiY + 36) / 72);
        lf.lfWeight = FW_NORMAL;
        std::u16string(u"MS Shell Dlg").copy(lf.lfFaceName, LF_FACESIZE - 1);
        m_font = CreateFontIndirect(&lf);
    }
    // BS_NOTIFY makes the button send BN_SETFOCUS and BN_KILLFOCUS, which OnCommand uses to keep
    // m_stripFocused.
    m_focusButton = CreateWindowEx(0, WC_BUTTON, u"FB", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | BS_NOTIFY,
                                   0, 0, 50, 20, m_hWnd, nullptr, nullptr, nullptr);
    if (m_focusButton) {
        SendMessage(m_focusButton, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), 0);
        // The class procedure is saved before the button is subclassed; FocusButtonProc forwards
        // to it everything it does not handle itself.
        s_buttonProc = reinterpret_cast<WNDPROC>(GetWindowLong(m_focusButton, GWL_WNDPROC));
        SetWindowLong(m_focusButton, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&CYolWMUI_TabDlg::FocusButtonProc));
    }
    CalcLayout();
}

void CYolWMUI_TabDlg::CalcLayout()
{
    RECT client;
    GetClientRect(m_hWnd, &client);
    int stripHeight = 0;
    // A memory DC is enough to measure text; the old object is selected back before the DC is
    // deleted.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, m_font);
    TEXTMETRICW tm;
    if (GetTextMetrics(dc, &tm))
        stripHeight = tm.tmHeight * 3 / 2;
    SelectObject(dc, old);
    DeleteDC(dc);
    const int bar = GetBottomBarHeight();
    // From the bottom up come the bar, the strip, a one-unit ScaleY gap and then the panes. With a
    // 320-high client, no bar, a 24-high strip and ScaleY(1) of 1, the strip spans 296 to 320 and
    // the panes end at 295.
    m_strip = RECT{client.left, client.bottom - bar - stripHeight, client.right, client.bottom - bar};
    m_panRect = RECT{client.left, client.top, client.right, client.bottom - Platform::ScaleY(1) - bar - stripHeight};
}

int CYolWMUI_TabDlg::CalcTabWidth(const TTab& tab) const
{
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, m_font);
    SIZE size{0, 0};
    GetTextExtentPoint32(dc, tab.caption.c_str(), tab.caption.Length(), &size);
    SelectObject(dc, old);
    DeleteDC(dc);
    // The caption's width gets ScaleX(4) on each side, plus ScaleX(20) when the tab has any image.
    // At scale 1, a 40-pixel caption with images gives 40 + 8 + 20 = 68.
    return size.cx + 2 * Platform::ScaleX(4) + (tab.images.Count() > 0 ? Platform::ScaleX(20) : 0);
}

void CYolWMUI_TabDlg::Relayout()
{
    CalcLayout();
    for (int i = 0; i < m_tabs.Count(); ++i) {
        // Widths are measured again because their padding goes through ScaleX.
        m_tabs[i]->width = CalcTabWidth(*m_tabs[i]);
        if (m_tabs[i]->pan)
            m_tabs[i]->pan->MoveAndResize(m_panRect);
    }
    Redraw(0);
}

void CYolWMUI_TabDlg::AddTab(int id, CYolWMUI_WndBase* pan, const CYolString& caption,
                             const CYolArray<unsigned int>& images)
{
    // Ids are not checked for duplicates; lookups find the first tab with a given id. The tab and
    // its pane are deleted by RemoveTab or RemoveAllTabs.
    auto* tab = new TTab;
    tab->id = id;
    tab->pan = pan;
    tab->caption = caption;
    tab->images = images;
    tab->width = CalcTabWidth(*tab);
    m_tabs.Add(tab);
    if (pan) {
        // Tab and Shift+Tab walk from the strip through the shown page's
        // controls and back, whatever template the page was made from.
        SetWindowLong(*pan, GWL_EXSTYLE, GetWindowLong(*pan, GWL_EXSTYLE) | WS_EX_CONTROLPARENT);
        pan->MoveAndResize(m_panRect);
        // Adding never selects: the pane stays hidden until SelectIndex shows it.
        pan->Show(false);
    }
    Redraw(0);
}

void CYolWMUI_TabDlg::SelectTab(int id)
{
    const int index = GetTabIndex(id);
    if (index >= 0)
        SelectIndex(index);
}

void CYolWMUI_TabDlg::SelectIndex(int index)
{
    // index is not checked and must be valid. The old pane is hidden only while m_cur still names
    // a tab; RemoveTab sets it to -1 when that pane is already deleted.
    if (m_cur >= 0 && m_cur < m_tabs.Count() && m_tabs[m_cur]->pan)
        m_tabs[m_cur]->pan->Show(false);
    m_cur = index;
    TTab& tab = *m_tabs[index];
    if (tab.pan)
        tab.pan->Show(true);
    // Selecting a tab ends its flashing.
    StopFlashing(tab);
    // m_cur and the button text are set before the strip takes the focus, so anything the focus
    // change triggers sees the new tab.
    NameStrip();
    FocusStrip();
    EnsureCurrentVisible();
    OnTabChanged();
    Redraw(0);
}

void CYolWMUI_TabDlg::NameStrip()
{
    // What has the keys on the strip reads as the tab they are on.
    if (m_focusButton && m_cur >= 0 && m_cur < m_tabs.Count())
        SetWindowText(m_focusButton, m_tabs[m_cur]->caption.c_str());
}

void CYolWMUI_TabDlg::FocusStrip()
{
    if (m_focusButton)
        SetFocus(m_focusButton);
}

void CYolWMUI_TabDlg::RemoveTab(int id)
{
    const int index = GetTabIndex(id);
    if (index < 0)
        return;
    TTab* tab = m_tabs[index];
    // Stopping the flash before the delete keeps m_flashing and the timer in step with the
    // remaining tabs.
    StopFlashing(*tab);
    delete tab->pan;
    delete tab;
    m_tabs.RemoveAt(index);
    const int count = m_tabs.Count();
    // m_first is kept within 0 to count - 1, and at 0 when no tab is left.
    m_first = std::clamp(m_first, 0, std::max(count - 1, 0));
    if (count == 0) {
        m_cur = -1;
        Show(false);
    } else if (index < m_cur) {
        SelectIndex(m_cur - 1);
    } else if (index == m_cur) {
        // Its pane is gone: nothing to hide before the next one shows.
        m_cur = -1;
        // The next tab slides into the removed index; removing the last of five tabs while it is
        // current selects index 3.
        SelectIndex(std::min(index, count - 1));
    } else {
        Redraw(0);
    }
}

void CYolWMUI_TabDlg::RemoveAllTabs()
{
    // exchange(0) zeroes the count in one step, and the timer is killed only if a tab was
    // flashing.
    if (m_flashing.exchange(0) > 0 && m_hWnd)
        KillTimer(m_hWnd, kFlashTimerId);
    for (int i = 0; i < m_tabs.Count(); ++i) {
        delete m_tabs[i]->pan;
        delete m_tabs[i];
    }
    m_tabs.Clear();
    m_cur = -1;
    m_first = 0;
    // Clearing m_held stops a drag in progress from indexing a deleted tab.
    m_held = -1;
}

void CYolWMUI_TabDlg::SetTabCaption(int id, const CYolString& caption)
{
    if (const int index = GetTabIndex(id); index >= 0) {
        m_tabs[index]->caption = caption;
        m_tabs[index]->width = CalcTabWidth(*m_tabs[index]);
        // The focus button's text follows only the current tab's caption.
        if (index == m_cur)
            NameStrip();
        Redraw(0);
    }
}

void CYolWMUI_TabDlg::SetTabImages(int id, const CYolArray<unsigned int>& images)
{
    if (const int index = GetTabIndex(id); index >= 0) {
        m_tabs[index]->images = images;
        m_tabs[index]->width = CalcTabWidth(*m_tabs[index]);
        Redraw(0);
    }
}

void CYolWMUI_TabDlg::FlashTab(int id, int imageId)
{
    const int index = GetTabIndex(id);
    // -1 is "not flashing" itself, so it cannot be the image.
    if (index < 0 || imageId < 0 || m_tabs[index]->flashImage != -1)
        return;
    m_tabs[index]->flashImage = imageId;
    int expected = 0;
    // The first flashing tab starts the timer and later ones only raise the count, so each
    // flashing tab adds exactly one, matching StopFlashing's single decrement.
    if (m_flashing.compare_exchange_strong(expected, 1))
        SetTimer(m_hWnd, kFlashTimerId, kFlashPeriod, nullptr);
    else
        m_flashing.fetch_add(1);
    Redraw(0);
}

void CYolWMUI_TabDlg::StopFlashTab(int id)
{
    if (const int index = GetTabIndex(id); index >= 0)
        StopFlashing(*m_tabs[index]);
}

void CYolWMUI_TabDlg::StopFlashing(TTab& tab)
{
    if (tab.flashImage == -1)
        return;
    tab.flashImage = -1;
    // fetch_sub returns the earlier value, so 1 means this was the last flashing tab.
    if (m_flashing.fetch_sub(1) == 1)
        KillTimer(m_hWnd, kFlashTimerId);
    Redraw(0);
}

bool CYolWMUI_TabDlg::HasTab(int id) const
{
    return GetTabIndex(id) >= 0;
}

int CYolWMUI_TabDlg::GetTabIdByPan(const CYolWMUI_WndBase* pan) const
{
    for (int i = 0; i < m_tabs.Count(); ++i)
        if (m_tabs[i]->pan == pan)
            return m_tabs[i]->id;
    return -1;
}

CYolWMUI_TabDlg::TTab* CYolWMUI_TabDlg::GetTab(int id) const
{
    const int index = GetTabIndex(id);
    // An unknown id gives null.
    return index >= 0 ? m_tabs[index] : nullptr;
}

int CYolWMUI_TabDlg::GetTabIndex(int id) const
{
    for (int i = 0; i < m_tabs.Count(); ++i)
        if (m_tabs[i]->id == id)
            return i;
    return -1;
}

int CYolWMUI_TabDlg::GetCurTabId() const
{
    return m_cur >= 0 && m_cur < m_tabs.Count() ? m_tabs[m_cur]->id : -1;
}

int CYolWMUI_TabDlg::DoDataExchange(int save)
{
    for (int i = 0; i < m_tabs.Count(); ++i) {
        // Only panes that are CYolWMUI_Dlg objects take part. The pages are checked in tab order,
        // and the first that returns 0 ends the exchange, so later pages are not reached.
        auto* pane = dynamic_cast<CYolWMUI_Dlg*>(m_tabs[i]->pan);
        if (!pane || pane->DoDataExchange(save))
            continue;
        if (save) {
            // Show the user the page that refused, with the field it focused.
            const HWND field = GetFocus();
            if (i != m_cur)
                SelectIndex(i);
            // Otherwise the page's first tab-stop control takes the focus.
            SetFocus(field && IsChild(*pane, field) ? field : GetNextDlgTabItem(*pane, nullptr, false));
        }
        return 0;
    }
    return 1;
}

void CYolWMUI_TabDlg::EnsureCurrentVisible()
{
    if (m_cur < 0)
        return;
    // A current tab left of the view becomes the first one shown.
    if (m_cur < m_first) {
        m_first = m_cur;
        return;
    }
    // Whole, left of the arrows.
    while (m_first < m_cur && ShownEnd() <= m_cur)
        ++m_first;
    // With the last tab shown, earlier ones fill the room left beside it.
    while (m_first > 0 && ShownEnd() == m_tabs.Count()) {
        // Each step back is undone once it pushes the last tab or the current one out of view, so
        // m_first ends as low as it can while both stay whole.
        --m_first;
        if (ShownEnd() < m_tabs.Count() || ShownEnd() <= m_cur) {
            ++m_first;
            break;
        }
    }
}

void CYolWMUI_TabDlg::OnTimer(int id, TIMERPROC proc)
{
    // A flash tick only triggers a repaint.
    if (id == kFlashTimerId)
        Redraw(0);
    else
        CYolWMUI_BigDlg::OnTimer(id, proc);
}

void CYolWMUI_TabDlg::OnActivate(unsigned short state, int, HWND)
{
    // Activation ends flashing on the current tab only; other tabs go on flashing.
    if (state != WA_INACTIVE && m_cur >= 0)
        StopFlashing(*m_tabs[m_cur]);
}

void CYolWMUI_TabDlg::OnScreenSizeChanged()
{
    Relayout();
}

HBRUSH CYolWMUI_TabDlg::GetBkBrush()
{
    return ShellSkin().GetBkBrush();
}

void CYolWMUI_TabDlg::OnTabChanged() {}
void CYolWMUI_TabDlg::OnTabDblClick() {}
// With 0, the strip sits on the client area's bottom edge.
int CYolWMUI_TabDlg::GetBottomBarHeight() { return 0; }

} // namespace UI
