/*
 * Keeps the account's transfers as a list of owned CZemTransfer objects and routes everything that
 * concerns one of them to it: user commands find a transfer by contact and file name, session
 * packets by session id and peer, socket events by socket. Each call into a transfer returns a
 * TransferStep, and Apply ends the transfer when that step is Failed or Over. Fail closes the
 * socket, discards the partial file, reports, then erases the entry, which destroys the transfer,
 * so no pointer to it may be used afterwards. An outgoing transfer starts with SendFile's offer
 * and connects on OnAnswer's status 4 or through a proxy; an incoming one waits from OnOffer until
 * AcceptFile.
 */
#include "ZemFileTransfer.h"

#include <algorithm>
#include <climits>

// ---- the list ----

CZemTransfer* ZemFileTransfer::FindBySession(uint32_t sessionId, const CYolString& from) {
    for (const auto& transfer : transfers)
        if (transfer->sessionId == sessionId && SameAddress(transfer->peer, from))
            return transfer.get();
    return nullptr;
}

CZemTransfer* ZemFileTransfer::FindByFile(unsigned int contact, const CYolString& name, bool offered) {
    for (const auto& transfer : transfers)
        if (transfer->contact == contact && transfer->FirstFile() != nullptr &&
            (transfer->FirstFile()->name == name || transfer->FirstFile()->Shown() == name) &&
            !(offered && transfer->outgoing))
            return transfer.get();
    return nullptr;
}

CZemTransfer* ZemFileTransfer::FindBySocket(int socket) {
    for (const auto& transfer : transfers)
        if (socket != 0 && transfer->socket == socket)
            return transfer.get();
    return nullptr;
}

uint32_t ZemFileTransfer::NewSessionId() {
    for (;;) {
        // Drawn again until it is nonzero and unused by any transfer in the list.
        const uint32_t id = random();
        if (id != 0 && std::none_of(transfers.begin(), transfers.end(),
                                    [id](const auto& transfer) { return transfer->sessionId == id; }))
            return id;
    }
}

void ZemFileTransfer::Drop(CZemTransfer* transfer) {
    // Erasing the unique_ptr destroys the transfer; a pointer that is not in the list is ignored.
    auto it = std::find_if(transfers.begin(), transfers.end(), [transfer](const auto& t) { return t.get() == transfer; });
    if (it != transfers.end())
        transfers.erase(it);
}

void ZemFileTransfer::Fail(CZemTransfer* transfer, ZemFTState report) {
    transfer->CloseSocket();
    // The partial file goes before anyone hears that the transfer ended.
    transfer->DiscardCurrent();
    transfer->Report(report);
    // Drop destroys the transfer: callers must not touch it after Fail returns.
    Drop(transfer);
}

// Any other step leaves the transfer in the list as it is.
void ZemFileTransfer::Apply(CZemTransfer* transfer, TransferStep step) {
    if (step == TransferStep::Failed)
        Fail(transfer, ZemFTState::Failed);
    else if (step == TransferStep::Over)
        Drop(transfer);
}

void ZemFileTransfer::EndSession() {
    // Fail erases the front entry each time, so the loop ends with the list empty.
    while (!transfers.empty())
        Fail(transfers.front().get(), ZemFTState::Failed);
}

// ---- the user's commands ----

int ZemFileTransfer::SendFile(unsigned int contact, const CYolString& path) {
    // The size must fit the offer's 32-bit total, and a file already under way with this contact
    // by the same name, in either direction, is refused, because transfers are found by contact
    // and file name.
    const ZemContact* entry = contacts.FindByItem(contact);
    const int64_t size = TransferFileSize(path);
    const CYolString name = TransferBaseName(path);
    // The list texts are cut at ";": a name holding one cannot travel.
    if (entry == nullptr || size <= 0 || size > UINT32_MAX || name.IsEmpty() || name.Find(0, CYolString(u";")) >= 0 ||
        FindByFile(contact, name) != nullptr)
        return -1;
    auto transfer = std::make_unique<CZemTransfer>(sink, ports, links);
    transfer->outgoing = true;
    transfer->peer = entry->address;
    transfer->contact = contact;
    transfer->sessionId = NewSessionId();
    transfer->totalSize = static_cast<uint32_t>(size);
    // "a.txt;120;" for a 120-byte a.txt, kept in Windows-1251 and in UTF-16 for the offer's two
    // lists.
    const CYolString list = name + CYolString(u";") + CYolString(static_cast<unsigned int>(size), false) + CYolString(u";");
    transfer->fileListRaw = To1251Bytes(list);
    transfer->fileListWide = ToUtf16Bytes(list);
    // The file is asked for by its Windows-1251 bytes, shown by name and read from path.
    CZemTransfer::File& file = transfer->AddFile(To1251Bytes(name), static_cast<uint32_t>(size));
    file.name = name;
    file.data.fileName = path;
    const std::string body = BuildTransferOffer(transfer->peer, transfer->sessionId, transfer->totalSize,
                                                transfer->fileListRaw, transfer->fileListWide);
    // When the send fails, the transfer was never listed and is destroyed along with its
    // unique_ptr.
    if (!sink.SendPacket(MrimPacketType::FileTransfer, body))
        return -1;
    transfers.push_back(std::move(transfer));
    // Listed from the offer on, while it waits for the peer's answer.
    transfers.back()->Report(ZemFTState::Progress, true);
    return 0;
}

void ZemFileTransfer::AcceptFile(unsigned int contact, const CYolString& fileName, const CYolString& targetPath) {
    CZemTransfer* transfer = FindByFile(contact, fileName, true);
    // A second accept of the same offer does nothing.
    if (transfer == nullptr || transfer->accepted)
        return;
    transfer->accepted = true;
    // Only the folder of the chosen path counts: the files keep their
    // offered names.
    const std::u16string target(targetPath.IsEmpty() ? u"" : targetPath.c_str());
    // "/home/u/x.txt" gives the folder "/home/u"; a path with no slash gives ".".
    const size_t slash = target.find_last_of(u'/');
    transfer->folder = slash == std::u16string::npos ? CYolString(u".")
                                                      : CYolString(target.c_str(), static_cast<int>(slash));
    // The first file is listed under the name it will be saved by.
    if (!transfer->ChooseTarget()) {
        // The reason is set before Fail, which ends the transfer.
        transfer->FailWith(u"no free name in " + transfer->folder);
        return Fail(transfer, ZemFTState::Failed);
    }
    // Listed from here on, where the user can follow it and cancel it while
    // the connection is sought.
    transfer->Report(ZemFTState::Progress, true);
    // The first attempts go straight to the addresses the offer carried.
    Apply(transfer, transfer->ConnectNext(TransferConnState::ConnectingDirect));
}

void ZemFileTransfer::RefuseFile(unsigned int contact, const CYolString& fileName) {
    // Without offered, this also finds the user's own outgoing transfer, so the same command
    // cancels a send.
    CZemTransfer* transfer = FindByFile(contact, fileName);
    if (transfer == nullptr)
        return;
    // The peer hears of it either way, so its side ends as well.
    sink.SendPacket(MrimPacketType::FileTransferAck, BuildTransferAnswer(0, transfer->peer, transfer->sessionId));
    Fail(transfer, ZemFTState::Cancelled);
}

// ---- packets of the session ----

void ZemFileTransfer::OnOffer(const MrimTransferOffer& offer) {
    // A repeated offer with the same session from the same peer is ignored.
    if (FindBySession(offer.sessionId, offer.from) != nullptr)
        return;
    const ZemContact* sender = contacts.FindByAddress(offer.from);
    std::vector<MrimOfferedFile> files = ParseFileList(offer.fileList);
    // An offer nobody will see is declined, so that its sender is not left
    // waiting for an answer that never comes.
    if (sender == nullptr || files.empty()) {
        sink.SendPacket(MrimPacketType::FileTransferAck, BuildTransferAnswer(0, offer.from, offer.sessionId));
        return;
    }
    auto transfer = std::make_unique<CZemTransfer>(sink, ports, links);
    // The peer is taken from the contact entry, and later packets are matched against that
    // address.
    transfer->peer = sender->address;
    transfer->contact = sender->clItemId;
    transfer->sessionId = offer.sessionId;
    transfer->totalSize = offer.totalSize;
    transfer->fileListRaw = offer.fileList;
    transfer->fileListWide = offer.wideList;
    transfer->addresses = ParseAddressList(offer.addresses);
    for (MrimOfferedFile& file : files)
        transfer->AddFile(std::move(file.name), file.size);
    // The program knows a transfer by its peer and file name: the peer that
    // offers a file again has given up the one it offered before, which
    // makes way, however far it got, rather than answer for the new one.
    if (CZemTransfer* earlier = FindByFile(sender->clItemId, transfer->FirstFile()->name, true))
        Fail(earlier, ZemFTState::Cancelled);
    transfer->Report(ZemFTState::Offered);
    // The new transfer joins the list only after the search for an earlier one, so that search
    // cannot find the new one itself.
    transfers.push_back(std::move(transfer));
}

void ZemFileTransfer::OnAnswer(const MrimTransferAnswer& answer) {
    CZemTransfer* transfer = FindBySession(answer.sessionId, answer.from);
    if (transfer == nullptr)
        return;
    // 0, 2 and 3 end the transfer as cancelled; 4 brings the peer's addresses to try; any other
    // status is ignored.
    switch (answer.status) {
    case 0:
    case 2:
    case 3: Fail(transfer, ZemFTState::Cancelled); break;
    case 4:
        // Only while Idle: a second status 4 after a connection is already being sought is
        // ignored.
        if (transfer->connState != TransferConnState::Idle)
            break;
        transfer->addresses = ParseAddressList(answer.addresses);
        // The addresses are replaced and tried from the first one.
        transfer->nextAddress = 0;
        Apply(transfer, transfer->ConnectNext(TransferConnState::ConnectingDirect));
        break;
    default: break;
    }
}

void ZemFileTransfer::ToProxy(CZemTransfer& transfer, const MrimProxyAnswer& answer) {
    // The proxy's addresses replace the peer's, and its id is kept on the transfer.
    transfer.proxyId = answer.proxyId;
    transfer.addresses = ParseAddressList(answer.addresses);
    transfer.nextAddress = 0;
    Apply(&transfer, transfer.ConnectNext(TransferConnState::ConnectingProxy));
}

void ZemFileTransfer::OnProxy(const MrimProxyAnswer& answer) {
    CZemTransfer* transfer = FindBySession(answer.sessionId, answer.from);
    // The peer asks to meet on a proxy: this is acted on only with its id and addresses (data type
    // 2) and only before any connection is sought.
    if (transfer == nullptr || answer.dataType != 2 || transfer->connState != TransferConnState::Idle)
        return;
    // The acknowledgement goes out before connecting, with status 1 and the proxy's addresses and
    // id sent back.
    sink.SendPacket(MrimPacketType::ProxyAck, BuildProxyAck(transfer->peer, transfer->sessionId, transfer->fileListRaw,
                                                            answer.addresses, answer.proxyId));
    ToProxy(*transfer, answer);
}

void ZemFileTransfer::OnProxyAck(const MrimProxyAnswer& answer) {
    CZemTransfer* transfer = FindBySession(answer.sessionId, answer.from);
    if (transfer == nullptr || transfer->connState != TransferConnState::Idle)
        return;
    // Our proxy request was answered: status 1 with data type 2 goes on to the proxy, and anything
    // else ends the transfer.
    if (answer.status == 1 && answer.dataType == 2) {
        ToProxy(*transfer, answer);
    } else {
        transfer->FailWith(CYolString(u"the peer refused to meet on a transfer proxy"));
        Fail(transfer, ZemFTState::Failed);
    }
}

// ---- the transfer connections ----

void ZemFileTransfer::OnSocketConnected(int socket, int code) {
    // Sockets that belong to no transfer are ignored, here and in the three handlers below.
    if (CZemTransfer* transfer = FindBySocket(socket))
        Apply(transfer, transfer->OnConnected(code));
}

void ZemFileTransfer::OnSocketData(int socket, const uint8_t* data, size_t size) {
    if (CZemTransfer* transfer = FindBySocket(socket))
        Apply(transfer, transfer->OnData(std::string_view(reinterpret_cast<const char*>(data), size)));
}

void ZemFileTransfer::OnSocketSendResult(int socket, int result) {
    if (CZemTransfer* transfer = FindBySocket(socket))
        Apply(transfer, transfer->OnSendResult(result));
}

void ZemFileTransfer::OnSocketClosed(int socket, int code) {
    if (CZemTransfer* transfer = FindBySocket(socket))
        Apply(transfer, transfer->OnClosed(code));
}
