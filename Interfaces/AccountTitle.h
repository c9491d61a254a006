#pragma once
// The account as the user knows it among several: its network's name and
// its login ("XMPP(Jabber) alice@example.org").

#include "CProtocolsManager.h"

namespace Protocols {

// Empty while the account has no login.
inline CYolString AccountTitle(CProtocolsManager& manager, unsigned int account) {
    CYolString login;
    manager.GetAccountLogin(login, account, false);
    if (login.IsEmpty())
        return login;
    ProtocolRecord record;
    manager.GetAccountProtocolInfo(record, account);
    CYolString title = record.displayName;
    if (!title.IsEmpty())
        title += u" ";
    title += login;
    return title;
}

}  // namespace Protocols
