// The history keeper: what a contact wrote is in its history file when Keep
// returns, and on disk once the keeper says it synced; a chat that loads its
// history while a kept message is still on its way to the windows passes
// over it, so the message shows once, when it arrives; even with the keeps
// on another thread.

#include "CHistoryKeeper.h"
#include "CPacker.h"
#include "FileSizeLimit.h"
#include "HistoryTestSupport.h"
#include "TestSupport.h"
#include "WatchedClock.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace HistoryTest;
using Protocols::MessageKind;

Protocols::MessageInfo Said(const std::string& text, unsigned int messageId,
                            MessageKind kind = MessageKind::Text) {
    Protocols::MessageInfo message;
    message.messageId = messageId;
    message.kind = kind;
    message.time = CYolTime(1700000000u + messageId);
    message.text = W(text);
    return message;
}

// A message a server kept for the user, which it delivers again under
// `name` until it hears it arrived.
Protocols::MessageInfo Stored(const std::string& text, unsigned int messageId, const std::string& name) {
    Protocols::MessageInfo message = Said(text, messageId, MessageKind::Offline);
    message.redelivery = W(name);
    return message;
}

class HistoryKeeperTest : public ::testing::Test {
protected:
    void SetUp() override {
        context.AddTheContacts();
        keeper.Attach(&history);
    }

    // The contact's history as a chat shows it, passing over what is on
    // its way, or all of it; "<" before an outgoing message.
    std::vector<std::string> Shown(unsigned int contact, unsigned int maxCount, bool passOver = true) {
        return ShownBy(keeper, contact, maxCount, passOver);
    }
    std::vector<std::string> ShownBy(const CHistoryKeeper& by, unsigned int contact, unsigned int maxCount,
                                     bool passOver = true) {
        CYolArray<CHistoryController::CHistoryMessageRecord> records;
        const CHistoryController::PassOver onItsWay = passOver ? by.PassOver() : CHistoryController::PassOver();
        const int rc = contact == kMeta
                           ? history.LoadMetaContactHistory(kMeta, maxCount, records, onItsWay)
                           : history.LoadContactHistory(contact, maxCount, records, onItsWay);
        std::vector<std::string> out;
        if (rc != 0)
            return {"error " + std::to_string(rc)};
        for (const auto& record : records)
            out.push_back((record.direction == 1 ? "<" : "") + record.text.ToUtf8());
        return out;
    }

    TempFolder temp;
    const std::string folder = temp.Root() + "/History/";
    FakeContext context;
    CHistoryController history{context, W(folder)};
    CHistoryKeeper keeper;
};

TEST_F(HistoryKeeperTest, KeepsWhatTheContactWroteNowOrWhileAwayAndNothingElse) {
    struct Case {
        MessageKind kind;
        bool kept;
    };
    const Case cases[] = {
        {MessageKind::Text, true},
        {MessageKind::Offline, true},
        {MessageKind::Notice, false},
        {MessageKind::Authorization, false},
    };
    unsigned int id = 0;
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        const std::string text = "kind " + std::to_string(static_cast<int>(c.kind));
        keeper.Keep(kAlice, Said(text, ++id, c.kind));
        if (c.kept)
            expected.push_back(text);
        // On disk as Keep returns, before anything else happens.
        EXPECT_EQ(Shown(kAlice, 0, false), expected) << text;
    }
    keeper.KeepSent(kAlice, Said("my answer", ++id));
    expected.push_back("<my answer");
    EXPECT_EQ(Shown(kAlice, 0, false), expected);

    // Written as the chats have always written a message: its time, and the
    // direction with the bytes 0 and 1.
    CYolArray<CTLVCol> records;
    ASSERT_EQ(history.LoadHistoryRecords(kAlice, 1, records), 0);
    ASSERT_EQ(records.Count(), 1);
    EXPECT_EQ(Bytes(records[0].GetTLV(CHistoryFile::TlvDirection)->GetValue(),
                    records[0].GetTLV(CHistoryFile::TlvDirection)->GetValue() + 3),
              Hex("01 00 01"));
    EXPECT_EQ(CPacker::Unpack32(records[0].GetTLV(CHistoryFile::TlvTime)->GetValue()), 1700000000u + id);

    keeper.Attach(nullptr);
    keeper.Keep(kAlice, Said("after the history went", ++id));
    EXPECT_EQ(Shown(kAlice, 0, false), expected);
}

// alice's messages 1 and 3 and bob's 5 arrived; alice's 2 and 4 and bob's 6
// are still on their way. A chat loading now shows the newest of the rest,
// as many as it asks for; each one it passed over shows once it arrives.
TEST_F(HistoryKeeperTest, AChatLoadingMeanwhilePassesOverWhatIsOnItsWay) {
    for (unsigned int id = 1; id <= 4; ++id)
        keeper.Keep(kAlice, Said("a" + std::to_string(id), id));
    keeper.KeepSent(kAlice, Said("mine", 10));
    keeper.Arrived(kAlice, 10, true);
    keeper.Keep(kBob, Said("b5", 5));
    keeper.Keep(kBob, Said("b6", 6));
    for (unsigned int id : {1, 3})
        keeper.Arrived(kAlice, id);
    keeper.Arrived(kBob, 5);
    keeper.Arrived(kAlice, 5);  // bob's message, not alice's: changes nothing

    struct Case {
        unsigned int contact, maxCount;
        std::vector<std::string> shown;
    };
    const Case before[] = {
        {kAlice, 0, {"a1", "a3", "<mine"}},
        {kAlice, 2, {"a3", "<mine"}},
        {kMeta, 0, {"a1", "a3", "b5", "<mine"}},
        {kMeta, 3, {"a3", "b5", "<mine"}},
    };
    for (const Case& c : before)
        EXPECT_EQ(Shown(c.contact, c.maxCount), c.shown) << std::hex << c.contact << " " << c.maxCount;
    EXPECT_EQ(Shown(kAlice, 2, false), (std::vector<std::string>{"a4", "<mine"})) << "the history dialog sees all";

    keeper.Arrived(kAlice, 2);
    keeper.Arrived(kAlice, 4);
    keeper.Arrived(kBob, 6);
    EXPECT_EQ(Shown(kAlice, 3), (std::vector<std::string>{"a3", "a4", "<mine"}));
    EXPECT_EQ(Shown(kMeta, 0), (std::vector<std::string>{"a1", "a2", "a3", "a4", "b5", "b6", "<mine"}));
}

// The delivering account keeps one message after another and hands each on
// to the window's thread, as the contact list's queue does; the window's
// thread opens the chat while some are kept and not yet arrived, loading
// its history, and adds every message that arrives from then on. Wherever
// the chat opens, each message shows once and in order.
TEST_F(HistoryKeeperTest, AChatOpeningWhileMessagesArriveShowsEachOnce) {
    constexpr unsigned int kMessages = 40;
    for (unsigned int openAt : {0u, 1u, 17u, kMessages - 1}) {
        SCOPED_TRACE(openAt);
        std::filesystem::remove_all(folder);
        std::mutex lock;
        std::condition_variable handed;
        std::deque<unsigned int> queue;
        const unsigned int first = openAt * 1000 + 1;
        std::thread account([&] {
            for (unsigned int id = first; id < first + kMessages; ++id) {
                keeper.Keep(kAlice, Said("m" + std::to_string(id), id));
                std::lock_guard<std::mutex> hold(lock);
                queue.push_back(id);
                handed.notify_one();
            }
        });
        std::vector<std::string> shown, expected;
        bool open = false;
        for (unsigned int arrived = 0; arrived < kMessages; ++arrived) {
            unsigned int id;
            {
                std::unique_lock<std::mutex> hold(lock);
                handed.wait(hold, [&] { return !queue.empty(); });
                if (!open && arrived == openAt) {
                    // At least the message waiting here is on its way.
                    hold.unlock();
                    shown = Shown(kAlice, 0);
                    open = true;
                    hold.lock();
                }
                id = queue.front();
                queue.pop_front();
            }
            keeper.Arrived(kAlice, id);
            expected.push_back("m" + std::to_string(id));
            if (open)
                shown.push_back(expected.back());
        }
        account.join();
        EXPECT_EQ(shown, expected);
    }
}

// A server that is told a message arrived only once it is kept delivers it
// again when the program died in between: whatever point the crash fell
// on, the message is in the history once after the next start. A message
// alike in all but its name is another one, and so is one of a name the
// network has since been told to forget.
TEST_F(HistoryKeeperTest, AMessageDeliveredAgainAfterACrashIsKeptOnceWhereverTheCrashFell) {
    using Protocols::Delivery;
    const std::string aliceFile = folder + "P_bob_alice.yhf";
    const struct {
        const char* crash;
        bool kept, recordWritten;
        Delivery again;
    } cases[] = {
        {"before it was kept", false, false, Delivery::Kept},
        {"between its note and its record", true, false, Delivery::Kept},
        {"after its record, before the server heard", true, true, Delivery::KeptBefore},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.crash);
        std::filesystem::remove_all(folder);
        keeper.Attach(&history);
        keeper.Keep(kAlice, Said("earlier", 1));
        const auto before = std::filesystem::file_size(aliceFile);
        if (c.kept) {
            EXPECT_EQ(keeper.Keep(kAlice, Stored("stored", 2, "offline 01")), Delivery::Kept);
        }
        if (!c.recordWritten)
            std::filesystem::resize_file(aliceFile, before);

        keeper.Attach(nullptr);
        CHistoryKeeper restarted;
        restarted.Attach(&history);
        EXPECT_EQ(restarted.Keep(kAlice, Stored("stored", 3, "offline 01")), c.again);
        EXPECT_EQ(Shown(kAlice, 0, false), (std::vector<std::string>{"earlier", "stored"}));

        EXPECT_EQ(restarted.Keep(kAlice, Stored("stored", 4, "offline 02")), Delivery::Kept) << "another name";
        restarted.Forget(kAlice, W("offline 01"));
        EXPECT_EQ(restarted.Keep(kAlice, Stored("stored", 5, "offline 01")), Delivery::Kept) << "forgotten";
        EXPECT_EQ(restarted.Keep(kBob, Stored("stored", 6, "offline 02")), Delivery::Kept) << "another contact";
        EXPECT_EQ(Shown(kAlice, 0, false), (std::vector<std::string>{"earlier", "stored", "stored", "stored"}));
        restarted.Attach(nullptr);
    }
}

// The disk is full (here: no file may grow past alice's): a message that
// cannot be written is not kept, the account hears so and leaves it to its
// server, and the user hears once that messages are not being kept, though
// another file still takes one into a block it holds; again only once
// alice's file took a message and then could not. What alice's file could
// not take is written, in its place, by the first keep that finds room: her
// stored message, which her server delivers again, is kept once and not
// shown again, nor is it while there is still no room.
TEST_F(HistoryKeeperTest, AMessageThatCannotBeWrittenIsNotKeptAndTheUserToldOnceUntilItsFileTakesOneAgain) {
    using Protocols::Delivery;
    const std::string aliceFile = folder + "P_bob_alice.yhf";
    for (unsigned int id = 1; id <= 5; ++id)
        keeper.Keep(kAlice, Said("kept", id));
    keeper.Keep(kBob, Said("kept", 6));
    {
        FileSizeLimit full(std::filesystem::file_size(aliceFile));
        EXPECT_EQ(keeper.Keep(kAlice, Said("lost", 7)), Delivery::NotKept);
        EXPECT_EQ(keeper.Keep(kAlice, Stored("lost stored", 8, "offline 08")), Delivery::NotKept);
        keeper.KeepSent(kAlice, Said("my lost answer", 9));
        EXPECT_EQ(keeper.Keep(kBob, Said("fits", 10)), Delivery::Kept);
        EXPECT_EQ(keeper.Keep(kAlice, Said("lost again", 11)), Delivery::NotKept);
        bool shownBefore = false;
        EXPECT_EQ(keeper.Keep(kAlice, Stored("lost stored", 12, "offline 08"), &shownBefore), Delivery::NotKept)
            << "comes again, still no room";
        EXPECT_TRUE(shownBefore);
        EXPECT_EQ(context.notKept, std::vector<int>{EFBIG}) << "told once, with the reason";
    }
    bool shownBefore = false;
    EXPECT_EQ(keeper.Keep(kAlice, Stored("lost stored", 13, "offline 08"), &shownBefore), Delivery::KeptBefore)
        << "comes again, room";
    EXPECT_FALSE(shownBefore);
    EXPECT_EQ(keeper.Keep(kAlice, Stored("lost stored", 14, "offline 08")), Delivery::KeptBefore);
    {
        FileSizeLimit full(std::filesystem::file_size(aliceFile));
        EXPECT_EQ(keeper.Keep(kAlice, Said("lost three", 15)), Delivery::NotKept);
    }
    EXPECT_EQ(context.notKept.size(), 2u) << "told again: room came and went";
    EXPECT_EQ(keeper.Keep(kAlice, Said("later", 16)), Delivery::Kept);
    EXPECT_EQ(Shown(kAlice, 0, false),
              (std::vector<std::string>{"kept", "kept", "kept", "kept", "kept", "lost", "lost stored",
                                        "<my lost answer", "lost again", "lost three", "later"}));
    EXPECT_EQ(Shown(kBob, 0, false), (std::vector<std::string>{"kept", "fits"}));
    // Shown when they came: a chat that opens now does not wait for them.
    for (unsigned int id = 1; id <= 5; ++id)
        keeper.Arrived(kAlice, id);
    keeper.Arrived(kAlice, 16);
    EXPECT_EQ(Shown(kAlice, 0), Shown(kAlice, 0, false));
}

// What a full disk kept out is written once there is room, though nothing
// more arrives: by a retry on the clock while the program runs, and by the
// keeper as it goes, or leaves its history, at a normal quit.
TEST_F(HistoryKeeperTest, WhatWaitsOnAFullDiskIsWrittenWithoutANewMessage) {
    using Protocols::Delivery;
    const std::string aliceFile = folder + "P_bob_alice.yhf";
    WatchedClock clock;
    std::mutex lock;
    std::condition_variable synced;
    int syncs = 0;
    const auto counting = [&](const CYolString& path) {
        const bool onDisk = CHistoryFile::Sync(path);
        {
            std::lock_guard<std::mutex> hold(lock);
            ++syncs;
        }
        synced.notify_all();
        return onDisk;
    };
    const auto keptOut = [&](CHistoryKeeper& by, unsigned int firstId) {
        by.Keep(kAlice, Said("kept", firstId));
        by.Flush();
        FileSizeLimit full(std::filesystem::file_size(aliceFile));
        EXPECT_EQ(by.Keep(kAlice, Said("waits", firstId + 1)), Delivery::NotKept);
    };
    {
        SCOPED_TRACE("the retry");
        CHistoryKeeper retrying(counting);
        retrying.Attach(&history);
        keptOut(retrying, 1);
        std::unique_lock<std::mutex> hold(lock);
        const int before = syncs;
        hold.unlock();
        clock.Advance(CHistoryKeeper::kRetryMs);
        hold.lock();
        ASSERT_TRUE(synced.wait_for(hold, std::chrono::seconds(30), [&] { return syncs > before; }));
        hold.unlock();
        EXPECT_EQ(Shown(kAlice, 0, false), (std::vector<std::string>{"kept", "waits"}));
    }
    const struct {
        const char* how;
        bool detached;
    } quits[] = {{"the keeper goes", false}, {"the history is detached", true}};
    unsigned int id = 10;
    for (const auto& quit : quits) {
        SCOPED_TRACE(quit.how);
        const std::vector<std::string> before = Shown(kAlice, 0, false);
        {
            CHistoryKeeper going;
            going.Attach(&history);
            keptOut(going, id);
            if (quit.detached)
                going.Attach(nullptr);
        }
        std::vector<std::string> expected = before;
        expected.insert(expected.end(), {"kept", "waits"});
        EXPECT_EQ(Shown(kAlice, 0, false), expected);
        id += 2;
    }
}

// Detaching waits for the keeps in progress: the history may go at once.
TEST_F(HistoryKeeperTest, AHistoryDetachedWhileAnAccountKeepsMayGoAtOnce) {
    auto detached = std::make_unique<CHistoryController>(context, W(folder));
    keeper.Attach(detached.get());
    std::promise<void> keeping;
    std::thread account([&] {
        for (unsigned int id = 1; id <= 200; ++id) {
            keeper.Keep(kAlice, Said("m", id));
            if (id == 1)
                keeping.set_value();
        }
    });
    keeping.get_future().wait();
    keeper.Attach(nullptr);
    detached.reset();
    account.join();
    EXPECT_FALSE(Shown(kAlice, 0, false).empty());
}

// The keeper's disk, held shut until the test opens it: each sync of a file
// is recorded, and answered as the test says once the disk opens.
class GatedDisk {
public:
    bool Sync(const CYolString& path) {
        std::unique_lock<std::mutex> hold(lock);
        syncs.push_back(path.ToUtf8().substr(path.ToUtf8().rfind('/') + 1));
        changed.notify_all();
        changed.wait(hold, [this] { return open; });
        if (!works)
            errno = EIO;
        return works && CHistoryFile::Sync(path);
    }
    void WaitForSyncs(size_t count) {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [&] { return syncs.size() >= count; });
    }
    void Open(bool working = true) {
        std::lock_guard<std::mutex> hold(lock);
        open = true;
        works = working;
        changed.notify_all();
    }
    std::vector<std::string> Syncs() {
        std::lock_guard<std::mutex> hold(lock);
        return syncs;
    }

private:
    std::mutex lock;
    std::condition_variable changed;
    bool open = false;
    bool works = true;
    std::vector<std::string> syncs;
};

class KeeperSyncTest : public HistoryKeeperTest {
protected:
    void SetUp() override {
        context.AddTheContacts();
        gated.Attach(&history);
    }
    void TearDown() override {
        disk.Open();
        gated.Attach(nullptr);
    }
    // Registers for the sync of everything kept so far; the answer lands in
    // `answers` in the order the keeper gives them.
    bool Await() {
        return gated.WhenSynced([this](bool onDisk) {
            std::lock_guard<std::mutex> hold(answerLock);
            answers.push_back(onDisk);
            answered.notify_all();
        });
    }
    std::vector<bool> WaitForAnswers(size_t count) {
        std::unique_lock<std::mutex> hold(answerLock);
        answered.wait(hold, [&] { return answers.size() >= count; });
        return answers;
    }

    GatedDisk disk;
    CHistoryKeeper gated{[this](const CYolString& path) { return disk.Sync(path); }};
    std::mutex answerLock;
    std::condition_variable answered;
    std::vector<bool> answers;
};

// A keep returns while the disk is still busy with an earlier one, and the
// messages kept meanwhile, to several files, go to disk in one pass: a sync
// a file, whatever the number of messages; each waiter hears in turn.
TEST_F(KeeperSyncTest, KeepsDoNotWaitForTheDiskAndOnePassSyncsAllThatCameMeanwhile) {
    EXPECT_FALSE(Await()) << "nothing kept: nothing to wait for";
    ASSERT_EQ(gated.Keep(kAlice, Said("first", 1)), Protocols::Delivery::Kept);
    EXPECT_TRUE(Await());
    disk.WaitForSyncs(1);
    for (unsigned int id = 2; id <= 200; ++id)
        ASSERT_EQ(gated.Keep(id % 2 ? kAlice : kBob, Said("m" + std::to_string(id), id)), Protocols::Delivery::Kept);
    gated.KeepSent(kBob, Said("my answer", 201));
    EXPECT_TRUE(Await());
    EXPECT_EQ(Shown(kAlice, 1, false), std::vector<std::string>{"m199"}) << "written before the sync";
    disk.Open();
    EXPECT_EQ(WaitForAnswers(2), (std::vector<bool>{true, true}));
    gated.Flush();
    std::vector<std::string> syncs = disk.Syncs();
    std::sort(syncs.begin() + 1, syncs.end());
    EXPECT_EQ(syncs, (std::vector<std::string>{"P_bob_alice.yhf", "J_me@example.org_bob@example.org.yhf",
                                                "P_bob_alice.yhf"}));
    EXPECT_FALSE(Await());
}

// A sync that fails: its waiters hear the messages are not on disk, and the
// user is told once, with the reason, as of a write that failed.
TEST_F(KeeperSyncTest, ASyncThatFailsIsToldToItsWaitersAndToTheUserOnce) {
    ASSERT_EQ(gated.Keep(kAlice, Said("one", 1)), Protocols::Delivery::Kept);
    ASSERT_TRUE(Await());
    ASSERT_EQ(gated.Keep(kAlice, Said("two", 2)), Protocols::Delivery::Kept);
    ASSERT_TRUE(Await());
    disk.Open(false);
    EXPECT_EQ(WaitForAnswers(2), (std::vector<bool>{false, false}));
    gated.Flush();
    EXPECT_EQ(context.notKept, std::vector<int>{EIO});
}

// What was kept is on disk, and counted in its file's header, once the
// keeper is gone: a normal quit leaves nothing for a power cut.
TEST_F(HistoryKeeperTest, WhatWasKeptIsSyncedAndCountedBeforeTheKeeperGoes) {
    auto owned = std::make_unique<CHistoryKeeper>();
    owned->Attach(&history);
    for (unsigned int id = 1; id <= 50; ++id)
        owned->Keep(kAlice, Said("m", id));
    owned.reset();
    std::ifstream file(folder + "P_bob_alice.yhf", std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    CHistoryFile::Header header;
    ASSERT_EQ(CHistoryFile::ParseHeader(bytes.data(), bytes.size(), header), CHistoryFile::Ok);
    EXPECT_EQ(header.MessageCount(), 50u);
    EXPECT_EQ(header.LastMessageNumber(), 50u);
    EXPECT_EQ(header.Size() + int64_t(header.TotalBytes()), int64_t(bytes.size()));
}

}  // namespace
