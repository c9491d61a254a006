// Taking in a chat message as unread (CUnreadMessages::Arrived, on the
// delivering account's thread) with 0 and with 1,000 messages already
// unread: the cost must not grow with what waits, since the file is written
// on a thread of its own, coalesced. BM_Arrived/0 is the reference for
// BM_Arrived/1000 in the same run. BM_Burst is 10,000 messages taken in and
// then on disk (Flush), per message, the writer's work included.

#include "BenchSmoke.h"
#include "CUnreadMessages.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using CL::CUnreadMessages;

// A folder of its own holding the file, removed at exit.
struct Folder {
    std::string path;
    Folder() {
        char pattern[] = "/tmp/yol-bench-unread-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            std::abort();
        path = pattern;
    }
    ~Folder() { std::filesystem::remove_all(path); }
    CYolString File() const { return CYolString::FromUtf8(path + "/unread.yol"); }
};

Protocols::MessageInfo Message(unsigned int id) {
    Protocols::MessageInfo message;
    message.messageId = id;
    message.kind = Protocols::MessageKind::Text;
    message.time = CYolTime();
    message.text = CYolString::FromUtf8("a message of an ordinary length, " + std::to_string(id));
    return message;
}

const CYolString kWaiting = CYolString::FromUtf8("Ruv 100200|100300");
const CYolString kSender = CYolString::FromUtf8("Zem alice@mail.ru|bob@mail.ru");
constexpr unsigned int kWaitingId = 1;
constexpr unsigned int kSenderId = 2;
constexpr int kBatch = 100;

// Unread already: `count` messages of another contact, on disk.
void Fill(CUnreadMessages& unread, const Folder& folder, long count) {
    unread.Open(folder.File(), {});
    for (long i = 0; i < count; ++i)
        unread.Arrived(kWaitingId, kWaiting, Message(static_cast<unsigned int>(i)));
    unread.Flush();
}

void BM_Arrived(benchmark::State& state) {
    Folder folder;
    CUnreadMessages unread;
    Fill(unread, folder, state.range(0));
    unsigned int id = 0x8000;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i)
            unread.Arrived(kSenderId, kSender, Message(id + static_cast<unsigned int>(i)));
        // Read again, so that each batch finds as many waiting.
        state.PauseTiming();
        for (int i = 0; i < kBatch; ++i)
            unread.Shown(kSenderId, id + static_cast<unsigned int>(i));
        unread.Read({kSenderId}, static_cast<unsigned int>(-1));
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_Arrived)->ArgsProduct({yol_bench::Sizes({0, 1000})})->Unit(benchmark::kMicrosecond);

void BM_Burst(benchmark::State& state) {
    Folder folder;
    const int messages = yol_bench::Amount(10000, 100);
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(folder.path + "/unread.yol");
        CUnreadMessages unread;
        Fill(unread, folder, state.range(0));
        state.ResumeTiming();
        for (int i = 0; i < messages; ++i)
            unread.Arrived(kSenderId, kSender, Message(static_cast<unsigned int>(i)));
        unread.Flush();
    }
    state.SetItemsProcessed(state.iterations() * messages);
}
BENCHMARK(BM_Burst)->ArgsProduct({yol_bench::Sizes({0, 1000})})->Unit(benchmark::kMillisecond);

}  // namespace
