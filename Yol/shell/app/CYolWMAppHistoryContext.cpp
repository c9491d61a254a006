/*
 * Answers the history store's questions by passing them to the contact-list model and the
 * protocols manager, which ModelOf and ManagerOf look up again on each call. When a lookup yields
 * null, the answer falls back to 0, false, an empty string or an untouched array. Preference
 * answers come only from the two atomic copies that FollowPreferences takes, never from prefs
 * directly.
 */
#include "CYolWMAppHistoryContext.h"

#include "AppServices.h"
#include "TYolWMPrefs.h"

namespace UI {

unsigned int CYolWMAppHistoryContext::GetItemAccount(unsigned int id) {
    CL::CContactList* model = ModelOf(services);
    return model != nullptr ? model->GetItemAccount(id) : 0;
}

bool CYolWMAppHistoryContext::GetItemString(unsigned int id, const CYolString& name, CYolString& out) {
    CL::CContactList* model = ModelOf(services);
    return model != nullptr && model->GetItemString(id, name, out);
}

unsigned int CYolWMAppHistoryContext::GetParentId(unsigned int id) {
    CL::CContactList* model = ModelOf(services);
    return model != nullptr ? model->GetParentId(id) : 0;
}

void CYolWMAppHistoryContext::GetMetaSubContacts(unsigned int metaContactId, CYolArray<unsigned int>& out) {
    if (CL::CContactList* model = ModelOf(services))
        model->GetMetaSubContacts(metaContactId, out);
}

CYolString CYolWMAppHistoryContext::GetAccountProtocolName(unsigned int accountId) {
    Protocols::ProtocolRecord record;
    if (Protocols::CProtocolsManager* manager = ManagerOf(services))
        manager->GetAccountProtocolInfo(record, accountId);
    // With no manager, the record stays as it was constructed, and its name is returned unchanged.
    return record.name;
}

CYolString CYolWMAppHistoryContext::GetAccountLogin(unsigned int accountId) {
    CYolString login;
    if (Protocols::CProtocolsManager* manager = ManagerOf(services))
        manager->GetAccountLogin(login, accountId, false);
    return login;
}

void CYolWMAppHistoryContext::FollowPreferences() {
    saveHistory = prefs.HistSaveHist;
    saveNotInList = prefs.HistSaveNotInList;
}

// Only the two names copied by FollowPreferences are known. An unknown name and a setting that is
// off both answer 0, so a caller cannot tell them apart.
unsigned char CYolWMAppHistoryContext::GetPreferenceByte(const CYolString& name) {
    if (name == CYolString(u"HistSaveHist"))
        return saveHistory ? 1 : 0;
    if (name == CYolString(u"HistSaveNotInList"))
        return saveNotInList ? 1 : 0;
    return 0;
}

CYolString CYolWMAppHistoryContext::GetOwnName() {
    return messageWindows != nullptr ? messageWindows->GetOwnName(0) : CYolString();
}

// The contact id is ignored: only the file name reaches the teller, and with no teller set the
// report is dropped.
void CYolWMAppHistoryContext::TellDamagedHistory(unsigned int, const CYolString& keptIn) {
    if (tell)
        tell(keptIn);
}

void CYolWMAppHistoryContext::TellNotKept(const CYolString& folder, int error) {
    if (tellNotKept)
        tellNotKept(folder, error);
}

}  // namespace UI
