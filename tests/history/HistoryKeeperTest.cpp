// The history keeper: what a contact wrote is in its history file when Keep
// returns, and a chat that loads its history while a kept message is still
// on its way to the windows passes over it, so the message shows once, when
// it arrives; even with the keeps on another thread.

#include "CHistoryKeeper.h"
#include "CPacker.h"
#include "HistoryTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <future>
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

class HistoryKeeperTest : public ::testing::Test {
protected:
    void SetUp() override {
        context.AddTheContacts();
        keeper.Attach(&history);
    }

    // The contact's history as a chat shows it, passing over what is on
    // its way, or all of it; "<" before an outgoing message.
    std::vector<std::string> Shown(unsigned int contact, unsigned int maxCount, bool passOver = true) {
        CYolArray<CHistoryController::CHistoryMessageRecord> records;
        const CHistoryController::PassOver onItsWay = passOver ? keeper.PassOver() : CHistoryController::PassOver();
        const int rc = contact == kMeta ? history.LoadMetaContactHistory(kMeta, maxCount, records, onItsWay)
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

}  // namespace
