// The messages not read yet, kept in "unread.yol": on disk soon after each
// arrives, gone as the user reads it, back after a restart with the contact
// the key still finds; the file's bounds cut texts, never which contacts are
// unread nor how many of their messages; a broken file is read no further
// than its whole sections, and the old version is still read.

#include "CUnreadMessages.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using CL::CUnreadMessages;
using Protocols::MessageInfo;
using Protocols::MessageKind;

MessageInfo Said(unsigned int id, const std::string& text, MessageKind kind = MessageKind::Text, int flags = -1,
                 unsigned int time = 1700000000) {
    MessageInfo message;
    message.messageId = id;
    message.kind = kind;
    message.flags = flags;
    message.time = CYolTime(time);
    message.text = W(text);
    return message;
}

std::vector<std::string> Texts(const std::vector<MessageInfo>& messages) {
    std::vector<std::string> out;
    for (const MessageInfo& message : messages)
        out.push_back(message.text.ToUtf8());
    return out;
}

class UnreadMessages : public TempFolderTest {
protected:
    CYolString Path() const { return W(PathOf("unread.yol")); }

    // What the file holds now, as a start finds it: each key found as given.
    CUnreadMessages::Restored RestartedWith(const std::map<std::string, unsigned int>& contacts) {
        unread.Flush();
        CUnreadMessages again;
        again.Open(Path(), {});
        return again.Restore([&](const CYolString& key) {
            const auto found = contacts.find(key.ToUtf8());
            return found != contacts.end() ? found->second : 0u;
        });
    }
    std::vector<MessageInfo> AfterRestart(const std::map<std::string, unsigned int>& contacts) {
        return RestartedWith(contacts).messages;
    }

    CUnreadMessages unread;
    const std::string bobKey = "Zem alice@mail.ru|bob@mail.ru";
    const std::string annKey = "Ruv 100200|100300";
};

TEST_F(UnreadMessages, WhatArrivedComesBackAfterARestartWithItsContactAndAnIdOfItsOwn) {
    unread.Open(Path(), {});
    const std::string emoji = "\xF0\x9F\x98\x80 smile";
    unread.Arrived(7, W(bobKey), Said(11, "hello"));
    unread.Arrived(8, W(annKey), Said(11, "while you were away", MessageKind::Offline, 30, 1600000000));
    unread.Arrived(7, W(bobKey), Said(12, emoji, MessageKind::Text, 5));
    // On disk already: nothing was read or closed.
    const std::vector<MessageInfo> back = AfterRestart({{bobKey, 70}, {annKey, 80}});
    // A contact's together, in the order of their oldest.
    ASSERT_EQ(Texts(back), (std::vector<std::string>{"hello", emoji, "while you were away"}));
    const struct {
        unsigned int contact;
        MessageKind kind;
        int flags;
        int64_t time;
    } expected[] = {{70, MessageKind::Text, -1, 1700000000},
                    {70, MessageKind::Text, 5, 1700000000},
                    {80, MessageKind::Offline, 30, 1600000000}};
    for (size_t i = 0; i < back.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(back[i].contactId, expected[i].contact);
        EXPECT_EQ(back[i].kind, expected[i].kind);
        EXPECT_EQ(back[i].flags, expected[i].flags);
        CYolTime time = back[i].time;
        EXPECT_EQ(time.GetUnixTime(), expected[i].time);
        // Above the ids the plug-ins give, and each its own.
        EXPECT_GE(back[i].messageId, 0x10000u);
        for (size_t j = 0; j < i; ++j)
            EXPECT_NE(back[i].messageId, back[j].messageId);
    }
}

// A message is read when the windows have shown it and the user reads its
// chat (all of the contact's) or answers its notification (that one); one
// still on its way to the windows stays unread.
TEST_F(UnreadMessages, ReadingTakesOnlyWhatTheWindowsShowed) {
    unread.Open(Path(), {});
    unread.Arrived(7, W(bobKey), Said(1, "one"));
    unread.Arrived(7, W(bobKey), Said(2, "two"));
    unread.Arrived(8, W(annKey), Said(3, "ann's"));
    unread.Arrived(7, W(bobKey), Said(4, "on its way"));
    for (unsigned int id : {1u, 2u})
        unread.Shown(7, id);
    unread.Shown(8, 3);
    const std::map<std::string, unsigned int> found{{bobKey, 70}, {annKey, 80}};

    unread.Read({7}, 2);
    EXPECT_EQ(Texts(AfterRestart(found)), (std::vector<std::string>{"one", "on its way", "ann's"}));
    unread.Read({7}, static_cast<unsigned int>(-1));
    EXPECT_EQ(Texts(AfterRestart(found)), (std::vector<std::string>{"ann's", "on its way"}));
    unread.Shown(7, 4);
    unread.Read({7, 8}, static_cast<unsigned int>(-1));
    EXPECT_EQ(unread.Count(), 0u);
    EXPECT_TRUE(AfterRestart(found).empty());
}

// A contact that has left the list takes its messages with it (they stay
// in its history); the file no longer holds them. Those restored are read
// as any other.
TEST_F(UnreadMessages, AContactNoLongerListedTakesItsMessagesAlong) {
    unread.Open(Path(), {});
    unread.Arrived(7, W(bobKey), Said(1, "bob's"));
    unread.Arrived(8, W(annKey), Said(2, "ann's"));
    unread.Flush();
    CUnreadMessages restarted;
    restarted.Open(Path(), {});
    const std::vector<MessageInfo> back =
        restarted.Restore([&](const CYolString& key) { return key.ToUtf8() == annKey ? 80u : 0u; }).messages;
    restarted.Flush();
    ASSERT_EQ(Texts(back), std::vector<std::string>{"ann's"});
    EXPECT_EQ(Texts(AfterRestart({{bobKey, 70}, {annKey, 80}})), std::vector<std::string>{"ann's"});
    restarted.Read({80}, back[0].messageId);
    restarted.Flush();
    EXPECT_TRUE(AfterRestart({{annKey, 80}}).empty());
}

// However many messages wait, every contact that has unread ones is still
// unread after a start with its count; a bound cuts texts only, the oldest
// of whoever holds the most first, so one contact's flood keeps another's
// texts in; and the count of those cut comes back, for the chat to show
// them from the history.
TEST_F(UnreadMessages, AFloodCutsItsOwnOldestTextsAndNoOnesMarks) {
    const struct {
        const char* what;
        unsigned int ruv;
        unsigned int zem;
    } cases[] = {{"past a thousand", 1, 1500}, {"a long run", 12, 20000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(PathOf("unread.yol"));
        unread.Open(Path(), {});
        unsigned int id = 1;
        for (unsigned int n = 0; n < c.ruv; ++n)
            unread.Arrived(8, W(annKey), Said(id++, "ruv " + std::to_string(n)));
        for (unsigned int n = 0; n < c.zem; ++n)
            unread.Arrived(7, W(bobKey), Said(id++, "zem " + std::to_string(n)));
        ASSERT_EQ(unread.Count(), c.ruv + c.zem);

        CUnreadMessages again;
        unread.Flush();
        again.Open(Path(), {});
        EXPECT_EQ(again.Count(), c.ruv + c.zem);
        const CUnreadMessages::Restored back = again.Restore([&](const CYolString& key) {
            return key.ToUtf8() == annKey ? 80u : key.ToUtf8() == bobKey ? 70u : 0u;
        });
        std::map<unsigned int, std::vector<std::string>> texts;
        for (const MessageInfo& message : back.messages)
            texts[message.contactId].push_back(message.text.ToUtf8());
        ASSERT_EQ(texts[80].size(), c.ruv);
        EXPECT_EQ(texts[80].front(), "ruv 0");
        const size_t zemKept = CUnreadMessages::kMaxMessages - c.ruv;
        ASSERT_EQ(texts[70].size(), zemKept);
        EXPECT_EQ(texts[70].front(), "zem " + std::to_string(c.zem - zemKept));
        EXPECT_EQ(texts[70].back(), "zem " + std::to_string(c.zem - 1));
        EXPECT_EQ(back.earlier, (std::map<unsigned int, unsigned int>{{70, c.zem - zemKept}}));

        // A second start finds the same: the count outlives the texts.
        again.Flush();
        CUnreadMessages third;
        third.Open(Path(), {});
        EXPECT_EQ(third.Count(), c.ruv + c.zem);
        // Reading the chat reads the older ones with it.
        again.Read({70}, static_cast<unsigned int>(-1));
        EXPECT_EQ(again.Count(), c.ruv);
    }
}

// The older ones go with a read of all of the contact's messages, or with
// the last one that could mark them; a contact gone from the list takes them
// along.
TEST_F(UnreadMessages, OlderUnreadOnlyTheHistoryHoldsAreReadWithTheChat) {
    const auto text = [](const char* said) { return CUnreadMessages::Text{MessageKind::Text, -1, 1700000000, W(said)}; };
    const std::vector<CUnreadMessages::Contact> sections{
        {W(bobKey), 5, {text("older"), text("newest")}},
        {W(annKey), 3, {text("ann's")}},
    };
    const std::vector<unsigned char> bytes = CUnreadMessages::Pack(sections);
    Put("unread.yol", Bytes(bytes.begin(), bytes.end()));
    unread.Open(Path(), {});
    const CUnreadMessages::Restored back =
        unread.Restore([&](const CYolString& key) { return key.ToUtf8() == bobKey ? 70u : 0u; });
    ASSERT_EQ(Texts(back.messages), (std::vector<std::string>{"older", "newest"}));
    EXPECT_EQ(back.earlier, (std::map<unsigned int, unsigned int>{{70, 3}}));
    EXPECT_EQ(unread.Count(), 5u);
    EXPECT_EQ(unread.Earlier({70, 80}), 3u);

    unread.Read({70}, back.messages[1].messageId);
    EXPECT_EQ(unread.Count(), 4u);
    const CUnreadMessages::Restored later = RestartedWith({{bobKey, 70}, {annKey, 80}});
    EXPECT_EQ(Texts(later.messages), std::vector<std::string>{"older"});
    EXPECT_EQ(later.earlier, (std::map<unsigned int, unsigned int>{{70, 3}}));
    unread.Read({70}, back.messages[0].messageId);
    EXPECT_EQ(unread.Count(), 0u);
    EXPECT_EQ(unread.Earlier({70}), 0u);
    EXPECT_TRUE(RestartedWith({{bobKey, 70}}).earlier.empty());

    Put("unread.yol", Bytes(bytes.begin(), bytes.end()));
    unread.Open(Path(), {});
    unread.Restore([&](const CYolString& key) { return key.ToUtf8() == bobKey ? 70u : 80u; });
    unread.Read({70}, static_cast<unsigned int>(-1));
    EXPECT_EQ(unread.Count(), 3u);
    const CUnreadMessages::Restored ann = RestartedWith({{bobKey, 70}, {annKey, 80}});
    EXPECT_EQ(Texts(ann.messages), std::vector<std::string>{"ann's"});
    EXPECT_EQ(ann.earlier, (std::map<unsigned int, unsigned int>{{80, 2}}));
}

// The bounds in bytes and in contacts: each contact keeps its newest text
// (cut short when the texts' bytes are spent), the newest contacts stay,
// and what is packed reads back as it was.
TEST_F(UnreadMessages, TheFileKeepsEachContactsNewestWithinItsBounds) {
    const auto contacts = [&](size_t count, size_t messages, size_t textUnits) {
        std::vector<CUnreadMessages::Contact> out;
        for (size_t c = 0; c < count; ++c) {
            CUnreadMessages::Contact contact{W("Ruv 1|" + std::to_string(c)), static_cast<uint32_t>(messages), {}};
            for (size_t i = 0; i < messages; ++i)
                contact.texts.push_back(
                    {MessageKind::Text, -1, 1700000000, W(std::to_string(i) + std::string(textUnits, 'x'))});
            out.push_back(std::move(contact));
        }
        return out;
    };
    const struct {
        const char* what;
        size_t contacts, messages, textUnits;
        size_t keptContacts, keptTexts, firstCut;
    } cases[] = {
        {"long texts of one contact", 1, 40, 40000, 1, 15, 1},
        {"long texts of many", 40, 2, 40000, 40, 40, 15},
        {"more contacts than the file takes", CUnreadMessages::kMaxContacts + 5, 3, 0, CUnreadMessages::kMaxContacts,
         CUnreadMessages::kMaxMessages, CUnreadMessages::kMaxContacts},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<CUnreadMessages::Contact> all = contacts(c.contacts, c.messages, c.textUnits);
        const std::vector<unsigned char> bytes = CUnreadMessages::Pack(all);
        EXPECT_LE(bytes.size(), CUnreadMessages::kMaxFileBytes);
        const std::vector<CUnreadMessages::Contact> back = CUnreadMessages::Parse(bytes.data(), bytes.size());
        ASSERT_EQ(back.size(), c.keptContacts);
        EXPECT_EQ(back.back().key, all.back().key);
        size_t texts = 0;
        for (size_t i = 0; i < back.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(back[i].count, c.messages);
            ASSERT_FALSE(back[i].texts.empty());
            const int newest = back[i].texts.back().text.Length();
            const std::string number = std::to_string(c.messages - 1);
            EXPECT_EQ(back[i].texts.back().text.Substring(0, static_cast<int>(number.size())).ToUtf8(), number);
            EXPECT_LE(newest, i < c.firstCut ? CUnreadMessages::kMaxTextUnits : CUnreadMessages::kMaxShortUnits);
            texts += back[i].texts.size();
        }
        EXPECT_EQ(texts, c.keptTexts);
        EXPECT_EQ(CUnreadMessages::Pack(back), bytes);
    }
}

// Untrusted bytes: each broken file gives the whole sections (or, in the
// old version, records) before the break, and nothing at all when it is
// not such a file.
TEST_F(UnreadMessages, ABrokenFileGivesTheWholeSectionsBeforeTheBreak) {
    const std::string magic = "596F6C556E72656164";
    // A text: kind 0, flags -1, time 0, "hi" (2 units).
    const std::string hi = "00  FFFFFFFF  00000000  02000000 6800 6900";
    // Key "b|1" (3 units); in version 2 with its count and texts.
    const std::string key = "0300 6200 7C00 3100";
    const std::string section = key + " 03000000 0100 " + hi;
    const std::string other = "0300 6300 7C00 3100 01000000 0200 " + hi + hi;
    const struct {
        const char* what;
        std::string hex;
        size_t contacts, texts;
    } cases[] = {
        {"whole", magic + "02" + section, 1, 1},
        {"version 1", magic + "01" + key + hi + key + hi, 1, 2},
        {"no section", magic + "02", 0, 0},
        {"another version", magic + "03" + section, 0, 0},
        {"cut in the header", "596F6C556E", 0, 0},
        {"a section cut in its key", magic + "02" + section + "0300 6200", 1, 1},
        {"a section cut in its text", magic + "02" + section + key + "01000000 0100 00 FFFFFFFF", 1, 1},
        {"a text counted past the end", magic + "02" + section + key + "01000000 0100 00 FFFFFFFF 00000000 FFFFFF7F",
         1, 1},
        {"more texts than messages", magic + "02" + other, 0, 0},
        {"no texts", magic + "02" + key + "01000000 0000", 0, 0},
        {"no messages", magic + "02" + key + "00000000 0100" + hi, 0, 0},
        {"a contact twice", magic + "02" + section + section, 1, 1},
        {"an empty key", magic + "02" + "0000 01000000 0100" + hi, 0, 0},
        {"a key past its bound", magic + "02" + "0104 6200", 0, 0},
        {"a kind no chat keeps", magic + "02" + section + key + "01000000 0100 02 FFFFFFFF 00000000 00000000", 1, 1},
        {"version 1 cut in a record", magic + "01" + key + hi + key + "00 FFFF", 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes bytes = Hex(c.hex);
        const std::vector<CUnreadMessages::Contact> read = CUnreadMessages::Parse(bytes.data(), bytes.size());
        EXPECT_EQ(read.size(), c.contacts);
        size_t texts = 0;
        for (const CUnreadMessages::Contact& contact : read)
            texts += contact.texts.size();
        EXPECT_EQ(texts, c.texts);
        Put("unread.yol", bytes);
        EXPECT_EQ(AfterRestart({{"b|1", 5}}).size(), c.texts);
    }
}

// Accounts keep what arrives on threads of their own while the user reads
// on the window's: every message lands, in each account's order, and a
// read takes only what was shown.
TEST_F(UnreadMessages, AccountsThreadsAndTheWindowsTakeTurns) {
    unread.Open(Path(), {});
    constexpr unsigned int kEach = 20;
    std::vector<std::thread> accounts;
    for (unsigned int account = 1; account <= 3; ++account)
        accounts.emplace_back([&, account] {
            for (unsigned int n = 0; n < kEach; ++n)
                unread.Arrived(account, W("account " + std::to_string(account) + "|bob"),
                               Said(account * 100 + n, std::to_string(account) + ":" + std::to_string(n)));
        });
    for (unsigned int n = 0; n < kEach; ++n) {
        unread.Shown(1, 100 + n);
        unread.Read({1}, static_cast<unsigned int>(-1));
    }
    for (std::thread& account : accounts)
        account.join();
    for (unsigned int n = 0; n < kEach; ++n)
        unread.Shown(1, 100 + n);
    unread.Read({1}, static_cast<unsigned int>(-1));
    EXPECT_EQ(unread.Count(), 2u * kEach);
    std::map<std::string, unsigned int> found;
    for (unsigned int account = 1; account <= 3; ++account)
        found["account " + std::to_string(account) + "|bob"] = account;
    std::vector<std::string> second, third;
    for (const MessageInfo& message : AfterRestart(found))
        (message.contactId == 2 ? second : third).push_back(message.text.ToUtf8());
    ASSERT_EQ(second.size(), kEach);
    ASSERT_EQ(third.size(), kEach);
    for (unsigned int n = 0; n < kEach; ++n) {
        EXPECT_EQ(second[n], "2:" + std::to_string(n));
        EXPECT_EQ(third[n], "3:" + std::to_string(n));
    }
}

// The file is written on a thread of its own, holding the table only to
// copy it: while a write hangs, messages still come in and the windows still
// show and read them; Flush waits for what came before it.
TEST_F(UnreadMessages, NoThreadButTheWritersWaitsOnTheDisk) {
    std::promise<void> writing, release;
    std::shared_future<void> released = release.get_future().share();
    bool first = true;
    unread.Open(Path(), [&](const CYolString&, const CYolString&) {
        if (std::exchange(first, false)) {
            writing.set_value();
            released.wait();
        }
    });
    std::filesystem::create_directory(PathOf("unread.yol"));
    unread.Arrived(7, W(bobKey), Said(1, "one"));
    std::thread flushing([&] { unread.Flush(); });
    writing.get_future().wait();
    unread.Arrived(7, W(bobKey), Said(2, "two"));
    unread.Shown(7, 1);
    unread.Read({7}, 1);
    EXPECT_EQ(unread.Count(), 1u);
    // The next write gets through.
    std::filesystem::remove(PathOf("unread.yol"));
    release.set_value();
    flushing.join();
    EXPECT_EQ(Texts(AfterRestart({{bobKey, 70}})), std::vector<std::string>{"two"});
}

// A file that cannot be written is said once, with why, until one write
// gets through; the messages stay unread in the meantime.
TEST_F(UnreadMessages, AFileThatCannotBeWrittenIsToldOnceUntilAWriteGetsThrough) {
    std::vector<std::string> told;
    unread.Open(Path(), [&](const CYolString& file, const CYolString& why) {
        told.push_back(file.ToUtf8() + ": " + why.ToUtf8());
    });
    // A folder in the file's place: the new copy cannot be renamed over it.
    std::filesystem::create_directory(PathOf("unread.yol"));
    unread.Arrived(7, W(bobKey), Said(1, "one"));
    unread.Arrived(7, W(bobKey), Said(2, "two"));
    unread.Flush();
    EXPECT_EQ(told, std::vector<std::string>{PathOf("unread.yol") + ": " + std::strerror(EISDIR)});
    std::filesystem::remove(PathOf("unread.yol"));
    unread.Arrived(7, W(bobKey), Said(3, "three"));
    EXPECT_EQ(Texts(AfterRestart({{bobKey, 70}})), (std::vector<std::string>{"one", "two", "three"}));
    std::filesystem::remove(PathOf("unread.yol"));
    std::filesystem::create_directory(PathOf("unread.yol"));
    unread.Arrived(7, W(bobKey), Said(4, "four"));
    unread.Flush();
    EXPECT_EQ(told.size(), 2u);
    std::filesystem::remove(PathOf("unread.yol"));
}

}  // namespace
