// The sockets service over loopback servers the tests run themselves: socket
// validation, settings, the receive queue, sends, the direct connect path and
// its events, and the traffic counters.

#include "SocketsTestSupport.h"

#include "ProcessThreads.h"

#include "CYolClock.h"
#include "ConnectionRoute.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <thread>

#include <netdb.h>

using namespace Sockets;
using namespace SocketsTest;
using ::testing::ElementsAre;

namespace {

// A port on which nobody listens (held bound, so nobody else takes it).
struct ClosedPort {
    // Socket bound to the LoopbackV4() address but never put into listening, so a connect to
    // `port` is refused (10061 in the cases below). `port` is the port the bind ended up with,
    // read back by LocalPort.
    int fd;
    unsigned int port = 0;
    ClosedPort() {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a = LoopbackV4();
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        port = LocalPort(fd);
    }
    ~ClosedPort() { ::close(fd); }
};

}  // namespace

// The service is found under SocketsManagerGuid as the very object rig.sockets holds. Its traffic
// event key is registered to that same guid, with 1 as the pair's second member.
TEST(SocketsService, RegistersItselfAndTheTrafficEvent) {
    ServiceRig rig;
    EXPECT_EQ(rig.services.GetService(SocketsManagerGuid), static_cast<CSocketsManager*>(rig.sockets.get()));
    auto registered = rig.services.RegisteredEvent(rig.sockets->GetTrafficEventKey());
    EXPECT_EQ(registered.first, SocketsManagerGuid);
    EXPECT_EQ(registered.second, 1);
}

// Three kinds of pointer the service never handed out or no longer owns: an invented address, a
// socket created and then destroyed, and null. Every entry point must answer -2 for each of them.
// Close must do nothing: no bytes are counted and no event is recorded.
TEST(SocketsService, UnknownSocketsAreRefusedWithoutBeingTouched) {
    ServiceRig rig;
    // The test never dereferences this address, and the test's name expects the service not to
    // touch it either.
    auto* stranger = reinterpret_cast<CYolSocket*>(uintptr_t{0x1234});
    CYolSocket* destroyed = rig.sockets->CreateSocket(ServiceRig::Owner);
    ASSERT_NE(destroyed, nullptr);
    EXPECT_TRUE(rig.sockets->IsValidSocket(destroyed));
    // A live socket is destroyed with 0; the loop then expects -2 when the same pointer is
    // destroyed again.
    EXPECT_EQ(rig.sockets->DestroySocket(destroyed), 0);
    char buffer[4] = {};
    for (CYolSocket* socket : {stranger, destroyed, static_cast<CYolSocket*>(nullptr)}) {
        EXPECT_FALSE(rig.sockets->IsValidSocket(socket));
        EXPECT_EQ(rig.sockets->DestroySocket(socket), -2);
        EXPECT_EQ(rig.sockets->Connect(socket, ServiceRig::Direct("127.0.0.1", 1)), -2);
        EXPECT_EQ(rig.sockets->Send(socket, "x", 1, 0), -2);
        EXPECT_EQ(rig.sockets->Receive(socket, buffer, 4, 0), -2);
        EXPECT_EQ(rig.sockets->SetSocketOption(socket, 1), -2);
        EXPECT_EQ(rig.sockets->EndSending(socket), -2);
        EXPECT_EQ(rig.sockets->ReceiveBacklog(socket, 0), -2);
        rig.sockets->Close(socket);
    }
    // Sends to invalid sockets must not reach the counter. A Send on a valid but unconnected
    // socket does count its bytes (see SendOnUnconnectedSocketCountsFailsAndReports).
    EXPECT_EQ(rig.sockets->GetBytesSent(), 0u);
    // Close on an invalid socket records no Closed event, nor does any other call here.
    EXPECT_TRUE(rig.services.Events().empty());
}

// A valid socket that was never connected. SetSocketOption is accepted with 0, EndSending gives -1
// while nothing is connected, ReceiveBacklog reports 0, and Receive returns 0 from the empty
// queue.
TEST(SocketsService, ValidSocketAcceptsOptionsWithoutEffect) {
    ServiceRig rig;
    CYolSocket* socket = rig.sockets->CreateSocket(ServiceRig::Owner);
    EXPECT_EQ(rig.sockets->SetSocketOption(socket, 1), 0);
    EXPECT_EQ(rig.sockets->EndSending(socket), -1);
    EXPECT_EQ(rig.sockets->ReceiveBacklog(socket, 7), 0);
    char buffer[8];
    EXPECT_EQ(rig.sockets->Receive(socket, buffer, sizeof buffer, 0), 0);
}

// --- connection settings --------------------------------------------------------------

// Set from Preferences -> Connection, the proxy is in the settings at once,
// not only when the service goes (a kill would lose it), and a restart
// reads it back.
TEST(SocketsService, ProxySettingsAreKeptAsTheyAreSetAndSurviveARestartButHostAndPortDoNot) {
    // The settings live in a MemoryDatabase registered under DatabaseGuid in the services manager.
    // Both service instances below reach that same store through it, so the second instance sees
    // what the first one wrote.
    RecordingServicesManager services;
    MemoryDatabase database;
    services.RegisterService(DatabaseGuid, static_cast<Database::CYolDatabase*>(&database));
    {
        // Scoped so this instance is destroyed before `again` is built. Any value read back later
        // must therefore already be in the database.
        CSocketsManagerImpl sockets(&services);
        ConnectionSettings s;
        s.accessPoint = u"Work";
        s.host = u"chat.example.org";
        s.port = 5222;
        s.proxyType = ProxyType::Socks5;
        s.proxyHost = u"proxy.example.org";
        s.proxyPort = 1080;
        s.proxyAuth = 1;
        s.proxyLogin = u"bob";
        s.proxyPassword = u"p\u00e4ss";
        s.secure = 1;
        // The database checks follow straight after SetSettings, while this instance is still
        // alive. This proves the proxy fields are written at once.
        sockets.SetSettings(s);
        const YOL_GUID& section = SocketsManagerGuid;
        const auto type = database.Raw(section, u"Proxy type");
        EXPECT_EQ(ToHex(std::string(type.begin(), type.end())), "03");
        auto port = database.Raw(section, u"Proxy port");
        // The port is stored as four little-endian bytes: 1080 is 0x438, which gives 38 04 00 00.
        EXPECT_EQ(ToHex(std::string(port.begin(), port.end())), "38040000");
        auto auth = database.Raw(section, u"Proxy auth");
        EXPECT_EQ(ToHex(std::string(auth.begin(), auth.end())), "01");
        auto password = database.Raw(section, u"Proxy password");
        // The password bytes are the UTF-8 of "päss", where ä becomes C3 A4. The password is not
        // stored as UTF-16.
        EXPECT_EQ(std::string(password.begin(), password.end()), "p\xc3\xa4ss");  // plain UTF-8
    }

    // A fresh instance on the same database. Access point and proxy fields come back, while host,
    // port and secure return empty or 0 because they were never stored.
    CSocketsManagerImpl again(&services);
    ConnectionSettings loaded;
    again.GetSettings(loaded);
    EXPECT_EQ(loaded.accessPoint, u"Work");
    EXPECT_EQ(loaded.proxyType, 3u);
    EXPECT_EQ(loaded.proxyHost, u"proxy.example.org");
    EXPECT_EQ(loaded.proxyPort, 1080u);
    EXPECT_EQ(loaded.proxyAuth, 1u);
    EXPECT_EQ(loaded.proxyLogin, u"bob");
    EXPECT_EQ(loaded.proxyPassword, u"p\u00e4ss");
    EXPECT_TRUE(loaded.host.IsEmpty());
    EXPECT_EQ(loaded.port, 0u);
    EXPECT_EQ(loaded.secure, 0u);
}

// GetSettings overwrites fields that have no stored value: the 9 preset in proxyType becomes 0, so
// nothing the caller left in the struct survives.
TEST(SocketsService, MissingSettingsTakeTheirDefaults) {
    ServiceRig rig;
    ConnectionSettings s;
    s.proxyType = 9;
    rig.sockets->GetSettings(s);
    EXPECT_EQ(s.proxyType, 0u);
    EXPECT_EQ(s.proxyPort, 0u);
    EXPECT_EQ(s.proxyAuth, 0u);
    EXPECT_TRUE(s.accessPoint.IsEmpty());
    EXPECT_TRUE(s.proxyHost.IsEmpty());
}

// Which changes of the settings make connections go another way: only what
// the proxy type in force uses.
TEST(SocketsService, SameRouteComparesWhatTheProxyTypeUses) {
    ConnectionSettings socks5;
    socks5.proxyType = ProxyType::Socks5;
    socks5.proxyHost = u"proxy.example";
    socks5.proxyPort = 1080;
    socks5.proxyAuth = 1;
    socks5.proxyLogin = u"bob";
    socks5.proxyPassword = u"secret";
    socks5.host = u"chat.example";
    socks5.port = 5222;
    // `with` takes the settings by value, applies one change and returns the copy. Each case is
    // therefore a variant of socks5 that leaves socks5 itself as it was.
    const auto with = [](ConnectionSettings s, const std::function<void(ConnectionSettings&)>& change) {
        change(s);
        return s;
    };
    ConnectionSettings none = with(socks5, [](ConnectionSettings& s) { s.proxyType = ProxyType::None; });
    ConnectionSettings socks4 = with(socks5, [](ConnectionSettings& s) { s.proxyType = ProxyType::Socks4; });
    ConnectionSettings open = with(socks5, [](ConnectionSettings& s) { s.proxyAuth = 0; });
    // Taken together, the cases show the rules. Destination host, port and secure never matter.
    // The proxy host is compared without regard to letter case. With no proxy, the proxy fields
    // are ignored. With authentication off, login and password are ignored. SOCKS 4 compares the
    // login but not the password. The access point always matters.
    struct Case {
        const char* name;
        ConnectionSettings a, b;
        bool same;
    } cases[] = {
        {"unchanged", socks5, socks5, true},
        {"another destination", socks5, with(socks5, [](ConnectionSettings& s) { s.host = u"other"; s.port = 1; s.secure = 1; }), true},
        {"proxy host in other letters", socks5, with(socks5, [](ConnectionSettings& s) { s.proxyHost = u"PROXY.Example"; }), true},
        {"another proxy host", socks5, with(socks5, [](ConnectionSettings& s) { s.proxyHost = u"proxy2.example"; }), false},
        {"another proxy port", socks5, with(socks5, [](ConnectionSettings& s) { s.proxyPort = 1081; }), false},
        {"another type", socks5, with(socks5, [](ConnectionSettings& s) { s.proxyType = ProxyType::Http; }), false},
        {"proxy set", none, socks5, false},
        {"proxy taken away", socks5, none, false},
        {"authentication off", socks5, open, false},
        {"another login", socks5, with(socks5, [](ConnectionSettings& s) { s.proxyLogin = u"carol"; }), false},
        {"another password", socks5, with(socks5, [](ConnectionSettings& s) { s.proxyPassword = u"guess"; }), false},
        {"another access point", socks5, with(socks5, [](ConnectionSettings& s) { s.accessPoint = u"Work"; }), false},
        {"no proxy, other proxy fields", none,
         with(none, [](ConnectionSettings& s) { s.proxyHost = u"x"; s.proxyPort = 1; s.proxyLogin = u"y"; }), true},
        {"no authentication, other login", open,
         with(open, [](ConnectionSettings& s) { s.proxyLogin = u"carol"; s.proxyPassword = u"guess"; }), true},
        {"SOCKS 4 sends no password", socks4, with(socks4, [](ConnectionSettings& s) { s.proxyPassword = u"guess"; }), true},
        {"SOCKS 4 sends the login", socks4, with(socks4, [](ConnectionSettings& s) { s.proxyLogin = u"carol"; }), false},
    };
    // Each pair is checked in both orders, so SameRoute must give the same answer whichever
    // settings come first.
    for (const Case& c : cases) {
        EXPECT_EQ(SameRoute(c.a, c.b), c.same) << c.name;
        EXPECT_EQ(SameRoute(c.b, c.a), c.same) << c.name << ", the other way";
    }
}

// --- connecting directly ---------------------------------------------------------------

TEST(SocketsService, DirectConnectReportsEachStepThenConnected) {
    // The server only holds the accepted connection open until the client closes it.
    LoopbackServer server([](int fd, LoopbackServer&) { LoopbackServer::WaitForClose(fd); });
    ServiceRig rig;
    CYolSocket* socket = rig.sockets->CreateSocket(ServiceRig::Owner);
    // Connect returns 0 at once; the progress and the outcome arrive later as events.
    ASSERT_EQ(rig.sockets->Connect(socket, ServiceRig::Direct("127.0.0.1", server.Port())), 0);
    ASSERT_TRUE(rig.WaitForEvent(socket, SocketEvent::ConnectResult));
    // Three progress texts come first, then "2 0", the ConnectResult with code 0.
    EXPECT_THAT(rig.Sequence(socket),
                ElementsAre("8 Connect to network", "8 Address translation", "8 Connect to 127.0.0.1", "2 0"));
    // Every event is addressed to the socket's owner and arrives on the service's guid.
    for (const auto& e : rig.Events(socket)) {
        EXPECT_EQ(e.client, ServiceRig::Owner);
        EXPECT_EQ(e.channel, SocketsManagerGuid);
    }
    rig.sockets->Close(socket);
    // Closing a connected socket appends "3 0", a Closed event with code 0.
    EXPECT_EQ(rig.Sequence(socket).back(), "3 0");
}

// The far end reads every byte and then the end of the stream, and its
// answer still comes before its close.
TEST(SocketsService, EndingTheSendingLetsTheFarEndReadToTheEndAndAnswer) {
    // The server reads until recv returns 0, which only happens once the client has shut down its
    // sending side. Only then does it write its answer, so the answer can arrive only if
    // EndSending half-closes the connection and keeps the reading side open.
    LoopbackServer server([](int fd, LoopbackServer&) {
        std::string got;
        char buffer[4096];
        for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
            got.append(buffer, static_cast<size_t>(n));
        LoopbackServer::WriteAll(fd, "got " + std::to_string(got.size()));
    });
    ServiceRig rig;
    CYolSocket* socket = rig.sockets->CreateSocket(ServiceRig::Owner);
    rig.sockets->Connect(socket, ServiceRig::Direct("127.0.0.1", server.Port()));
    ASSERT_TRUE(rig.WaitForEvent(socket, SocketEvent::ConnectResult));
    const std::string data(100000, 'd');
    // Send returns the whole 100000 bytes as the count sent.
    ASSERT_EQ(rig.sockets->Send(socket, data.data(), static_cast<int>(data.size()), 0), 100000);
    EXPECT_EQ(rig.sockets->EndSending(socket), 0);
    // Ten bytes are read: "got " is four characters and "100000" is six.
    EXPECT_EQ(rig.ReadFor(socket, 10), "got 100000");
    ASSERT_TRUE(rig.WaitForEvent(socket, SocketEvent::Closed));
    EXPECT_EQ(rig.Sequence(socket).back(), "3 0");
}

// An owner that is slow to read is still being talked to: the bytes it has
// not taken, announced or not, are a backlog until it takes the last one.
TEST(SocketsService, BytesTheOwnerHasNotTakenAreABacklog) {
    // The server writes five bytes and keeps the connection open, so only the receive queue
    // decides the backlog.
    LoopbackServer server([](int fd, LoopbackServer&) {
        LoopbackServer::WriteAll(fd, "hello");
        LoopbackServer::WaitForClose(fd);
    });
    ServiceRig rig;
    CYolSocket* socket = rig.ConnectAndWait(ServiceRig::Direct("127.0.0.1", server.Port()));
    ASSERT_TRUE(rig.WaitForEvent(socket, SocketEvent::DataAvailable));
    // All five announced bytes are still untaken, so the backlog is 1.
    EXPECT_EQ(rig.sockets->ReceiveBacklog(socket, 0), 1);
    char buffer[3];
    ASSERT_EQ(rig.sockets->Receive(socket, buffer, sizeof buffer, 0), 3);
    // Three of the five bytes have been taken and two remain, so the backlog is still 1.
    EXPECT_EQ(rig.sockets->ReceiveBacklog(socket, 0), 1);
    ASSERT_EQ(rig.sockets->Receive(socket, buffer, sizeof buffer, 0), 2);
    // The last two bytes are gone, so the backlog drops to 0.
    EXPECT_EQ(rig.sockets->ReceiveBacklog(socket, 0), 0);
    rig.sockets->Close(socket);
}

TEST(SocketsService, PeerClosingAtOnceGivesConnectedThenClosed) {
    // The handler returns at once, so the peer closes right after accepting.
    LoopbackServer server([](int, LoopbackServer&) {});
    ServiceRig rig;
    CYolSocket* socket = rig.sockets->CreateSocket(ServiceRig::Owner);
    rig.sockets->Connect(socket, ServiceRig::Direct("127.0.0.1", server.Port()));
    ASSERT_TRUE(rig.WaitForEvent(socket, SocketEvent::Closed));
    auto sequence = rig.Sequence(socket);
    ASSERT_GE(sequence.size(), 2u);
    // The connect is still reported as a success ("2 0") just before the close ("3 0"). The early
    // close does not turn it into a failed connect.
    EXPECT_EQ(sequence[sequence.size() - 2], "2 0");
    EXPECT_EQ(sequence.back(), "3 0");
}

TEST(SocketsService, ConnectFailuresReportTextAndWinsockCode) {
    ClosedPort closed;
    SocketOptions options = ServiceRig::QuickOptions();
    options.resolve = [](const std::string& host, const std::string&, int, std::vector<SocketAddress>&) {
        return host == "no.such.host" ? EAI_NONAME : EAI_AGAIN;
    };
    ServiceRig rig(options);
    struct Case {
        ConnectionSettings settings;
        std::vector<std::string> sequence;
    } cases[] = {
        {ServiceRig::Direct("127.0.0.1", closed.port),
         {"8 Connect to network", "8 Address translation", "8 Connect to 127.0.0.1",
          "9 Can't connect to 127.0.0.1: connection refused", "2 10061"}},
        {ServiceRig::Direct("no.such.host", 80),
         {"8 Connect to network", "8 Address translation", "9 Can't look up no.such.host: host not found", "2 11001"}},
        {ServiceRig::Direct("busy.dns", 80),
         {"8 Connect to network", "8 Address translation", "9 Can't look up busy.dns: the name server does not answer, try again later", "2 11002"}},
        {ServiceRig::Direct("127.0.0.1", 70000),
         {"8 Connect to network", "8 Address translation", "9 Can't look up 127.0.0.1: port out of range", "2 10109"}},
        {ServiceRig::Via(7, 1080, "127.0.0.1", 80), {"8 Connect to network", "2 -1"}},
    };
    // The cases cover a refused port (10061), an unknown name (11001), a name server that does not
    // answer (11002) and a port above 65535 reported as a look-up failure (10109). The last case,
    // with proxy type 7, stops after the first step with code -1 and no text.
    for (const auto& c : cases) {
        rig.services.ClearEvents();  // a new socket may reuse the address of the last one
        CYolSocket* socket = rig.sockets->CreateSocket(ServiceRig::Owner);
        rig.sockets->Connect(socket, c.settings);
        ASSERT_TRUE(rig.WaitForEvent(socket, SocketEvent::ConnectResult));
        // None of these connections was made, so Close adds no "3" entry and the expected
        // sequences can be matched exactly.
        rig.sockets->Close(socket);
        EXPECT_EQ(rig.Sequence(socket), c.sequence);
        // Each case runs on its own socket, which is destroyed before the next case starts.
        rig.sockets->DestroySocket(socket);
    }
}

// A dead proxy fails every connection through it whatever their servers:
// its failure names the proxy, and the program is told it is the proxy's.
TEST(SocketsService, AProxyThatCannotBeReachedIsNamedAndToldToTheProgram) {
    // Nothing listens on this port, so any proxy placed there refuses connections.
    ClosedPort closed;
    const std::string proxy = "127.0.0.1:" + std::to_string(closed.port);
    SocketOptions options = ServiceRig::QuickOptions();
    // Addresses need no look-up; every name is unknown.
    options.resolve = [](const std::string&, const std::string&, int, std::vector<SocketAddress>&) {
        return EAI_NONAME;
    };
    ServiceRig rig(options);
    // The proxy is given by a name that the resolver above does not know. The failure is therefore
    // the proxy's look-up, "host not found" (11001), although the destination is a plain address.
    ConnectionSettings named = ServiceRig::Via(ProxyType::Socks4, 3128, "127.0.0.1", 80);
    named.proxyHost = u"no.such.proxy";
    struct Case {
        const char* what;
        ConnectionSettings settings;
        std::vector<std::string> tail;
        std::string proxy;  // "" when the failure is not the proxy's
        std::string reason;
    } cases[] = {
        {"HTTP", ServiceRig::Via(ProxyType::Http, closed.port, "example.org", 443),
         {"8 Connect to 127.0.0.1", "9 Can't connect to proxy server " + proxy + ": connection refused", "2 10061"},
         proxy, "connection refused"},
        {"SOCKS5", ServiceRig::Via(ProxyType::Socks5, closed.port, "127.0.0.1", 5222),
         {"8 Connect to 127.0.0.1", "9 Can't connect to proxy server " + proxy + ": connection refused", "2 10061"},
         proxy, "connection refused"},
        {"a proxy name not found", named,
         {"8 Address translation", "9 Can't connect to proxy server no.such.proxy:3128: host not found", "2 11001"},
         "no.such.proxy:3128", "host not found"},
        {"no proxy: the server's own text", ServiceRig::Direct("127.0.0.1", closed.port),
         {"8 Connect to 127.0.0.1", "9 Can't connect to 127.0.0.1: connection refused", "2 10061"}, "", ""},
    };
    for (const auto& c : cases) {
        // Broadcasts are never cleared between cases, so only those added after this count belong
        // to the current case.
        const size_t before = rig.services.CarriedBroadcasts().size();
        rig.services.ClearEvents();
        CYolSocket* socket = rig.sockets->CreateSocket(ServiceRig::Owner);
        rig.sockets->Connect(socket, c.settings);
        ASSERT_TRUE(rig.WaitForEvent(socket, SocketEvent::ConnectResult)) << c.what;
        rig.sockets->Close(socket);
        const auto sequence = rig.Sequence(socket);
        ASSERT_GE(sequence.size(), c.tail.size()) << c.what;
        // Only the tail is compared, because the steps before it differ with the proxy type.
        EXPECT_EQ(std::vector<std::string>(sequence.end() - static_cast<std::ptrdiff_t>(c.tail.size()), sequence.end()),
                  c.tail)
            << c.what;
        const auto told = rig.services.CarriedBroadcasts();
        // A proxy failure yields exactly one broadcast; a direct connection's failure yields none.
        ASSERT_EQ(told.size() - before, c.proxy.empty() ? 0u : 1u) << c.what;
        if (!c.proxy.empty()) {
            EXPECT_EQ(told.back().channel, SocketsManagerGuid);
            EXPECT_EQ(told.back().event, ProxyUnreachable);
            // The ProxyFailure payload carries the proxy as "host:port", the bare reason, and the
            // full text. With "9 " in front, that text must equal the failure line the owner
            // received.
            const ProxyFailure* failure = told.back().Arg<ProxyFailure>();
            ASSERT_NE(failure, nullptr) << c.what;
            EXPECT_EQ(failure->proxy.ToUtf8(), c.proxy) << c.what;
            EXPECT_EQ(failure->reason.ToUtf8(), c.reason) << c.what;
            EXPECT_EQ("9 " + failure->text.ToUtf8(), c.tail[1]) << c.what << ": the owner's text";
        }
        rig.sockets->DestroySocket(socket);
    }
}

TEST(SocketsService, ConnectsToIPv6Loopback) {
    // The true argument builds a server that a connect to ::1 reaches, as the connect below shows.
    LoopbackServer server([](int fd, LoopbackServer&) { LoopbackServer::WriteAll(fd, "v6"); LoopbackServer::WaitForClose(fd); },
                          true);
    ServiceRig rig;
    CYolSocket* socket = rig.sockets->CreateSocket(ServiceRig::Owner);
    rig.sockets->Connect(socket, ServiceRig::Direct("::1", server.Port()));
    ASSERT_TRUE(rig.WaitForEvent(socket, SocketEvent::ConnectResult));
    EXPECT_EQ(rig.CodeOf(socket, SocketEvent::ConnectResult), 0);
    EXPECT_EQ(rig.ReadFor(socket, 2), "v6");
}

// --- several addresses --------------------------------------------------------------------

// The addresses of a host name race, each attempt starting a delay after the
// one before; the stagger and the one overall time-out are measured on a
// manual clock. The addresses are loopback ones a resolver of the test's
// gives, so no real network is involved.
class SocketsAddressRace : public ::testing::Test {
protected:
    // The manual clock is installed before the rig exists, so the service's delays and time-outs
    // follow clock.Advance rather than wall time.
    void SetUp() override { CYolClock::Install(&clock); }

    // A resolver answering `name` with 127.0.0.1 at each of the ports.
    static ResolveFunction Answers(std::string name, std::vector<unsigned int> ports) {
        return [name, ports](const std::string& host, const std::string&, int, std::vector<SocketAddress>& out) {
            if (host != name)
                return EAI_NONAME;
            for (unsigned int port : ports) {
                SocketAddress address;
                sockaddr_in a = LoopbackV4(port);
                std::memcpy(&address.storage, &a, sizeof a);
                address.length = sizeof a;
                out.push_back(address);
            }
            return 0;
        };
    }
    // Connects to the name and waits until its attempts are under way.
    CYolSocket* StartConnect(const char* name) {
        // The socket is kept in the fixture so that Connected() can look at its events.
        socket = rig->sockets->CreateSocket(ServiceRig::Owner);
        rig->sockets->Connect(socket, ServiceRig::Direct(name, 5222));
        std::string wanted = std::string("8 Connect to ") + name;
        // The test waits for the "8 Connect to <name>" step, so the attempts have started before
        // any clock advance. Each delay below is counted from that point.
        EXPECT_TRUE(rig->services.WaitFor([&](const std::vector<RecordedEvent>& all) {
            return std::any_of(all.begin(), all.end(), [&](const RecordedEvent& e) { return Spelled(e) == wanted; });
        }));
        return socket;
    }
    // True once any ConnectResult is recorded, whether it reports success or failure.
    bool Connected() { return rig->CountOf(socket, SocketEvent::ConnectResult) > 0; }

    static LoopbackServer::Serve Greets() {
        return [](int fd, LoopbackServer&) {
            LoopbackServer::WriteAll(fd, "good");
            LoopbackServer::WaitForClose(fd);
        };
    }

    // Declared before the servers and the rig, so it is destroyed last, after the service that
    // reads it.
    CYolManualClock clock{1000, 1700000000};
    // Connects to this server get no answer in these tests; the first attempt stays pending until
    // the clock moves.
    FullListener silent;
    LoopbackServer good{Greets()};
    // Declared last, so the service is destroyed before the servers it may still be connecting to.
    std::unique_ptr<ServiceRig> rig;
    CYolSocket* socket = nullptr;
};

// After 249 ms nothing is connected and the good server has accepted nothing, so the second
// attempt has not started. One more millisecond makes 250 ms; the second attempt starts and wins.
TEST_F(SocketsAddressRace, SilentFirstAddressHandsOverAfterTheAttemptDelay) {
    SocketOptions options = ServiceRig::QuickOptions();
    options.resolve = Answers("dual.example", {silent.server.Port(), good.Port()});
    rig = std::make_unique<ServiceRig>(options);
    StartConnect("dual.example");
    clock.Advance(249);
    EXPECT_FALSE(Connected());
    EXPECT_EQ(good.Accepted(), 0);
    clock.Advance(1);
    ASSERT_TRUE(rig->WaitForEvent(socket, SocketEvent::ConnectResult));
    EXPECT_EQ(rig->CodeOf(socket, SocketEvent::ConnectResult), 0);
    EXPECT_EQ(rig->ReadFor(socket, 4), "good");
}

TEST_F(SocketsAddressRace, RefusedAddressHandsOverAtOnce) {
    // The refused port ends the first attempt at once, and the second starts without any clock
    // advance.
    ClosedPort closed;
    SocketOptions options = ServiceRig::QuickOptions();
    options.resolve = Answers("dual.example", {closed.port, good.Port()});
    rig = std::make_unique<ServiceRig>(options);
    StartConnect("dual.example");
    // The clock stands still: no delay is waited for.
    ASSERT_TRUE(rig->WaitForEvent(socket, SocketEvent::ConnectResult));
    EXPECT_EQ(rig->CodeOf(socket, SocketEvent::ConnectResult), 0);
    EXPECT_EQ(rig->ReadFor(socket, 4), "good");
}

// Two silent addresses and a 30000 ms time-out. After 250 + 29749 = 29999 ms there is still no
// result; at 30000 the connect fails once with "timed out" (10060). A time-out restarted by the
// second attempt would not end before 30250.
TEST_F(SocketsAddressRace, SilentAddressesShareOneTimeout) {
    SocketOptions options = ServiceRig::QuickOptions();
    options.connectTimeoutMs = 30000;
    options.resolve = Answers("silent.example", {silent.server.Port(), silent.server.Port()});
    rig = std::make_unique<ServiceRig>(options);
    StartConnect("silent.example");
    clock.Advance(250);  // the second attempt is under way
    clock.Advance(29749);
    EXPECT_FALSE(Connected());
    clock.Advance(1);
    ASSERT_TRUE(rig->WaitForEvent(socket, SocketEvent::ConnectResult));
    EXPECT_THAT(rig->Sequence(socket),
                ElementsAre("8 Connect to network", "8 Address translation", "8 Connect to silent.example",
                            "9 Can't connect to silent.example: timed out", "2 10060"));
}

// --- host-name look-ups ------------------------------------------------------------------

// getaddrinfo cannot be interrupted: a look-up that timed out goes on in the
// background. Reconnecting to a name that never resolves must not leave one
// more thread behind each time, and the service's end waits for those still
// blocked.
TEST(SocketsService, TimedOutLookupsShareAFewWorkersThatTheServiceJoins) {
    // The StuckLookup keeps every resolve call blocked until Release is called.
    auto stuck = std::make_shared<StuckLookup>();
    SocketOptions options = ServiceRig::QuickOptions();
    options.connectTimeoutMs = 20;
    options.resolve = Stuck(stuck);
    auto rig = std::make_unique<ServiceRig>(options);
    const size_t before = ProcessThreads();
    // There are three times as many rounds as workers. If each time-out left its own thread
    // behind, the count checked below would be exceeded.
    for (int round = 0; round < 3 * static_cast<int>(CLookupWorkers::DefaultWorkers); ++round) {
        SCOPED_TRACE(round);
        rig->services.ClearEvents();
        CYolSocket* socket = rig->ConnectAndWait(ServiceRig::Direct("stuck.example", 5222));
        // Each connect ends when the 20 ms time-out expires, while its look-up stays blocked.
        EXPECT_EQ(rig->CodeOf(socket, SocketEvent::ConnectResult), SocketError::TimedOut);
        rig->sockets->DestroySocket(socket);
    }
    EXPECT_LE(ProcessThreads(), before + CLookupWorkers::DefaultWorkers);
    EXPECT_LE(rig->sockets->LookupThreads(), CLookupWorkers::DefaultWorkers);
    // At least one look-up is still blocked inside the resolver when the loop ends.
    EXPECT_GE(stuck->Inside(), 1);

    // Ending the service waits for every look-up still hanging.
    std::thread release([&stuck] {
        std::unique_lock<std::mutex> hold(stuck->lock);
        stuck->wake.wait(hold, [&stuck] { return stuck->inside > 0; });
        hold.unlock();
        stuck->Release();
    });
    // Destroying the rig ends the service; this returns only after the released look-ups have
    // finished.
    rig.reset();
    release.join();
    EXPECT_EQ(stuck->Inside(), 0);
    // The release thread has been joined, so the thread count must be back exactly where it
    // started: no worker is left.
    EXPECT_EQ(ProcessThreads(), before);
}

TEST(SocketsService, SocketConnectsAgainAfterItClosed) {
    LoopbackServer server([](int fd, LoopbackServer&) { LoopbackServer::WriteAll(fd, "hi"); LoopbackServer::WaitForClose(fd); });
    ServiceRig rig;
    CYolSocket* socket = rig.sockets->CreateSocket(ServiceRig::Owner);
    // One socket object goes through three connections. The round number passed to WaitForEvent
    // waits for that many ConnectResult and Closed events.
    for (int round = 1; round <= 3; ++round) {
        rig.sockets->Connect(socket, ServiceRig::Direct("127.0.0.1", server.Port()));
        ASSERT_TRUE(rig.WaitForEvent(socket, SocketEvent::ConnectResult, round));
        EXPECT_EQ(rig.ReadFor(socket, 2), "hi");
        rig.sockets->Close(socket);
        EXPECT_TRUE(rig.WaitForEvent(socket, SocketEvent::Closed, round, 0));
    }
}

// --- receiving ------------------------------------------------------------------------------

// The DataAvailable counts of the socket, in order.
std::vector<int> Announced(ServiceRig& rig, CYolSocket* socket) {
    // CodeOf(e) of a DataAvailable event is the byte count it announces.
    std::vector<int> counts;
    for (const auto& e : rig.Events(socket))
        if (e.event == SocketEvent::DataAvailable)
            counts.push_back(CodeOf(e));
    return counts;
}

// What arrives while the owner has not taken an announced chunk grows one
// chunk, announced by one event before the close; a Receive never crosses
// from one chunk into the next.
TEST(SocketsService, ReceiveTakesFromTheOldestChunkOnly) {
    std::promise<void> firstAnnounced;
    // The server writes "abcd", then waits up to 10 s for that chunk to be announced. The next
    // three writes then arrive while "abcd" is still untaken.
    LoopbackServer server([reported = firstAnnounced.get_future().share()](int fd, LoopbackServer&) {
        LoopbackServer::WriteAll(fd, "abcd");
        reported.wait_for(std::chrono::seconds(10));
        for (const char* piece : {"ef", "gh", "ij"})
            LoopbackServer::WriteAll(fd, piece);
    });
    ServiceRig rig;
    CYolSocket* socket = rig.sockets->CreateSocket(ServiceRig::Owner);
    rig.sockets->Connect(socket, ServiceRig::Direct("127.0.0.1", server.Port()));
    ASSERT_TRUE(rig.WaitForEvent(socket, SocketEvent::DataAvailable));
    firstAnnounced.set_value();
    ASSERT_TRUE(rig.WaitForEvent(socket, SocketEvent::Closed));
    // The three later writes make up one chunk announced as "4 6"; the first chunk was announced
    // as "4 4".
    EXPECT_THAT(rig.Sequence(socket, true),
                ElementsAre("8 Connect to network", "8 Address translation", "8 Connect to 127.0.0.1", "2 0",
                            "4 4", "4 6", "3 0"));

    char buffer[10];
    // Ten bytes are queued and the buffer holds ten, yet only the four of the oldest chunk come
    // back.
    EXPECT_EQ(rig.sockets->Receive(socket, buffer, 10, 0), 4);
    EXPECT_EQ(std::string(buffer, 4), "abcd");
    EXPECT_EQ(rig.sockets->Receive(socket, buffer, 10, 0), 6);
    EXPECT_EQ(std::string(buffer, 6), "efghij");
    // Both chunks are taken, and the closed, empty socket reads 0.
    EXPECT_EQ(rig.sockets->Receive(socket, buffer, 10, 0), 0);
    // The received counter adds up both chunks: 4 + 6 = 10.
    EXPECT_EQ(rig.sockets->GetBytesReceived(), 10u);
    // Two traffic broadcasts, the same number as the chunks received.
    EXPECT_EQ(rig.services.Broadcasts(rig.sockets->GetTrafficEventKey()), 2);
}

TEST(SocketsService, SmallReceivesTakeAChunkPieceByPiece) {
    LoopbackServer server([](int fd, LoopbackServer&) { LoopbackServer::WriteAll(fd, "0123456789"); });
    ServiceRig rig;
    CYolSocket* socket = rig.sockets->CreateSocket(ServiceRig::Owner);
    rig.sockets->Connect(socket, ServiceRig::Direct("127.0.0.1", server.Port()));
    ASSERT_TRUE(rig.WaitForEvent(socket, SocketEvent::Closed));
    // The ten bytes come as a single chunk, announced once with the count 10.
    ASSERT_THAT(Announced(rig, socket), ElementsAre(10));
    char buffer[3];
    std::string pieces;
    std::vector<int> counts;
    int n;
    // Three-byte Receives take 3, 3, 3 and then the last 1 byte; the next Receive returns 0 and
    // ends the loop.
    while ((n = rig.sockets->Receive(socket, buffer, 3, 0)) > 0) {
        counts.push_back(n);
        pieces.append(buffer, static_cast<size_t>(n));
    }
    EXPECT_THAT(counts, ElementsAre(3, 3, 3, 1));
    EXPECT_EQ(pieces, "0123456789");
}

// Owner side of a fast stream: the owner takes exactly the announced count
// in one Receive per event, as plug-ins do, while the socket stops reading
// whenever the queue reaches its cap.
TEST(SocketsService, EachAnnouncedChunkIsOneReceiveAndTheQueueStopsAtItsCap) {
    // 16 << 20 is 16,777,216 bytes.
    const size_t total = 16 << 20;  // beyond what the kernel's buffers hold
    std::string payload(total, '\0');
    // The fill depends on the position, not on a constant, so the payload carries its order in it.
    for (size_t i = 0; i < total; ++i)
        payload[i] = static_cast<char>(i * 7 + (i >> 10));
    LoopbackServer server([&](int fd, LoopbackServer&) { LoopbackServer::WriteAll(fd, payload); });
    SocketOptions options = ServiceRig::QuickOptions();
    // The cap is 64 KiB, far below the payload size, so the queue must reach it many times over.
    options.receiveQueueCap = 64 * 1024;
    ServiceRig rig(options);
    CYolSocket* socket = rig.sockets->CreateSocket(ServiceRig::Owner);
    rig.sockets->Connect(socket, ServiceRig::Direct("127.0.0.1", server.Port()));
    // Nothing has been taken yet, so the queue fills up to the cap before the owner reads.
    ASSERT_TRUE(socket->WaitQueued(options.receiveQueueCap, 10000));
    // The queue may pass the cap, but by no more than one ReceiveChunkBytes.
    EXPECT_LE(socket->QueuedBytes(), options.receiveQueueCap + CYolSocket::ReceiveChunkBytes);

    std::string received;
    std::vector<char> buffer;
    // For the n-th DataAvailable, exactly the announced count is taken in one Receive. The Receive
    // must return that whole count.
    for (int handled = 0; received.size() < total; ++handled) {
        ASSERT_TRUE(rig.WaitForEvent(socket, SocketEvent::DataAvailable, handled + 1)) << received.size();
        int count = Announced(rig, socket)[static_cast<size_t>(handled)];
        ASSERT_GT(count, 0);
        // No single announcement may exceed the cap plus one chunk.
        ASSERT_LE(static_cast<size_t>(count), options.receiveQueueCap + CYolSocket::ReceiveChunkBytes);
        buffer.resize(static_cast<size_t>(count));
        ASSERT_EQ(rig.sockets->Receive(socket, buffer.data(), count, 0), count) << "event " << handled;
        received.append(buffer.data(), buffer.size());
    }
    // Every byte arrives, in order, across all the events.
    EXPECT_TRUE(received == payload);
    ASSERT_TRUE(rig.WaitForEvent(socket, SocketEvent::Closed));
    // Once the stream has closed and the owner has taken everything, nothing is left queued.
    EXPECT_EQ(socket->QueuedBytes(), 0u);
}

// Data left from one connection is not read as the start of the next.
TEST(SocketsService, ReconnectStartsWithAnEmptyQueue) {
    // The counter increases with each accepted connection: the first one gets "stale", the second
    // "fresh".
    std::atomic<int> connection{0};
    LoopbackServer server([&](int fd, LoopbackServer&) {
        LoopbackServer::WriteAll(fd, ++connection == 1 ? "stale" : "fresh");
    });
    ServiceRig rig;
    CYolSocket* socket = rig.sockets->CreateSocket(ServiceRig::Owner);
    rig.sockets->Connect(socket, ServiceRig::Direct("127.0.0.1", server.Port()));
    // The first connection's five bytes are left untaken before the reconnect.
    ASSERT_TRUE(rig.WaitForEvent(socket, SocketEvent::Closed));
    rig.sockets->Connect(socket, ServiceRig::Direct("127.0.0.1", server.Port()));
    ASSERT_TRUE(rig.WaitForEvent(socket, SocketEvent::Closed, 2));
    // Both connections were announced with 5 bytes each.
    EXPECT_THAT(Announced(rig, socket), ElementsAre(5, 5));
    // Only "fresh" can be read, so the reconnect dropped the stale bytes.
    EXPECT_EQ(rig.Drain(socket), "fresh");
}

// --- sending ---------------------------------------------------------------------------------

TEST(SocketsService, SendOnUnconnectedSocketCountsFailsAndReports) {
    ServiceRig rig;
    CYolSocket* socket = rig.sockets->CreateSocket(ServiceRig::Owner);
    // Send fails with -1, but the five bytes still go into GetBytesSent and one traffic broadcast
    // is made.
    EXPECT_EQ(rig.sockets->Send(socket, "hello", 5, 0), -1);
    EXPECT_EQ(rig.sockets->GetBytesSent(), 5u);
    EXPECT_EQ(rig.services.Broadcasts(rig.sockets->GetTrafficEventKey()), 1);
    // The SendError code 10057 is the Winsock number for ENOTCONN in the table at the end.
    EXPECT_THAT(rig.Sequence(socket, true), ElementsAre("5 10057"));
}

// A send far larger than the socket buffers, to a reader that dawdles, is
// written whole before Send returns.
TEST(SocketsService, LargeSendIsCompletedAgainstASlowReader) {
    // 8 << 20 is 8,388,608 bytes.
    const size_t total = 8 << 20;
    std::string payload(total, '\0');
    for (size_t i = 0; i < total; ++i)
        payload[i] = static_cast<char>(i ^ (i >> 8));
    std::promise<std::string> got;
    std::future<std::string> arrived = got.get_future();
    LoopbackServer server([&](int fd, LoopbackServer&) { got.set_value(LoopbackServer::ReadExactly(fd, total)); });
    // A small receive window makes the peer a slow reader.
    int small = 64 * 1024;
    ::setsockopt(server.Listener(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    ServiceRig rig;
    CYolSocket* socket = rig.sockets->CreateSocket(ServiceRig::Owner);
    rig.sockets->Connect(socket, ServiceRig::Direct("127.0.0.1", server.Port()));
    ASSERT_TRUE(rig.WaitForEvent(socket, SocketEvent::ConnectResult));
    // Send returns the full count only once every byte has been written.
    EXPECT_EQ(rig.sockets->Send(socket, payload.data(), static_cast<int>(total), 0), static_cast<int>(total));
    ASSERT_EQ(arrived.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    std::string bytes = arrived.get();
    EXPECT_EQ(bytes.size(), total);
    EXPECT_TRUE(bytes == payload);
    // No SendError is recorded for this send.
    EXPECT_EQ(rig.CodeOf(socket, SocketEvent::SendError), 0);
    EXPECT_EQ(rig.sockets->GetBytesSent(), total);
}

TEST(SocketsService, SendToAPeerThatResetReportsTheError) {
    // The peer resets only once the connect has been reported; a reset that
    // overtakes the connect is a failed connect, not this case.
    std::promise<void> connected;
    std::shared_future<void> reported = connected.get_future().share();
    // The server waits until the test sets `connected` (after ConnectResult 0), then resets the
    // connection.
    LoopbackServer server([reported](int fd, LoopbackServer& self) {
        reported.wait_for(std::chrono::seconds(10));
        self.Abort(fd);
    });
    ServiceRig rig;
    CYolSocket* socket = rig.sockets->CreateSocket(ServiceRig::Owner);
    rig.sockets->Connect(socket, ServiceRig::Direct("127.0.0.1", server.Port()));
    ASSERT_TRUE(rig.WaitForEvent(socket, SocketEvent::ConnectResult));
    ASSERT_EQ(rig.CodeOf(socket, SocketEvent::ConnectResult), 0);
    connected.set_value();
    ASSERT_TRUE(rig.WaitForEvent(socket, SocketEvent::Closed));
    // 10054 is the Winsock number for ECONNRESET in the table at the end.
    EXPECT_EQ(rig.CodeOf(socket, SocketEvent::Closed), 10054);
    // A Send after the reset fails with -1 and records a SendError with a code other than 0.
    EXPECT_EQ(rig.sockets->Send(socket, "late", 4, 0), -1);
    EXPECT_NE(rig.CodeOf(socket, SocketEvent::SendError), 0);
}

TEST(SocketsService, TrafficCountersAddUpAcrossThreads) {
    ServiceRig rig;
    std::vector<CYolSocket*> sockets;
    // These four sockets are never connected. Each Send fails, but still adds its ten bytes to the
    // counter.
    for (int i = 0; i < 4; ++i)
        sockets.push_back(rig.sockets->CreateSocket(ServiceRig::Owner));
    std::vector<std::thread> senders;
    for (CYolSocket* socket : sockets)
        senders.emplace_back([&, socket] {
            for (int i = 0; i < 500; ++i)
                rig.sockets->Send(socket, "0123456789", 10, 0);
        });
    for (auto& t : senders)
        t.join();
    // Four threads each send 10 bytes 500 times: 4 × 500 × 10 = 20000. Any update lost under
    // concurrency would show as a smaller sum.
    EXPECT_EQ(rig.sockets->GetBytesSent(), 4u * 500u * 10u);
}

// --- errors ------------------------------------------------------------------------------------

TEST(SocketErrors, ErrnoBecomesTheWinsockNumber) {
    // EPIPE maps to 10054, the same number as ECONNRESET.
    struct Case {
        int errnoValue;
        int winsock;
    } cases[] = {
        {ECONNREFUSED, 10061}, {ETIMEDOUT, 10060}, {EHOSTUNREACH, 10065}, {ENETUNREACH, 10051},
        {ECONNRESET, 10054},   {ECONNABORTED, 10053}, {ENOTCONN, 10057},  {EADDRINUSE, 10048},
        {EINTR, 10004},        {EPIPE, 10054},      {EAGAIN, 10035},     {EINPROGRESS, 10036},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WinsockError(c.errnoValue), c.winsock) << c.errnoValue;
    // Resolver errors have their own numbers. EAI_SYSTEM instead uses the second argument as an
    // errno, so ECONNREFUSED gives 10061.
    EXPECT_EQ(WinsockResolveError(EAI_NONAME, 0), 11001);
    EXPECT_EQ(WinsockResolveError(EAI_AGAIN, 0), 11002);
    EXPECT_EQ(WinsockResolveError(EAI_FAIL, 0), 11003);
    EXPECT_EQ(WinsockResolveError(EAI_SYSTEM, ECONNREFUSED), 10061);
}
