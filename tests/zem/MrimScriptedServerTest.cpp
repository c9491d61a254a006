// Two MRIM accounts of the real plug-in library, made and driven by the
// protocols manager, against the scripted MRIM server: the redirect and
// the login (a redirector that never hangs up, a login that never ends),
// the contact list and presence, messages both ways in both text
// encodings (Cyrillic and characters outside the BMP), receipts and
// delivery acknowledgements, offline messages deleted once delivered,
// typing and its expiry, which received flags are shown and receipted,
// authorization, list edits with every acknowledgement code and edits made
// back to back while their acknowledgements wait, list changes made elsewhere, a refused login,
// broken packets, contact details and the white-pages search,
// reconnection after the server drops the session, texts in flight when
// it does, each acknowledged or reported not sent exactly once, and another
// login taking over a session. The
// server asserts the layout of every packet it receives, and passes over a
// well-formed one of a kind it does not serve.

#include "CTimerService.h"
#include "CYolClock.h"
#include "CZemAccount.h"
#include "MrimDirectory.h"
#include "MrimLogin.h"
#include "MrimWire.h"
#include "ZemPeerRig.h"
#include "ZemStatuses.h"
#include "ZemTestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <sstream>

namespace {

using namespace ZemPeers;

constexpr const char* kServerConfig = R"({"users": {
  "alice@mail.ru": {"password": "секрет", "groups": ["Друзья", "Work"],
    "contacts": [{"address": "bob@mail.ru", "nick": "Боб", "group": 0, "serverFlags": 1},
                 {"address": "carol@mail.ru", "nick": "", "group": 1}]},
  "bob@mail.ru": {"password": "bob-pw", "groups": ["Friends"],
    "contacts": [{"address": "alice@mail.ru", "nick": "Alice", "group": 0}],
    "details": {"Nickname": "Бобби", "FirstName": "Боб", "LastName": "Смит", "Sex": "1",
                "Birthday": "1990-12-31", "Location": "Москва", "Country_ID": "24"}},
  "dave@bk.ru": {"password": "dave-pw", "details": {"Nickname": "Дэйв", "FirstName": "Боб", "Sex": "2"}}
}})";

// A client of the test's own on a loopback port, for packets the plug-in
// never sends: blocking reads and writes, each read bounded in time.
class RawClient {
public:
    explicit RawClient(unsigned int port) {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        const timeval patience{20, 0};
        if (fd >= 0 && (::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience) != 0 ||
                        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)) {
            ::close(fd);
            fd = -1;
        }
    }
    ~RawClient() {
        if (fd >= 0)
            ::close(fd);
    }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool Send(std::string_view bytes) const {
        return fd >= 0 && ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    // What comes up to and with `end`; "" when the connection ends or falls
    // silent first.
    std::string ReadUntil(char end) const {
        std::string read;
        char c = 0;
        while (fd >= 0 && ::recv(fd, &c, 1, 0) == 1) {
            read.push_back(c);
            if (c == end)
                return read;
        }
        return {};
    }

private:
    int fd = -1;
};

class MrimScriptedServer : public ::testing::Test {
protected:
    void SetUp() override {
        if (::access(kPython, X_OK) != 0)
            YOL_SKIP_MISSING_PEER("/usr/bin/python3 is missing");
        server = std::make_unique<MrimServer>(folder, kServerConfig);
        ASSERT_TRUE(server->Ready()) << server->Log();
        core = std::make_unique<ZemCore>(folder);
        alice = core->AddAccount(kAlice, "секрет", server->RedirectPort());
        bob = core->AddAccount(kBob, "bob-pw", server->RedirectPort());
        ASSERT_NE(alice, 0u);
        ASSERT_NE(bob, 0u);
    }
    void TearDown() override {
        if (server)
            server->ExpectNoFailures();
        core.reset();
        server.reset();
    }

    void LogIn(unsigned int account, const std::string& login, Protocols::Status status = Protocols::Online) {
        core->Manager().SetStatus(account, status);
        ASSERT_FALSE(server->WaitFor("LOGIN " + login).empty()) << server->Log();
        ASSERT_TRUE(core->Eventually([&] { return core->Status(account) == status; }));
        // Every user of the rig has a list; it reaches the model through its
        // own queue, after the status.
        ASSERT_TRUE(core->Eventually([&] { return !core->Contacts(account).empty(); }));
    }
    void LogInBoth() {
        LogIn(alice, kAlice);
        LogIn(bob, kBob);
    }
    // The user sends `text` to the contact item `to`, as the message window does.
    unsigned int Send(unsigned int to, const std::string& text) {
        Protocols::MessageInfo message;
        message.messageId = ++messageIds;
        message.text = CYolString::FromUtf8(text);
        EXPECT_TRUE(core->List().SendMessage(to, &message, false));
        return message.messageId;
    }
    // The words of a "found" line: account, login, nick, gender, age, icons.
    static std::vector<std::string> Words(const std::string& line) {
        std::istringstream in(line);
        std::vector<std::string> words;
        for (std::string word; in >> word;)
            words.push_back(word);
        return words.size() == 7 ? std::vector<std::string>(words.begin() + 1, words.end()) : words;
    }
    std::string ShownFrom(unsigned int contact) { return core->log.WaitFor("message " + std::to_string(contact)); }
    // Everything the account was handed has been handled.
    void Settled(unsigned int account) {
        core->services.SendEvent(core->Manager().GetAccountClientId(account), ServicesManagerGuid, 0, nullptr,
                                 nullptr, true);
        core->Drain();
    }
    // A contact-menu entry chosen for `contact`, as the menu posts it.
    void Choose(unsigned int account, unsigned int contact, unsigned int choice) {
        core->services.SendEvent(core->Manager().GetAccountClientId(account), ZemProtocolGuid, ZemMenus::kMenuEvent,
                                 new Services::CEventArg_Data<unsigned int>(contact),
                                 new Services::CEventArg_Data<unsigned int>(choice), false);
    }

    TempFolder folder;
    // The test's clock outlives the accounts, whose threads read it until
    // TearDown stops them.
    std::optional<ManualTime> time;
    std::unique_ptr<MrimServer> server;
    std::unique_ptr<ZemCore> core;
    unsigned int alice = 0;
    unsigned int bob = 0;
    unsigned int messageIds = 500;
};

TEST_F(MrimScriptedServer, LogsInThroughTheRedirectAndShowsTheListAndPresence) {
    LogIn(alice, kAlice);
    // The list reaches the model through its own queue, after the status.
    const std::vector<std::string> list{"Work/carol@mail.ru 'carol'", "Друзья/bob@mail.ru 'Боб'"};
    EXPECT_TRUE(core->Eventually([&] { return core->Contacts(alice) == list; })) << testing::PrintToString(core->Contacts(alice));
    const unsigned int bobItem = core->ContactOf(alice, kBob);
    // bob has not yet authorized alice.
    EXPECT_EQ(core->ItemByte(bobItem, "Auth req"), 1);

    LogIn(bob, kBob, Protocols::Away);
    EXPECT_FALSE(core->log.WaitFor("cstatus " + std::to_string(bobItem) + " 11").empty());

    core->Manager().SetStatus(bob, Protocols::DoNotDisturb);
    EXPECT_EQ(server->WaitFor("STATUS bob"), "STATUS bob@mail.ru 4 status_dnd");
    EXPECT_FALSE(core->log.WaitFor("cstatus " + std::to_string(bobItem) + " 14").empty());

    core->Manager().SetStatus(bob, Protocols::Offline);
    EXPECT_EQ(server->WaitFor("CLOSED "), "CLOSED bob@mail.ru");
    EXPECT_FALSE(core->log.WaitFor("cstatus " + std::to_string(bobItem) + " 0").empty());
}

TEST_F(MrimScriptedServer, TheRedirectTextNeedsNoLineEndAndNoHangUp) {
    // The redirector sends the address alone and keeps the connection.
    ASSERT_TRUE(server->Command("redirect open"));
    LogIn(alice, kAlice);
    // The client hung up the first connection itself.
    EXPECT_EQ(server->WaitFor("ADDRESS closed"), "ADDRESS closed");
}

TEST_F(MrimScriptedServer, ALoginTheServerLeavesSilentForThirtySecondsIsGivenUpWithATextAndTriedAgain) {
    ManualTime& time = this->time.emplace();
    const std::string account = std::to_string(alice);
    // The address comes after twenty seconds, then the session server takes
    // the connection and never greets.
    ASSERT_TRUE(server->Command("redirect silent"));
    ASSERT_TRUE(server->Command("greet off"));
    core->Manager().SetStatus(alice, Protocols::Online);
    ASSERT_FALSE(server->WaitFor("ADDRESS").empty());
    Settled(alice);
    time.clock.Advance(20000);
    ASSERT_TRUE(server->Command("redirect close"));
    ASSERT_FALSE(server->WaitFor("HELLO").empty());
    Settled(alice);
    EXPECT_EQ(core->Status(alice), Protocols::Connecting);
    EXPECT_FALSE(core->log.Has("text "));

    // Thirty seconds after the login began it goes on: the server spoke ten
    // seconds ago.
    time.clock.Advance(10000);
    Core::g_timerService->WaitUntilCaughtUp();
    Settled(alice);
    EXPECT_EQ(core->Status(alice), Protocols::Connecting);
    EXPECT_FALSE(core->log.Has("text "));
    // Thirty seconds of silence, whichever step the login is at.
    time.clock.Advance(20000);
    EXPECT_EQ(core->log.WaitFor("text " + account), "text " + account + " The server does not answer");
    EXPECT_TRUE(core->Eventually([&] { return core->Status(alice) == Protocols::Offline; }));

    // Tried again as after any lost connection.
    ASSERT_TRUE(server->Command("greet on"));
    Settled(alice);
    time.clock.Advance(15000);
    EXPECT_EQ(server->WaitFor("LOGIN alice"), "LOGIN alice@mail.ru 1 STATUS_ONLINE");
    EXPECT_TRUE(core->Eventually([&] { return core->Status(alice) == Protocols::Online; }));
}

TEST_F(MrimScriptedServer, MessagesTravelBothWaysWithReceiptsAndAcknowledgements) {
    LogInBoth();
    const unsigned int bobAtAlice = core->ContactOf(alice, kBob);
    const unsigned int aliceAtBob = core->ContactOf(bob, kAlice);
    const std::string text = "Привет, 😀 мир";

    const unsigned int id = Send(bobAtAlice, text);
    EXPECT_EQ(server->WaitFor("MESSAGE alice"),
              "MESSAGE alice@mail.ru bob@mail.ru 00100000 " + std::to_string(id) + " " + ToHex(text));
    EXPECT_EQ(ShownFrom(aliceAtBob), "message " + std::to_string(aliceAtBob) + " 0 " + text);
    EXPECT_EQ(server->WaitFor("RECEIPT bob"), "RECEIPT bob@mail.ru alice@mail.ru 1001");
    EXPECT_EQ(core->log.WaitFor("ack " + std::to_string(bobAtAlice)),
              "ack " + std::to_string(bobAtAlice) + " " + std::to_string(id));

    Send(aliceAtBob, "𝄞 back");
    EXPECT_EQ(ShownFrom(bobAtAlice), "message " + std::to_string(bobAtAlice) + " 0 𝄞 back");

    // A text in Windows-1251, as other clients send it.
    const std::string cp1251 = To1251Bytes(CYolString::FromUtf8("Ёлка"));
    const std::string incoming = BuildMrimPacket(
        MrimPacketType::IncomingMessage, 0,
        MrimBodyWriter().UL(77).UL(0x00200000).LPS(kBob).LPS(cp1251).LPS({}).Take());
    ASSERT_TRUE(server->Command("raw alice@mail.ru " + ToHex(incoming)));
    EXPECT_EQ(ShownFrom(bobAtAlice), "message " + std::to_string(bobAtAlice) + " 0 Ёлка");
    EXPECT_FALSE(server->WaitFor("RECEIPT alice@mail.ru bob@mail.ru 1002").empty());
    EXPECT_FALSE(server->WaitFor("RECEIPT alice@mail.ru bob@mail.ru 77").empty());
}

TEST_F(MrimScriptedServer, OfflineMessagesArriveAtLoginAndAreDeleted) {
    LogIn(alice, kAlice);
    Send(core->ContactOf(alice, kBob), "Пока тебя не было");
    ASSERT_FALSE(server->WaitFor("MESSAGE alice").empty());
    // One more kept by the server in Windows-1251 mail form's UTF-16 body.
    const std::string raw = ToUtf16Bytes(CYolString::FromUtf8("второе 😀"));
    ASSERT_TRUE(server->Command("offline bob@mail.ru alice@mail.ru 00100000 " + ToHex("Tue, 2 Mar 2010") + " " +
                                ToHex(raw)));

    LogIn(bob, kBob);
    const unsigned int aliceAtBob = core->ContactOf(bob, kAlice);
    const std::string prefix = "message " + std::to_string(aliceAtBob) + " 1 Offline message (";
    EXPECT_EQ(ShownFrom(aliceAtBob), prefix + "Mon, 1 Mar 2010 10:00:00 +0300)\r\nПока тебя не было");
    EXPECT_EQ(ShownFrom(aliceAtBob), prefix + "Tue, 2 Mar 2010)\r\nвторое 😀");
    EXPECT_EQ(server->WaitFor("DELETED bob"), "DELETED bob@mail.ru 1");
    EXPECT_EQ(server->WaitFor("DELETED bob"), "DELETED bob@mail.ru 2");
    // Offline messages get no receipt.
    EXPECT_EQ(server->WaitFor("RECEIPT", 0), "");
}

// Another login stored under a session (as the account's pages store it,
// then have the account read it again): the old session is closed and the
// account logs in as the new login with the status it had, its list the
// new login's. A text written to the old login meanwhile is kept by the
// server for it, neither receipted nor shown as the new login's, and
// reaches it once the account is the old login again.
TEST_F(MrimScriptedServer, AnotherLoginStoredUnderASessionSignsItOffAndOnAsTheNewOne) {
    const auto signOnAs = [&](const char* login, const char* password) {
        core->Manager().SetAccountString(alice, CYolString::FromUtf8("SrvLogName"), CYolString::FromUtf8(login),
                                         false);
        core->Manager().SetAccountString(alice, CYolString::FromUtf8("SrvLogPass"), CYolString::FromUtf8(password),
                                         true);
        core->Manager().ReloadAccountSettings(alice);
    };
    core->Manager().SetStatus(alice, Protocols::Away);
    const std::string away = server->WaitFor("LOGIN alice");
    ASSERT_EQ(away.rfind("LOGIN alice@mail.ru ", 0), 0u) << server->Log();
    LogIn(bob, kBob);
    ASSERT_TRUE(core->Eventually([&] { return core->ContactOf(alice, kBob) != 0; }));

    signOnAs("dave@bk.ru", "dave-pw");
    EXPECT_EQ(server->WaitFor("CLOSED "), "CLOSED alice@mail.ru");
    EXPECT_EQ(server->WaitFor("LOGIN "), "LOGIN dave@bk.ru" + away.substr(19)) << server->Log();
    EXPECT_TRUE(core->Eventually([&] { return core->Status(alice) == Protocols::Away; }));
    EXPECT_TRUE(core->Eventually([&] { return core->Contacts(alice).empty() && core->ContactOf(alice, kBob) == 0; }))
        << testing::PrintToString(core->Contacts(alice));

    Send(core->ContactOf(bob, kAlice), "are you there?");
    ASSERT_FALSE(server->WaitFor("MESSAGE bob").empty());
    Settled(alice);
    EXPECT_FALSE(core->log.Has("message ")) << "shown as the new login's";
    EXPECT_EQ(server->WaitFor("RECEIPT", 0), "");

    signOnAs(kAlice, "секрет");
    EXPECT_EQ(server->WaitFor("CLOSED "), "CLOSED dave@bk.ru");
    EXPECT_EQ(server->WaitFor("LOGIN "), away);
    unsigned int bobAtAlice = 0;
    ASSERT_TRUE(core->Eventually([&] { return (bobAtAlice = core->ContactOf(alice, kBob)) != 0; }));
    EXPECT_EQ(ShownFrom(bobAtAlice), "message " + std::to_string(bobAtAlice) +
                                         " 1 Offline message (Mon, 1 Mar 2010 10:00:00 +0300)\r\nare you there?");
    EXPECT_EQ(server->WaitFor("DELETED alice"), "DELETED alice@mail.ru 1");
}

TEST_F(MrimScriptedServer, TypingShowsAndEndsByItselfOrWithTheText) {
    LogInBoth();
    const unsigned int aliceAtBob = core->ContactOf(bob, kAlice);
    const std::string typing = "typing " + std::to_string(aliceAtBob) + " ";
    core->List().SendTypingNotification(core->ContactOf(alice, kBob), true);
    EXPECT_EQ(server->WaitFor("MESSAGE alice").rfind("MESSAGE alice@mail.ru bob@mail.ru 00200400 ", 0), 0u);
    EXPECT_EQ(core->log.WaitFor(typing), typing + "0");
    // Nobody says typing stopped: it ends after ten silent seconds.
    EXPECT_EQ(core->log.WaitFor(typing, 30000), typing + "1");

    core->List().SendTypingNotification(core->ContactOf(alice, kBob), true);
    EXPECT_EQ(core->log.WaitFor(typing), typing + "0");
    Send(core->ContactOf(alice, kBob), "done");
    EXPECT_EQ(core->log.WaitFor(typing, 5000), typing + "1");
    EXPECT_FALSE(ShownFrom(aliceAtBob).empty());
    // Typing notices are never shown as text and never receipted.
    EXPECT_EQ(server->WaitFor("RECEIPT"), "RECEIPT bob@mail.ru alice@mail.ru 1003");
}

TEST_F(MrimScriptedServer, OnlyPlainOrOfflineFlaggedTextsAreShownAndReceipted) {
    LogIn(alice, kAlice);
    const unsigned int bobAtAlice = core->ContactOf(alice, kBob);
    // A text whose low flag byte is set is a notice of some kind unless it
    // is flagged as stored offline.
    const struct {
        uint32_t id;
        uint32_t flags;
        bool shown;
        bool receipt;
    } cases[] = {
        {61, 0x00000004, false, false}, {62, 0x00100040, false, false}, {63, 0x00100004, false, false},
        {64, 0x00100001, true, true},   {65, 0x00200000, true, true},   {66, 0x00100000, true, true},
    };
    for (const auto& c : cases) {
        const CYolString text = CYolString::FromUtf8("текст " + std::to_string(c.id));
        const std::string bytes = (c.flags & 0x00100000) ? ToUtf16Bytes(text) : To1251Bytes(text);
        const std::string incoming = BuildMrimPacket(
            MrimPacketType::IncomingMessage, 0, MrimBodyWriter().UL(c.id).UL(c.flags).LPS(kBob).LPS(bytes).LPS({}).Take());
        ASSERT_TRUE(server->Command("raw alice@mail.ru " + ToHex(incoming)));
    }
    // In the order they came: what is not shown comes before what is.
    for (const auto& c : cases) {
        if (c.shown) {
            EXPECT_EQ(ShownFrom(bobAtAlice), "message " + std::to_string(bobAtAlice) + " 0 текст " + std::to_string(c.id));
        }
        if (c.receipt) {
            EXPECT_EQ(server->WaitFor("RECEIPT"), "RECEIPT alice@mail.ru bob@mail.ru " + std::to_string(c.id));
        }
    }
    Settled(alice);
    EXPECT_EQ(core->log.WaitFor("message ", 0), "");
}

TEST_F(MrimScriptedServer, AuthorizationGrantAndRequest) {
    LogInBoth();
    const unsigned int bobAtAlice = core->ContactOf(alice, kBob);
    ASSERT_EQ(core->ItemByte(bobAtAlice, "Auth req"), 1);
    core->Manager().SetAuthorization(bob, core->ContactOf(bob, kAlice), true);
    EXPECT_EQ(server->WaitFor("AUTHORIZE"), "AUTHORIZE bob@mail.ru alice@mail.ru");
    EXPECT_EQ(ShownFrom(bobAtAlice), "message " + std::to_string(bobAtAlice) + " 0 Боб\nAccepted your authorization");
    EXPECT_TRUE(core->Eventually([&] { return core->ItemByte(bobAtAlice, "Auth req") == 0; }));

    // bob drops alice and adds her again: she is asked to authorize him.
    core->Manager().DeleteContact(bob, core->ContactOf(bob, kAlice));
    ASSERT_FALSE(server->WaitFor("MODIFYCONTACT bob").empty());
    ASSERT_TRUE(core->Eventually([&] { return core->ContactOf(bob, kAlice) == 0; }));
    core->Manager().AddContact(bob, core->GroupOf(bob, "Friends"), CYolString::FromUtf8(kAlice),
                               CYolString::FromUtf8("Алиса"));
    EXPECT_EQ(server->WaitFor("ADDCONTACT bob"), "ADDCONTACT bob@mail.ru alice@mail.ru " + ToHex("Алиса") + " 0 " +
                                                     ToHex("Please authorize my request.") + " 0");
    EXPECT_EQ(ShownFrom(bobAtAlice), "message " + std::to_string(bobAtAlice) + " 3 Please authorize my request.");
    ASSERT_TRUE(core->Eventually([&] { return core->ContactOf(bob, kAlice) != 0; }));
    EXPECT_EQ(core->ItemByte(core->ContactOf(bob, kAlice), "Auth req"), 1);

    // A stranger's request, accepted, adds the stranger as adding adds a
    // contact: to alice's first group, asked for its authorization in turn,
    // the row she saw moved there.
    core->List().SetAntispamEnable(false);
    const std::string text = ZemTest::AuthorizationRequestText("dave@bk.ru", U("Add me"));
    const std::string request = BuildMrimPacket(
        MrimPacketType::IncomingMessage, 0, MrimBodyWriter().UL(70).UL(0x0C).LPS("dave@bk.ru").LPS(text).LPS({}).Take());
    ASSERT_TRUE(server->Command("raw alice@mail.ru " + ToHex(request)));
    ASSERT_TRUE(core->Eventually([&] { return core->ContactOf(alice, "dave@bk.ru") != 0; }));
    const unsigned int dave = core->ContactOf(alice, "dave@bk.ru");
    EXPECT_EQ(ShownFrom(dave), "message " + std::to_string(dave) + " 3 Add me");
    EXPECT_EQ(core->List().GetParentId(dave), 0u);
    core->Manager().SetAuthorization(alice, dave, true);
    EXPECT_EQ(server->WaitFor("AUTHORIZE alice"), "AUTHORIZE alice@mail.ru dave@bk.ru");
    EXPECT_EQ(server->WaitFor("ADDCONTACT alice"), "ADDCONTACT alice@mail.ru dave@bk.ru " + ToHex("dave@bk.ru") +
                                                       " 0 " + ToHex("Please authorize my request.") + " 0");
    const unsigned int friends = core->GroupOf(alice, "Друзья");
    EXPECT_TRUE(core->Eventually([&] { return core->List().GetParentId(dave) == friends; }));
    EXPECT_EQ(core->ContactOf(alice, "dave@bk.ru"), dave);
    EXPECT_EQ(core->ItemByte(dave, "Auth req"), 1);
}

TEST_F(MrimScriptedServer, ListEditsFollowTheServersAnswer) {
    LogIn(alice, kAlice);
    // Every refusal code shows its text and changes nothing; one without a
    // text of its own is named by its number.
    const struct {
        int code;
        const char* text;
    } refusals[] = {{1, "Protocol error"},     {2, "Internal server error"}, {3, "Contact not exist"},
                    {4, "Incorrect contact name"}, {5, "Contact already exist"}, {6, "Groups limit (max 20)"},
                    {9, "Server error (code 9)"}};
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.code);
        ASSERT_TRUE(server->Command("ackcode " + std::to_string(refusal.code)));
        core->Manager().AddGroup(alice, CYolString::FromUtf8("G" + std::to_string(refusal.code)));
        ASSERT_FALSE(server->WaitFor("ADDGROUP alice").empty());
        EXPECT_EQ(core->log.WaitFor("text "), "text " + std::to_string(alice) + " " + refusal.text);
    }
    EXPECT_EQ(core->GroupOf(alice, "G6"), 0u);

    ASSERT_TRUE(server->Command("ackcode 0"));
    core->Manager().AddGroup(alice, CYolString::FromUtf8("Новая"));
    EXPECT_EQ(server->WaitFor("ADDGROUP alice"), "ADDGROUP alice@mail.ru " + ToHex("Новая") + " 0");
    ASSERT_TRUE(core->Eventually([&] { return core->GroupOf(alice, "Новая") != 0; }));

    // A contact the list holds, in whatever case, is not added again: the
    // account answers so, and the server never hears of it (below).
    EXPECT_EQ(core->Manager().AddContact(alice, core->GroupOf(alice, "Новая"),
                                         CYolString::FromUtf8("Carol@Mail.RU"), CYolString::FromUtf8("again")),
              Protocols::AddContactAnswer::AlreadyListed);

    const unsigned int carol = core->ContactOf(alice, "carol@mail.ru");
    core->Manager().RenameContact(alice, carol, CYolString::FromUtf8("Кэрол"));
    EXPECT_EQ(server->WaitFor("MODIFYCONTACT alice"),
              "MODIFYCONTACT alice@mail.ru carol@mail.ru 00000200 1 " + ToHex("Кэрол") + " 0");
    EXPECT_TRUE(core->Eventually([&] { return core->ItemString(carol, "CL Alias") == "Кэрол"; }));

    ASSERT_TRUE(server->Command("ackcode 3"));
    core->Manager().RenameContact(alice, carol, CYolString::FromUtf8("refused"));
    EXPECT_EQ(server->WaitFor("MODIFYCONTACT alice"),
              "MODIFYCONTACT alice@mail.ru carol@mail.ru 00000200 1 " + ToHex("refused") + " 3");
    EXPECT_EQ(core->log.WaitFor("text "), "text " + std::to_string(alice) + " Contact not exist");
    EXPECT_EQ(core->ItemString(carol, "CL Alias"), "Кэрол");

    core->Manager().MoveContact(alice, carol, core->GroupOf(alice, "Новая"));
    EXPECT_EQ(server->WaitFor("MODIFYCONTACT alice"),
              "MODIFYCONTACT alice@mail.ru carol@mail.ru 00000200 2 " + ToHex("Кэрол") + " 0");
    EXPECT_TRUE(core->Eventually([&] {
        return core->Contacts(alice) ==
               std::vector<std::string>{"Друзья/bob@mail.ru 'Боб'", "Новая/carol@mail.ru 'Кэрол'"};
    })) << testing::PrintToString(core->Contacts(alice));

    core->Manager().RenameGroup(alice, core->GroupOf(alice, "Work"), CYolString::FromUtf8("Работа"));
    EXPECT_EQ(server->WaitFor("MODIFYGROUP alice"), "MODIFYGROUP alice@mail.ru 1 01000200 " + ToHex("Работа") + " 0");
    EXPECT_TRUE(core->Eventually([&] { return core->GroupOf(alice, "Работа") != 0; }));

    core->Manager().DeleteContact(alice, carol);
    EXPECT_EQ(server->WaitFor("MODIFYCONTACT alice"),
              "MODIFYCONTACT alice@mail.ru carol@mail.ru 00000201 2 " + ToHex("Кэрол") + " 0");
    EXPECT_TRUE(core->Eventually([&] { return core->ContactOf(alice, "carol@mail.ru") == 0; }));

    core->Manager().DeleteGroup(alice, core->GroupOf(alice, "Работа"));
    EXPECT_EQ(server->WaitFor("MODIFYGROUP alice"), "MODIFYGROUP alice@mail.ru 1 01000201 " + ToHex("Работа") + " 0");
    EXPECT_TRUE(core->Eventually([&] { return core->GroupOf(alice, "Работа") == 0; }));
    // Every report of the edits since came in order after it would have.
    EXPECT_EQ(server->WaitFor("ADDCONTACT alice", 0), "");
}

// The user's whole group sequence: a group made, a contact moved into it,
// the group renamed, then deleted with the contact in it. The server
// removes no group that holds contacts, so the contact's removal goes
// first; a refusal keeps the group and says why. Nothing deleted comes back
// at the next login, and the groups made after keep their numbers.
TEST_F(MrimScriptedServer, ADeletedGroupGoesWithItsContactsAndStaysDeletedAtTheNextLogin) {
    LogIn(alice, kAlice);
    const auto group = [&](const char* name) { return core->GroupOf(alice, name); };
    const unsigned int bobItem = core->ContactOf(alice, kBob);
    const auto refused = [&](const std::string& text) {
        return core->log.WaitFor("text ") == "text " + std::to_string(alice) + " " + text;
    };
    core->Manager().AddGroup(alice, CYolString::FromUtf8("Новая"));
    EXPECT_EQ(server->WaitFor("ADDGROUP alice"), "ADDGROUP alice@mail.ru " + ToHex("Новая") + " 0");
    ASSERT_TRUE(core->Eventually([&] { return group("Новая") != 0; }));
    core->Manager().MoveContact(alice, bobItem, group("Новая"));
    EXPECT_EQ(server->WaitFor("MODIFYCONTACT alice"),
              "MODIFYCONTACT alice@mail.ru bob@mail.ru 00000200 2 " + ToHex("Боб") + " 0");
    core->Manager().RenameGroup(alice, group("Новая"), CYolString::FromUtf8("Офис"));
    EXPECT_EQ(server->WaitFor("MODIFYGROUP alice"), "MODIFYGROUP alice@mail.ru 2 02000202 " + ToHex("Офис") + " 0");
    ASSERT_TRUE(core->Eventually([&] {
        return core->Contacts(alice) ==
               std::vector<std::string>{"Work/carol@mail.ru 'carol'", "Офис/bob@mail.ru 'Боб'"};
    })) << testing::PrintToString(core->Contacts(alice));
    const unsigned int office = group("Офис");

    // The contact's removal refused: the server keeps the group too, and
    // both answers are said.
    ASSERT_TRUE(server->Command("ackcode 3"));
    core->Manager().DeleteGroup(alice, office);
    EXPECT_EQ(server->WaitFor("MODIFYCONTACT alice"),
              "MODIFYCONTACT alice@mail.ru bob@mail.ru 00000201 2 " + ToHex("Боб") + " 3");
    EXPECT_EQ(server->WaitFor("MODIFYGROUP alice"), "MODIFYGROUP alice@mail.ru 2 02000203 " + ToHex("Офис") + " 1");
    EXPECT_TRUE(refused("Contact not exist"));
    EXPECT_TRUE(refused("Protocol error"));
    Settled(alice);
    core->Drain();
    EXPECT_EQ(group("Офис"), office);
    EXPECT_EQ(core->ContactOf(alice, kBob), bobItem);

    core->Manager().DeleteGroup(alice, office);
    EXPECT_EQ(server->WaitFor("MODIFYCONTACT alice"),
              "MODIFYCONTACT alice@mail.ru bob@mail.ru 00000201 2 " + ToHex("Боб") + " 0");
    EXPECT_EQ(server->WaitFor("MODIFYGROUP alice"), "MODIFYGROUP alice@mail.ru 2 02000203 " + ToHex("Офис") + " 0");
    ASSERT_TRUE(core->Eventually([&] {
        return group("Офис") == 0 &&
               core->Contacts(alice) == std::vector<std::string>{"Work/carol@mail.ru 'carol'"};
    })) << testing::PrintToString(core->Contacts(alice));

    // A group made after the removal counts the groups left, and takes the
    // next number; a move into it names that number.
    core->Manager().AddGroup(alice, CYolString::FromUtf8("Дом"));
    EXPECT_EQ(server->WaitFor("ADDGROUP alice"), "ADDGROUP alice@mail.ru " + ToHex("Дом") + " 0");
    ASSERT_TRUE(core->Eventually([&] { return group("Дом") != 0; }));
    core->Manager().MoveContact(alice, core->ContactOf(alice, "carol@mail.ru"), group("Дом"));
    EXPECT_EQ(server->WaitFor("MODIFYCONTACT alice"),
              "MODIFYCONTACT alice@mail.ru carol@mail.ru 00000200 3 " + ToHex("carol") + " 0");

    // The next login brings back none of it.
    ManualTime& time = this->time.emplace();
    ASSERT_TRUE(server->Command("drop alice@mail.ru"));
    ASSERT_TRUE(core->Eventually([&] { return core->Status(alice) == Protocols::Offline; }));
    Settled(alice);
    time.clock.Advance(15000);
    EXPECT_EQ(server->WaitFor("LOGIN alice"), "LOGIN alice@mail.ru 1 STATUS_ONLINE");
    EXPECT_TRUE(core->Eventually([&] {
        return core->Status(alice) == Protocols::Online &&
               core->Contacts(alice) == std::vector<std::string>{"Дом/carol@mail.ru 'carol'"};
    })) << testing::PrintToString(core->Contacts(alice));
    EXPECT_EQ(group("Офис"), 0u);
}

TEST_F(MrimScriptedServer, BackToBackListEditsAllReachTheServerWhileAcknowledgementsWait) {
    LogIn(alice, kAlice);
    const unsigned int bob = core->ContactOf(alice, kBob);
    const unsigned int carol = core->ContactOf(alice, "carol@mail.ru");
    const unsigned int friends = core->GroupOf(alice, "Друзья");
    const unsigned int work = core->GroupOf(alice, "Work");
    ASSERT_TRUE(server->Command("hold acks"));
    auto modified = [&](const std::string& who, const char* flags, int group, const std::string& nick) {
        return "MODIFYCONTACT alice@mail.ru " + who + " " + flags + " " + std::to_string(group) + " " + ToHex(nick) +
               " 0";
    };

    core->Manager().RenameContact(alice, carol, CYolString::FromUtf8("Кэрол"));
    core->Manager().MoveContact(alice, carol, friends);
    EXPECT_EQ(server->WaitFor("MODIFYCONTACT"), modified("carol@mail.ru", "00000200", 1, "Кэрол"));
    EXPECT_EQ(server->WaitFor("MODIFYCONTACT"), modified("carol@mail.ru", "00000200", 0, "Кэрол"));

    core->Manager().MoveContact(alice, bob, work);
    core->Manager().RenameContact(alice, bob, CYolString::FromUtf8("Бобби"));
    EXPECT_EQ(server->WaitFor("MODIFYCONTACT"), modified("bob@mail.ru", "00000200", 1, "Боб"));
    EXPECT_EQ(server->WaitFor("MODIFYCONTACT"), modified("bob@mail.ru", "00000200", 1, "Бобби"));

    // Into the visible list, then the ignore list.
    Choose(alice, bob, ZemMenus::kChoiceListSet + 0);
    Choose(alice, bob, ZemMenus::kChoiceListSet + 2);
    EXPECT_EQ(server->WaitFor("MODIFYCONTACT"), modified("bob@mail.ru", "00000208", 1, "Бобби"));
    EXPECT_EQ(server->WaitFor("MODIFYCONTACT"), modified("bob@mail.ru", "00000218", 1, "Бобби"));

    // The answers come late, in order; the list ends where the edits led.
    EXPECT_EQ(core->Contacts(alice),
              (std::vector<std::string>{"Work/carol@mail.ru 'carol'", "Друзья/bob@mail.ru 'Боб'"}));
    ASSERT_TRUE(server->Command("release"));
    const std::vector<std::string> edited{"Work/bob@mail.ru 'Бобби'", "Друзья/carol@mail.ru 'Кэрол'"};
    EXPECT_TRUE(core->Eventually([&] { return core->Contacts(alice) == edited; }))
        << testing::PrintToString(core->Contacts(alice));
    EXPECT_TRUE(core->Eventually([&] {
        return core->ItemByte(bob, "In visible list") == 1 && core->ItemByte(bob, "In ignore list") == 1;
    }));

    // A later edit starts from all of them.
    core->Manager().RenameContact(alice, carol, CYolString::FromUtf8("К."));
    EXPECT_EQ(server->WaitFor("MODIFYCONTACT"), modified("carol@mail.ru", "00000200", 0, "К."));
}

TEST_F(MrimScriptedServer, ListChangesMadeElsewhereReachTheList) {
    LogIn(alice, kAlice);
    ASSERT_TRUE(server->Command("elsewhere alice@mail.ru frank@mail.ru " + ToHex("Фрэнк") + " 1"));
    EXPECT_TRUE(core->Eventually([&] {
        return core->Contacts(alice) == std::vector<std::string>{"Work/carol@mail.ru 'carol'",
                                                                 "Work/frank@mail.ru 'Фрэнк'",
                                                                 "Друзья/bob@mail.ru 'Боб'"};
    }));
}

TEST_F(MrimScriptedServer, BrokenAndSplitPacketsLeaveTheSessionWorking) {
    LogIn(alice, kAlice);
    const unsigned int bobAtAlice = core->ContactOf(alice, kBob);
    // A status whose strings claim far more than the body holds.
    ASSERT_TRUE(server->Command("raw alice@mail.ru " +
                                ToHex(BuildMrimPacket(MrimPacketType::UserStatus, 0,
                                                      MrimBodyWriter().UL(1).UL(0x7FFFFFF0).Take()))));
    // A message cut in three pieces.
    const std::string message = BuildMrimPacket(
        MrimPacketType::IncomingMessage, 0,
        MrimBodyWriter().UL(5).UL(0x00100000).LPS(kBob).LpsUtf16(CYolString::FromUtf8("цел")).LPS({}).Take());
    for (const std::string& piece : {message.substr(0, 10), message.substr(10, 40), message.substr(50)})
        ASSERT_TRUE(server->Command("raw alice@mail.ru " + ToHex(piece)));
    EXPECT_EQ(ShownFrom(bobAtAlice), "message " + std::to_string(bobAtAlice) + " 0 цел");
    EXPECT_EQ(core->Status(alice), Protocols::Online);
}

// A well-formed packet of a kind the server does not serve is passed over
// and the session that sent it goes on: its next request is answered. A
// client of the test's own sends it, as the plug-in sends no such packet.
TEST_F(MrimScriptedServer, APacketOfAKindTheServerDoesNotServeIsPassedOver) {
    const std::string redirect = RawClient(server->RedirectPort()).ReadUntil('\n');
    ASSERT_NE(redirect.rfind(':'), std::string::npos) << server->Log();
    const RawClient session(static_cast<unsigned int>(std::stoul(redirect.substr(redirect.rfind(':') + 1))));
    const std::string login = MrimBodyWriter()
                                  .LPS(kBob)
                                  .LPS("bob-pw")
                                  .UL(1)
                                  .LPS({})
                                  .LPS({})
                                  .LPS({})
                                  .UL(ZemStatus::kFeatures)
                                  .LPS(MrimLogin::UserAgent())
                                  .LPS("ru")
                                  .LPS(MrimLogin::ClientDescription())
                                  .Take();
    ASSERT_TRUE(session.Send(BuildMrimPacket(MrimPacketType::Hello, 1, {})));
    ASSERT_TRUE(session.Send(BuildMrimPacket(MrimPacketType::Login, 2, login)));
    ASSERT_FALSE(server->WaitFor("LOGIN " + std::string(kBob)).empty()) << server->Log();
    ASSERT_TRUE(session.Send(BuildMrimPacket(static_cast<MrimPacketType>(0x10FF), 3, {})));
    ASSERT_TRUE(session.Send(BuildMrimPacket(MrimPacketType::GetMailSession, 4, {})));
    EXPECT_EQ(server->WaitFor("UNSCRIPTED"), "UNSCRIPTED " + std::string(kBob) + " 10ff") << server->Log();
    EXPECT_EQ(server->WaitFor("MAILSESSION"), "MAILSESSION " + std::string(kBob)) << server->Log();
}

TEST_F(MrimScriptedServer, ARefusedLoginTellsTheUserAndStaysOffline) {
    core->Manager().SetAccountString(bob, CYolString::FromUtf8("SrvLogPass"), CYolString::FromUtf8("wrong"), true);
    core->Manager().ReloadAccountSettings(bob);
    core->Manager().SetStatus(bob, Protocols::Online);
    EXPECT_EQ(server->WaitFor("REJECTED"), "REJECTED bob@mail.ru");
    EXPECT_EQ(core->log.WaitFor("text " + std::to_string(bob)), "text " + std::to_string(bob) + " Invalid login");
    EXPECT_TRUE(core->Eventually([&] { return core->Status(bob) == Protocols::Offline; }));
}

TEST_F(MrimScriptedServer, ContactDetailsComeFromTheDirectory) {
    LogInBoth();
    const unsigned int bobAtAlice = core->ContactOf(alice, kBob);
    ASSERT_TRUE(core->Manager().RequestContactInfo(alice, bobAtAlice));
    const std::string asked = server->WaitFor("SEARCH alice");
    EXPECT_EQ(asked.substr(0, 28), "SEARCH alice@mail.ru 9000000");
    EXPECT_EQ(asked.substr(asked.find(' ', 22)), " 0=" + ToHex("bob") + ",1=" + ToHex("mail.ru"));
    EXPECT_EQ(core->log.WaitFor("details "), "details " + std::to_string(alice) + " " + std::to_string(bobAtAlice));
    EXPECT_EQ(core->ItemString(bobAtAlice, "Zem: nick name"), "Бобби");
    EXPECT_EQ(core->ItemString(bobAtAlice, "Zem: first name"), "Боб");
    EXPECT_EQ(core->ItemString(bobAtAlice, "Zem: last name"), "Смит");
    EXPECT_EQ(core->ItemString(bobAtAlice, "Zem: location"), "Москва");
    unsigned int year = 0;
    core->List().GetItemDword(bobAtAlice, CYolString::FromUtf8("Zem: birth year"), &year);
    EXPECT_EQ(year, 1990u);
}

TEST_F(MrimScriptedServer, SearchesByAddressAndByFields) {
    LogInBoth();
    // The search pages hand their criteria to the account's queue, then start the search.
    auto search = [&](const std::function<void(ZemSearchQuery&)>& fill, int page) {
        auto* criteria = new Services::CEventArg_Data<ZemSearchQuery>(ZemSearchQuery{});
        fill(criteria->data);
        ASSERT_EQ(core->services.SendEvent(core->Manager().GetAccountClientId(alice), ZemProtocolGuid,
                                           CZemAccount::kSearchQueryEvent, criteria, nullptr, false),
                  1);
        core->Manager().StartSearch(alice, page);
    };
    const std::string account = std::to_string(alice);

    search([](ZemSearchQuery& q) { q.email = CYolString::FromUtf8(kBob); }, 0);
    EXPECT_EQ(server->WaitFor("SEARCH alice").substr(0, 28), "SEARCH alice@mail.ru 7000000");
    // A man born on the last day of 1990, with the icon of his status.
    std::vector<std::string> bobFound = Words(core->log.WaitFor("found "));
    ASSERT_EQ(bobFound.size(), 6u);
    EXPECT_EQ(bobFound[0] + " " + bobFound[1] + " " + bobFound[2] + " " + bobFound[3],
              account + " bob@mail.ru Бобби 2");
    EXPECT_GE(std::stoi(bobFound[4]), 35);
    EXPECT_EQ(bobFound[5], "1");
    EXPECT_EQ(core->log.WaitFor("searchend "), "searchend " + account);

    search([](ZemSearchQuery& q) { q.firstName = CYolString::FromUtf8("боб"); }, 1);
    EXPECT_EQ(server->WaitFor("SEARCH alice").substr(30), "3=" + ToHex("боб"));
    std::vector<std::vector<std::string>> found{Words(core->log.WaitFor("found ")),
                                                Words(core->log.WaitFor("found "))};
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.at(1) < b.at(1); });
    EXPECT_EQ(found[0].at(1), "bob@mail.ru");
    // A woman of no known age.
    EXPECT_EQ(found[1], (std::vector<std::string>{account, "dave@bk.ru", "Дэйв", "1", "0", "1"}));
    EXPECT_EQ(core->log.WaitFor("searchend "), "searchend " + account);

    search([](ZemSearchQuery& q) { q.email = CYolString::FromUtf8("nobody@mail.ru"); }, 0);
    EXPECT_FALSE(server->WaitFor("SEARCH alice").empty());
    EXPECT_EQ(core->log.WaitFor("searchend "), "searchend " + account);
    EXPECT_FALSE(core->log.Has("found "));
}

TEST_F(MrimScriptedServer, ReconnectsAfterTheServerDropsTheSession) {
    LogIn(alice, kAlice);
    // The reconnection waits on the program's clock; here the test moves it.
    ManualTime& time = this->time.emplace();
    auto settled = [&] { Settled(alice); };
    ASSERT_TRUE(server->Command("drop alice@mail.ru"));
    EXPECT_TRUE(core->Eventually([&] { return core->Status(alice) == Protocols::Offline; }));
    settled();
    // One attempt, fifteen seconds after the loss.
    time.clock.Advance(14999);
    settled();
    EXPECT_EQ(core->Status(alice), Protocols::Offline);
    time.clock.Advance(1);
    EXPECT_EQ(server->WaitFor("LOGIN alice"), "LOGIN alice@mail.ru 1 STATUS_ONLINE");
    EXPECT_TRUE(core->Eventually([&] { return core->Status(alice) == Protocols::Online; }));
    EXPECT_TRUE(core->Eventually([&] { return core->Contacts(alice).size() == 2u; }));
}

// The server gives the unread count at every sign-on: after a drop and a
// reconnection the same count is not told again; one more letter is.
TEST_F(MrimScriptedServer, TheMailboxIsToldAgainAfterAReconnectionOnlyWhenItGrew) {
    LogIn(alice, kAlice);
    ManualTime& time = this->time.emplace();
    const std::string told = "notify " + std::to_string(alice) + " Acc.: alice@mail.ru\r\nIn your mailbox ";
    ASSERT_TRUE(server->Command("userparams alice@mail.ru 2"));
    EXPECT_EQ(server->WaitFor("MAILSESSION alice"), "MAILSESSION alice@mail.ru");
    EXPECT_EQ(core->log.WaitFor("notify "), told + "2 unreaded messages");
    const std::string icon = "icon " + std::to_string(alice) + " ";
    EXPECT_EQ(core->log.WaitFor(icon + "add"), icon + "add");

    ASSERT_TRUE(server->Command("drop alice@mail.ru"));
    EXPECT_TRUE(core->Eventually([&] { return core->Status(alice) == Protocols::Offline; }));
    Settled(alice);
    time.clock.Advance(15000);
    EXPECT_EQ(server->WaitFor("LOGIN alice"), "LOGIN alice@mail.ru 1 STATUS_ONLINE");
    EXPECT_TRUE(core->Eventually([&] { return core->Status(alice) == Protocols::Online; }));
    ASSERT_TRUE(server->Command("userparams alice@mail.ru 2"));
    // The mailbox icon shows once the account has taken the count; a text
    // sent after it leaves on the same connection behind whatever the
    // count made the account ask for.
    EXPECT_EQ(core->log.WaitFor(icon + "add"), icon + "add");
    Send(core->ContactOf(alice, kBob), "after the count");
    EXPECT_FALSE(server->WaitFor("MESSAGE alice").empty());
    EXPECT_EQ(server->WaitFor("MAILSESSION alice", 0), "") << "the same count asked for a notice";

    ASSERT_TRUE(server->Command("userparams alice@mail.ru 3"));
    EXPECT_EQ(server->WaitFor("MAILSESSION alice"), "MAILSESSION alice@mail.ru");
    EXPECT_EQ(core->log.WaitFor("notify "), told + "3 unreaded messages");
}

// The server encodes a generated list once; an edit of one of those contacts
// and a listed contact's presence must still show at the next login.
TEST(MrimScriptedServerList, AGeneratedListShowsItsEditsAndLivePresenceAtTheNextLogin) {
    if (::access(kPython, X_OK) != 0)
        YOL_SKIP_MISSING_PEER("/usr/bin/python3 is missing");
    TempFolder serverFolder;
    MrimServer server(serverFolder, R"({"users": {
      "alice@mail.ru": {"password": "a-pw", "groups": ["A", "B"],
        "contacts": [{"address": "bob@mail.ru", "nick": "Боб", "group": 0}], "generated": 3},
      "bob@mail.ru": {"password": "b-pw", "contacts": [{"address": "alice@mail.ru", "nick": "Alice"}]}}})");
    ASSERT_TRUE(server.Ready()) << server.Log();
    const std::vector<std::string> generated{"A/bob@mail.ru 'Боб'", "A/contact00000@mail.ru 'Контакт 0'",
                                             "A/contact00002@mail.ru 'Контакт 2'",
                                             "B/contact00001@mail.ru 'Контакт 1'"};
    {
        TempFolder folder;
        ZemCore core(folder);
        const unsigned int alice = core.AddAccount(kAlice, "a-pw", server.RedirectPort());
        core.Manager().SetStatus(alice, Protocols::Online);
        ASSERT_TRUE(core.Eventually([&] { return core.Contacts(alice) == generated; }))
            << testing::PrintToString(core.Contacts(alice));
        core.Manager().RenameContact(alice, core.ContactOf(alice, "contact00001@mail.ru"),
                                     CYolString::FromUtf8("Переименован"));
        EXPECT_EQ(server.WaitFor("MODIFYCONTACT alice"),
                  "MODIFYCONTACT alice@mail.ru contact00001@mail.ru 00000200 1 " + ToHex("Переименован") + " 0");
    }
    ASSERT_EQ(server.WaitFor("CLOSED alice"), "CLOSED alice@mail.ru");

    // A program with no list of its own learns both from the server.
    TempFolder folder;
    ZemCore core(folder);
    const unsigned int alice = core.AddAccount(kAlice, "a-pw", server.RedirectPort());
    const unsigned int bob = core.AddAccount(kBob, "b-pw", server.RedirectPort());
    core.Manager().SetStatus(bob, Protocols::Online);
    ASSERT_FALSE(server.WaitFor("LOGIN bob").empty());
    core.Manager().SetStatus(alice, Protocols::Online);
    std::vector<std::string> renamed = generated;
    renamed[3] = "B/contact00001@mail.ru 'Переименован'";
    EXPECT_TRUE(core.Eventually([&] { return core.Contacts(alice) == renamed; }))
        << testing::PrintToString(core.Contacts(alice));
    const unsigned int bobItem = core.ContactOf(alice, kBob);
    EXPECT_FALSE(core.log.WaitFor("cstatus " + std::to_string(bobItem) + " 2").empty());
    server.ExpectNoFailures();
}

// The server answers no ping: a session silent for 30 s is asked for a mail
// key, which the server answers (and which asks nothing to be shown). A
// session whose network then holds every byte, its connection open, is
// found dead a minute after the last byte: the account goes offline, the
// text written into the silence comes back as not sent, and the account
// signs on again 15 s later with the status it had.
TEST_F(MrimScriptedServer, AFrozenSessionIsFoundDeadAfterAMinuteOfSilenceAndSignsOnAgain) {
    ManualTime& time = this->time.emplace();
    LogIn(alice, kAlice, Protocols::Away);
    const std::string account = std::to_string(alice);
    const unsigned int to = core->ContactOf(alice, kBob);
    Settled(alice);
    time.clock.Advance(30000);
    EXPECT_EQ(server->WaitFor("MAILSESSION"), "MAILSESSION alice@mail.ru");
    // The acknowledgement of a text written after the probe comes behind
    // the probe's answer: once it is read, so is the answer, on this clock.
    const std::string contact = std::to_string(to);
    const unsigned int heard = Send(to, "behind the probe");
    EXPECT_EQ(core->log.WaitFor("ack " + contact), "ack " + contact + " " + std::to_string(heard));
    Settled(alice);
    EXPECT_EQ(core->Status(alice), Protocols::Away);

    ASSERT_TRUE(server->Command("freeze alice@mail.ru"));
    const unsigned int frozen = Send(to, "into the silence");
    Settled(alice);
    time.clock.Advance(30000);
    Settled(alice);
    EXPECT_EQ(core->Status(alice), Protocols::Away);
    // Dead once a minute passed without a byte. The watch's look may come a
    // little after the clock moved (its timer fires on a thread of its own):
    // a look that finds a silence it never asked the server about asks
    // first and gives the server the probe's time, so the clock moves on by
    // half minutes until the account gives up, never before the minute.
    const auto offline = [&] { return core->Status(alice) == Protocols::Offline; };
    bool dead = false;
    for (int halves = 0; halves < 3 && !dead; ++halves) {
        time.clock.Advance(30000);
        dead = core->Eventually(offline, 5000);
    }
    EXPECT_TRUE(dead);
    EXPECT_EQ(core->log.WaitFor("notsent "),
              "notsent " + std::to_string(to) + " " + std::to_string(frozen) + " into the silence");
    EXPECT_FALSE(core->log.Has("notify " + account)) << "the mail keys asked for nothing to be shown";

    Settled(alice);
    time.clock.Advance(15000);
    EXPECT_EQ(server->WaitFor("LOGIN alice"), "LOGIN alice@mail.ru 2 STATUS_AWAY");
    EXPECT_TRUE(core->Eventually([&] { return core->Status(alice) == Protocols::Away; }));
}

TEST_F(MrimScriptedServer, EveryTextEndsAcknowledgedOrNotSentOnceWhenTheSessionDrops) {
    LogInBoth();
    const unsigned int to = core->ContactOf(alice, kBob);
    const std::string contact = std::to_string(to);
    std::vector<unsigned int> acknowledged, inFlight;
    for (int i = 0; i < 3; ++i)
        acknowledged.push_back(Send(to, "before " + std::to_string(i)));
    for (unsigned int id : acknowledged)
        EXPECT_EQ(core->log.WaitFor("ack " + contact), "ack " + contact + " " + std::to_string(id));

    // The server freezes: it takes the texts but answers none of them.
    ASSERT_TRUE(server->Command("mute alice@mail.ru"));
    for (int i = 0; i < 4; ++i)
        inFlight.push_back(Send(to, "frozen " + std::to_string(i)));
    for (unsigned int id : inFlight)
        EXPECT_NE(server->WaitFor("MESSAGE alice@mail.ru bob@mail.ru 00100000 " + std::to_string(id)), "");
    ASSERT_TRUE(server->Command("drop alice@mail.ru"));
    ASSERT_TRUE(core->Eventually([&] { return core->Status(alice) == Protocols::Offline; }));
    // Written while the account is down: the list keeps it back, and a text
    // that reaches the account anyway never reaches the server.
    Protocols::MessageInfo kept;
    kept.messageId = ++messageIds;
    kept.text = CYolString::FromUtf8("kept back");
    EXPECT_FALSE(core->List().SendMessage(to, &kept, false));
    Protocols::MessageInfo late;
    late.messageId = ++messageIds;
    late.contactId = to;
    late.text = CYolString::FromUtf8("while offline");
    core->Manager().SendMessage(alice, late, false);
    const unsigned int offline = late.messageId;

    // Each comes back once, with its text, in the order it was written.
    std::vector<std::string> expected;
    for (size_t i = 0; i < inFlight.size(); ++i)
        expected.push_back("notsent " + contact + " " + std::to_string(inFlight[i]) + " frozen " + std::to_string(i));
    expected.push_back("notsent " + contact + " " + std::to_string(offline) + " while offline");
    std::vector<std::string> reported;
    for (size_t i = 0; i < expected.size(); ++i)
        reported.push_back(core->log.WaitFor("notsent "));
    EXPECT_EQ(reported, expected);
    core->Drain();
    EXPECT_EQ(core->log.WaitFor("notsent ", 0), "") << "reported twice";
    EXPECT_EQ(core->log.WaitFor("ack ", 0), "") << "acknowledged as well";
    EXPECT_EQ(server->WaitFor("MESSAGE alice@mail.ru bob@mail.ru 00100000 " + std::to_string(offline), 0), "")
        << "written while offline";
}

}  // namespace
