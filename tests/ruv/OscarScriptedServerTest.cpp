// A real account over real sockets against the scripted OSCAR server of
// tests/peers: the MD5 login, the redirect with its cookie, the session's
// sign-on up to the activation after a list in several parts, the ways
// the servers and the client end a connection, and another login taking
// over a session. The server asserts every
// frame the account sends and reports SIGNED ON, DONE or FAIL.

#include "CLinkWatch.h"
#include "CYolPath.h"
#include "LiveRuvAccount.h"
#include "MissingPeer.h"
#include "PeerProcess.h"
#include "ProsodyFixture.h"
#include "RecordingRelay.h"
#include "RuvTestSupport.h"
#include "WatchedClock.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace RuvPeers;
using XmppPeers::HaveProgram;
using XmppPeers::kPython;

class OscarScriptedServer : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveProgram(kPython))
            YOL_SKIP_MISSING_PEER("/usr/bin/python3 is missing");
    }

    // With `skins`, the account has a skin service to register pictures with.
    void Start(const std::vector<std::string>& scenario, const std::string& password = "secret",
               RecordingSkins* skins = nullptr) {
        std::vector<std::string> command{kPython, std::string(YOL_PEERS_DIR) + "/oscar_server.py", "--user",
                                         "100200", "--password", "secret"};
        command.insert(command.end(), scenario.begin(), scenario.end());
        server = std::make_unique<PeerProcess>(command, log.PathOf("server.log"), true, true);
        std::optional<std::string> port = server->NextLine(10000);
        ASSERT_TRUE(port && port->rfind("PORT ", 0) == 0) << Log();
        account = std::make_unique<LiveRuvAccount>();
        if (skins != nullptr)
            account->UseSkins(*skins);
        account->Setup("100200", password, static_cast<unsigned int>(std::stoul(port->substr(5))));
        account->SetStatus(Protocols::Online);
    }
    std::string Report(int timeoutMs = 30000) { return server->NextLine(timeoutMs).value_or("(nothing)"); }
    std::string Log() { return ReadText(log.PathOf("server.log")); }
    // The account armed its reconnection in the handler that showed the
    // text the test saw; a command queued behind that handler has it armed
    // for sure. Then the clock moves past the delay.
    void ReconnectionDue() {
        ASSERT_TRUE(clock.has_value());
        account->GetStatus();
        clock->Advance(CRuvAccount::DefaultReconnectDelay);
    }

    // Tests of the reconnection move a manual clock; the others keep the
    // system's.
    std::optional<WatchedClock> clock;
    TempFolder log;
    std::unique_ptr<PeerProcess> server;
    std::unique_ptr<LiveRuvAccount> account;
};

TEST_F(OscarScriptedServer, SignsOnThroughTheRedirectAndActivatesAfterTheWholeList) {
    Start({"login", "--parts", "3"});
    EXPECT_EQ("SIGNED ON", Report()) << Log();
    EXPECT_TRUE(account->WaitForStatus(Protocols::Online)) << Log();
    EXPECT_EQ(account->GetStatus(), Protocols::Online);
    account->SetStatus(Protocols::Offline);
    EXPECT_EQ("DONE", Report()) << Log();
    EXPECT_EQ(account->GetStatus(), Protocols::Offline);
}

TEST_F(OscarScriptedServer, AWrongPasswordEndsTheAttemptWithItsText) {
    Start({"wrong-password"}, "not the password");
    EXPECT_TRUE(account->WaitForText("Mismatch UIN or password, re-enter"));
    EXPECT_EQ("DONE", Report()) << Log();
    EXPECT_TRUE(account->WaitForStatus(Protocols::Offline));
}

TEST_F(OscarScriptedServer, TheRateLimitCodeComesBackAfterTheDelay) {
    clock.emplace();
    Start({"rate-limit", "--logins", "2"});
    EXPECT_TRUE(account->WaitForText("Rate limit exceeded (reservation). Please try to reconnect in a few minutes"));
    ReconnectionDue();
    EXPECT_EQ("SIGNED ON", Report()) << Log();
    EXPECT_TRUE(account->WaitForStatus(Protocols::Online)) << Log();
    account->SetStatus(Protocols::Offline);
    EXPECT_EQ("DONE", Report()) << Log();
}

TEST_F(OscarScriptedServer, AServerPauseIsFollowedByANewSignOn) {
    clock.emplace();
    Start({"pause"});
    EXPECT_EQ("SIGNED ON", Report()) << Log();
    EXPECT_TRUE(account->WaitForText("Server pause"));
    ReconnectionDue();
    EXPECT_EQ("SIGNED ON", Report()) << Log();
    EXPECT_TRUE(account->WaitForStatus(Protocols::Online)) << Log();
    account->SetStatus(Protocols::Offline);
    EXPECT_EQ("DONE", Report()) << Log();
}

// The server answers no keep-alive frame: a signed-on session silent for
// 30 s asks for the messaging parameters, which the server answers at any
// time, and the session goes on.
TEST_F(OscarScriptedServer, AQuietSessionAsksTheServerSomethingItAnswers) {
    clock.emplace();
    Start({"login"});
    EXPECT_EQ("SIGNED ON", Report()) << Log();
    ASSERT_TRUE(account->WaitForStatus(Protocols::Online)) << Log();
    Protocols::TimerRequest watch{};
    ASSERT_TRUE(account->Eventually([&] {
        for (const auto& e : account->manager.TakeEvents())
            if (e.event == Protocols::AccountEvent::SetTimer && e.timer.info.callback == &CLinkWatch::Look)
                watch = e.timer;
        return watch.info.callback != nullptr;
    }));
    clock->Advance(CLinkWatch::kProbeAfterMs);
    account->services.SendEvent(account->account->GetClientId(), Protocols::TimerServiceGuid,
                                Protocols::TimerEvent::Fire, new Services::CEventArg_Data<Protocols::TimerRequest>(watch),
                                nullptr, true);
    EXPECT_EQ("PARAMS", Report()) << Log();
    EXPECT_EQ(account->GetStatus(), Protocols::Online);
    account->SetStatus(Protocols::Offline);
    EXPECT_EQ("DONE", Report()) << Log();
}

TEST_F(OscarScriptedServer, UsedOnAnotherComputerEndsWithoutReconnecting) {
    Start({"close-other"});
    EXPECT_EQ("SIGNED ON", Report()) << Log();
    EXPECT_TRUE(account->WaitForText("Your account used on another computer"));
    EXPECT_EQ("DONE", Report()) << Log();
    EXPECT_TRUE(account->WaitForStatus(Protocols::Offline));
}

// Another login stored under a session (as the account's pages store it,
// then have the account read it again): the session says goodbye and
// closes before the account signs on as the new login, with the status it
// had; its list is then the new login's alone.
TEST_F(OscarScriptedServer, AnotherLoginStoredUnderASessionSignsItOffWithAGoodbyeAndOnAsTheNewOne) {
    Start({"relogin", "--next", "100201", "--next-password", "secret3"});
    EXPECT_EQ("SIGNED ON", Report()) << Log();
    EXPECT_EQ("STATUS 100200 0000", Report()) << Log();
    ASSERT_TRUE(account->WaitForStatus(Protocols::Online)) << Log();
    account->SetStatus(Protocols::Away);
    ASSERT_TRUE(account->WaitForStatus(Protocols::Away)) << Log();
    const auto listed = [&](const std::string& contact) {
        return account->Eventually([&] { return account->Contacts() == std::vector<std::string>{contact}; });
    };
    ASSERT_TRUE(listed("Friends/100300 '100300'")) << testing::PrintToString(account->Contacts());

    const std::string password = RuvTest::StoredPassword("secret3");
    account->manager.SetAccountString(LiveRuvAccount::kAccountId, XmppTest::U("SrvLogName"), XmppTest::U("100201"),
                                      false);
    account->manager.SetAccountBlob(LiveRuvAccount::kAccountId, XmppTest::U("SrvLogPass"), password.data(),
                                    static_cast<unsigned int>(password.size()));
    account->Command(Protocols::AccountCommand::ReloadSettings);
    EXPECT_EQ("LEFT 100200 goodbye", Report()) << Log();
    EXPECT_EQ("SIGNED ON", Report()) << Log();
    EXPECT_EQ("STATUS 100201 0001", Report()) << Log();
    EXPECT_TRUE(account->WaitForStatus(Protocols::Away)) << Log();
    EXPECT_TRUE(listed("Others/100300 '100300'")) << testing::PrintToString(account->Contacts());

    account->SetStatus(Protocols::Offline);
    EXPECT_EQ("LEFT 100201 goodbye", Report()) << Log();
    EXPECT_EQ("DONE", Report()) << Log();
}

// A client that vanishes with the server's frames unread resets the
// connection, and the reset meets the server's next read or write. The
// meta service (whose details replies a client that signs off may leave
// unread) takes that as the client leaving: the scenario is done.
TEST_F(OscarScriptedServer, AClientThatResetsTheSessionLeavesItDone) {
    PcapCapture capture;
    RecordingRelay relay{capture};
    Start({"meta", "--redirect-port", std::to_string(relay.Port())});
    const std::string session = Report();
    ASSERT_EQ(session.rfind("SESSION ", 0), 0u) << Log();
    relay.Start(static_cast<unsigned int>(std::stoul(session.substr(8))));
    EXPECT_EQ("SIGNED ON", Report()) << Log();
    EXPECT_EQ("STORED DELETED", Report()) << Log();
    relay.Reset();
    EXPECT_EQ("DONE", Report()) << Log();
}

// The answering peer (the demo's bob) takes a file offered to him through
// the server's rendezvous proxy, byte for byte, when he has a folder for
// files, and refuses it at once when he has none. Either way the session
// goes on: his answer to the next text comes on the same sign-on.
TEST_F(OscarScriptedServer, TheAnsweringPeerTakesAFileOrRefusesItAtOnceAndTheSessionGoesOn) {
    TempFolder files;
    const std::string content = "Ruv file for bob\n" + std::string(10000, 'x');
    const std::string path = files.Put("out/notes.txt", content);
    const struct {
        bool takes;
        unsigned int end;  // the state the transfer ends in
    } cases[] = {{true, 2}, {false, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.takes ? "takes" : "refuses");
        std::vector<std::string> scenario{"answer", "--peer", "100300"};
        if (c.takes)
            scenario.insert(scenario.end(), {"--files", files.PathOf("bob")});
        Start(scenario);
        // What the server reports until a line that starts with `prefix`
        // (which is answered), or "" when it failed, signed on again or
        // fell silent first.
        auto until = [&](const std::string& prefix) {
            for (std::string line = Report(); line != "(nothing)"; line = Report()) {
                if (line.rfind(prefix, 0) == 0)
                    return line;
                if (line.rfind("FAIL", 0) == 0 || (line == "SIGNED ON" && prefix != line))
                    break;
            }
            return std::string();
        };
        ASSERT_EQ(until("SIGNED ON"), "SIGNED ON") << Log();
        unsigned int bob = 0;
        ASSERT_TRUE(account->Eventually([&] { return (bob = account->ContactOf("100300")) != 0; })) << Log();
        account->Command(Protocols::AccountCommand::SendFile, LiveRuvAccount::Arg(bob), LiveRuvAccount::Arg(path));
        std::optional<Protocols::FTProgress> end;
        EXPECT_TRUE(account->Eventually([&] {
            for (const auto& e : account->manager.TakeEvents())
                if (e.event == Protocols::AccountEvent::FileTransferProgress && e.progress.state >= 2)
                    end = e.progress;
            return end.has_value();
        })) << Log();
        ASSERT_TRUE(end) << Log();
        EXPECT_EQ(end->state, c.end);
        EXPECT_EQ(end->outgoing, 1u);
        if (c.takes) {
            EXPECT_EQ(end->doneSize, content.size());
            EXPECT_EQ(until("RECEIVED"), ReceivedReport(content, "notes.txt")) << Log();
            EXPECT_TRUE(ReadText(files.PathOf("bob/notes.txt")) == content);
        }
        account->SendText(bob, "still there?", 1);
        EXPECT_EQ(until("MESSAGE"), "MESSAGE " + ToHex("still there?")) << Log();
        account->SetStatus(Protocols::Offline);
        account.reset();
        server.reset();
    }
}

// The icon files go to the program folder's "BuddyIcons/": here a folder of
// the test's own.
class OscarScriptedIcons : public OscarScriptedServer {
protected:
    void SetUp() override {
        OscarScriptedServer::SetUp();
        CYolPath::SetAppDir(CYolString::FromUtf8(program.Root()));
    }
    void TearDown() override { CYolPath::SetAppDir(kept); }

    const CYolString kept = CYolPath::AppDir();
    TempFolder program;
    RecordingSkins skins;
};

TEST_F(OscarScriptedIcons, AContactsIconComesOverTheIconServiceIntoItsFile) {
    for (const char* kind : {"png", "gif", "jpeg"}) {
        SCOPED_TRACE(kind);
        Start({"icons", "--icon-kind", kind}, "secret", &skins);
        ASSERT_EQ("SIGNED ON", Report()) << Log();
        const std::string line = Report();
        // "ICON <name> <hash hex> <icon hex>"
        ASSERT_EQ(line.rfind("ICON 100300 ", 0), 0u) << line << Log();
        const size_t space = line.find(' ', 12);
        const std::string hash = line.substr(12, space - 12);
        const std::string icon = RuvTest::Bytes(line.substr(space + 1));
        const std::string extension = std::string(kind) == "jpeg" ? ".jpg" : std::string(".") + kind;
        const std::string file = program.PathOf("BuddyIcons/" + hash + extension);
        // The contact shows its new status once the file is written; the
        // contact list draws the icon, of whatever kind, beside the contact,
        // read from the icon folder beside the skins' folder.
        EXPECT_TRUE(account->Eventually([&] { return ReadText(file) == icon; })) << Log();
        const unsigned int contact = account->ContactOf("100300");
        const std::string picture = "../../BuddyIcons/" + hash + extension;
        // The status was set in the handler that wrote the file, before the
        // question queued behind it.
        const std::vector<std::string> pictures = account->PicturesOf(contact);
        EXPECT_NE(std::find(pictures.begin(), pictures.end(), picture), pictures.end()) << Log();
        account->SetStatus(Protocols::Offline);
        EXPECT_EQ("DONE", Report()) << Log();
        account.reset();
        server.reset();
    }
}

}  // namespace
