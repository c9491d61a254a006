// A proxy set on Preferences' Connection page, with the keys alone in the
// real program, while alice's three accounts are online: OK signs each of
// them off and on again through the proxy (the proxy's own log shows each
// server's connection, and each server sees the session leave and sign on
// again); OK on the page as it was signs nothing off; another proxy type
// moves every account to that proxy, and no proxy brings them back direct.
// The proxies are real: microsocks (SOCKS 5 with a password) and tinyproxy
// (HTTP CONNECT).

#include "RealProxies.h"
#include "ThreeNetworks.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace ProgramProxyTest {

using namespace ProgramTest;

constexpr int kWaitMs = 120000;
constexpr size_t kNetworks[] = {0, 1, 2};  // XMPP, OSCAR, MRIM, as ThreeNetworks lists them

class ProgramOnThreeNetworksThroughProxies : public OnThreeNetworks {
protected:
    void SetUp() override {
        OnThreeNetworks::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        socks = YolTest::Microsocks(true);
        http = YolTest::Tinyproxy();
        START_PEER_OR_SKIP(*socks);
        START_PEER_OR_SKIP(*http);
    }

    std::string Ask(const std::string& line) { return folder.Ask(line, kWaitMs + 10000).value_or("no answer"); }
    std::string Logs() {
        return "program:\n" + ReadText(folder.PathOf("proxy.log")) + "\nservers:\n" + networks->ServersLog() +
               "\nSOCKS 5 proxy:\n" + socks->Log() + "\nHTTP proxy:\n" + http->Log();
    }
    // Connections the proxies made to the first server the account connects to.
    size_t ThroughSocks(size_t network) { return socks->Connections(networks->Seed().accounts[network].port); }
    size_t ThroughHttp(size_t network) { return http->Connections(networks->Seed().accounts[network].port); }

    // Each server saw the account sign on (the report is taken).
    void ExpectSignedOn() {
        for (size_t network : kNetworks) {
            const Told& told = kTold[network];
            EXPECT_NE(networks->WaitForReport(network, told.back, Part(network, told.backPart)), "")
                << ThreeNetworks::kNames[network] << "\n" << Logs();
        }
    }
    // Each server saw the account's session end (where it says so) and a
    // new one sign on.
    void ExpectSignedOffAndOn() {
        for (size_t network : kNetworks) {
            const Told& told = kTold[network];
            if (told.left != nullptr) {
                EXPECT_NE(networks->WaitForReport(network, told.left, Part(network, told.leftPart)), "")
                    << ThreeNetworks::kNames[network] << "\n" << Logs();
            }
        }
        ExpectSignedOn();
    }
    // No server saw a session end or a new one sign on.
    void ExpectNoneSignedOffOrOn() {
        for (size_t network : kNetworks) {
            const Told& told = kTold[network];
            if (told.left != nullptr) {
                EXPECT_EQ(networks->WaitForReport(network, told.left, Part(network, told.leftPart), 0), "")
                    << ThreeNetworks::kNames[network];
            }
            EXPECT_EQ(networks->WaitForReport(network, told.back, Part(network, told.backPart), 0), "")
                << ThreeNetworks::kNames[network];
        }
    }
    // Each account signed off and on again, and shows `status` in its cell
    // again; each went through the SOCKS 5 and the HTTP proxy so many times
    // in all.
    void ExpectSignedOnAgain(const std::string& status, size_t socksTimes, size_t httpTimes) {
        ExpectSignedOffAndOn();
        std::string cells = "global:" + status;
        for (size_t network : kNetworks)
            cells += " | " + networks->Account(network) + ":" + status;
        EXPECT_EQ(Ask("wait " + std::to_string(kWaitMs) + " status-bar " + cells), "OK " + cells) << Logs();
        for (size_t network : kNetworks) {
            EXPECT_EQ(ThroughSocks(network), socksTimes) << ThreeNetworks::kNames[network] << "\n" << Logs();
            EXPECT_EQ(ThroughHttp(network), httpTimes) << ThreeNetworks::kNames[network] << "\n" << Logs();
        }
    }

    std::unique_ptr<YolTest::RealPeer> socks, http;

private:
    // What each server reports of alice's session ending and signing on
    // (bob's client on XMPP sees her presence, with her client's
    // capabilities while she is there; the OSCAR server tells bob she is
    // gone); "@" stands for her login. The MRIM server tells of a session's
    // end only when it is still the login's: through a proxy the new
    // session may log in before the old one's close has come through it.
    struct Told {
        const char* left;
        const char* leftPart;
        const char* back;
        const char* backPart;
    };
    static constexpr Told kTold[] = {
        {"PRESENCE", "\tunavailable\t", "PRESENCE", "\thttp://yol.im/caps\t"},
        {"SHOWN", "gone", "SIGNED ON", ""},
        {nullptr, nullptr, "LOGIN", "@ "},
    };
    std::string Part(size_t network, const std::string& part) {
        const size_t at = part.find('@');
        return at == std::string::npos ? part : part.substr(0, at) + networks->Account(network) + part.substr(at + 1);
    }
};

TEST_F(ProgramOnThreeNetworksThroughProxies, OkOnAChangedProxySignsTheAccountsOnThroughItAndNoProxyDirectAgain) {
    if (IsSkipped() || HasFatalFailure())
        return;
    std::unique_ptr<Child> yol = StartHeadless(folder, "proxy.log");
    ASSERT_FALSE(HasFatalFailure());
    const Keys keys(folder);
    for (size_t network : kNetworks)
        ASSERT_EQ(Ask("wait-online " + networks->Peer(network) + " " + std::to_string(kWaitMs)), "OK") << Logs();
    ExpectSignedOn();
    const auto openPage = [&] { keys.OpenPreferences(2, "Connection"); };
    // OK, and the contact list is in front again.
    const auto ok = [&] {
        keys.Press("softkey1");
        ASSERT_EQ(Ask("wait 30000 softkeys main").rfind("OK main", 0), 0u) << Ask("dialog");
    };
    // What a field holds goes, a key at a time, as the user takes it back.
    const auto erase = [&](size_t characters) {
        keys.Press("end");
        for (size_t i = 0; i < characters; ++i)
            keys.Press("back");
    };

    // SOCKS 5 through microsocks, which wants bob's password.
    openPage();
    keys.PressTo("tab", 1, "combobox NONE");
    keys.PressTo("down", 3, "combobox SOCKS 5");
    keys.PressTo("tab", 1, "edit");
    ASSERT_EQ(Ask("input 127.0.0.1"), "OK");
    keys.Expect("edit 127.0.0.1");
    keys.PressTo("tab", 1, "edit 0");
    erase(1);
    ASSERT_EQ(Ask("input " + std::to_string(socks->port)), "OK");
    keys.Expect("edit " + std::to_string(socks->port));
    keys.PressTo("tab", 1, "button");
    keys.Press("space");
    keys.PressTo("tab", 1, "edit");
    ASSERT_EQ(Ask("input bob"), "OK");
    keys.Expect("edit bob");
    keys.Press("tab");
    ASSERT_EQ(Ask("input secret"), "OK");
    ok();
    ASSERT_FALSE(HasFatalFailure());
    ExpectSignedOnAgain("online", 1, 0);

    // OK on the page as it is. Away chosen after it reaches each server on
    // the session the account had, which never went through the proxy again.
    openPage();
    ok();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(Ask("set-status global away"), "OK");
    EXPECT_NE(networks->WaitForReport(0, "PRESENCE", "\taway\t"), "") << Logs();
    EXPECT_NE(networks->WaitForReport(1, "SHOWN", "0001"), "") << Logs();
    EXPECT_NE(networks->WaitForReport(2, "STATUS", networks->Account(2) + " 2 "), "") << Logs();
    ExpectNoneSignedOffOrOn();
    for (size_t network : kNetworks)
        EXPECT_EQ(ThroughSocks(network), 1u) << ThreeNetworks::kNames[network] << "\n" << Logs();

    // HTTP through tinyproxy, which wants no login: the accounts move to it
    // and stay away.
    openPage();
    keys.PressTo("tab", 1, "combobox SOCKS 5");
    keys.PressTo("up", 2, "combobox HTTP(S)");
    keys.PressTo("tab", 2, "edit " + std::to_string(socks->port));
    erase(std::to_string(socks->port).size());
    ASSERT_EQ(Ask("input " + std::to_string(http->port)), "OK");
    keys.Expect("edit " + std::to_string(http->port));
    keys.PressTo("tab", 1, "button");
    keys.Press("space");
    ok();
    ASSERT_FALSE(HasFatalFailure());
    ExpectSignedOnAgain("away", 1, 1);

    // No proxy: direct again, through neither.
    openPage();
    keys.PressTo("tab", 1, "combobox HTTP(S)");
    keys.PressTo("up", 1, "combobox NONE");
    ok();
    ASSERT_FALSE(HasFatalFailure());
    ExpectSignedOnAgain("away", 1, 1);

    EXPECT_EQ(Ask("close"), "OK");
    EXPECT_EQ(yol->Wait(kWaitMs), std::optional<int>(0)) << ReadText(folder.PathOf("proxy.log"));
}

}  // namespace ProgramProxyTest
