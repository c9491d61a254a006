// The account object: construction, start and shutdown, the status slots
// and the small slots that need no exchange with the server.

#include "CJabberAccount.h"

#include "CContactList.h"
#include "CSocketsManager.h"
#include "JabberPlugin.h"
#include "PluginHelpers.h"
#include "YolGuids.h"

#include <algorithm>
#include <iterator>

CJabberAccount::CJabberAccount(Services::CServicesManager* servicesManager, unsigned int accountId,
                               unsigned int managerClientId, int kind)
    : Protocols::CAccount(servicesManager, accountId, managerClientId),
      kind(kind >= 0 && kind < kJabberKindCount ? kind : JabberKindXmpp) {
    responders = std::make_unique<XmppResponderSet>(*this, roster.PushResponder(), transfers);
    connection.HoldBehind(sendFence);
}

CJabberAccount::~CJabberAccount() {
    // The registry stopped the events before deleting: nothing runs on the
    // account's thread any more, so its threads can be stopped and its
    // socket dropped here.
    StopReconnect();
    connection.Drop();
    transferSlots.CloseAll();
}

Sockets::CSocketsManager* CJabberAccount::SocketsService() const {
    return servicesManager ? static_cast<Sockets::CSocketsManager*>(servicesManager->GetService(SocketsManagerGuid))
                           : nullptr;
}

CL::CContactList* CJabberAccount::ContactListService() const {
    return servicesManager ? static_cast<CL::CContactList*>(servicesManager->GetService(ContactListGuid)) : nullptr;
}

CYolString CJabberAccount::GetProtocolName() { return CYolString(GetJabberFlavour(kind).protocolName); }

int CJabberAccount::OnInit() {
    JabberPlugin::Join(servicesManager);
    LoadSettings();
    responders->RegisterIn(workQueue);
    for (CYolString& text : statusMessages)
        text = CYolString();
    caps.Seed();
    return 0;
}

int CJabberAccount::OnShutdown() {
    Disconnect();
    StopReconnect();
    contacts.ClearContacts();
    login.ForgetStreamId();
    SaveSettings();
    JabberPlugin::Leave(servicesManager);
    return 0;
}

int CJabberAccount::SetStatus(Protocols::Status wanted) {
    StopReconnect();
    if (wanted == Protocols::Offline) {
        if (status.Asked() != Protocols::Offline || status.Shown() != Protocols::Offline)
            SignOff();
    } else if (wanted != Protocols::Connecting) {
        Connect(wanted);
    }
    return 0;
}

void CJabberAccount::SignOff() {
    // A session ends its stream before the socket goes: the server then
    // knows the account left rather than lost its connection. Nothing goes
    // after the end, not even what the account answers to what the server
    // sent before it, which is still handed over as the session ends (read
    // before the end, a server that never stops sending would keep the
    // account reading).
    if (status.SignedIn()) {
        EndStream();
        connection.EndSending();
    }
    Disconnect();
}

int CJabberAccount::AddGroup(const CYolString& name) {
    unsigned int group = CreateGroup(name);
    // The roster of a session on its way knows nothing of this group yet:
    // its synchronisation must not take it for a stale one.
    if (group != 0 && status.Shown() != Protocols::Offline)
        roster.KeepGroupBeforeRoster(group);
    return 0;
}

int CJabberAccount::ReloadSettings() {
    XmppAccountSettings read = settings;
    read.Load(servicesManager, accountId, kind);
    const SettingsChange change = ChangeTo(read);
    TakeSettings(change, [&] {
        settings = read;
        // Another login: what the map knows is the old roster's, whose list
        // items are gone. A message from one of them is a stranger's now.
        if (change == SettingsChange::Login)
            contacts.ClearContacts();
    });
    return 0;
}

Protocols::CAccount::SettingsChange CJabberAccount::ChangeTo(const XmppAccountSettings& read) const {
    // A JID's name and server are the same in any case: only another address
    // is another account. Settings never read before belong to no session.
    const XmppAccountSettings& now = settings;
    if (now.loaded && (!SameJid(now.userName, read.userName) || !SameJid(now.server, read.server)))
        return SettingsChange::Login;
    // What the login and the session's first presence are made of, and the
    // way its connection goes (the proxy set in Preferences).
    const bool signOn = connection.RouteChanged() ||
        now.password != read.password || now.passwordHashed != read.passwordHashed ||
        !std::equal(std::begin(now.passwordHash), std::end(now.passwordHash), std::begin(read.passwordHash)) ||
        now.resource != read.resource || now.priority != read.priority || now.useSsl != read.useSsl ||
        now.compression != read.compression || !Protocols::SameHost(now.host, read.host) ||
        now.hostPort != read.hostPort;
    return signOn ? SettingsChange::SignOn : SettingsChange::None;
}

// Always two digits: a single digit (as for the bytes below 16) is no escape
// a URL decoder reads.
CYolString PercentByte(unsigned int value) {
    static constexpr char16_t digits[] = u"0123456789abcdef";
    const char16_t text[] = {u'%', digits[(value >> 4) & 0xF], digits[value & 0xF]};
    return CYolString(text, 3);
}
