// The sockets service against real proxies and a real TLS server, started by
// each test on loopback: tinyproxy (HTTP CONNECT, with and without Basic
// authentication), dante (SOCKS4, SOCKS5), microsocks (SOCKS5 with a
// password) and openssl s_server with certificates of a CA made for the run.
// A test skips only when the peer's program is not installed.

#include "PeerSupport.h"
#include "RealProxies.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <mutex>

using namespace Sockets;
using namespace SocketsTest;
using namespace YolTest;

namespace {

::testing::Environment* const pki = ::testing::AddGlobalTestEnvironment(new TestPkiEnvironment);

// openssl s_server answering each line reversed, with one of the test PKI's
// server certificates; with `forLocalhost`, that one is shown only to clients
// asking for "localhost" by SNI, and the others get `certificate`.
std::unique_ptr<RealPeer> TlsServer(const std::string& certificate, const std::string& forLocalhost = "") {
    // The peer is returned even when the test PKI is absent or not ready: it then carries only the
    // `missing` reason and no port, and Start is never called.
    auto peer = std::make_unique<RealPeer>();
    if (!TestPkiEnvironment::instance || !TestPkiEnvironment::instance->ready) {
        peer->missing = "openssl is not installed";
        return peer;
    }
    // FreePort picks the port before s_server binds it, and the callers learn it only through
    // peer->port.
    peer->port = FreePort();
    std::vector<std::string> args = {"s_server", "-accept", "127.0.0.1:" + std::to_string(peer->port), "-cert",
                                     TestPkiEnvironment::instance->Cert(certificate), "-key", TestPkiEnvironment::instance->Key(certificate),
                                     "-rev", "-quiet"};
    // With `forLocalhost`, a client that names "localhost" by SNI is served the second pair. The
    // byName server in TlsVerifiesChainAndHostName shows "wronghost" by default and "good" for
    // localhost, so it passes only when the client sends the name.
    if (!forLocalhost.empty())
        args.insert(args.end(), {"-servername", "localhost", "-cert2", TestPkiEnvironment::instance->Cert(forLocalhost), "-key2",
                                 TestPkiEnvironment::instance->Key(forLocalhost)});
    // Whether openssl really started is left to the caller's START_PEER_OR_SKIP.
    peer->Start("openssl", args);
    return peer;
}

// The destination behind the proxies: says "hello" at once, then echoes.
LoopbackServer::Serve GreetAndEcho() {
    // The handler gets each accepted connection's fd. It greets first, so a test can check that
    // bytes arriving right behind the proxy's reply reach the owner and are not lost.
    return [](int fd, LoopbackServer&) {
        LoopbackServer::WriteAll(fd, "hello");
        char buffer[4096];
        ssize_t n;
        // The loop echoes exactly the n bytes of each recv. It ends when recv returns 0 because
        // the peer closed, or -1 on an error.
        while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
            LoopbackServer::WriteAll(fd, std::string(buffer, static_cast<size_t>(n)));
    };
}

// These are the four progress events every proxied attempt shows before its result. Each test
// appends a tail: "2 0" on success, or a "9" message followed by "2" and a code on failure.
const std::vector<std::string> viaProxy = {"8 Connect to network", "8 Address translation", "8 Connect to 127.0.0.1",
                                           "8 Init proxy server"};

// `a` is taken by value, so callers can pass the shared prefix and it stays unchanged; the result
// is `a` followed by `b`.
std::vector<std::string> Plus(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Members are built in declaration order, so `rig` exists before `socket`'s initializer calls
// rig.ConnectAndWait. Swapping the two members would call it on an unbuilt rig.
struct Attempt {
    ServiceRig rig;
    CYolSocket* socket;
    explicit Attempt(const ConnectionSettings& settings) : socket(rig.ConnectAndWait(settings)) {}
    std::vector<std::string> Sequence() { return rig.Sequence(socket); }
    // Sends and reads back what the far end answers.
    std::string RoundTrip(const std::string& out, size_t answer) {
        // The whole string must go out in one Send call. `answer` is the byte count awaited back,
        // for example 4 for "ping".
        EXPECT_EQ(rig.sockets->Send(socket, out.data(), static_cast<int>(out.size()), 0), static_cast<int>(out.size()));
        return rig.ReadFor(socket, answer);
    }
};

// The settings are taken as a copy, so a shared base stays unchanged. An empty password, as in the
// SOCKS4 user-id case, is passed as it is.
ConnectionSettings WithLogin(ConnectionSettings settings, const char16_t* login, const char16_t* password) {
    settings.proxyAuth = 1;
    settings.proxyLogin = login;
    settings.proxyPassword = password;
    return settings;
}

}  // namespace

// --- HTTP CONNECT: tinyproxy --------------------------------------------------------------

TEST(SocketsRealPeers, TinyproxyTunnelsAndKeepsTheBytesBehindItsReply) {
    // Reading "hello" before the echo shows that the destination's greeting, sent right behind
    // tinyproxy's success reply, was kept for the owner.
    auto proxy = Tinyproxy();
    START_PEER_OR_SKIP(*proxy);
    LoopbackServer destination(GreetAndEcho());
    Attempt attempt(ServiceRig::Via(ProxyType::Http, proxy->port, "127.0.0.1", destination.Port()));
    EXPECT_EQ(attempt.Sequence(), Plus(viaProxy, {"2 0"}));
    EXPECT_EQ(attempt.rig.ReadFor(attempt.socket, 5), "hello");
    EXPECT_EQ(attempt.RoundTrip("ping", 4), "ping");
}

TEST(SocketsRealPeers, TinyproxyWithBasicAuthentication) {
    // `{true}` starts tinyproxy with Basic authentication; one proxy and one destination serve all
    // three cases.
    auto proxy = Tinyproxy({true});
    START_PEER_OR_SKIP(*proxy);
    LoopbackServer destination(GreetAndEcho());
    auto settings = ServiceRig::Via(ProxyType::Http, proxy->port, "127.0.0.1", destination.Port());
    struct Case {
        const char* name;
        ConnectionSettings settings;
        std::vector<std::string> tail;
    } cases[] = {
        {"right password", WithLogin(settings, u"bob", u"secret"), {"2 0"}},
        // tinyproxy answers credentials it refuses with 401 (and none at all with 407)
        {"wrong password", WithLogin(settings, u"bob", u"guess"),
         {"9 HTTP proxy server error 401: the proxy refused the user name or password", "2 401"}},
        {"no login", settings, {"9 HTTP proxy server error 407: the proxy wants a user name and password", "2 407"}},
    };
    // Each case gets a fresh Attempt, with its own rig and socket, so a refused handshake leaves
    // nothing for the next case.
    for (const auto& c : cases) {
        Attempt attempt(c.settings);
        EXPECT_EQ(attempt.Sequence(), Plus(viaProxy, c.tail)) << c.name;
    }
}

// --- SOCKS4 and SOCKS5: dante -----------------------------------------------------------------

TEST(SocketsRealPeers, DanteSocks4GrantsAndRefuses) {
    auto proxy = Dante();
    START_PEER_OR_SKIP(*proxy);
    LoopbackServer destination(GreetAndEcho());
    // A server built with no handler and stopped at once leaves a port that nothing listens on, so
    // dante's connect to it is refused.
    LoopbackServer gone(nullptr);
    unsigned int closedPort = gone.Port();
    gone.Stop();

    Attempt granted(ServiceRig::Via(ProxyType::Socks4, proxy->port, "127.0.0.1", destination.Port()));
    EXPECT_EQ(granted.Sequence(), Plus(viaProxy, {"2 0"}));
    EXPECT_EQ(granted.rig.ReadFor(granted.socket, 5), "hello");
    EXPECT_EQ(granted.RoundTrip("ping", 4), "ping");

    // With a login set, SOCKS4 sends "alice" along with the request; dante still grants it.
    Attempt withUserId(
        WithLogin(ServiceRig::Via(ProxyType::Socks4, proxy->port, "127.0.0.1", destination.Port()), u"alice", u""));
    EXPECT_EQ(withUserId.Sequence(), Plus(viaProxy, {"2 0"}));

    Attempt refused(ServiceRig::Via(ProxyType::Socks4, proxy->port, "127.0.0.1", closedPort));
    // The SOCKS4 refusal ends with the code -1 rather than a code of its own.
    EXPECT_EQ(refused.Sequence(), Plus(viaProxy, {"9 SOCKS4 proxy server error", "2 -1"}));
}

TEST(SocketsRealPeers, DanteSocks5WithoutAuthentication) {
    auto proxy = Dante();
    START_PEER_OR_SKIP(*proxy);
    LoopbackServer destination(GreetAndEcho());
    Attempt attempt(ServiceRig::Via(ProxyType::Socks5, proxy->port, "127.0.0.1", destination.Port()));
    EXPECT_EQ(attempt.Sequence(), Plus(viaProxy, {"2 0"}));
    EXPECT_EQ(attempt.rig.ReadFor(attempt.socket, 5), "hello");
    EXPECT_EQ(attempt.RoundTrip("ping", 4), "ping");
}

// SOCKS5 hands the proxy the destination's name and the program looks up
// none (the proxy's address is written as one); SOCKS4, which can carry no
// name, looks the destination up itself.
TEST(SocketsRealPeers, OnlySocks4LooksTheDestinationUpAroundTheProxy) {
    auto dante = Dante();
    // Both proxies must be installed, or the whole test skips.
    START_PEER_OR_SKIP(*dante);
    auto microsocks = Microsocks(false);
    START_PEER_OR_SKIP(*microsocks);
    LoopbackServer destination(GreetAndEcho());
    struct Case {
        const char* name;
        unsigned int type;
        unsigned int port;
        std::vector<std::string> lookedUp;
    } cases[] = {
        {"SOCKS5 through dante", ProxyType::Socks5, dante->port, {}},
        {"SOCKS5 through microsocks", ProxyType::Socks5, microsocks->port, {}},
        {"SOCKS4 through dante", ProxyType::Socks4, dante->port, {"localhost"}},
    };
    for (const auto& c : cases) {
        // `names` and `lock` are shared pointers copied into the resolver, so they stay alive for
        // as long as the resolver does. The mutex guards the list against resolver calls from the
        // service's threads.
        auto names = std::make_shared<std::vector<std::string>>();
        auto lock = std::make_shared<std::mutex>();
        SocketOptions options = ServiceRig::QuickOptions();
        options.resolve = [names, lock](const std::string& host, const std::string& port, int family,
                                        std::vector<SocketAddress>& out) {
            {
                std::lock_guard<std::mutex> hold(*lock);
                names->push_back(host);
            }
            // The hook only records the host and then defers to the system resolver. In the SOCKS4
            // case it records only "localhost", the destination, while no proxy address appears in
            // any case.
            return SystemResolve(host, port, family, out);
        };
        ServiceRig rig(options);
        // The destination is given by name ("localhost"), so the only thing that differs between
        // the cases is who resolves it.
        CYolSocket* socket = rig.ConnectAndWait(ServiceRig::Via(c.type, c.port, "localhost", destination.Port()));
        EXPECT_EQ(rig.Sequence(socket), Plus(viaProxy, {"2 0"})) << c.name;
        EXPECT_EQ(rig.ReadFor(socket, 5), "hello") << c.name;
        // The lock is held through the comparison, so a late resolver call cannot change the list
        // while it is read.
        std::lock_guard<std::mutex> hold(*lock);
        EXPECT_EQ(*names, c.lookedUp) << c.name;
    }
}

// --- SOCKS5 with a password: microsocks -------------------------------------------------------

TEST(SocketsRealPeers, MicrosocksSocks5UserAndPassword) {
    // `open` needs no password and `guarded` does; both are started before the cases run.
    auto open = Microsocks(false);
    START_PEER_OR_SKIP(*open);
    auto guarded = Microsocks(true);
    START_PEER_OR_SKIP(*guarded);
    LoopbackServer destination(GreetAndEcho());
    struct Case {
        const char* name;
        ConnectionSettings settings;
        std::vector<std::string> tail;
    } cases[] = {
        {"no password needed", ServiceRig::Via(ProxyType::Socks5, open->port, "127.0.0.1", destination.Port()),
         {"2 0"}},
        {"right password",
         WithLogin(ServiceRig::Via(ProxyType::Socks5, guarded->port, "127.0.0.1", destination.Port()), u"bob",
                   u"secret"),
         {"2 0"}},
        {"wrong password",
         WithLogin(ServiceRig::Via(ProxyType::Socks5, guarded->port, "127.0.0.1", destination.Port()), u"bob",
                   u"guess"),
         {"9 SOCKS5 proxy server error: the proxy refused the user name or password", "2 -1"}},
        {"no password offered", ServiceRig::Via(ProxyType::Socks5, guarded->port, "127.0.0.1", destination.Port()),
         {"9 SOCKS5 proxy server error: the proxy wants a user name and password", "2 -1"}},
    };
    for (const auto& c : cases) {
        Attempt attempt(c.settings);
        EXPECT_EQ(attempt.Sequence(), Plus(viaProxy, c.tail)) << c.name;
        // Only the successful cases have a one-entry tail ("2 0"), so only they read the
        // destination's greeting.
        if (c.tail.size() == 1) {
            EXPECT_EQ(attempt.rig.ReadFor(attempt.socket, 5), "hello") << c.name;
        }
    }
}

// --- TLS: openssl s_server --------------------------------------------------------------------

TEST(SocketsRealPeers, TlsVerifiesChainAndHostName) {
    // The tests get four servers: a trusted certificate, a certificate for another host, one from
    // an unknown authority, and `byName`, which shows the right certificate only to SNI
    // "localhost".
    auto good = TlsServer("good");
    START_PEER_OR_SKIP(*good);
    auto wrongHost = TlsServer("wronghost");
    START_PEER_OR_SKIP(*wrongHost);
    auto untrusted = TlsServer("untrusted");
    START_PEER_OR_SKIP(*untrusted);
    auto byName = TlsServer("wronghost", "good");
    START_PEER_OR_SKIP(*byName);
    const std::vector<std::string> direct = {"8 Connect to network", "8 Address translation", "8 Connect to localhost",
                                             "8 Init secure connection"};
    struct Case {
        const char* name;
        unsigned int port;
        const char* host;
        std::vector<std::string> sequence;
    } cases[] = {
        {"trusted, by name", good->port, "localhost", Plus(direct, {"2 0"})},
        {"the name goes out by SNI", byName->port, "localhost", Plus(direct, {"2 0"})},
        {"trusted, by address", good->port, "127.0.0.1",
         {"8 Connect to network", "8 Address translation", "8 Connect to 127.0.0.1", "8 Init secure connection",
          "2 0"}},
        {"certificate for another host", wrongHost->port, "localhost",
         Plus(direct, {"9 Secure connection error: certificate verification failed (hostname mismatch)", "2 -1"})},
        {"certificate of an unknown authority", untrusted->port, "localhost",
         Plus(direct,
              {"9 Secure connection error: certificate verification failed (unable to get local issuer certificate)",
               "2 -1"})},
    };
    for (const auto& c : cases) {
        ConnectionSettings settings = ServiceRig::Direct(c.host, c.port);
        // `secure = 1` starts TLS right on the direct connection, as "Init secure connection"
        // follows "Connect to localhost" without any proxy step.
        settings.secure = 1;
        Attempt attempt(settings);
        EXPECT_EQ(attempt.Sequence(), c.sequence) << c.name;
        // Only successful cases exchange data: "hello\n" comes back reversed, as "olleh\n", with
        // the newline still last (6 bytes).
        if (c.sequence.back() == "2 0") {
            EXPECT_EQ(attempt.RoundTrip("hello\n", 6), "olleh\n") << c.name;
        }
    }
}

TEST(SocketsRealPeers, TlsStartsInsideEachKindOfProxyTunnel) {
    auto server = TlsServer("good");
    START_PEER_OR_SKIP(*server);
    auto http = Tinyproxy();
    START_PEER_OR_SKIP(*http);
    auto socks = Dante();
    START_PEER_OR_SKIP(*socks);
    // Dante serves both SOCKS4 and SOCKS5 on one port, so two entries share socks->port.
    for (auto [type, port] : {std::pair{ProxyType::Http, http->port}, std::pair{ProxyType::Socks4, socks->port},
                              std::pair{ProxyType::Socks5, socks->port}}) {
        ConnectionSettings settings = ServiceRig::Via(type, port, "localhost", server->port);
        // `secure = 2` starts TLS after the proxy handshake, as the expected "Init secure
        // connection" comes after "Init proxy server".
        settings.secure = 2;
        Attempt attempt(settings);
        EXPECT_EQ(attempt.Sequence(), Plus(viaProxy, {"8 Init secure connection", "2 0"})) << type;
        // "through the tunnel" is 18 bytes; with the newline that makes 19, all reversed except
        // the newline.
        EXPECT_EQ(attempt.RoundTrip("through the tunnel\n", 19), "lennut eht hguorht\n") << type;
    }
}

// A larger exchange over TLS: the record layer splits and joins writes, and
// the receive loop must hand out bytes the engine already holds.
TEST(SocketsRealPeers, TlsCarriesAMegabyteBothWays) {
    auto server = TlsServer("good");
    START_PEER_OR_SKIP(*server);
    ConnectionSettings settings = ServiceRig::Direct("localhost", server->port);
    settings.secure = 1;
    Attempt attempt(settings);
    // ASSERT stops the test if the handshake failed, before a megabyte is sent.
    ASSERT_EQ(attempt.Sequence().back(), "2 0");
    std::string lines;
    for (int i = 0; lines.size() < (1u << 20); ++i)
        lines += "line " + std::to_string(i) + " " + std::string(100, 'a' + i % 26) + "\n";
    std::string expected;
    // This builds what s_server sends back: each line's characters without the newline, reversed,
    // and then "\n".
    for (size_t start = 0; start < lines.size();) {
        size_t end = lines.find('\n', start);
        // rbegin()+(size-end) points at the character just before the newline, and rend()-start
        // stops after the line's first character. In "ab\ncd\n", with start 3 and end 5, the range
        // yields "dc".
        expected += std::string(lines.rbegin() + static_cast<std::ptrdiff_t>(lines.size() - end),
                                lines.rend() - static_cast<std::ptrdiff_t>(start)) +
                    "\n";
        // Every line ends in '\n', so find never returns npos here.
        start = end + 1;
    }
    // expected.size() equals lines.size(), since reversing keeps each line's length; the whole
    // reply must arrive before the comparison.
    EXPECT_TRUE(attempt.RoundTrip(lines, expected.size()) == expected);
}
