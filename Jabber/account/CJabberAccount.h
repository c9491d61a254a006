#pragma once
// CJabberAccount: one XMPP account. The program drives it only through the
// account interface of the plug-in framework (commands and socket events,
// all arriving on the account's own queue thread); the account talks to its
// server only through the sockets service.
//
// It owns and wires its parts: the connection (socket, receive buffer,
// parser, compression), the login, the stanza router with the answers it
// waits for and the responders it registers, the reconnection wait, and the
// account's settings and status. It is the stanza sink of its parts and the
// owner the login asks for what touches the connection. The methods of each
// area live in a file of their own; each area keeps its members in its own
// block below.
//
// Threads: everything here runs on the account's queue thread. The
// reconnection wait and the timers only post events to it, so the socket,
// the zlib streams, the counters and the pending tables are never touched
// from two threads.

#include "CAccount.h"
#include "CLinkWatch.h"
#include "CPluginListAdapter.h"
#include "CTransferSlots.h"
#include "CWorkQueue.h"
#include "CYolCriticalSection.h"
#include "CYolString.h"
#include "JabberCaps.h"
#include "JabberContacts.h"
#include "JabberIq.h"
#include "JabberMail.h"
#include "JabberNamespaces.h"
#include "JabberProtocolInfo.h"
#include "PluginRoutes.h"
#include "ProtocolRecords.h"
#include "XmlNode.h"
#include "XmppAccountSettings.h"
#include "XmppCapabilities.h"
#include "XmppConnection.h"
#include "XmppFileTransfer.h"
#include "XmppIqResponders.h"
#include "XmppLogin.h"
#include "XmppMessages.h"
#include "XmppPresence.h"
#include "XmppRoster.h"
#include "XmppSearch.h"
#include "XmppOwnDetailStore.h"
#include "XmppStanzaSink.h"
#include "XmppStreamScope.h"
#include "XmppVCard.h"
#include "YOL_GUID.h"
#include "YolGuids.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace CL {
class CContactList;
}
namespace Sockets {
class CSocketsManager;
}
class CYolMenuInfo;

class CJabberAccount : public Protocols::CAccount,
                       public XmppStanzaSink,
                       private MXmppLoginOwner,
                       private MXmppStreamReader,
                       private XmppDetailsEvents,
                       private XmppTransferPorts {
public:
    CJabberAccount(Services::CServicesManager* servicesManager, unsigned int accountId, unsigned int managerClientId,
                   int kind);
    ~CJabberAccount() override;

    // ---- connection ----
public:
    // Serialises the element and sends it; false when nothing went.
    bool SendStanza(const XmlNode& element) override;

    int OnSocketConnected(Sockets::CYolSocket* socket, int code) override;
    int OnSocketData(Sockets::CYolSocket* socket, int byteCount) override;
    int OnSocketClosed(Sockets::CYolSocket* socket, int code) override;
    // The sockets service's text of a failed connect (a refused port, a
    // time-out, a name that does not resolve): the user is told why the
    // account stays offline.
    int OnSocketError(Sockets::CYolSocket* socket, const CYolString& text) override;

private:
    int Connect(Protocols::Status wanted);
    // The user's offline: the stream's end, then Disconnect.
    void SignOff();
    // What settings read again change for the session the account has or
    // is making.
    SettingsChange ChangeTo(const XmppAccountSettings& read) const;
    // Sends the bytes as they are (the stream's end tag, the keep-alive blank).
    bool SendText(std::string_view text);
    Sockets::CSocketsManager* SocketsService() const;
    CL::CContactList* ContactListService() const;
    // The connection broke under a wanted status: disconnect and try again
    // after the reconnection delay.
    void LoseConnection();
    // The same, saying why (text `stringId`) once for the whole outage.
    void LoseConnectionSaying(int stringId);
    // What the connection reads of the stream.
    void OnStreamHeader(const XmlNode& header) override;

    XmppConnection connection{*this, [this] { return SocketsService(); }};
    // A blank keep-alive gets no answer: a session whose server went silent
    // is pinged, and one silent on past that is lost.
    CLinkWatch linkWatch{*this, {[this] { PingServer(nullptr); }, [this] { LoseConnection(); }}};

    // ---- router ----
public:
    int SendIq(XmlNode& iq, IqAnswer answer, int key = 0) override;
    int NextStanzaNumber() override { return pendingIqs.NextNumber(); }

    // The keep-alive timer's call-back (it runs on the account's thread):
    // milliseconds until the next blank, 0 to end.
    static unsigned int KeepAlive(void* account);
    static constexpr unsigned int kKeepAliveMs = 120000;
    // Writes a ping to the own server; `answered` (unless empty) takes its
    // answer, result or error.
    void PingServer(IqAnswer answered);

private:
    // One complete top-level element of the stream, to its handler.
    void OnStanza(const XmlNode& element) override;
    // Only the answer to the session's roster request may be larger than
    // the usual stanza: the roster the user's own server keeps has no size
    // the account could refuse.
    size_t StanzaAllowance(const XmlNode& start) override;
    // The start tag is that of the own server's answer to the roster request.
    bool AnswersRosterRequest(const XmlNode& start) const;
    void OnStanzaDropped(const XmlNode& element, uint64_t bytes, size_t limit) override;
    // A roster of some 600,000 contacts.
    static constexpr size_t kRosterStanzaBytes = size_t{64} << 20;
    // The id of the session's roster request until it is answered; -1: none.
    int rosterRequest = -1;
    // An iq of the client namespace (the router has looked).
    void DispatchIq(const XmlNode& iq);
    // Whether `from` speaks for the own account or its server.
    bool IsOwnAddress(const CYolString& from) const;

    // A top-level element's namespace and local name, and where it goes.
    struct StanzaKey {
        std::string_view ns;
        std::string_view local;
        bool operator==(const StanzaKey&) const = default;
    };
    static const PluginRoute<CJabberAccount, StanzaKey, XmlNode> kStanzaRoutes[];
    // The namespaces the server's stream header declared.
    XmppStreamScope streamScope;

    XmppPendingIqs pendingIqs{[this](const CYolString& from) { return IsOwnAddress(from); }};
    // Built in the constructor: the roster it answers pushes for comes later.
    std::unique_ptr<XmppResponderSet> responders;
    CWorkQueue workQueue{[this](const CYolString& bareJid) { return ContactIdOf(bareJid); }};

    // ---- account ----
public:

    CYolString GetProtocolName() override;

private:
    int OnInit() override;
    int OnShutdown() override;
    int SetStatus(Protocols::Status status) override;
    int GetStatus() override { return status.Shown(); }
    void GiveUpSignOn() override;
    bool ServerBytesWaiting() const override { return connection.HasBacklog(); }
    int GetIntendedStatus() override { return status.Intended(); }
    int AddGroup(const CYolString& name) override;
    int ReloadSettings() override;

    int kind;
    XmppAccountSettings settings;
    CYolString statusMessages[5];

    // ---- disconnect ----
private:
    // Starts the wait before the next connection attempt (with "KeepAlive").
    void StartReconnect();
    int Disconnect();
    void OnStreamError(const XmlNode& element);
    // Cancels a waiting reconnection.
    void StopReconnect();

    // ---- slots ----
private:
    void PublishStatusIcons();

protected:
    int GetLogin(CYolString* out) override;
    int GetStatusInfo(Protocols::Status status, Protocols::StatusInfo* out) override;
    int GetContactStatus(unsigned int contact, Protocols::ContactStatusInfo* out) override;
    int SetLanguage(const CYolString& language) override;

    // ---- login ----
private:
    // What the login asks of the account.
    const XmppAccountSettings& LoginSettings() const override { return settings; }
    bool IsCompressionActive() const override { return connection.IsCompressionActive(); }
    bool StartCompression() override;
    void ActivateCompression() override;
    void AbandonCompression() override;
    void ResetStream() override;
    void EndStream() override;
    void LoginRefused(LoginFailure why) override;
    void LoginEstablished() override;

    XmppLogin login{*this, *this};

    // ---- contacts ----
    // The features own their state; the account forwards its slots and the
    // stanzas of its router to them.
private:
    unsigned int ContactIdOf(const CYolString& jid);
    void OnRosterResult(const XmlNode& iq);
    // Sends the presence of a wanted status once the session is up.
    void ApplyStatus(Protocols::Status wanted);
    void OnPresence(const XmlNode& stanza);
    void BuildContactStatus(unsigned int contact, Protocols::ContactStatusInfo* out);
    CYolString GetOwnBareJid() const;
    // The own server's address (the domain alone, any resource).
    bool IsOwnServer(const CYolString& jid) const;
    // Whether `jid` is the account's own bare JID (as bound, or as set up).
    bool IsOwnBareJid(const CYolString& jid) const;
    unsigned int CreateGroup(const CYolString& name) { return roster.CreateGroup(name); }

protected:
    int RenameGroup(unsigned int group, const CYolString& name) override;
    int DeleteGroup(unsigned int group) override;
    int AddContact(const CYolString& login, const CYolString& name, unsigned int group) override;
    int RenameContact(unsigned int contact, const CYolString& name) override;
    int MoveContact(unsigned int contact, unsigned int group) override;
    int DeleteContact(unsigned int contact) override;
    int RequestContactInfo(unsigned int contact) override;
    int SetAuthorization(unsigned int contact, bool grant) override;
    int SetXStatus(unsigned int id, const CYolString& title, const CYolString& description) override;
    int GetContactMenu(unsigned int contact, CYolMenuInfo* menu) override;
    // The contact menu's "Request authorization" comes back here, posted on
    // the plug-in's contact-menu channel.
    int OnOtherEvent(const YOL_GUID& channel, int event, Services::CEventArg* first,
                     Services::CEventArg* second) override;
    // Subscription requests go out only on an established session.
    void SendSubscription(unsigned int contact, const char* type);

private:
    CJabberContactMap contacts;
    // What the contacts' resources can do, read from the map's resources.
    XmppCapabilities caps{contacts};
    CPluginListAdapter contactList{accountId, [this] { return ContactListService(); }, &sendFence};
    // The status a contact is shown with; presence builds it.
    XmppStatusBuilder contactStatus{
        [this](unsigned int contact, Protocols::ContactStatusInfo& out) { presence.BuildContactStatus(contact, out); }};
    XmppRoster roster{*this, contacts, contactList, contactStatus,
                      [this](const CYolString& jid) { return IsOwnBareJid(jid); }};
    XmppPresence presence{*this,
                          contacts,
                          contactList,
                          caps,
                          settings,
                          GetJabberFlavour(kind).firstStatusImage,
                          [this](const CYolString& jid, Protocols::MessageKind messageKind, int flags,
                                 const CYolString& text, const CYolString& extra) {
                              messages.Deliver(jid, messageKind, flags, text, extra);
                          }};

    // ---- messages ----
private:
    void OnMessage(const XmlNode& stanza);

protected:
    int SendMessage(Protocols::MessageInfo message) override;
    int SendTyping(unsigned int contact, bool typing) override;

private:
    XmppMessages messages{*this,
                          contacts,
                          contactList,
                          contactStatus,
                          caps,
                          [this] { return status.SignedIn(); },
                          [this](IqAnswer answered) { PingServer(std::move(answered)); }};
    XmppMailNotices mail{settings, [this](const Protocols::NotificationInfo& notification) {
                             SendAccountEvent(Protocols::AccountEvent::Notification,
                                              NewNotificationInfoEventArg(notification));
                         }};

    // ---- details ----
public:
    // The own-details dialog saved the own values: the account publishes
    // them on its own thread.
    void PublishVCard();

protected:
    int CreateSearchPanes(YolTabDlg::CDlgInfo* panes) override;
    int StartSearch(int page) override;
    int CreateOwnDetailsPanes(YolTabDlg::CDlgInfo* panes) override;
    int CreateContactDetailsPanes(unsigned int contact, YolTabDlg::CDlgInfo* panes) override;
    // The pages are made here, on the account's thread, from a copy of the
    // settings record; they run on the user-interface thread.
    int CreateSettingsPanes(YolTabDlg::CDlgInfo* panes) override;

private:
    bool OnDetailsEvent(const YOL_GUID& channel, int event);
    void ContactDetailsReady(unsigned int item) override;
    void OwnDetailsReady() override;
    void SearchResult(const Protocols::UserInfo* user) override;
    void SearchFailed(const CYolString& why) override;

    XmppAccountDetailStore ownDetails{servicesManager, accountId};
    XmppVCard vcard{*this, contacts, contactList, ownDetails, *this, [this] { return GetOwnBareJid(); }};
    // The user directory is the "users" service of the account's server.
    XmppSearch search{*this, contactList, *this, vcard, [this] { return CYolString(u"users.") + settings.server; }};

    // ---- file transfer (JabberFileTransfer.cpp) ----
protected:
    int OnSocketSendError(Sockets::CYolSocket* socket, int code) override;

private:
    CYolString BoundJid() override { return login.BoundJid(); }
    CYolString BytestreamProxy() override;

    // The file commands and the bytestream sockets; they outlive the
    // transfers.
    CTransferSlots transferSlots{*this, [this] { return SocketsService(); },
                                 [this]() -> MTransferList& { return transfers; },
                                 [this] { return status.SignedIn(); },
                                 CTransferSlots::SendAnswer::AlwaysZero};
    XmppFileTransfer transfers{*this, contacts, contactList, *this, transferSlots};

    // ---- descriptions and settings ----
private:
    void LoadSettings();
    void SaveSettings();

protected:
    int OnReady() override;
    int GetAccountMenu(unsigned int kind, CYolMenuInfo* menu) override;
};

// "%" and the value in lower-case hexadecimal without padding.
CYolString PercentByte(unsigned int value);
