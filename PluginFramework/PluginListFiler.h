#pragma once
// PluginListFiler: the new contacts of a list the server delivered whole,
// handed to the contact list in runs while the account's thread composes
// the next ones. A list of more than one run has its runs filed, in order,
// on a thread of the filer's own (when the port takes AddContacts from
// another thread); a smaller one goes to the list in one call on the
// account's thread when the filer finishes, as does every run of a port
// that wants all its calls on that thread.
//
// Used from the account's queue thread only. The thread ends in Finish (or
// in the destructor, when the sync it serves was left by an exception), so
// it never outlives the sync; a run's failure is rethrown by Finish.

#include "PluginListPorts.h"

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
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

    // About how many contacts the list will bring: told to the list (its
    // ExpectContacts) when the first run is handed over, so that a list of
    // several runs has the list's tables sized once for all of them.
    void Expect(size_t contacts) { expected = contacts; }
    // The next new contact, to be composed in place before the next call.
    CL::NewContact& Add();
    // Files what is left and waits for every run. A run's failure (its
    // exception) is thrown here, on the calling thread.
    void Finish();

    // How many were added; after Finish, the contact the list answered for
    // the k-th of them (0: not added).
    size_t Count() const { return count; }
    unsigned int ContactId(size_t k) const { return runs[k / runSize][k % runSize].contactId; }

private:
    void Hand();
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
    // Every run handed over, in order; those before `next` are filed (the
    // one being filed is moved out meanwhile).
    std::vector<std::vector<CL::NewContact>> runs;
    size_t next = 0;
    bool closing = false;
    // A run failed, or the sync was left: the runs after it are not filed.
    bool stopped = false;
    std::exception_ptr failure;
    std::thread worker;
    bool workerTried = false;
};
