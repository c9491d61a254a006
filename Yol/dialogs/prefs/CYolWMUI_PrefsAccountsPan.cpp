/*
 * Lists the protocols manager's accounts in a single-column owner-drawn list view, one row per
 * account, with the account id stored as the row's lParam. The list is the view and the manager is
 * the source: add, delete and move change the manager first or together with the row, and every
 * lookup goes through RowAccount, which yields 0 for a missing row. Nothing waits for the dialog's
 * save, so DoDataExchange only loads. Adding opens the settings dialog straight away, and
 * OpenSettings either connects the new account or removes it from both list and manager.
 */
#include "CYolWMUI_PrefsAccountsPan.h"

#include "AccountPicture.h"
#include "AccountTitle.h"
#include "CProtocolsManager.h"
#include "CYolMenuInfo.h"
#include "CYolWMSkins_BkBrush.h"
#include "CYolWMUI_AccountSettingsDlg.h"
#include "CYolWMUI_Menu.h"
#include "DialogListView.h"
#include "Controls/Control.h"
#include "Controls/ControlListView.h"
#include "Drawing/Gdi.h"
#include "Drawing/Text.h"
#include "PrefsDialogTemplates.h"
#include "Shell/ShellScreen.h"
#include "SkinImages.h"
#include "UiHelpers.h"
#include "WindowSystem/WindowFocus.h"
#include "WindowSystem/WindowPaint.h"
#include "WindowSystem/WindowKeys.h"
#include "YolWMUI_Dialogs.h"

namespace UI {

namespace {

// String id of the text RowText shows when an account's title is empty.
constexpr int kEmptyLoginString = 135;

} // namespace

CYolWMUI_PrefsDlg::CAccountsPan::CAccountsPan(CYolWMUI_PrefsDlg& owner)
    : CPrefsPan(owner, 68, Skins::SKIN_IMG_PREF_ACCOUNTS, kAccountsPanTemplate)
{
}

int CYolWMUI_PrefsDlg::CAccountsPan::DoDataExchange(int save)
{
    // Only loading does work; saving returns success untouched, as each change already reached the
    // manager.
    if (!save) {
        SetLabels({{EAdd, 130}, {ESettings, 131}, {EEnable, 132}, {EDelete, 134}, {EUp, 136}, {EDown, 137}});
        Reload();
    }
    return 1;
}

void CYolWMUI_PrefsDlg::CAccountsPan::Reload()
{
    const HWND list = GetDlgItem(kListId);
    ResetSingleColumnList(list);
    Protocols::CProtocolsManager* manager = Host().ProtocolsManager();
    const int count = manager ? manager->GetAccountCount() : 0;
    // Rows follow the manager's index order; the first failed insert stops the fill so no gap is
    // left.
    for (int i = 0; i < count; ++i)
        if (!InsertRow(i, manager->GetAccountId(static_cast<unsigned int>(i))))
            break;
    // An empty list keeps no selection, so Settings, Delete and the moves find row -1 and do
    // nothing.
    if (RowCount() > 0)
        SelectRow(0);
    Skins::SkinListView(list, GetBkBrush());
}

bool CYolWMUI_PrefsDlg::CAccountsPan::InsertRow(int row, unsigned int account)
{
    LVITEM item;
    item.mask = LVIF_PARAM;
    item.iItem = row;
    item.lParam = static_cast<LPARAM>(account);
    return SendMessage(GetDlgItem(kListId), LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item)) >= 0;
}

void CYolWMUI_PrefsDlg::CAccountsPan::SelectRow(int row)
{
    SelectListRow(GetDlgItem(kListId), row);
}

int CYolWMUI_PrefsDlg::CAccountsPan::RowCount() const
{
    return ListView_GetItemCount(GetDlgItem(kListId));
}

int CYolWMUI_PrefsDlg::CAccountsPan::SelectedRow() const
{
    return GetListViewSelIndex(GetDlgItem(kListId));
}

unsigned int CYolWMUI_PrefsDlg::CAccountsPan::RowAccount(int row) const
{
    // Guards against -1 from SelectedRow and stale indices, so callers can treat 0 as "no
    // account".
    if (row < 0 || row >= RowCount())
        return 0;
    LVITEM item;
    item.mask = LVIF_PARAM;
    item.iItem = row;
    if (!ListView_GetItem(GetDlgItem(kListId), &item))
        return 0;
    return static_cast<unsigned int>(item.lParam);
}

CYolString CYolWMUI_PrefsDlg::CAccountsPan::RowText(unsigned int account) const
{
    // Host() is called through a non-const this here, as RowText is const.
    Protocols::CProtocolsManager* manager = const_cast<CAccountsPan*>(this)->Host().ProtocolsManager();
    if (!manager)
        return CYolString();
    CYolString title = Protocols::AccountTitle(*manager, account);
    return title.IsEmpty() ? DialogString(kEmptyLoginString) : title;
}

void CYolWMUI_PrefsDlg::CAccountsPan::OnDrawItem(unsigned int id, DRAWITEMSTRUCT* item)
{
    if (id != kListId || !item)
        return;
    const unsigned int account = RowAccount(static_cast<int>(item->itemID));
    Protocols::CProtocolsManager* manager = Host().ProtocolsManager();
    // A row without an account or without a manager is left undrawn.
    if (account == 0 || !manager)
        return;
    const HDC dc = item->hDC;
    const RECT row = item->rcItem;
    const bool selected = (item->itemState & ODS_SELECTED) != 0;
    const bool focused = GetFocus() == item->hwndItem;
    // The highlight colour marks a selection in the focused list; an unfocused list shows it in
    // button face.
    if (selected)
        FillRect(dc, &row, GetSysColorBrush(focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
    const int dpiX = Platform::GetScreen().dpiX;
    const int dpiY = Platform::GetScreen().dpiY;
    const int centre = (row.top + row.bottom) / 2;
    // Sizes are 96-dpi values scaled to the screen: at 96 dpi the top is centre minus 102*8/96 = 8
    // and the width is 99*16/96 = 16; at 192 dpi they become 16 and 32.
    RECT icon{row.left, centre - (dpiY + 6) * 8 / 96, row.left + (dpiX + 3) * 16 / 96, 0};
    icon.bottom = icon.top + (dpiY + 3) * 16 / 96;
    // Every image of the account's picture is drawn into the same rectangle, one over the other.
    for (unsigned int image : Protocols::AccountPicture(*manager, account))
        Host().DrawImage(static_cast<int>(image), dc, icon);
    // The gap before the text is (dpiX+24)*2/96: 2 at 96 dpi, 4 at 192 dpi.
    RECT text{icon.right + (dpiX + 24) * 2 / 96, icon.top, row.right, icon.bottom};
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, selected && focused ? GetSysColor(COLOR_HIGHLIGHTTEXT) : Skins::GetSkinColor(Skins::SKIN_CLR_TEXT));
    const CYolString line = RowText(account);
    DrawText(dc, line.c_str(), -1, &text, DT_END_ELLIPSIS | DT_NOCLIP | DT_VCENTER | DT_SINGLELINE);
}

void CYolWMUI_PrefsDlg::CAccountsPan::OnCommand(unsigned short code, unsigned short id, HWND control)
{
    switch (id) {
    case EAdd:
        ChooseProtocol();
        break;
    case ESettings:
        // With no selection RowAccount(-1) gives 0 and no dialog opens.
        if (const unsigned int account = RowAccount(SelectedRow()))
            OpenSettings(account, false);
        break;
    case EDelete:
        DeleteSelected();
        break;
    case EUp:
        MoveSelected(-1);
        break;
    case EDown:
        MoveSelected(1);
        break;
    default:
        CPrefsPan::OnCommand(code, id, control);
        break;
    }
}

void CYolWMUI_PrefsDlg::CAccountsPan::OnNotify(HWND from, unsigned int id, unsigned int code, NMHDR* header)
{
    // Enter in the list acts like the Settings button; other notifications go to the base pane.
    if (id == kListId && code == LVN_KEYDOWN && header &&
        reinterpret_cast<NMLVKEYDOWN*>(header)->wVKey == VK_RETURN) {
        if (const unsigned int account = RowAccount(SelectedRow()))
            OpenSettings(account, false);
        return;
    }
    CPrefsPan::OnNotify(from, id, code, header);
}

void CYolWMUI_PrefsDlg::CAccountsPan::ChooseProtocol()
{
    Protocols::CProtocolsManager* manager = Host().ProtocolsManager();
    const int count = manager ? manager->GetProtocolCount() : 0;
    if (count <= 0)
        return;
    CYolMenuInfo menu;
    // Command ids 1000 to 1099 bound the menu to 100 protocols; further ones are left out.
    for (int i = 0; i < count && kFirstProtocolCommand + i <= kLastProtocolCommand; ++i) {
        Protocols::ProtocolRecord record;
        manager->GetProtocolInfo(record, i);
        menu.Add(CYolMenuItemInfo(CYolMenuItemInfo::Item, record.imageId, CYolFormatString(record.displayName),
                                  kFirstProtocolCommand + i, nullptr,
                                  reinterpret_cast<void*>(static_cast<std::intptr_t>(i)), false));
    }
    RECT button;
    GetWindowRect(GetDlgItem(EAdd), &button);
    RECT bounds;
    GetWindowRect(m_hWnd, &bounds);
    CYolWMUI_Menu::TResult chosen;
    CYolWMUI_Menu::Popup(chosen, menu, bounds, POINT{button.left, button.top}, CYolWMUI_Menu::ETopRight, m_hWnd,
                         false, false);
    // The command id less the first gives the protocol index: 1002 picks protocol 2.
    if (chosen.IsChoice() && chosen.commandId >= kFirstProtocolCommand && chosen.commandId <= kLastProtocolCommand)
        AddAccountOfProtocol(chosen.commandId - kFirstProtocolCommand);
}

unsigned int CYolWMUI_PrefsDlg::CAccountsPan::AddAccountOfProtocol(int index)
{
    Protocols::CProtocolsManager* manager = Host().ProtocolsManager();
    if (!manager || index < 0 || index >= manager->GetProtocolCount())
        return 0;
    Protocols::ProtocolRecord record;
    manager->GetProtocolInfo(record, index);
    const unsigned int account = manager->AddAccount(record.id);
    if (account == 0)
        return 0;
    // The new account goes to the end, matching the manager's order after AddAccount.
    const int row = RowCount();
    if (InsertRow(row, account))
        SelectRow(row);
    OpenSettings(account, true);
    return account;
}

void CYolWMUI_PrefsDlg::CAccountsPan::OpenSettings(unsigned int account, bool isNew)
{
    const bool accepted = CYolWMUI_AccountSettingsDlg::Run(account, m_hWnd, Host());
    if (accepted && isNew) {
        Host().ConnectNewAccount(account);
    } else if (isNew) {
        // Adding was given up: no account without a login stays behind.
        int row = 0;
        // Finds the new account's row; if inserting it failed, the search ends at RowCount.
        while (row < RowCount() && RowAccount(row) != account)
            ++row;
        // DeleteRow removes both row and account; without a row only the manager's account is
        // deleted.
        if (row < RowCount())
            DeleteRow(row);
        else if (Protocols::CProtocolsManager* manager = Host().ProtocolsManager())
            manager->DeleteAccount(account);
    }
    // Redraws the list, since accepted settings can change a row's title and picture.
    InvalidateRect(GetDlgItem(kListId), nullptr, true);
}

void CYolWMUI_PrefsDlg::CAccountsPan::DeleteSelected()
{
    DeleteRow(SelectedRow());
}

void CYolWMUI_PrefsDlg::CAccountsPan::DeleteRow(int row)
{
    if (row < 0)
        return;
    const unsigned int account = RowAccount(row);
    ListView_DeleteItem(GetDlgItem(kListId), row);
    // The selection moves to the row above the deleted one: removing row 2 selects 1, removing row
    // 0 selects the new row 0.
    if (RowCount() > 0)
        SelectRow(row > 0 ? row - 1 : 0);
    Protocols::CProtocolsManager* manager = Host().ProtocolsManager();
    if (account != 0 && manager)
        manager->DeleteAccount(account);
}

void CYolWMUI_PrefsDlg::CAccountsPan::MoveSelected(int step)
{
    const int row = SelectedRow();
    const int target = row + step;
    Protocols::CProtocolsManager* manager = Host().ProtocolsManager();
    // Moving row 0 up gives target -1, and moving the last row down gives RowCount; both stop
    // here.
    if (row < 0 || target < 0 || target >= RowCount() || !manager)
        return;
    const unsigned int account = RowAccount(row);
    // The manager is told the new position first; a nonzero result leaves the list as it is.
    if (manager->NotifyAccountChanged(account, static_cast<unsigned int>(target)) != 0)
        return;
    // After the delete the rows below shift up, so inserting at target lands the account at its
    // new index in both directions.
    ListView_DeleteItem(GetDlgItem(kListId), row);
    if (InsertRow(target, account))
        SelectRow(target);
}

} // namespace UI
