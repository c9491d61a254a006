// A real account over real sockets against the scripted OSCAR server's
// meta service: a stored message delivered and deleted, a contact's
// details in a series of replies, searches by number, by e-mail and in
// the white pages with their hits as search results, and the own details
// saved and read back.

#include "LiveRuvAccount.h"
#include "MissingPeer.h"
#include "PeerProcess.h"
#include "ProsodyFixture.h"
#include "RuvDetailKeys.h"
#include "RuvTestSupport.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace RuvPeers;
using XmppPeers::HaveProgram;
using XmppPeers::kPython;
using XmppTest::AccountEventRecord;

// Fixture that signs account 100200 on to the scripted server's meta scenario before each test and
// signs it off after, checking the server's report at each step.
class OscarScriptedMeta : public ::testing::Test {
protected:
    void SetUp() override {
        // Without the interpreter the test is skipped, and no server is started.
        if (!HaveProgram(kPython))
            YOL_SKIP_MISSING_PEER("/usr/bin/python3 is missing");
        server = std::make_unique<PeerProcess>(
            std::vector<std::string>{kPython, std::string(YOL_PEERS_DIR) + "/oscar_server.py", "meta", "--user",
                                     "100200", "--password", "secret"},
            log.PathOf("server.log"), true, true);
        // The server's first line names its port; the test fails after ten seconds without it.
        std::optional<std::string> port = server->NextLine(10000);
        ASSERT_TRUE(port && port->rfind("PORT ", 0) == 0) << Log();
        // substr(5) skips "PORT ", so "PORT 5190" gives 5190; the prefix is asserted first, so
        // stoul only sees the number part.
        account.Setup("100200", "secret", static_cast<unsigned int>(std::stoul(port->substr(5))));
        account.SetStatus(Protocols::Online);
        ASSERT_EQ(Report(), "SIGNED ON") << Log();
        ASSERT_TRUE(account.WaitForStatus(Protocols::Online)) << Log();
    }
    void TearDown() override {
        // When SetUp skipped before starting the server, there is no session to end.
        if (!server)
            return;
        account.SetStatus(Protocols::Offline);
        // The server writes "DONE" once it sees the sign-off.
        EXPECT_EQ(Report(), "DONE") << Log();
    }

    // A missing line reads as "(nothing)", so a failed expectation shows a silent server rather
    // than an empty string.
    std::string Report(int timeoutMs = 30000) { return server->NextLine(timeoutMs).value_or("(nothing)"); }
    std::string Log() { return ReadText(log.PathOf("server.log")); }

    // Waits for an account event that `match` accepts; the events passed on
    // the way are kept for later waits.
    std::optional<AccountEventRecord> WaitForEvent(const std::function<bool(const AccountEventRecord&)>& match) {
        // Stays empty when Eventually stops without a match.
        std::optional<AccountEventRecord> found;
        account.Eventually([&] {
            // Every event taken from the manager goes to `seen` first, so one this wait does not
            // want is still there for the next wait.
            for (auto& e : account.manager.TakeEvents())
                seen.push_back(std::move(e));
            for (auto it = seen.begin(); it != seen.end(); ++it) {
                if (match(*it)) {
                    found = *it;
                    // Erasing invalidates `it`, which is safe only because the lambda returns at
                    // once.
                    seen.erase(it);
                    return true;
                }
            }
            return false;
        });
        return found;
    }
    // The logins of one search's results, up to its end; "failed WHY" last
    // when it ended as failed, "(no end)" when the end did not come.
    std::vector<std::string> SearchResults() {
        std::vector<std::string> logins;
        while (std::optional<AccountEventRecord> e =
                   WaitForEvent([](const AccountEventRecord& r) { return r.event == Protocols::AccountEvent::SearchResult; })) {
            // An end without a user closes the search normally.
            if (!e->hasSecond)
                return logins;
            // A user with contact id 0 marks a failed search, with the reason in its failure text.
            if (e->user.contactId == 0) {
                logins.push_back("failed " + e->user.failure.ToUtf8());
                return logins;
            }
            // Each hit reads as "login nick", e.g. "100400 Alice".
            logins.push_back(e->user.login.ToUtf8() + " " + e->user.nick.ToUtf8());
            hits.push_back(e->user);
        }
        // WaitForEvent gave up before the end event came.
        logins.push_back("(no end)");
        return logins;
    }
    // The request is posted before the command, and the page is passed as the command's argument.
    // In these tests page 0 goes with a number search, 1 with e-mail, and 2 and 3 with the white
    // pages.
    void Search(int page, const TSearchRequest& request) {
        account.account->PostSearchRequest(request);
        account.Command(Protocols::AccountCommand::StartSearch, LiveRuvAccount::Arg(static_cast<unsigned int>(page)));
    }
    CYolString OwnString(const char16_t* key) {
        CYolString value;
        account.manager.GetAccountString(LiveRuvAccount::kAccountId, CYolString(key), value, false);
        return value;
    }

    TempFolder log;
    std::unique_ptr<PeerProcess> server;
    LiveRuvAccount account;
    // Events taken from the manager but not yet matched by any wait.
    std::vector<AccountEventRecord> seen;
    // Every search result so far.
    std::vector<Protocols::UserInfo> hits;
};

TEST_F(OscarScriptedMeta, AStoredMessageIsDeliveredAndThenDeleted) {
    // After sign-on the server delivers its stored message, deletes it and reports both, before
    // anything else a test does.
    EXPECT_EQ(Report(), "STORED DELETED") << Log();
    const std::string line = account.log.WaitFor("message ");
    EXPECT_NE(line.find(" 1 Offline message ("), std::string::npos) << line;
    EXPECT_NE(line.find(")\r\nПока тебя не было"), std::string::npos) << line;
}

TEST_F(OscarScriptedMeta, AContactsDetailsComeInOneSeriesAndNameIt) {
    EXPECT_EQ(Report(), "STORED DELETED") << Log();
    // Zero would mean the server's contact list did not hold 100300.
    const unsigned int bob = account.ContactOf("100300");
    ASSERT_NE(bob, 0u);
    account.Command(Protocols::AccountCommand::RequestContactInfo, LiveRuvAccount::Arg(bob));
    EXPECT_EQ(Report(), "INFO 100300") << Log();
    const std::optional<AccountEventRecord> ready = WaitForEvent(
        [](const AccountEventRecord& r) { return r.event == Protocols::AccountEvent::ContactDetailsReady; });
    ASSERT_TRUE(ready) << Log();
    // Contact details carry a second value; the own details at the end of the file do not.
    EXPECT_TRUE(ready->hasSecond);
    EXPECT_EQ(account.ItemString(bob, "Ruv: nick name").ToUtf8(), "Боб");
    EXPECT_EQ(account.ItemString(bob, "Ruv: e-mail").ToUtf8(), "bob@example.org");
    EXPECT_EQ(account.ItemString(bob, "Ruv: work company").ToUtf8(), "Рога и копыта");
    // The zip sent again after the web page wins.
    EXPECT_EQ(account.ItemString(bob, "Ruv: work zip").ToUtf8(), "170001");
    EXPECT_EQ(account.ItemString(bob, "Ruv: about").ToUtf8(), "Привет всем");
    EXPECT_EQ(account.ItemString(bob, "Ruv: interest keys2").ToUtf8(), "go");
    short year = 0;
    // The birth year is kept as a word, unlike the byte-sized day and gender read through Flag.
    ASSERT_TRUE(account.contactList->GetItemWord(bob, CYolString(RuvDetailKey::BirthYear), &year));
    EXPECT_EQ(year, 1994);
    EXPECT_EQ(account.Flag(bob, "Ruv: birth day"), 31);
    EXPECT_EQ(account.Flag(bob, "Ruv: gender"), 2);
    // Shown under its login until now: the server's item takes the nick.
    ASSERT_TRUE(account.Eventually([&] { return account.ItemString(bob, "CL Alias").ToUtf8() == "Боб"; }));
}

TEST_F(OscarScriptedMeta, SearchesByNumberAndEmailEndWithTheirHits) {
    EXPECT_EQ(Report(), "STORED DELETED") << Log();
    TSearchRequest request;
    request.number = 100400;
    Search(0, request);
    // The server reports the kind of search and its number of hits.
    EXPECT_EQ(Report(), "SEARCH number 1") << Log();
    EXPECT_EQ(SearchResults(), (std::vector<std::string>{"100400 Alice"}));

    request.number = 100999;
    Search(0, request);
    EXPECT_EQ(Report(), "SEARCH number 0") << Log();
    // A search without hits ends with no results at all.
    EXPECT_EQ(SearchResults(), (std::vector<std::string>{}));

    request.email = CYolString(u"bob@example.org");
    // The number 100999 is still set in the request, but page 1 makes this an e-mail search.
    Search(1, request);
    EXPECT_EQ(Report(), "SEARCH email 1") << Log();
    EXPECT_EQ(SearchResults(), (std::vector<std::string>{"100300 Боб"}));

    // The service's error ends the search, saying so.
    request.email = CYolString(u"error@example.org");
    Search(1, request);
    EXPECT_EQ(Report(), "SEARCH email error") << Log();
    EXPECT_EQ(SearchResults(), (std::vector<std::string>{"failed The server refused the search"}));
}

TEST_F(OscarScriptedMeta, WhitePagesHitsArriveOneByOneUntilTheLast) {
    EXPECT_EQ(Report(), "STORED DELETED") << Log();
    TSearchRequest request;
    request.city = CYolString(u"Москва");
    request.gender = 2;
    Search(2, request);
    EXPECT_EQ(Report(), "SEARCH white 2") << Log();
    EXPECT_EQ(SearchResults(), (std::vector<std::string>{"100300 Боб", "100500 Bobby"}));
    // A hit outside the list is a temporary contact named after its nick.
    ASSERT_EQ(hits.size(), 2u);
    // The second hit, 100500, is the one the list does not hold.
    const unsigned int bobby = hits[1].contactId;
    ASSERT_NE(bobby, 0u);
    EXPECT_EQ(account.ItemString(bobby, "SrvLogName").ToUtf8(), "100500");
    EXPECT_EQ(account.ItemString(bobby, "CL Alias").ToUtf8(), "Bobby");

    // Online only, and an age range, narrow it to one.
    request.onlineOnly = true;
    request.ageFrom = 30;
    request.ageTo = 39;
    // The same city and gender with the narrowing fields added, sent from page 3.
    Search(3, request);
    EXPECT_EQ(Report(), "SEARCH white 1") << Log();
    EXPECT_EQ(SearchResults(), (std::vector<std::string>{"100300 Боб"}));
}

// Builds a one-TLV collection whose value is a two-byte length followed by the text and its
// terminating zero. For "Newnick" that is bytes 08 00, the seven letters and 00: ten bytes under
// type 0x0154.
CTLVCol TextChange(uint16_t type, const std::string& text) {
    // The length counts the terminating zero. It is written as a low byte and a zero high byte.
    std::string value{static_cast<char>(text.size() + 1), 0};
    value += text + '\0';
    CTLVCol out;
    out.Add(CTLV(type, static_cast<unsigned short>(value.size()), reinterpret_cast<const unsigned char*>(value.data())));
    return out;
}

TEST_F(OscarScriptedMeta, OwnDetailsSavedAreReadBack) {
    EXPECT_EQ(Report(), "STORED DELETED") << Log();
    CTLVCol changes = TextChange(0x0154, "Newnick");
    CTLVCol about = TextChange(0x0258, "\xcf\xf0\xe8");  // "При" in the network's code page
    // Only the TLV is taken from the second collection, so all three changes go out in one save.
    changes.Add(about[0]);
    // Three little-endian words: 0x07cf is 1999, then 3, then 15. These are the year and day
    // checked below.
    const std::string birthday = RuvTest::Bytes("cf07 0300 0f00");
    changes.Add(CTLV(0x023A, 6, reinterpret_cast<const unsigned char*>(birthday.data())));
    account.account->PostOwnDetailsSave(changes);
    // The server lists the saved TLV types in the order they were sent.
    EXPECT_EQ(Report(), "SAVED 0154 0258 023a") << Log();
    // The birthday is kept at once, without waiting for the server.
    unsigned short year = 0;
    EXPECT_TRUE(account.manager.GetAccountWord(LiveRuvAccount::kAccountId, CYolString(RuvDetailKey::BirthYear), year));
    EXPECT_EQ(year, 1999);

    // Reading the details back from the server shows what it stored, not only the local copy.
    account.account->PostOwnDetailsRequest();
    EXPECT_EQ(Report(), "INFO 100200") << Log();
    const std::optional<AccountEventRecord> ready = WaitForEvent(
        [](const AccountEventRecord& r) { return r.event == Protocols::AccountEvent::OwnDetailsReady; });
    ASSERT_TRUE(ready) << Log();
    // Own details carry no second value.
    EXPECT_FALSE(ready->hasSecond);
    EXPECT_EQ(OwnString(RuvDetailKey::NickName).ToUtf8(), "Newnick");
    // The single-byte code-page text sent above comes back as UTF-8 "При".
    EXPECT_EQ(OwnString(RuvDetailKey::About).ToUtf8(), "При");
    unsigned char day = 0;
    EXPECT_TRUE(account.manager.GetAccountByte(LiveRuvAccount::kAccountId, CYolString(RuvDetailKey::BirthDay), day));
    EXPECT_EQ(day, 15);
}

}  // namespace
