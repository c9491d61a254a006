/*
 * Asks for a new contact of one account and hands it to the protocols manager. Open gets the
 * account's groups from the model, tells the user when there are none, and runs the dialog. It
 * sends the confirmed login, display name and group on, and reports when the contact is already
 * listed. AddContact starts with empty fields and a chosen group, while AddContactFrom fills in an
 * existing item's login and alias. DoDataExchange loads the fields on the way in and checks them
 * on confirm.
 */
#include "CYolWMCL_AddContactDlg.h"

#include "CContactList.h"
#include "CProtocolsManager.h"
#include "Controls/ControlCombo.h"
#include "DialogResources.h"
#include "DialogStrings.h"
#include "UiHelpers.h"
#include "ValueNames.h"
#include "WindowSystem/WindowFocus.h"

#include <utility>

namespace CL_UI {

namespace {

constexpr int kAccountString = 28;
constexpr int kContactNameString = 54;
constexpr int kGroupString = 33;
constexpr int kNoGroupString = 55;
constexpr int kAlreadyListedString = 330;

struct TLabel {
    int control;
    int string;
};
// OnInitDialog gives each of these label controls its dialog string.
constexpr TLabel kLabels[] = {
    {UI::kLoginLabelId, kAccountString},
    {UI::kDisplayLabelId, kContactNameString},
    {UI::kGroupLabelId, kGroupString},
};

} // namespace

CYolWMCL_AddContactDlg::CYolWMCL_AddContactDlg(CL::CContactList& model, unsigned int account,
                                               unsigned int selectedGroup, CYolArray<unsigned int> groupIds,
                                               const CYolString& login, const CYolString& displayName)
    : m_model(model), m_account(account), m_selectedGroup(selectedGroup), m_groupIds(std::move(groupIds)),
      m_login(login), m_displayName(displayName)
{
}

// Open takes only a result of 1 as a confirmed dialog.
std::intptr_t CYolWMCL_AddContactDlg::Run(HWND owner)
{
    return DoModal(UI::kAddContactDialogId, UI::GetProgramInstance(), owner);
}

void CYolWMCL_AddContactDlg::OnInitDialog()
{
    TYolWMUI_OkCancelKeys::OnInitDialog();
    for (const TLabel& label : kLabels)
        UI::SetWindowString(GetDlgItem(label.control), label.string);
    const HWND loginEdit = GetDlgItem(UI::kLoginEditId);
    // A login given by the caller, as AddContactFrom gives, stays fixed; only the display name can
    // change, and focus goes there.
    if (!m_login.IsEmpty())
        EnableWindow(loginEdit, false);
    const HWND combo = GetDlgItem(UI::kGroupComboId);
    SendMessage(combo, CB_RESETCONTENT, 0, 0);
    // Stays 0, the first group, when m_selectedGroup is not among the ids, e.g. the 0 that
    // AddContactFrom passes.
    int selected = 0;
    // Groups are added in m_groupIds order; DoDataExchange maps the chosen position back to an id
    // by that index.
    for (int i = 0; i < m_groupIds.Count(); ++i) {
        CYolString name;
        m_model.GetItemString(m_groupIds[i], CYolString(ValueName::Alias), name);
        SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        if (m_groupIds[i] == m_selectedGroup)
            selected = i;
    }
    SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
    SetFocus(m_login.IsEmpty() ? loginEdit : GetDlgItem(UI::kDisplayEditId));
}

int CYolWMCL_AddContactDlg::DoDataExchange(int save)
{
    const HWND loginEdit = GetDlgItem(UI::kLoginEditId);
    const HWND displayEdit = GetDlgItem(UI::kDisplayEditId);
    // save 0 copies the members into the fields. Nonzero reads and checks them, and only then are
    // the members replaced.
    if (!save) {
        SetWindowTextString(loginEdit, m_login);
        SetWindowTextString(displayEdit, m_displayName);
        return 1;
    }
    CYolString login;
    CYolString display;
    GetWindowTextString(loginEdit, login);
    GetWindowTextString(displayEdit, display);
    // CB_GETCURSEL gives -1 with no selection, which the range check below catches.
    const auto position = static_cast<int>(SendMessage(GetDlgItem(UI::kGroupComboId), CB_GETCURSEL, 0, 0));
    // Confirming without a login or a group would add nothing while looking
    // as if it had: the dialog stays open on the field to fill.
    if (UI::IsBlankText(login)) {
        SetFocus(loginEdit);
        return 0;
    }
    if (position < 0 || position >= m_groupIds.Count()) {
        SetFocus(GetDlgItem(UI::kGroupComboId));
        return 0;
    }
    m_login = login;
    // A blank display name becomes the login: login "bob" with an empty display name stores "bob"
    // for both.
    m_displayName = UI::IsBlankText(display) ? login : display;
    m_selectedGroup = m_groupIds[position];
    return 1;
}

void CYolWMCL_AddContactDlg::AddContact(MYolWMCL_AddContactHost& host, HWND owner, unsigned int account,
                                        unsigned int group)
{
    Open(host, owner, account, group, CYolString(), CYolString());
}

void CYolWMCL_AddContactDlg::AddContactFrom(MYolWMCL_AddContactHost& host, HWND owner, unsigned int account,
                                            unsigned int contact)
{
    CL::CContactList* model = host.Model();
    // Without a model there is neither a prefilled login nor a dialog.
    if (!model)
        return;
    CYolString login;
    CYolString alias;
    model->GetItemString(contact, CYolString(ValueName::SrvLogName), login);
    model->GetItemString(contact, CYolString(ValueName::Alias), alias);
    // Group 0 matches no group id here, so the dialog preselects the first group.
    Open(host, owner, account, 0, login, alias);
}

void CYolWMCL_AddContactDlg::Open(MYolWMCL_AddContactHost& host, HWND owner, unsigned int account,
                                  unsigned int group, const CYolString& login, const CYolString& displayName)
{
    CL::CContactList* model = host.Model();
    if (!model)
        return;
    CYolArray<unsigned int> groups;
    model->GetGroupIds(account, groups);
    // With no group to hold the contact, the user gets a message instead of an empty group
    // selector.
    if (groups.Count() == 0) {
        host.ShowInformation(UI::DialogString(kNoGroupString));
        return;
    }
    CYolWMCL_AddContactDlg dlg(*model, account, group, std::move(groups), login, displayName);
    // Cancel, or any result other than 1, adds nothing.
    if (dlg.Run(owner) != 1 || dlg.Login().IsEmpty())
        return;
    Protocols::CProtocolsManager* manager = host.Manager();
    // Without a manager nothing is added and nothing is shown. Of the manager's answers, only
    // AlreadyListed is reported.
    if (manager != nullptr && manager->AddContact(account, dlg.SelectedGroup(), dlg.Login(), dlg.DisplayName()) ==
                                  Protocols::AddContactAnswer::AlreadyListed)
        host.ShowInformation(UI::DialogString(kAlreadyListedString));
}

} // namespace CL_UI
