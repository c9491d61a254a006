// The account object: construction, settings, status and connection.

#include "CRuvAccount.h"

#include "CProtocolsManager.h"
#include "CSocketsManager.h"
#include "CYolClock.h"
#include "CYolRand.h"
#include "PluginHelpers.h"
#include "RuvClientIdentity.h"
#include "RuvPackets.h"
#include "RuvPlugin.h"
#include "RuvRoutes.h"
#include "RuvStatuses.h"
#include "RuvStrings.h"
#include "RuvText.h"
#include "YolGuids.h"

#include <algorithm>

namespace {

// What the sockets service answers for a failure not worth retrying.
constexpr int kNoRetry = -3;

}  // namespace

CRuvAccount::CRuvAccount(Services::CServicesManager* servicesManager, unsigned int accountId,
                         unsigned int managerClientId)
    : CAccount(servicesManager, accountId, managerClientId), flapSequence(CYolRand::Rand() & 0x7FFF),
      serverList{CYolString(CRuvSettings::kDefaultServer)} {
    SetProtocolId(RuvProtocolGuid);
    connection.HoldBehind(sendFence);
    session.presence.SetArrivalHook([this](CRuvListItem& item) {
        IdentifyClientOf(item);
        item.presence.iconFile = icons.Lookup(item.name, item.presence.iconHash);
        item.presence.iconPicture = icons.Picture(item.presence.iconFile);
    });
}

void CRuvAccount::IdentifyClientOf(CRuvListItem& item) const {
    RuvContactPresence& presence = item.presence;
    const RuvClientIdentification found = IdentifyUser(RuvClientInputs::FromTlvs(presence.userInfo));
    presence.xStatus = found.xStatus;
    if (!settings.showClientsIcons)
        return;
    presence.clientName = found.clientName;
    presence.clientPicture = found.picture;
}

void CRuvAccount::ShowIcon(const CYolString& screenName, std::string_view hash, const CYolString& path) {
    CRuvListItem* item = session.list.FindBuddy(screenName);
    if (item == nullptr || item->presence.iconHash != hash)
        return;
    item->presence.iconFile = path;
    item->presence.iconPicture = icons.Picture(path);
    session.list.ShowStatus(*item);
}

CRuvAccount::~CRuvAccount() {
    icons.Ended();
    status.StopWaiting();
    connection.Drop();
}

Sockets::CSocketsManager* CRuvAccount::SocketsService() const {
    return servicesManager ? static_cast<Sockets::CSocketsManager*>(servicesManager->GetService(SocketsManagerGuid))
                           : nullptr;
}

CRuvSettingsStore CRuvAccount::Store() const {
    auto* manager = servicesManager
                        ? static_cast<Protocols::CProtocolsManager*>(servicesManager->GetService(ProtocolsManagerGuid))
                        : nullptr;
    return CRuvSettingsStore(manager, accountId);
}

int CRuvAccount::OnInit() {
    Store().Load(settings);
    if (!joined) {
        RuvPlugin::Join(servicesManager);
        RuvPlugin::JoinClientRules(servicesManager, settings.showClientsIcons);
        joined = true;
    }
    session.list.LoadCache(Store().GetListCache());
    session.privacy.TakeStoredMode();
    return 0;
}

// The account's cells on the status bar, in the order their indexes name
// them: its status, then its privacy mode when the settings show it there.
int CRuvAccount::OnReady() {
    Protocols::StatusInfo info;
    info.status = status.Shown();
    RuvPlugin::FindStatus(status.Shown(), info);
    SendAccountEvent(Protocols::AccountEvent::AddStatusIcon, NewUIntArrayEventArg(info.icon));
    if (settings.showPrivStatusInStatusbar) {
        CYolArray<unsigned int> privacy;
        privacy.Add(RuvPlugin::ImageId(RuvPrivacy::ModeImage(session.privacy.Mode())));
        SendAccountEvent(Protocols::AccountEvent::AddStatusIcon, NewUIntArrayEventArg(privacy));
    }
    return 0;
}

int CRuvAccount::OnShutdown() {
    Disconnect();
    status.StopWaiting();
    Store().Save(settings);
    Store().SetListCache(session.list.CacheBytes());
    icons.ReleasePictures();
    if (joined) {
        RuvPlugin::LeaveClientRules(servicesManager);
        RuvPlugin::Leave(servicesManager);
        joined = false;
    }
    return 0;
}

int CRuvAccount::ReloadSettings() {
    const CRuvSettingsStore store = Store();
    CRuvSettings read = settings;
    store.Load(read);
    const SettingsChange change = ChangeTo(read, store);
    TakeSettings(change, [&] {
        const CRuvSettings before = settings;
        settings = read;
        if (change == SettingsChange::Login)
            session.ForgetLogin();
        ApplyChangedSettings(before);
    });
    return 0;
}

Protocols::CAccount::SettingsChange CRuvAccount::ChangeTo(const CRuvSettings& read,
                                                          const CRuvSettingsStore& store) const {
    // Screen names are one name however spelt: only another name is another
    // account. Settings never read before belong to no session.
    if (settings.loaded && !RuvText::SameName(settings.login, read.login))
        return SettingsChange::Login;
    // The connection's way (the proxy set in Preferences) is the sign-on's too.
    if (settings.passwordDigest != read.passwordDigest || !Protocols::SameHost(store.GetServer(), loginServer.host) ||
        store.GetPort() != loginServer.port || connection.RouteChanged())
        return SettingsChange::SignOn;
    return SettingsChange::None;
}

int CRuvAccount::SetXStatus(unsigned int id, const CYolString& title, const CYolString& description) {
    ownStatus.SetXStatus(static_cast<int>(id), title, description);
    return 0;
}

int CRuvAccount::GetLogin(CYolString* out) {
    if (out)
        *out = settings.login;
    return 0;
}

int CRuvAccount::GetStatusInfo(Protocols::Status value, Protocols::StatusInfo* out) {
    if (out)
        RuvPlugin::FindStatus(value, *out);
    return 0;
}

int CRuvAccount::SetLanguage(const CYolString& language) {
    RuvPlugin::ChangeLanguage(language);
    return 0;
}

bool CRuvAccount::Send(const CFlapPacket& packet) {
    if (!connection.IsOpen())
        return false;
    std::string bytes = packet.Serialize();
    return !bytes.empty() && connection.Send(bytes);
}

uint16_t CRuvAccount::NextSequence() {
    uint32_t current = flapSequence.load();
    while (!flapSequence.compare_exchange_weak(current, NextFlapSequence(current))) {
    }
    return static_cast<uint16_t>(NextFlapSequence(current));
}

void CRuvAccount::RestartSequence() { flapSequence = FlapSequenceBase(CYolRand::Rand()); }

uint32_t CRuvAccount::RandomRequestId() { return CYolRand::Rand(); }

int CRuvAccount::SetStatus(Protocols::Status value) {
    return SetStatusWith(value, [this](Protocols::Status wanted) { return Connect(wanted); }, [this] { SignOff(); });
}

void CRuvAccount::SignOff() {
    // A session says goodbye on the close channel before its socket goes,
    // and nothing after it: what the account answers to what the server
    // sent before, handed over as the session ends, does not go.
    if (status.SignedIn()) {
        Send(CFlapPacket(RuvChannel::Close, NextSequence()));
        connection.EndSending();
    }
    Disconnect();
}

int CRuvAccount::Connect(Protocols::Status wanted) {
    if (status.Shown() == Protocols::Connecting && login.State() != RuvLogin::LoginState::Established) {
        // The activation at the end of the login sets what is wanted then;
        // once it has gone, the server hears of a new choice at once.
        status.Ask(wanted);
        return 0;
    }
    if (status.Shown() != Protocols::Offline) {
        ownStatus.SetOnlineStatus(wanted);
        return 0;
    }
    signedOn = false;
    unechoedWords.clear();
    login.Stop();
    const CRuvSettingsStore store = Store();
    loginServer = {store.GetServer(), store.GetPort()};
    const int result = connection.Open(GetClientId(), loginServer.host, loginServer.port);
    status.Ask(wanted);
    if (result != 0) {
        // A connect that cannot even start is said, and tried again unless
        // the service says it is pointless.
        if (result == kNoRetry) {
            ShowText(RuvPlugin::UiString(RuvStrSocketConnectError));
            return result;
        }
        ShowConnectFailure(RuvPlugin::UiString(RuvStrSocketConnectError));
        StartReconnection();
        return result;
    }
    login.Begin();
    status.BeginLogin(wanted);
    ReportStatus(Protocols::Connecting);
    return 0;
}

void CRuvAccount::Disconnect() {
    // What the server sent before the program ends the session goes to the
    // list first.
    if (status.SignedIn())
        connection.HandOverQueued();
    status.Drop();
    StopSignOnTimeout();
    connection.Drop();
    icons.Ended();
    login.Stop();
    if (!status.ShowOffline())
        return;
    StopTimer(&CRuvAccount::KeepAliveTimer, this);
    linkWatch.Stop();
    session.Ended();
    details.Forget();
    meta.ConnectionEnded();
    fileTransfer.EndSession();
    ReportStatus(Protocols::Offline);
}

void CRuvAccount::StartReconnection() {
    const CRuvSettingsStore store = Store();
    if (store.GetKeepAlive() == 0)
        return;
    if (!signedOn) {
        unsigned int index = (store.GetLastServerIndex() + 1u) & 0xFF;
        if (index >= serverList.size())
            index = 0;
        store.SetLastServerIndex(static_cast<unsigned char>(index));
    }
    status.WaitToReconnect(CYolClock::Current().TickCount64() + reconnectDelay);
}

int CRuvAccount::OnSocketConnected(Sockets::CYolSocket* socket, int code) {
    if (icons.OnSocketConnected(socket, code))
        return 0;
    if (transferSlots.Route(socket, Sockets::SocketEvent::ConnectResult, code) || !connection.Owns(socket))
        return 0;
    if (code == 0) {
        if (!signedOn)
            StartSignOnTimeout();
        return 0;
    }
    const bool wanted = status.Asked() != Protocols::Offline;
    Disconnect();
    if (code != kNoRetry && wanted)
        StartReconnection();
    return 0;
}

int CRuvAccount::OnSocketData(Sockets::CYolSocket* socket, int byteCount) {
    if (!SocketsService())
        return -1;
    if (icons.OnSocketData(socket, byteCount) ||
        transferSlots.Route(socket, Sockets::SocketEvent::DataAvailable, byteCount))
        return 0;
    if (!connection.Owns(socket) || status.Shown() == Protocols::Offline)
        return 0;
    HeardFromServer();
    RuvConnection::ReadResult result = connection.OnData(byteCount);
    HeardFromServer();
    if (result == RuvConnection::ReadResult::Failed)
        return -2;
    // Bytes that are no stream end the connection as any lost one does:
    // the user hears why, and the status asked for comes back by itself.
    if (result == RuvConnection::ReadResult::Broken)
        EndConnection(RuvStrUnreadable, true);
    return 0;
}

int CRuvAccount::OnSocketClosed(Sockets::CYolSocket* socket, int code) {
    if (icons.OnSocketClosed(socket))
        return 0;
    // The login connection is dropped by the account itself when the
    // session server takes over, so a close of the socket in use is always
    // a lost connection.
    if (transferSlots.Route(socket, Sockets::SocketEvent::Closed, code) || connection.ReleaseDropped(socket) ||
        !connection.Owns(socket))
        return 0;
    // One that let the account in and then closed is tried again without a
    // word until a try fails; one that closes while it signs the account on
    // would do so at every try, unsaid.
    if (status.Shown() == Protocols::Connecting)
        EndConnection(RuvStrServerClosed, true);
    else
        LoseConnection();
    return 0;
}

void CRuvAccount::LoseConnection() {
    const bool wanted = status.Asked() != Protocols::Offline;
    Disconnect();
    if (wanted)
        StartReconnection();
}

void CRuvAccount::Probe() {
    Send(CPlainSnacPacket(NextSequence(), RuvFamily::Messaging, 0x04, RandomRequestId()));
}

int CRuvAccount::OnSocketError(Sockets::CYolSocket* socket, const CYolString& text) {
    if (connection.Owns(socket))
        ShowConnectFailure(text);
    return 0;
}

void CRuvAccount::OnFrame(std::string_view frame) {
    RouteRuvFrame({&login, &session, &fileTransfer, &icons, &meta}, login.State() == RuvLogin::LoginState::Established,
                  frame);
}

bool CRuvAccount::OpenSession(const CYolString& host, unsigned int port) {
    return connection.Open(GetClientId(), host, port) == 0;
}

void CRuvAccount::EndConnection(int stringId, bool reconnect) {
    // A server that ends the session for good is told every time; one that
    // will be tried again, once for the whole outage.
    if (stringId != 0 && reconnect)
        ShowConnectFailure(RuvPlugin::UiString(stringId));
    else if (stringId != 0)
        ShowText(RuvPlugin::UiString(stringId));
    Disconnect();
    if (reconnect)
        StartReconnection();
}

void CRuvAccount::GiveUpSignOn() { EndConnection(RuvStrNoAnswer, true); }

void CRuvAccount::OwnStatusReported(int reported) {
    signedOn = true;
    StopSignOnTimeout();
    // The server reports each word back in the order it came: the echo of
    // an older word while a newer one is on its way would show, for a
    // moment, a status the user has left, and move the privacy mode after
    // it. The newest word stands (a login's first report signs on with
    // it). A report no word asked for is the server's own and shows.
    const auto echoed = std::find(unechoedWords.begin(), unechoedWords.end(), reported);
    if (echoed != unechoedWords.end()) {
        unechoedWords.erase(unechoedWords.begin(), echoed + 1);
        if (!unechoedWords.empty()) {
            if (!status.SignedIn())
                ShowOwnStatus(RuvStatus::Refined(unechoedWords.back(), status.Asked()));
            return;
        }
    } else {
        unechoedWords.clear();
    }
    ShowOwnStatus(RuvStatus::Refined(reported, status.Asked()));
}

// A status set on a session is shown as soon as its word has gone, as on
// every network: a server that confirms each change then only repeats it,
// and one that never does leaves the account showing what it set. The word
// of the activation waits for the server's own report when none came yet.
void CRuvAccount::StatusWordSent(int value) {
    // A server that never reports back leaves no more than a few behind.
    constexpr size_t kMostUnechoed = 8;
    if (unechoedWords.size() == kMostUnechoed)
        unechoedWords.erase(unechoedWords.begin());
    unechoedWords.push_back(RuvStatus::FromWord(RuvStatus::ToWord(RuvStatus::Sendable(value))));
    if (status.SignedIn())
        ShowOwnStatus(value);
}

void CRuvAccount::ShowOwnStatus(int value) {
    if (value == status.Shown())
        return;
    status.Show(static_cast<Protocols::Status>(value));
    session.privacy.FollowStatus(value, status.Asked(), Store().GetAutoSwitchPrivacy() != 0,
                                 login.State() == RuvLogin::LoginState::Established);
    ReportStatus(status.Shown());
}

void CRuvAccount::SessionActivated() {
    session.Activated();
    linkWatch.Start();
    if (Store().GetKeepAlive() != 0)
        StartTimer(kKeepAliveMs, &CRuvAccount::KeepAliveTimer, this);
}

unsigned int CRuvAccount::KeepAliveTimer(void* context) {
    auto* account = static_cast<CRuvAccount*>(context);
    if (account == nullptr || !account->status.SignedIn())
        return 0;
    account->Send(CFlapPacket(5, account->NextSequence()));
    return kKeepAliveMs;
}

unsigned int CRuvAccount::IconLinkTimer(void* context) {
    auto* account = static_cast<CRuvAccount*>(context);
    return account != nullptr ? account->icons.KeepAlive() : 0;
}
