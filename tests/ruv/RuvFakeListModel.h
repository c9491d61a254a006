/*
 * Implements RuvListModel over a map of items whose ids all come from one counter, so groups and
 * contacts share an id space that starts at 1. Setup seeds items silently with PutGroup and
 * PutContact. The overridden list calls change the map and, for most changes, append a line of the
 * form "what id [text]" to a log that Take hands back and clears. Temporary contacts live in the
 * same map but are never read back as account items. Public fields let a test set availability,
 * strangers, antispam answers and the delivery result, and read the messages received.
 */
#pragma once
// A contact list for the OSCAR features' unit tests: items with ids, their
// names, aliases and flags, and every change told to it as a text line.

#include "AntispamCheck.h"
#include "RuvContactListPorts.h"
#include "ValueNames.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace RuvTest {

class FakeListModel final : public RuvListModel {
public:
    struct Item {
        unsigned int parent = 0;
        bool group = false;
        bool temporary = false;
        CYolString key;
        CYolString alias;
        // Keyed by the flag's name; Flag reads through operator[], so asking for an unset flag of
        // a known contact adds it with value 0.
        std::map<std::u16string, unsigned char> flags;
        Protocols::ContactStatusInfo status;
    };

    // Items already there before the account syncs.
    unsigned int PutGroup(const std::string& name) {
        // Pre-increment makes the first id 1, which keeps 0 free to mean "no item", as FindGroup
        // and ParentOf return it.
        const unsigned int id = ++lastId;
        // A group is its own alias and has no parent.
        items[id] = {0, true, false, CYolString::FromUtf8(name), CYolString::FromUtf8(name), {}, {}};
        return id;
    }
    unsigned int PutContact(unsigned int group, const std::string& name, const std::string& alias = "") {
        const unsigned int id = ++lastId;
        items[id] = {group, false, false, CYolString::FromUtf8(name), CYolString::FromUtf8(alias), {}, {}};
        return id;
    }
    // std::exchange returns the log and leaves it empty, so each Take sees only the changes since
    // the previous one.
    std::vector<std::string> Take() { return std::exchange(log, {}); }

    bool Available() override { return available; }
    // A group gives (its id, 0, name) and a contact gives (its parent, its id, name): group 1 "G"
    // holding contact 2 "x" reads back as {1,0,G} and {1,2,x}.
    bool ReadAccountItems(std::vector<RuvListedItem>& out) override {
        for (const auto& [id, item] : items)
            if (!item.temporary)
                out.push_back({item.group ? id : item.parent, item.group ? 0 : id, item.key});
        return true;
    }
    void BeginUpdate() override {}
    void EndUpdate() override {}
    unsigned int CreateGroup(const CYolString& name) override {
        // Goes through PutGroup for the id, then logs; PutGroup alone logs nothing.
        const unsigned int id = PutGroup(name.ToUtf8());
        Note("group+", id, name);
        return id;
    }
    void RenameGroup(unsigned int group, const CYolString& name) override {
        // The key changes too, so a later FindGroup finds the group under its new name.
        items[group].key = items[group].alias = name;
        Note("group~", group, name);
    }
    void RemoveGroup(unsigned int group) override {
        items.erase(group);
        Note("group-", group);
    }
    unsigned int FindGroup(const CYolString& name) override {
        for (const auto& [id, item] : items)
            if (item.group && item.key == name)
                return id;
        return 0;
    }
    unsigned int AddContact(unsigned int group, const CYolString& name, const CYolString& alias) override {
        const unsigned int id = PutContact(group, name.ToUtf8(), alias.ToUtf8());
        Note("contact+", id, name);
        return id;
    }
    void ShowContact(unsigned int contact, const Protocols::ContactStatusInfo& status) override {
        items[contact].status = status;
    }
    void RemoveContact(unsigned int contact) override {
        items.erase(contact);
        Note("contact-", contact);
    }
    void MoveContact(unsigned int contact, unsigned int group) override {
        items[contact].parent = group;
        Note("move", contact, CYolString(group, false));
    }
    // Both check the id first, so an unknown item answers 0 or an empty string without being added
    // to the map.
    unsigned int ParentOf(unsigned int item) override { return items.count(item) ? items[item].parent : 0; }
    CYolString Key(unsigned int item) override { return items.count(item) ? items[item].key : CYolString(); }
    CYolString Alias(unsigned int contact) override { return items[contact].alias; }
    void SetAlias(unsigned int contact, const CYolString& alias) override {
        items[contact].alias = alias;
        Note("alias", contact, alias);
    }
    unsigned char Flag(unsigned int contact, const char16_t* name) override {
        return items.count(contact) ? items[contact].flags[name] : 0;
    }
    bool ReadFlag(unsigned int contact, const char16_t* name, unsigned char& value) override {
        // Unlike Flag, absence is reported as false and `value` is left untouched.
        if (!items.count(contact) || !items[contact].flags.count(name))
            return false;
        value = items[contact].flags[name];
        return true;
    }
    void SetFlag(unsigned int contact, const char16_t* name, unsigned char value) override {
        items[contact].flags[name] = value;
    }
    // The OSCAR features keep no directory values in the list; the name the
    // user sees is the item's alias, however it is written.
    void SetValue(unsigned int item, const char16_t* name, const CYolString& value) override {
        // Only the alias is kept; any other value name is dropped, and Value reads back only the
        // alias.
        if (IsAlias(name))
            items[item].alias = value;
    }
    void SetWord(unsigned int, const char16_t*, unsigned short) override {}
    void SetNumber(unsigned int, const char16_t*, unsigned int) override {}
    CYolString Value(unsigned int item, const char16_t* name) override {
        return IsAlias(name) && items.count(item) ? items[item].alias : CYolString();
    }
    bool ReadNumber(unsigned int, const char16_t*, unsigned int&) override { return false; }
    void SetContactStatus(unsigned int contact, const Protocols::ContactStatusInfo& status) override {
        items[contact].status = status;
        Note("status", contact, CYolString(status.status, false));
    }
    void SetTyping(unsigned int contact, bool typing) override {
        Note("typing", contact, CYolString(typing ? u"on" : u"off"));
    }
    bool ShowsBirthdays() override { return false; }
    bool AcceptsStrangers() override { return acceptsStrangers; }
    // The listed contact of the name, else one temporary contact a name, as
    // the program's list answers.
    unsigned int TemporaryContact(const CYolString& name, const CYolString& shown) override {
        // The first contact in id order whose key matches wins; groups are skipped even when their
        // name matches.
        for (const auto& [id, item] : items)
            if (!item.group && item.key == name)
                return id;
        // A new temporary contact has parent 0 and is not logged; because it is now in the map, a
        // second call with the same name returns the same id.
        const unsigned int id = PutContact(0, name.ToUtf8(), shown.ToUtf8());
        items[id].temporary = true;
        return id;
    }
    bool IsTemporary(unsigned int contact) override { return items.count(contact) && items[contact].temporary; }
    void RemoveTemporary(unsigned int contact) override { items.erase(contact); }
    bool PassesAntispam(unsigned int contact, const Protocols::MessageInfo& message) override {
        // A test's own `passes` check overrides the plain `antispamPasses` answer.
        return antispam.passes ? antispam.passes(contact, message) : antispamPasses;
    }
    bool TakeHeldRequest(unsigned int contact, Protocols::MessageInfo& request) override {
        // Without a `takeHeld` check there is never a held request to take.
        return antispam.takeHeld && antispam.takeHeld(contact, request);
    }
    Protocols::Delivery ReceiveMessage(unsigned int contact, const Protocols::MessageInfo& message) override {
        // Every message is kept in order and also logged by its text, and the caller gets whatever
        // `delivery` is set to.
        messages.push_back(message);
        Note("message", contact, message.text);
        return delivery;
    }
    void ForgetRedelivery(unsigned int contact, const CYolString& redelivery) override {
        Note("forget", contact, redelivery);
    }
    void MessageAcknowledged(unsigned int contact, unsigned int messageId) override {
        Note("ack", contact, CYolString(messageId, false));
    }
    void MessageNotSent(const Protocols::MessageInfo& message) override {
        Note("notsent", message.contactId, CYolString(message.messageId, false) + u" " + message.text);
    }

    std::map<unsigned int, Item> items;
    std::vector<Protocols::MessageInfo> messages;
    // What the program's list makes of every message it is handed.
    Protocols::Delivery delivery = Protocols::Delivery::Kept;
    bool available = true;
    bool acceptsStrangers = true;
    bool antispamPasses = true;
    // A test's own check in place of `antispamPasses` (AntispamGate::Serve).
    AntispamCheck antispam;

private:
    static bool IsAlias(const char16_t* name) { return std::u16string_view(name) == ValueName::Alias; }
    // The text is appended only when it is not empty: Note("contact-", 5) logs "contact- 5", and
    // Note("alias", 5, Bob) logs "alias 5 Bob".
    void Note(const std::string& what, unsigned int id, const CYolString& text = {}) {
        log.push_back(what + " " + std::to_string(id) + (text.IsEmpty() ? "" : " " + text.ToUtf8()));
    }
    unsigned int lastId = 0;
    std::vector<std::string> log;
};

}  // namespace RuvTest
