// The result page of the find-user dialog, the drawing of its rows and the
// commands of a result's menu.

#include "CYolWMUI_FindUserResultPan.h"

#include "CContactList.h"
#include "CProtocolsManager.h"
#include "CYolMenuInfo.h"
#include "CYolWMSkins_BkBrush.h"
#include "Controls/ControlListView.h"
#include "DialogStrings.h"
#include "Drawing/Gdi.h"
#include "Drawing/Text.h"
#include "Shell/ShellGesture.h"
#include "Shell/ShellScreen.h"
#include "UiHelpers.h"
#include "WindowSystem/WindowFocus.h"
#include "WindowSystem/WindowGeometry.h"
#include "YolWMUI_Dialogs.h"
#include "YolWMUI_ListDialogTemplates.h"

namespace UI {

namespace {

// Ids passed to DialogString: the page caption, then one heading per column in the order
// DoDataExchange inserts the columns and DrawRow reads `row.texts`.
constexpr int kResultCaptionString = 245;
constexpr int kColumnStrings[CYolWMUI_FindUserDlg::kColumns] = {28, 248, 249, 250, 251, 252};
// Warnings from AddToList: the first when the account has no group to add into, the second when
// the manager answers AlreadyListed.
constexpr int kCreateGroupFirstString = 55;
constexpr int kAlreadyListedString = 330;

// The entries of a result's menu: command, skin image, caption.
struct TMenuEntry {
    int command;
    int image;
    int caption;
};
// Offered only when the click hit a valid result row, in this order. kAddEntry follows them only
// while the account is connected, and kClearEntry is added in every case.
constexpr TMenuEntry kRowEntries[] = {
    {CYolWMUI_FindUserDlg::ECopyName, 40, 46},
    {CYolWMUI_FindUserDlg::ESendMessage, 27, 42},
    {CYolWMUI_FindUserDlg::EDetails, 38, 44},
};
constexpr TMenuEntry kAddEntry{CYolWMUI_FindUserDlg::EAddContact, 18, 47};
constexpr TMenuEntry kClearEntry{CYolWMUI_FindUserDlg::EClear, 48, 256};

// Each entry becomes a plain item carrying its skin image, its caption formatted from the dialog
// string, and the command id that PopupMenu hands back when it is chosen.
void AddEntry(CYolMenuInfo& menu, const TMenuEntry& entry)
{
    menu.Add(CYolMenuItemInfo(CYolMenuItemInfo::Item, entry.image, CYolFormatString(DialogString(entry.caption)),
                              entry.command, nullptr, nullptr, false));
}

// Item-string keys read from a found contact: SendMessageTo copies them onto the contact it
// creates, and AddToList uses them to prefill the add dialog.
const CYolString kAliasKey(u"CL Alias");
const CYolString kLoginKey(u"SrvLogName");

} // namespace

// --- the page ------------------------------------------------------------------

CYolWMUI_FindUserDlg::CResultPan::~CResultPan()
{
    // The owner's pointer is cleared only while it still names this page, so the owner is not left
    // pointing at a destroyed page and a pointer to any other page stays as it is.
    if (m_owner.m_resultPan == this)
        m_owner.m_resultPan = nullptr;
}

CYolString CYolWMUI_FindUserDlg::CResultPan::GetCaption() { return DialogString(kResultCaptionString); }

YolTabDlg::TDlgTemplate CYolWMUI_FindUserDlg::CResultPan::GetDlgTemplate()
{
    // The list templates are ensured before the id is handed out, as MoveContactDlg::DoModal also
    // does before its own template is used.
    EnsureYolListDialogTemplates();
    return YolTabDlg::TDlgTemplate{GetYolDialogsInstance(), kFindResultPaneTemplate};
}

HBRUSH CYolWMUI_FindUserDlg::CResultPan::GetBkBrush()
{
    HBRUSH brush = GetDialogBkBrush();
    // Uses the dialog's skin brush, or the settings pane's brush when the skin gives none.
    return brush ? brush : CYolWMUI_SettingsPan::GetBkBrush();
}

int CYolWMUI_FindUserDlg::CResultPan::DoDataExchange(int save)
{
    HWND list = GetDlgItem(kResultListId);
    // Only a load with the list present does any work; a save has nothing to read back, and both
    // cases report success.
    if (save != 0 || list == nullptr)
        return 1;
    RECT client;
    GetClientRect(m_hWnd, &client);
    MoveWindow(list, 0, 0, client.right - client.left, client.bottom - client.top, true);
    // Passing the same flag as both mask and value sets full-row selection and leaves the other
    // extended styles unchanged.
    SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    // All rows are removed and rebuilt from the results below, so repeated loads do not duplicate
    // rows.
    ListView_DeleteAllItems(list);
    GetClientRect(list, &client);
    // Each column gets a third of the list's client width; at 240 px that is 80 px per column, so
    // the six columns together run wider than the list.
    const int width = (client.right - client.left) / 3;
    // Column 0 reports width 0 while no column exists yet, so the headings are inserted only on
    // the first load.
    if (SendMessage(list, LVM_GETCOLUMNWIDTH, 0, 0) == 0) {
        for (int i = 0; i < kColumns; ++i) {
            const CYolString caption = DialogString(kColumnStrings[i]);
            LVCOLUMN column;
            column.mask = LVCF_TEXT | LVCF_WIDTH;
            column.cx = width;
            // The caption string outlives the insert message, and the list keeps its own copy of
            // the text.
            column.pszText = const_cast<char16_t*>(caption.c_str());
            SendMessage(list, LVM_INSERTCOLUMN, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
        }
    }
    // Each result index is shown again by the owner, and DrawRow later finds the result through
    // the index stored as the item's lParam.
    for (int i = 0; i < m_owner.ResultCount(); ++i)
        m_owner.ShowRow(i);
    Skins::SkinListView(list, GetBkBrush());
    return 1;
}

void CYolWMUI_FindUserDlg::CResultPan::OnDrawItem(unsigned int id, DRAWITEMSTRUCT* item)
{
    if (id == static_cast<unsigned int>(kResultListId) && item != nullptr)
        m_owner.DrawRow(*item);
}

void CYolWMUI_FindUserDlg::CResultPan::OnNotify(HWND, unsigned int id, unsigned int code, NMHDR* header)
{
    // The header is read as NMRGINFO, and its action point is passed on as a screen point.
    if (id == static_cast<unsigned int>(kResultListId) && code == GN_CONTEXTMENU && header != nullptr)
        m_owner.OnResultContextMenu(reinterpret_cast<NMRGINFO*>(header)->ptAction);
}

// --- rows ----------------------------------------------------------------------

void CYolWMUI_FindUserDlg::DrawRow(const DRAWITEMSTRUCT& item)
{
    HWND list = ResultList();
    LVITEM data;
    data.mask = LVIF_PARAM;
    data.iItem = static_cast<int>(item.itemID);
    // An item's lParam is its index in m_results. An item whose index is out of range is not drawn
    // at all, not even its background.
    if (list == nullptr || !ListView_GetItem(list, &data) || data.lParam < 0 || data.lParam >= m_results.Count())
        return;
    const SearchedString& row = m_results[static_cast<int>(data.lParam)];
    HDC dc = item.hDC;
    const RECT& r = item.rcItem;
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    const bool focused = GetFocus() == list;
    // A selected row uses the highlight colour while the list has focus and the button face colour
    // otherwise. An unselected row's background is left as it is.
    if (selected)
        FillRect(dc, &r, GetSysColorBrush(focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
    const Platform::ScreenInfo screen = Platform::GetScreen();
    // The icon size is scaled from 16 px at 96 dpi: (96+3)*16/96 = 16, and at 192 dpi it is 32. It
    // is centred vertically, so a row spanning 0..20 at 96 dpi puts its top at (20-16)/2 = 2.
    const int iconTop = (r.top + r.bottom - (screen.dpiY + 3) * 16 / 96) / 2;
    // Every icon is drawn at the same point, so several icons overlap one another.
    for (int i = 0; i < row.icons.Count(); ++i)
        m_host.DrawImage(dc, row.icons[i], POINT{r.left, iconTop});
    SetTextColor(dc, GetSysColor(selected && focused ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    SetBkMode(dc, TRANSPARENT);
    // The gap between columns is 2 px at 96 dpi ((96+24)*2/96) and 4 px at 192 dpi.
    const int gap = (screen.dpiX + 24) * 2 / 96;
    // The first column starts after the icon; each column ends where the
    // sum of the widths so far does.
    int right = static_cast<int>(r.left);
    int x = right + (screen.dpiX + 3) * 16 / 96 + gap;
    for (int i = 0; i < kColumns; ++i) {
        if (i > 0)
            x = right + gap;
        // Widths come from the list's own columns. With left 0, 96 dpi and widths 80 and 80,
        // column 0 spans 18..80 and column 1 spans 82..160.
        right += static_cast<int>(SendMessage(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(i), 0));
        RECT cell{x, r.top, right, r.bottom};
        // The text is drawn on a single line, centred vertically, with an ellipsis at the end, and
        // DT_NOCLIP lets it draw past the cell rectangle.
        DrawText(dc, row.texts[i].c_str(), row.texts[i].Length(), &cell,
                 DT_END_ELLIPSIS | DT_NOCLIP | DT_VCENTER | DT_SINGLELINE);
    }
}

// --- the menu ------------------------------------------------------------------

void CYolWMUI_FindUserDlg::OnResultContextMenu(POINT screen)
{
    HWND list = ResultList();
    if (list == nullptr)
        return;
    LVHITTESTINFO hit;
    hit.pt = screen;
    // The hit test needs client coordinates, and the screen point is kept for placing the menu.
    ScreenToClient(list, &hit.pt);
    int row = ListView_HitTest(list, &hit);
    if (row >= 0) {
        LVITEM data;
        data.mask = LVIF_PARAM;
        data.iItem = row;
        // The hit item is mapped to its result index. A miss, or an index no longer in m_results,
        // leaves -1, so the menu offers only Clear.
        row = ListView_GetItem(list, &data) && data.lParam >= 0 && data.lParam < m_results.Count()
                  ? static_cast<int>(data.lParam)
                  : -1;
    }
    CYolMenuInfo menu;
    if (row >= 0) {
        for (const TMenuEntry& entry : kRowEntries)
            AddEntry(menu, entry);
        Protocols::Status status = Protocols::Offline;
        Protocols::CProtocolsManager* manager = Manager();
        // Add is offered only when the status query succeeds and the status lies beyond
        // Connecting; any failure leaves the entry out.
        if (manager != nullptr && manager->GetStatus(m_account, status) == 0 && status > Protocols::Connecting) {
            menu.Add(CYolMenuItemInfo(CYolMenuItemInfo::Separator));
            AddEntry(menu, kAddEntry);
        }
    }
    AddEntry(menu, kClearEntry);
    RECT bounds;
    GetWindowRect(Handle(), &bounds);
    // The menu is kept within the dialog's window rectangle, and the chosen command runs with the
    // row found at the time of the click.
    RunResultCommand(m_host.PopupMenu(Handle(), menu, bounds, screen), row);
}

void CYolWMUI_FindUserDlg::RunResultCommand(int command, int row)
{
    // Clear needs no row, so it runs even when the click hit empty space.
    if (command == EClear) {
        ClearResults();
        return;
    }
    // The other commands act on a row that must (still) be there.
    if (row < 0 || row >= m_results.Count())
        return;
    switch (command) {
    case ECopyName:
        // The copied name is the first column's text, the same text RowContact uses to look the
        // contact up.
        SetClipboardText(m_results[row].texts[0].c_str(), m_results[row].texts[0].Length());
        break;
    case ESendMessage:
        SendMessageTo(row);
        break;
    case EDetails:
        m_host.ShowContactDetails(Handle(), RowContact(row));
        break;
    case EAddContact:
        AddToList(row);
        break;
    default:
        break;
    }
}

// A stranger found may have become a contact since the search (it wrote and
// was let through, or was added): its row follows it, so that a chat opened
// from the row is the chat with that contact, and a stranger is never
// listed twice.
unsigned int CYolWMUI_FindUserDlg::RowContact(int row)
{
    CL::CContactList* list = ContactList();
    SearchedString& found = m_results[row];
    // Only a non-empty first column is looked up. A non-zero answer replaces the cached id, and 0
    // keeps the id the row already had; callers have already checked that the row is in range.
    if (list != nullptr && !found.texts[0].IsEmpty())
        if (const unsigned int now = list->FindOrAddTempContact(m_account, found.texts[0]))
            found.contactId = now;
    return found.contactId;
}

void CYolWMUI_FindUserDlg::SendMessageTo(int row)
{
    CL::CContactList* list = ContactList();
    Protocols::CProtocolsManager* manager = Manager();
    unsigned int contact = RowContact(row);
    // Only a temporary contact is turned into a real one. Without a list or a manager, the chat
    // opens with whatever contact RowContact gave.
    if (list != nullptr && manager != nullptr && list->IsTempContact(contact)) {
        // A stranger found by the search becomes a contact of the account
        // before a chat can be opened with it.
        const unsigned int added = list->AddContact(m_account, 0);
        // An answer of 0 leaves the row unchanged, and the chat then opens with the temporary
        // contact.
        if (added != 0) {
            // The login and alias are copied from the temporary contact to the new one, and a key
            // the temporary contact lacks is skipped.
            for (const CYolString* key : {&kLoginKey, &kAliasKey}) {
                CYolString value;
                if (list->GetItemString(contact, *key, value))
                    list->SetItemString(added, *key, value);
            }
            // The new contact's status is fetched and announced to the list before SendContact80
            // is called for it.
            Protocols::ContactStatusInfo status;
            manager->GetContactStatus(m_account, added, &status);
            list->NotifyContactAdded(added, status);
            manager->SendContact80(m_account, added);
            // The row now records the new contact, and the chat below opens with it.
            m_results[row].contactId = added;
            contact = added;
        }
    }
    m_host.OpenChat(contact);
}

void CYolWMUI_FindUserDlg::AddToList(int row)
{
    CL::CContactList* list = ContactList();
    Protocols::CProtocolsManager* manager = Manager();
    if (list == nullptr || manager == nullptr)
        return;
    CYolArray<unsigned int> groups;
    list->GetGroupIds(m_account, groups);
    // With no group on the account the add dialog would have nothing to offer, so the user gets a
    // warning instead.
    if (groups.Count() == 0) {
        m_host.ShowWarning(DialogString(kCreateGroupFirstString));
        return;
    }
    const unsigned int contact = RowContact(row);
    CYolString login, name;
    // These reads prefill the dialog, and a string the contact lacks simply leaves that field
    // empty.
    list->GetItemString(contact, kLoginKey, login);
    list->GetItemString(contact, kAliasKey, name);
    unsigned int group = 0;
    // Stops if the user cancels or clears the login; the login and name sent are the ones the user
    // leaves in the dialog.
    if (!m_host.AskAddContact(Handle(), m_account, groups, group, login, name) || login.IsEmpty())
        return;
    // Only the AlreadyListed answer gets a message; every other answer passes silently.
    if (manager->AddContact(m_account, group, login, name) == Protocols::AddContactAnswer::AlreadyListed)
        m_host.ShowWarning(DialogString(kAlreadyListedString));
}

} // namespace UI
