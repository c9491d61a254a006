#pragma once
// What the login benches report per contact: heap the process holds and
// time, so that lists of different sizes compare directly; and how they
// wait for the list to be in the contact-list model.

#include "BenchSmoke.h"
#include "CEventsClient.h"
#include "CServicesManager.h"
#include "ContactListEvents.h"
#include "CYolString.h"
#include "YolGuids.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>

// The contacts the contact-list model has announced (added less removed),
// counted from its broadcasts. A login bench waits on the count: looking at
// the model instead would walk the whole list at each look.
class AnnouncedContacts final : public Services::CEventsClient {
public:
    // After the model is made, before the login starts.
    explicit AnnouncedContacts(Services::CServicesManager& services) : services(services) {
        key = services.RegisterEventsClient(this, CYolString::FromUtf8("Announced contacts"));
        // Every event of the model, as the program's contact-list views
        // take them: the model announces a list's meta contacts only to
        // somebody listening, and the program always listens.
        for (int event = CL::ContactListEvent::First; event <= CL::ContactListEvent::Last; ++event)
            services.Subscribe(ContactListGuid, event, key);
    }
    ~AnnouncedContacts() { services.UnregisterEventsClient(key); }
    AnnouncedContacts(const AnnouncedContacts&) = delete;
    AnnouncedContacts& operator=(const AnnouncedContacts&) = delete;

    int OnEvent(const YOL_GUID& channel, int event, Services::CEventArg*, Services::CEventArg*) override {
        if (channel != ContactListGuid ||
            (event != CL::ContactListEvent::ContactAdded && event != CL::ContactListEvent::ContactRemoved))
            return 0;
        bool reached = false;
        {
            std::lock_guard guard(lock);
            count += event == CL::ContactListEvent::ContactAdded ? 1 : -1;
            reached = count >= wanted;
        }
        // The waiter is woken once, not at every contact.
        if (reached)
            wake.notify_all();
        return 0;
    }
    // False when the time ran out first.
    bool WaitFor(long contacts, int timeoutMs) {
        std::unique_lock guard(lock);
        wanted = contacts;
        return wake.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return count >= contacts; });
    }

private:
    Services::CServicesManager& services;
    unsigned int key = 0;
    std::mutex lock;
    std::condition_variable wake;
    long count = 0;
    long wanted = 0;
};

inline size_t HeapInUse() { return mallinfo2().uordblks; }

// Seconds per contact of one login, shown by the library with its prefix.
inline benchmark::Counter PerContact(int contacts) {
    return benchmark::Counter(contacts, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The counters of a reference reader's run.
inline void ReportReader(benchmark::State& state, int contacts, size_t bytes) {
    state.counters["contacts"] = contacts;
    state.counters["bytes_read"] = static_cast<double>(bytes);
    state.counters["time_per_contact"] = PerContact(contacts);
    state.SetComplexityN(contacts);
}

// The counters of an account's run.
inline void ReportAccount(benchmark::State& state, int contacts, double heapBytes) {
    state.counters["contacts"] = contacts;
    state.counters["heap_KiB"] = heapBytes / 1024.0;
    state.counters["heap_B_per_contact"] = heapBytes / contacts;
    state.counters["time_per_contact"] = PerContact(contacts);
    state.SetComplexityN(contacts);
}

// 1,000, 5,000 and 20,000 contacts, a few logins each, with the growth fitted.
inline void ListSizes(benchmark::internal::Benchmark* bench) {
    for (long contacts : yol_bench::Sizes({1000, 5000, 20000}))
        bench->Arg(contacts);
    bench->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime()->Complexity(benchmark::oN);
}
