/*
 * Runs the find-user dialog modally while a file-level pointer names it as the open one, so
 * results passed to the static OnSearchResult reach it or are dropped. A search is one cycle:
 * SearchStep sets the busy flag, reads the page's criteria, starts the no-answer timer and hands
 * the search to the protocols manager. AddResult appends rows and restarts the timer. EndSearch,
 * the timer, a second press or a failed send each return the dialog to idle through Idle. Results
 * live in m_results and appear in the result page's list view.
 */
#include "CYolWMUI_FindUserDlg.h"

#include "CProtocolsManager.h"
#include "CServicesManager.h"
#include "CContactList.h"
#include "CYolWMUI_FindUserResultPan.h"
#include "Controls/ControlListView.h"
#include "DialogStrings.h"
#include "WindowSystem/Dialog.h"
#include "WindowSystem/Timers.h"
#include "YolGuids.h"
#include "YolWMUI_ListDialogTemplates.h"

#include <new>

namespace UI {

namespace {

enum : int {
    kSearchString = 246,
    kStopString = 247,
    kMaleString = 253,
    kFemaleString = 254,
    kChooseTabString = 257,
    kCloseString = 281,
    kNothingFoundString = 323,
    kNoAnswerString = 324,
    kNotConnectedString = 325,
    kNotSentString = 326,
};

// Beside the tab dialog's own timer.
constexpr int kNoAnswerTimerId = CYolWMUI_TabDlg::kFlashTimerId + 1;

// Set only for the length of a modal run; non-null means a dialog is open.
CYolWMUI_FindUserDlg* g_findUser = nullptr;

} // namespace

CYolWMUI_FindUserDlg::CYolWMUI_FindUserDlg(Services::CServicesManager* services, MYolWMUI_FindUserHost& host,
                                           unsigned int account)
    : m_services(services), m_host(host), m_account(account)
{
    m_results.SetGrowStep(10);
}

CYolWMUI_FindUserDlg::~CYolWMUI_FindUserDlg() { DetachAndRemoveTabs(); }

std::intptr_t CYolWMUI_FindUserDlg::Run(HWND parent, Services::CServicesManager* services,
                                        MYolWMUI_FindUserHost& host, unsigned int account)
{
    // The dialog lives on the stack for the run, so the other Run clears the global pointer before
    // the dialog goes.
    CYolWMUI_FindUserDlg dialog(services, host, account);
    return Run(parent, dialog);
}

std::intptr_t CYolWMUI_FindUserDlg::Run(HWND parent, CYolWMUI_FindUserDlg& dialog)
{
    if (g_findUser != nullptr)
        return -1;
    // Set before the modal loop so that results arriving during it find the dialog, and cleared
    // after the loop returns.
    g_findUser = &dialog;
    const std::intptr_t result = dialog.CYolWMUI_SettingsControllerDlg::Run(parent);
    g_findUser = nullptr;
    return result;
}

CYolWMUI_FindUserDlg* CYolWMUI_FindUserDlg::Open() { return g_findUser; }

void CYolWMUI_FindUserDlg::OnSearchResult(const Protocols::UserInfo* result)
{
    CYolWMUI_FindUserDlg* dialog = g_findUser;
    // Dropped when no dialog is open, when it is idle, or when its window is not there.
    if (dialog == nullptr || !dialog->IsBusy() || dialog->Handle() == nullptr)
        return;
    // A null result ends the search with no reason; a record with contact id 0 ends it with its
    // failure text.
    if (result == nullptr || result->contactId == 0)
        dialog->EndSearch(result != nullptr ? result->failure : CYolString());
    else
        dialog->AddResult(*result);
}

CYolString CYolWMUI_FindUserDlg::GenderAgeText(unsigned int gender, unsigned int age)
{
    CYolString text;
    // Gender 1 gives the female string, 2 the male string, and anything else nothing. Ages 1-999
    // are appended, so gender 2 with age 0 gives only the male string and gender 0 with age 25
    // gives only "25".
    if (gender == 1)
        text = DialogString(kFemaleString);
    else if (gender == 2)
        text = DialogString(kMaleString);
    if (age >= 1 && age <= 999) {
        if (!text.IsEmpty())
            text += u" - ";
        text += CYolString(age, false, 0);
    }
    return text;
}

Protocols::CProtocolsManager* CYolWMUI_FindUserDlg::Manager() const
{
    // Null when the dialog has no services manager; callers check for it.
    return m_services != nullptr
               ? static_cast<Protocols::CProtocolsManager*>(m_services->GetService(ProtocolsManagerGuid))
               : nullptr;
}

CL::CContactList* CYolWMUI_FindUserDlg::ContactList() const
{
    return m_services != nullptr ? static_cast<CL::CContactList*>(m_services->GetService(ContactListGuid))
                                 : nullptr;
}

void CYolWMUI_FindUserDlg::GetPans(YolTabDlg::CDlgInfo& info)
{
    Protocols::CProtocolsManager* manager = Manager();
    if (manager == nullptr)
        return;
    // The plug-in's pages come first, so tab ids 0 to m_searchPages-1 are search pages and the
    // result page takes id m_searchPages.
    manager->CreateSearchPanes(m_account, &info);
    m_searchPages = info.Count();
    // With no search page no result page is made. If the result page cannot be allocated, it is
    // left out and ResultList stays null.
    if (m_searchPages == 0)
        return;
    try {
        m_resultPan = new CResultPan(*this);
    } catch (const std::bad_alloc&) {
        return;
    }
    info.Add(m_resultPan);
}

int CYolWMUI_FindUserDlg::GetSoftKeyCap(TSoftKey key, CYolString& caption)
{
    // Every key gets a caption: the right key "Close", and the left key "Stop" while busy or
    // "Search" otherwise.
    caption = DialogString(key == ERight ? kCloseString : (IsBusy() ? kStopString : kSearchString));
    return 1;
}

void CYolWMUI_FindUserDlg::OnSoftKey(TSoftKey key)
{
    // Any key other than the left one closes the dialog with result 2.
    if (key == ELeft)
        SearchStep();
    else
        ::EndDialog(Handle(), 2);
}

void CYolWMUI_FindUserDlg::OnCommandButton() { ::EndDialog(Handle(), 2); }

void CYolWMUI_FindUserDlg::OnTimer(int id, TIMERPROC proc)
{
    if (id != kNoAnswerTimerId) {
        CYolWMUI_SettingsControllerDlg::OnTimer(id, proc);
        return;
    }
    // Killed first because a window timer repeats; a tick that finds the dialog idle belongs to a
    // search that already ended.
    KillTimer(Handle(), kNoAnswerTimerId);
    if (!IsBusy())
        return;
    // The plug-in is not told, as with "Stop": a late answer finds the
    // dialog idle and is dropped.
    Idle();
    SayNoAnswer();
}

void CYolWMUI_FindUserDlg::SearchStep()
{
    // Only the change from 0 to 1 starts a search; if the flag was already 1, this press stops the
    // search.
    int idle = 0;
    if (!m_busy.compare_exchange_strong(idle, 1)) {
        // A second press stops the search here; the plug-in's later results
        // find the dialog idle and are dropped.
        Idle();
        return;
    }
    // Example with three search pages: a shown tab 0-2 is used and remembered. The result tab (3)
    // falls back to the last page used; if none has been used yet, the user is asked to choose a
    // tab.
    const int shown = TabCount() > 0 ? GetCurTabId() : -1;
    const bool onSearchPage = shown >= 0 && shown < m_searchPages;
    if (!onSearchPage && m_lastPage < 0) {
        m_host.ShowWarning(DialogString(kChooseTabString));
        m_busy = 0;
        return;
    }
    if (onSearchPage)
        m_lastPage = shown;
    // A page that refuses its criteria keeps the dialog idle on that page.
    if (DoDataExchange(1) == 0) {
        m_busy = 0;
        return;
    }
    // Busy is set by now, so the left key reads "Stop".
    SetSoftKeys();
    m_found = 0;
    AwaitAnswer();
    Protocols::CProtocolsManager* manager = Manager();
    // A negative answer from StartSearch, or a missing manager, counts as not sent.
    const bool sent = manager != nullptr && manager->StartSearch(m_account, m_lastPage) >= 0;
    // Old results are cleared after the send, and the result page is brought forward.
    ClearResults();
    if (HasTab(ResultTabId()))
        SelectTab(ResultTabId());
    // A search that never reached the account is over before it began: no
    // answer will come to end it.
    if (!sent && IsBusy()) {
        // Runs only while the dialog is still busy, so a search that has already ended is not
        // reported twice.
        Idle();
        SayNotSent();
    }
}

void CYolWMUI_FindUserDlg::EndSearch(const CYolString& failure)
{
    Idle();
    // The plug-in's failure text comes first; without it, a search with no results is reported as
    // nothing found, and one with results ends silently.
    if (!failure.IsEmpty())
        m_host.ShowWarning(failure);
    else if (m_found == 0)
        SayNothingFound();
}

void CYolWMUI_FindUserDlg::Idle()
{
    m_busy = 0;
    // Without a window there is no timer to kill, but the soft keys are still refreshed.
    if (Handle() != nullptr)
        KillTimer(Handle(), kNoAnswerTimerId);
    SetSoftKeys();
}

void CYolWMUI_FindUserDlg::AwaitAnswer()
{
    if (Handle() != nullptr)
        SetTimer(Handle(), kNoAnswerTimerId, kNoAnswerMs, nullptr);
}

bool CYolWMUI_FindUserDlg::AccountConnected() const
{
    Protocols::Status status = Protocols::Offline;
    Protocols::CProtocolsManager* manager = Manager();
    // Connected means GetStatus succeeded (returned 0) and the status is above Connecting; a
    // missing manager or a failed query counts as offline.
    return manager != nullptr && manager->GetStatus(m_account, status) == 0 && status > Protocols::Connecting;
}

// An account that is not connected finds nothing and hears nothing: that
// is what the user is told then.
void CYolWMUI_FindUserDlg::SayNothingFound()
{
    if (AccountConnected())
        m_host.ShowInformation(DialogString(kNothingFoundString));
    else
        m_host.ShowWarning(DialogString(kNotConnectedString));
}

void CYolWMUI_FindUserDlg::SayNoAnswer()
{
    m_host.ShowWarning(DialogString(AccountConnected() ? kNoAnswerString : kNotConnectedString));
}

void CYolWMUI_FindUserDlg::SayNotSent()
{
    m_host.ShowWarning(DialogString(AccountConnected() ? kNotSentString : kNotConnectedString));
}

void CYolWMUI_FindUserDlg::ClearResults()
{
    // The list view is emptied only when the result page exists.
    m_results.Clear();
    if (HWND list = ResultList())
        ListView_DeleteAllItems(list);
}

void CYolWMUI_FindUserDlg::AddResult(const Protocols::UserInfo& user)
{
    SearchedString row;
    row.contactId = user.contactId;
    row.icons = user.imageIds;
    // Columns 0-4 are copied in this order, and column 5 is built from gender and age.
    const CYolString* texts[] = {&user.login, &user.nick, &user.firstName, &user.lastName, &user.email};
    for (int i = 0; i < 5; ++i)
        row.texts[i] = *texts[i];
    row.texts[5] = GenderAgeText(user.gender, user.age);
    const int index = m_results.Add(row);
    ShowRow(index);
    // Counts every result of the current search; ClearResults does not reset it.
    ++m_found;
    // The server is answering: it gets the whole wait again for the rest.
    if (IsBusy())
        AwaitAnswer();
}

HWND CYolWMUI_FindUserDlg::ResultList() const
{
    // Null until the result page's window exists.
    return m_resultPan != nullptr && m_resultPan->Handle() != nullptr ? m_resultPan->GetDlgItem(kResultListId)
                                                                       : nullptr;
}

void CYolWMUI_FindUserDlg::ShowRow(int index)
{
    HWND list = ResultList();
    if (list == nullptr)
        return;
    LVITEM item;
    item.mask = LVIF_PARAM | LVIF_TEXT;
    // Appended at the end, with lParam holding the index into m_results.
    item.iItem = ListView_GetItemCount(list);
    item.pszText = const_cast<char16_t*>(m_results[index].texts[0].c_str());
    item.lParam = index;
    const int at = ListView_InsertItem(list, &item);
    // Only the item inserted at position 0 gets selection and focus, so the first result of a
    // search is ready for the keys.
    if (at == 0) {
        LVITEM state;
        state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        state.state = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessage(list, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&state));
    }
}

} // namespace UI
