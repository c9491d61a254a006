// The network step of a connect: the statuses and texts of the connection
// manager on their paths (through a scripted manager), and the
// always-connected stand-in with its proxy from the environment.

#include "SocketsTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <netdb.h>
#include <sys/eventfd.h>

#include <condition_variable>
#include <map>

using namespace Sockets;
using namespace SocketsTest;
using ::testing::ElementsAre;

namespace {

// A connection manager whose answers the test sets, and which records what
// it was asked.
class ScriptedNetwork final : public CConnectionManager {
public:
    class Link final : public CNetworkConnection {
    public:
        Link(ScriptedNetwork& network, unsigned int status, int queryResult)
            : network(network), status(status), queryResult(queryResult) {}
        ~Link() override { ::close(fd); }
        int ChangeFd() const override { return fd; }
        int QueryStatus(unsigned int& out) override {
            uint64_t count;
            [[maybe_unused]] ssize_t n = ::read(fd, &count, sizeof count);
            int result = queryResult;
            if (!result)
                out = status;
            network.Queried();
            return result;
        }
        void Change(unsigned int next) {
            status = next;
            uint64_t one = 1;
            [[maybe_unused]] ssize_t n = ::write(fd, &one, sizeof one);
        }

    private:
        ScriptedNetwork& network;
        int fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        std::atomic<unsigned int> status;
        int queryResult;
    };

    int mapResult = 0;
    int establishResult = 0;
    unsigned int initialStatus = ConnMgrStatus::Connected;
    int queryResult = 0;
    bool hasProxy = false;
    ProxyConfig proxy;

    int WaitReady(int) override { return 0; }
    bool EnumDestination(int index, CYolString& description) override {
        static const char16_t* names[] = {u"The Internet", u"Work"};
        if (index < 0 || index >= 2)
            return false;
        description = names[index];
        return true;
    }
    int MapUrl(const CYolString& url, int& destination) override {
        std::lock_guard<std::mutex> hold(lock);
        urls.push_back(url.ToUtf8());
        destination = 0;
        return mapResult;
    }
    int Establish(int destination, CNetworkConnection*& connection) override {
        std::lock_guard<std::mutex> hold(lock);
        establishedWith.push_back(destination);
        if (establishResult)
            return establishResult;
        current = new Link(*this, initialStatus, queryResult);
        connection = current;
        return 0;
    }
    void Release(CNetworkConnection* connection, bool cache) override {
        std::lock_guard<std::mutex> hold(lock);
        releases.push_back(cache);
        if (connection == current)
            current = nullptr;
        delete connection;
    }
    bool GetProxyConfig(const CYolString&, ProxyConfig& config) override {
        if (hasProxy)
            config = proxy;
        return hasProxy;
    }

    void Change(unsigned int status) {
        std::lock_guard<std::mutex> hold(lock);
        if (current)
            current->Change(status);
    }
    std::vector<std::string> Urls() {
        std::lock_guard<std::mutex> hold(lock);
        return urls;
    }
    std::vector<int> EstablishedWith() {
        std::lock_guard<std::mutex> hold(lock);
        return establishedWith;
    }
    std::vector<bool> Releases() {
        std::lock_guard<std::mutex> hold(lock);
        return releases;
    }
    // Waits until the connect thread asked for the status `count` times.
    bool WaitQueries(int count) {
        std::unique_lock<std::mutex> hold(lock);
        return asked.wait_for(hold, std::chrono::seconds(10), [&] { return queries >= count; });
    }
    void Queried() {
        std::lock_guard<std::mutex> hold(lock);
        ++queries;
        asked.notify_all();
    }

private:
    std::mutex lock;
    std::condition_variable asked;
    int queries = 0;
    Link* current = nullptr;
    std::vector<std::string> urls;
    std::vector<int> establishedWith;
    std::vector<bool> releases;
};

struct NetworkRig {
    ScriptedNetwork* network;
    std::unique_ptr<ServiceRig> rig;
    explicit NetworkRig(std::function<void(ScriptedNetwork&)> setUp = nullptr,
                        SocketOptions options = ServiceRig::QuickOptions()) {
        auto owned = std::make_unique<ScriptedNetwork>();
        network = owned.get();
        if (setUp)
            setUp(*network);
        options.resolve = [](const std::string&, const std::string&, int, std::vector<SocketAddress>&) {
            return EAI_NONAME;
        };
        rig = std::make_unique<ServiceRig>(options, std::move(owned));
    }
    CYolSocket* Connect(const ConnectionSettings& settings) { return rig->ConnectAndWait(settings); }
};

// A SOCKS5 proxy that takes no password and tunnels to a greeting.
LoopbackServer::Serve MiniSocks5(std::string greeting) {
    return [greeting](int fd, LoopbackServer&) {
        if (LoopbackServer::ReadExactly(fd, 3) != Unhex("050100"))
            return;
        LoopbackServer::WriteAll(fd, Unhex("0500"));
        LoopbackServer::ReadExactly(fd, 10);
        LoopbackServer::WriteAll(fd, Unhex("050000017f0000010050") + greeting);
        LoopbackServer::WaitForClose(fd);
    };
}

}  // namespace

TEST(SocketsNetwork, ConnectionManagerFailuresAreReportedAndTheConnectStillMade) {
    LoopbackServer server([](int fd, LoopbackServer&) { LoopbackServer::WaitForClose(fd); });
    struct Case {
        std::function<void(ScriptedNetwork&)> setUp;
        const char* text;  // null: no failure
        std::vector<bool> releases;
    } cases[] = {
        {nullptr, nullptr, {true}},
        {[](ScriptedNetwork& n) { n.mapResult = static_cast<int>(0x80004005u); },
         "9 Network error: can't find network (0x80004005)", {}},
        {[](ScriptedNetwork& n) { n.establishResult = static_cast<int>(0x80070005u); },
         "9 Network error: connection request error 0x80070005", {}},
        {[](ScriptedNetwork& n) { n.initialStatus = ConnMgrStatus::AuthenticationFailed; },
         "9 Network error: Failed to authenticate user", {false}},
        {[](ScriptedNetwork& n) { n.initialStatus = ConnMgrStatus::ConnectionFailed; },
         "9 Network error: Connection failed and can't be reestablished", {false}},
        {[](ScriptedNetwork& n) { n.initialStatus = 0x2E; }, "9 Network error 0x2E", {false}},
        {[](ScriptedNetwork& n) { n.queryResult = 5; }, "9 Network error can't determine connection status 0x5",
         {false}},
    };
    for (const auto& c : cases) {
        NetworkRig net(c.setUp);
        CYolSocket* socket = net.Connect(ServiceRig::Direct("127.0.0.1", server.Port()));
        std::vector<std::string> expected = {"8 Connect to network"};
        if (c.text)
            expected.push_back(c.text);
        for (const char* step : {"8 Address translation", "8 Connect to 127.0.0.1", "2 0"})
            expected.push_back(step);
        EXPECT_EQ(net.rig->Sequence(socket), expected);
        net.rig->sockets->DestroySocket(socket);
        EXPECT_EQ(net.network->Releases(), c.releases) << (c.text ? c.text : "connected");
    }
}

TEST(SocketsNetwork, WaitingStatusesWaitForTheNextChange) {
    LoopbackServer server([](int fd, LoopbackServer&) { LoopbackServer::WaitForClose(fd); });
    NetworkRig net([](ScriptedNetwork& n) { n.initialStatus = ConnMgrStatus::WaitingForPath; });
    CYolSocket* socket = net.rig->sockets->CreateSocket(ServiceRig::Owner);
    net.rig->sockets->Connect(socket, ServiceRig::Direct("127.0.0.1", server.Port()));
    ASSERT_TRUE(net.network->WaitQueries(1));
    EXPECT_THAT(net.rig->Sequence(socket), ElementsAre("8 Connect to network"));
    net.network->Change(ConnMgrStatus::Connected);
    ASSERT_TRUE(net.rig->WaitForEvent(socket, SocketEvent::ConnectResult));
    EXPECT_THAT(net.rig->Sequence(socket),
                ElementsAre("8 Connect to network", "8 Address translation", "8 Connect to 127.0.0.1", "2 0"));
}

TEST(SocketsNetwork, ARoundWithoutChangeTimesOut) {
    SocketOptions options = ServiceRig::QuickOptions();
    options.networkRoundMs = 100;
    NetworkRig net([](ScriptedNetwork& n) { n.initialStatus = ConnMgrStatus::WaitingConnection; }, options);
    CYolSocket* socket = net.Connect(ServiceRig::Direct("no.such.host", 80));
    auto sequence = net.rig->Sequence(socket);
    ASSERT_GE(sequence.size(), 2u);
    EXPECT_EQ(sequence[1], "9 Network error: timeout expired ");
}

TEST(SocketsNetwork, CloseWhileWaitingForTheNetworkAbortsIt) {
    NetworkRig net([](ScriptedNetwork& n) { n.initialStatus = ConnMgrStatus::WaitingConnection; });
    CYolSocket* socket = net.rig->sockets->CreateSocket(ServiceRig::Owner);
    net.rig->sockets->Connect(socket, ServiceRig::Direct("127.0.0.1", 1));
    ASSERT_TRUE(net.network->WaitQueries(1));
    auto start = std::chrono::steady_clock::now();
    net.rig->sockets->Close(socket);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_THAT(net.rig->Sequence(socket),
                ElementsAre("8 Connect to network", "9 Network error: user aborted connection", "2 10004"));
}

TEST(SocketsNetwork, NamedAccessPointPicksItsDestinationElseTheAddressIsMapped) {
    struct Case {
        const char16_t* accessPoint;
        unsigned int proxyType;
        const char16_t* proxyHost;
        std::vector<std::string> urls;
        std::vector<int> destinations;
    } cases[] = {
        {u"Work", ProxyType::None, u"", {}, {1}},
        {u"Nowhere", ProxyType::None, u"", {"http://chat.example"}, {0}},
        {u"", ProxyType::None, u"", {"http://chat.example"}, {0}},
        {u"", ProxyType::Http, u"proxy.example", {"http://proxy.example"}, {0}},
        // A proxy on this machine says nothing about the network to use.
        {u"", ProxyType::Http, u"localhost", {"http://chat.example"}, {0}},
        {u"", ProxyType::Socks5, u"127.0.0.1", {"http://chat.example"}, {0}},
    };
    for (const auto& c : cases) {
        NetworkRig net;
        ConnectionSettings settings = ServiceRig::Direct("chat.example", 5222);
        settings.accessPoint = c.accessPoint;
        settings.proxyType = c.proxyType;
        settings.proxyHost = c.proxyHost;
        settings.proxyPort = 1;
        net.Connect(settings);
        EXPECT_EQ(net.network->Urls(), c.urls);
        EXPECT_EQ(net.network->EstablishedWith(), c.destinations);
    }
}

TEST(SocketsNetwork, LinkDroppingWhileConnectedClosesWithItsStatus) {
    LoopbackServer server([](int fd, LoopbackServer&) { LoopbackServer::WaitForClose(fd); });
    NetworkRig net;
    CYolSocket* socket = net.Connect(ServiceRig::Direct("127.0.0.1", server.Port()));
    ASSERT_TRUE(net.network->WaitQueries(1));
    net.network->Change(ConnMgrStatus::Suspended);  // survives
    ASSERT_TRUE(net.network->WaitQueries(2));
    EXPECT_EQ(net.rig->Sequence(socket).back(), "2 0");
    net.network->Change(ConnMgrStatus::ConnectionLinkFailed);
    ASSERT_TRUE(net.rig->WaitForEvent(socket, SocketEvent::Closed));
    auto sequence = net.rig->Sequence(socket);
    ASSERT_GE(sequence.size(), 2u);
    EXPECT_EQ(sequence[sequence.size() - 2], "2 0");
    EXPECT_EQ(sequence.back(), "3 42");
}

TEST(SocketsNetwork, ConfiguredProxyIsTakenOnlyWhenTheSettingsNameNone) {
    LoopbackServer proxy(MiniSocks5("via proxy"));
    LoopbackServer direct([](int fd, LoopbackServer&) {
        LoopbackServer::WriteAll(fd, "direct");
        LoopbackServer::WaitForClose(fd);
    });
    auto configure = [&](ScriptedNetwork& n) {
        n.hasProxy = true;
        n.proxy.kind = 8;
        n.proxy.server = CYolString::FromUtf8("127.0.0.1:" + std::to_string(proxy.Port()));
    };
    NetworkRig net(configure);
    CYolSocket* socket = net.Connect(ServiceRig::Direct("127.0.0.1", direct.Port()));
    EXPECT_THAT(net.rig->Sequence(socket),
                ElementsAre("8 Connect to network", "8 Connect to network", "8 Address translation",
                            "8 Connect to 127.0.0.1", "8 Init proxy server", "2 0"));
    EXPECT_EQ(net.rig->ReadFor(socket, 9), "via proxy");

    // Settings that name a proxy keep it: here the (unused) proxy of the
    // configuration is not asked for at all.
    NetworkRig named(configure);
    CYolSocket* second = named.Connect(ServiceRig::Via(ProxyType::Socks5, proxy.Port(), "127.0.0.1", 80));
    EXPECT_EQ(named.rig->Sequence(second)[1], "8 Address translation");
}

// --- the always-connected stand-in --------------------------------------------------------

TEST(AlwaysConnected, ProxyAddressesFromTheEnvironment) {
    const std::string badPort = " is not a number from 1 to 65535";
    struct Case {
        const char* url;
        std::string fault;  // empty: it parses
        unsigned int kind = 0;
        const char* server = "";
        const char* user = "";
        const char* password = "";
    } cases[] = {
        {"http://proxy.example:3128", "", 1, "proxy.example:3128", "", ""},
        {"http://proxy.example:3128/", "", 1, "proxy.example:3128", "", ""},
        {"proxy.example:8080", "", 1, "proxy.example:8080", "", ""},
        {"socks5://bob:s%40cret@127.0.0.1:1080", "", 8, "127.0.0.1:1080", "bob", "s@cret"},
        {"SOCKS5H://h", "", 8, "h:1080", "", ""},
        {"socks4a://h:9050", "", 4, "h:9050", "", ""},
        {"socks4://alice@h:1", "", 4, "h:1", "alice", ""},
        {"http://h:65535", "", 1, "h:65535", "", ""},
        {"http://h:", "", 1, "h:1080", "", ""},
        {"http://[::1]:3128", "", 1, "[::1]:3128", "", ""},
        {"https://proxy.example:443", "scheme \"https\" is not a proxy this program speaks"},
        {"ftp://proxy.example", "scheme \"ftp\" is not a proxy this program speaks"},
        {"http://:80", "no host name"},
        {"http://[::1", "no closing bracket after the IPv6 address"},
        {"http://[::1]x:80", "text after the IPv6 address"},
        {"[[]", "bracket inside the host name"},
        {"http://[::1]]:80", "text after the IPv6 address"},
        {"socks5://h]:80", "bracket inside the host name"},
        {"http://h:70000", "port \"70000\"" + badPort},
        {"http://h:0", "port \"0\"" + badPort},
        // Numbers past 32 bits must not wrap into range.
        {"socks5://u:p@proxy.example:4294967376", "port \"4294967376\"" + badPort},
        {"h:4294967297", "port \"4294967297\"" + badPort},
        {"http://h:80x", "port \"80x\"" + badPort},
        {"http://h:+80", "port \"+80\"" + badPort},
        {"http://h: 80", "port \" 80\"" + badPort},
        {"http://[::1]:-1", "port \"-1\"" + badPort},
    };
    for (const auto& c : cases) {
        ProxyConfig config;
        std::string fault;
        EXPECT_EQ(CAlwaysConnected::ParseProxyUrl(c.url, config, fault), c.fault.empty()) << c.url;
        EXPECT_EQ(fault, c.fault) << c.url;
        if (!c.fault.empty())
            continue;
        EXPECT_EQ(config.kind, c.kind) << c.url;
        EXPECT_EQ(config.server.ToUtf8(), c.server) << c.url;
        EXPECT_EQ(config.userName.ToUtf8(), c.user) << c.url;
        EXPECT_EQ(config.password.ToUtf8(), c.password) << c.url;
    }
}

// A proxy the user set but that cannot be used stops the connect: neither a
// wrong port nor a way around the proxy.
TEST(AlwaysConnected, UnusableProxyFailsTheConnectNamingTheVariable) {
    LoopbackServer direct([](int fd, LoopbackServer&) { LoopbackServer::WaitForClose(fd); });
    auto network = std::make_unique<CAlwaysConnected>([](const char* name) -> const char* {
        return std::string(name) == "https_proxy" ? "socks5://u:p@127.0.0.1:4294967376" : nullptr;
    });
    ServiceRig rig(ServiceRig::QuickOptions(), std::move(network));
    CYolSocket* socket = rig.ConnectAndWait(ServiceRig::Direct("127.0.0.1", direct.Port()));
    EXPECT_THAT(rig.Sequence(socket),
                ElementsAre("8 Connect to network",
                            "9 Proxy variable https_proxy: port \"4294967376\" is not a number from 1 to 65535",
                            "2 -1"));
    EXPECT_EQ(direct.Accepted(), 0);
}

TEST(SocketsNetwork, UnusableConfiguredProxyServerFailsTheConnect) {
    LoopbackServer direct([](int fd, LoopbackServer&) { LoopbackServer::WaitForClose(fd); });
    for (const char* server : {"127.0.0.1:4294967297", "127.0.0.1", ":1080"}) {
        NetworkRig net([server](ScriptedNetwork& n) {
            n.hasProxy = true;
            n.proxy.kind = 1;
            n.proxy.server = CYolString::FromUtf8(server);
        });
        CYolSocket* socket = net.Connect(ServiceRig::Direct("127.0.0.1", direct.Port()));
        auto sequence = net.rig->Sequence(socket);
        ASSERT_EQ(sequence.size(), 3u) << server;
        EXPECT_EQ(sequence[1].rfind(std::string("9 Proxy server ") + server + ": ", 0), 0u) << sequence[1];
        EXPECT_EQ(sequence[2], "2 -1");
    }
    EXPECT_EQ(direct.Accepted(), 0);
}

TEST(AlwaysConnected, VariablesAreReadInOrderAndNoProxyKeepsHostsDirect) {
    auto lookupIn = [](std::map<std::string, std::string> env) {
        return [env](const char* name) -> const char* {
            auto found = env.find(name);
            return found == env.end() ? nullptr : found->second.c_str();
        };
    };
    struct Case {
        std::map<std::string, std::string> env;
        const char16_t* host;
        const char* server;  // null: no proxy
    } cases[] = {
        {{}, u"chat.example.org", nullptr},
        {{{"http_proxy", "http://h:1"}}, u"chat.example.org", "h:1"},
        {{{"HTTP_PROXY", "http://H:1"}}, u"chat.example.org", "H:1"},
        {{{"http_proxy", "http://h:1"}, {"https_proxy", "http://s:2"}}, u"chat.example.org", "s:2"},
        {{{"http_proxy", "http://h:1"}, {"all_proxy", "socks5://a:3"}}, u"chat.example.org", "a:3"},
        {{{"all_proxy", "socks5://a:3"}, {"no_proxy", "localhost,.example.org"}}, u"chat.example.org", nullptr},
        {{{"all_proxy", "socks5://a:3"}, {"no_proxy", "localhost,.example.org"}}, u"example.org", nullptr},
        {{{"all_proxy", "socks5://a:3"}, {"no_proxy", "localhost, example.org"}}, u"LOCALHOST", nullptr},
        {{{"all_proxy", "socks5://a:3"}, {"no_proxy", "example.org"}}, u"notexample.org", "a:3"},
        {{{"all_proxy", "socks5://a:3"}, {"NO_PROXY", "*"}}, u"anything", nullptr},
    };
    for (const auto& c : cases) {
        CAlwaysConnected network(lookupIn(c.env));
        ProxyConfig config;
        bool found = network.GetProxyConfig(c.host, config);
        EXPECT_EQ(found, c.server != nullptr) << CYolString(c.host).ToUtf8();
        if (found && c.server) {
            EXPECT_EQ(config.server.ToUtf8(), c.server);
        }
    }
}

TEST(AlwaysConnected, EnvironmentProxyCarriesTheConnect) {
    LoopbackServer proxy([](int fd, LoopbackServer&) {
        std::string request;
        char c;
        while (request.find("\r\n\r\n") == std::string::npos && ::recv(fd, &c, 1, 0) == 1)
            request += c;
        if (request.rfind("CONNECT chat.example:5222 HTTP/1.0\r\n", 0) != 0 ||
            request.find("Proxy-Authorization: basic Ym9iOnNlY3JldA==\r\n") == std::string::npos)
            return;
        LoopbackServer::WriteAll(fd, "HTTP/1.0 200 Connection established\r\n\r\nwelcome");
        LoopbackServer::WaitForClose(fd);
    });
    std::string url = "http://bob:secret@127.0.0.1:" + std::to_string(proxy.Port());
    auto network = std::make_unique<CAlwaysConnected>([url](const char* name) -> const char* {
        return std::string(name) == "http_proxy" ? url.c_str() : nullptr;
    });
    ServiceRig rig(ServiceRig::QuickOptions(), std::move(network));
    CYolSocket* socket = rig.sockets->CreateSocket(ServiceRig::Owner);
    rig.sockets->Connect(socket, ServiceRig::Direct("chat.example", 5222));
    ASSERT_TRUE(rig.WaitForEvent(socket, SocketEvent::ConnectResult));
    EXPECT_THAT(rig.Sequence(socket),
                ElementsAre("8 Connect to network", "8 Connect to network", "8 Address translation",
                            "8 Connect to 127.0.0.1", "8 Init proxy server", "2 0"));
    EXPECT_EQ(rig.ReadFor(socket, 7), "welcome");
}

TEST(AlwaysConnected, StatusTextsAreThoseOfFailureStatusesOnly) {
    struct Case {
        unsigned int status;
        const char* text;
    } cases[] = {
        {0x20, "Connection is disconnected"},
        {0x21, "Connection failed and can't be reestablished"},
        {0x22, "User aborted connection"},
        {0x23, "Connection is ready to connect but disabled"},
        {0x24, "No path could be found to destination"},
        {0x27, "Phone resource needed and phone is off"},
        {0x28, "The connection could not be established because it would multi-home an exclusive connection"},
        {0x29, "Failed to allocate resources to make the connection"},
        {0x2A, "Connection link disconnected prematurely"},
        {0x2B, "Failed to authenticate user"},
        {0x2C, "Path with connection having requested property, ex. WAKE_ON_INCOMING, is not available"},
        {0x10, ""}, {0x11, ""}, {0x25, ""}, {0x26, ""}, {0x2D, ""}, {0x40, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConnMgrStatusText(c.status).ToUtf8(), c.text) << c.status;
}
