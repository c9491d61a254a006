/*
 * Brings up the network link a socket connection needs and, when the settings name no proxy, fills
 * in one from the connection manager. ConnectToNetwork waits for the manager and picks a
 * destination, either by access-point name or by mapping an http URL of the proxy or target host.
 * It then establishes a connection and polls its status in WaitConnected until the link is up,
 * fails, times out or is aborted through the wake descriptor. CAlwaysConnected is a manager with
 * one destination whose connections are always up. It reads proxy URLs from environment variables,
 * honouring no_proxy, and splits them with SplitServer and ParsePort. Failures reach the caller as
 * text through the MConnectReport.
 */
#include "ConnectionManager.h"

#include "CSocketsManager.h"
#include "SocketIo.h"

#include <poll.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace Sockets {

namespace {

struct StatusRow {
    unsigned int status;
    const char* text;
};

// ConnMgrStatusText scans these rows in order and takes the first whose status equals the one
// asked for; a status with no row gets no text.
constexpr StatusRow statusTexts[] = {
    {ConnMgrStatus::Disconnected, "Connection is disconnected"},
    {ConnMgrStatus::ConnectionFailed, "Connection failed and can't be reestablished"},
    {ConnMgrStatus::ConnectionCanceled, "User aborted connection"},
    {ConnMgrStatus::ConnectionDisabled, "Connection is ready to connect but disabled"},
    {ConnMgrStatus::NoPathToDestination, "No path could be found to destination"},
    {ConnMgrStatus::PhoneOff, "Phone resource needed and phone is off"},
    {ConnMgrStatus::ExclusiveConflict,
     "The connection could not be established because it would multi-home an exclusive connection"},
    {ConnMgrStatus::NoResources, "Failed to allocate resources to make the connection"},
    {ConnMgrStatus::ConnectionLinkFailed, "Connection link disconnected prematurely"},
    {ConnMgrStatus::AuthenticationFailed, "Failed to authenticate user"},
    {ConnMgrStatus::NoPathWithProperty,
     "Path with connection having requested property, ex. WAKE_ON_INCOMING, is not available"},
};

struct ProxyKindRow {
    const char* scheme;
    unsigned int kind;
};

// Maps a lowercased scheme to a proxy kind. socks4a shares kind 4, and socks and socks5h share
// kind 8, so those distinctions are not kept. Kind 0 is never listed, and ParseProxyUrl uses it to
// mark an unknown scheme.
constexpr ProxyKindRow proxySchemes[] = {
    {"http", 1}, {"socks4", 4}, {"socks4a", 4}, {"socks5", 8}, {"socks5h", 8}, {"socks", 8},
};

// Configured proxy kind -> the proxy type of the connection settings.
struct ProxyTypeRow {
    unsigned int kind;
    unsigned int type;
};

// A kind with no row here leaves the settings without a proxy in ConnectToNetwork.
constexpr ProxyTypeRow proxyTypes[] = {
    {1, ProxyType::Http},
    {4, ProxyType::Socks4},
    {8, ProxyType::Socks5},
};

// Formats one number with a printf format. Example: 0xFFFFFFFF with " 0x%X" is 11 characters,
// which fits the 16-byte buffer with its terminator.
CYolString Hex(unsigned int value, const char* format) {
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    return CYolString::FromUtf8(text);
}

std::string Lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Each %XY with two hex digits becomes that byte, and a % without two hex digits after it stays
// literal. So "a%2Fb" gives "a/b" and "50%" stays "50%".
std::string PercentDecode(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The connection of the always-connected network.
class CAlwaysUp final : public CNetworkConnection {
public:
    // No change descriptor is needed, because QueryStatus reports Connected at once and
    // WaitConnected never reaches its wait.
    int ChangeFd() const override { return -1; }
    int QueryStatus(unsigned int& status) override {
        status = ConnMgrStatus::Connected;
        return 0;
    }
};

// Waits until the connection is up. Empty when it is, else the detail of
// the failure.
CYolString WaitConnected(CNetworkConnection& connection, int wakeFd, int roundMs) {
    for (;;) {
        unsigned int status = 0;
        // The status is read again at the top of every round, so a change signalled on the change
        // descriptor is acted on in the next round.
        int query = connection.QueryStatus(status);
        if (query != 0)
            return u" can't determine connection status" + Hex(static_cast<unsigned int>(query), " 0x%X");
        if (status == ConnMgrStatus::Connected)
            return {};
        // A status with bit 0x20 set ends the wait as a failure, except the two waiting states,
        // which keep looping. A code with no text is shown in hex, for example 0x21 as " 0x21".
        if ((status & 0x20) && status != ConnMgrStatus::WaitingForPath && status != ConnMgrStatus::WaitingForPhone) {
            CYolString text = ConnMgrStatusText(status);
            return text.IsEmpty() ? Hex(status, " 0x%X") : u": " + text;
        }
        // With a change descriptor the wait is on it and the wake descriptor ends it early;
        // without one the wait is on the wake descriptor alone. Each wait is bounded by roundMs.
        int wait = connection.ChangeFd() >= 0 ? WaitFor(connection.ChangeFd(), POLLIN, wakeFd, roundMs)
                                              : WaitFor(wakeFd, POLLIN, -1, roundMs);
        // In the wake-only wait, a ready descriptor (0) can only mean the wake fired, so it counts
        // as an abort, like Interrupted.
        if (wait == SocketError::Interrupted || (connection.ChangeFd() < 0 && wait == 0))
            return u": user aborted connection";
        // A time-out ends the whole wait instead of starting another round, and names the last
        // status when that status has text.
        if (wait == SocketError::TimedOut) {
            CYolString text = ConnMgrStatusText(status);
            return text.IsEmpty() ? CYolString(u": timeout expired ") : u": timeout expired (" + text + u")";
        }
        // Any other non-zero result is an error of the wait itself. A 0 on the change descriptor
        // loops back to query the status again.
        if (wait != 0)
            return u" state detection error" + Hex(static_cast<unsigned int>(wait), " 0x%X");
    }
}

// A port as text: decimal digits only, 1 to 65535. The digits are checked
// before any conversion, so that no overlong number wraps into range.
bool ParsePort(const std::string& text, unsigned int& port) {
    // Five digits reach at most 99999, which fits without wrapping, and the range check below then
    // refuses it. "08080" passes as 8080, and "0" fails.
    if (text.empty() || text.size() > 5)
        return false;
    unsigned int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<unsigned int>(c - '0');
    }
    if (value < 1 || value > 0xFFFF)
        return false;
    port = value;
    return true;
}

// "host[:port]" -> host and port (0 when none is given); an IPv6 host comes
// in brackets. Empty when it splits, else what is wrong with it.
std::string SplitServer(const std::string& server, std::string& host, unsigned int& port) {
    size_t colon;
    // Bracketed form: "[::1]:1080" gives host "::1" and leaves colon on the ':' after the bracket.
    // "[::1]x" is refused.
    if (!server.empty() && server.front() == '[') {
        size_t close = server.find(']');
        if (close == std::string::npos)
            return "no closing bracket after the IPv6 address";
        host = server.substr(1, close - 1);
        colon = close + 1;
        if (colon < server.size() && server[colon] != ':')
            return "text after the IPv6 address";
    } else {
        // Unbracketed form: the first colon splits, so "a:b:c" gives host "a" and port text "b:c",
        // which ParsePort refuses. With no colon, substr takes the whole text as the host.
        colon = server.find(':');
        host = server.substr(0, colon);
    }
    if (host.empty())
        return "no host name";
    // A bracket left in the host would make the address given back unreadable
    // ("[[]" as the server "[:1080").
    if (host.find_first_of("[]") != std::string::npos)
        return "bracket inside the host name";
    port = 0;
    // No port, or a bare trailing colon as in "proxy:", leaves port 0 and succeeds; callers decide
    // what 0 means.
    if (colon >= server.size() || colon + 1 == server.size())
        return {};
    std::string digits = server.substr(colon + 1);
    if (!ParsePort(digits, port))
        return "port \"" + digits + "\" is not a number from 1 to 65535";
    return {};
}

}  // namespace

// Returns an empty string for a status with no row, which callers test in order to fall back to
// the hex code.
CYolString ConnMgrStatusText(unsigned int status) {
    for (const auto& row : statusTexts)
        if (row.status == status)
            return CYolString::FromUtf8(row.text);
    return {};
}

// --- the always-connected stand-in ------------------------------------------

CAlwaysConnected::CAlwaysConnected(EnvironmentLookup environment) : environment(std::move(environment)) {}

// Returns 0 at once, whatever wait is asked for.
int CAlwaysConnected::WaitReady(int) { return 0; }

// Only index 0 exists, so the enumeration in ConnectToNetwork stops at 1, and an access point
// matches only when it is named "The Internet".
bool CAlwaysConnected::EnumDestination(int index, CYolString& description) {
    if (index != 0)
        return false;
    description = u"The Internet";
    return true;
}

// Every URL maps to destination 0, with success.
int CAlwaysConnected::MapUrl(const CYolString&, int& destination) {
    destination = 0;
    return 0;
}

// Each call allocates a new CAlwaysUp whatever the destination. The caller owns it until it hands
// it back to Release, which deletes it.
int CAlwaysConnected::Establish(int, CNetworkConnection*& connection) {
    connection = new CAlwaysUp;
    return 0;
}

void CAlwaysConnected::Release(CNetworkConnection* connection, bool) { delete connection; }

const char* CAlwaysConnected::Lookup(const char* name) const {
    // When an injected lookup is set, it is used instead of getenv for every name.
    return environment ? environment(name) : std::getenv(name);
}

bool CAlwaysConnected::GetProxyConfig(const CYolString& host, ProxyConfig& config) {
    // Precedence is all_proxy, then https_proxy, then http_proxy, each in lower case before upper
    // case. The first variable that is set and non-empty decides, and the rest are not read.
    static const char* const names[][2] = {
        {"all_proxy", "ALL_PROXY"}, {"https_proxy", "HTTPS_PROXY"}, {"http_proxy", "HTTP_PROXY"}};
    // NO_PROXY is read only when no_proxy is unset or empty. A match returns false before any
    // proxy variable is looked at.
    const char* noProxy = Lookup("no_proxy");
    if (!noProxy || !*noProxy)
        noProxy = Lookup("NO_PROXY");
    if (noProxy && NoProxyMatches(noProxy, host.ToUtf8()))
        return false;
    for (const auto& pair : names) {
        for (const char* name : pair) {
            const char* value = Lookup(name);
            if (!value || !*value)
                continue;
            std::string fault;
            // A variable that fails to parse still ends the search. It returns true with a cleared
            // config that carries only the fault text, which ConnectToNetwork turns into
            // ProxyUnusable.
            if (!ParseProxyUrl(value, config, fault)) {
                config = ProxyConfig();
                config.fault = CYolString::FromUtf8(std::string("Proxy variable ") + name + ": " + fault);
            }
            return true;
        }
    }
    return false;
}

bool CAlwaysConnected::ParseProxyUrl(const std::string& url, ProxyConfig& config, std::string& fault) {
    std::string rest = url;
    unsigned int kind = 1;
    size_t schemeEnd = rest.find("://");
    if (schemeEnd != std::string::npos) {
        std::string scheme = Lower(rest.substr(0, schemeEnd));
        kind = 0;
        for (const auto& row : proxySchemes)
            if (scheme == row.scheme)
                kind = row.kind;
        if (kind == 0) {
            fault = "scheme \"" + scheme + "\" is not a proxy this program speaks";
            return false;
        }
        rest = rest.substr(schemeEnd + 3);
    }
    // Everything from the first slash on is dropped before credentials are looked for.
    rest = rest.substr(0, rest.find('/'));
    std::string user, password;
    // The last @ splits, so an unencoded @ in the credentials stays with them. The first colon of
    // the credentials ends the user, so a password may hold colons.
    size_t at = rest.rfind('@');
    if (at != std::string::npos) {
        std::string credentials = rest.substr(0, at);
        rest = rest.substr(at + 1);
        size_t colon = credentials.find(':');
        user = PercentDecode(credentials.substr(0, colon));
        if (colon != std::string::npos)
            password = PercentDecode(credentials.substr(colon + 1));
    }
    std::string host;
    unsigned int port = 0;
    fault = SplitServer(rest, host, port);
    if (!fault.empty())
        return false;
    // Port 0 from SplitServer means none was given, and 1080 is used for every kind, HTTP
    // included.
    if (port == 0)
        port = 1080;
    // A colon can remain in the host only from a bracketed literal, so the brackets go back on and
    // the server text splits again the same way.
    bool v6 = host.find(':') != std::string::npos;
    config.kind = kind;
    config.server = CYolString::FromUtf8((v6 ? "[" + host + "]" : host) + ":" + std::to_string(port));
    config.userName = CYolString::FromUtf8(user);
    config.password = CYolString::FromUtf8(password);
    return true;
}

bool CAlwaysConnected::NoProxyMatches(const std::string& noProxy, const std::string& rawHost) {
    std::string host = Lower(rawHost);
    size_t start = 0;
    // After the last entry, start goes one past the end, which ends the loop. An empty list yields
    // one empty entry, and that entry is skipped.
    while (start <= noProxy.size()) {
        size_t comma = noProxy.find(',', start);
        std::string entry = noProxy.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        start = comma == std::string::npos ? noProxy.size() + 1 : comma + 1;
        while (!entry.empty() && std::isspace(static_cast<unsigned char>(entry.front())))
            entry.erase(entry.begin());
        while (!entry.empty() && std::isspace(static_cast<unsigned char>(entry.back())))
            entry.pop_back();
        entry = Lower(entry);
        if (entry.empty())
            continue;
        if (entry == "*")
            return true;
        // A leading dot is dropped, so ".example.com" also matches "example.com" itself.
        if (entry.front() == '.')
            entry.erase(entry.begin());
        if (host == entry)
            return true;
        // The suffix must follow a dot: "example.com" matches "a.example.com" but not
        // "badexample.com".
        if (host.size() > entry.size() && host.compare(host.size() - entry.size(), entry.size(), entry) == 0 &&
            host[host.size() - entry.size() - 1] == '.')
            return true;
    }
    return false;
}

// --- the network step --------------------------------------------------------

int ConnectToNetwork(CConnectionManager& manager, ConnectionSettings& settings, int wakeFd, int roundMs,
                     MConnectReport& report, CNetworkConnection*& connection) {
    // connection is set only after the link is up, and before the proxy part. A ProxyUnusable
    // return therefore still leaves the caller holding an established connection.
    connection = nullptr;
    report.ReportProgress(u"Connect to network");
    // A non-zero result is passed back unchanged, with nothing reported.
    int ready = manager.WaitReady(10000);
    if (ready != 0)
        return ready;

    // A proxy on this very machine needs no network to be reached: the
    // network is the one towards the destination.
    bool viaProxy = settings.proxyType != ProxyType::None && settings.proxyHost != u"localhost" &&
                    settings.proxyHost != u"127.0.0.1";
    // This URL is used only by MapUrl, when no access point matches.
    CYolString url = u"http://" + (viaProxy ? settings.proxyHost : settings.host);

    int destination = -1;
    // The access point is matched by exact description among the manager's destinations. When none
    // matches, the code falls back to MapUrl.
    if (!settings.accessPoint.IsEmpty()) {
        CYolString description;
        for (int i = 0; manager.EnumDestination(i, description); ++i) {
            if (description == settings.accessPoint) {
                destination = i;
                break;
            }
        }
    }
    CYolString detail;
    if (destination < 0) {
        int mapped = manager.MapUrl(url, destination);
        if (mapped != 0)
            detail = u": can't find network (0x" + Hex(static_cast<unsigned int>(mapped), "%08X") + u")";
    }
    CNetworkConnection* established = nullptr;
    if (detail.IsEmpty()) {
        int result = manager.Establish(destination, established);
        if (result != 0)
            detail = u": connection request error" + Hex(static_cast<unsigned int>(result), " 0x%X");
    }
    // Each stage runs only while detail is empty, so the first failure's text is the one reported.
    // An Establish that succeeds without a connection skips the status wait.
    if (detail.IsEmpty() && established)
        detail = WaitConnected(*established, wakeFd, roundMs);
    // On any failure, a connection that was made goes back to the manager, so the caller never
    // receives it.
    if (!detail.IsEmpty()) {
        if (established)
            manager.Release(established, false);
        report.ReportError(u"Network error" + detail);
        return -1;
    }
    connection = established;

    // Settings that already name a proxy keep it. Only settings without one are offered the
    // manager's proxy for the target host.
    if (settings.proxyType != ProxyType::None)
        return 0;
    ProxyConfig config;
    if (!manager.GetProxyConfig(settings.host, config))
        return 0;
    if (!config.fault.IsEmpty()) {
        report.ReportError(config.fault);
        return ProxyUnusable;
    }
    // The kind picks the proxy type. A kind with no row leaves the settings without a proxy and
    // still returns 0.
    for (const auto& row : proxyTypes) {
        if (row.kind != config.kind)
            continue;
        std::string host;
        unsigned int port = 0;
        std::string fault = SplitServer(config.server.ToUtf8(), host, port);
        // Port 0 here means the server text carried no port, and that is refused rather than
        // defaulted. A bracketed IPv6 host comes back without its brackets.
        if (fault.empty() && port == 0)
            fault = "no port";
        if (!fault.empty()) {
            report.ReportError(u"Proxy server " + config.server + u": " + CYolString::FromUtf8(fault));
            return ProxyUnusable;
        }
        report.ReportProgress(u"Connect to network");
        settings.proxyType = row.type;
        settings.proxyHost = CYolString::FromUtf8(host);
        settings.proxyPort = port;
        // proxyAuth is 1 exactly when a user name is present; the password is copied either way.
        settings.proxyAuth = config.userName.IsEmpty() ? 0 : 1;
        settings.proxyLogin = config.userName;
        settings.proxyPassword = config.password;
    }
    return 0;
}

}  // namespace Sockets
