#pragma once
// Real proxies the peer suites start on loopback ports of their own, each
// logging every connection it carries: tinyproxy (HTTP CONNECT, with or
// without Basic authentication, to any port or to the ports it is given),
// dante (SOCKS4 and SOCKS5) and microsocks (SOCKS5, with or without a
// password). Each sends what it carries out from an address of its own
// (kProxyOutgoing unless told otherwise), so that a server can tell a
// connection that came through the proxy from one that went around it.
// A peer whose program is not installed says so (START_PEER_OR_SKIP).

#include "PeerProcess.h"
#include "TestSupport.h"

#include <unistd.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace YolTest {

// The address the proxies connect out from; the program's own connections
// leave from 127.0.0.1.
inline constexpr const char* kProxyOutgoing = "127.0.0.2";

// A program on a port of its own.
struct RealPeer {
    // Whose log Connections reads.
    enum class Kind { Other, Tinyproxy, Dante, Microsocks };

    TempFolder dir;
    std::unique_ptr<PeerProcess> process;
    unsigned int port = 0;
    std::string missing;  // the program is not installed
    std::string log;
    Kind kind = Kind::Other;

    // Starts `args` (after the program path) and waits for its port.
    void Start(const std::string& program, std::vector<std::string> args) {
        std::string path = FindProgram(program);
        if (path.empty()) {
            missing = program + " is not installed";
            return;
        }
        args.insert(args.begin(), path);
        log = dir.PathOf("peer.log");
        process = std::make_unique<PeerProcess>(args, log);
        if (!process->WaitForPort(port))
            port = 0;
    }
    std::string Log() const { return ReadText(log); }

    // How many connections to 127.0.0.1:`to` the proxy's log shows it
    // carried (tinyproxy, dante and microsocks).
    size_t Connections(unsigned int to) const {
        const std::string text = Log();
        const std::string port = std::to_string(to);
        if (kind == Kind::Tinyproxy)
            return Count(text, "CONNECT 127.0.0.1:" + port + " ") -
                   Count(text, "Refused CONNECT method on port " + port);
        // dante: "tcp/connect [: CLIENT PROXY -> OUTGOING DESTINATION", as
        // address.port each; microsocks: "connected to HOST:PORT".
        const std::string destination = kind == Kind::Dante ? " 127.0.0.1." + port : " 127.0.0.1:" + port;
        const std::string opening = kind == Kind::Dante ? "tcp/connect [: " : ": connected to ";
        size_t count = 0;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);)
            if (kind != Kind::Other && line.find(opening) != std::string::npos && line.size() > destination.size() &&
                line.compare(line.size() - destination.size(), destination.size(), destination) == 0)
                ++count;
        return count;
    }
    bool Carried(unsigned int to) const { return Connections(to) > 0; }
    // Whether tinyproxy refused a CONNECT to that port.
    bool Refused(unsigned int to) const {
        return Log().find("Refused CONNECT method on port " + std::to_string(to)) != std::string::npos;
    }

private:
    static size_t Count(const std::string& text, const std::string& part) {
        size_t count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
            ++count;
        return count;
    }
};

#define START_PEER_OR_SKIP(peer)                                           \
    do {                                                                    \
        if (!(peer).missing.empty())                                        \
            YOL_SKIP_MISSING_PEER((peer).missing);                          \
        ASSERT_NE((peer).port, 0u) << "peer did not start:\n" << (peer).Log(); \
    } while (0)

struct TinyproxyOptions {
    bool basicAuth = false;  // login "bob", password "secret"
    // The ports CONNECT may reach; none: every port.
    std::vector<unsigned int> connectPorts = {};
    std::string outgoing = kProxyOutgoing;
};

inline std::unique_ptr<RealPeer> Tinyproxy(const TinyproxyOptions& options = {}) {
    auto peer = std::make_unique<RealPeer>();
    peer->kind = RealPeer::Kind::Tinyproxy;
    peer->port = FreePort();
    std::string config = "Port " + std::to_string(peer->port) + "\nListen 127.0.0.1\nBind " + options.outgoing +
                         "\nTimeout 600\nMaxClients 40\nLogLevel Info\nAllow 127.0.0.1\n";
    if (options.basicAuth)
        config += "BasicAuth bob secret\n";
    for (unsigned int port : options.connectPorts)
        config += "ConnectPort " + std::to_string(port) + "\n";
    peer->Start("tinyproxy", {"-d", "-c", peer->dir.Put("tinyproxy.conf", config)});
    return peer;
}

// SOCKS4 and SOCKS5 without authentication, to any port on loopback.
inline std::unique_ptr<RealPeer> Dante(const std::string& outgoing = kProxyOutgoing) {
    auto peer = std::make_unique<RealPeer>();
    peer->kind = RealPeer::Kind::Dante;
    peer->port = FreePort();
    std::string config = "logoutput: stderr\ninternal: 127.0.0.1 port = " + std::to_string(peer->port) +
                         "\nexternal: " + outgoing + "\nclientmethod: none\nsocksmethod: none\n";
    if (::geteuid() == 0)
        config += "user.privileged: root\nuser.unprivileged: nobody\n";
    config +=
        "client pass {\n  from: 127.0.0.0/8 to: 0.0.0.0/0\n}\n"
        "socks pass {\n  from: 127.0.0.0/8 to: 127.0.0.0/8\n  protocol: tcp\n  command: connect\n"
        "  log: connect disconnect error\n}\n";
    peer->Start("danted", {"-f", peer->dir.Put("danted.conf", config), "-N", "1"});
    return peer;
}

// SOCKS5; with `password`, login "bob" and password "secret".
inline std::unique_ptr<RealPeer> Microsocks(bool password, const std::string& outgoing = kProxyOutgoing) {
    auto peer = std::make_unique<RealPeer>();
    peer->kind = RealPeer::Kind::Microsocks;
    peer->port = FreePort();
    std::vector<std::string> args = {"-i", "127.0.0.1", "-p", std::to_string(peer->port), "-b", outgoing};
    if (password)
        args.insert(args.end(), {"-u", "bob", "-P", "secret"});
    peer->Start("microsocks", args);
    return peer;
}

}  // namespace YolTest
