// The account's connection: connecting under a wanted status, the socket
// events and the stream they carry, and losing the connection.

#include "CJabberAccount.h"

#include "JabberPlugin.h"
#include "JabberStrings.h"
#include "PluginConnect.h"

int CJabberAccount::Connect(Protocols::Status wanted) {
    if (wanted == Protocols::Offline)
        return -2;
    if (status.Shown() == Protocols::Connecting) {
        status.Ask(wanted);
        return 0;
    }
    if (status.SignedIn()) {
        status.Ask(wanted);
        ApplyStatus(wanted);
        ReportStatus(wanted);
        return 0;
    }
    if (!SocketsService())
        return PluginConnect::NoService;
    pendingIqs.Clear();
    rosterRequest = -1;
    roster.ForgetGroupsBeforeRoster();
    if (int result = connection.Open(clientId, settings.host, settings.hostPort, settings.useSsl); result != 0)
        return result;

    status.BeginLogin(wanted);
    ReportStatus(Protocols::Connecting);
    return 0;
}

int CJabberAccount::OnSocketConnected(Sockets::CYolSocket* connected, int code) {
    if (transferSlots.Route(connected, Sockets::SocketEvent::ConnectResult, code))
        return 0;
    if (!connection.Owns(connected))
        return 0;
    if (code == 0) {
        connection.OnConnected();
        StartSignOnTimeout();
        login.Begin();
        return 0;
    }
    const bool wanted = status.Asked() != Protocols::Offline;
    Disconnect();
    if (code != -3 && wanted)
        StartReconnect();
    return 0;
}

int CJabberAccount::OnSocketError(Sockets::CYolSocket* socket, const CYolString& text) {
    if (connection.Owns(socket))
        ShowConnectFailure(text);
    return 0;
}

void CJabberAccount::GiveUpSignOn() { LoseConnectionSaying(JabberStrNoAnswer); }

int CJabberAccount::OnSocketClosed(Sockets::CYolSocket* closed, int code) {
    if (transferSlots.Route(closed, Sockets::SocketEvent::Closed, code) || connection.ReleaseDropped(closed) ||
        !connection.Owns(closed))
        return 0;
    // One that let the account in and then closed is tried again without a
    // word until a try fails; one that closes while it signs the account on
    // would do so at every try, unsaid.
    if (status.Shown() == Protocols::Connecting)
        LoseConnectionSaying(JabberStrServerClosed);
    else
        LoseConnection();
    return 0;
}

void CJabberAccount::LoseConnection() {
    if (status.Asked() == Protocols::Offline)
        return;
    Disconnect();
    StartReconnect();
}

void CJabberAccount::LoseConnectionSaying(int stringId) {
    LoseConnection();
    ShowConnectFailure(JabberPlugin::UiString(stringId));
}

int CJabberAccount::OnSocketData(Sockets::CYolSocket* from, int byteCount) {
    if (transferSlots.Route(from, Sockets::SocketEvent::DataAvailable, byteCount))
        return 0;
    if (status.Shown() == Protocols::Offline || !connection.Owns(from))
        return 0;
    HeardFromServer();
    const XmppConnection::ReadResult result = connection.OnData(byteCount);
    HeardFromServer();
    // Bytes that are no stream end the connection as any lost one does, and
    // the user hears why: the next attempt may well get in.
    if (result == XmppConnection::ReadResult::Broken)
        LoseConnectionSaying(JabberStrUnreadable);
    return 0;
}

void CJabberAccount::OnStreamHeader(const XmlNode& header) {
    if (streamScope.OpenStream(header).Is(JabberNs::Streams, "stream"))
        login.OnStreamHeader(header);
}

bool CJabberAccount::SendStanza(const XmlNode& element) { return SendText(element.Serialize()); }

bool CJabberAccount::SendText(std::string_view text) { return connection.SendText(text); }
