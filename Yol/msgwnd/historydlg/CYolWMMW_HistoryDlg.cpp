/*
 * A modal dialog that shows one contact's stored history in a history view. It has a hidden find
 * bar, a soft-key menu to reload, delete, save or close, and optionally takes the volume keys for
 * scrolling. OnInitDialog builds the view over the client area and then loads it. Loading and
 * deleting use the dialog's own controller, or else the one SetHistory set for all dialogs. The
 * dialog is the view's owner and passes font, colour and settings questions on to its own
 * observer; warnings go to the host set by SetHost and are dropped when there is none.
 */
#include "CYolWMMW_HistoryDlg.h"

#include "CHistoryController.h"
#include "CYolFile.h"
#include "CYolWMUI_FileDlg.h"
#include "CYolWMUI_Menu.h"
#include "MWDialogTemplates.h"
#include "SkinImages.h"
#include "TYolWMMWSettings.h"
#include "VolumeKeyHook.h"
#include "YolWMUI_Dialogs.h"

#include "Controls/ControlButton.h"
#include "Shell/ShellScreen.h"
#include "WindowSystem/MessageQueue.h"
#include "WindowSystem/Window.h"
#include "WindowSystem/WindowFocus.h"

#include <algorithm>
#include <iterator>

namespace MW {

namespace {

// Shared by every dialog created without a controller of its own, and read at each load and
// delete.
const CHistoryController* g_history = nullptr;
MYolWMMW_HistoryDlgHost* g_host = nullptr;

constexpr int kFindButton = 1019;
constexpr int kFindEdit = 1056;
constexpr int kWholeWordBox = 1064;
constexpr int kMatchCaseBox = 1065;
constexpr char16_t kSaveMask[] = u"*.txt;";
// Starts every export, ahead of the UTF-8 text.
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

struct TLabel {
    int control;
    int string;
};
// Pairs of control and string id; each control's text is set once in OnInitDialog.
constexpr TLabel kLabels[] = {{1066, 226}, {1119, 227}, {1120, 228}};

struct TMenuRow {
    int caption;
    int image;
    int command;
};
// Shown in order below the count row; a negative caption stands for a separator.
constexpr TMenuRow kMenuRows[] = {
    {232, Skins::SKIN_IMG_MISC_UPDATE, CYolWMMW_HistoryDlg::ERefresh},
    {233, Skins::SKIN_IMG_MISC_DELETE, CYolWMMW_HistoryDlg::EDelete},
    {234, Skins::SKIN_IMG_MISC_SAVE_AS, CYolWMMW_HistoryDlg::ESaveAs},
    {-1, -1, 0},
    {281, Skins::SKIN_IMG_MMENU_QUIT, CYolWMMW_HistoryDlg::EClose},
};

CYolMenuItemInfo Entry(int caption, int image, int command)
{
    return CYolMenuItemInfo(CYolMenuItemInfo::Item, image, CYolFormatString(UI::DialogString(caption)), command,
                            nullptr, nullptr, false);
}

} // namespace

CYolWMMW_HistoryDlg::CYolWMMW_HistoryDlg(unsigned int contactId, MHistDlgObserver* observer,
                                         const CHistoryController* history, RTE::MTextMeasurer* measurer)
    : m_contactId(contactId), m_observer(observer), m_historyFiles(history), m_measurer(measurer)
{
}

CYolWMMW_HistoryDlg::~CYolWMMW_HistoryDlg()
{
    // Gives the volume keys back to their previous window only if OnInitDialog took them.
    if (m_tookVolumeKeys)
        SetVolumeKeyWindow(m_prevVolumeWindow);
}

std::intptr_t CYolWMMW_HistoryDlg::DoModal(HWND parent)
{
    return CYolWMUI_Dlg::DoModal(kHistoryDlgTemplate, GetMsgWndInstance(), parent);
}

void CYolWMMW_HistoryDlg::SetHistory(const CHistoryController* history)
{
    g_history = history;
}

void CYolWMMW_HistoryDlg::SetHost(MYolWMMW_HistoryDlgHost* host)
{
    g_host = host;
}

void CYolWMMW_HistoryDlg::OnInitDialog()
{
    CYolWMUI_BigDlg::OnInitDialog();
    for (const TLabel& label : kLabels)
        UI::SetDlgItemString(m_hWnd, label.control, label.string);
    // The find bar starts hidden, and the soft-key captions are then set to match that state.
    for (int id : kFindBar)
        ShowWindow(GetDlgItem(id), SW_HIDE);
    SetSoftKeys();
    RECT client{};
    GetClientRect(m_hWnd, &client);
    // The view takes the whole client area, with the dialog as its owner. Create may answer null,
    // so every later use checks m_history.
    m_history.reset(CYolWMMW_HistCtrl::Create(m_hWnd, client, this, m_measurer));
    const TYolWMMWSettings* settings = GetSettings();
    if (settings != nullptr && settings->volumeForScroll) {
        // The previous holder is kept so the destructor can restore it.
        m_prevVolumeWindow = SetVolumeKeyWindow(m_hWnd);
        m_tookVolumeKeys = true;
    }
    Load();
}

// A history that cannot be read shows as an empty one.
void CYolWMMW_HistoryDlg::Load()
{
    if (!m_history)
        return;
    m_history->Clear();
    // Uses this dialog's own controller when it has one, else the shared one.
    const CHistoryController* files = m_historyFiles != nullptr ? m_historyFiles : g_history;
    if (files == nullptr)
        return;
    CYolArray<CHistoryController::CHistoryMessageRecord> records;
    // A nonzero answer leaves the view cleared, the same as an empty history.
    if (files->LoadContactHistory(m_contactId, 0, records) != 0)
        return;
    CYolArray<TYolWMMWMsg> msgs;
    msgs.Reserve(records.Count());
    for (const CHistoryController::CHistoryMessageRecord& record : records)
        msgs.Add(LineOfHistory(record));
    // One block, with noParse set, so stored links and smiley codes stay plain text.
    m_history->AddMessages(msgs, true);
}

// The bar opens to be typed in; closed, it leaves the keys to the history
// rather than to a control no longer shown.
void CYolWMMW_HistoryDlg::ToggleFindBar()
{
    m_findBarShown = !m_findBarShown;
    // Read before the bar's controls are shown or hidden.
    const bool keysInBar = InFindBar(GetFocus());
    for (int id : kFindBar)
        ShowWindow(GetDlgItem(id), m_findBarShown ? SW_SHOW : SW_HIDE);
    Layout();
    SetSoftKeys();
    if (m_findBarShown)
        SetFocus(GetDlgItem(kFindEdit));
    else if (keysInBar && m_history)
        SetFocus(m_history->Handle());
}

bool CYolWMMW_HistoryDlg::InFindBar(HWND control) const
{
    // Only direct children of the dialog count; a null or foreign window is outside the bar.
    if (control == nullptr || GetParent(control) != m_hWnd)
        return false;
    const int id = GetDlgCtrlID(control);
    return std::find(std::begin(kFindBar), std::end(kFindBar), id) != std::end(kFindBar);
}

void CYolWMMW_HistoryDlg::Layout()
{
    if (!m_history)
        return;
    RECT client{};
    GetClientRect(m_hWnd, &client);
    if (m_findBarShown) {
        RECT box{};
        GetWindowRect(GetDlgItem(kMatchCaseBox), &box);
        POINT bottom{box.left, box.bottom};
        ScreenToClient(m_hWnd, &bottom);
        // The view starts one scaled pixel below the match-case box's bottom edge; at 192 dpi that
        // is (192 + 48) / 96 = 2 pixels.
        client.top = bottom.y + (g_HIDPI_LogPixelsY + 48) / 96;
    }
    // The height is clamped at zero when the bar reaches past the client area.
    MoveWindow(m_history->Handle(), client.left, client.top, client.right - client.left,
               std::max<int>(client.bottom - client.top, 0), true);
}

void CYolWMMW_HistoryDlg::OnScreenSizeChanged()
{
    CYolWMUI_BigDlg::OnScreenSizeChanged();
    Layout();
}

int CYolWMMW_HistoryDlg::OnMessage(unsigned int msg, WPARAM wParam, LPARAM lParam)
{
    // Scroll messages sent to the dialog are forwarded to the view, and the base class still
    // handles them afterwards.
    if (msg == WM_VSCROLL && m_history)
        SendMessage(m_history->Handle(), WM_VSCROLL, wParam, lParam);
    return CYolWMUI_BigDlg::OnMessage(msg, wParam, lParam);
}

void CYolWMMW_HistoryDlg::OnCommand(unsigned short code, unsigned short id, HWND control)
{
    // Enter typed in the find bar is meant for the search, not for closing
    // the dialog.
    if ((id == kFindButton && code == BN_CLICKED) || (id == IDOK && InFindBar(GetFocus()))) {
        Find();
        return;
    }
    CYolWMUI_BigDlg::OnCommand(code, id, control);
}

void CYolWMMW_HistoryDlg::Find()
{
    const CYolString text = UI::GetDlgItemString(m_hWnd, kFindEdit);
    // Empty search text does nothing.
    if (text.Length() == 0 || !m_history)
        return;
    int options = 0;
    if (IsDlgButtonChecked(m_hWnd, kWholeWordBox) == BST_CHECKED)
        options |= RTE::CYolWMRTE_Ctrl::EFindWholeWord;
    if (IsDlgButtonChecked(m_hWnd, kMatchCaseBox) == BST_CHECKED)
        options |= RTE::CYolWMRTE_Ctrl::EFindMatchCase;
    // Any answer but 1 counts as not found and is warned about.
    if (m_history->Find(text.c_str(), options) != 1)
        Warn(UI::DialogString(235));
}

int CYolWMMW_HistoryDlg::GetSoftKeyCap(TSoftKey key, CYolString& caption)
{
    // The left key's caption follows the bar's state; the other key always opens the menu.
    caption = UI::DialogString(key == ELeft ? (m_findBarShown ? 230 : 229) : 279);
    return 1;
}

void CYolWMMW_HistoryDlg::OnSoftKey(TSoftKey key)
{
    if (key == ELeft)
        ToggleFindBar();
    else
        ShowMenu();
}

void CYolWMMW_HistoryDlg::ShowMenu()
{
    CYolMenuInfo menu;
    CYolString total = UI::DialogString(231);
    // The first row is an inactive count of the view's paragraphs, with -1 as its command.
    total += CYolString::FromUtf8(std::to_string(m_history ? m_history->ParaCount() : 0));
    menu.Add(CYolMenuItemInfo(CYolMenuItemInfo::Inactive, Skins::SKIN_IMG_CL_HISTORY, CYolFormatString(total), -1,
                              nullptr, nullptr, false));
    menu.Add(CYolMenuItemInfo(CYolMenuItemInfo::Separator));
    for (const TMenuRow& row : kMenuRows)
        menu.Add(row.caption < 0 ? CYolMenuItemInfo(CYolMenuItemInfo::Separator)
                                 : Entry(row.caption, row.image, row.command));
    // Any answer none of the cases takes, such as a dismissed menu, does nothing.
    switch (ChooseFromMenu(menu)) {
    case ERefresh:
        Load();
        break;
    case EDelete:
        Delete();
        break;
    case ESaveAs:
        SaveAs();
        break;
    case EClose:
        EndDialog(2);
        break;
    default:
        break;
    }
}

int CYolWMMW_HistoryDlg::ChooseFromMenu(const CYolMenuInfo& menu)
{
    UI::CYolWMUI_Menu::TResult chosen;
    UI::CYolWMUI_Menu::PopupAtRightBottom(chosen, menu, m_hWnd, true);
    return chosen.commandId;
}

// Deleting cannot be undone, so the user is asked once more.
void CYolWMMW_HistoryDlg::Delete()
{
    CYolMenuInfo question;
    question.Add(Entry(233, Skins::SKIN_IMG_MISC_DELETE, EConfirmDelete));
    question.Add(Entry(277, -1, EKeepHistory));
    // Only the confirm row goes on; the keep row or a dismissed menu leaves the history as it is.
    if (ChooseFromMenu(question) != EConfirmDelete)
        return;
    // The view is cleared before the file is deleted, even when there is no controller to delete
    // it.
    if (m_history)
        m_history->Clear();
    const CHistoryController* files = m_historyFiles != nullptr ? m_historyFiles : g_history;
    if (files != nullptr)
        files->DeleteHistoryFile(m_contactId);
}

bool CYolWMMW_HistoryDlg::ChooseSavePath(CYolString& path)
{
    UI::CYolWMUI_FileDlg browser(kSaveMask, false, CYolString());
    if (browser.DoModal(m_hWnd) != 1)
        return false;
    // The chosen path is read from the file browser's shared state after the browser has closed.
    path = UI::CYolWMUI_FileDlg::ProgramState().path;
    // An empty path counts as cancelled.
    return path.Length() > 0;
}

std::string CYolWMMW_HistoryDlg::ExportBytes() const
{
    std::string bytes(kByteOrderMark);
    if (m_history) {
        // The array from GetAllText is owned and freed here; a null answer exports only the byte
        // order mark.
        std::unique_ptr<char16_t[]> text(m_history->GetAllText(false));
        if (text)
            bytes += CYolString(text.get()).ToUtf8();
    }
    return bytes;
}

bool CYolWMMW_HistoryDlg::Export(const CYolString& path) const
{
    const std::string bytes = ExportBytes();
    // The whole file is written in one call, and its result decides whether SaveAs warns.
    return CYolFile::WriteWholeFile(path, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// A file that could not be written is said so: the user would otherwise
// take an old or missing file for the export.
void CYolWMMW_HistoryDlg::SaveAs()
{
    CYolString path;
    if (!ChooseSavePath(path))
        return;
    if (!Export(path))
        Warn(UI::DialogString(234) + u" " + path);
}

void CYolWMMW_HistoryDlg::Warn(const CYolString& text)
{
    if (g_host != nullptr)
        g_host->ShowWarning(text);
}

void CYolWMMW_HistoryDlg::GetPartFont(RTE::TPartFont& part, int kind)
{
    // Without an observer, the part is left as the view passed it; the same holds for the colours
    // below.
    if (m_observer != nullptr)
        m_observer->GetPartFont(part, kind);
}

void CYolWMMW_HistoryDlg::GetColors(COLORREF& selectedText, COLORREF& selectionBackground)
{
    if (m_observer != nullptr)
        m_observer->GetColors(selectedText, selectionBackground);
}

TYolWMMWSettings* CYolWMMW_HistoryDlg::GetSettings()
{
    return m_observer != nullptr ? m_observer->GetSettings() : nullptr;
}

} // namespace MW
