#pragma once
// Recording fakes of what the details features (vCards, search) talk to
// besides the contact list: the own value store and the events. Values are
// kept as "item key" -> text (item 0: the own values), numbers as decimal.

#include "RecordingStanzaSink.h"
#include "XmppFeatureSupport.h"
#include "XmppVCard.h"

#include <map>
#include <string>
#include <vector>

namespace XmppDetailsTest {

using XmppFeatureTest::U;

// Detail values keyed "item key" (item 0: the own values), numbers as text.
using Stored = std::map<std::string, std::string>;
using XmppFeatureTest::Key;

class FakeOwnStore final : public XmppOwnDetailStore {
public:
    bool Available() override { return true; }
    bool ReadText(const char16_t* key, CYolString& out) override {
        auto found = values.find(Key(0, key));
        if (found == values.end())
            return false;
        out = U(found->second);
        return true;
    }
    bool ReadNumber(const char16_t* key, DetailType, unsigned int& out) override {
        auto found = values.find(Key(0, key));
        if (found == values.end())
            return false;
        out = static_cast<unsigned int>(std::stoul(found->second));
        return true;
    }
    void WriteText(const char16_t* key, const CYolString& value) override { values[Key(0, key)] = value.ToUtf8(); }
    void WriteNumber(const char16_t* key, DetailType, unsigned int value) override {
        values[Key(0, key)] = std::to_string(value);
    }
    Stored values;
};

class RecordingEvents final : public XmppDetailsEvents {
public:
    void ContactDetailsReady(unsigned int item) override { log.push_back("contact " + std::to_string(item)); }
    void OwnDetailsReady() override { log.push_back("own"); }
    void SearchResult(const Protocols::UserInfo* user) override {
        if (user == nullptr) {
            log.push_back("end");
            return;
        }
        log.push_back("found " + std::to_string(user->contactId) + " " + user->login.ToUtf8() + " '" +
                      user->nick.ToUtf8() + "' " + user->firstName.ToUtf8() + " " + user->lastName.ToUtf8() + " " +
                      user->email.ToUtf8() + " g" + std::to_string(user->gender));
    }
    void SearchFailed(const CYolString& why) override { log.push_back("failed " + why.ToUtf8()); }
    std::vector<std::string> log;
};

// A vCard feature over the fakes, for "me@example.org".
struct DetailsParts {
    XmppTest::RecordingStanzaSink sink;
    CJabberContactMap contacts;
    XmppFeatureTest::RecordingContactList list;
    FakeOwnStore own;
    RecordingEvents events;
    XmppVCard vcard{sink, contacts, list, own, events, [] { return U("me@example.org"); }};
};

}  // namespace XmppDetailsTest
