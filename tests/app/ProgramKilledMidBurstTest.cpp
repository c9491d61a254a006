// Nothing a server was told arrived is lost when the program is killed: the
// real program, headless, on Zem and Ruv, killed with SIGKILL (as a crash or
// a power cut ends it) the moment a server hears that a message arrived,
// while many more are still coming. bob writes a burst on Zem, and the kill
// follows the server's Nth receipt, at several points of the burst; messages
// Zem and Ruv kept for alice while she was away are killed on as their
// deletion reaches the server. Every message the server had a receipt or a
// deletion for must then be in alice's history with bob, read back with the
// program's own reader, in the order it was sent. The same holds when the
// user quits while a burst still comes. And nothing is kept twice: what a
// server delivers again at the next start, since the kill came before it
// heard of the message, is known as kept.

#include "CHistoryFile.h"
#include "ThreeNetworks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

namespace {

using namespace ProgramTest;

constexpr size_t kRuvNetwork = 1;
constexpr size_t kZemNetwork = 2;
constexpr int kKilledWaitMs = 60000;

// The text's UTF-16LE bytes, as Zem keeps a message in mail form.
std::string Utf16Bytes(const std::string& text) {
    std::string bytes;
    for (char16_t unit : CYolString::FromUtf8(text).ToU16()) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

// The last of a report's words ("LOG mrim RECEIPT alice bob 1001": 1001).
std::string LastWord(const std::string& line) { return line.substr(line.rfind(' ') + 1); }

class ProgramOnThreeNetworksKilled : public OnThreeNetworks {
protected:
    // alice on Zem and Ruv alone, bob listed under each account.
    void Tailor(ProgramSeed& seed) override {
        seed.metaContacts.clear();
        std::erase_if(seed.accounts, [](const AccountSeed& account) { return account.network == SeedNetwork::Xmpp; });
    }

    std::string Ask(const std::string& line) { return folder.Ask(line, kKilledWaitMs + 10000).value_or("no answer"); }

    std::unique_ptr<Child> Start(const std::string& log) {
        auto yol = StartHeadless(folder, log);
        EXPECT_EQ(Ask("wait-online " + networks->Peer(kZemNetwork) + " " + std::to_string(kKilledWaitMs)), "OK")
            << ReadText(folder.PathOf(log));
        return yol;
    }

    // As a crash or a power cut ends the program; on Zem, then the server's
    // end of the session, after which it has reported everything it got.
    void Kill(Child& yol, size_t network) {
        ASSERT_EQ(kill(yol.Pid(), SIGKILL), 0);
        EXPECT_EQ(yol.Wait(kKilledWaitMs), std::optional<int>(128 + SIGKILL));
        if (network == kZemNetwork) {
            EXPECT_NE(networks->WaitForReport(kZemNetwork, "CLOSED " + networks->Account(kZemNetwork), "", kKilledWaitMs), "")
                << networks->ServersLog();
        }
    }

    // Every report of the network's server starting with `prefix` that is
    // in so far: the last word of each.
    std::vector<std::string> Reported(size_t network, const std::string& prefix) {
        std::vector<std::string> out;
        for (std::string line; !(line = networks->WaitForReport(network, prefix, "", 0)).empty();)
            out.push_back(LastWord(line));
        return out;
    }

    // alice's history with bob on the network, oldest first, as the program
    // reads it: the last line of each message (a stored one starts with a
    // line that says when it was sent).
    std::vector<std::string> History(size_t network) {
        const std::string name = "_" + networks->Account(network) + "_" + networks->Peer(network) + ".yhf";
        std::vector<std::string> texts;
        std::error_code none;
        for (const auto& entry : fs::directory_iterator(folder.PathOf("History"), none)) {
            const std::string path = entry.path().string();
            if (path.size() < name.size() || path.compare(path.size() - name.size(), name.size(), name) != 0)
                continue;
            CYolArray<CTLVCol> records;
            EXPECT_EQ(CHistoryFile::Load(CYolString::FromUtf8(path), 0, records), CHistoryFile::Ok) << path;
            for (const CTLVCol& record : records) {
                const CTLV* text = record.GetTLV(CHistoryFile::TlvText);
                const std::string whole(reinterpret_cast<const char*>(text->GetValue()), text->GetLength());
                texts.push_back(whole.substr(whole.rfind('\n') + 1));
            }
        }
        return texts;
    }

    // bob writes `count` messages on Zem, each its text after `label`; once
    // the server has them all, the first `receipts` receipts are awaited.
    void Burst(int count, const std::string& label, int receipts) {
        const std::string bob = networks->Peer(kZemNetwork), alice = networks->Account(kZemNetwork);
        ASSERT_TRUE(networks->TellMrim("burst " + bob + " " + alice + " " + std::to_string(count) + " " + ToHex(label)));
        for (int n = 0; n < count; ++n) {
            std::istringstream said(networks->WaitForReport(kZemNetwork, "SAID", ""));
            std::string log, network, kind, from, to, id, hex;
            said >> log >> network >> kind >> from >> to >> id >> hex;
            ASSERT_FALSE(hex.empty()) << networks->ServersLog();
            const Bytes text = Hex(hex);
            saidById[id] = std::string(text.begin(), text.end());
            sent.push_back(saidById[id]);
        }
        for (int n = 0; n < receipts; ++n) {
            const std::string receipt = networks->WaitForReport(kZemNetwork, "RECEIPT " + alice, "", kKilledWaitMs);
            ASSERT_FALSE(receipt.empty()) << networks->ServersLog();
            receipted.push_back(saidById[LastWord(receipt)]);
        }
    }
    // The receipts the Zem server reported since, once the program is gone.
    void TakeReceipts() {
        for (const std::string& id : Reported(kZemNetwork, "RECEIPT " + networks->Account(kZemNetwork)))
            receipted.push_back(saidById[id]);
    }

    // What bob wrote on Zem by the server's id, in the order written, and
    // the texts the server had a receipt for.
    std::map<std::string, std::string> saidById;
    std::vector<std::string> sent, receipted;

    // The history holds each of `sent`, once, in the order it was sent.
    void ExpectKeptOnce(size_t network, const std::vector<std::string>& sent) {
        const std::vector<std::string> kept = History(network);
        EXPECT_EQ(kept.size(), sent.size()) << "kept twice or lost";
        EXPECT_EQ(kept, sent);
    }
    // bob's texts on the network: `label`, a blank and 1..count.
    static std::vector<std::string> Numbered(const std::string& label, int count) {
        std::vector<std::string> texts;
        for (int n = 1; n <= count; ++n)
            texts.push_back(label + " " + std::to_string(n));
        return texts;
    }
    // Starts the program and waits for bob's chat on the network to show
    // `last`, which came after everything before it was kept.
    std::unique_ptr<Child> StartAndShow(const std::string& log, size_t network, const std::string& last) {
        auto yol = StartHeadless(folder, log);
        const std::string opened = Ask("wait " + std::to_string(kKilledWaitMs) + " open-chat " + networks->Peer(network));
        EXPECT_EQ(opened.rfind("OK ", 0), 0u) << opened << "\n" << ReadText(folder.PathOf(log));
        EXPECT_EQ(Ask("wait " + std::to_string(kKilledWaitMs) + " wait-tab-text " + opened.substr(3) + " " + last),
                  "OK")
            << ReadText(folder.PathOf(log)) << networks->ServersLog();
        return yol;
    }

    // Each of `told` is in the history, and the history keeps what it holds
    // of `sent` in the order it was sent.
    void ExpectKept(size_t network, const std::vector<std::string>& sent, const std::vector<std::string>& told) {
        const std::vector<std::string> kept = History(network);
        std::vector<std::string> lost;
        for (const std::string& text : told)
            if (std::find(kept.begin(), kept.end(), text) == kept.end())
                lost.push_back(text);
        EXPECT_TRUE(lost.empty()) << lost.size() << " of the " << told.size()
                                  << " messages the server was told arrived are not in the history, which holds "
                                  << kept.size() << "; the first: \"" << lost.front() << "\"";
        auto next = sent.begin();
        for (const std::string& text : kept) {
            next = std::find(next, sent.end(), text);
            if (next == sent.end()) {
                ADD_FAILURE() << "\"" << text << "\" is out of order or was never sent";
                break;
            }
        }
    }
};

// Each round bob writes a burst; the program dies as the server has the
// receipt of the round's message. Receipts go for messages already kept,
// so the history may hold a message whose receipt the kill cut off, never
// the other way round.
TEST_F(ProgramOnThreeNetworksKilled, EveryZemMessageTheServerHasAReceiptForIsInTheHistory) {
    constexpr int kBurst = 150;
    const int killAt[] = {1, 40, 120};
    for (size_t round = 0; round < std::size(killAt); ++round) {
        SCOPED_TRACE("killed at receipt " + std::to_string(killAt[round]));
        auto yol = Start("burst" + std::to_string(round) + ".log");
        ASSERT_FALSE(HasFatalFailure());
        Burst(kBurst, "round " + std::to_string(round), killAt[round]);
        ASSERT_FALSE(HasFatalFailure());
        Kill(*yol, kZemNetwork);
        TakeReceipts();
    }
    ExpectKept(kZemNetwork, sent, receipted);
}

// Quitting while a burst still comes loses nothing either: what arrives
// while the program closes is kept before its receipt goes, up to the
// moment the accounts stop.
TEST_F(ProgramOnThreeNetworksKilled, EveryZemMessageTheServerHasAReceiptForIsInTheHistoryAfterQuitting) {
    auto yol = Start("quit.log");
    ASSERT_FALSE(HasFatalFailure());
    Burst(300, "quit", 20);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(Ask("close"), "OK");
    EXPECT_EQ(yol->Wait(kKilledWaitMs), std::optional<int>(0));
    EXPECT_NE(networks->WaitForReport(kZemNetwork, "CLOSED " + networks->Account(kZemNetwork), "", kKilledWaitMs), "")
        << networks->ServersLog();
    TakeReceipts();
    ExpectKept(kZemNetwork, sent, receipted);
}

// Messages Zem kept while alice was away arrive at her login, each deleted
// on the server once it has been handed over; the program dies as the
// server deletes the Nth.
TEST_F(ProgramOnThreeNetworksKilled, EveryZemOfflineMessageDeletedOnTheServerIsInTheHistory) {
    constexpr int kStored = 80, kKillAt = 30;
    const std::string bob = networks->Peer(kZemNetwork), alice = networks->Account(kZemNetwork);
    std::map<std::string, std::string> storedById;
    std::vector<std::string> sent, deleted;
    for (int n = 1; n <= kStored; ++n) {
        const std::string text = "while you were away " + std::to_string(n);
        ASSERT_TRUE(networks->TellMrim("offline " + alice + " " + bob + " 00100000 " +
                                       ToHex("Mon, 1 Mar 2010 10:00:00 +0300") + " " + ToHex(Utf16Bytes(text))));
        storedById[LastWord(networks->WaitForReport(kZemNetwork, "STORED " + alice, ""))] = text;
        sent.push_back(text);
    }
    auto yol = StartHeadless(folder, "offline.log");
    ASSERT_FALSE(HasFatalFailure());
    for (int n = 0; n < kKillAt; ++n) {
        const std::string gone = networks->WaitForReport(kZemNetwork, "DELETED " + alice, "", kKilledWaitMs);
        ASSERT_FALSE(gone.empty()) << networks->ServersLog();
        deleted.push_back(storedById[LastWord(gone)]);
    }
    Kill(*yol, kZemNetwork);
    for (const std::string& id : Reported(kZemNetwork, "DELETED " + alice))
        deleted.push_back(storedById[id]);
    ExpectKept(kZemNetwork, sent, deleted);

    // The next start takes the rest, and what was kept but not yet deleted
    // comes again: kept once.
    yol = StartHeadless(folder, "offline-again.log");
    for (size_t n = deleted.size(); n < sent.size(); ++n)
        ASSERT_NE(networks->WaitForReport(kZemNetwork, "DELETED " + alice, "", kKilledWaitMs), "")
            << networks->ServersLog();
    EXPECT_EQ(Ask("close"), "OK");
    EXPECT_EQ(yol->Wait(kKilledWaitMs), std::optional<int>(0));
    ExpectKeptOnce(kZemNetwork, sent);
}

// The program dies after it kept what the servers kept for alice while she
// was away, before they heard of it: Ruv's stored messages before their end
// came, which the deletion waits for; Zem's offline messages as their
// deletions are lost on the way. At the next start the servers hand them
// all over again, and the program tells them it has them (Ruv's deleted,
// Zem's deleted), keeping none of them a second time.
TEST_F(ProgramOnThreeNetworksKilled, WhatTheServersDeliverAgainAfterAKillIsKeptOnce) {
    constexpr int kStored = 40;
    const std::string bob = networks->Peer(kZemNetwork), alice = networks->Account(kZemNetwork);
    const std::vector<std::string> ruv = Numbered("left for you", kStored), zem = Numbered("kept for you", kStored);
    ASSERT_TRUE(networks->TellOscar("stored " + std::to_string(kStored) + " " + ToHex("left for you")));
    ASSERT_TRUE(networks->TellOscar("holdend"));
    for (const std::string& text : zem)
        ASSERT_TRUE(networks->TellMrim("offline " + alice + " " + bob + " 00100000 " +
                                       ToHex("Mon, 1 Mar 2010 10:00:00 +0300") + " " + ToHex(Utf16Bytes(text))));
    ASSERT_TRUE(networks->TellMrim("losedeletes " + alice));

    auto yol = StartAndShow("kept.log", kRuvNetwork, ruv.back());
    ASSERT_FALSE(HasFatalFailure());
    for (int n = 0; n < kStored; ++n)
        ASSERT_NE(networks->WaitForReport(kZemNetwork, "LOST " + alice, "", kKilledWaitMs), "") << networks->ServersLog();
    Kill(*yol, kZemNetwork);
    ASSERT_TRUE(networks->TellMrim("keepdeletes " + alice));

    yol = StartHeadless(folder, "again.log");
    EXPECT_EQ(networks->WaitForReport(kRuvNetwork, "STORED DELETED", "", kKilledWaitMs),
              "LOG oscar STORED DELETED " + std::to_string(kStored))
        << networks->ServersLog();
    for (int n = 0; n < kStored; ++n)
        ASSERT_NE(networks->WaitForReport(kZemNetwork, "DELETED " + alice, "", kKilledWaitMs), "")
            << networks->ServersLog();
    EXPECT_EQ(Ask("close"), "OK");
    EXPECT_EQ(yol->Wait(kKilledWaitMs), std::optional<int>(0));
    ExpectKeptOnce(kRuvNetwork, ruv);
    ExpectKeptOnce(kZemNetwork, zem);
}

// Ruv hands over every stored message, then asks the server to delete
// them all at once; the program dies as the server hears that.
TEST_F(ProgramOnThreeNetworksKilled, EveryRuvStoredMessageIsInTheHistoryOnceTheServerDeletesThem) {
    constexpr int kStored = 80;
    ASSERT_TRUE(networks->TellOscar("stored " + std::to_string(kStored) + " " + ToHex("left for you")));
    std::vector<std::string> sent;
    for (int n = 1; n <= kStored; ++n)
        sent.push_back("left for you " + std::to_string(n));
    auto yol = StartHeadless(folder, "stored.log");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(networks->WaitForReport(kRuvNetwork, "STORED DELETED", "", kKilledWaitMs),
              "LOG oscar STORED DELETED " + std::to_string(kStored))
        << networks->ServersLog();
    Kill(*yol, kRuvNetwork);
    ExpectKept(kRuvNetwork, sent, sent);
}

}  // namespace
