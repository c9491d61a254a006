// The messages and the contact list of an MRIM account against the
// recording doubles: how received flags are read, the offline mail form,
// delivery acknowledgements, and list changes that reach the list only when
// the server accepts them; a session that ends hands back every text still
// waiting for its acknowledgement.

#include "AntispamGate.h"
#include "CZemContactList.h"
#include "MrimMessages.h"
#include "ZemStatuses.h"
#include "ZemTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace ZemTest;

class ZemBehaviour : public ::testing::Test {
protected:
    void SetUp() override {
        LoadList(list,
                 ListBody({"Friends", "Work"}, {{0, 0, "bob@mail.ru", "Bob", 0, 1}, {0, 1, "eve@mail.ru", "", 1, 0}}));
        list.Reconcile();
        bob = model.Find("bob@mail.ru");
        model.Take();
    }
    MrimPacket Incoming(uint32_t flags, std::string_view text) {
        body = MrimBodyWriter().UL(9).UL(flags).LPS("bob@mail.ru").LPS(text).LPS({}).Take();
        return MrimPacket{MrimHeader{}, body};
    }

    RecordingPacketSink sink;
    RecordingListModel model;
    std::vector<std::string> shown;
    CZemContactList list{model, [this](const CYolString& text) { shown.push_back(text.ToUtf8()); }};
    int64_t now = 1000;
    bool timerStarted = false;
    ZemTyping typing{[this](const CYolString& address, bool on) {
        model.log.push_back(std::string(on ? "typing " : "stopped ") + address.ToUtf8());
    }};
    MrimMessages messages{sink, list, model, typing,
                          {[] { return true; }, [](int id) { return CYolString(id == 26 ? u"wake" : u"ok"); },
                           [](int) { return 7; }, [this] { return now; }, [this] { timerStarted = true; }}};
    unsigned int bob = 0;
    std::string body;
};

TEST_F(ZemBehaviour, ReceivedFlagsDecideTextReceiptAndTyping) {
    const std::string utf16 = ToUtf16Bytes(U("Жё😀"));
    struct Case {
        uint32_t flags;
        std::string text;
        std::string delivered;  // "<kind> <text>", "" when nothing is shown
        bool receipt;
    } cases[] = {
        {0x00100000, utf16, "0 Жё😀", true},
        {0x00200000, To1251Bytes(U("Привет")), "0 Привет", true},
        {0x00100004, utf16, "", false},
        {0x00100040, utf16, "", false},
        {0x00100084, utf16, "0 Жё😀", false},
        {0x00000404, " ", "", false},
        {0x00200400, " ", "", false},
        {0x00100001, utf16, "0 Жё😀", true},
        {0x00104080, " ", "2 wake", true},
    };
    const std::string prefix = "message " + std::to_string(bob) + " ";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        Hand(ReadIncomingMessage, messages, &MrimMessages::OnIncoming, Incoming(c.flags, c.text));
        std::string delivered;
        for (const std::string& line : model.Take())
            if (line.rfind(prefix, 0) == 0)
                delivered = line.substr(prefix.size());
        EXPECT_EQ(delivered, c.delivered);
        EXPECT_EQ(sink.Take().size(), c.receipt ? 1u : 0u);
    }
}

TEST_F(ZemBehaviour, TypingNoticeStartsTheTimerAndExpiresAfterTenSilentSeconds) {
    Hand(ReadIncomingMessage, messages, &MrimMessages::OnIncoming, Incoming(0x00200400, " "));
    EXPECT_TRUE(timerStarted);
    EXPECT_TRUE(typing.Expire(now + 10));
    EXPECT_FALSE(typing.Expire(now + 11));
    EXPECT_EQ(model.Take(), (std::vector<std::string>{"typing bob@mail.ru", "stopped bob@mail.ru"}));
}

TEST_F(ZemBehaviour, OfflineMailIsShownWithItsDateAndAlwaysDeleted) {
    const std::string mail = "From: bob@mail.ru\nDate: d\nX-MRIM-Flags: 00100000\nContent-Type: text/plain\n\nSABpAA==\n";
    body = MrimBodyWriter().Raw("12345678").UL(0).Raw(mail).Take();
    Hand(ReadOfflineMessage, messages, &MrimMessages::OnOffline, MrimPacket{MrimHeader{}, body});
    ASSERT_FALSE(model.messages.empty());
    EXPECT_EQ(model.messages.back().text.ToUtf8(), "Offline message (d)\r\nHi");
    EXPECT_EQ(model.messages.back().kind, Protocols::MessageKind::Offline);
    body = MrimBodyWriter().Raw("87654321").UL(0).Raw("garbage").Take();
    Hand(ReadOfflineMessage, messages, &MrimMessages::OnOffline, MrimPacket{MrimHeader{}, body});
    std::vector<std::string> sent = sink.Take();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].substr(44), "87654321");
}

// The server hears that a message arrived, by its receipt or its deletion,
// only once the program's list kept it, now or before: one the history
// could not take is shown all the same, and left to the server to deliver
// again. A message kept offline comes again by its id.
TEST_F(ZemBehaviour, TheServerHearsAMessageArrivedOnlyOnceItIsKept) {
    using Protocols::Delivery;
    const std::string mail = "From: bob@mail.ru\nDate: d\nX-MRIM-Flags: 00100000\nContent-Type: text/plain\n\nSABpAA==\n";
    const struct {
        Delivery delivery;
        bool told;
    } cases[] = {{Delivery::Kept, true}, {Delivery::KeptBefore, true}, {Delivery::NotKept, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.delivery));
        model.delivery = c.delivery;
        Hand(ReadIncomingMessage, messages, &MrimMessages::OnIncoming, Incoming(0x00100000, ToUtf16Bytes(U("hi"))));
        ASSERT_FALSE(model.messages.empty());
        EXPECT_TRUE(model.messages.back().redelivery.IsEmpty()) << "a receipt never comes again";
        EXPECT_EQ(sink.Take().size(), c.told ? 1u : 0u);

        body = MrimBodyWriter().Raw("12345678").UL(0).Raw(mail).Take();
        Hand(ReadOfflineMessage, messages, &MrimMessages::OnOffline, MrimPacket{MrimHeader{}, body});
        EXPECT_EQ(model.messages.back().redelivery.ToUtf8(), "offline 3132333435363738");
        const std::vector<std::string> sent = sink.Take();
        ASSERT_EQ(sent.size(), c.told ? 1u : 0u);
        if (c.told) {
            EXPECT_EQ(sent[0].substr(44), "12345678");
        }
    }
}

// A stranger's authorization request meets the program's anti-spam
// question: it waits, and the right answer brings it to the user from the
// stranger, now a contact outside groups; the user's grant goes to the
// stranger's address, and the stranger is added as adding adds a contact,
// to the first group, where the server's answer moves the same row.
TEST_F(ZemBehaviour, AStrangersRequestHeldByTheQuestionReachesTheUserOnceTheAnswerIsRight) {
    AntispamGate gate;
    gate.Serve(model.antispam);
    auto fromStranger = [&](uint32_t flags, const std::string& text) {
        body = MrimBodyWriter().UL(9).UL(flags).LPS("stranger@mail.ru").LPS(text).LPS({}).Take();
        Hand(ReadIncomingMessage, messages, &MrimMessages::OnIncoming, MrimPacket{MrimHeader{}, body});
    };
    const std::string base64 = AuthorizationRequestText("stranger@mail.ru", U("Let me add you"));

    fromStranger(MrimFlag::kAuthorize, base64);
    EXPECT_TRUE(model.messages.empty());
    const std::vector<Protocols::MessageInfo> asked = gate.TakeReplies();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text.ToUtf8(), "Name our bird?");

    fromStranger(MrimFlag::kUtf16, ToUtf16Bytes(U("plumo")));
    ASSERT_EQ(model.messages.size(), 1u) << "the request alone, not the answer";
    const Protocols::MessageInfo& shown = model.messages[0];
    EXPECT_EQ(shown.kind, Protocols::MessageKind::Authorization);
    EXPECT_EQ(shown.text.ToUtf8(), "Let me add you");
    EXPECT_FALSE(model.IsTemporary(shown.contactId));
    EXPECT_EQ(model.Key(shown.contactId).ToUtf8(), "stranger@mail.ru");
    EXPECT_EQ(model.ParentOf(shown.contactId), 0u);
    const std::vector<Protocols::MessageInfo> confirmed = gate.TakeReplies();
    ASSERT_EQ(confirmed.size(), 1u);
    EXPECT_EQ(confirmed[0].text.ToUtf8(), "Thanks!");

    sink.Take();
    messages.SendAuthorize(shown.contactId);
    const std::vector<std::string> granted = sink.Take();
    ASSERT_EQ(granted.size(), 1u);
    EXPECT_EQ(granted[0].substr(44), MrimBodyWriter().LpsUtf8(U("stranger@mail.ru")).Take());
    EXPECT_EQ(granted[0].substr(12, 4), std::string("\x20\x10\0\0", 4)) << "an authorize packet";

    model.Take();
    const CYolString reason = U("Please authorize my request.");
    EXPECT_EQ(list.AddStranger(70, shown.contactId, reason),
              list.AddContact(71, U("stranger@mail.ru"), U("stranger@mail.ru"), model.Find("Friends"), reason));
    EXPECT_TRUE(list.AddStranger(72, bob, reason).empty()) << "bob is the server's already";
    Hand(ReadListAck, list, &CZemContactList::OnAddAck, MrimBodyWriter().UL(0).UL(40).Take(), 70);
    EXPECT_EQ(model.Take(), (std::vector<std::string>{"move stranger@mail.ru Friends",
                                                      "alias stranger@mail.ru 'stranger@mail.ru'",
                                                      "shown stranger@mail.ru 0"}));
    ASSERT_NE(list.FindByItem(shown.contactId), nullptr);
    EXPECT_EQ(list.FindByItem(shown.contactId)->serverId, 40u);
    EXPECT_EQ(model.Flag(shown.contactId, ZemValueName::AuthRequired), 1);
}

TEST_F(ZemBehaviour, StrangersAreHeardOnceTheAntispamCheckLetsThemThrough) {
    auto fromStranger = [&](const char* text) {
        body = MrimBodyWriter().UL(9).UL(0x00100000).LPS("stranger@mail.ru").LPS(ToUtf16Bytes(U(text))).LPS({}).Take();
        Hand(ReadIncomingMessage, messages, &MrimMessages::OnIncoming, MrimPacket{MrimHeader{}, body});
    };
    model.antispamPasses = false;
    fromStranger("spam");
    std::vector<std::string> log = model.Take();
    EXPECT_NE(std::find(log.begin(), log.end(), "antispam stranger@mail.ru"), log.end());
    EXPECT_EQ(std::find(log.begin(), log.end(), "contact+ stranger@mail.ru 'stranger@mail.ru'"), log.end());
    EXPECT_TRUE(model.messages.empty());
    ASSERT_EQ(model.temporaries.size(), 1u);
    const unsigned int temporary = *model.temporaries.begin();

    // What the check sends the temporary contact: the packets it made.
    auto reply = [&](uint32_t id, const char* text) {
        sink.Take();
        Protocols::MessageInfo message;
        message.contactId = temporary;
        message.messageId = id;
        message.text = U(text);
        EXPECT_TRUE(messages.SendText(message));
        return sink.Take();
    };
    // The check's question goes to the stranger's address.
    const std::vector<std::string> sent = reply(5, "Who are you?");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].find("stranger@mail.ru"), std::string::npos);

    // Let through, the stranger is a contact outside groups that hears it.
    model.antispamPasses = true;
    fromStranger("hey");
    ASSERT_EQ(model.messages.size(), 1u);
    const unsigned int contact = model.messages.back().contactId;
    EXPECT_EQ(model.messages.back().text.ToUtf8(), "hey");
    EXPECT_FALSE(model.IsTemporary(contact));
    EXPECT_EQ(model.ParentOf(contact), 0u);
    EXPECT_EQ(model.Key(contact).ToUtf8(), "stranger@mail.ru");
    EXPECT_TRUE(model.temporaries.empty());

    // The check's confirmation, queued to the temporary contact before that
    // message was read, still reaches the stranger.
    const std::vector<std::string> confirmed = reply(6, "Thank you");
    ASSERT_EQ(confirmed.size(), 1u);
    EXPECT_NE(confirmed[0].find("stranger@mail.ru"), std::string::npos);

    // A list that takes no strangers hears none.
    model.acceptsStrangers = false;
    model.Take();
    body = MrimBodyWriter().UL(9).UL(0x00100000).LPS("other@mail.ru").LPS(ToUtf16Bytes(U("x"))).LPS({}).Take();
    Hand(ReadIncomingMessage, messages, &MrimMessages::OnIncoming, MrimPacket{MrimHeader{}, body});
    EXPECT_EQ(model.messages.size(), 1u);
    log = model.Take();
    EXPECT_EQ(std::find(log.begin(), log.end(), "temp other@mail.ru"), log.end());
}

TEST_F(ZemBehaviour, OnlyDeliveredStatusAcknowledgesTheSentText) {
    Protocols::MessageInfo text;
    text.contactId = bob;
    text.messageId = 42;
    text.text = U("x");
    ASSERT_TRUE(messages.SendText(text));
    MrimHeader header;
    header.sequence = 42;
    body = MrimBodyWriter().UL(1).Take();
    Hand(ReadMessageStatus, messages, &MrimMessages::OnMessageStatus, MrimPacket{header, body});
    EXPECT_TRUE(model.Take().empty());
    body = MrimBodyWriter().UL(0).Take();
    Hand(ReadMessageStatus, messages, &MrimMessages::OnMessageStatus, MrimPacket{header, body});
    EXPECT_EQ(model.Take(), (std::vector<std::string>{"ack " + std::to_string(bob) + " 42"}));
}

TEST_F(ZemBehaviour, ListShowsGroupsContactsAndLocalPartNicks) {
    EXPECT_NE(model.Find("Friends"), 0u);
    const unsigned int eve = model.Find("eve@mail.ru");
    ASSERT_NE(eve, 0u);
    EXPECT_EQ(model.items[eve].alias.ToUtf8(), "eve");
    EXPECT_EQ(model.Flag(eve, ZemValueName::AuthRequired), 1);
    EXPECT_EQ(list.FindByItem(eve)->serverId, 21u);
}

// The list holds an address in any case, and one whose addition waits for
// the server until the server refuses it; a removed contact it holds no more.
TEST_F(ZemBehaviour, TheListHoldsAnAddressInAnyCaseAndOneOnItsWay) {
    const auto held = [&](const char* address) { return list.Holds(U(address)); };
    EXPECT_TRUE(held("bob@mail.ru"));
    EXPECT_TRUE(held("BOB@Mail.RU"));
    EXPECT_TRUE(held("eve@mail.ru"));
    EXPECT_FALSE(held("carol@mail.ru"));
    EXPECT_FALSE(held("bob@mail.ru.example"));
    ASSERT_FALSE(list.AddContact(80, U("carol@mail.ru"), U("Carol"), model.Find("Friends"), U("please")).empty());
    EXPECT_TRUE(held("Carol@mail.ru"));
    Hand(ReadListAck, list, &CZemContactList::OnAddAck, MrimBodyWriter().UL(5).UL(0).Take(), 80);
    EXPECT_FALSE(held("carol@mail.ru"));
    list.RemoveContact(81, bob);
    EXPECT_FALSE(held("bob@mail.ru"));
}

// A stranger who wrote is kept outside groups; added to the list, that very
// contact joins the group the server filed it in, and no second one shows.
TEST_F(ZemBehaviour, AStrangerAddedToTheListJoinsItsGroup) {
    const unsigned int friends = model.Find("Friends");
    const unsigned int dave = model.AddContact(0, U("dave@mail.ru"), U("dave@mail.ru"));
    model.Take();
    ASSERT_FALSE(list.AddContact(90, U("dave@mail.ru"), U("Dave"), friends, U("please")).empty());
    Hand(ReadListAck, list, &CZemContactList::OnAddAck, MrimBodyWriter().UL(0).UL(33).Take(), 90);
    EXPECT_EQ(model.items[dave].parent, friends);
    EXPECT_EQ(model.items[dave].alias.ToUtf8(), "Dave");
    EXPECT_EQ(std::count_if(model.items.begin(), model.items.end(),
                            [](const auto& item) { return item.second.key.ToUtf8() == "dave@mail.ru"; }),
              1)
        << "no second contact";
    ASSERT_NE(list.FindByItem(dave), nullptr);
    EXPECT_EQ(list.FindByItem(dave)->serverId, 33u);
}

TEST_F(ZemBehaviour, AListWhoseGroupsTakeNoBytesIsRefusedAndTheOldOneKept) {
    const std::string list0 = MrimBodyWriter().UL(0).UL(0xFFFFFFFF).LPS("x").LPS("uussuus").Take();
    EXPECT_FALSE(LoadList(list, list0));
    EXPECT_EQ(list.Groups().size(), 2u);
    EXPECT_NE(list.FindByItem(bob), nullptr);
}

// At start-up the model shows the saved list; a list the server refuses at
// the first sign-on leaves it shown (and saved) as it is.
TEST(ZemSavedList, ARefusedFirstListLeavesTheSavedItemsAsTheyAre) {
    RecordingListModel saved;
    saved.AddContact(saved.CreateGroup(U("Friends")), U("bob@mail.ru"), U("Bob"));
    saved.Take();
    CZemContactList first{saved, [](const CYolString&) {}};
    EXPECT_EQ(first.Load(*ReadContactList(MrimBodyWriter().UL(1).Take())), 1u);
    first.Reconcile();
    EXPECT_TRUE(saved.Take().empty());
    EXPECT_EQ(saved.items.size(), 2u);
}

TEST_F(ZemBehaviour, RefusedChangesLeaveTheListAsItWasAndShowTheServersText) {
    list.RenameContact(50, bob, U("Robert"));
    Hand(ReadListAck, list, &CZemContactList::OnModifyAck, MrimBodyWriter().UL(3).Take(), 50);
    EXPECT_EQ(list.FindByItem(bob)->nick.ToUtf8(), "Bob");
    EXPECT_EQ(shown, (std::vector<std::string>{"Contact not exist"}));
    EXPECT_TRUE(model.Take().empty());
    list.RenameContact(51, bob, U("Robert"));
    Hand(ReadListAck, list, &CZemContactList::OnModifyAck, MrimBodyWriter().UL(0).Take(), 51);
    EXPECT_EQ(list.FindByItem(bob)->nick.ToUtf8(), "Robert");
    EXPECT_EQ(model.Take(), (std::vector<std::string>{"alias bob@mail.ru 'Robert'"}));
}

TEST_F(ZemBehaviour, GroupAdditionCarriesTheGroupCountAndTakesTheServersIndex) {
    const std::string request = list.AddGroup(60, U("New"));
    EXPECT_EQ(ToHex(request.substr(0, 4)), "02000002");
    Hand(ReadListAck, list, &CZemContactList::OnAddAck, MrimBodyWriter().UL(6).UL(0).Take(), 61);
    EXPECT_EQ(shown, (std::vector<std::string>{"Groups limit (max 20)"}));
    Hand(ReadListAck, list, &CZemContactList::OnAddAck, MrimBodyWriter().UL(0).UL(7).Take(), 60);
    EXPECT_EQ(list.Groups().back().index, 7u);
    EXPECT_TRUE(list.Groups().back().flags & 0x200);
}

// The server may tell a contact's status before it acknowledges the
// addition that lists it: the new contact shows with that status.
TEST_F(ZemBehaviour, AStatusToldBeforeTheAdditionIsAcknowledgedShowsOnTheNewContact) {
    list.AddContact(80, U("zoe@mail.ru"), U("Zoe"), model.Find("Friends"), U("Please"));
    Hand(ReadUserStatus, list, &CZemContactList::ApplyUserStatus,
         MrimBodyWriter().UL(1).LPS({}).LPS({}).LPS({}).LPS("zoe@mail.ru").UL(0x3FF).LPS({}).Take());
    EXPECT_TRUE(model.Take().empty());
    Hand(ReadListAck, list, &CZemContactList::OnAddAck, MrimBodyWriter().UL(0).UL(30).Take(), 80);
    EXPECT_EQ(model.Take(), (std::vector<std::string>{"contact+ zoe@mail.ru 'Zoe'", "shown zoe@mail.ru 2"}));
}

// A group holds the contacts it shows: those of its own number and, when it
// is the first, those whose number names no group. Its removal, once the
// server accepts it, takes them from the copy too; the groups after it keep
// their server numbers, so a later move names the right one, and a group
// added next counts only the groups left.
TEST_F(ZemBehaviour, AGroupsRemovalTakesWhatItShowsAndKeepsTheOtherGroupsNumbers) {
    LoadList(list, ListBody({"Friends", "Work", "Home"}, {{0, 0, "bob@mail.ru", "Bob", 0, 1},
                                                          {0, 1, "eve@mail.ru", "", 0, 0},
                                                          {0, 9, "stray@mail.ru", "Stray", 0, 0}}));
    list.Reconcile();
    const unsigned int friends = model.Find("Friends"), work = model.Find("Work"), home = model.Find("Home");
    const unsigned int eve = model.Find("eve@mail.ru");
    EXPECT_EQ(list.ContactsOfGroup(friends), (std::vector<unsigned int>{bob, model.Find("stray@mail.ru")}));
    EXPECT_EQ(list.ContactsOfGroup(work), (std::vector<unsigned int>{eve}));
    EXPECT_TRUE(list.ContactsOfGroup(home).empty());
    model.Take();

    list.RemoveGroup(70, work);
    Hand(ReadListAck, list, &CZemContactList::OnModifyAck, MrimBodyWriter().UL(0).Take(), 70);
    EXPECT_EQ(model.Take(), (std::vector<std::string>{"group- Work"}));
    EXPECT_EQ(list.FindGroupByItem(work), nullptr);
    EXPECT_EQ(list.FindByItem(eve), nullptr);
    EXPECT_EQ(list.ContactsOfGroup(friends).size(), 2u) << "eve is not taken for one of the first group's";
    const ZemGroup* kept = list.FindGroupByItem(home);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->index, 2u);
    EXPECT_EQ(kept->flags >> 24, 1u) << "second of the groups left";
    EXPECT_EQ(ToHex(list.MoveContact(71, bob, home).substr(4, 8)), "0000000002000000");
    EXPECT_EQ(ToHex(list.AddGroup(72, U("New")).substr(0, 4)), "02000002");
}

TEST(ZemStatuses, WireStatusesMapBothWays) {
    struct Case {
        uint32_t wire;
        const char16_t* uri;
        Protocols::Status status;
    } cases[] = {{0x80000004, u"status_chat", Protocols::Invisible}, {4, u"STATUS_DND", Protocols::DoNotDisturb},
                 {4, u"status_35", Protocols::Depression},           {3, u"", Protocols::Offline},
                 {4, u"status_unknown", Protocols::Online},          {2, u"", Protocols::Away}};
    for (const Case& c : cases)
        EXPECT_EQ(WireToStatus(c.wire, CYolString(c.uri)), c.status);
    CYolString a, b;
    EXPECT_EQ(StatusToWire(Protocols::InvisibleForAll, a), StatusToWire(Protocols::Invisible, b));
    EXPECT_EQ(a, b);
}

}  // namespace

namespace {

TEST_F(ZemBehaviour, TextsStillWaitingWhenTheSessionEndsAreReportedNotSentOnce) {
    MrimHeader header;
    auto status = [&](uint32_t sequence, uint32_t code) {
        header.sequence = sequence;
        body = MrimBodyWriter().UL(code).Take();
        Hand(ReadMessageStatus, messages, &MrimMessages::OnMessageStatus, MrimPacket{header, body});
    };
    for (unsigned int id : {7u, 8u, 9u}) {
        Protocols::MessageInfo text;
        text.contactId = bob;
        text.messageId = id;
        text.text = U("text " + std::to_string(id));
        ASSERT_TRUE(messages.SendText(text));
    }
    status(8, 0);
    status(9, 1);  // not delivered: still waiting
    EXPECT_EQ(model.Take(), (std::vector<std::string>{"ack " + std::to_string(bob) + " 8"}));

    messages.FailPending();
    EXPECT_EQ(model.Take(), (std::vector<std::string>{"notsent " + std::to_string(bob) + " 7 text 7",
                                                      "notsent " + std::to_string(bob) + " 9 text 9"}));

    // Late answers of the old session and a second end name nothing.
    status(7, 0);
    messages.FailPending();
    EXPECT_TRUE(model.Take().empty());
    EXPECT_EQ(messages.PendingCount(), 0u);
}

}  // namespace
