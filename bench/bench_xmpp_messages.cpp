// The heap the XMPP account's message handling holds per 1,000 messages it
// has finished with: the user's messages each go out, the server answers
// the ping behind them, and as many come from the contact asking for a
// receipt, which is answered; none of them is of any further use. Measured
// on the real messages class (its tables of sent messages, of receipts
// awaited, of names of messages kept), after a warm-up, with the freed pages
// handed back before each look. The reference in the same run does the same
// stanza work without the class: the incoming stanzas parsed and dropped,
// the outgoing ones built, written out and dropped. A day of chatting must
// leave both near nothing.

#include "BenchSmoke.h"
#include "XmppCapabilities.h"
#include "XmppFeatureSupport.h"
#include "XmppMessages.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <map>
#include <string>

namespace {

using XmppFeatureTest::RecordingContactList;
using XmppFeatureTest::Stanza;

// A sink that writes nothing anywhere: only the answers awaited are kept,
// as the account's table of them does, until they come.
class DroppingSink final : public XmppStanzaSink {
public:
    bool SendStanza(const XmlNode& element) override {
        written += element.Serialize().size();
        return true;
    }
    int SendIq(XmlNode& iq, IqAnswer answer, int = 0) override {
        const int number = NextStanzaNumber();
        iq.SetId(number);
        if (answer)
            answers[number] = std::move(answer);
        SendStanza(iq);
        return number;
    }
    int NextStanzaNumber() override { return ++counter; }
    // The server answers every request waiting, in order.
    void AnswerAll() {
        XmlNode result("iq");
        result.SetAttrNarrow("type", "result");
        while (!answers.empty()) {
            IqAnswer answer = std::move(answers.begin()->second);
            answers.erase(answers.begin());
            answer(result);
        }
    }

    std::map<int, IqAnswer> answers;
    size_t written = 0;
    int counter = 0;
};

std::string Incoming(long i) {
    return "<message from='bob@example.org/phone' type='chat' id='m" + std::to_string(i) +
           "'><body>message number " + std::to_string(i) + "</body><request xmlns='urn:xmpp:receipts'/></message>";
}

size_t HeapInUse() {
    malloc_trim(0);
    return mallinfo2().uordblks;
}

struct Account {
    Account() {
        const unsigned int friends = list.HoldGroup("Friends");
        ContactRecord* entry = contacts.FindOrAddContact(ContactKindRoster, U("bob@example.org"));
        entry->contactId = bob = list.HoldContact(friends, "bob@example.org");
        contacts.UpdateResource(ContactKindRoster, U("bob@example.org/phone"), Protocols::Online, CYolString(), 0);
    }
    // `count` messages each way, every one finished with.
    void Exchange(long count) {
        Protocols::MessageInfo message;
        message.contactId = bob;
        for (long i = 0; i < count; ++i) {
            message.messageId = static_cast<unsigned int>(++sent);
            message.text = CYolString::FromUtf8("answer number " + std::to_string(i));
            messages.Send(message);
            messages.OnMessage(MessageStanza(Stanza(Incoming(i))));
            sink.AnswerAll();
            list.TakeLog();
            list.received.clear();
            list.redeliveries.clear();
        }
    }

    DroppingSink sink;
    CJabberContactMap contacts;
    RecordingContactList list;
    XmppCapabilities caps{contacts};
    XmppMessages messages{sink,
                          contacts,
                          list,
                          [](unsigned int, Protocols::ContactStatusInfo&) {},
                          caps,
                          [] { return true; },
                          [this](IqAnswer answered) {
                              XmlNode ping = MakeIq("get", -1, U("example.org"));
                              ping.AddChild("ping").SetAttrNarrow("xmlns", "urn:xmpp:ping");
                              sink.SendIq(ping, std::move(answered));
                          }};
    unsigned int bob = 0;
    long sent = 0;
};

const long kWarmUp = 1000;

void Report(benchmark::State& state, size_t before, size_t after, long messages) {
    const double grown = after > before ? static_cast<double>(after - before) : 0.0;
    state.counters["heap_KB_per_1000"] = grown / 1024.0 / (static_cast<double>(messages) / 1000.0);
}

// Messages: the size is how many go each way per iteration.
void BM_MessagesEachWay(benchmark::State& state) {
    Account account;
    account.Exchange(kWarmUp);
    const size_t before = HeapInUse();
    long messages = 0;
    for (auto _ : state) {
        account.Exchange(state.range(0));
        messages += 2 * state.range(0);
    }
    Report(state, before, HeapInUse(), messages);
    state.counters["tables"] = static_cast<double>(account.messages.PendingReceiptCount() +
                                                   account.messages.UnconfirmedCount());
}

// The reference: the same stanzas parsed, built and written, nothing kept.
void BM_StanzasAlone(benchmark::State& state) {
    DroppingSink sink;
    auto exchange = [&](long count) {
        for (long i = 0; i < count; ++i) {
            XmlNode out("message");
            out.SetAttrNarrow("type", "chat");
            out.SetAttr("to", U("bob@example.org/phone"));
            out.SetId(sink.NextStanzaNumber());
            out.AddWideTextChild("body", CYolString::FromUtf8("answer number " + std::to_string(i)));
            sink.SendStanza(out);
            const XmlNode in = Stanza(Incoming(i));
            benchmark::DoNotOptimize(MessageStanza(in).HasBody());
        }
    };
    exchange(kWarmUp);
    const size_t before = HeapInUse();
    long messages = 0;
    for (auto _ : state) {
        exchange(state.range(0));
        messages += 2 * state.range(0);
    }
    Report(state, before, HeapInUse(), messages);
}

const std::vector<long> kSizes = yol_bench::Sizes({1000, 20000});

}  // namespace

int main(int argc, char** argv) {
    for (long size : kSizes) {
        benchmark::RegisterBenchmark("BM_StanzasAlone", BM_StanzasAlone)->Arg(size);
        benchmark::RegisterBenchmark("BM_MessagesEachWay", BM_MessagesEachWay)->Arg(size);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
