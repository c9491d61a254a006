#pragma once
// PluginListFiler: the new contacts of a list the server delivered whole,
// handed to the contact list in runs while the account's thread composes
// the next ones. A list of more than one run has its runs filed, in order,
// on a thread of the filer's own (when the port takes AddContacts from
// another thread); a smaller one goes to the list in one call on the
// account's thread when the filer finishes, as does every run of a port
// that wants all its calls on that thread.
//
// The filer's thread is one of the program's kept workers (CYolWorkers),
// not a thread started for each list. A list the filer is told is bigger
// than a run has that thread started at once: it sizes the list's tables
// (ExpectContacts) while the account's thread composes the first run.
//
// Used from the account's queue thread only. The filer's work ends in
// Finish (or in the destructor, when the sync it serves was left by an
// exception), so it never outlives the sync; a failure of the thread's
// (its ExpectContacts or a run's) is rethrown by Finish.

#include "CYolWorkers.h"
#include "PluginListPorts.h"

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class PluginListFiler {
public:
    // About a millisecond of filing: long enough that the hand-over costs
    // nothing beside it, short enough that the filer starts early.
    static constexpr size_t kRun = 1024;

    explicit PluginListFiler(PluginListModel& model, size_t run = kRun);
    ~PluginListFiler();
    PluginListFiler(const PluginListFiler&) = delete;
    PluginListFiler& operator=(const PluginListFiler&) = delete;

    // About how many contacts the list will bring, before the first Add:
    // told to the list (its ExpectContacts) so that a list of several runs
    // has the list's tables sized once for all of them. More than a run
    // starts the filer's thread, which tells it; otherwise (or when the
    // port files on the account's thread only) it is told when the first
    // run is handed over.
    void Expect(size_t contacts);
    // The next new contact, to be composed in place before the next call.
    CL::NewContact& Add();
    // Files what is left and waits for every run. A run's failure (its
    // exception) is thrown here, on the calling thread.
    void Finish() { Finish({}); }
    // The same, and each run filed is told to `filed` (the contacts'
    // numbers, first to end, from 0) on the calling thread as soon as it
    // is, while the runs after it are still being filed: their answers
    // (ContactId) can be taken from then on. Once a run has failed, no
    // more are told, and Finish throws.
    using FiledRuns = std::function<void(size_t first, size_t end)>;
    void Finish(const FiledRuns& filed);

    // How many were added; after Finish, the contact the list answered for
    // the k-th of them (0: not added).
    size_t Count() const { return count; }
    unsigned int ContactId(size_t k) const { return runs[k / runSize][k % runSize].contactId; }

private:
    void Hand();
    // Starts the thread; false when none could be had.
    bool Start();
    void Work();

    PluginListModel& model;
    const size_t runSize;
    const bool concurrent;
    size_t count = 0;
    size_t expected = 0;
    // The run being composed, not yet handed over.
    std::vector<CL::NewContact> current;

    std::mutex lock;
    std::condition_variable wake;
    // Told by the thread at the end of each run, for Finish.
    std::condition_variable runEnded;
    // Every run handed over, in order; those before `next` are filed (the
    // one being filed is moved out meanwhile).
    std::vector<std::vector<CL::NewContact>> runs;
    size_t next = 0;
    bool closing = false;
    // A run failed, or the sync was left: the runs after it are not filed.
    bool stopped = false;
    std::exception_ptr failure;
    // Told by the thread before its first run.
    size_t expectedThere = 0;
    std::shared_ptr<CYolWorkers::Task> worker;
    bool workerTried = false;
};
