// The account object: construction, settings, status and connection.

#include "CZemAccount.h"

#include "CContactList.h"
#include "CProtocolsManager.h"
#include "CSocketsManager.h"
#include "CYolClock.h"
#include "PluginHelpers.h"
#include "YolGuids.h"
#include "ZemPlugin.h"
#include "ZemStatuses.h"
#include "ZemStrings.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr int kImageMailEmpty = 28;
constexpr int kImageMailFull = 29;

}  // namespace

CZemAccount::CZemAccount(Services::CServicesManager* servicesManager, unsigned int accountId,
                         unsigned int managerClientId)
    : CAccount(servicesManager, accountId, managerClientId),
      typing([this](const CYolString& address, bool typingNow) {
          if (const ZemContact* contact = contactList.FindByAddress(address))
              model.SetTyping(contact->clItemId, typingNow);
      }),
      messages(*this, contactList, model, typing,
               {[this] { return status.SignedIn(); }, [](int id) { return ZemPlugin::UiString(id); },
                [](int index) { return static_cast<int>(ZemPlugin::ImageId(index)); },
                [] { return CYolClock::Current().Now(); },
                [this] { StartTimer(1000, &CZemAccount::OnTypingTimer, this); }}) {
    SetProtocolId(ZemProtocolGuid);
    connection.HoldBehind(sendFence);
    contactList.SetImageIds([](int index) { return ZemPlugin::ImageId(index); });
}

CZemAccount::~CZemAccount() {
    status.StopWaiting();
    connection.Drop();
}

Sockets::CSocketsManager* CZemAccount::SocketsService() const {
    return servicesManager ? static_cast<Sockets::CSocketsManager*>(servicesManager->GetService(SocketsManagerGuid))
                           : nullptr;
}

CL::CContactList* CZemAccount::ContactListService() const {
    return servicesManager ? static_cast<CL::CContactList*>(servicesManager->GetService(ContactListGuid)) : nullptr;
}

int CZemAccount::OnInit() {
    if (!joined) {
        ZemPlugin::Join(servicesManager);
        joined = true;
    }
    ReadSettings(settings);
    return 0;
}

int CZemAccount::OnReady() {
    CYolArray<unsigned int> icon;
    icon.Add(ZemPlugin::ImageId(ZemStatus::kImageOffline));
    SendAccountEvent(Protocols::AccountEvent::AddStatusIcon, NewUIntArrayEventArg(icon));
    return 0;
}

int CZemAccount::OnShutdown() {
    Disconnect();
    status.StopWaiting();
    SaveSettings();
    if (joined) {
        ZemPlugin::Leave(servicesManager);
        joined = false;
    }
    return 0;
}

int CZemAccount::ReloadSettings() {
    ZemSettings read = settings;
    ReadSettings(read);
    SettingsChange change = ChangeBetween(settings, read);
    // The connection's way (the proxy set in Preferences) is the sign-on's too.
    if (change == SettingsChange::None && connection.RouteChanged())
        change = SettingsChange::SignOn;
    TakeSettings(change, [&] {
        const bool wasHidden = settings.hideEmailBtn != 0;
        settings = read;
        if (change == SettingsChange::Login)
            contactList.Forget();
        if (wasHidden != (settings.hideEmailBtn != 0))
            mail.SetIconHidden(settings.hideEmailBtn != 0);
    });
    return 0;
}

Protocols::CAccount::SettingsChange CZemAccount::ChangeBetween(const ZemSettings& before, const ZemSettings& after) {
    // The server takes an address in any case: only another address is
    // another account. Settings never read before belong to no session.
    if (before.loaded && !SameAddress(before.login, after.login))
        return SettingsChange::Login;
    if (before.password != after.password || !Protocols::SameHost(before.server, after.server) ||
        before.port != after.port)
        return SettingsChange::SignOn;
    return SettingsChange::None;
}

void CZemAccount::ReadSettings(ZemSettings& into) const {
    auto* manager = servicesManager
                        ? static_cast<Protocols::CProtocolsManager*>(servicesManager->GetService(ProtocolsManagerGuid))
                        : nullptr;
    if (manager == nullptr)
        return;
    into.login = CYolString();
    into.password = CYolString();
    manager->GetAccountString(accountId, CYolString(u"SrvLogName"), into.login, false);
    manager->GetAccountString(accountId, CYolString(u"SrvLogPass"), into.password, true);
    // The login server is a setting of its own so that a private or test
    // server can stand in; the network's own is the default.
    into.server = CYolString(ZemSettings::kDefaultServer);
    manager->GetAccountString(accountId, CYolString(u"SrvConHost"), into.server, false);
    if (into.server.IsEmpty())
        into.server = CYolString(ZemSettings::kDefaultServer);
    into.port = ZemSettings::kDefaultPort;
    unsigned int port = 0;
    if (manager->GetAccountDword(accountId, CYolString(u"SrvConPort"), port) && port > 0 && port <= 65535)
        into.port = port;
    into.emailNotify = 1;
    into.hideEmailBtn = 0;
    manager->GetAccountByte(accountId, CYolString(u"EmailNotify"), into.emailNotify);
    manager->GetAccountByte(accountId, CYolString(u"HideEmailBtn"), into.hideEmailBtn);
    into.loaded = true;
}

void CZemAccount::SaveSettings() {
    auto* manager = servicesManager
                        ? static_cast<Protocols::CProtocolsManager*>(servicesManager->GetService(ProtocolsManagerGuid))
                        : nullptr;
    if (manager == nullptr || !settings.loaded)
        return;
    manager->SetAccountString(accountId, CYolString(u"SrvLogName"), settings.login, false);
    manager->SetAccountString(accountId, CYolString(u"SrvLogPass"), settings.password, true);
    manager->SetAccountByte(accountId, CYolString(u"EmailNotify"), settings.emailNotify);
    manager->SetAccountByte(accountId, CYolString(u"HideEmailBtn"), settings.hideEmailBtn);
    manager->SetAccountString(accountId, CYolString(u"SrvProtoName"), CYolString(), false);
    const struct {
        const char16_t* key;
        unsigned char value;
    } fixed[] = {{u"SrvEnabled", 1}, {u"SrvLogSave", 1}, {u"SrvLogSecure", 0}, {u"SrvLogMobile", 0}, {u"SrvLogHashed", 0}};
    for (const auto& entry : fixed)
        manager->SetAccountByte(accountId, CYolString(entry.key), entry.value);
}

int CZemAccount::GetLogin(CYolString* out) {
    if (out)
        *out = settings.login;
    return 0;
}

int CZemAccount::GetStatusInfo(Protocols::Status value, Protocols::StatusInfo* out) {
    return out && ZemPlugin::FindStatus(value, *out) ? 1 : 0;
}

int CZemAccount::GetContactStatus(unsigned int contact, Protocols::ContactStatusInfo* out) {
    if (out)
        contactList.BuildContactStatus(contact, *out);
    return 0;
}

int CZemAccount::SetLanguage(const CYolString& language) {
    ZemPlugin::ChangeLanguage(language);
    return 0;
}

void CZemAccount::StatusReported(Protocols::Status) { PublishOwnDetailsLink(); }

void CZemAccount::PublishOwnDetailsLink() {
    const bool open = !mail.SessionKey().IsEmpty() && status.SignedIn();
    ownDetailsLink->Set(open ? mail.OwnDetailsAddress() : CYolString());
}

bool CZemAccount::SendPacket(MrimPacketType type, std::string_view body, uint32_t number) {
    if (number == 0)
        number = NextSequence();
    if (status.Shown() == Protocols::Offline)
        return false;
    return connection.Send(BuildMrimPacket(type, number, body));
}

int CZemAccount::SetStatus(Protocols::Status value) {
    return SetStatusWith(value, [this](Protocols::Status wanted) { return Connect(wanted); }, [this] { Disconnect(); });
}

int CZemAccount::Connect(Protocols::Status wanted) {
    if (status.Shown() != Protocols::Offline) {
        status.Ask(wanted);
        if (status.SignedIn()) {
            status.Show(wanted);
            SendPacket(MrimPacketType::ChangeStatus, BuildChangeStatusBody(wanted));
            ReportStatus(wanted);
        }
        return 0;
    }
    if (int result = connection.Open(GetClientId(), settings.server, settings.port, true); result != 0)
        return result;
    login.Begin();
    status.BeginLogin(wanted);
    // One time-out for the whole login, from the first connect to the
    // server's acceptance, measuring the server's silence.
    StartSignOnTimeout();
    ReportStatus(Protocols::Connecting);
    return 0;
}

void CZemAccount::Disconnect() {
    // What the server sent before the program ends the session goes to the
    // list first.
    if (status.SignedIn())
        connection.HandOverQueued();
    status.Drop();
    connection.Drop();
    login.Stop();
    StopSignOnTimeout();
    const bool wasShown = status.ShowOffline();
    // The offers and answers travel on the session: no transfer outlives
    // it, and each one's failure says the account is offline now.
    fileTransfer.EndSession();
    if (!wasShown)
        return;
    linkWatch.Stop();
    StopTimer(&CZemAccount::OnPingTimer, this);
    StopTimer(&CZemAccount::OnTypingTimer, this);
    messages.FailPending();
    mail.SessionEnded();
    ReportStatus(Protocols::Offline);
    contactList.AllOffline();
    // Typing ends with the session: nobody is left to say it stopped.
    typing.Clear();
}

void CZemAccount::LoseConnection() {
    Disconnect();
    status.WaitToReconnect(CYolClock::Current().TickCount64() + reconnectDelay);
}

void CZemAccount::LoseConnectionSaying(int stringId) {
    LoseConnection();
    ShowConnectFailure(ZemPlugin::UiString(stringId));
}

int CZemAccount::OnSocketConnected(Sockets::CYolSocket* socket, int code) {
    if (transferSlots.Route(socket, Sockets::SocketEvent::ConnectResult, code) || !connection.Owns(socket))
        return 0;
    if (code != 0) {
        if (code == -3) {
            Disconnect();
            status.Refused();
        } else {
            LoseConnection();
        }
        return 0;
    }
    if (!connection.IsRedirect())
        login.OnConnected();
    return 0;
}

int CZemAccount::OnSocketData(Sockets::CYolSocket* socket, int byteCount) {
    if (!SocketsService())
        return -1;
    if (transferSlots.Route(socket, Sockets::SocketEvent::DataAvailable, byteCount))
        return 0;
    if (!connection.Owns(socket) || status.Shown() == Protocols::Offline)
        return 0;
    HeardFromServer();
    MrimConnection::ReadResult result = connection.OnData(byteCount);
    HeardFromServer();
    if (result == MrimConnection::ReadResult::Failed)
        return -2;
    // Bytes that are no stream end the connection as any lost one does, and
    // the user hears why: the next attempt may well get in.
    if (result == MrimConnection::ReadResult::Broken)
        LoseConnectionSaying(ZemStrUnreadable);
    return 0;
}

int CZemAccount::OnSocketClosed(Sockets::CYolSocket* socket, int code) {
    if (transferSlots.Route(socket, Sockets::SocketEvent::Closed, code) || connection.ReleaseDropped(socket) ||
        !connection.Owns(socket))
        return 0;
    // A first connection closed before it said anything named no server;
    // any other close, the peer's own (code 0) included, is a lost session.
    if (connection.IsRedirect()) {
        if (!connection.OnRedirectClosed())
            LoseConnectionSaying(ZemStrUnreadable);
        return 0;
    }
    // One that let the account in and then closed is tried again without a
    // word until a try fails; one that closes while it signs the account on
    // would do so at every try, unsaid.
    if (status.Shown() == Protocols::Connecting)
        LoseConnectionSaying(ZemStrServerClosed);
    else
        LoseConnection();
    return 0;
}

int CZemAccount::OnSocketError(Sockets::CYolSocket* socket, const CYolString& text) {
    if (connection.Owns(socket))
        ShowConnectFailure(text);
    return 0;
}

void CZemAccount::OnRedirect(bool valid, const CYolString& host, unsigned int port) {
    redirectValid = valid;
    redirectHost = host;
    redirectPort = port;
    PostToSelf(ZemProtocolGuid, kRedirectEvent);
}

int CZemAccount::OnOtherEvent(const YOL_GUID& channel, int event, Services::CEventArg* first,
                              Services::CEventArg* second) {
    if (channel != ZemProtocolGuid)
        return 0;
    if (event == kRedirectEvent && status.Shown() == Protocols::Connecting)
        login.OnRedirect(redirectValid, redirectHost, redirectPort);
    if (event == kSearchQueryEvent && first != nullptr)
        directory.SetQuery(static_cast<Services::CEventArg_Data<ZemSearchQuery>*>(first)->data);
    if (event == ZemMenus::kAuthRequestEvent && first != nullptr && second != nullptr)
        menus.RequestAuthorization(static_cast<Services::CEventArg_Data<unsigned int>*>(first)->data,
                                   static_cast<Services::CEventArg_Data<CYolString>*>(second)->data);
    if (event == ZemMenus::kMenuEvent && first != nullptr && second != nullptr)
        menus.Choose(static_cast<Services::CEventArg_Data<unsigned int>*>(first)->data,
                     static_cast<Services::CEventArg_Data<unsigned int>*>(second)->data);
    return 0;
}

CYolString CZemAccount::MailText(int id) const { return ZemPlugin::UiString(id); }

void CZemAccount::AddMailIcon(bool full) {
    CYolArray<unsigned int> icon;
    icon.Add(ZemPlugin::ImageId(full ? kImageMailFull : kImageMailEmpty));
    SendAccountEvent(Protocols::AccountEvent::AddStatusIcon, NewUIntArrayEventArg(icon));
}

void CZemAccount::ChangeMailIcon(bool full) {
    Protocols::StatusIconInfo info;
    info.index = 1;
    info.icon.Add(ZemPlugin::ImageId(full ? kImageMailFull : kImageMailEmpty));
    SendAccountEvent(Protocols::AccountEvent::SetStatusIcon, NewStatusIconEventArg(info));
}

void CZemAccount::RemoveMailIcon() { SendAccountEvent(Protocols::AccountEvent::RemoveStatusIcon, NewIntEventArg(1)); }

void CZemAccount::Notify(const CYolString& title, const CYolFormatString& text) {
    SendAccountEvent(Protocols::AccountEvent::Notification,
                     NewNotificationInfoEventArg(Protocols::NotificationInfo(title, text)));
}

void CZemAccount::OpenUrl(const CYolString& address) {
    SendAccountEvent(Protocols::AccountEvent::OpenUrl, NewStringEventArg(address));
}

void CZemAccount::OwnDetailsReady() {
    PublishOwnDetailsLink();
    SendAccountEvent(Protocols::AccountEvent::OwnDetailsReady);
}

bool CZemAccount::OpenSession(const CYolString& host, unsigned int port) {
    return connection.Open(GetClientId(), host, port, false) == 0;
}

// A server that takes the connection and closes it before naming one is
// said as one that cannot be reached is: it may do so at every try.
void CZemAccount::RedirectFailed(bool named) {
    if (named)
        LoseConnection();
    else
        LoseConnectionSaying(ZemStrServerClosed);
}

namespace {

// The server's period in milliseconds, counted in 64 bits: a period whose
// milliseconds pass 32 bits would wrap to a timer that fires at once. A
// period past the longest is pinged more often than asked, which the server
// takes; one below the shortest would flood it.
unsigned int KeepAliveMs(uint32_t seconds) {
    const uint64_t bounded = std::clamp<uint64_t>(seconds, CZemAccount::kShortestKeepAliveSeconds,
                                                  CZemAccount::kLongestKeepAliveSeconds);
    return static_cast<unsigned int>(bounded * 1000);
}

}  // namespace

void CZemAccount::StartKeepAlive(unsigned int seconds) {
    StartTimer(KeepAliveMs(seconds), &CZemAccount::OnPingTimer, this);
}

unsigned int CZemAccount::OnPingTimer(void* context) {
    auto* account = static_cast<CZemAccount*>(context);
    if (account == nullptr || !account->status.SignedIn())
        return 0;
    account->SendPacket(MrimPacketType::Ping, {});
    return KeepAliveMs(account->login.PingPeriod());
}

unsigned int CZemAccount::OnTypingTimer(void* context) {
    auto* account = static_cast<CZemAccount*>(context);
    if (account == nullptr)
        return 0;
    return account->typing.Expire(CYolClock::Current().Now()) ? 1000 : 0;
}

void CZemAccount::GiveUpSignOn() { LoseConnectionSaying(ZemStrNoAnswer); }

void CZemAccount::LoginAccepted(int signedInWith) {
    StopSignOnTimeout();
    linkWatch.Start();
    status.Show(status.Asked());
    // The user may have chosen another status while the login was on its
    // way: the server let the account in with the old one, which peers see
    // until they are told the new.
    if (status.Asked() != signedInWith)
        SendPacket(MrimPacketType::ChangeStatus, BuildChangeStatusBody(status.Asked()));
    ReportStatus(status.Shown());
}

void CZemAccount::LoginRefused(const CYolString& reason) {
    if (!reason.IsEmpty())
        ShowText(reason);
    status.Refused();
    Disconnect();
}

void CZemAccount::LoggedOut(bool otherComputer) {
    if (otherComputer)
        ShowText(ZemPlugin::UiString(ZemStrOtherComputer));
    status.Refused();
    Disconnect();
}
