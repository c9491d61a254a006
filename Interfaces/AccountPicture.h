#pragma once
// The picture that stands for an account where the program shows the
// account itself (its heading in the list by account, its row on the
// Accounts page): the picture of its status, as its status cell shows it,
// so that it never shows a status the account is not in. The network's own
// picture stands in while the account gives none.

#include "CProtocolsManager.h"

namespace Protocols {

// Asks the account, and waits for its answers.
inline CYolArray<unsigned int> AccountPicture(CProtocolsManager& manager, unsigned int account) {
    Status status = Offline;
    StatusInfo info;
    manager.GetStatus(account, status);
    // The plug-ins' answers differ (Zem's is 1 for a status it knows): the
    // record says whether it was filled.
    manager.GetStatusInfo(account, status, info);
    if (info.icon.Count() > 0)
        return info.icon;
    ProtocolRecord record;
    manager.GetAccountProtocolInfo(record, account);
    CYolArray<unsigned int> network;
    if (record.imageId >= 0)
        network.Add(static_cast<unsigned int>(record.imageId));
    return network;
}

}  // namespace Protocols
