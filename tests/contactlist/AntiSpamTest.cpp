/*
 * Drives the contact list's question-and-answer spam filter through a recording host that stands
 * in for the model, backed by a real settings database in a temporary folder. Each test sets the
 * question, answer and confirmation through the filter's setters, which store them in that
 * database. It then feeds messages per sender id and checks both the verdict, Drop or Deliver, and
 * the replies the host was asked to send. A sender goes from unseen to asked; a right answer lets
 * one message through before the question comes again, while a wrong one blocks for good.
 * Authorization requests are held until the right answer releases them.
 */
#include "CAntiSpamFilter.h"
#include "CYolDatabaseImpl.h"
#include "TestSupport.h"
#include "YolGuids.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using CL::CAntiSpamFilter;
using Protocols::MessageInfo;

namespace {

// Stands in for the model: hands out the database and records every reply.
class RecordingHost : public CL::MAntiSpamHost {
public:
    // Returns whatever database the test stored, which may be null to exercise the defaults.
    Database::CYolDatabase* AntispamDatabase() override { return database; }
    // The reply is recorded under the mutex, but onSend runs after the lock is dropped. The
    // callback in ReplyIsSentWithNoLockHeld makes another thread send through this same host, and
    // that send would block on the mutex if it were still held.
    void SendAntispamReply(const MessageInfo& reply) override {
        {
            std::lock_guard<std::mutex> hold(mutex);
            replies.push_back(reply);
        }
        if (onSend)
            onSend(reply);
    }

    // Returns a copy taken under the lock, so callers can inspect it while other threads keep
    // appending.
    std::vector<MessageInfo> Replies() {
        std::lock_guard<std::mutex> hold(mutex);
        return replies;
    }
    // The texts sent to one contact, in order.
    std::vector<std::string> SentTo(unsigned int contactId) {
        std::vector<std::string> texts;
        for (const MessageInfo& reply : Replies())
            if (reply.contactId == contactId)
                texts.push_back(reply.text.ToUtf8());
        return texts;
    }

    // Public so that tests can swap or null the database and hook onSend before any check.
    Database::CYolDatabase* database = nullptr;
    std::function<void(const MessageInfo&)> onSend;

private:
    std::mutex mutex;
    std::vector<MessageInfo> replies;
};

// Only the text is set. Tests that need a kind, id or flags fill those in afterwards.
MessageInfo Message(const std::string& utf8) {
    MessageInfo message;
    message.text = W(utf8);
    return message;
}

class AntiSpam : public TempFolderTest {
protected:
    // Members are built in declaration order: database, then host, then filter bound to host. The
    // body wires host to the database once all three exist.
    AntiSpam() { host.database = &database; }

    void Configure(const char* question, const char* answer, const char* confirm) {
        filter.SetAntispamQuestion(W(question));
        filter.SetAntispamAnswer(W(answer));
        filter.SetAntispamConfirm(W(confirm));
    }
    int Check(unsigned int contactId, const std::string& text) { return filter.CheckAntispam(contactId, Message(text)); }

    // The settings file lives in the fixture's temporary folder.
    Database::CYolDatabaseImpl database{nullptr, W(PathOf("settings.yol"))};
    RecordingHost host;
    CAntiSpamFilter filter{host};
};

// The filter treats sender ids as plain numbers; tests make further senders by adding to this one.
constexpr unsigned int kSender = 0x80000007;
// Short names keep the verdict tables readable.
constexpr int D = CAntiSpamFilter::Drop;
constexpr int P = CAntiSpamFilter::Deliver;

// One message of a sender and what must come of it.
struct Step {
    const char* text;
    int verdict;
    const char* reply;  // the text sent back, or null for none
};

struct Dialogue {
    const char* name;
    const char* question;
    const char* answer;
    const char* confirm;
    std::vector<Step> steps;
};

TEST_F(AntiSpam, RunsTheQuestionAndAnswerDialogue) {
    // Read each row as one sender's messages in turn. The first always meets the question and the
    // second is judged as the answer. A right answer lets exactly one more message through, after
    // which the question comes again; a wrong answer leaves every later message dropped without a
    // reply.
    const std::vector<Dialogue> dialogues = {
        {"right answer in another case lets exactly one message through",
         "Name our bird?", "Plumo", "Thanks!",
         {{"hi", D, "Name our bird?"}, {"pLUMO", D, "Thanks!"}, {"hello", P, nullptr},
          {"again", D, "Name our bird?"}}},
        {"wrong answer blocks for good",
         "Name our bird?", "Plumo", "Thanks!",
         {{"hi", D, "Name our bird?"}, {"plumo?", D, nullptr}, {"Plumo", D, nullptr}, {"hi", D, nullptr}}},
        {"Cyrillic answers fold case",
         "Как зовут птицу?", "Плюмо Ёжик", "Спасибо",
         {{"привет", D, "Как зовут птицу?"}, {"пЛЮМО ёЖИК", D, "Спасибо"}, {"Здравствуйте", P, nullptr}}},
        {"Cyrillic letters are not confused with their Latin look-alikes",
         "?", "Плюмо", "ok",
         {{"hi", D, "?"}, {"ПЛЮMO", D, nullptr}, {"Плюмо", D, nullptr}}},
        {"Greek and accented Latin fold too",
         "?", "ΣΟΦΙΑ café", "ok",
         {{"hi", D, "?"}, {"σοφια CAFÉ", D, "ok"}, {"x", P, nullptr}}},
        {"an empty answer matches only an empty reply",
         "?", "", "ok",
         {{"hi", D, "?"}, {"", D, "ok"}, {"now", P, nullptr}}},
        {"a reply to an empty answer setting blocks",
         "?", "", "ok",
         {{"hi", D, "?"}, {"anything", D, nullptr}, {"", D, nullptr}}},
        {"empty question and confirmation are not sent",
         "", "Plumo", "",
         {{"hi", D, nullptr}, {"plumo", D, nullptr}, {"hello", P, nullptr}}},
    };
    // Each dialogue gets a sender the filter has never seen, because a sender's state outlasts a
    // change of settings.
    unsigned int contactId = kSender;
    for (const Dialogue& dialogue : dialogues) {
        SCOPED_TRACE(dialogue.name);
        Configure(dialogue.question, dialogue.answer, dialogue.confirm);
        ++contactId;
        for (const Step& step : dialogue.steps) {
            SCOPED_TRACE(step.text);
            // Counting replies before and after each step ties a reply to this one message:
            // exactly one when a text is expected, none otherwise.
            size_t before = host.Replies().size();
            EXPECT_EQ(Check(contactId, step.text), step.verdict);
            std::vector<MessageInfo> replies = host.Replies();
            ASSERT_EQ(replies.size(), before + (step.reply ? 1 : 0));
            if (step.reply) {
                EXPECT_EQ(replies.back().text.ToUtf8(), step.reply);
            }
        }
    }
}

// A stranger's authorization request meets the question as a message does,
// but is never taken for the answer: it waits, the latest one a sender,
// until the sender answers, and only the right answer releases it (taken
// once, in place of the message that answer lets through).
TEST_F(AntiSpam, AnAuthorizationRequestWaitsForTheRightAnswer) {
    // One message or request ('R' first) and what must come of it; after it
    // the test takes the held request: `released` is its text, or null when
    // none is released.
    struct RequestStep {
        const char* text;
        int verdict;
        const char* reply;
        const char* released;
    };
    struct RequestDialogue {
        const char* name;
        const char* answer;
        std::vector<RequestStep> steps;
    };
    const std::vector<RequestDialogue> dialogues = {
        {"the right answer releases the request, once, and uses up the message it allowed",
         "Plumo",
         {{"Rlet me add you", D, "?", nullptr}, {"PLUMO", D, "ok", "let me add you"}, {"hello", D, "?", nullptr}}},
        {"a wrong answer drops the request and blocks",
         "Plumo",
         {{"R", D, "?", nullptr}, {"no idea", D, nullptr, nullptr}, {"Rplease", D, nullptr, nullptr},
          {"plumo", D, nullptr, nullptr}}},
        {"a request made again is no answer: the newer one waits",
         "Plumo",
         {{"Rfirst", D, "?", nullptr}, {"Rsecond", D, nullptr, nullptr}, {"plumo", D, "ok", "second"}}},
        {"a request after a first message waits for the answer too",
         "Plumo",
         {{"hi", D, "?", nullptr}, {"Radd me", D, nullptr, nullptr}, {"plumo", D, "ok", "add me"}}},
        {"an empty request is no empty answer",
         "",
         {{"R", D, "?", nullptr}, {"R", D, nullptr, nullptr}, {"", D, "ok", ""}}},
        {"without a request the right answer lets the next message through",
         "Plumo",
         {{"hi", D, "?", nullptr}, {"plumo", D, "ok", nullptr}, {"hello", P, nullptr, nullptr},
          {"again", D, "?", nullptr}}},
        {"a request once the sender answered right goes through",
         "Plumo",
         {{"hi", D, "?", nullptr}, {"plumo", D, "ok", nullptr}, {"Radd me", P, nullptr, nullptr}}},
    };
    unsigned int contactId = kSender;
    for (const RequestDialogue& dialogue : dialogues) {
        SCOPED_TRACE(dialogue.name);
        Configure("?", dialogue.answer, "ok");
        ++contactId;
        for (const RequestStep& step : dialogue.steps) {
            SCOPED_TRACE(step.text);
            MessageInfo message = Message(step.text);
            // An 'R' prefix marks the step as an authorization request. The prefix is stripped, so
            // the request's text is the rest, possibly empty.
            if (step.text[0] == 'R') {
                message.kind = Protocols::MessageKind::Authorization;
                message.text = W(step.text + 1);
            }
            const size_t before = host.Replies().size();
            EXPECT_EQ(filter.CheckAntispam(contactId, message), step.verdict);
            const std::vector<MessageInfo> replies = host.Replies();
            ASSERT_EQ(replies.size(), before + (step.reply ? 1 : 0));
            if (step.reply) {
                EXPECT_EQ(replies.back().text.ToUtf8(), step.reply);
            }
            MessageInfo released;
            // The held request is taken after every step. This checks that none is released too
            // early and that a released one can be taken only once.
            ASSERT_EQ(filter.TakeHeldRequest(contactId, released), step.released != nullptr);
            if (step.released) {
                EXPECT_EQ(released.text.ToUtf8(), step.released);
                EXPECT_EQ(released.kind, Protocols::MessageKind::Authorization);
                EXPECT_FALSE(filter.TakeHeldRequest(contactId, released));
            }
        }
    }
}

// Every field the sender filled in must come back unchanged from TakeHeldRequest. contactId, never
// set on the request, comes back as the sender's id.
TEST_F(AntiSpam, AReleasedRequestIsTheOneTheSenderMade) {
    Configure("?", "Plumo", "ok");
    MessageInfo request;
    request.messageId = 77;
    request.kind = Protocols::MessageKind::Authorization;
    request.flags = -1;
    request.time = CYolTime(1000000u);
    request.text = W("I am Carol");
    request.extra = W("extra");
    filter.CheckAntispam(kSender, request);
    filter.CheckAntispam(kSender, Message("plumo"));

    MessageInfo released;
    ASSERT_TRUE(filter.TakeHeldRequest(kSender, released));
    EXPECT_EQ(released.contactId, kSender);
    EXPECT_EQ(released.messageId, 77u);
    EXPECT_EQ(released.flags, -1);
    CYolTime sent = released.time;
    EXPECT_EQ(sent.GetUnixTime(), CYolTime(1000000u).GetUnixTime());
    EXPECT_EQ(released.text.ToUtf8(), "I am Carol");
    EXPECT_EQ(released.extra.ToUtf8(), "extra");
}

// The requests of strangers who never answer are not kept without end, and
// one whose temporary contact went is forgotten.
TEST_F(AntiSpam, HeldRequestsAreBoundedAndForgotten) {
    // With 36 more senders than kKept, each leaving a request, the oldest 36 requests are pushed
    // out. Forgetting one of the kept ones leaves kKept − 1 for the right answers to release.
    Configure("?", "Plumo", "ok");
    MessageInfo request = Message("add me");
    request.kind = Protocols::MessageKind::Authorization;
    constexpr unsigned int kKept = CAntiSpamFilter::kHeldRequests, kSenders = kKept + 36;
    for (unsigned int i = 0; i < kSenders; ++i)
        filter.CheckAntispam(kSender + i, request);
    // The last sender's request is among those kept, so forgetting it removes one that would
    // otherwise be released.
    const unsigned int forgotten = kSender + kSenders - 1;
    filter.ForgetHeldRequest(forgotten);
    size_t released = 0;
    for (unsigned int i = 0; i < kSenders; ++i) {
        // A right answer from each sender releases its held request, if it still has one.
        filter.CheckAntispam(kSender + i, Message("plumo"));
        MessageInfo taken;
        if (filter.TakeHeldRequest(kSender + i, taken)) {
            ++released;
            EXPECT_GE(i, kSenders - kKept) << "only the latest are kept";
        }
    }
    EXPECT_EQ(released, kKept - 1);
    // Nothing released, the right answer lets the next message through.
    EXPECT_EQ(Check(forgotten, "hello"), P);
}

TEST_F(AntiSpam, ReplyIsAFreshMessageToTheSender) {
    Configure("Name our bird?", "Plumo", "Thanks!");
    MessageInfo incoming = Message("hi");
    incoming.metaContactId = 0xC0000003;
    incoming.messageId = 77;
    incoming.kind = Protocols::MessageKind::Notice;
    incoming.flags = 5;
    incoming.extra = W("extra");
    filter.CheckAntispam(kSender, incoming);

    // The reply is a new message: the incoming message's ids, kind, flags and extra are not
    // carried over. Its contactId is the sender's id and its kind is Text.
    std::vector<MessageInfo> replies = host.Replies();
    ASSERT_EQ(replies.size(), 1u);
    const MessageInfo& reply = replies[0];
    EXPECT_EQ(reply.contactId, kSender);
    EXPECT_EQ(reply.metaContactId, 0u);
    EXPECT_EQ(reply.messageId, 0u);
    EXPECT_EQ(reply.kind, Protocols::MessageKind::Text);
    EXPECT_EQ(reply.flags, 0);
    EXPECT_TRUE(reply.extra.IsEmpty());
    EXPECT_EQ(reply.text.ToUtf8(), "Name our bird?");
    // The sender's own message is left as it came.
    EXPECT_EQ(incoming.text.ToUtf8(), "hi");
}

TEST_F(AntiSpam, FilterOffDeliversEverythingAndKeepsEachSendersState) {
    Configure("?", "Plumo", "ok");
    const unsigned int asked = kSender, blocked = kSender + 1;
    Check(asked, "hi");
    Check(blocked, "hi");
    Check(blocked, "wrong");
    size_t sent = host.Replies().size();

    // With the filter off, every message is delivered, including one from id 0, and nothing is
    // sent.
    filter.SetAntispamEnable(false);
    for (unsigned int id : {asked, blocked, kSender + 2, 0u})
        EXPECT_EQ(Check(id, "plumo"), P);
    EXPECT_EQ(host.Replies().size(), sent);

    // After re-enabling, each sender picks up where it was: the blocked one stays blocked, the
    // asked one's answer is taken, and a sender first seen while the filter was off starts from
    // the question.
    filter.SetAntispamEnable(true);
    EXPECT_EQ(Check(blocked, "plumo"), D);
    EXPECT_EQ(Check(asked, "plumo"), D);
    EXPECT_EQ(host.SentTo(asked), (std::vector<std::string>{"?", "ok"}));
    EXPECT_EQ(Check(kSender + 2, "plumo"), D);  // never asked while the filter was off
    EXPECT_EQ(host.SentTo(kSender + 2), std::vector<std::string>{"?"});
}

TEST_F(AntiSpam, SendersAreKeptApart) {
    Configure("?", "Plumo", "ok");
    const unsigned int a = kSender, b = kSender + 1;
    Check(a, "hi");
    EXPECT_EQ(Check(b, "plumo"), D);  // b's first message, not an answer
    EXPECT_EQ(Check(b, "wrong"), D);
    // a answers after b's wrong answer, and a's right answer still lets its next message through.
    EXPECT_EQ(Check(a, "plumo"), D);
    EXPECT_EQ(Check(a, "next"), P);
    EXPECT_EQ(Check(b, "plumo"), D);
    EXPECT_EQ(host.SentTo(a), (std::vector<std::string>{"?", "ok"}));
    EXPECT_EQ(host.SentTo(b), std::vector<std::string>{"?"});
}

TEST_F(AntiSpam, NoSenderIsDroppedWithoutReplyOrState) {
    Configure("?", "Plumo", "ok");
    // Id 0 never enters the dialogue: both messages are dropped and nothing is sent.
    EXPECT_EQ(Check(0, "hi"), D);
    EXPECT_EQ(Check(0, "plumo"), D);
    EXPECT_TRUE(host.Replies().empty());
}

TEST_F(AntiSpam, SettingsAreReadOnEveryCall) {
    Configure("?", "Plumo", "ok");
    Check(kSender, "hi");
    // Changing the answer and confirmation between the question and the answer takes effect at
    // once. The new answer matches regardless of case, and the new confirmation goes out.
    filter.SetAntispamAnswer(W("Kiwi"));
    filter.SetAntispamConfirm(W("fine"));
    EXPECT_EQ(Check(kSender, "KIWI"), D);
    EXPECT_EQ(host.SentTo(kSender), (std::vector<std::string>{"?", "fine"}));
}

TEST_F(AntiSpam, SettingsDefaultAndAreStoredAsBytesAndStrings) {
    // With nothing stored, every getter returns its default: on for both flags, empty for the
    // three texts.
    EXPECT_TRUE(filter.GetAntispamEnable());
    EXPECT_TRUE(filter.GetAntispamMsgsFromNIL());
    EXPECT_TRUE(filter.GetAntispamQuestion().IsEmpty());
    EXPECT_TRUE(filter.GetAntispamAnswer().IsEmpty());
    EXPECT_TRUE(filter.GetAntispamConfirm().IsEmpty());

    filter.SetAntispamEnable(false);
    filter.SetAntispamMsgsFromNIL(false);
    Configure("Вопрос", "Ответ", "Да");
    struct {
        const char* key;
        std::vector<unsigned char> bytes;
    } const stored[] = {
        {"AntispamEnable", Hex("00")},
        {"AntispamMsgsFromNIL", Hex("00")},
        {"AntispamQuestion", Hex("D092 D0BE D0BF D180 D0BE D181")},
        {"AntispamAnswer", Hex("D09E D182 D0B2 D0B5 D182")},
        {"AntispamConfirm", Hex("D094 D0B0")},
    };
    for (const auto& row : stored) {
        SCOPED_TRACE(row.key);
        // GetData's size argument goes in as the 64-byte capacity and comes back as the stored
        // length, which trims the buffer before the comparison.
        std::vector<unsigned char> bytes(64);
        unsigned long size = bytes.size();
        ASSERT_TRUE(database.GetData(ContactListGuid, W(row.key), bytes.data(), size));
        bytes.resize(size);
        EXPECT_EQ(bytes, row.bytes);
    }
    EXPECT_FALSE(filter.GetAntispamEnable());
    EXPECT_FALSE(filter.GetAntispamMsgsFromNIL());
    filter.SetAntispamMsgsFromNIL(true);
    EXPECT_TRUE(filter.GetAntispamMsgsFromNIL());
    EXPECT_EQ(filter.GetAntispamAnswer().ToUtf8(), "Ответ");
}

TEST_F(AntiSpam, WithoutDatabaseTheDefaultsApply) {
    // With no database the setter has nowhere to store, so the getter still reports the default.
    // The dialogue runs with empty texts: nothing is sent, and the empty message counts as the
    // right answer.
    host.database = nullptr;
    filter.SetAntispamEnable(false);  // nowhere to keep it
    EXPECT_TRUE(filter.GetAntispamEnable());
    EXPECT_EQ(Check(kSender, "hi"), D);   // asked, with nothing to send
    EXPECT_EQ(Check(kSender, ""), D);     // the empty answer
    EXPECT_EQ(Check(kSender, "now"), P);
    EXPECT_TRUE(host.Replies().empty());
}

// The reply goes out with the filter's lock released: a host that waits, while
// sending, for another thread's check would otherwise never return.
TEST_F(AntiSpam, ReplyIsSentWithNoLockHeld) {
    Configure("?", "Plumo", "ok");
    std::atomic<int> otherVerdict{-1};
    // While the reply to kSender is being sent, the callback checks another sender on a separate
    // thread and waits up to 10 s for it. That check can only finish if the filter released its
    // lock before calling SendAntispamReply.
    host.onSend = [&](const MessageInfo& reply) {
        // The nested check's own reply comes back through onSend, and returning early for other
        // senders keeps it from nesting again.
        if (reply.contactId != kSender)
            return;
        auto other = std::async(std::launch::async, [&] { return Check(kSender + 1, "hi"); });
        ASSERT_EQ(other.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        otherVerdict = other.get();
    };
    EXPECT_EQ(Check(kSender, "hi"), D);
    EXPECT_EQ(otherVerdict, D);
    EXPECT_EQ(host.SentTo(kSender + 1), std::vector<std::string>{"?"});
}

TEST_F(AntiSpam, AccountsCheckTheirSendersConcurrently) {
    Configure("?", "Плюмо", "ok");
    constexpr int kThreads = 6, kSenders = 150;
    std::atomic<int> wrongVerdicts{0};
    std::vector<std::thread> accounts;
    for (int t = 0; t < kThreads; ++t) {
        accounts.emplace_back([&, t] {
            for (int i = 0; i < kSenders; ++i) {
                // Sender ids never overlap across threads: thread t uses kSender + t·150 up to
                // kSender + t·150 + 149.
                unsigned int id = kSender + unsigned(t * kSenders + i);
                bool right = i % 2 == 0;
                int verdicts[] = {Check(id, "hi"), Check(id, right ? "ПЛЮМО" : "нет"), Check(id, "text"),
                                  Check(id, "more")};
                // For a right answer the messages go drop, drop with confirmation, deliver, then
                // drop with the question again. For a wrong answer all four are dropped and only
                // the first is answered.
                int expected[] = {D, D, right ? P : D, D};
                for (int k = 0; k < 4; ++k)
                    wrongVerdicts += verdicts[k] != expected[k];
            }
        });
    }
    for (std::thread& account : accounts)
        account.join();
    // Across 900 senders, 450 right ones get three replies each and 450 wrong ones get one: 1350 +
    // 450 = 1800.
    EXPECT_EQ(wrongVerdicts, 0);
    // Per sender: the question, the confirmation when right and the question
    // again for the message after the delivered one.
    EXPECT_EQ(host.Replies().size(), size_t(kThreads * kSenders / 2 * 3 + kThreads * kSenders / 2));
}

}  // namespace
