/*
 * Resolves host names on a small, reusable pool of threads that a caller can stop waiting for.
 * Resolve answers a numeric host at once. Otherwise it queues a shared Job, starts a thread when
 * too few are idle, and polls the job's eventfd together with the wake descriptor and the
 * time-out. Workers pop jobs from the front, resolve with the lock released, and call Finish under
 * the lock to store the answer and signal the eventfd. One mutex guards the queue, the thread
 * list, the idle count, the stopping flag and every job's answer.
 */
#include "LookupWorkers.h"

#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <system_error>

namespace Sockets {

// One look-up: the caller and the worker that took it both hold it, so a
// look-up given up on finishes on its worker and its answer goes with it.
struct CLookupWorkers::Job {
    std::string host;
    std::string service;
    int family = 0;
    int doneFd = -1;
    // Under the workers' lock.
    bool done = false;
    int result = 0;
    std::vector<SocketAddress> addresses;

    // Whichever of caller and worker drops the job last closes the eventfd.
    ~Job() {
        if (doneFd >= 0)
            ::close(doneFd);
    }
};

// A pool size of 0 is raised to 1.
CLookupWorkers::CLookupWorkers(ResolveFunction resolve, size_t workers)
    : resolve(std::move(resolve)), maxWorkers(std::max<size_t>(workers, 1)) {}

CLookupWorkers::~CLookupWorkers() { Stop(); }

size_t CLookupWorkers::Threads() const {
    std::lock_guard<std::mutex> hold(lock);
    return workers.size();
}

void CLookupWorkers::Stop() {
    std::vector<std::thread> ending;
    {
        std::lock_guard<std::mutex> hold(lock);
        stopping = true;
        // The threads are moved out under the lock but joined after it is released, because each
        // worker needs the lock to see stopping and return.
        ending.swap(workers);
        // No worker will take what still waits: its callers hear it now.
        for (const std::shared_ptr<Job>& job : waiting)
            Finish(*job, SocketError::Shutdown, {});
        waiting.clear();
    }
    wake.notify_all();
    for (std::thread& worker : ending)
        worker.join();
}

int CLookupWorkers::Resolve(const std::string& host, unsigned port, int family, int wakeFd, int timeoutMs,
                            std::vector<SocketAddress>& out) {
    // HostNotFound from NumericAddresses is read as "not numeric". Any other answer, success
    // included, is final.
    const int numeric = NumericAddresses(host, port, family, out);
    if (numeric != SocketError::HostNotFound)
        return numeric;

    auto job = std::make_shared<Job>();
    job->host = host;
    job->service = std::to_string(port);
    job->family = family;
    job->doneFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (job->doneFd < 0)
        return WinsockError(errno);
    {
        std::lock_guard<std::mutex> hold(lock);
        if (stopping)
            return SocketError::Shutdown;
        // A thread starts only when the idle ones cannot cover the queue. With 0 idle and 0
        // waiting one starts; with 1 idle and 0 waiting none does, because the idle worker takes
        // this job.
        if (idle <= waiting.size() && workers.size() < maxWorkers) {
            try {
                workers.emplace_back([this] { Work(); });
            } catch (const std::system_error&) {
                if (workers.empty())
                    return SocketError::NoBuffers;
            }
        }
        waiting.push_back(job);
    }
    wake.notify_one();

    const int wait = WaitFor(job->doneFd, POLLIN, wakeFd, timeoutMs);
    std::lock_guard<std::mutex> hold(lock);
    // done is read under the lock. On a wake, a time-out or a missing answer, a job still queued
    // leaves the queue, and a job already taken keeps running until its worker drops the answer.
    if (wait != 0 || !job->done) {
        // Not yet taken: it leaves the line; taken: its worker drops the answer.
        waiting.erase(std::remove(waiting.begin(), waiting.end(), job), waiting.end());
        return wait != 0 ? wait : SocketError::NoRecovery;
    }
    out = std::move(job->addresses);
    // A successful look-up with no address is reported as NoData.
    if (job->result == 0 && out.empty())
        return SocketError::NoData;
    return job->result;
}

void CLookupWorkers::Work() {
    std::unique_lock<std::mutex> hold(lock);
    for (;;) {
        ++idle;
        // idle counts the threads parked here, which Resolve compares with the queue length.
        wake.wait(hold, [this] { return stopping || !waiting.empty(); });
        --idle;
        if (stopping)
            return;
        std::shared_ptr<Job> job = std::move(waiting.front());
        waiting.pop_front();
        // The slow look-up runs without the lock, so other callers and Stop are not held up.
        hold.unlock();

        std::vector<SocketAddress> found;
        int result = EAI_FAIL;
        try {
            result = resolve ? resolve(job->host, job->service, job->family, found)
                             : SystemResolve(job->host, job->service, job->family, found);
        } catch (...) {
            // An exception from the resolver still yields an answer, reported as EAI_MEMORY.
            result = EAI_MEMORY;
        }
        // errno is kept from straight after the look-up, before relocking, for the error mapping.
        const int savedErrno = errno;

        hold.lock();
        Finish(*job, result == 0 ? 0 : WinsockResolveError(result, savedErrno), std::move(found));
    }
}

void CLookupWorkers::Finish(Job& job, int result, std::vector<SocketAddress> addresses) {
    job.result = result;
    job.addresses = std::move(addresses);
    job.done = true;
    uint64_t one = 1;
    // Adding 1 to the eventfd counter makes it readable for the caller's poll. The result of the
    // write is ignored.
    [[maybe_unused]] ssize_t n = ::write(job.doneFd, &one, sizeof one);
}

}  // namespace Sockets
