/*
 * Keeps one modeless transfers window, made by Make on the first static call and held in g_window
 * until Destroy, so every static entry point works on the same rows. Reports come in through
 * HandleTransferEvent and OnTransferEvent, which find a row by contact id and file name and then
 * add, update or restart it. Each change ends in Select or UpdateDisplay, which redraw the bar,
 * status, reason and button from the selected row. A row's index in m_rows is also its position in
 * the drop-down list, so every add, insert and removal touches both at the same index.
 */
#include "CYolWMUI_FileLoadDlg.h"

#include "Controls/ControlButton.h"
#include "Controls/ControlCombo.h"
#include "Controls/ControlProgress.h"
#include "WindowSystem/Dialog.h"
#include "WindowSystem/WindowFocus.h"

#include <cstdio>
#include <memory>

namespace UI {

namespace {

// Control ids in the dialog template: the drop-down list, progress bar, cancel/clear button,
// status line and reason line.
constexpr int kListId = 1014;
constexpr int kBarId = 1200;
constexpr int kCancelId = 1019;
constexpr int kStatusId = 1201;
constexpr int kReasonId = 1202;

// The row state of each reported transfer state (0 offered ... 4 failed).
constexpr unsigned int kRowStateOf[] = {CYolWMUI_FileLoadDlg::ERunning, CYolWMUI_FileLoadDlg::ERunning,
                                        CYolWMUI_FileLoadDlg::ECompleted, CYolWMUI_FileLoadDlg::ETerminated,
                                        CYolWMUI_FileLoadDlg::EFailed};
// The reported state that starts a transfer; only it may add a new running row or take over a
// finished one.
constexpr unsigned int kNewTransferState = 1;
// Dialog string ids for the button's caption: one for an ended row, the other for a running row or
// no selection.
constexpr int kClearText = 256;
constexpr int kCancelText = 277;

// Answers like a program without contacts, plug-ins or notifications, so
// that reports before the application set its host cannot crash.
class CNullHost final : public MYolWMUI_FileLoadHost {
public:
    CYolString ContactLogin(unsigned int) override { return CYolString(); }
    void CancelTransfer(unsigned int, const CYolString&) override {}
    void ShowWarning(const CYolString&) override {}
    HWND MainWindow() override { return nullptr; }
};

// The window keeps a reference to its host, so the null host is a static that outlives any window.
CNullHost g_nullHost;
// Make reads this only when it builds the window; a host set after that does not reach the
// existing window.
MYolWMUI_FileLoadHost* g_host = nullptr;
// Owns the single window; only Destroy resets it.
std::unique_ptr<CYolWMUI_FileLoadDlg> g_window;

// A state outside the table ends the transfer as failed: a plug-in that
// reports something we do not know is not running it any more.
unsigned int RowStateOf(unsigned int state)
{
    // Example: state 2 gives ECompleted, while state 4 or 9 gives EFailed.
    return state < std::size(kRowStateOf) ? kRowStateOf[state] : CYolWMUI_FileLoadDlg::EFailed;
}

// The name after the last folder separator of either kind.
CYolString BaseName(const CYolString& path)
{
    // Walks to the terminating zero and remembers the position after each separator:
    // "C:\\dl/a.txt" gives "a.txt", a path ending in a separator gives an empty name, and a path
    // with no separator gives itself.
    const char16_t* text = path.c_str();
    int start = 0;
    for (int i = 0; text[i] != 0; ++i)
        if (text[i] == u'/' || text[i] == u'\\')
            start = i + 1;
    return CYolString(text + start);
}

CYolString RowLine(const CYolString& login, const CYolString& fileName, bool outgoing)
{
    CYolString line = login;
    // The arrow points at the login for an outgoing file and away from it for an incoming one, so
    // "bob <-- a.txt" is a file sent to bob.
    line += CYolString(outgoing ? u" <-- " : u" --> ");
    line += BaseName(fileName);
    return line;
}

} // namespace

CYolWMUI_FileLoadDlg::CYolWMUI_FileLoadDlg(MYolWMUI_FileLoadHost& host) : m_host(host)
{
    m_rows.SetGrowStep(10);
}

void CYolWMUI_FileLoadDlg::SetHost(MYolWMUI_FileLoadHost* host)
{
    // Takes effect only if it is called before the first static call that makes the window.
    g_host = host;
}

CYolWMUI_FileLoadDlg* CYolWMUI_FileLoadDlg::Make()
{
    if (g_window)
        return g_window.get();
    // Without a set host, the null host answers empty logins and a null owner window.
    MYolWMUI_FileLoadHost& host = g_host ? *g_host : g_nullHost;
    std::unique_ptr<CYolWMUI_FileLoadDlg> window(new CYolWMUI_FileLoadDlg(host));
    // On failure the unique_ptr frees the object and g_window stays empty, so the next call tries
    // again.
    if (!window->Create(kFileLoadDlgTemplate, GetYolDialogsInstance(), host.MainWindow()))
        return nullptr;
    // Calls the base Show by its class name because this class's static Show(bool) hides it; the
    // window starts hidden and comes forward only through ShowWindowNow.
    window->CYolWMUI_WndBase::Show(SW_HIDE);
    g_window = std::move(window);
    return g_window.get();
}

CYolWMUI_FileLoadDlg* CYolWMUI_FileLoadDlg::Instance()
{
    return g_window.get();
}

void CYolWMUI_FileLoadDlg::Show(bool show)
{
    // The window is made first, so even Show(false) before any report creates it.
    CYolWMUI_FileLoadDlg* window = Make();
    if (!window)
        return;
    // Showing with no rows gives the host's warning (string 269) instead of an empty window.
    if (!show)
        window->Hide();
    else if (window->m_rows.Count() > 0)
        window->ShowWindowNow();
    else
        window->m_host.ShowWarning(DialogString(269));
}

bool CYolWMUI_FileLoadDlg::HandleTransferEvent(const Protocols::FTProgress& progress, bool comeForward)
{
    CYolWMUI_FileLoadDlg* window = Make();
    // Without the window nothing knows the transfer had ended already.
    return window == nullptr || window->OnTransferEvent(progress, comeForward);
}

void CYolWMUI_FileLoadDlg::Destroy()
{
    if (g_window)
        g_window->CYolWMUI_WndBase::Show(SW_HIDE);
    g_window.reset();
}

CYolString CYolWMUI_FileLoadDlg::SizeText(unsigned int done, unsigned int total)
{
    // The total chooses one of three scales: below 10240 it prints bytes, up to 10485759
    // kilobytes, and above that megabytes. The matching unit string (264, 265 or 266) follows.
    char text[96];
    if (total < 10240) {
        // Precision 0 prints no digit for a total of 0.
        std::snprintf(text, sizeof text, "%u / %.u ", done, total);
        CYolString line = CYolString::FromUtf8(text);
        line += DialogString(264);
        return line;
    }
    // Example: 10240 of 20480 gives "10.00 / 20.00 " in kilobytes; a total of 20971520 switches to
    // megabytes and prints "20.00".
    const bool kilo = total <= 10485759;
    const double unit = kilo ? 1024.0 : 1048576.0;
    std::snprintf(text, sizeof text, "%.2lf / %.2lf ", done / unit, total / unit);
    CYolString line = CYolString::FromUtf8(text);
    line += DialogString(kilo ? 265 : 266);
    return line;
}

int CYolWMUI_FileLoadDlg::ProgressPercent(unsigned int done, unsigned int total)
{
    // A zero total keeps the bar empty and avoids dividing by zero.
    if (total == 0)
        return 0;
    // A plug-in may report more done than the size it announced.
    const double percent = static_cast<double>(done) / total * 100.0;
    // Truncates toward zero, so 1 of 3 gives 33; 150 of 100 is capped at 100, the top of the bar's
    // range set in OnInitDialog.
    return percent >= 100.0 ? 100 : static_cast<int>(percent);
}

void CYolWMUI_FileLoadDlg::OnInitDialog()
{
    CYolWMUI_BigDlg::OnInitDialog();
    // The button starts with the "Cancel" caption, and UpdateDisplay draws the empty state because
    // no row is selected yet.
    SetDlgItemString(m_hWnd, kCancelId, 277);
    SendMessage(GetDlgItem(kBarId), PBM_SETRANGE, 0, MAKELPARAM(0, 100));
    UpdateDisplay();
}

bool CYolWMUI_FileLoadDlg::OnTransferEvent(const Protocols::FTProgress& progress, bool comeForward)
{
    // Transfers are told apart only by contact id and file name, and the first matching row is
    // used.
    const int index = FindRow(progress.contactId, progress.fileName);
    if (index < 0) {
        // A transfer that failed before it was listed (an offer that could
        // not go out) is listed with why, as every failed one stays.
        if (progress.state == kNewTransferState || RowStateOf(progress.state) == EFailed)
            AddRow(progress, comeForward);
        // Returns true for any ending state even when no row was added, such as a completed report
        // for an unknown transfer; a state-0 report adds nothing and returns false.
        return RowStateOf(progress.state) != ERunning;
    }
    TFileLoadInfo& row = m_rows[index];
    // A late report cannot revive a finished or cancelled row; the first
    // report of a new transfer of the same file (it comes forward) takes
    // the row over.
    if (row.state != ERunning) {
        // Only an activating first report restarts the row; any other late report leaves it
        // unchanged.
        if (progress.state == kNewTransferState && progress.activate)
            RestartRow(index, progress, comeForward);
        return false;
    }
    // The reason is kept only once the row has ended.
    row.state = RowStateOf(progress.state);
    if (row.state != ERunning)
        row.reason = progress.text;
    row.totalSize = progress.totalSize;
    row.doneSize = progress.doneSize;
    // An activating report moves the selection to this row; otherwise the display changes only
    // when this row is already the selected one.
    if (progress.activate) {
        Select(index);
        if (comeForward)
            ShowWindowNow();
    }
    if (index == m_selected)
        UpdateDisplay();
    return row.state != ERunning;
}

void CYolWMUI_FileLoadDlg::AddRow(const Protocols::FTProgress& progress, bool comeForward)
{
    TFileLoadInfo row;
    row.contactId = progress.contactId;
    row.fileName = progress.fileName;
    row.outgoing = progress.outgoing;
    row.state = RowStateOf(progress.state);
    row.totalSize = progress.totalSize;
    row.doneSize = progress.doneSize;
    if (row.state != ERunning)
        row.reason = progress.text;
    // The row goes at the end of both m_rows and the list, so its list index equals its row index.
    const int index = m_rows.Add(row);
    const CYolString line = RowLine(m_host.ContactLogin(row.contactId), row.fileName, row.outgoing != 0);
    SendMessage(GetDlgItem(kListId), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    // A failure is told by its warning: its row waits in the list.
    if (row.state != ERunning) {
        // An ended row is selected only when nothing else is, and it never brings the window
        // forward.
        if (m_selected < 0)
            Select(index);
        return;
    }
    // A running row takes the selection when its report activates it or when it is the first row.
    if (progress.activate || m_rows.Count() == 1) {
        Select(index);
        if (comeForward)
            ShowWindowNow();
    }
}

void CYolWMUI_FileLoadDlg::RestartRow(int index, const Protocols::FTProgress& progress, bool comeForward)
{
    TFileLoadInfo& row = m_rows[index];
    // The new transfer may go the other way, so the line is rebuilt and replaced at the same
    // position by a delete and an insert.
    row.outgoing = progress.outgoing;
    row.state = ERunning;
    row.totalSize = progress.totalSize;
    row.doneSize = progress.doneSize;
    row.reason = CYolString();
    const HWND list = GetDlgItem(kListId);
    const CYolString line = RowLine(m_host.ContactLogin(row.contactId), row.fileName, row.outgoing != 0);
    SendMessage(list, CB_DELETESTRING, static_cast<WPARAM>(index), 0);
    SendMessage(list, CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(line.c_str()));
    Select(index);
    if (comeForward)
        ShowWindowNow();
}

int CYolWMUI_FileLoadDlg::FindRow(unsigned int contactId, const CYolString& fileName) const
{
    for (int i = 0; i < m_rows.Count(); ++i)
        if (m_rows[i].contactId == contactId && m_rows[i].fileName == fileName)
            return i;
    return -1;
}

CYolString CYolWMUI_FileLoadDlg::Line(int index) const
{
    return GetComboText(::GetDlgItem(m_hWnd, kListId), index);
}

CYolString CYolWMUI_FileLoadDlg::StatusText() const
{
    return GetDlgItemString(m_hWnd, kStatusId);
}

CYolString CYolWMUI_FileLoadDlg::ReasonText() const
{
    return GetDlgItemString(m_hWnd, kReasonId);
}

void CYolWMUI_FileLoadDlg::Select(int index)
{
    // Any index outside the rows becomes -1, which CB_SETCURSEL takes as clearing the list's
    // selection.
    m_selected = index >= 0 && index < m_rows.Count() ? index : -1;
    SendMessage(GetDlgItem(kListId), CB_SETCURSEL, static_cast<WPARAM>(m_selected), 0);
    UpdateDisplay();
}

void CYolWMUI_FileLoadDlg::UpdateDisplay()
{
    const HWND bar = GetDlgItem(kBarId);
    const HWND button = GetDlgItem(kCancelId);
    // With nothing selected, the texts are emptied, the bar goes to 0, and both the bar and the
    // button are disabled.
    if (m_selected < 0 || m_selected >= m_rows.Count()) {
        SetDlgItemString(m_hWnd, kStatusId, CYolString());
        SetDlgItemString(m_hWnd, kReasonId, CYolString());
        SendMessage(bar, PBM_SETPOS, 0, 0);
        EnableWindow(bar, false);
        EnableWindow(button, false);
        SetDlgItemString(m_hWnd, kCancelId, kCancelText);
        return;
    }
    const TFileLoadInfo& row = m_rows[m_selected];
    EnableWindow(bar, true);
    SendMessage(bar, PBM_SETPOS, static_cast<WPARAM>(ProgressPercent(row.doneSize, row.totalSize)), 0);
    EnableWindow(button, true);
    // The caption matches what CancelOrClearSelected will do. An ended row shows string 267 when
    // completed and 268 when terminated or failed.
    SetDlgItemString(m_hWnd, kCancelId, row.state == ERunning ? kCancelText : kClearText);
    if (row.state == ERunning)
        SetDlgItemString(m_hWnd, kStatusId, SizeText(row.doneSize, row.totalSize));
    else
        SetDlgItemString(m_hWnd, kStatusId, row.state == ECompleted ? 267 : 268);
    SetDlgItemString(m_hWnd, kReasonId, row.reason);
}

void CYolWMUI_FileLoadDlg::CancelOrClearSelected()
{
    if (m_selected < 0 || m_selected >= m_rows.Count())
        return;
    TFileLoadInfo& row = m_rows[m_selected];
    // An ended row is removed. A running one is cancelled through the host and marked terminated
    // here at once, so its later reports find a finished row and change nothing.
    if (row.state != ERunning) {
        RemoveRow(m_selected);
        return;
    }
    m_host.CancelTransfer(row.contactId, row.fileName);
    row.state = ETerminated;
    UpdateDisplay();
}

void CYolWMUI_FileLoadDlg::RemoveRow(int index)
{
    const HWND list = GetDlgItem(kListId);
    m_rows.RemoveAt(index);
    SendMessage(list, CB_DELETESTRING, static_cast<WPARAM>(index), 0);
    // The selection stays on its row; a cleared one gives it to the row
    // that takes its place, or to the last.
    if (m_selected > index || m_selected >= m_rows.Count())
        --m_selected;
    // Example with four rows: removing row 0 while row 2 is selected moves the selection to 1,
    // removing the selected last row 3 selects 2, and removing the only row leaves -1.
    SendMessage(list, CB_SETCURSEL, static_cast<WPARAM>(m_selected), 0);
    UpdateDisplay();
}

void CYolWMUI_FileLoadDlg::DropFinishedRows()
{
    // Walks backwards so that each removal does not shift the rows still to be visited; running
    // and failed rows stay.
    for (int i = m_rows.Count() - 1; i >= 0; --i)
        if (m_rows[i].state != ERunning && m_rows[i].state != EFailed)
            RemoveRow(i);
}

void CYolWMUI_FileLoadDlg::Hide()
{
    // Read before hiding, since hiding changes which window is in front.
    const bool inFront = GetForegroundWindow() == m_hWnd;
    CYolWMUI_WndBase::Show(SW_HIDE);
    // The keys go back to the window the transfer came over (a chat), not
    // to the main window under it.
    if (inFront && m_cameOver != nullptr && IsWindow(m_cameOver) && IsWindowVisible(m_cameOver))
        SetForegroundWindow(m_cameOver);
    // Forgotten on every hide, so the next ShowWindowNow records the window in front at that time.
    m_cameOver = nullptr;
    DropFinishedRows();
}

void CYolWMUI_FileLoadDlg::ShowWindowNow()
{
    const HWND front = GetForegroundWindow();
    // Not overwritten while this window is already in front, so repeated calls keep the first
    // window it came over.
    if (front != m_hWnd)
        m_cameOver = front;
    CYolWMUI_WndBase::Show(SW_SHOW);
    SetForegroundWindow(m_hWnd);
}

void CYolWMUI_FileLoadDlg::OnCommand(unsigned short code, unsigned short id, HWND control)
{
    if (id == kListId && code == CBN_SELCHANGE) {
        m_selected = GetComboSelection(GetDlgItem(kListId));
        UpdateDisplay();
    } else if (id == kCancelId && code == BN_CLICKED) {
        CancelOrClearSelected();
    } else if (id == IDOK || id == IDCANCEL) {
        // IDOK and IDCANCEL only hide the window, which stays alive for later reports.
        Hide();
    } else {
        CYolWMUI_BigDlg::OnCommand(code, id, control);
    }
}

void CYolWMUI_FileLoadDlg::OnClose()
{
    // Closing only hides; the object and its rows live until Destroy.
    Hide();
}

int CYolWMUI_FileLoadDlg::GetSoftKeyCap(TSoftKey key, CYolString& caption)
{
    if (key != ERight)
        return 0;
    // The right soft key (caption string 283) hides the window, like the command button, OnClose
    // and IDOK/IDCANCEL.
    caption = DialogString(283);
    return 1;
}

void CYolWMUI_FileLoadDlg::OnSoftKey(TSoftKey key)
{
    if (key == ERight)
        Hide();
}

void CYolWMUI_FileLoadDlg::OnCommandButton()
{
    Hide();
}

} // namespace UI
