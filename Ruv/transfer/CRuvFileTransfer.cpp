/*
 * Drives one file transfer through a rendezvous proxy: joining the peer's proxy session or making
 * our own, a proxy handshake, then OFT2 headers and the raw file data. Link-layer callbacks
 * (OnConnected, OnData, OnSendResult, OnClosed) move `state` forward. Each returns a step that
 * tells the caller whether the transfer goes on, is over or has failed, and Fail stores the text
 * that the failed report carries. Flag bits set and tested across the methods (kJoinPeer,
 * kSending, kFinished, kConnectAsked) choose the path. NotJoined falls back from the peer's
 * session to our own once, guarded by madeSession.
 */
#include "CRuvFileTransfer.h"

#include "RuvTransferWire.h"

#include <utility>
#include <string>

using namespace RuvTransferWire;

CYolString DottedAddress(uint32_t address) {
    const std::string text = std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
                             std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
    return CYolString::FromUtf8(text);
}

CRuvFileTransfer::CRuvFileTransfer(RuvPacketSink& sink, MRuvTransferPorts& ports, MTransferLinks& links,
                                   const CYolString& screenName, unsigned int contactId, RuvCookie cookie,
                                   const CYolString& path, uint32_t size)
    : screenName(screenName), contactId(contactId), cookie(cookie), fileName(TransferBaseName(path)), sink(sink),
      ports(ports), links(links) {
    // The full path is used for reports and the file itself; the base name in fileName goes into
    // the headers.
    file.fileName = path;
    file.totalSize = size;
}

void CRuvFileTransfer::Report(RuvFTState reported, bool activate) {
    Protocols::FTProgress progress;
    progress.contactId = contactId;
    progress.fileName = file.fileName;
    progress.state = static_cast<unsigned int>(reported);
    progress.activate = activate ? 1 : 0;
    progress.outgoing = Has(kSending) ? 1 : 0;
    progress.totalSize = TotalSize();
    progress.doneSize = DoneSize();
    // Only a failed report carries the failure text.
    if (reported == RuvFTState::Failed)
        progress.text = failure;
    links.ReportProgress(progress);
}

void CRuvFileTransfer::Disconnect() {
    // A socket of 0 means no connection; the inbox is cleared so that bytes from an old connection
    // are never framed as the new one's.
    if (socket != 0)
        links.CloseTransfer(socket);
    socket = 0;
    inbox.clear();
}

RuvTransferStep CRuvFileTransfer::Connect() {
    // Drops any earlier connection, because NotJoined also calls Connect.
    Disconnect();
    Set(kConnectAsked);
    // Idle marks a connect to the peer's session, so OnConnected builds a join request;
    // ConnectingProxy makes it build a create request instead.
    if (Has(kJoinPeer)) {
        state = Idle;
        socket = links.ConnectTransfer(DottedAddress(address), port);
    } else {
        state = ConnectingProxy;
        // Set before the connect, so any later failure on this session ends in Fail rather than
        // another retry.
        madeSession = true;
        socket = links.ConnectTransfer(ports.ProxyHost(), ports.ProxyPort());
    }
    // A failed open goes through NotJoined, so a failed join still tries a session of our own.
    return socket != 0 ? RuvTransferStep::Going : NotJoined(CYolString(u"the connection could not be opened"));
}

RuvTransferStep CRuvFileTransfer::Fail(const CYolString& why) {
    failure = why;
    return RuvTransferStep::Failed;
}

RuvTransferStep CRuvFileTransfer::NotJoined(const CYolString& why) {
    // Our own proxy session is the last resort: no other would ever move
    // the transfer on.
    if (!Has(kJoinPeer) || madeSession)
        return Fail(why);
    // The peer's session refused us, hung up or kept silent: we make one
    // of our own and tell the peer where it waits.
    Clear(kJoinPeer);
    // With kJoinPeer cleared, Connect takes the own-session branch and sets madeSession, so this
    // retry happens at most once.
    return Connect();
}

RuvTransferStep CRuvFileTransfer::OnConnected(int code) {
    // A connect result that arrives after the handshake has started is ignored.
    if (state != Idle && state != ConnectingProxy)
        return RuvTransferStep::Going;
    // The transfer slots tell where the connect failed and why.
    if (code != 0)
        return NotJoined(CYolString());
    // Idle means we reached the peer's session and join it with its port and our cookie; otherwise
    // we ask the proxy to create one.
    const std::string request = state == Idle ? BuildProxyJoin(ports.OwnScreenName(), port, cookie)
                                              : BuildProxyCreate(ports.OwnScreenName(), cookie);
    state = ProxyHandshake;
    return Send(request) ? RuvTransferStep::Going : Fail(TransferReason::kSendFailed);
}

RuvTransferStep CRuvFileTransfer::OnData(std::string_view bytes) {
    inbox.append(bytes);
    // Each packet may change the state: the rest of the read is framed as
    // the new state reads it.
    for (;;) {
        switch (state) {
        case ProxyHandshake: {
            // A size of 0 means the length cannot be read yet; the partial packet stays in the
            // inbox for the next read.
            const size_t size = ProxyPacketSize(inbox);
            if (size == 0 || inbox.size() < size)
                return RuvTransferStep::Going;
            const std::string packet = inbox.substr(0, size);
            inbox.erase(0, size);
            if (RuvTransferStep step = OnProxyPacket(packet); step != RuvTransferStep::Going)
                return step;
            // The loop runs again, so any bytes left over are read in whatever state the packet
            // set.
            break;
        }
        case Headers: {
            const size_t size = Oft2HeaderSize(inbox);
            // Once six bytes are in, a declared size below the minimum header marks a broken peer
            // rather than a short read.
            if (inbox.size() >= 6 && size < kOft2MinSize)
                return Fail(TransferReason::kBrokenHandshake);
            if (size == 0 || inbox.size() < size)
                return RuvTransferStep::Going;
            const std::string header = inbox.substr(0, size);
            inbox.erase(0, size);
            if (RuvTransferStep step = OnHeader(header); step != RuvTransferStep::Going)
                return step;
            break;
        }
        case ReceivingData: {
            if (inbox.empty())
                return RuvTransferStep::Going;
            // Everything buffered is file data and is written at once; the method returns right
            // after, whether or not the file is whole.
            const std::string data = std::exchange(inbox, {});
            return WriteReceived(data);
        }
        // SendingData also lands here; bytes that arrive then stay in the inbox and are framed as
        // headers in a later read, after SendNextChunk switches to Headers.
        default:
            // Nothing is read in this state; a peer that keeps talking is
            // cut off before it fills the memory.
            return inbox.size() > kMaxIdleBytes ? Fail(TransferReason::kBrokenHandshake) : RuvTransferStep::Going;
        }
    }
}

RuvTransferStep CRuvFileTransfer::OnProxyPacket(std::string_view bytes) {
    const std::optional<ProxyPacket> packet = ReadProxyPacket(bytes);
    if (!packet)
        return Fail(TransferReason::kBrokenHandshake);
    switch (packet->command) {
    case ProxyReady:
        state = Headers;
        links.HandshakeDone(socket);
        // The receiver waits for the sender's prompt header.
        if (!Has(kSending))
            return RuvTransferStep::Going;
        sink.Send(CRendezvousReplyPacket(sink.NextSequence(), cookie, screenName, 2));
        return SendHeader(Oft2Prompt) ? RuvTransferStep::Going : Fail(TransferReason::kSendFailed);
    case ProxyAcknowledge:
        // The acknowledge says where our new session waits; Target() reports it to the peer
        // through the server, with the sender and the receiver using different redirect packets.
        address = packet->address;
        port = packet->port;
        // The peer joins the session we now have.
        if (Has(kSending))
            sink.Send(CProxyRedirectPacket(sink.NextSequence(), Target()));
        else
            sink.Send(CDirectRedirectPacket(sink.NextSequence(), Target()));
        return RuvTransferStep::Going;
    case ProxyError: return NotJoined(CYolString(u"the rendezvous proxy refused the session"));
    // Other proxy commands are ignored.
    default: return RuvTransferStep::Going;
    }
}

bool CRuvFileTransfer::SendHeader(uint16_t type) {
    const std::string header = BuildOft2Header(type, cookie, TotalSize(), DoneSize(), fileName);
    // A header that cannot be built counts as a failed send.
    return !header.empty() && Send(header);
}

RuvTransferStep CRuvFileTransfer::OnHeader(std::string_view bytes) {
    const std::optional<Oft2Header> header = ReadOft2Header(bytes);
    // Both halves of the header's cookie must match this transfer's.
    if (!header || header->cookie.first != cookie.first || header->cookie.second != cookie.second)
        return Fail(TransferReason::kBrokenHandshake);
    if (Has(kSending)) {
        switch (header->type) {
        case Oft2Acknowledge:
            // An acknowledge repeated after every byte has gone is ignored instead of restarting
            // the send.
            if (Has(kFinished))
                return RuvTransferStep::Going;
            state = SendingData;
            // The first chunk goes at once; each later one waits for OnSendResult.
            return SendNextChunk();
        case Oft2Done:
            // Only once every byte went.
            if (!Has(kFinished))
                return Fail(TransferReason::kBrokenHandshake);
            Disconnect();
            Report(RuvFTState::Completed);
            return RuvTransferStep::Over;
        default: return RuvTransferStep::Going;
        }
    }
    // The receiving side reads only the prompt, and only once.
    if (header->type != Oft2Prompt || !savedHeader.empty())
        return RuvTransferStep::Going;
    // The file is what was offered, whatever the prompt says.
    if (header->size != TotalSize())
        return Fail(TransferReason::kBrokenHandshake);
    // The prompt is kept and answered by patching a copy; the kept bytes are patched again into
    // the done header, so both replies echo the sender's header.
    state = ReceivingData;
    savedHeader.assign(bytes);
    std::string answer = savedHeader;
    PatchOft2Header(answer, Oft2Acknowledge, 0);
    return Send(answer) ? RuvTransferStep::Going : Fail(TransferReason::kSendFailed);
}

RuvTransferStep CRuvFileTransfer::SendNextChunk() {
    if (!file.Whole()) {
        // The first chunk's report asks the transfer window to be activated.
        const bool first = file.doneSize == 0;
        std::string chunk;
        // A chunk that cannot be read ends the transfer with the file's own reason.
        if (!file.TakeChunk(kChunkSize, chunk))
            return Fail(file.Failure());
        Report(RuvFTState::Progress, first);
        if (!Send(chunk))
            return Fail(TransferReason::kSendFailed);
        // One chunk is sent per call; the next waits for its send result.
        if (!file.Whole())
            return RuvTransferStep::Going;
    }
    // Every byte is handed over: from now on the peer's done header is
    // read, even when it comes before the last chunk's send result.
    Set(kFinished);
    // Headers, so that the peer's done header is read.
    state = Headers;
    Report(RuvFTState::Progress);
    return RuvTransferStep::Going;
}

RuvTransferStep CRuvFileTransfer::OnSendResult(int result) {
    // Send results outside the data phase, such as those of headers, are ignored.
    if (state != SendingData)
        return RuvTransferStep::Going;
    return result == 0 ? SendNextChunk() : Fail(TransferReason::kSendFailed);
}

RuvTransferStep CRuvFileTransfer::WriteReceived(std::string_view bytes) {
    const bool first = file.doneSize == 0;
    // Bytes past the offered size are refused, and the file with them.
    if (!file.AppendToFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()))
        return Fail(file.Failure());
    Report(RuvFTState::Progress, first);
    // Example: for 10000 offered bytes, reads of 8192 and then 1808 first return Going and then
    // complete.
    if (!file.Whole())
        return RuvTransferStep::Going;
    // The file is kept before the done header goes out and the connection closes.
    file.KeepFile();
    Set(kFinished);
    state = Headers;
    // The done header carries the count of bytes received.
    PatchOft2Header(savedHeader, Oft2Done, DoneSize());
    Send(savedHeader);
    savedHeader.clear();
    Disconnect();
    Report(RuvFTState::Completed);
    return RuvTransferStep::Over;
}

RuvTransferStep CRuvFileTransfer::OnClosed() {
    // The state is saved before the socket and inbox are forgotten.
    const State was = state;
    socket = 0;
    inbox.clear();
    // A close while connecting to the peer or during the proxy handshake counts as not joined, so
    // it still falls back to our own session. Later, a close fails the transfer once a connect was
    // asked for, and otherwise changes nothing.
    if (was == Idle || was == ProxyHandshake)
        return NotJoined(TransferReason::kClosedEarly);
    // Whatever was under way is cut short.
    return Has(kConnectAsked) ? Fail(TransferReason::kPeerStopped) : RuvTransferStep::Going;
}
