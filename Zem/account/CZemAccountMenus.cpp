// The account's menu slots and what its menus ask of it.

#include "CZemAccount.h"

#include "ZemPlugin.h"

// Kind 1 gets the mailbox menu and every other kind gets the status menu. A null menu fills
// nothing and still returns 0.
int CZemAccount::GetAccountMenu(unsigned int kind, CYolMenuInfo* menu) {
    if (menu == nullptr)
        return 0;
    if (kind == 1)
        menus.MailMenu(GetClientId(), *menu);
    else
        menus.StatusMenu(GetClientId(), *menu);
    return 0;
}

int CZemAccount::GetContactMenu(unsigned int contact, CYolMenuInfo* menu) {
    if (menu != nullptr)
        menus.ContactMenu(GetClientId(), contact, *menu);
    return 0;
}

int CZemAccount::GetContactQuickMenu(unsigned int contact, CYolMenuInfo* menu) {
    if (menu != nullptr)
        menus.QuickMenu(GetClientId(), contact, *menu);
    return 0;
}

bool CZemAccount::MenuAuthorizationPending(unsigned int contact) const {
    const ZemContact* known = contactList.FindByItem(contact);
    // An item that is not in the list counts as not pending, so the menu offers no request for it.
    return known != nullptr && (known->serverFlags & ZemFlags::kAuthPending) != 0;
}

void CZemAccount::MenuRequestAuthorization(unsigned int contact, const CYolString& reason) {
    messages.SendAuthorizationRequest(contact, reason);
}

void CZemAccount::MenuChangeList(unsigned int contact, uint32_t mask, bool set) {
    // One fresh sequence number serves both as the packet's reserved field and as the number the
    // list keeps for the change. An empty body from SetListFlag sends nothing.
    const uint32_t number = NextSequence();
    SendListChange(MrimPacketType::ModifyContact, number, contactList.SetListFlag(number, contact, mask, set));
}
