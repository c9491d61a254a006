#pragma once
// What the stanza-level suites of the XMPP features share: a stanza parsed
// from text, and a recording fake of the contact list's port. The fake
// keeps the account's groups and contacts as plain rows, the other values
// as text, and logs every change the user would see as one readable line.

#include "AntispamCheck.h"
#include "TestSupport.h"
#include "CYolString.h"
#include "JabberContacts.h"
#include "XmlNode.h"
#include "XmlStreamParser.h"
#include "XmppContactListPorts.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace XmppFeatureTest {

using ::U;

// The one top-level element of `text`, as the stream parser hands it over.
inline XmlNode Stanza(std::string_view text) {
    XmlNode out;
    XmlStreamParser parser;
    parser.SetCallback(
        2, XmlStreamParser::End, [](XmlNode* element, void* target) { *static_cast<XmlNode*>(target) = std::move(*element); },
        &out);
    const std::string stream = "<stream:stream xmlns='jabber:client'>" + std::string(text);
    parser.Feed(stream);
    EXPECT_FALSE(out.Name().empty()) << text;
    return out;
}

// A value an item keeps besides its login, name and subscription, keyed
// "item key" (item 0: the own values); numbers as decimal text.
inline std::string Key(unsigned int item, const char16_t* key) {
    return std::to_string(item) + " " + CYolString(key).ToUtf8();
}

class RecordingContactList final : public XmppListModel {
public:
    struct Item {
        unsigned int parent = 0;
        bool group = false;
        CYolString login;
        CYolString alias;
        uint8_t subscription = 0;
        bool hasSubscription = false;
        unsigned int shownStatus = 0;
        bool shown = true;  // false from AddContact until ShowContact
    };
    struct Temporary {
        CYolString login;
        CYolString alias;
    };

    // Setting up what the list already holds; nothing is logged.
    unsigned int HoldGroup(const char* name) {
        const unsigned int id = next++;
        items[id] = Item{0, true, U(name), U(name)};
        return id;
    }
    unsigned int HoldContact(unsigned int group, const char* jid, uint8_t subscription = 3) {
        const unsigned int id = next++;
        items[id] = Item{group, false, U(jid), U(jid), subscription, true};
        return id;
    }
    unsigned int ContactOf(const char* jid) const { return ContactOf(U(jid)); }
    unsigned int ContactOf(const CYolString& jid) const {
        for (const auto& [id, item] : items)
            if (!item.group && item.login == jid)
                return id;
        return 0;
    }
    std::vector<std::string> TakeLog() { return std::exchange(log, {}); }

    bool ReadAccountItems(std::vector<XmppListedItem>& out) override {
        for (const auto& [id, item] : items)
            out.push_back(item.group ? XmppListedItem{id, 0, item.login} : XmppListedItem{item.parent, id, item.login});
        return true;
    }
    void BeginUpdate() override { ++updates; }
    void EndUpdate() override { --updates; }

    unsigned int CreateGroup(const CYolString& name) override {
        const unsigned int id = next++;
        items[id] = Item{0, true, name, name};
        Log("create group " + name.ToUtf8());
        return id;
    }
    void RenameGroup(unsigned int group, const CYolString& name) override {
        Log("rename group " + Name(group) + " to " + name.ToUtf8());
        items[group].login = items[group].alias = name;
    }
    void RemoveGroup(unsigned int group) override {
        Log("remove group " + Name(group));
        items.erase(group);
    }
    unsigned int FindGroup(const CYolString& name) override {
        for (const auto& [id, item] : items)
            if (item.group && item.login == name)
                return id;
        return 0;
    }

    // A new contact is written down once it is shown, with the
    // subscription stored on it by then.
    unsigned int AddContact(unsigned int group, const CYolString& jid, const CYolString& name) override {
        const unsigned int id = next++;
        items[id] = Item{group, false, jid, name};
        items[id].shown = false;
        return id;
    }
    void ShowContact(unsigned int contact, const Protocols::ContactStatusInfo& status) override {
        Item& item = items[contact];
        item.shownStatus = status.status;
        item.shown = true;
        Log("add " + item.login.ToUtf8() + " '" + item.alias.ToUtf8() + "' to " + Name(item.parent) + " sub " +
            (item.hasSubscription ? std::to_string(item.subscription) : "-"));
    }
    void RemoveContact(unsigned int contact) override {
        Log("remove " + Name(contact));
        items.erase(contact);
    }
    void MoveContact(unsigned int contact, unsigned int group) override {
        items[contact].parent = group;
        Log("move " + Name(contact) + " to " + Name(group));
    }
    unsigned int ParentOf(unsigned int item) override {
        auto found = items.find(item);
        return found != items.end() ? found->second.parent : 0;
    }
    CYolString Key(unsigned int item) override {
        if (auto found = items.find(item); found != items.end())
            return found->second.login;
        if (auto found = temporaries.find(item); found != temporaries.end())
            return found->second.login;
        return {};
    }
    CYolString Alias(unsigned int contact) override { return items[contact].alias; }
    void SetAlias(unsigned int contact, const CYolString& alias) override {
        SetValue(contact, XmppValueName::Alias, alias);
        Log("changed " + Name(contact));
    }

    unsigned char Flag(unsigned int item, const char16_t* name) override {
        unsigned char value = 0;
        return ReadFlag(item, name, value) ? value : 0;
    }
    bool ReadFlag(unsigned int item, const char16_t* name, unsigned char& value) override {
        if (IsSubscription(name)) {
            auto found = items.find(item);
            if (found == items.end() || !found->second.hasSubscription)
                return false;
            value = found->second.subscription;
            return true;
        }
        auto found = values.find(XmppFeatureTest::Key(item, name));
        if (found == values.end())
            return false;
        value = static_cast<unsigned char>(std::stoul(found->second));
        return true;
    }
    void SetFlag(unsigned int item, const char16_t* name, unsigned char value) override {
        if (!IsSubscription(name)) {
            SetNumber(item, name, value);
            return;
        }
        items[item].subscription = value;
        items[item].hasSubscription = true;
        // A new contact's subscription is written down with its addition.
        if (items[item].shown)
            Log("subscription " + Name(item) + " " + std::to_string(value));
    }
    // The name the user sees goes to the item (a contact's change is
    // written down); any other value to `values`.
    void SetValue(unsigned int item, const char16_t* name, const CYolString& value) override {
        if (CYolString(name) != CYolString(XmppValueName::Alias)) {
            values[XmppFeatureTest::Key(item, name)] = value.ToUtf8();
        } else if (auto temporary = temporaries.find(item); temporary != temporaries.end()) {
            temporary->second.alias = value;
        } else {
            items[item].alias = value;
            Log("name " + Name(item) + " '" + value.ToUtf8() + "'");
        }
    }
    void SetWord(unsigned int item, const char16_t* name, unsigned short value) override {
        SetNumber(item, name, value);
    }
    void SetNumber(unsigned int item, const char16_t* name, unsigned int value) override {
        values[XmppFeatureTest::Key(item, name)] = std::to_string(value);
    }
    CYolString Value(unsigned int item, const char16_t* name) override {
        if (CYolString(name) == CYolString(XmppValueName::Alias)) {
            if (auto temporary = temporaries.find(item); temporary != temporaries.end())
                return temporary->second.alias;
            auto found = items.find(item);
            return found != items.end() ? found->second.alias : CYolString();
        }
        auto found = values.find(XmppFeatureTest::Key(item, name));
        return found != values.end() ? CYolString::FromUtf8(found->second) : CYolString();
    }
    bool ReadNumber(unsigned int item, const char16_t* name, unsigned int& value) override {
        auto found = values.find(XmppFeatureTest::Key(item, name));
        if (found == values.end())
            return false;
        value = static_cast<unsigned int>(std::stoul(found->second));
        return true;
    }
    void SetContactStatus(unsigned int contact, const Protocols::ContactStatusInfo& status) override {
        items[contact].shownStatus = status.status;
        Log("status " + Name(contact) + " " + std::to_string(status.status));
    }
    void SetTyping(unsigned int contact, bool typing) override {
        Log("typing " + Name(contact) + (typing ? " types" : " stopped"));
    }
    bool ShowsBirthdays() override { return showsBirthdays; }

    // Strangers: one temporary contact a login; the gate (the list taking
    // strangers and the anti-spam check) answers `admitsUnlisted`, or, when
    // a test gives one, its own check `antispam` (AntispamGate::Serve).
    bool Available() override { return true; }
    bool AcceptsStrangers() override { return true; }
    // A listed contact of the login is answered itself, as the program's
    // list does.
    unsigned int TemporaryContact(const CYolString& login, const CYolString& name) override {
        if (const unsigned int listed = ContactOf(login))
            return listed;
        for (const auto& [id, temporary] : temporaries)
            if (temporary.login == login)
                return id;
        const unsigned int id = kFirstTemporary + static_cast<unsigned int>(temps.size());
        temporaries[id] = Temporary{login, name};
        temps.push_back(login.ToUtf8());
        return id;
    }
    bool IsTemporary(unsigned int contact) override { return temporaries.count(contact) != 0; }
    void RemoveTemporary(unsigned int contact) override { temporaries.erase(contact); }
    bool PassesAntispam(unsigned int contact, const Protocols::MessageInfo& message) override {
        Log("ask gate " + temporaries[contact].login.ToUtf8());
        return antispam.passes ? antispam.passes(contact, message) : admitsUnlisted;
    }
    bool TakeHeldRequest(unsigned int contact, Protocols::MessageInfo& request) override {
        return antispam.takeHeld && antispam.takeHeld(contact, request);
    }
    Protocols::Delivery ReceiveMessage(unsigned int contact, const Protocols::MessageInfo& message) override {
        received.push_back({Name(contact), static_cast<unsigned int>(message.kind), message.text.ToUtf8()});
        redeliveries.push_back(message.redelivery.ToUtf8());
        if (onReceive)
            onReceive();
        return delivery;
    }
    void ForgetRedelivery(unsigned int contact, const CYolString& redelivery) override {
        Log("forget " + Name(contact) + " " + redelivery.ToUtf8());
    }
    void MessageAcknowledged(unsigned int contact, unsigned int messageId) override {
        Log("ack " + Name(contact) + " " + std::to_string(messageId));
    }
    void MessageNotSent(const Protocols::MessageInfo& message) override {
        Log("notsent " + Name(message.contactId) + " " + std::to_string(message.messageId) + " " +
            message.text.ToUtf8());
    }

    struct Received {
        std::string contact;
        unsigned int kind;
        std::string text;
        bool operator==(const Received&) const = default;
    };

    std::map<unsigned int, Item> items;
    std::vector<Received> received;
    // The name each received message would come again by.
    std::vector<std::string> redeliveries;
    // What the program's list makes of every message it is handed.
    Protocols::Delivery delivery = Protocols::Delivery::Kept;
    // Called as each message is handed over (when the program's list keeps
    // it in the history).
    std::function<void()> onReceive;
    bool admitsUnlisted = false;
    AntispamCheck antispam;
    static constexpr unsigned int kFirstTemporary = 900000;
    std::map<unsigned int, Temporary> temporaries;
    // The logins temporary contacts were made for, in order.
    std::vector<std::string> temps;
    // Values set on items, keyed by Key().
    std::map<std::string, std::string> values;
    bool showsBirthdays = true;
    int updates = 0;

private:
    static bool IsSubscription(const char16_t* name) {
        return CYolString(name) == CYolString(XmppValueName::Subscription);
    }
    std::string Name(unsigned int id) const {
        auto found = items.find(id);
        return found == items.end() ? "#" + std::to_string(id) : found->second.login.ToUtf8();
    }
    void Log(std::string line) { log.push_back(std::move(line)); }

    std::vector<std::string> log;
    unsigned int next = 100;
};

inline std::ostream& operator<<(std::ostream& out, const RecordingContactList::Received& message) {
    return out << message.contact << " kind " << message.kind << " '" << message.text << "'";
}

}  // namespace XmppFeatureTest
