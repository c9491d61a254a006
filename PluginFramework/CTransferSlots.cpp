#include "CTransferSlots.h"

#include "AccountEvents.h"
#include "CAccount.h"
#include "CSocketsManager.h"
#include "CTransferFile.h"
#include "CYolClock.h"

#include <algorithm>
#include <limits>

namespace {

constexpr unsigned int kFailed = 4;
constexpr const char16_t* kNotConnected = u"the account is not connected";

uint32_t Now() { return CYolClock::Current().TickCount(); }

}  // namespace

CTransferSlots::CTransferSlots(Protocols::CAccount& account, CTransferSockets::SocketsLookup sockets,
                               ListLookup list, Online online, SendAnswer answer)
    : account(account), sockets(std::move(sockets)), list(std::move(list)), online(std::move(online)),
      answer(answer) {
    account.ServeTransfers(this);
}

// The watch's timer goes with the account, which the slots are part of.
CTransferSlots::~CTransferSlots() { account.ServeTransfers(nullptr); }

int CTransferSlots::SendFile(unsigned int contact, const CYolString& path) {
    const bool signedIn = online();
    const int sent = signedIn ? list().SendFile(contact, path) : -1;
    if (sent != 0)
        NotOffered(contact, path, signedIn ? TransferReadProblem(path) : CYolString(kNotConnected));
    return answer == SendAnswer::OfferSent ? sent : 0;
}

void CTransferSlots::NotOffered(unsigned int contact, const CYolString& path, const CYolString& why) {
    // Refused as a second transfer of the same file: the user is shown the
    // one under way.
    if (const Protocols::FTProgress* running = watch.Running(contact, path)) {
        Protocols::FTProgress again = *running;
        again.activate = 1;
        Post(again);
        return;
    }
    Protocols::FTProgress failed;
    failed.contactId = contact;
    failed.fileName = path;
    failed.state = kFailed;
    failed.outgoing = 1;
    failed.text = why;
    const int64_t size = TransferFileSize(path);
    failed.totalSize = static_cast<unsigned int>(std::clamp<int64_t>(size, 0, std::numeric_limits<uint32_t>::max()));
    Post(failed);
}

int CTransferSlots::AcceptFile(unsigned int contact, const CYolString& fileName, const CYolString& targetPath) {
    list().AcceptFile(contact, fileName, targetPath);
    return 0;
}

int CTransferSlots::RefuseFile(unsigned int contact, const CYolString& fileName) {
    // The user's own stop needs no word from the watch later.
    watch.Forget(contact, fileName);
    list().RefuseFile(contact, fileName);
    return 0;
}

bool CTransferSlots::Route(Sockets::CYolSocket* socket, int event, int value) {
    return sockets.Route(socket, event, value, *this);
}

bool CTransferSlots::SendResult(Sockets::CYolSocket* socket, int code) {
    return Route(socket, Sockets::SocketEvent::SendError, code);
}

bool CTransferSlots::ConnectFailure(Sockets::CYolSocket* socket, const CYolString& text) {
    return sockets.NoteFailure(socket, text);
}

void CTransferSlots::ReportProgress(const Protocols::FTProgress& progress) {
    watch.Note(progress, Now());
    if (ending != nullptr && ending->contactId == progress.contactId && ending->fileName == progress.fileName)
        return;
    // A network that ends its transfers with the session (in band, or
    // offered on it) does not say why: the user hears it from here.
    const CYolString why = !failedConnection.IsEmpty() ? failedConnection
                           : online()                  ? CYolString()
                                                       : CYolString(kNotConnected);
    if (progress.state == kFailed && progress.text.IsEmpty() && !why.IsEmpty()) {
        Protocols::FTProgress said = progress;
        said.text = why;
        Post(said);
    } else {
        Post(progress);
    }
    Arm(&CTransferSlots::OnWatchTimer, watch.NextDue(Now()));
}

void CTransferSlots::Post(const Protocols::FTProgress& progress) {
    account.SendAccountEvent(Protocols::AccountEvent::FileTransferProgress, account.NewFTProgressEventArg(progress));
}

void CTransferSlots::Arm(Protocols::TimerCallback callback, uint32_t due) {
    // A running timer is due no later: every new wait ends after the ones
    // already timed, and one that fires early asks again for the rest.
    if (due != 0 && !account.IsTimerRunning(callback, this))
        account.StartTimer(due, callback, this);
}

unsigned int CTransferSlots::OnWatchTimer(void* context) {
    return static_cast<CTransferSlots*>(context)->EndSilentTransfers();
}

unsigned int CTransferSlots::EndSilentTransfers() {
    for (Protocols::FTProgress silent : watch.TakeSilent(Now())) {
        // Stopped as the user's cancel stops it, so the peer hears of it
        // where the network can tell it.
        ending = &silent;
        list().RefuseFile(silent.contactId, silent.fileName);
        ending = nullptr;
        silent.state = kFailed;
        silent.activate = 0;
        silent.text = CYolString(u"nothing moved for two minutes");
        Post(silent);
    }
    return watch.NextDue(Now());
}

unsigned int CTransferSlots::OnHandshakeTimer(void* context) {
    return static_cast<CTransferSlots*>(context)->GiveUpSilentHandshakes();
}

unsigned int CTransferSlots::GiveUpSilentHandshakes() {
    for (const CTransferHandshakes::Silent& silent : handshakes.TakeSilent(Now())) {
        // A transfer told of an earlier one may have closed this one.
        if (!sockets.Holds(silent.socket))
            continue;
        const CYolString why = sockets.Describe(silent.socket) + u": no answer";
        // Closed before the list hears of it, so that nothing the socket
        // still reports reaches the list after it tried the next address.
        sockets.Close(silent.socket);
        TellFailed(silent.socket, silent.connected, CTransferHandshakes::kTimedOut, why);
    }
    return handshakes.NextDue(Now());
}

int CTransferSlots::ConnectTransfer(const CYolString& host, uint32_t port) {
    return ConnectTransferAfter(host, port, CYolString());
}

int CTransferSlots::ConnectTransferAfter(const CYolString& host, uint32_t port, const CYolString& failedBefore) {
    const int socket = sockets.Connect(account.GetClientId(), host, port);
    if (socket != 0) {
        handshakes.Connecting(socket, Now());
        Arm(&CTransferSlots::OnHandshakeTimer, handshakes.NextDue(Now()));
        // Tried in place of one that just failed, or of those that failed
        // before a wait: should this one fail too, the user hears of all.
        const CYolString& before = failedConnection.IsEmpty() ? failedBefore : failedConnection;
        if (!before.IsEmpty())
            triedBefore[socket] = before;
    }
    return socket;
}

void CTransferSlots::HandshakeDone(int socket) { handshakes.End(socket); }

bool CTransferSlots::SendTransfer(int socket, std::string_view bytes) { return sockets.Send(socket, bytes); }

void CTransferSlots::CloseTransfer(int socket) {
    handshakes.End(socket);
    triedBefore.erase(socket);
    sockets.Close(socket);
}

void CTransferSlots::CloseAll() {
    handshakes.Clear();
    triedBefore.clear();
    sockets.CloseAll();
}

void CTransferSlots::TellFailed(int socket, bool connected, int code, const CYolString& why) {
    const auto before = triedBefore.find(socket);
    if (before != triedBefore.end()) {
        failedConnection = before->second + u"; " + why;
        triedBefore.erase(before);
    } else {
        failedConnection = why;
    }
    if (connected)
        list().OnSocketClosed(socket, code);
    else
        list().OnSocketConnected(socket, code);
    failedConnection = CYolString();
}

void CTransferSlots::OnSocketConnected(int socket, int code) {
    if (code == 0) {
        handshakes.Connected(socket, Now());
        list().OnSocketConnected(socket, code);
        return;
    }
    handshakes.End(socket);
    TellFailed(socket, false, code, sockets.Describe(socket));
}

void CTransferSlots::OnSocketData(int socket, const uint8_t* data, size_t size) {
    handshakes.Heard(socket, Now());
    list().OnSocketData(socket, data, size);
}

void CTransferSlots::OnSocketSendResult(int socket, int result) { list().OnSocketSendResult(socket, result); }

void CTransferSlots::OnSocketClosed(int socket, int code) {
    handshakes.End(socket);
    triedBefore.erase(socket);
    list().OnSocketClosed(socket, code);
}
