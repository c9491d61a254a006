// The user search against a real server (Prosody) whose user directory is a
// scripted component: the account's searches by e-mail and by name arrive
// as data forms with the criteria filled in, and the users found, whether
// the directory answers with a data form or in the plain form, reach the
// contact list as temporary contacts and the search dialog as results,
// ended by the end marker; without the directory the dialog says why.
//
// Someone the roster does not hold (erin, a slixmpp client, online and
// answering every message), found by her JID and written to from the
// result's menu, reads every message, and her answers reach the contact
// outside groups that the dialog made of her, as what she writes first
// does; a message to it goes just the same.

#include "LiveXmppAccount.h"
#include "ProsodyFixture.h"
#include "ProsodyWithBob.h"
#include "XmppPanesSupport.h"

#include "CYolWMUI_FindUserDlg.h"
#include "FindUserHostSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace XmppPeers;


const DirectoryComponent::User kDirectory[] = {
    {"ivan@localhost", "Ваня", "Иван", "Петров", "ivan@example.org", "Россия"},
    {"petr@localhost", "Петя", "Пётр", "Петров", "petr@example.org", "Россия"},
    {"anna@localhost", "Аня", "Анна", "Смирнова", "anna@example.org", "Беларусь"},
};

// What is typed into the page's fields, by control.
using Typed = std::vector<std::pair<int, std::string>>;

struct SearchCase {
    const char* name;
    int page;
    Typed criteria;
    bool plainReplies;
    const char* sent;                    // the criteria as the directory read them
    std::vector<std::string> found;      // "login nick first last email", in the directory's order
};
void PrintTo(const SearchCase& c, std::ostream* out) { *out << c.name; }

Typed ByEmail(const char* email) { return {{1109, email}}; }
Typed ByName(const char* nick, const char* first, const char* last, const char* country) {
    return {{1112, nick}, {1114, first}, {1116, last}, {1117, country}};
}

class ProsodySearch : public testing::TestWithParam<SearchCase> {
protected:
    void SetUp() override {
        if (!RigAvailable())
            YOL_SKIP_MISSING_PEER("prosody, openssl or /usr/bin/python3 is missing");
        windows.Start();
        started = true;
        rig = std::make_unique<ProsodyRig>(ProsodyRig::Options{{{"alice", kAlicePassword}}, {}});
        ASSERT_TRUE(rig->Ready()) << rig->Failure();
        directory = std::make_unique<DirectoryComponent>(*rig);
        ASSERT_TRUE(directory->Ready()) << directory->Log();
        for (const DirectoryComponent::User& user : kDirectory)
            ASSERT_TRUE(directory->Add(user)) << directory->Log();
        account = std::make_unique<LiveXmppAccount>();
        account->Setup(rig->Jid("alice"), kAlicePassword, rig->PlainPort(), false);
        account->SetStatus(Protocols::Online);
        ASSERT_TRUE(account->WaitForStatus(Protocols::Online)) << "status " << account->GetStatus();
    }

    void TearDown() override {
        directory.reset();
        account.reset();
        rig.reset();
        if (started)
            windows.Stop();
    }

    // The find-user dialog: the criteria typed into `page`, the search
    // started from it; the results up to the end marker, false when it
    // never came. What the dialog said at the end goes to `said`; `then`
    // acts on the results before the dialog closes.
    bool Search(int page, const Typed& criteria, std::vector<Protocols::UserInfo>& results,
                std::vector<std::string>* said = nullptr,
                const std::function<void(UI::CYolWMUI_FindUserDlg&)>& then = {}) {
        using UI::CYolWMUI_FindUserDlg;
        dialogs_test::DetailsHost host;
        bool ended = false;
        account->manager.TakeEvents();
        dialogs_test::Scripted<CYolWMUI_FindUserDlg> dialog(&account->services, host, LiveXmppAccount::kAccountId);
        dialog.script = [&](auto& d) {
            d.SelectTab(d.TabIdAt(page));
            for (const auto& [control, text] : criteria)
                XmppPanesTest::SetText(XmppPanesTest::Page(d, page), control, text);
            windows.SoftKey(d, UI::CYolWMUI_BigDlg::ELeft);
            // What the application does with the account's results.
            ended = account->Eventually([&] {
                for (const XmppTest::AccountEventRecord& record : account->manager.TakeEvents()) {
                    if (record.event != Protocols::AccountEvent::SearchResult)
                        continue;
                    CYolWMUI_FindUserDlg::OnSearchResult(record.hasSecond ? &record.user : nullptr);
                    if (!record.hasSecond || record.user.contactId == 0)
                        return true;
                    results.push_back(record.user);
                }
                return false;
            });
            if (then)
                then(d);
            windows.SoftKey(d, UI::CYolWMUI_BigDlg::ERight);
        };
        CYolWMUI_FindUserDlg::Run(windows.Parent(), dialog);
        if (said != nullptr)
            *said = host.said;
        return ended;
    }

    dialogs_test::DialogWindows windows;
    bool started = false;
    std::unique_ptr<ProsodyRig> rig;
    std::unique_ptr<DirectoryComponent> directory;
    std::unique_ptr<LiveXmppAccount> account;
};

TEST_P(ProsodySearch, UsersFoundReachTheDialogAndTheContactList) {
    const SearchCase& c = GetParam();
    ASSERT_TRUE(directory->PlainReplies(c.plainReplies));
    std::vector<Protocols::UserInfo> results;
    std::vector<std::string> said;
    ASSERT_TRUE(Search(c.page, c.criteria, results, &said)) << directory->Log();
    EXPECT_EQ(said, c.found.empty() ? std::vector<std::string>{"information Nothing found"}
                                    : std::vector<std::string>{});

    const auto search = directory->NextSearch();
    ASSERT_TRUE(search) << directory->Log();
    EXPECT_EQ((*search)[0].substr(0, (*search)[0].find('/')), rig->Jid("alice"));
    EXPECT_EQ((*search)[1], "form");
    EXPECT_EQ((*search)[2], c.sent);

    std::vector<std::string> found;
    for (const Protocols::UserInfo& user : results) {
        found.push_back(user.login.ToUtf8() + " " + user.nick.ToUtf8() + " " + user.firstName.ToUtf8() + " " +
                        user.lastName.ToUtf8() + " " + user.email.ToUtf8());
        // The dialog shows each user through the contact list's own item.
        ASSERT_NE(user.contactId, 0u);
        account->DrainList();
        EXPECT_TRUE(account->contactList->IsTempContact(user.contactId));
        EXPECT_EQ(account->ItemString(user.contactId, "SrvLogName"), user.login);
        EXPECT_EQ(account->ItemString(user.contactId, "CL Alias"), user.nick);
    }
    EXPECT_EQ(found, c.found);
}

INSTANTIATE_TEST_SUITE_P(
    ProsodyDirectory, ProsodySearch,
    testing::Values(
        SearchCase{"ByEmailForm", SearchByEmail, ByEmail("ivan@example.org"), false, "email=ivan@example.org",
                   {"ivan@localhost Ваня Иван Петров ivan@example.org"}},
        SearchCase{"ByNameForm", SearchGlobal, ByName("", "", "петров", "Россия"), false, "ctry=Россия,last=петров",
                   {"ivan@localhost Ваня Иван Петров ivan@example.org",
                    "petr@localhost Петя Пётр Петров petr@example.org"}},
        SearchCase{"ByNamePlain", SearchGlobal, ByName("Аня", "Анна", "", ""), true, "first=Анна,nick=Аня",
                   {"anna@localhost Аня Анна Смирнова anna@example.org"}},
        SearchCase{"ByEmailPlain", SearchByEmail, ByEmail("petr@example.org"), true, "email=petr@example.org",
                   {"petr@localhost Петя Пётр Петров petr@example.org"}},
        SearchCase{"NobodyFound", SearchByEmail, ByEmail("nobody@example.org"), false, "email=nobody@example.org",
                   {}}),
    [](const testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.name); });

// Without its user directory the server refuses the searches that need
// one, and the dialog says so, as it says that what was typed for an
// address is none, or one the server would not look up.
class ProsodySearchWithoutDirectory : public ProsodySearch {};

TEST_F(ProsodySearchWithoutDirectory, SaysWhyNothingCameBack) {
    directory.reset();
    const struct {
        int page;
        Typed criteria;
        const char* said;
    } cases[] = {
        {SearchByEmail, ByEmail("ivan@example.org"), "warning This server has no user directory to search"},
        {SearchGlobal, ByName("Ваня", "", "", ""), "warning This server has no user directory to search"},
        {SearchByJid, {{1107, "erin"}},
         "warning Enter the whole address, such as bob@example.org: a name, \"@\" and a server, without blanks"},
        // The rig's server talks to no other server, and says so.
        {SearchByJid, {{1107, "zed@nowhere.test"}},
         "warning The server would not look this address up: Communication with remote domains is not enabled"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        std::vector<Protocols::UserInfo> results;
        std::vector<std::string> said;
        ASSERT_TRUE(Search(c.page, c.criteria, results, &said));
        EXPECT_TRUE(results.empty());
        EXPECT_EQ(said, std::vector<std::string>{c.said});
    }
}

// A user without a vCard, and one the server does not have, are answered
// alike (the server keeps its users to itself): the address is the one
// result, its fields empty, to be written to or added.
TEST_F(ProsodySearchWithoutDirectory, AnAddressWithoutAVCardIsTheOneResult) {
    ASSERT_TRUE(rig->Register("erin", "erin-pw")) << rig->Failure();
    for (const std::string& jid : {rig->Jid("erin"), rig->Jid("nobody")}) {
        SCOPED_TRACE(jid);
        std::vector<Protocols::UserInfo> results;
        std::vector<std::string> said;
        ASSERT_TRUE(Search(SearchByJid, {{1107, jid}}, results, &said));
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].login.ToUtf8(), jid);
        EXPECT_EQ(results[0].nick.ToUtf8(), "");
        EXPECT_TRUE(account->contactList->IsTempContact(results[0].contactId));
        EXPECT_TRUE(said.empty()) << said[0];
    }
}

class ProsodyStrangerChat : public ProsodySearch {
protected:
    void SetUp() override {
        ProsodySearch::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(rig->Register("erin", "erin-pw")) << rig->Failure();
        erin = std::make_unique<XmppPeer>(*rig, "erin", "erin-pw");
        ASSERT_TRUE(erin->Ready()) << erin->Log();
        // Her vCard is what the search by JID finds.
        ASSERT_TRUE(erin->Do({"setvcard", "Erin Example", "Erin"})) << erin->Log();
        ASSERT_TRUE(erin->Do({"autoanswer", "on"})) << erin->Log();
    }
    void TearDown() override {
        erin.reset();
        ProsodySearch::TearDown();
    }
    // Found by her JID, "Send message" from the result: the chat's contact.
    unsigned int ChatFromTheResult() {
        std::vector<Protocols::UserInfo> results;
        unsigned int chat = 0;
        EXPECT_TRUE(Search(SearchByJid, {{1107, rig->Jid("erin")}}, results, nullptr,
                           [&](auto& d) { chat = dialogs_test::SendMessageFromTheOnlyResult(d); }));
        account->DrainList();
        EXPECT_FALSE(account->contactList->IsTempContact(chat));
        EXPECT_EQ(account->contactList->GetParentId(chat), 0u) << "outside groups";
        return chat;
    }
    // What erin read next from alice; "" when nothing came.
    std::string ErinRead() {
        const std::optional<PeerLine> line = erin->WaitForKind("MESSAGE", rig->Jid("alice"));
        return line && line->size() > 4 ? (*line)[4] : std::string();
    }

    std::unique_ptr<XmppPeer> erin;
};

TEST_F(ProsodyStrangerChat, AUserFoundIsWrittenToAndAnswersIntoTheSameChat) {
    const unsigned int chat = ChatFromTheResult();
    ASSERT_NE(chat, 0u) << "erin was not found";
    const std::string id = std::to_string(chat);
    for (const char* text : {"hello erin", "are you there?"}) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(dialogs_test::SendAsTheChat(*account->contactList, chat, text, 40));
        EXPECT_EQ(ErinRead(), text) << erin->Log();
        EXPECT_EQ(account->log.WaitFor("message "), "message " + id + " 0 You wrote: " + text);
    }
    EXPECT_EQ(account->log.WaitFor("notsent", 0), "");
    EXPECT_EQ(account->ContactOf(rig->Jid("erin")), chat) << "no second contact of hers";
}

TEST_F(ProsodyStrangerChat, WhatSheWritesFirstReachesTheSameContactWhichIsAnswered) {
    const unsigned int chat = ChatFromTheResult();
    ASSERT_NE(chat, 0u) << "erin was not found";
    ASSERT_TRUE(erin->Do({"autoanswer", "off"}));
    ASSERT_TRUE(erin->Do({"message", rig->Jid("alice"), "hi alice, erin here"}));
    EXPECT_EQ(account->log.WaitFor("message "), "message " + std::to_string(chat) + " 0 hi alice, erin here");
    ASSERT_TRUE(dialogs_test::SendAsTheChat(*account->contactList, chat, "hi erin", 41));
    EXPECT_EQ(ErinRead(), "hi erin") << erin->Log();
    EXPECT_EQ(account->log.WaitFor("notsent", 0), "");
}

// Added under the name the user typed, she is listed by that name in the
// group chosen; with a chat open (as "Send message" from the result leaves
// it), the chat's contact is the one added, and stays.
class ProsodyStrangerAdded : public ProsodyStrangerChat {
protected:
    void AddErinAsTyped(unsigned int chat) {
        account->Command(Protocols::AccountCommand::AddGroup, LiveXmppAccount::Arg(std::string("Friends")));
        unsigned int group = 0;
        ASSERT_TRUE(account->Eventually([&] { return (group = account->GroupNamed("Friends")) != 0; }));
        account->Command(Protocols::AccountCommand::AddContact,
                         new Services::CEventArg_Data<Protocols::StringPair>(
                             Protocols::StringPair(CYolString::FromUtf8(rig->Jid("erin")), CYolString(u"erin"))),
                         LiveXmppAccount::Arg(group));
        const std::string listed = "Friends/" + rig->Jid("erin") + " 'erin'";
        std::vector<std::string> contacts;
        EXPECT_TRUE(account->Eventually([&] {
            contacts = account->Contacts();
            return contacts.size() == 1 && contacts[0].rfind(listed, 0) == 0;
        })) << testing::PrintToString(contacts);
        if (chat != 0) {
            EXPECT_EQ(account->ContactOf(rig->Jid("erin")), chat) << "the chat's contact is the one listed";
        }
    }
};

TEST_F(ProsodyStrangerAdded, FromTheResult) {
    std::vector<Protocols::UserInfo> results;
    ASSERT_TRUE(Search(SearchByJid, {{1107, rig->Jid("erin")}}, results));
    ASSERT_EQ(results.size(), 1u);
    AddErinAsTyped(0);
}

TEST_F(ProsodyStrangerAdded, WhileChattingWithHer) {
    const unsigned int chat = ChatFromTheResult();
    ASSERT_NE(chat, 0u) << "erin was not found";
    AddErinAsTyped(chat);
}

// Once written to, she is a contact the account itself knows by her JID.
TEST_F(ProsodyStrangerAdded, AfterWritingToHer) {
    const unsigned int chat = ChatFromTheResult();
    ASSERT_NE(chat, 0u) << "erin was not found";
    ASSERT_TRUE(dialogs_test::SendAsTheChat(*account->contactList, chat, "hello erin", 40));
    EXPECT_EQ(ErinRead(), "hello erin") << erin->Log();
    AddErinAsTyped(chat);
}

}  // namespace
