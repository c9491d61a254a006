#include "CTransferSlots.h"

#include "AccountEvents.h"
#include "CAccount.h"
#include "CSocketsManager.h"

CTransferSlots::CTransferSlots(Protocols::CAccount& account, CTransferSockets::SocketsLookup sockets,
                               ListLookup list, Online online, SendAnswer answer)
    : account(account), sockets(std::move(sockets)), list(std::move(list)), online(std::move(online)),
      answer(answer) {
    account.ServeTransfers(this);
}

CTransferSlots::~CTransferSlots() { account.ServeTransfers(nullptr); }

int CTransferSlots::SendFile(unsigned int contact, const CYolString& path) {
    const int sent = online() ? list().SendFile(contact, path) : -1;
    return answer == SendAnswer::OfferSent ? sent : 0;
}

int CTransferSlots::AcceptFile(unsigned int contact, const CYolString& fileName, const CYolString& targetPath) {
    list().AcceptFile(contact, fileName, targetPath);
    return 0;
}

int CTransferSlots::RefuseFile(unsigned int contact, const CYolString& fileName) {
    list().RefuseFile(contact, fileName);
    return 0;
}

bool CTransferSlots::Route(Sockets::CYolSocket* socket, int event, int value) {
    return sockets.Route(socket, event, value, list());
}

bool CTransferSlots::SendResult(Sockets::CYolSocket* socket, int code) {
    return Route(socket, Sockets::SocketEvent::SendError, code);
}

void CTransferSlots::ReportProgress(const Protocols::FTProgress& progress) {
    account.SendAccountEvent(Protocols::AccountEvent::FileTransferProgress, account.NewFTProgressEventArg(progress));
}

int CTransferSlots::ConnectTransfer(const CYolString& host, uint32_t port) {
    return sockets.Connect(account.GetClientId(), host, port);
}

bool CTransferSlots::SendTransfer(int socket, std::string_view bytes) { return sockets.Send(socket, bytes); }

void CTransferSlots::CloseTransfer(int socket) { sockets.Close(socket); }
