#pragma once
// Sockets::CLookupWorkers: the host-name look-ups of the sockets service,
// run on a few worker threads the service owns. getaddrinfo cannot be
// interrupted, so a caller whose wake descriptor fires or whose time-out
// passes stops waiting and the worker finishes the look-up on its own,
// dropping the answer. The workers are few and kept for the next look-ups,
// so a server whose name never resolves costs no thread per reconnection;
// look-ups beyond them wait in line, and one given up before a worker took
// it leaves the line at once. Stop (and the destructor) wakes every worker
// and joins it, waiting for a look-up still under way to return.
//
// Resolve runs on the sockets' connect threads; the workers on their own.

#include "SocketIo.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Sockets {

class CLookupWorkers {
public:
    // Look-ups that may block at one time; more wait for a worker.
    static constexpr size_t DefaultWorkers = 4;

    // `resolve` null: getaddrinfo.
    explicit CLookupWorkers(ResolveFunction resolve, size_t workers = DefaultWorkers);
    ~CLookupWorkers();
    CLookupWorkers(const CLookupWorkers&) = delete;
    CLookupWorkers& operator=(const CLookupWorkers&) = delete;

    // Resolves `host`: a numeric address is taken at once, a name is looked
    // up on a worker until it answers, the wake descriptor fires or the
    // time-out passes. 0 or a Winsock number (ShuttingDown once stopped).
    int Resolve(const std::string& host, unsigned port, int family, int wakeFd, int timeoutMs,
                std::vector<SocketAddress>& out);

    // Refuses further look-ups, wakes the workers and joins them.
    void Stop();

    // Worker threads started and not yet joined.
    size_t Threads() const;

private:
    struct Job;
    void Work();
    // With the lock held: the answer, and the caller woken.
    static void Finish(Job& job, int result, std::vector<SocketAddress> addresses);

    const ResolveFunction resolve;
    const size_t maxWorkers;
    mutable std::mutex lock;
    std::condition_variable wake;
    std::deque<std::shared_ptr<Job>> waiting;
    std::vector<std::thread> workers;
    size_t idle = 0;
    bool stopping = false;
};

}  // namespace Sockets
