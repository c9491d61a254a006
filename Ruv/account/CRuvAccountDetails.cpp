// The account's details and search: the commands, the pages' posted
// requests and the meta service's frames.

#include "CProtocolsManager.h"
#include "CRuvAccount.h"

// Routes the account's details and search commands. Contact info and the start of a search go
// straight to the details and meta helpers. A search request and an own-details save or request
// are instead posted to the account's own queue as events on the protocol channel, and are carried
// out when OnDetailsEvent receives them.
Protocols::CProtocolsManager* CRuvAccount::ProtocolsManagerService() const {
    return servicesManager
               ? static_cast<Protocols::CProtocolsManager*>(servicesManager->GetService(ProtocolsManagerGuid))
               : nullptr;
}

int CRuvAccount::RequestContactInfo(unsigned int contact) {
    details.RequestContactInfo(contact);
    return 0;
}

int CRuvAccount::StartSearch(int page) {
    meta.StartSearch(page);
    return 0;
}

void CRuvAccount::PostSearchRequest(const TSearchRequest& request) {
    PostToSelf(RuvProtocolGuid, kSearchRequestEvent, new Services::CEventArg_Data<TSearchRequest>(request));
}

void CRuvAccount::PostOwnDetailsSave(const CTLVCol& changes) {
    PostToSelf(RuvProtocolGuid, kSaveOwnDetailsEvent, new Services::CEventArg_Data<CTLVCol>(changes));
}

void CRuvAccount::PostOwnDetailsRequest() { PostToSelf(RuvProtocolGuid, kRequestOwnDetailsEvent); }

// Answers true when the event is one of its three, so OnOtherEvent stops there. A save or search
// event whose argument is missing still counts as handled and is simply dropped.
bool CRuvAccount::OnDetailsEvent(int event, Services::CEventArg* first) {
    switch (event) {
    case kSearchRequestEvent:
        if (first != nullptr)
            meta.SearchRequest() = static_cast<Services::CEventArg_Data<TSearchRequest>*>(first)->data;
        return true;
    case kSaveOwnDetailsEvent:
        if (first != nullptr)
            details.SaveOwnInfo(static_cast<Services::CEventArg_Data<CTLVCol>*>(first)->data);
        return true;
    case kRequestOwnDetailsEvent:
        details.RequestOwnInfo();
        return true;
    default:
        return false;
    }
}

