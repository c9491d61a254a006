// The program on the three networks behind a proxy. Its connections go to
// the accounts' servers and nowhere else: with no version server set it
// asks none, and with one set it asks that one once a session, however
// many sign-ons the session has. A proxy nothing listens at is said once,
// naming the proxy, for all the accounts it keeps offline, and not again as
// they try again.

#include "ProgramTestSupport.h"
#include "ThreeNetworks.h"

#include "MissingPeer.h"
#include "PeerProcess.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace ProgramTest;

constexpr int kProxiedWaitMs = 120000;
constexpr size_t kProxiedOscar = 1;

class ProgramBehindProxy : public OnThreeNetworks {
protected:
    std::string Ask(const std::string& line) { return folder.Ask(line, kProxiedWaitMs + 10000).value_or("no answer"); }
    std::string Waited(const std::string& line) { return Ask("wait " + std::to_string(kProxiedWaitMs) + " " + line); }
    std::string Logs() {
        return "program:\n" + ReadText(folder.PathOf("yol.log")) + "\nservers:\n" + networks->ServersLog() +
               "\nstatus bar: " + Ask("status-bar") + "\nwarnings: " + Ask("warnings");
    }
    // Waits until the status bar shows the accounts online, but for the
    // one of `offline` (a network's index; 3 for none).
    bool Online(size_t offline = 3) {
        std::string cells = "global:online";
        for (size_t network = 0; network < 3; ++network)
            cells += " | " + networks->Account(network) + (network == offline ? ":offline" : ":online");
        return Waited("status-bar " + cells) == "OK " + cells;
    }
    // Every connection goes through an HTTP proxy at this port.
    void Tailor(ProgramSeed& seed) override {
        seed.proxyType = 1;
        seed.proxyHost = "127.0.0.1";
        seed.proxyPort = proxyPort;
    }

    unsigned int proxyPort = 0;
};

// tinyproxy on a loopback port: every connection of the program goes
// through it, and its log names where each went.
class ProgramBehindAProxy : public ProgramBehindProxy {
protected:
    void SetUp() override {
        if (FindProgram("tinyproxy").empty())
            YOL_SKIP_MISSING_PEER("tinyproxy is not installed");
        proxyPort = FreePort();
        const std::string config = "Port " + std::to_string(proxyPort) +
                                   "\nListen 127.0.0.1\nTimeout 60\nMaxClients 50\nLogLevel Connect\nAllow 127.0.0.1\n";
        proxy = std::make_unique<PeerProcess>(
            std::vector<std::string>{FindProgram("tinyproxy"), "-d", "-c", logs.Put("tinyproxy.conf", config)},
            logs.PathOf("tinyproxy.log"));
        ASSERT_TRUE(proxy->WaitForPort(proxyPort)) << ReadText(logs.PathOf("tinyproxy.log"));
        OnThreeNetworks::SetUp();
    }

    // A session of three sign-ons and one more: the OSCAR account taken
    // offline and online again. Then the program ends, with whatever it
    // started in that session done.
    void SignOnTwice() {
        auto yol = StartHeadless(folder, "yol.log");
        ASSERT_TRUE(Online()) << Logs();
        const std::string oscar = networks->Account(kProxiedOscar);
        ASSERT_EQ(Ask("set-status " + oscar + " offline"), "OK");
        ASSERT_TRUE(Online(kProxiedOscar)) << Logs();
        ASSERT_EQ(Ask("set-status " + oscar + " online"), "OK");
        ASSERT_TRUE(Online()) << Logs();
        ASSERT_EQ(Ask("close"), "OK");
        ASSERT_EQ(yol->Wait(60000), std::optional<int>(0)) << Logs();
    }

    // Where the proxy was asked to connect to, "host:port" each, in order.
    std::vector<std::string> Tunnels() const {
        std::vector<std::string> out;
        std::istringstream lines(ReadText(logs.PathOf("tinyproxy.log")));
        const std::string request = "): CONNECT ";
        for (std::string line; std::getline(lines, line);)
            if (const size_t at = line.find(request); at != std::string::npos) {
                std::istringstream target(line.substr(at + request.size()));
                std::string hostPort;
                target >> hostPort;
                out.push_back(hostPort);
            }
        return out;
    }

    TempFolder logs;
    std::unique_ptr<PeerProcess> proxy;
};

// Every server of the rig is on 127.0.0.1: a tunnel anywhere else went to
// a host that is no server of the user's.
TEST_F(ProgramBehindAProxy, SignOnsConnectToTheAccountsServersAlone) {
    SignOnTwice();
    const std::vector<std::string> tunnels = Tunnels();
    ASSERT_GE(tunnels.size(), 4u) << ReadText(logs.PathOf("tinyproxy.log"));
    for (const std::string& tunnel : tunnels)
        EXPECT_EQ(tunnel.rfind("127.0.0.1:", 0), 0u) << tunnel;
}

// The same session with a version server set: asked once, through the
// proxy, and not at each sign-on.
class ProgramWithAVersionServer : public ProgramBehindAProxy {
protected:
    void SetUp() override {
        // Each connection gets an answer (the running version: nothing to
        // tell the user), and the server says so for each it takes.
        const std::string upToDate = ToHex("HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\n2142");
        server = std::make_unique<PeerProcess>(
            std::vector<std::string>{"/usr/bin/python3", std::string(YOL_PEERS_DIR) + "/update_server.py", upToDate,
                                     upToDate, upToDate, upToDate, upToDate, upToDate},
            logs.PathOf("update.log"), true);
        const std::string line = server->ReadLine();
        ASSERT_EQ(line.rfind("PORT ", 0), 0u) << line << ReadText(logs.PathOf("update.log"));
        versionPort = static_cast<unsigned int>(std::stoul(line.substr(5)));
        ProgramBehindAProxy::SetUp();
    }
    void Tailor(ProgramSeed& seed) override {
        ProgramBehindAProxy::Tailor(seed);
        seed.versionServerHost = "127.0.0.1";
        seed.versionServerPort = versionPort;
    }

    std::unique_ptr<PeerProcess> server;
    unsigned int versionPort = 0;
};

TEST_F(ProgramWithAVersionServer, IsAskedOnceASession) {
    SignOnTwice();
    server->Stop();
    std::istringstream said(server->Rest());
    int requests = 0;
    for (std::string line; std::getline(said, line);)
        if (line.rfind("REQUEST ", 0) == 0)
            ++requests;
    EXPECT_EQ(requests, 1) << server->Rest();
    int tunnels = 0;
    for (const std::string& tunnel : Tunnels())
        tunnels += tunnel == "127.0.0.1:" + std::to_string(versionPort);
    EXPECT_EQ(tunnels, 1);
}

// A proxy set at a port nobody listens at: every account fails there.
class ProgramBehindADeadProxy : public ProgramBehindProxy {
protected:
    ProgramBehindADeadProxy() { proxyPort = FreePort(); }
};

TEST_F(ProgramBehindADeadProxy, OneWarningNamesTheProxyForAllTheAccounts) {
    auto yol = StartHeadless(folder, "yol.log");
    // Each account tries, fails at the proxy, and tries again 15 s later:
    // by then every first failure has been said.
    for (size_t network = 0; network < 3; ++network) {
        const std::string login = networks->Account(network);
        const std::string first = Waited("attempted " + login);
        ASSERT_EQ(first.rfind("OK ", 0), 0u) << first << Logs();
        ASSERT_EQ(Waited("attempted " + login + " " + first.substr(3)).rfind("OK ", 0), 0u) << Logs();
    }
    EXPECT_EQ(Ask("warnings"), "OK 1 | The proxy server 127.0.0.1:" + std::to_string(proxyPort) +
                                   " cannot be reached: connection refused. No account connects until it can.")
        << Logs();
}

}  // namespace
