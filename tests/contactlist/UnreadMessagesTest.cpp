// The messages not read yet, kept in "unread.yol": on disk as each arrives,
// gone as the user reads it, back after a restart with the contact the key
// still finds, within the file's bounds, and a broken file read no further
// than its whole records.

#include "CUnreadMessages.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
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
    std::vector<MessageInfo> AfterRestart(const std::map<std::string, unsigned int>& contacts) {
        CUnreadMessages again;
        again.Open(Path(), {});
        return again.Restore([&](const CYolString& key) {
            const auto found = contacts.find(key.ToUtf8());
            return found != contacts.end() ? found->second : 0u;
        });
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
    ASSERT_EQ(Texts(back), (std::vector<std::string>{"hello", "while you were away", emoji}));
    const struct {
        unsigned int contact;
        MessageKind kind;
        int flags;
        int64_t time;
    } expected[] = {{70, MessageKind::Text, -1, 1700000000},
                    {80, MessageKind::Offline, 30, 1600000000},
                    {70, MessageKind::Text, 5, 1700000000}};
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
    EXPECT_EQ(Texts(AfterRestart(found)), (std::vector<std::string>{"one", "ann's", "on its way"}));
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
    CUnreadMessages restarted;
    restarted.Open(Path(), {});
    const std::vector<MessageInfo> back =
        restarted.Restore([&](const CYolString& key) { return key.ToUtf8() == annKey ? 80u : 0u; });
    ASSERT_EQ(Texts(back), std::vector<std::string>{"ann's"});
    EXPECT_EQ(Texts(AfterRestart({{bobKey, 70}, {annKey, 80}})), std::vector<std::string>{"ann's"});
    restarted.Read({80}, back[0].messageId);
    EXPECT_TRUE(AfterRestart({{annKey, 80}}).empty());
}

// The newest are kept: at most a thousand messages and a mebibyte, and a
// text past its bound cut (the history keeps it whole).
TEST_F(UnreadMessages, TheFileKeepsTheNewestWithinItsBounds) {
    const auto stored = [&](size_t count, size_t textUnits) {
        std::vector<CUnreadMessages::Stored> messages;
        for (size_t i = 0; i < count; ++i)
            messages.push_back({W(bobKey), Said(static_cast<unsigned int>(i), std::to_string(i) + std::string(textUnits, 'x'))});
        return messages;
    };
    const struct {
        const char* what;
        size_t count;
        size_t textUnits;
        size_t kept;
    } cases[] = {
        {"many short ones", CUnreadMessages::kMaxMessages + 5, 0, CUnreadMessages::kMaxMessages},
        {"long ones", 40, 40000, 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<CUnreadMessages::Stored> messages = stored(c.count, c.textUnits);
        const std::vector<unsigned char> bytes = CUnreadMessages::Pack(messages);
        EXPECT_LE(bytes.size(), CUnreadMessages::kMaxFileBytes);
        const std::vector<CUnreadMessages::Stored> back = CUnreadMessages::Parse(bytes.data(), bytes.size());
        ASSERT_EQ(back.size(), c.kept);
        EXPECT_EQ(back.back().message.text.Substring(0, 4).ToUtf8(),
                  messages.back().message.text.Substring(0, 4).ToUtf8());
        EXPECT_LE(back.back().message.text.Length(), CUnreadMessages::kMaxTextUnits);
    }
}

// Untrusted bytes: each broken file gives the whole records before the
// break, and nothing at all when it is not such a file.
TEST_F(UnreadMessages, ABrokenFileGivesTheWholeRecordsBeforeTheBreak) {
    // "YolUnread", version 1; then key "b|1" (3 units), kind 0, flags -1,
    // time 0, text "hi" (2 units).
    const std::string header = "596F6C556E72656164 01";
    const std::string good = "0300 6200 7C00 3100  00  FFFFFFFF  00000000  02000000 6800 6900";
    const struct {
        const char* what;
        std::string hex;
        size_t records;
    } cases[] = {
        {"whole", header + good + good, 2},
        {"no record", header, 0},
        {"another magic", "596F6C556E72656164 02" + good, 0},
        {"cut in the header", "596F6C556E", 0},
        {"a record cut in its key", header + good + "0300 6200", 1},
        {"a record cut in its text", header + good + "0300 6200 7C00 3100 00 FFFFFFFF 00000000 02000000 6800", 1},
        {"a text counted past the end", header + good + "0300 6200 7C00 3100 00 FFFFFFFF 00000000 FFFFFF7F 6800", 1},
        {"an empty key", header + "0000 00 FFFFFFFF 00000000 00000000" + good, 0},
        {"a key past its bound", header + "0104 6200", 0},
        {"a kind no chat keeps", header + good + "0300 6200 7C00 3100 02 FFFFFFFF 00000000 00000000", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes bytes = Hex(c.hex);
        EXPECT_EQ(CUnreadMessages::Parse(bytes.data(), bytes.size()).size(), c.records);
        Put("unread.yol", bytes);
        EXPECT_EQ(AfterRestart({{"b|1", 5}}).size(), c.records);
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
    EXPECT_EQ(told, std::vector<std::string>{PathOf("unread.yol") + ": " + std::strerror(EISDIR)});
    std::filesystem::remove(PathOf("unread.yol"));
    unread.Arrived(7, W(bobKey), Said(3, "three"));
    EXPECT_EQ(Texts(AfterRestart({{bobKey, 70}})), (std::vector<std::string>{"one", "two", "three"}));
    std::filesystem::remove(PathOf("unread.yol"));
    std::filesystem::create_directory(PathOf("unread.yol"));
    unread.Arrived(7, W(bobKey), Said(4, "four"));
    EXPECT_EQ(told.size(), 2u);
    std::filesystem::remove(PathOf("unread.yol"));
}

}  // namespace
