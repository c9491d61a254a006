/*
 * A CHistoryContext whose every answer comes from public maps a test fills, so the history suites
 * control contacts, accounts and preferences directly. What the history tells the user is not
 * shown but recorded in `told` and `notKept` for the test to read afterwards. AddTheContacts fills
 * the maps with two accounts, three contacts and one meta contact over two of them; tests may
 * change any map before or after it.
 */
#pragma once
// The contact list, protocols manager, preferences and chat windows as the
// history sees them, and the contacts the history suites write for.

#include "CHistoryContext.h"
#include "TestSupport.h"

#include <map>
#include <string>
#include <vector>

namespace HistoryTest {

// Item ids the maps are keyed by; AddTheContacts binds each account to a protocol and login and
// each contact to its account.
inline constexpr unsigned int kAccount = 0x10000001;
inline constexpr unsigned int kOtherAccount = 0x10000002;
inline constexpr unsigned int kAlice = 0x80000001;
inline constexpr unsigned int kBob = 0x80000002;
inline constexpr unsigned int kStranger = 0x80000003;
inline constexpr unsigned int kMeta = 0xC0000001;

class FakeContext : public CHistoryContext {
public:
    struct Contact {
        unsigned int account = 0;
        unsigned int parent = 0;
        std::map<std::u16string, CYolString> strings;
    };

    // count is checked first so that asking about an unknown id does not add an empty item through
    // operator[]; such an id answers account 0.
    unsigned int GetItemAccount(unsigned int id) override { return items.count(id) ? items[id].account : 0; }
    bool GetItemString(unsigned int id, const CYolString& name, CYolString& out) override {
        auto item = items.find(id);
        if (item == items.end())
            return false;
        auto value = item->second.strings.find(name.ToU16());
        if (value == item->second.strings.end())
            return false;
        out = value->second;
        return true;
    }
    // Parent 0 answers both an unknown id and a contact outside any group, such as the stranger.
    unsigned int GetParentId(unsigned int id) override { return items.count(id) ? items[id].parent : 0; }
    // Appends to `out` without clearing it; an unknown meta id yields nothing but gains an empty
    // entry in subContacts.
    void GetMetaSubContacts(unsigned int metaContactId, CYolArray<unsigned int>& out) override {
        for (unsigned int sub : subContacts[metaContactId])
            out.Add(sub);
    }
    CYolString GetAccountProtocolName(unsigned int accountId) override { return protocols[accountId]; }
    CYolString GetAccountLogin(unsigned int accountId) override { return logins[accountId]; }
    unsigned char GetPreferenceByte(const CYolString& name) override { return preferences[name.ToU16()]; }
    CYolString GetOwnName() override { return ownName; }
    // Only where the damaged history is kept is recorded, as UTF-8, in the order told.
    void TellDamagedHistory(unsigned int, const CYolString& keptIn) override { told.push_back(keptIn.ToUtf8()); }
    void TellNotKept(const CYolString&, int error) override { notKept.push_back(error); }

    // Writes over any item with this id; the login and alias go under the string names
    // GetItemString is asked for.
    void AddContact(unsigned int id, unsigned int account, unsigned int parent, const std::string& login,
                    const std::string& alias) {
        items[id].account = account;
        items[id].parent = parent;
        items[id].strings[u"SrvLogName"] = W(login);
        items[id].strings[u"CL Alias"] = W(alias);
    }

    // alice (account P bob, in a group), bob (account J me@example.org, in
    // a group), a stranger outside groups, and the meta contact joining
    // alice and bob.
    void AddTheContacts() {
        protocols[kAccount] = W("P");
        logins[kAccount] = W("bob");
        protocols[kOtherAccount] = W("J");
        logins[kOtherAccount] = W("me@example.org");
        AddContact(kAlice, kAccount, 1, "alice", "Alice");
        AddContact(kBob, kOtherAccount, 2, "bob@example.org", "Bobby");
        AddContact(kStranger, kAccount, 0, "stranger", "Stranger");
        // The meta contact gets only an alias, so its account and parent read 0.
        items[kMeta].strings[u"CL Alias"] = W("Meta Alice");
        subContacts[kMeta] = {kAlice, kBob};
    }

    std::map<unsigned int, Contact> items;
    std::map<unsigned int, std::vector<unsigned int>> subContacts;
    std::map<unsigned int, CYolString> protocols;
    std::map<unsigned int, CYolString> logins;
    // Unset preferences read 0; history is saved, but not for contacts outside the list.
    std::map<std::u16string, unsigned char> preferences{{u"HistSaveHist", 1}, {u"HistSaveNotInList", 0}};
    CYolString ownName = W("Me");
    std::vector<std::string> told;
    std::vector<int> notKept;  // the errno of each time the user was told
};

}  // namespace HistoryTest
