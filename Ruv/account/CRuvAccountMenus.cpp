// The account's menus: built by RuvMenus from what the account knows, and
// the choices they post carried out here on the account's queue thread.

#include "CRuvAccount.h"

#include "RuvPlugin.h"

// Builds the account, contact and quick menus through the menus helper, keyed by the client id,
// and carries out the choices those menus post back. Posted events arrive at OnOtherEvent. There,
// details events are tried first, then a menu choice, then an authorization request with its
// reason; the last two need both arguments. The two Menu methods pass the menus' actions on to the
// account's own authorization and privacy-list calls.
int CRuvAccount::GetAccountMenu(unsigned int kind, CYolMenuInfo* menu) {
    if (menu != nullptr)
        menus.AccountMenu(GetClientId(), kind, *menu);
    return 0;
}

int CRuvAccount::GetContactMenu(unsigned int contact, CYolMenuInfo* menu) {
    if (menu != nullptr)
        menus.ContactMenu(GetClientId(), contact, *menu);
    return 0;
}

int CRuvAccount::GetContactQuickMenu(unsigned int contact, CYolMenuInfo* menu) {
    if (menu != nullptr)
        menus.QuickMenu(GetClientId(), contact, *menu);
    return 0;
}

int CRuvAccount::OnOtherEvent(const YOL_GUID& channel, int event, Services::CEventArg* first,
                              Services::CEventArg* second) {
    // Only events on the protocol channel are acted on. Any other event, or a menu event with a
    // missing argument, is ignored, and the answer is 0 either way.
    if (channel == RuvProtocolGuid && OnDetailsEvent(event, first))
        return 0;
    if (channel == RuvProtocolGuid && event == RuvMenus::kMenuEvent && first != nullptr && second != nullptr)
        menus.Choose(static_cast<Services::CEventArg_Data<unsigned int>*>(first)->data,
                     static_cast<Services::CEventArg_Data<unsigned int>*>(second)->data);
    else if (channel == RuvProtocolGuid && event == RuvMenus::kAuthReasonEvent && first != nullptr && second != nullptr)
        menus.RequestAuthorization(static_cast<Services::CEventArg_Data<unsigned int>*>(first)->data,
                                   static_cast<Services::CEventArg_Data<CYolString>*>(second)->data);
    return 0;
}

void CRuvAccount::MenuRequestAuthorization(unsigned int contact, const CYolString& reason) {
    RequestAuthorization(contact, reason);
}

void CRuvAccount::MenuChangePrivacyList(unsigned int contact, RuvPrivacyList list, bool add) {
    // The list enum's value is passed on as the 16-bit list type that both privacy-list calls
    // take.
    const auto type = static_cast<uint16_t>(list);
    if (add)
        AddToPrivacyList(contact, type);
    else
        RemoveFromPrivacyList(contact, type);
}
