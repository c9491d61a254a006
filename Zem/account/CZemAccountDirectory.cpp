// The account's details and search slots and what the directory asks of it.

#include "CZemAccount.h"

#include "CYolClock.h"
#include "CYolTime.h"
#include "ZemPlugin.h"
#include "ZemStrings.h"
#include "ZemStatuses.h"

// A details request goes out only while signed in. When signed out nothing is sent, no
// ContactDetailsReady follows, and the result is 0 either way.
int CZemAccount::RequestContactInfo(unsigned int contact) {
    if (status.SignedIn())
        directory.RequestDetails(contact);
    return 0;
}

int CZemAccount::StartSearch(int page) {
    // When signed out the search ends at once with a null result, so whoever waits still gets a
    // SearchResult event.
    if (status.SignedIn())
        directory.StartSearch(page);
    else
        SearchResult(nullptr);
    return 0;
}

void CZemAccount::ContactDetailsReady(unsigned int item) {
    SendAccountEvent(Protocols::AccountEvent::ContactDetailsReady, NewUIntEventArg(item));
}

// A null user is sent as a null event argument, which marks a search with no user.
void CZemAccount::SearchResult(const Protocols::UserInfo* user) {
    SendAccountEvent(Protocols::AccountEvent::SearchResult, user != nullptr ? NewUserInfoEventArg(*user) : nullptr);
}

// A failure is reported as a search result whose only set field is the failure text.
void CZemAccount::SearchFailed() {
    Protocols::UserInfo end;
    end.failure = ZemPlugin::UiString(ZemStrSearchFailed);
    SearchResult(&end);
}

// The wire status and uri are mapped to the plug-in's status first. FindStatus's result is
// ignored, so a status it cannot find gives the icon of a default StatusInfo.
CYolArray<unsigned int> CZemAccount::DirectoryStatusIcon(uint32_t wire, const CYolString& uri) {
    Protocols::StatusInfo info;
    ZemPlugin::FindStatus(WireToStatus(wire, uri), info);
    return info.icon;
}

ZemDate CZemAccount::Today() {
    // The clock's value is cut to unsigned int before being made local, so the date is the local
    // calendar day.
    CYolTime now(static_cast<unsigned int>(CYolClock::Current().Now()));
    now.ToLocal();
    return ZemDate{now.Year(), now.Month(), now.Day()};
}
