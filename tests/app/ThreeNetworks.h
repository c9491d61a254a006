#pragma once
// The three networks of the program's tests as the demo starts them
// (tests/peers/three_networks.py): Prosody, the scripted OSCAR and MRIM
// servers, bob online on each, answering and taking the files he is sent.
// It hands over alice's three accounts and the meta-contact that joins
// bob's three contacts, ready to be written into a program folder, stops
// and starts a network, and keeps what the servers report so a test can
// wait for a line.

#include "AccountSeed.h"
#include "MissingPeer.h"
#include "ProgramTestSupport.h"
#include "PeerProcess.h"
#include "ProsodyFixture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace ProgramTest {

class ThreeNetworks {
public:
    // The networks by the names the rig takes, in the order alice's
    // accounts come.
    static constexpr const char* kNames[] = {"xmpp", "oscar", "mrim"};

    explicit ThreeNetworks(const TempFolder& logs) : logs(logs) {
        rig = std::make_unique<PeerProcess>(
            std::vector<std::string>{XmppPeers::kPython, XmppPeers::PeersDir() + "/three_networks.py"},
            logs.PathOf("three.log"), true, true);
        MetaContactSeed bob{"Bob", "Friends", {}};
        for (;;) {
            std::optional<std::string> line = rig->NextLine(120000);
            if (!line || line->rfind("FAIL", 0) == 0) {
                failure = line.value_or("no READY within two minutes");
                return;
            }
            std::istringstream words(*line);
            std::string kind, network;
            words >> kind >> network;
            SeedNetwork which;
            if (kind == "ACCOUNT" && SeedNetworkNamed(network, which)) {
                AccountSeed account;
                account.network = which;
                words >> account.login >> account.password >> account.host >> account.port;
                seed.accounts.push_back(account);
            } else if (kind == "PEER" && SeedNetworkNamed(network, which)) {
                std::string login;
                words >> login;
                peers.push_back(login);
                bob.contacts.emplace_back(which, login);
            } else if (kind == "STRANGER") {
                std::string login;
                words >> login;
                strangers.push_back(login);
            } else if (kind == "READY") {
                break;
            }
        }
        seed.metaContacts.push_back(bob);
        ready = seed.accounts.size() == 3 && peers.size() == 3 && strangers.size() == 3;
    }

    bool Ready() const { return ready; }
    std::string Failure() const { return failure + "\n" + ServersLog(); }
    // What the servers wrote so far.
    std::string ServersLog() const { return ReadText(logs.PathOf("three.log")); }
    // alice's accounts and the meta-contact "Bob" in the meta group
    // "Friends".
    const ProgramSeed& Seed() const { return seed; }
    // bob's login on each network, in the order of kNames.
    const std::string& Peer(size_t network) const { return peers[network]; }
    // alice's login on each network.
    const std::string& Account(size_t network) const { return seed.accounts[network].login; }
    // On each network, someone alice's list does not hold who answers as
    // bob does and whom the network's search finds (XMPP by JID, OSCAR by
    // number, MRIM by address).
    const std::string& Stranger(size_t network) const { return strangers[network]; }

    bool Stop(size_t network) { return Command("stop " + std::string(kNames[network])); }
    bool Start(size_t network) { return Command("start " + std::string(kNames[network])); }
    // The MRIM server carries out one of its own commands (mrim_server.py):
    // "say bob@mail.ru alice@mail.ru HEX" has bob send alice a text.
    bool TellMrim(const std::string& command) { return Command("mrim " + command); }
    // The same for the OSCAR server (oscar_server.py, scenario "answer"):
    // "stored 3 HEX" leaves alice three messages from bob, "hold" leaves its
    // searches unanswered.
    bool TellOscar(const std::string& command) { return Command("oscar " + command); }
    // bob's XMPP client carries out one of its commands (xmpp_peer.py), the
    // words after the second its last field: "presence dnd In a meeting".
    bool TellXmpp(const std::string& command) { return Command("xmpp " + command); }

    // The first report of the network's server, kept or coming within the
    // time, that starts with `prefix` and holds `part` ("" when none); it
    // is taken.
    std::string WaitForReport(size_t network, const std::string& prefix, const std::string& part,
                              int timeoutMs = 30000) {
        return WaitFor(std::string("LOG ") + kNames[network] + " " + prefix, timeoutMs, part);
    }
    // Every failure a scripted server reported so far.
    std::vector<std::string> ServerFailures() {
        while (std::optional<std::string> line = rig->NextLine(0))
            lines.push_back(*line);
        std::vector<std::string> failed;
        for (const std::string& line : lines)
            if (line.find(" FAIL") != std::string::npos && line.rfind("LOG ", 0) == 0)
                failed.push_back(line);
        return failed;
    }

private:
    bool Command(const std::string& line) { return rig->WriteLine(line) && !WaitFor("OK " + line, 120000).empty(); }
    std::string WaitFor(const std::string& prefix, int timeoutMs, const std::string& part = {}) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            for (auto it = lines.begin(); it != lines.end(); ++it)
                if (it->rfind(prefix, 0) == 0 && it->find(part) != std::string::npos) {
                    std::string found = *it;
                    lines.erase(it);
                    return found;
                }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            std::optional<std::string> line = left.count() > 0 ? rig->NextLine(static_cast<int>(left.count()))
                                                               : std::nullopt;
            if (!line)
                return {};
            lines.push_back(*line);
        }
    }

    const TempFolder& logs;
    std::unique_ptr<PeerProcess> rig;
    ProgramSeed seed;
    std::vector<std::string> peers;
    std::vector<std::string> strangers;
    std::deque<std::string> lines;
    std::string failure;
    bool ready = false;
};

// A test of the real program on the three networks: they are up and alice's
// accounts are written into the program folder before the test runs, and a
// server that failed on the way fails the test. bob's three contacts are
// one meta-contact, as in the demo, unless the suite tailors the seed.
class OnThreeNetworks : public testing::Test {
protected:
    void SetUp() override {
        if (!XmppPeers::RigAvailable())
            YOL_SKIP_MISSING_PEER("prosody, openssl or /usr/bin/python3 is missing");
        networks = std::make_unique<ThreeNetworks>(folder);
        ASSERT_TRUE(networks->Ready()) << networks->Failure();
        ProgramSeed seed = networks->Seed();
        Tailor(seed);
        ASSERT_TRUE(seed.WriteInto(folder.Root(), YOL_PROGRAM_FOLDER));
    }
    // What a suite changes in the program folder the networks' seed writes.
    virtual void Tailor(ProgramSeed&) {}
    void TearDown() override {
        if (networks) {
            const std::vector<std::string> failed = networks->ServerFailures();
            EXPECT_TRUE(failed.empty()) << failed.front();
        }
    }

    ProgramFolder folder;
    std::unique_ptr<ThreeNetworks> networks;
};

}  // namespace ProgramTest
