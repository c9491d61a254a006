// What the XMPP account adds to the shared transfer slots: the bytestream
// proxy it offers, and the bytestream sockets' send results.

#include "CJabberAccount.h"

CYolString CJabberAccount::BytestreamProxy() {
    return settings.fileTransferProxyEnabled ? settings.fileTransferProxy : CYolString();
}

int CJabberAccount::OnSocketSendError(Sockets::CYolSocket* socket, int code) {
    // In-band streams go at the pace of their blocks' answers, not of our
    // own writes: only the bytestream sockets care for a send result.
    transferSlots.SendResult(socket, code);
    return 0;
}
