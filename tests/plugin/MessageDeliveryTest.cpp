// The one delivery of incoming messages every plug-in uses: who hears a
// message, when a stranger is heard, what a stranger leaves behind when the
// anti-spam check stops it, and which messages are nothing to show.

#include "PluginMessageDelivery.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>
#include <vector>

namespace {

using Protocols::MessageKind;

// The program's list as the delivery sees it, every call written down.
class DeliveryList final : public PluginMessageList {
public:
    bool Available() override { return available; }
    bool AcceptsStrangers() override { return acceptsStrangers; }
    unsigned int TemporaryContact(const CYolString& name, const CYolString& shown) override {
        const std::string login = name.ToUtf8();
        if (auto found = logins.find(login); found != logins.end())
            return found->second;
        const unsigned int id = nextId++;
        logins[login] = id;
        temporary[id] = true;
        if (!shown.IsEmpty())
            log.push_back("temporary " + std::to_string(id) + " '" + shown.ToUtf8() + "'");
        return id;
    }
    bool IsTemporary(unsigned int contact) override { return temporary.count(contact) && temporary[contact]; }
    void RemoveTemporary(unsigned int contact) override {
        temporary.erase(contact);
        for (auto it = logins.begin(); it != logins.end(); ++it)
            if (it->second == contact) {
                logins.erase(it);
                break;
            }
        log.push_back("remove " + std::to_string(contact));
    }
    bool PassesAntispam(unsigned int contact, const Protocols::MessageInfo& message) override {
        log.push_back("antispam " + std::to_string(contact) + " " + message.text.ToUtf8());
        return antispamPasses;
    }
    bool TakeHeldRequest(unsigned int contact, Protocols::MessageInfo& request) override {
        const auto found = released.find(contact);
        if (found == released.end())
            return false;
        request = found->second;
        released.erase(found);
        log.push_back("released " + std::to_string(contact));
        return true;
    }
    Protocols::Delivery ReceiveMessage(unsigned int contact, const Protocols::MessageInfo& message) override {
        received.push_back(message);
        log.push_back("message " + std::to_string(contact) + " " + message.text.ToUtf8());
        return delivery;
    }
    void ForgetRedelivery(unsigned int contact, const CYolString& redelivery) override {
        log.push_back("forget " + std::to_string(contact) + " " + redelivery.ToUtf8());
    }
    CYolString Key(unsigned int contact) override {
        for (const auto& [login, id] : logins)
            if (id == contact)
                return CYolString::FromUtf8(login);
        return {};
    }

    bool available = true;
    bool acceptsStrangers = true;
    bool antispamPasses = true;
    Protocols::Delivery delivery = Protocols::Delivery::Kept;
    // The requests the check releases, by temporary contact.
    std::map<unsigned int, Protocols::MessageInfo> released;
    unsigned int nextId = 100;
    std::map<std::string, unsigned int> logins;  // every login the list holds
    std::map<unsigned int, bool> temporary;
    std::vector<Protocols::MessageInfo> received;
    std::vector<std::string> log;
};

// The account's own table of contacts.
class DeliverySenders final : public PluginMessageSenders {
public:
    explicit DeliverySenders(DeliveryList& list) : list(list) {}
    unsigned int ContactOf(const CYolString& sender) override {
        auto found = contacts.find(sender.ToUtf8());
        return found != contacts.end() ? found->second : 0;
    }
    unsigned int AdmitStranger(const CYolString& sender) override {
        const unsigned int id = list.nextId++;
        list.logins[sender.ToUtf8()] = id;
        contacts[sender.ToUtf8()] = id;
        list.log.push_back("admit " + sender.ToUtf8() + " " + std::to_string(id));
        return id;
    }
    void KeepListedContact(const CYolString& login, unsigned int contact) override {
        contacts[login.ToUtf8()] = contact;
        list.log.push_back("keep " + login.ToUtf8() + " " + std::to_string(contact));
    }
    // Senders "name/place" are one stranger "name", shown as "Name".
    PluginStrangerListing ListingOf(const CYolString& sender) override {
        if (!byLogin)
            return PluginMessageSenders::ListingOf(sender);
        const std::string whole = sender.ToUtf8();
        std::string login = whole.substr(0, whole.find('/'));
        std::string shown = login;
        shown[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(shown[0])));
        return {CYolString::FromUtf8(login), CYolString::FromUtf8(shown)};
    }
    DeliveryList& list;
    std::map<std::string, unsigned int> contacts;
    bool byLogin = false;
};

class MessageDelivery : public ::testing::Test {
protected:
    unsigned int Deliver(const char* sender, const char* text, MessageKind kind = MessageKind::Text,
                         const char* extra = "") {
        return DeliverIncomingMessage(list, senders, admitted,
                                      {CYolString::FromUtf8(sender), kind, 7, CYolString::FromUtf8(text),
                                       CYolString::FromUtf8(extra), CYolTime(1000000u), CYolString()})
            .contact;
    }
    std::vector<std::string> TakeLog() { return std::exchange(list.log, {}); }

    DeliveryList list;
    DeliverySenders senders{list};
    PluginAdmittedStrangers admitted;
};

TEST_F(MessageDelivery, AListedSenderIsHeardAtOnceWithTheMessageAsGiven) {
    senders.contacts["alice"] = 5;
    list.logins["alice"] = 5;
    EXPECT_EQ(Deliver("alice", "hi", MessageKind::Notice, "more"), 5u);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"message 5 hi"}));
    const Protocols::MessageInfo& m = list.received.at(0);
    EXPECT_EQ(m.contactId, 5u);
    EXPECT_EQ(m.kind, MessageKind::Notice);
    EXPECT_EQ(m.flags, 7);
    EXPECT_EQ(m.extra.ToUtf8(), "more");
    CYolTime given(1000000u);
    CYolTime kept = m.time;
    EXPECT_EQ(kept.GetUnixTime(), given.GetUnixTime());
}

TEST_F(MessageDelivery, NothingToShowOrNoListDropsTheMessage) {
    senders.contacts["alice"] = 5;
    const struct {
        const char* name;
        const char* text;
        const char* extra;
        MessageKind kind;
        bool available;
        bool heard;
    } cases[] = {
        {"empty text", "", "", MessageKind::Text, true, false},
        {"empty offline text", "", "", MessageKind::Offline, true, false},
        {"extra alone", "", "desc", MessageKind::Notice, true, true},
        {"authorization without a reason", "", "", MessageKind::Authorization, true, true},
        {"no list", "hi", "", MessageKind::Text, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        list.available = c.available;
        list.received.clear();
        EXPECT_EQ(Deliver("alice", c.text, c.kind, c.extra) != 0, c.heard);
        EXPECT_EQ(list.received.size(), c.heard ? 1u : 0u);
    }
}

TEST_F(MessageDelivery, AStrangerIsHeardOnlyOnceTheListAndTheAntispamCheckLetItThrough) {
    list.acceptsStrangers = false;
    EXPECT_EQ(Deliver("mallory", "buy"), 0u);
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_TRUE(list.logins.empty());

    // Stopped: the temporary contact stays for the check's memory, the
    // account's table is as it was.
    list.acceptsStrangers = true;
    list.antispamPasses = false;
    EXPECT_EQ(Deliver("mallory", "buy"), 0u);
    EXPECT_EQ(Deliver("mallory", "buy now"), 0u);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"antispam 100 buy", "antispam 100 buy now"}));
    EXPECT_TRUE(list.IsTemporary(100));
    EXPECT_TRUE(senders.contacts.empty());

    // Let through: the temporary contact goes, the account admits the sender.
    list.antispamPasses = true;
    EXPECT_EQ(Deliver("mallory", "Plumo"), 101u);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"antispam 100 Plumo", "remove 100", "admit mallory 101",
                                                   "message 101 Plumo"}));
    EXPECT_EQ(Deliver("mallory", "again"), 101u);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"message 101 again"}));
}

// The check's reply may still be on its way to the temporary contact the
// stranger had when the next message lets the stranger through.
TEST_F(MessageDelivery, AStrangerLetThroughIsFoundByTheTemporaryContactItHad) {
    list.antispamPasses = false;
    Deliver("mallory", "buy");
    EXPECT_EQ(admitted.SenderOf(100).ToUtf8(), "");
    list.antispamPasses = true;
    Deliver("mallory", "Plumo");
    EXPECT_EQ(admitted.SenderOf(100).ToUtf8(), "mallory");
    EXPECT_EQ(admitted.SenderOf(101).ToUtf8(), "");
    EXPECT_EQ(admitted.SenderOf(0).ToUtf8(), "");

    // Only replies already queued can name it: the oldest is let go.
    for (size_t i = 0; i < PluginAdmittedStrangers::kKept; ++i)
        Deliver(("s" + std::to_string(i)).c_str(), "hi");
    EXPECT_EQ(admitted.SenderOf(100).ToUtf8(), "");
    EXPECT_EQ(admitted.SenderOf(102).ToUtf8(), "s0");
}

// The right answer itself is never shown: when the check held back the
// stranger's authorization request, the answer releases it and the stranger
// is let through with the request, as the account hears it from a contact.
TEST_F(MessageDelivery, AStrangersAnswerThatReleasesAHeldRequestDeliversTheRequest) {
    list.antispamPasses = false;
    EXPECT_EQ(Deliver("mallory", "", MessageKind::Authorization), 0u);
    EXPECT_EQ(Deliver("mallory", "Plum?"), 0u);
    Protocols::MessageInfo request;
    request.messageId = 9;
    request.kind = MessageKind::Authorization;
    request.text = CYolString::FromUtf8("let me add you");
    list.released[100] = request;
    EXPECT_EQ(Deliver("mallory", "Plumo"), 101u);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"antispam 100 ", "antispam 100 Plum?", "antispam 100 Plumo",
                                                   "released 100", "remove 100", "admit mallory 101",
                                                   "message 101 let me add you"}));
    const Protocols::MessageInfo& heard = list.received.at(0);
    EXPECT_EQ(heard.contactId, 101u);
    EXPECT_EQ(heard.messageId, 9u);
    EXPECT_EQ(heard.kind, MessageKind::Authorization);
    EXPECT_EQ(admitted.SenderOf(100).ToUtf8(), "mallory");
}

// A stranger writing from two places is one temporary contact, under the
// name the account gives it, while the account still hears the sender as
// written.
TEST_F(MessageDelivery, AStrangerIsListedAsTheAccountListsIt) {
    senders.byLogin = true;
    list.antispamPasses = false;
    EXPECT_EQ(Deliver("mallory/home", "buy"), 0u);
    EXPECT_EQ(Deliver("mallory/work", "buy now"), 0u);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"temporary 100 'Mallory'", "antispam 100 buy",
                                                   "antispam 100 buy now"}));
    list.antispamPasses = true;
    EXPECT_EQ(Deliver("mallory/work", "Plumo"), 101u);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"antispam 100 Plumo", "remove 100", "admit mallory/work 101",
                                                   "message 101 Plumo"}));
    EXPECT_EQ(admitted.SenderOf(100).ToUtf8(), "mallory/work");
}

// The program made a contact outside groups for someone the account does
// not know (a user found by a search): what that someone writes reaches the
// contact without the check, and the account keeps it, so that the chat's
// answers go to it and the next message finds it at once.
TEST_F(MessageDelivery, ASenderTheListHoldsButTheAccountDoesNotIsHeardWithoutTheCheckAndKept) {
    list.logins["bob"] = 42;
    EXPECT_EQ(Deliver("bob", "hello"), 42u);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"keep bob 42", "message 42 hello"}));
    EXPECT_EQ(Deliver("bob", "again"), 42u);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"message 42 again"}));
}

// Whom a message of the user goes to when the account's tables lack the
// contact.
TEST_F(MessageDelivery, AMessageToAContactTheAccountLacksGoesToTheLoginTheListKnowsItBy) {
    list.logins["carol"] = 7;   // a contact outside groups, made by the program
    list.logins["mallory"] = 8;  // a stranger the anti-spam check talks to
    list.temporary[8] = true;
    admitted.Remember(9, CYolString::FromUtf8("trent"));  // let through since
    const struct {
        unsigned int contact;
        const char* receiver;
        std::vector<std::string> log;
    } cases[] = {
        {7, "carol", {"keep carol 7"}},
        {8, "mallory", {}},
        {9, "trent", {}},
        {10, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.contact);
        EXPECT_EQ(OutgoingReceiver(list, senders, admitted, c.contact).ToUtf8(), c.receiver);
        EXPECT_EQ(TakeLog(), c.log);
    }
    EXPECT_EQ(senders.contacts, (std::map<std::string, unsigned int>{{"carol", 7}}));
}

TEST_F(MessageDelivery, AnAccountContactLeftTemporaryGoesThroughTheCheck) {
    senders.contacts["carol"] = 100;
    list.logins["carol"] = 100;
    list.temporary[100] = true;
    list.antispamPasses = false;
    EXPECT_EQ(Deliver("carol", "x"), 0u);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"antispam 100 x"}));
}

}  // namespace
