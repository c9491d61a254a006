#include "PluginListFiler.h"

#include <system_error>
#include <utility>

PluginListFiler::PluginListFiler(PluginListModel& model, size_t run)
    : model(model), runSize(run > 0 ? run : 1), concurrent(model.FilesFromAnyThread()) {}

PluginListFiler::~PluginListFiler() {
    if (!worker.joinable())
        return;
    {
        std::lock_guard<std::mutex> held(lock);
        closing = true;
        // Left without Finish (the sync threw): what is not filed yet stays
        // so; only the run in hand is waited for.
        stopped = true;
    }
    wake.notify_one();
    worker.join();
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

void PluginListFiler::Hand() {
    // Told once, at the first hand-over.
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
    workerTried = true;
    try {
        worker = std::thread(&PluginListFiler::Work, this);
    } catch (const std::system_error&) {
        // No thread to be had: the runs are filed here when the list is done.
    }
}

void PluginListFiler::Work() {
    std::unique_lock<std::mutex> held(lock);
    for (;;) {
        wake.wait(held, [this] { return next < runs.size() || closing; });
        if (next == runs.size())
            return;
        if (stopped) {
            ++next;
            continue;
        }
        std::vector<CL::NewContact> run = std::move(runs[next]);
        held.unlock();
        std::exception_ptr failed;
        try {
            model.AddContacts(run);
        } catch (...) {
            failed = std::current_exception();
        }
        held.lock();
        runs[next++] = std::move(run);
        if (failed) {
            failure = failed;
            stopped = true;
        }
    }
}

void PluginListFiler::Finish() {
    if (!current.empty()) {
        std::lock_guard<std::mutex> held(lock);
        runs.push_back(std::move(current));
        current = {};
    }
    if (worker.joinable()) {
        {
            std::lock_guard<std::mutex> held(lock);
            closing = true;
        }
        wake.notify_one();
        worker.join();
        if (failure)
            std::rethrow_exception(failure);
        return;
    }
    // No thread: every run goes to the list here, in order.
    for (; next < runs.size(); ++next)
        model.AddContacts(runs[next]);
}
