#pragma once
// ZemFileTransfer: the account's file transfers. It owns the transfer list,
// answers the user's commands (send, accept, refuse or cancel), the
// transfer packets of the session (offers, answers, proxy requests and
// their acknowledgements) and the events of the transfer connections, and
// reports every step to the program's transfers window.
//
// Runs on the account's queue thread, as every network's transfers do
// (CTransferSockets.h).

#include "CTransferSlots.h"
#include "CZemContactList.h"
#include "CZemTransfer.h"
#include "MrimPacketSink.h"
#include "MrimWire.h"

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

class ZemFileTransfer final : public MTransferList {
public:
    ZemFileTransfer(MrimPacketSink& sink, const CZemContactList& contacts, MZemTransferPorts& ports,
                    MTransferLinks& links)
        : sink(sink), contacts(contacts), ports(ports), links(links), random(std::random_device{}()) {}
    ZemFileTransfer(const ZemFileTransfer&) = delete;
    ZemFileTransfer& operator=(const ZemFileTransfer&) = delete;

    // ---- the user's commands ----
    // 0 when the offer went out (reported as a transfer that has moved
    // nothing yet); -1 for an unknown contact, a file that is
    // missing, empty, too large or badly named, a second transfer of the
    // same file to the same contact, or a session that is not there.
    int SendFile(unsigned int contact, const CYolString& path) override;
    void AcceptFile(unsigned int contact, const CYolString& fileName, const CYolString& targetPath) override;
    void RefuseFile(unsigned int contact, const CYolString& fileName) override;

    // ---- packets of the session ----
    // An offer is shown, its files by the last part of their names, or
    // declined: one from outside the list, or with no file name left in it.
    void OnOffer(const MrimTransferOffer& offer);
    void OnAnswer(const MrimTransferAnswer& answer);
    void OnProxy(const MrimProxyAnswer& answer);
    void OnProxyAck(const MrimProxyAnswer& answer);

    // ---- the transfer connections ----
    void OnSocketConnected(int socket, int code) override;
    void OnSocketData(int socket, const uint8_t* data, size_t size) override;
    void OnSocketSendResult(int socket, int result) override;
    void OnSocketClosed(int socket, int code) override;

    // The session ended: every transfer stops, reported as failed.
    void EndSession();
    size_t Count() const { return transfers.size(); }

private:
    // A transfer is named by its session id together with its peer, so
    // nobody else can answer for it.
    CZemTransfer* FindBySession(uint32_t sessionId, const CYolString& from);
    // The first transfer with `contact` whose first file is `name`; with
    // `offered`, only one the peer offered.
    CZemTransfer* FindByFile(unsigned int contact, const CYolString& name, bool offered = false);
    CZemTransfer* FindBySocket(int socket);
    uint32_t NewSessionId();
    // Acts on what a transfer's call left of it.
    void Apply(CZemTransfer* transfer, TransferStep step);
    void Fail(CZemTransfer* transfer, ZemFTState report);
    void Drop(CZemTransfer* transfer);
    // The proxy's id and addresses came: the transfer meets the peer there.
    void ToProxy(CZemTransfer& transfer, const MrimProxyAnswer& answer);

    MrimPacketSink& sink;
    const CZemContactList& contacts;
    MZemTransferPorts& ports;
    MTransferLinks& links;
    std::mt19937 random;
    std::vector<std::unique_ptr<CZemTransfer>> transfers;
};
