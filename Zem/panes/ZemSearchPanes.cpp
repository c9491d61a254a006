/*
 * Search pages copy their controls into the shared criteria when a search starts and post the
 * whole copy to the account. Filling sets labels and, on the global page, default ages and the
 * gender and country lists.
 */
#include "ZemSearchPanes.h"

#include "CZemAccount.h"
#include "Controls/ControlCombo.h"
#include "WindowSystem/MessageQueue.h"
#include "WindowSystem/Window.h"
#include "ZemPlugin.h"
#include "ZemPaneTemplates.h"
#include "ZemStrings.h"

namespace {

// The most characters read from any text field.
constexpr int kFieldChars = 256;
// Upper bound for both ages, checked by ReadNumber on save.
constexpr unsigned int kOldestAge = 120;
constexpr int kAgeMessage = 220;

// Input ids of the global page; they match that template's fields, where kAgeTo is the "from"
// edit's id plus two.
enum GlobalControl : int {
    kNickname = 1112, kFirstName = 1114, kLastName = 1116, kGender = 1118,
    kAgeFrom = 1120, kAgeTo = 1122, kCountry = 1124, kOnlineOnly = 1131,
};

constexpr CAccountSetsPan::TLabel kEmailLabels[] = {{1108, 54}};
constexpr CAccountSetsPan::TLabel kGlobalLabels[] = {{1111, 43}, {1113, 44}, {1115, 45}, {1117, 46},
                                                     {1119, 55}, {1123, 48}, {1132, 56}};

}  // namespace

void PostSearchQuery(CAccountSetsPan& pane, const ZemSearchQuery& query) {
    if (Protocols::CAccount* account = pane.Account())
        account->PostToSelf(ZemProtocolGuid, CZemAccount::kSearchQueryEvent,
                            new Services::CEventArg_Data<ZemSearchQuery>(query));
}

CZemSearchEmailPan::CZemSearchEmailPan(CZemAccount* account, std::shared_ptr<ZemSearchQuery> query)
    : CZemPan(account, 52, kZemSearchEmailTemplate), query(std::move(query)) {}

int CZemSearchEmailPan::DoDataExchange(int save) {
    if (save == 0) {
        SetLabels(kEmailLabels, std::size(kEmailLabels));
        return 1;
    }
    // Only the email is taken from this page; the other criteria stay as the shared copy holds
    // them.
    query->email = GetItemText(1109, kFieldChars);
    PostSearchQuery(*this, *query);
    return 1;
}

CZemSearchGlobalPan::CZemSearchGlobalPan(CZemAccount* account, std::shared_ptr<ZemSearchQuery> query)
    : CZemPan(account, 53, kZemSearchGlobalTemplate), query(std::move(query)) {}

// A list that already has entries is left alone, so filling the page again neither duplicates
// entries nor loses the user's choice.
void CZemSearchGlobalPan::FillList(int control, const std::map<unsigned int, unsigned int>& map) {
    HWND list = GetDlgItem(control);
    if (SendMessage(list, CB_GETCOUNT, 0, 0) > 0)
        return;
    // The first, empty entry carries 0, meaning no criterion; each following entry carries its
    // directory id.
    const LRESULT none = SendMessage(list, CB_INSERTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u""));
    SendMessage(list, CB_SETITEMDATA, static_cast<WPARAM>(none), 0);
    for (const auto& [id, stringId] : map) {
        const int at = AddComboString(control, static_cast<int>(stringId));
        SendMessage(list, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(id));
    }
    SendMessage(list, CB_SETCURSEL, 0, 0);
}

int CZemSearchGlobalPan::SelectedValue(int control) {
    HWND list = GetDlgItem(control);
    const LRESULT at = SendMessage(list, CB_GETCURSEL, 0, 0);
    // With no selection (a negative index), the result is 0, the same as the empty entry.
    return at < 0 ? 0 : static_cast<int>(SendMessage(list, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
}

int CZemSearchGlobalPan::DoDataExchange(int save) {
    if (save == 0) {
        SetLabels(kGlobalLabels, std::size(kGlobalLabels));
        // The static between the two age edits.
        SetItemText(1121, CYolString(u"-"));
        SetItemText(kAgeFrom, CYolString(u"0"));
        SetItemText(kAgeTo, CYolString(u"0"));
        FillList(kGender, ZemIdMaps::Shared().gender);
        FillList(kCountry, ZemIdMaps::Shared().country);
        return 1;
    }
    unsigned int from = 0;
    unsigned int to = 0;
    // An age outside 0 to 120 fails the save: nothing changes in the query and nothing is posted.
    if (!ReadNumber(kAgeFrom, 0, kOldestAge, PaneString(kAgeMessage), from) ||
        !ReadNumber(kAgeTo, 0, kOldestAge, PaneString(kAgeMessage), to))
        return 0;
    query->nickname = GetItemText(kNickname, kFieldChars);
    query->firstName = GetItemText(kFirstName, kFieldChars);
    query->lastName = GetItemText(kLastName, kFieldChars);
    query->ageFrom = static_cast<int>(from);
    query->ageTo = static_cast<int>(to);
    // Stored as 1 or 0 rather than as a bool.
    query->onlineOnly = IsChecked(kOnlineOnly) ? 1 : 0;
    query->gender = SelectedValue(kGender);
    query->countryId = SelectedValue(kCountry);
    PostSearchQuery(*this, *query);
    return 1;
}
