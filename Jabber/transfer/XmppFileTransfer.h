#pragma once
// XmppFileTransfer: the account's file transfers. It owns the session list,
// negotiates each transfer (a stream-initiation offer in either direction,
// the user's accept and refuse), carries the bytes over a SOCKS5 bytestream
// through a proxy or over an in-band bytestream, and reports every step to
// the program's transfers window. The negotiation lives in
// XmppFileTransfer.cpp, each stream method in a file of its own
// (XmppSocks5Bytestream.cpp, XmppInBandBytestream.cpp).
//
// Runs on the account's queue thread, as every network's transfers do
// (CTransferSockets.h): the stanzas, the answers to our requests, the
// commands and the bytestream sockets' events all come there.

#include "JabberContacts.h"
#include "JabberIq.h"
#include "CTransferSlots.h"
#include "ProtocolRecords.h"
#include "XmppContactListPorts.h"
#include "XmppStanzaSink.h"
#include "XmppTransferSession.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The state a transfer report carries.
enum class FTState : unsigned int { Offered = 0, Progress = 1, Completed = 2, Cancelled = 3, Failed = 4 };

// What the transfers need of their account beyond the reports and the
// bytestream sockets every network's transfers use (MTransferLinks).
class XmppTransferPorts {
public:
    virtual ~XmppTransferPorts() = default;
    // The full JID the server bound for this session.
    virtual CYolString BoundJid() = 0;
    // The bytestream proxy's JID when the account uses one; else empty.
    virtual CYolString BytestreamProxy() = 0;
};

class XmppFileTransfer final : public MTransferList {
public:
    static constexpr size_t kChunkSize = 2048;
    // In-band blocks that may wait for their answers at once: enough to
    // keep a slow link busy, few enough that whatever else the account
    // writes (a ping above all) waits behind no more than these.
    static constexpr unsigned int kInBandWindow = 4;

    XmppFileTransfer(XmppStanzaSink& sink, CJabberContactMap& contacts, XmppListModel& list, XmppTransferPorts& ports,
                     MTransferLinks& links);
    ~XmppFileTransfer();
    XmppFileTransfer(const XmppFileTransfer&) = delete;
    XmppFileTransfer& operator=(const XmppFileTransfer&) = delete;

    // ---- the user's commands ----
    // 0 when the offer went out (reported as a transfer that has moved
    // nothing yet); -1 for a contact off the roster, a file that is missing,
    // empty or too large, or one already on its way to the contact.
    int SendFile(unsigned int contact, const CYolString& path) override;
    void AcceptFile(unsigned int contact, const CYolString& fileName, const CYolString& targetPath) override;
    void RefuseFile(unsigned int contact, const CYolString& fileName) override;

    // ---- requests a peer or proxy sends ----
    void OnSiRequest(const XmlNode& iq, const IqRequest& request);
    void OnStreamHostOffer(const XmlNode& iq, const IqRequest& request);
    void OnIbbRequest(const XmlNode& iq, const IqRequest& request);
    // A message holding in-band data; true when it held any (it is then
    // never shown as chat text).
    bool OnIbbMessage(const XmlNode& message);

    // ---- the bytestream sockets ----
    void OnSocketConnected(int socket, int code) override;
    void OnSocketData(int socket, const uint8_t* data, size_t size) override;
    void OnSocketSendResult(int socket, int result) override;
    void OnSocketClosed(int socket, int code) override;
    bool OwnsSocket(int socket) { return FindBySocket(socket) != nullptr; }

    // The session ended: every transfer stops, reported as failed.
    void EndSession();
    size_t SessionCount() const { return sessions.size(); }

private:
    using Session = CTransferSession;

    // Session list.
    Session* FindByIqNumber(int number);
    Session* FindBySid(const CYolString& sid, const CYolString* from);
    Session* FindByFile(unsigned int contact, const CYolString& fileName);
    Session* FindBySocket(int socket);
    void DropSession(Session* session);
    // Reports a failure (saying `why` when known), drops the session and
    // what it received.
    void FailSession(Session* session, const CYolString& why = CYolString());
    void Report(const Session& session, FTState state, bool activate, const CYolString& why = CYolString());
    void ReportWithoutSizes(const Session& session, FTState state, const CYolString& why = CYolString());

    // Negotiation.
    void HandleSiOffer(const XmlNode& iq, const IqRequest& request);
    void AnswerSiError(const IqRequest& request, const char* condition, const char* conditionNs);
    void SendSiAccept(Session& session);
    void OnSiAnswer(const XmlNode& iq);

    // The sending pump both methods share: false when the session ended.
    bool SendTransferChunk(Session& session);
    // The receiver has every byte of the file: reported complete, session
    // dropped.
    void SendingDone(Session& session);

    // SOCKS5 bytestreams.
    void QueryProxyStreamHost(Session& session);
    void OnProxyStreamHost(const XmlNode& iq);
    void SendStreamHostOffer(Session& session);
    void OnStreamHostOfferResult(const XmlNode& iq);
    // Connects to the stream host the session is at.
    void ConnectStreamHost(Session& session);
    // That host could not be used: the next one, or the end of the transfer.
    // `why`: what the user is told should it be the last; empty where the
    // transfer slots know it (a connect that failed).
    void StreamHostFailed(Session& session, const CYolString& why);
    void OnSocksReply(Session& session, const uint8_t* data, size_t size);
    void SendActivate(Session& session);
    void OnActivateResult(const XmlNode& iq);
    void SendStreamHostUsed(Session& session);
    void ReceiveBytes(Session& session, const uint8_t* data, size_t size);
    void CloseSocket(Session& session);

    // In-band bytestreams.
    void SendIbbOpen(Session& session);
    void OnIbbOpenResult(const XmlNode& iq);
    // Ends the stream; `answer` hears the receiver's answer to the close.
    void SendIbbClose(Session& session, IqAnswer answer = IqAnswer());
    void OnIbbCloseResult(const XmlNode& iq);
    void SendIbbData(Session& session, const std::string& bytes);
    // Sends blocks while fewer than the window wait for their answers, and
    // the close once every block is answered.
    void PumpInBand(Session& session);
    void OnIbbDataAnswer(const XmlNode& iq, const CYolString& sid, const CYolString& peer);
    // False when the data ended the transfer.
    bool HandleIbbData(const XmlNode& data, const CYolString* from);

    IqAnswer AnswerTo(void (XmppFileTransfer::*handler)(const XmlNode&));
    // The session an answer belongs to when it is a result; an error ends
    // the session with a report. Null either way when nothing goes on.
    Session* AnsweredSession(const XmlNode& iq);

    XmppStanzaSink& sink;
    CJabberContactMap& contacts;
    XmppListModel& list;
    XmppTransferPorts& ports;
    MTransferLinks& links;

    std::vector<std::unique_ptr<Session>> sessions;
};

// Why a peer or proxy answered an iq of a transfer with an error: the words
// its error gives, else the condition's name, else only that it was one.
CYolString TransferErrorReason(const XmlNode& iq);
