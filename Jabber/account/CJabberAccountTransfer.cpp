// What the XMPP account adds to the shared transfer slots: the bytestream
// proxy it offers, and the pacing of in-band streams by its own
// connection's send results.

#include "CJabberAccount.h"

CYolString CJabberAccount::BytestreamProxy() {
    return settings.fileTransferProxyEnabled ? settings.fileTransferProxy : CYolString();
}

int CJabberAccount::OnSocketSendError(Sockets::CYolSocket* socket, int code) {
    if (transferSlots.SendResult(socket, code))
        return 0;
    // Each send on the account's own connection lets one in-band chunk go.
    if (connection.Owns(socket))
        transfers.OnSendResult(code);
    return 0;
}
