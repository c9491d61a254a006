/*
 * Builds MRIM packets and bodies for tests and supplies two recording doubles for the account's
 * parts to write to. Packet, AuthorizationRequestText and ListBody compose wire bytes through
 * BuildMrimPacket and MrimBodyWriter. Hand and LoadList pass a packet through TakeMrimPacket, so a
 * handler runs only when the body reads into its view. RecordingPacketSink keeps each sent packet
 * whole with its sequence. RecordingListModel keeps groups and contacts in a map keyed by ids
 * counting up from 101 and logs most changes as short text lines. Both doubles hand their records
 * back through Take, which empties them, so a test sees only what happened since its last Take.
 */
#pragma once
// Doubles of what the MRIM account's parts write to: a packet sink that
// keeps every packet whole (as the wire would carry it) and a contact-list
// model that keeps items in memory and logs what it was told.

#include "AntispamCheck.h"
#include "TestSupport.h"
#include "CZemContactList.h"
#include "MrimPacketSink.h"
#include "MrimViews.h"
#include "MrimWire.h"
#include "ZemContactListPorts.h"

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ZemTest {

using ::U;

// The packet comes back whole, with the given sequence and then the body, in the form the sink
// records.
inline std::string Packet(MrimPacketType type, uint32_t sequence, std::string_view body) {
    return BuildMrimPacket(type, sequence, body);
}

// The text of a message flagged as an authorization request: the sender's
// address and the request's text in a block, in base64.
inline std::string AuthorizationRequestText(const std::string& address, const CYolString& text) {
    // The block opens with the value 2, then the address as a length-prefixed string, then the
    // text as a UTF-16 length-prefixed string; the whole block is then base64-encoded.
    return ToBase64(MrimBodyWriter().UL(2).LPS(address).LpsUtf16(text).Take());
}

// Hands a packet to a part as the account's route table does: read once
// into its view, dropped when its body does not read. Answers whether it read.
template <typename Read, typename Part, typename View>
bool Hand(Read&& read, Part& part, void (Part::*handle)(const View&), const MrimPacket& packet) {
    // TakeMrimPacket reads the packet with `read` and calls the handler only when that succeeds,
    // so a body that does not read never reaches the part; its answer is what Hand returns.
    return TakeMrimPacket(read, packet, [&](const View& view) { (part.*handle)(view); });
}
template <typename Read, typename Part, typename View>
bool Hand(Read&& read, Part& part, void (Part::*handle)(const View&), std::string_view body, uint32_t sequence = 0) {
    // Only the sequence is set here; the body is wrapped with this header and handed on as a
    // packet.
    MrimHeader header;
    header.sequence = sequence;
    return Hand(read, part, handle, MrimPacket{header, body});
}

// Loads a list body as the list packet's route does; false when it does
// not read.
inline bool LoadList(CZemContactList& list, std::string_view body) {
    // The view read from the body is moved into Load, so the list takes over what was read.
    return TakeMrimPacket(ReadContactList, MrimPacket{MrimHeader{}, body},
                          [&](MrimContactListView& view) { list.Load(std::move(view)); });
}

class RecordingPacketSink final : public MrimPacketSink {
public:
    bool SendPacket(MrimPacketType type, std::string_view body, uint32_t sequence) override {
        // A sequence of 0 asks the sink for the next one. With `next` at 1, the first two such
        // packets get 1 and 2, while a packet sent with sequence 7 keeps 7 and leaves the counter
        // alone.
        if (sequence == 0)
            sequence = NextSequence();
        // The packet is recorded even when `connected` is false; the return value only tells the
        // sender whether the send counts as made.
        packets.push_back(BuildMrimPacket(type, sequence, body));
        return connected;
    }
    uint32_t NextSequence() override { return next++; }
    std::vector<std::string> Take() { return std::exchange(packets, {}); }

    std::vector<std::string> packets;
    uint32_t next = 1;
    bool connected = true;
};

class RecordingListModel final : public ZemListModel {
public:
    struct Item {
        unsigned int parent = 0;
        bool group = false;
        CYolString key;
        CYolString alias;
        std::map<std::u16string, unsigned char> flags;
    };

    bool Available() override { return available; }
    bool ReadAccountItems(std::vector<ZemListedItem>& out) override {
        // A group is listed with its own id first and 0 second, a contact with its group first and
        // its own id second, both in id order.
        for (const auto& [id, item] : items)
            out.push_back(item.group ? ZemListedItem{id, 0, item.key} : ZemListedItem{item.parent, id, item.key});
        return true;
    }
    void BeginUpdate() override { log.push_back("begin"); }
    void EndUpdate() override { log.push_back("end"); }
    unsigned int CreateGroup(const CYolString& name) override {
        // Ids come from `last`, which starts at 100, so the first item made gets 101. Ids are
        // never handed out twice, even after an erase, because `last` only grows.
        items[++last] = Item{0, true, name, name, {}};
        log.push_back("group+ " + name.ToUtf8());
        return last;
    }
    void RenameGroup(unsigned int group, const CYolString& name) override {
        // Key and alias both take the new name, so FindGroup finds the group by it afterwards.
        items[group].key = items[group].alias = name;
        log.push_back("group~ " + name.ToUtf8());
    }
    void RemoveGroup(unsigned int group) override {
        // The key is logged before the erase, since the item is gone afterwards.
        log.push_back("group- " + items[group].key.ToUtf8());
        items.erase(group);
    }
    unsigned int FindGroup(const CYolString& name) override {
        // Returns the first group in id order whose key matches exactly; 0 means none, and no item
        // can have that id because ids start at 101.
        for (const auto& [id, item] : items)
            if (item.group && item.key == name)
                return id;
        return 0;
    }
    unsigned int AddContact(unsigned int group, const CYolString& address, const CYolString& alias) override {
        items[++last] = Item{group, false, address, alias, {}};
        log.push_back("contact+ " + address.ToUtf8() + " '" + alias.ToUtf8() + "'");
        return last;
    }
    void ShowContact(unsigned int contact, const Protocols::ContactStatusInfo& status) override {
        log.push_back("shown " + items[contact].key.ToUtf8() + " " + std::to_string(status.status));
    }
    void RemoveContact(unsigned int contact) override {
        log.push_back("contact- " + items[contact].key.ToUtf8());
        items.erase(contact);
    }
    void MoveContact(unsigned int contact, unsigned int group) override {
        items[contact].parent = group;
        log.push_back("move " + items[contact].key.ToUtf8() + " " + items[group].key.ToUtf8());
    }
    unsigned int ParentOf(unsigned int item) override {
        // Unknown items answer 0 here and an empty key in Key, without adding an entry to the map.
        auto it = items.find(item);
        return it == items.end() ? 0 : it->second.parent;
    }
    CYolString Key(unsigned int item) override {
        auto it = items.find(item);
        return it == items.end() ? CYolString() : it->second.key;
    }
    CYolString Alias(unsigned int contact) override { return items[contact].alias; }
    void SetAlias(unsigned int contact, const CYolString& alias) override {
        items[contact].alias = alias;
        log.push_back("alias " + items[contact].key.ToUtf8() + " '" + alias.ToUtf8() + "'");
    }
    // A flag never set reads as 0 here, while ReadFlag answers false and leaves `value` untouched,
    // so a caller can tell an unset flag from a zero one.
    unsigned char Flag(unsigned int contact, const char16_t* name) override {
        auto it = items.find(contact);
        if (it == items.end())
            return 0;
        auto flag = it->second.flags.find(name);
        return flag == it->second.flags.end() ? 0 : flag->second;
    }
    bool ReadFlag(unsigned int contact, const char16_t* name, unsigned char& value) override {
        auto it = items.find(contact);
        if (it == items.end() || !it->second.flags.count(name))
            return false;
        value = it->second.flags[name];
        return true;
    }
    void SetFlag(unsigned int contact, const char16_t* name, unsigned char value) override {
        items[contact].flags[name] = value;
    }
    // The name the user sees is the item's alias, however it is written;
    // every other value goes to `values`.
    void SetValue(unsigned int item, const char16_t* name, const CYolString& value) override {
        if (std::u16string_view(name) == u"CL Alias")
            items[item].alias = value;
        else
            values[item][name] = value.ToUtf8();
    }
    // Words and numbers are kept as decimal text in `values`, which ReadNumber parses back.
    void SetWord(unsigned int item, const char16_t* name, unsigned short value) override {
        values[item][name] = std::to_string(value);
    }
    void SetNumber(unsigned int item, const char16_t* name, unsigned int value) override {
        values[item][name] = std::to_string(value);
    }
    CYolString Value(unsigned int item, const char16_t* name) override {
        if (std::u16string_view(name) == u"CL Alias")
            return items[item].alias;
        auto kept = values[item].find(name);
        return kept == values[item].end() ? CYolString() : CYolString::FromUtf8(kept->second);
    }
    // A value never set answers false. A value stored by SetValue that is not decimal makes
    // std::stoul throw.
    bool ReadNumber(unsigned int item, const char16_t* name, unsigned int& value) override {
        auto kept = values[item].find(name);
        if (kept == values[item].end())
            return false;
        value = static_cast<unsigned int>(std::stoul(kept->second));
        return true;
    }
    void SetContactStatus(unsigned int contact, const Protocols::ContactStatusInfo& status) override {
        log.push_back("status " + items[contact].key.ToUtf8() + " " + std::to_string(status.status));
    }
    void SetTyping(unsigned int contact, bool typing) override {
        log.push_back(std::string(typing ? "typing " : "stopped ") + std::to_string(contact));
    }
    bool ShowsBirthdays() override { return false; }
    // The listed contact of the address, else one temporary contact an
    // address, as the program's list answers.
    unsigned int TemporaryContact(const CYolString& address, const CYolString& name) override {
        // Every call is logged, including one that returns a contact already listed.
        log.push_back("temp " + address.ToUtf8());
        for (const auto& [id, item] : items)
            if (!item.group && item.key == address)
                return id;
        // A new temporary takes the name as its alias, or the address when the name is empty. It
        // is entered in `temporaries` so that IsTemporary and RemoveTemporary recognise it.
        items[++last] = Item{0, false, address, name.IsEmpty() ? address : name, {}};
        temporaries.insert(last);
        return last;
    }
    bool AcceptsStrangers() override { return acceptsStrangers; }
    bool IsTemporary(unsigned int contact) override { return temporaries.count(contact) != 0; }
    void RemoveTemporary(unsigned int contact) override {
        items.erase(contact);
        temporaries.erase(contact);
    }
    bool PassesAntispam(unsigned int contact, const Protocols::MessageInfo& message) override {
        log.push_back("antispam " + items[contact].key.ToUtf8());
        // The call is logged first. A check set in `antispam.passes` then decides; without one,
        // the fixed `antispamPasses` answer is given.
        return antispam.passes ? antispam.passes(contact, message) : antispamPasses;
    }
    bool TakeHeldRequest(unsigned int contact, Protocols::MessageInfo& request) override {
        // Without a `takeHeld` check there is never a held request to hand back.
        return antispam.takeHeld && antispam.takeHeld(contact, request);
    }
    Protocols::Delivery ReceiveMessage(unsigned int contact, const Protocols::MessageInfo& message) override {
        // Each message is kept whole in `messages`; the log gets its contact, its kind as a number
        // and its text. The answer is always `delivery`.
        messages.push_back(message);
        log.push_back("message " + std::to_string(contact) + " " +
                      std::to_string(static_cast<unsigned int>(message.kind)) + " " + message.text.ToUtf8());
        return delivery;
    }
    void ForgetRedelivery(unsigned int contact, const CYolString& redelivery) override {
        log.push_back("forget " + std::to_string(contact) + " " + redelivery.ToUtf8());
    }
    void MessageAcknowledged(unsigned int contact, unsigned int messageId) override {
        log.push_back("ack " + std::to_string(contact) + " " + std::to_string(messageId));
    }
    void MessageNotSent(const Protocols::MessageInfo& message) override {
        log.push_back("notsent " + std::to_string(message.contactId) + " " + std::to_string(message.messageId) + " " +
                      message.text.ToUtf8());
    }
    // Looks up any item, group or contact, by its key as UTF-8; 0 when none matches.
    unsigned int Find(std::string_view key) const {
        for (const auto& [id, item] : items)
            if (item.key.ToUtf8() == key)
                return id;
        return 0;
    }
    std::vector<std::string> Take() { return std::exchange(log, {}); }

    bool available = true;
    bool acceptsStrangers = true;
    bool antispamPasses = true;
    // What the program's list makes of every message it is handed.
    Protocols::Delivery delivery = Protocols::Delivery::Kept;
    // A test's own check in place of `antispamPasses` (AntispamGate::Serve).
    AntispamCheck antispam;
    std::set<unsigned int> temporaries;
    std::map<unsigned int, Item> items;
    std::vector<std::string> log;
    std::vector<Protocols::MessageInfo> messages;
    // Item values by item and name, numbers in decimal.
    std::map<unsigned int, std::map<std::u16string, std::string>> values;
    unsigned int last = 100;
};

// A contact-list packet body: groups "us" (flags, name), contacts
// "uussuus" (flags, group, address, nick, server flags, status, phone).
struct ListContact {
    uint32_t flags;
    uint32_t group;
    std::string address;
    std::string nick;
    uint32_t serverFlags;
    uint32_t status;
};
inline std::string ListBody(const std::vector<std::string>& groups, const std::vector<ListContact>& contacts) {
    MrimBodyWriter body;
    // The header is a 0, the group count and the two field masks. With groups {"A"} and one
    // contact, the body holds 0, 1, "us", "uussuus", then 0 and "A", then the contact's fields.
    body.UL(0).UL(static_cast<uint32_t>(groups.size())).LPS("us").LPS("uussuus");
    for (const std::string& name : groups)
        body.UL(0).LPS(name);
    for (const ListContact& c : contacts)
        body.UL(c.flags).UL(c.group).LPS(c.address).LPS(c.nick).UL(c.serverFlags).UL(c.status).LPS({});
    return body.Take();
}

}  // namespace ZemTest
