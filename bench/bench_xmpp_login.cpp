// Logging an XMPP account in against a real Prosody whose roster for it
// holds 1,000, 5,000, 20,000 and 50,000 contacts (the rig writes them into
// the server's roster store): the time from asking for "online" until every
// contact is in the contact-list model, per contact, with the heap the
// process holds afterwards and the most it held on the way. The reference
// in the same run is a client that only reads: it logs in the same way
// (PLAIN, bind) to the same server, asks for the roster and reads the bytes
// until the answer has come whole, decoding nothing. The complexity lines
// give the growth over the sizes for both.

#include "BenchSmoke.h"
#include "LiveXmppAccount.h"
#include "LoginBench.h"
#include "ProsodyFixture.h"
#include "RawConnection.h"

#include "CYolString.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace {

using namespace XmppPeers;

constexpr const char* kPassword = "secret";
constexpr int kTimeoutMs = 300000;

// One server per roster size, kept for every run of that size.
ProsodyRig& RigFor(int contacts) {
    static std::map<int, std::unique_ptr<ProsodyRig>> rigs;
    auto& rig = rigs[contacts];
    if (!rig)
        rig = std::make_unique<ProsodyRig>(ProsodyRig::Options{{{"alice", kPassword}}, {{"alice", contacts}}});
    return *rig;
}

bool RigUsable(benchmark::State& state, ProsodyRig& rig) {
    if (!RigAvailable()) {
        state.SkipWithError("prosody, openssl or /usr/bin/python3 is missing");
        return false;
    }
    if (!rig.Ready()) {
        state.SkipWithError(rig.Failure().c_str());
        return false;
    }
    return true;
}

// A field of /proc/self/status in KiB: "VmRSS:" the resident size now,
// "VmHWM:" the most since the last reset, which writing 5 to clear_refs
// sets back to the present size. The heap's free pages are handed back
// first, so that what a login grows is counted rather than hidden in what
// an earlier one left free.
long ReadStatusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::string(field).size()));
    return 0;
}
void ResetPeakResident() {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Processor time of the whole process (every thread of the account and the
// contact list), in seconds: the server's own share of a login is not in
// it.
double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// --- the reference: a client that reads the bytes and nothing more ---

// Reads until `marker` has come, searching what is new and the end of the
// read before, which the marker may straddle; false when the server closed.
bool ReadUntil(RawConnection& link, std::string_view marker) {
    std::string window;
    for (;;) {
        const std::string chunk = link.ReadSome(64 * 1024);
        if (chunk.empty())
            return false;
        window += chunk;
        if (window.find(marker) != std::string::npos)
            return true;
        window.erase(0, window.size() - std::min(window.size(), marker.size() - 1));
    }
}

std::string Base64(const std::string& bytes) {
    int length = static_cast<int>(bytes.size());
    char* text = CYolString::Base64Encode(bytes.data(), length);
    std::string out(text, static_cast<size_t>(length));
    std::free(text);
    return out;
}

std::string StreamHeader() {
    return "<?xml version='1.0'?><stream:stream to='localhost' xmlns='jabber:client' "
           "xmlns:stream='http://etherx.jabber.org/streams' version='1.0'>";
}

// The login and the roster; the bytes read in all, 0 on any failure.
size_t ReadLogin(ProsodyRig& rig) {
    RawConnection link;
    if (!link.Connect(rig.PlainPort()) || !link.Send(StreamHeader()) || !ReadUntil(link, "</stream:features>"))
        return 0;
    const std::string credentials = std::string("\0alice\0", 7) + kPassword;
    const std::string plain = Base64(credentials);
    if (!link.Send("<auth xmlns='urn:ietf:params:xml:ns:xmpp-sasl' mechanism='PLAIN'>" + plain + "</auth>") ||
        !ReadUntil(link, "<success") || !link.Send(StreamHeader()) || !ReadUntil(link, "</stream:features>") ||
        !link.Send("<iq type='set' id='b1'><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'/></iq>") ||
        !ReadUntil(link, "</bind>") ||
        !link.Send("<iq type='get' id='r1'><query xmlns='jabber:iq:roster'/></iq>") ||
        !ReadUntil(link, "</query>"))
        return 0;
    return link.BytesRead();
}

// Waits until the server answers a new stream: the work a logout leaves
// it (telling 50,000 contacts the account went away) is done by then, and
// is not counted against the next login.
bool WaitForServer(ProsodyRig& rig) {
    RawConnection link;
    return link.Connect(rig.PlainPort()) && link.Send(StreamHeader()) && ReadUntil(link, "</stream:features>");
}

void BM_RawReaderLogin(benchmark::State& state) {
    const int contacts = static_cast<int>(state.range(0));
    ProsodyRig& rig = RigFor(contacts);
    if (!RigUsable(state, rig))
        return;
    size_t bytes = 0;
    for (auto _ : state) {
        bytes = ReadLogin(rig);
        if (bytes == 0) {
            state.SkipWithError("the raw reader did not get the roster");
            break;
        }
    }
    ReportReader(state, contacts, bytes);
}

// --- our account ---

size_t ContactCount(LiveXmppAccount& account) {
    size_t count = 0;
    for (const CL::CLItemInfo& row : account.Rows())
        count += row.itemId != 0;
    return count;
}

void BM_AccountLogin(benchmark::State& state) {
    const int contacts = static_cast<int>(state.range(0));
    ProsodyRig& rig = RigFor(contacts);
    if (!RigUsable(state, rig))
        return;
    double heapBytes = 0;
    double peakKiB = 0;
    double cpuSeconds = 0;
    int looks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto account = std::make_unique<LiveXmppAccount>();
        account->Setup(rig.Jid("alice"), kPassword, rig.PlainPort(), false);
        ResetPeakResident();
        const size_t before = HeapInUse();
        const long residentBefore = ReadStatusKiB("VmRSS:");
        const double cpuBefore = ProcessCpuSeconds();
        state.ResumeTiming();

        account->SetStatus(Protocols::Online);
        const bool loaded = account->Eventually(
            [&] {
                ++looks;
                return ContactCount(*account) == static_cast<size_t>(contacts);
            },
            kTimeoutMs);

        state.PauseTiming();
        heapBytes = static_cast<double>(HeapInUse()) - static_cast<double>(before);
        cpuSeconds += ProcessCpuSeconds() - cpuBefore;
        peakKiB = static_cast<double>(ReadStatusKiB("VmHWM:") - residentBefore);
        if (!loaded) {
            state.SkipWithError("the roster did not reach the contact list");
            break;
        }
        account.reset();
        WaitForServer(rig);
        state.ResumeTiming();
    }
    ReportAccount(state, contacts, heapBytes);
    // Each look walks the whole list: a high count inflates the time.
    state.counters["looks"] = looks;
    state.counters["peak_rss_growth_KiB"] = peakKiB;
    state.counters["peak_B_per_contact"] = peakKiB * 1024.0 / contacts;
    state.counters["cpu_per_contact"] =
        benchmark::Counter(cpuSeconds / contacts, benchmark::Counter::kAvgIterations);
}

void RosterSizes(benchmark::internal::Benchmark* bench) {
    for (long contacts : yol_bench::Sizes({1000, 5000, 20000, 50000}))
        bench->Arg(contacts);
    bench->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime()->Complexity(benchmark::oN);
}

BENCHMARK(BM_RawReaderLogin)->Apply(RosterSizes);
BENCHMARK(BM_AccountLogin)->Apply(RosterSizes);

}  // namespace
