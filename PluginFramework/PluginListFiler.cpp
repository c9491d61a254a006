#include "PluginListFiler.h"

#include <system_error>
#include <utility>

PluginListFiler::PluginListFiler(PluginListModel& model, size_t run)
    : model(model), runSize(run > 0 ? run : 1), concurrent(model.FilesFromAnyThread()) {}

PluginListFiler::~PluginListFiler() {
    if (!worker)
        return;
    {
        std::lock_guard<std::mutex> held(lock);
        closing = true;
        // Left without Finish (the sync threw): what is not filed yet stays
        // so; only the run in hand is waited for.
        stopped = true;
    }
    wake.notify_one();
    worker->Wait();
}

void PluginListFiler::Expect(size_t contacts) {
    if (contacts > runSize && concurrent && !workerTried) {
        // Sized on the filer's thread while this one composes the first run.
        expectedThere = contacts;
        if (Start())
            return;
        expectedThere = 0;
    }
    expected = contacts;
}

CL::NewContact& PluginListFiler::Add() {
    if (current.size() == runSize)
        Hand();
    if (current.capacity() == 0)
        current.reserve(runSize);
    CL::NewContact& added = current.emplace_back();
    ++count;
    return added;
}

bool PluginListFiler::Start() {
    workerTried = true;
    try {
        worker = CYolWorkers::Run([this] { Work(); });
    } catch (const std::system_error&) {
        // No thread to be had: the runs are filed here when the list is done.
        return false;
    }
    return true;
}

void PluginListFiler::Hand() {
    // Told once, at the first hand-over, unless the thread told it.
    if (expected > 0) {
        model.ExpectContacts(expected);
        expected = 0;
    }
    {
        std::lock_guard<std::mutex> held(lock);
        runs.push_back(std::move(current));
    }
    current = {};
    if (!concurrent || workerTried) {
        wake.notify_one();
        return;
    }
    Start();
}

void PluginListFiler::Work() {
    std::unique_lock<std::mutex> held(lock);
    // Calls the list without the lock; a failure is kept for Finish and
    // stops the runs after it.
    auto attempt = [&](auto&& call) {
        held.unlock();
        std::exception_ptr failed;
        try {
            call();
        } catch (...) {
            failed = std::current_exception();
        }
        held.lock();
        if (failed) {
            failure = failed;
            stopped = true;
        }
    };
    if (expectedThere > 0)
        attempt([this] { model.ExpectContacts(expectedThere); });
    for (;;) {
        wake.wait(held, [this] { return next < runs.size() || closing; });
        if (next == runs.size())
            return;
        if (stopped) {
            ++next;
            continue;
        }
        std::vector<CL::NewContact> run = std::move(runs[next]);
        attempt([&] { model.AddContacts(run); });
        runs[next++] = std::move(run);
        runEnded.notify_one();
    }
}

void PluginListFiler::Finish(const FiledRuns& filed) {
    if (!current.empty()) {
        std::lock_guard<std::mutex> held(lock);
        runs.push_back(std::move(current));
        current = {};
    }
    if (worker) {
        size_t told = 0;
        {
            std::unique_lock<std::mutex> held(lock);
            closing = true;
            wake.notify_one();
            // No run is handed over any more, so the runs stay where they
            // are: a run the thread has put back is read without the lock
            // while it files the next.
            while (filed) {
                runEnded.wait(held, [this, told] { return next > told || next == runs.size() || stopped; });
                const size_t done = stopped ? told : next;
                if (done == told)
                    break;
                held.unlock();
                for (; told < done; ++told)
                    filed(told * runSize, told * runSize + runs[told].size());
                held.lock();
            }
        }
        worker->Wait();
        worker.reset();
        if (failure)
            std::rethrow_exception(failure);
        return;
    }
    // No thread: every run goes to the list here, in order.
    for (; next < runs.size(); ++next) {
        model.AddContacts(runs[next]);
        if (filed)
            filed(next * runSize, next * runSize + runs[next].size());
    }
}
