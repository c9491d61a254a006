// The list filer: new contacts reach the port in the order they were added,
// with their values, and each one's answer comes back to its place; a list
// of more than one run is filed on a thread of the filer's own when the
// port allows it, never before Finish otherwise; a run's failure is thrown
// by Finish on the caller's thread; a filer left without Finish stops.

#include "PluginListFiler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// A list port that keeps what AddContacts is given, under a lock of its own
// (the program's list locks every call too). Every other call is unused.
class FilingPort final : public PluginListModel {
public:
    struct Filed {
        unsigned int group;
        std::string login;
        std::string alias;
        unsigned int status;
        std::string text;
    };

    explicit FilingPort(bool anyThread) : anyThread(anyThread) {}

    bool FilesFromAnyThread() override { return anyThread; }
    void ExpectContacts(size_t count) override {
        std::lock_guard<std::mutex> held(lock);
        expectations.push_back({count, calls, std::this_thread::get_id()});
        if (failingExpect)
            throw std::bad_alloc();
    }
    void AddContacts(std::vector<CL::NewContact>& contacts) override {
        std::unique_lock<std::mutex> held(lock);
        if (calls + 1 == heldCall && !gate.wait_for(held, std::chrono::seconds(30), [this] { return opened; }))
            gateTimedOut = true;
        threads.push_back(std::this_thread::get_id());
        if (++calls == failingCall)
            throw std::bad_alloc();
        for (CL::NewContact& added : contacts) {
            filed.push_back({added.groupId, added.login.ToUtf8(), added.alias.ToUtf8(), added.status.status,
                             added.status.text.ToUtf8()});
            // A login the list refuses is answered 0.
            added.contactId = added.login == CYolString(u"refused") ? 0 : nextId++;
        }
    }

    // Lets the held call go on.
    void Open() {
        {
            std::lock_guard<std::mutex> held(lock);
            opened = true;
        }
        gate.notify_all();
    }
    bool GateTimedOut() {
        std::lock_guard<std::mutex> held(lock);
        return gateTimedOut;
    }

    std::vector<Filed> Snapshot() {
        std::lock_guard<std::mutex> held(lock);
        return filed;
    }
    std::vector<std::thread::id> Threads() {
        std::lock_guard<std::mutex> held(lock);
        return threads;
    }
    // Each ExpectContacts: the count, and how many AddContacts came before.
    struct Expectation {
        size_t count;
        int before;
        std::thread::id thread;
    };
    std::vector<Expectation> Expectations() {
        std::lock_guard<std::mutex> held(lock);
        return expectations;
    }

    const bool anyThread;
    int failingCall = 0;  // the call (from 1) that throws; 0: none
    int heldCall = 0;     // the call (from 1) that waits for Open; 0: none
    bool failingExpect = false;

    bool Available() override { return true; }
    bool ReadAccountItems(std::vector<PluginListedItem>&) override { return true; }
    void BeginUpdate() override {}
    void EndUpdate() override {}
    unsigned int CreateGroup(const CYolString&) override { return 0; }
    void RenameGroup(unsigned int, const CYolString&) override {}
    void RemoveGroup(unsigned int) override {}
    unsigned int FindGroup(const CYolString&) override { return 0; }
    unsigned int AddContact(unsigned int, const CYolString&, const CYolString&) override { return 0; }
    void ShowContact(unsigned int, const Protocols::ContactStatusInfo&) override {}
    void RemoveContact(unsigned int) override {}
    void MoveContact(unsigned int, unsigned int) override {}
    unsigned int ParentOf(unsigned int) override { return 0; }
    CYolString Key(unsigned int) override { return {}; }
    CYolString Alias(unsigned int) override { return {}; }
    void SetAlias(unsigned int, const CYolString&) override {}
    unsigned char Flag(unsigned int, const char16_t*) override { return 0; }
    bool ReadFlag(unsigned int, const char16_t*, unsigned char&) override { return false; }
    void SetFlag(unsigned int, const char16_t*, unsigned char) override {}
    void SetValue(unsigned int, const char16_t*, const CYolString&) override {}
    void SetWord(unsigned int, const char16_t*, unsigned short) override {}
    void SetNumber(unsigned int, const char16_t*, unsigned int) override {}
    CYolString Value(unsigned int, const char16_t*) override { return {}; }
    bool ReadNumber(unsigned int, const char16_t*, unsigned int&) override { return false; }
    void SetContactStatus(unsigned int, const Protocols::ContactStatusInfo&) override {}
    void SetTyping(unsigned int, bool) override {}
    bool ShowsBirthdays() override { return false; }
    void MessageAcknowledged(unsigned int, unsigned int) override {}
    void MessageNotSent(const Protocols::MessageInfo&) override {}
    bool AcceptsStrangers() override { return false; }
    unsigned int TemporaryContact(const CYolString&, const CYolString&) override { return 0; }
    bool IsTemporary(unsigned int) override { return false; }
    void RemoveTemporary(unsigned int) override {}
    bool PassesAntispam(unsigned int, const Protocols::MessageInfo&) override { return false; }
    bool TakeHeldRequest(unsigned int, Protocols::MessageInfo&) override { return false; }
    Protocols::Delivery ReceiveMessage(unsigned int, const Protocols::MessageInfo&) override {
        return Protocols::Delivery::Kept;
    }
    void ForgetRedelivery(unsigned int, const CYolString&) override {}

private:
    std::mutex lock;
    std::condition_variable gate;
    bool opened = false;
    bool gateTimedOut = false;
    std::vector<Filed> filed;
    std::vector<std::thread::id> threads;
    std::vector<Expectation> expectations;
    int calls = 0;
    unsigned int nextId = 1000;
};

constexpr size_t kRun = 4;

std::string LoginOf(size_t k) { return k == 5 ? "refused" : "c" + std::to_string(k); }

// Adds `count` contacts, each with values of its own.
void AddMany(PluginListFiler& filer, size_t count) {
    for (size_t k = 0; k < count; ++k) {
        CL::NewContact& added = filer.Add();
        added.groupId = 7 + static_cast<unsigned int>(k % 3);
        added.login = CYolString::FromUtf8(LoginOf(k));
        added.alias = CYolString::FromUtf8("alias " + std::to_string(k));
        added.status.status = static_cast<unsigned int>(k % 5);
        added.status.text = CYolString::FromUtf8("text " + std::to_string(k));
    }
}

struct FilingCase {
    size_t count;
    bool anyThread;
};

class ListFilerTest : public testing::TestWithParam<FilingCase> {};

TEST_P(ListFilerTest, FilesEveryContactInOrderAndAnswersEachPlace) {
    const FilingCase c = GetParam();
    FilingPort port(c.anyThread);
    PluginListFiler filer(port, kRun);
    filer.Expect(c.count);
    AddMany(filer, c.count);
    // A port that wants every call on the account's thread hears nothing
    // before the list is done.
    if (!c.anyThread) {
        EXPECT_TRUE(port.Snapshot().empty());
    }
    // Each run is told once it is filed, in order, its answers final then.
    std::vector<std::pair<size_t, size_t>> told;
    std::vector<unsigned int> answers;
    filer.Finish([&](size_t first, size_t end) {
        told.emplace_back(first, end);
        for (size_t k = first; k < end; ++k)
            answers.push_back(filer.ContactId(k));
    });

    ASSERT_EQ(filer.Count(), c.count);
    ASSERT_EQ(told.size(), (c.count + kRun - 1) / kRun);
    for (size_t r = 0; r < told.size(); ++r) {
        EXPECT_EQ(told[r].first, r * kRun);
        EXPECT_EQ(told[r].second, std::min(c.count, (r + 1) * kRun));
    }
    ASSERT_EQ(answers.size(), c.count);
    for (size_t k = 0; k < c.count; ++k)
        EXPECT_EQ(answers[k], filer.ContactId(k));
    const std::vector<FilingPort::Filed> filed = port.Snapshot();
    ASSERT_EQ(filed.size(), c.count);
    unsigned int expectedId = 1000;
    for (size_t k = 0; k < c.count; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(filed[k].group, 7 + k % 3);
        EXPECT_EQ(filed[k].login, LoginOf(k));
        EXPECT_EQ(filed[k].alias, "alias " + std::to_string(k));
        EXPECT_EQ(filed[k].status, k % 5);
        EXPECT_EQ(filed[k].text, "text " + std::to_string(k));
        EXPECT_EQ(filer.ContactId(k), k == 5 ? 0u : expectedId++);
    }

    // One run or less goes in one call on this thread; more go on the
    // filer's thread when the port allows it.
    const std::vector<std::thread::id> threads = port.Threads();
    EXPECT_EQ(threads.size(), (c.count + kRun - 1) / kRun);
    const bool elsewhere = c.anyThread && c.count > kRun;
    for (const std::thread::id& id : threads)
        EXPECT_EQ(id != std::this_thread::get_id(), elsewhere);

    // A list of more than one run is announced once, before its first run
    // is filed, by the filer's thread when there is one (while this one
    // composes); a shorter one is filed in one call with nothing to size.
    const std::vector<FilingPort::Expectation> expectations = port.Expectations();
    if (c.count > kRun) {
        ASSERT_EQ(expectations.size(), 1u);
        EXPECT_EQ(expectations[0].count, c.count);
        EXPECT_EQ(expectations[0].before, 0);
        EXPECT_EQ(expectations[0].thread != std::this_thread::get_id(), c.anyThread);
    } else {
        EXPECT_TRUE(expectations.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ListFilerTest,
                         testing::Values(FilingCase{0, true}, FilingCase{3, true}, FilingCase{4, true},
                                         FilingCase{5, true}, FilingCase{8, true}, FilingCase{9, true},
                                         FilingCase{41, true}, FilingCase{4, false}, FilingCase{9, false},
                                         FilingCase{41, false}));

TEST(ListFilerTold, ARunIsToldWhileTheRunsAfterItAreStillBeingFiled) {
    // The third run waits until the first two have been told: were they
    // told only once every run is filed, it would wait for good.
    FilingPort port(true);
    port.heldCall = 3;
    PluginListFiler filer(port, kRun);
    filer.Expect(3 * kRun);
    AddMany(filer, 3 * kRun);
    std::vector<size_t> ends;
    filer.Finish([&](size_t, size_t end) {
        ends.push_back(end);
        if (end == 2 * kRun)
            port.Open();
    });
    EXPECT_FALSE(port.GateTimedOut());
    EXPECT_EQ(ends, (std::vector<size_t>{kRun, 2 * kRun, 3 * kRun}));
}

TEST(ListFilerFailure, AFailureToSizeTheListIsThrownByFinishAndNothingIsFiled) {
    FilingPort port(true);
    port.failingExpect = true;
    PluginListFiler filer(port, kRun);
    filer.Expect(3 * kRun);
    AddMany(filer, 3 * kRun);
    EXPECT_THROW(filer.Finish(), std::bad_alloc);
    EXPECT_TRUE(port.Snapshot().empty());
}

TEST(ListFilerFailure, ARunsFailureIsThrownByFinishAndTheRestIsNotFiled) {
    for (const bool anyThread : {true, false}) {
        SCOPED_TRACE(anyThread);
        FilingPort port(anyThread);
        port.failingCall = 2;
        PluginListFiler filer(port, kRun);
        AddMany(filer, 4 * kRun + 1);
        std::vector<size_t> ends;
        EXPECT_THROW(filer.Finish([&](size_t, size_t end) { ends.push_back(end); }), std::bad_alloc);
        // The first run went in; none after the failed one was offered,
        // and none from the failed one on was told.
        EXPECT_EQ(port.Snapshot().size(), kRun);
        EXPECT_EQ(port.Threads().size(), 2u);
        EXPECT_LE(ends.size(), 1u);
    }
}

TEST(ListFilerFailure, AFilerLeftWithoutFinishStopsItsThread) {
    FilingPort port(true);
    {
        PluginListFiler filer(port, kRun);
        AddMany(filer, 40 * kRun + 1);
    }
    // What was filed is a beginning of the list, in order, and nothing
    // reaches the port once the filer is gone.
    const std::vector<FilingPort::Filed> filed = port.Snapshot();
    EXPECT_LE(filed.size(), 40 * kRun);
    for (size_t k = 0; k < filed.size(); ++k)
        EXPECT_EQ(filed[k].login, LoginOf(k));
    EXPECT_EQ(port.Snapshot().size(), filed.size());
}

}  // namespace
