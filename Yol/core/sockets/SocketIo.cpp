/*
 * Maps system errors to the Winsock numbers that socket events carry and to the words users read,
 * resolves addresses, and runs each blocking step of the connect thread on non-blocking
 * descriptors. Every wait polls the socket together with a wake descriptor, so a close ends any
 * step with Interrupted. WaitFor, SendAll and ReceiveSome measure their time-outs on the steady
 * clock, with one deadline fixed at the start so that retries after EINTR or EAGAIN use the same
 * budget. ConnectFirst instead counts in CYolClock ticks, and a clock observer wakes its poll
 * whenever that clock jumps.
 */
#include "SocketIo.h"

#include "CYolClock.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>

namespace Sockets {

namespace {

// One system code and the Winsock number that events carry for it.
struct CodeRow {
    int code;
    int winsock;
};

// Scans the table in order and returns the first match, else `unknown`. Several system codes may
// share one Winsock number, such as EACCES and EPERM both giving AccessDenied.
template <size_t N>
int Translate(const CodeRow (&table)[N], int code, int unknown) {
    for (const auto& row : table)
        if (row.code == code)
            return row.winsock;
    return unknown;
}

constexpr CodeRow errnoTable[] = {
    {EINTR, SocketError::Interrupted},
    {EBADF, SocketError::BadHandle},
    {EACCES, SocketError::AccessDenied},
    {EPERM, SocketError::AccessDenied},
    {EFAULT, 10014},
    {EINVAL, SocketError::Invalid},
    {EMFILE, SocketError::TooManySockets},
    {ENFILE, SocketError::TooManySockets},
    {EAGAIN, SocketError::WouldBlock},
    {EINPROGRESS, SocketError::InProgress},
    {EALREADY, 10037},
    {ENOTSOCK, SocketError::NotSocket},
    {EDESTADDRREQ, 10039},
    {EMSGSIZE, SocketError::MessageSize},
    {EPROTOTYPE, 10041},
    {ENOPROTOOPT, 10042},
    {EPROTONOSUPPORT, SocketError::NoProtocol},
    {ESOCKTNOSUPPORT, 10044},
    {EOPNOTSUPP, SocketError::NotSupported},
    {EPFNOSUPPORT, 10046},
    {EAFNOSUPPORT, SocketError::FamilyNotSupported},
    {EADDRINUSE, SocketError::AddressInUse},
    {EADDRNOTAVAIL, SocketError::AddressNotAvailable},
    {ENETDOWN, SocketError::NetworkDown},
    {ENETUNREACH, SocketError::NetworkUnreachable},
    {ENETRESET, SocketError::NetworkReset},
    {ECONNABORTED, SocketError::ConnectionAborted},
    {ECONNRESET, SocketError::ConnectionReset},
    // A write to a connection the peer has reset.
    {EPIPE, SocketError::ConnectionReset},
    {ENOBUFS, SocketError::NoBuffers},
    {ENOMEM, SocketError::NoBuffers},
    {EISCONN, 10056},
    {ENOTCONN, SocketError::NotConnected},
    {ESHUTDOWN, SocketError::Shutdown},
    {ETOOMANYREFS, 10059},
    {ETIMEDOUT, SocketError::TimedOut},
    {ECONNREFUSED, SocketError::ConnectionRefused},
    {ELOOP, 10062},
    {ENAMETOOLONG, 10063},
    {EHOSTDOWN, SocketError::HostDown},
    {EHOSTUNREACH, SocketError::HostUnreachable},
};

// getaddrinfo codes missing from this table become NoRecovery. EAI_SYSTEM is also absent here
// because WinsockResolveError sends it through errnoTable.
constexpr CodeRow gaiTable[] = {
    {EAI_NONAME, SocketError::HostNotFound},
    {EAI_NODATA, SocketError::NoData},
    {EAI_ADDRFAMILY, SocketError::NoData},
    {EAI_AGAIN, SocketError::TryAgain},
    {EAI_FAIL, SocketError::NoRecovery},
    {EAI_FAMILY, SocketError::FamilyNotSupported},
    {EAI_SOCKTYPE, 10044},
    {EAI_SERVICE, SocketError::TypeNotFound},
    {EAI_MEMORY, SocketError::OutOfMemory},
    {EAI_BADFLAGS, SocketError::Invalid},
};

// Reads errno when it is called, so callers must call it straight after the failed system call and
// before anything that can change errno. StartConnect does this before close().
int PollError() { return WinsockError(errno); }

struct WordsRow {
    int winsock;
    const char* words;
};

// NoBuffers and OutOfMemory share their words. Numbers without a row, such as WouldBlock, get the
// unexpected-error text.
constexpr WordsRow wordsTable[] = {
    {SocketError::HostNotFound, "host not found"},
    {SocketError::NoData, "the host has no address"},
    {SocketError::TryAgain, "the name server does not answer, try again later"},
    {SocketError::NoRecovery, "the name server failed"},
    {SocketError::TypeNotFound, "port out of range"},
    {SocketError::ConnectionRefused, "connection refused"},
    {SocketError::TimedOut, "timed out"},
    {SocketError::NetworkUnreachable, "network unreachable"},
    {SocketError::HostUnreachable, "host unreachable"},
    {SocketError::HostDown, "host is down"},
    {SocketError::NetworkDown, "network is down"},
    {SocketError::NetworkReset, "connection dropped by the network"},
    {SocketError::ConnectionAborted, "connection aborted"},
    {SocketError::ConnectionReset, "connection reset by the other side"},
    {SocketError::NotConnected, "not connected"},
    {SocketError::Shutdown, "connection shut down"},
    {SocketError::AccessDenied, "permission denied"},
    {SocketError::AddressInUse, "address already in use"},
    {SocketError::AddressNotAvailable, "address not available"},
    {SocketError::FamilyNotSupported, "address family not supported"},
    {SocketError::NoProtocol, "protocol not supported"},
    {SocketError::NotSupported, "operation not supported"},
    {SocketError::TooManySockets, "too many open files"},
    {SocketError::NoBuffers, "out of memory"},
    {SocketError::OutOfMemory, "out of memory"},
    {SocketError::MessageSize, "message too long"},
    {SocketError::Invalid, "invalid argument"},
    {SocketError::Interrupted, "interrupted"},
};

}  // namespace

std::string SocketErrorWords(int winsock) {
    for (const auto& row : wordsTable)
        if (row.winsock == winsock)
            return row.words;
    // For example, 10035 gives "unexpected error (code 10035)".
    return "unexpected error (code " + std::to_string(winsock) + ")";
}

// An errno without a row passes through unchanged as its own number, so SocketErrorWords names it
// as unexpected.
int WinsockError(int errnoValue) { return Translate(errnoTable, errnoValue, errnoValue); }

int WinsockResolveError(int gaiCode, int errnoValue) {
    if (gaiCode == EAI_SYSTEM)
        return WinsockError(errnoValue);
    return Translate(gaiTable, gaiCode, SocketError::NoRecovery);
}

long long NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A negative deadline means none, and -1 is also poll's "wait forever". A deadline already past
// gives 0, so poll returns at once and the caller reports TimedOut. The result fits an int because
// every deadline here is NowMs() plus an int time-out.
int RemainingMs(long long deadlineMs) {
    if (deadlineMs < 0)
        return -1;
    long long left = deadlineMs - NowMs();
    return left > 0 ? static_cast<int>(left) : 0;
}

namespace {

// getaddrinfo for TCP streams, its answers appended to `out`. 0 or the
// getaddrinfo result code.
int StreamAddresses(const std::string& host, const std::string& port, int family, int flags,
                    std::vector<SocketAddress>& out) {
    // Asks only for TCP stream addresses; `family` may narrow the result to one address family.
    addrinfo hints{};
    hints.ai_family = family;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = flags;
    addrinfo* list = nullptr;
    int result = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &list);
    if (result != 0)
        return result;
    for (addrinfo* item = list; item; item = item->ai_next) {
        // Skips any entry longer than sockaddr_storage so the memcpy cannot overrun it.
        if (item->ai_addrlen > sizeof(sockaddr_storage))
            continue;
        SocketAddress address;
        std::memcpy(&address.storage, item->ai_addr, item->ai_addrlen);
        address.length = item->ai_addrlen;
        out.push_back(address);
    }
    ::freeaddrinfo(list);
    // Returns 0 even when every entry was skipped, in which case `out` gains nothing.
    return 0;
}

}  // namespace

int SystemResolve(const std::string& host, const std::string& port, int family, std::vector<SocketAddress>& out) {
    return StreamAddresses(host, port, family, 0, out);
}

// Unlike SystemResolve, this clears `out` first. The port is checked before the host, so a port of
// 70000 gives TypeNotFound whatever the host is. With AI_NUMERICHOST a name fails without any
// lookup, and every such failure becomes HostNotFound.
int NumericAddresses(const std::string& host, unsigned port, int family, std::vector<SocketAddress>& out) {
    out.clear();
    if (port > 0xFFFF)
        return SocketError::TypeNotFound;
    return StreamAddresses(host, std::to_string(port), family, AI_NUMERICHOST | AI_NUMERICSERV, out) == 0
               ? 0
               : SocketError::HostNotFound;
}

// The deadline is fixed once, so a poll restarted after EINTR waits only for the time that is
// left.
int WaitFor(int fd, short events, int wakeFd, int timeoutMs) {
    long long deadline = timeoutMs < 0 ? -1 : NowMs() + timeoutMs;
    for (;;) {
        pollfd fds[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
        // With no wake descriptor only the socket entry is polled.
        int count = ::poll(fds, wakeFd >= 0 ? 2 : 1, RemainingMs(deadline));
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return PollError();
        }
        if (count == 0)
            return SocketError::TimedOut;
        // The wake descriptor is checked before the socket, so a close wins even when the socket
        // became ready in the same poll.
        if (wakeFd >= 0 && (fds[1].revents & POLLIN))
            return SocketError::Interrupted;
        // Errors and hang-ups count as ready: the call that follows reports them.
        if (fds[0].revents)
            return 0;
    }
}

namespace {

// Wakes a wait whenever the clock in force jumps, so that waits measured on
// a manual clock follow it.
class ClockWake final : private MYolClockObserver {
public:
    // The eventfd is non-blocking, so Drain never blocks. Each clock change adds 1 to its counter,
    // and one read resets the counter to zero. The observer is registered here and removed in the
    // destructor, so it lives only as long as one ConnectFirst call.
    ClockWake() : fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) { CYolClock::AddObserver(this); }
    ~ClockWake() {
        CYolClock::RemoveObserver(this);
        if (fd >= 0)
            ::close(fd);
    }
    ClockWake(const ClockWake&) = delete;
    ClockWake& operator=(const ClockWake&) = delete;
    int Fd() const { return fd; }
    void Drain() {
        uint64_t count;
        [[maybe_unused]] ssize_t n = ::read(fd, &count, sizeof count);
    }

private:
    void OnClockChanged() override {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(fd, &one, sizeof one);
    }
    int fd;
};

// Starts a connect: 0 and the descriptor (`done` when it connected at once),
// or a Winsock number.
int StartConnect(const SocketAddress& address, int& fdOut, bool& done) {
    // TCP_NODELAY is set without checking the result. A non-blocking connect normally fails with
    // EINPROGRESS; a return of 0 means it connected at once, and `done` reports that case.
    fdOut = -1;
    int fd = ::socket(address.Family(), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0)
        return PollError();
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    done = ::connect(fd, reinterpret_cast<const sockaddr*>(&address.storage), address.length) == 0;
    if (!done && errno != EINPROGRESS) {
        int error = PollError();
        ::close(fd);
        return error;
    }
    fdOut = fd;
    return 0;
}

// SO_ERROR gives the outcome of the non-blocking connect once the socket reports ready; 0 means it
// connected.
int PendingError(int fd) {
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
        error = errno;
    return error ? WinsockError(error) : 0;
}

}  // namespace

// Ticks are added to millisecond counts here, so they are taken as milliseconds. With an empty
// address list the first pass returns HostNotFound, because `last` starts with that value.
int ConnectFirst(const std::vector<SocketAddress>& addresses, int wakeFd, uint64_t startTick, int timeoutMs,
                 int attemptDelayMs, int& fdOut) {
    fdOut = -1;
    ClockWake clockWake;
    auto now = [] { return static_cast<long long>(CYolClock::Current().TickCount64()); };
    const long long start = static_cast<long long>(startTick);
    const long long deadline = timeoutMs < 0 ? -1 : start + timeoutMs;
    std::vector<int> running;
    auto dropAll = [&running] {
        for (int fd : running)
            ::close(fd);
        running.clear();
    };
    size_t next = 0;
    long long nextAt = start;
    int last = SocketError::HostNotFound;
    for (;;) {
        long long at = now();
        // Starts an attempt whenever one is due, or whenever none is running. A start that fails
        // pulls nextAt back to now, so the next address starts in the same pass.
        while (next < addresses.size() && (at >= nextAt || running.empty())) {
            int fd = -1;
            bool done = false;
            int started = StartConnect(addresses[next++], fd, done);
            if (started != 0) {
                last = started;
                nextAt = std::min(nextAt, at);
                continue;
            }
            if (done) {
                dropAll();
                fdOut = fd;
                return 0;
            }
            running.push_back(fd);
            // On schedule the next is due a delay after this one was; early
            // (all before it failed), a delay from now.
            nextAt = (at >= nextAt ? nextAt : at) + attemptDelayMs;
        }
        // Nothing is running after the start loop only when every address has been used up; the
        // error returned is the last one seen.
        if (running.empty())
            return last;
        if (deadline >= 0 && at >= deadline) {
            dropAll();
            return SocketError::TimedOut;
        }
        long long until = deadline;
        if (next < addresses.size() && (until < 0 || nextAt < until))
            until = nextAt;
        // The poll waits for the deadline or the next due start, whichever comes first, and never
        // longer than 60 s. With no deadline and no address left, it waits without limit (-1).
        int waitMs = until < 0 ? -1 : static_cast<int>(std::min<long long>(until - at, 60000));

        std::vector<pollfd> fds;
        // The entry order is fixed: wake descriptor at 0, clock wake at 1, and attempts from 2 on.
        // The loop below depends on these indexes.
        fds.push_back({wakeFd, POLLIN, 0});
        fds.push_back({clockWake.Fd(), POLLIN, 0});
        for (int fd : running)
            fds.push_back({fd, POLLOUT, 0});
        int count = ::poll(fds.data(), static_cast<nfds_t>(fds.size()), waitMs);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            int error = PollError();
            dropAll();
            return error;
        }
        // A close takes priority over an attempt that finished in the same poll.
        if (fds[0].revents & POLLIN) {
            dropAll();
            return SocketError::Interrupted;
        }
        // Draining the clock wake lets the next pass read the new tick count and re-plan the wait.
        if (fds[1].revents)
            clockWake.Drain();
        int winner = -1;
        std::vector<int> still;
        for (size_t i = 2; i < fds.size(); ++i) {
            int fd = fds[i].fd;
            // Only ready attempts before the winner are checked. Once a winner is found, later
            // ones go to `still` unchecked and are closed by dropAll.
            if (winner < 0 && fds[i].revents) {
                int error = PendingError(fd);
                if (error == 0) {
                    winner = fd;
                    continue;
                }
                last = error;
                ::close(fd);
                // A failed attempt hands its turn to the next address at once.
                nextAt = now();
                continue;
            }
            still.push_back(fd);
        }
        // `running` no longer holds the winner or the attempts closed here, so dropAll closes only
        // the losers.
        running = std::move(still);
        if (winner >= 0) {
            dropAll();
            fdOut = winner;
            return 0;
        }
    }
}

namespace {

// After a send or receive that failed: 0 to call again (interrupted, or the
// socket is ready now), or the error that ends it.
int AfterFailedCall(int fd, short events, int wakeFd, long long deadline) {
    // Interrupted calls are retried at once. Would-block errors wait for readiness against the
    // caller's single deadline, and any other errno ends the operation.
    if (errno == EINTR)
        return 0;
    if (errno != EAGAIN && errno != EWOULDBLOCK)
        return PollError();
    return WaitFor(fd, events, wakeFd, RemainingMs(deadline));
}

}  // namespace

// MSG_NOSIGNAL makes a write to a reset peer fail with EPIPE, which maps to ConnectionReset,
// instead of raising SIGPIPE.
int SendAll(int fd, const void* data, size_t length, int flags, int wakeFd, int timeoutMs) {
    auto bytes = static_cast<const uint8_t*>(data);
    long long deadline = timeoutMs < 0 ? -1 : NowMs() + timeoutMs;
    while (length > 0) {
        ssize_t n = ::send(fd, bytes, length, flags | MSG_NOSIGNAL);
        if (n > 0) {
            bytes += n;
            length -= static_cast<size_t>(n);
            continue;
        }
        // A send that returns 0 is not treated as an error; the loop waits for room and tries
        // again.
        int wait = n < 0 ? AfterFailedCall(fd, POLLOUT, wakeFd, deadline)
                         : WaitFor(fd, POLLOUT, wakeFd, RemainingMs(deadline));
        if (wait != 0)
            return wait;
    }
    return 0;
}

// A return of 0 with `got` equal to 0 means the peer closed the connection. With `peek` the bytes
// stay queued until Discard removes them.
int ReceiveSome(int fd, void* buffer, size_t size, bool peek, int wakeFd, int timeoutMs, size_t& got) {
    got = 0;
    long long deadline = timeoutMs < 0 ? -1 : NowMs() + timeoutMs;
    for (;;) {
        ssize_t n = ::recv(fd, buffer, size, peek ? MSG_PEEK : 0);
        if (n >= 0) {
            got = static_cast<size_t>(n);
            return 0;
        }
        int wait = AfterFailedCall(fd, POLLIN, wakeFd, deadline);
        if (wait != 0)
            return wait;
    }
}

// Does not wait and has no time-out, because it expects the bytes to be queued already after a
// peek. Reads go in chunks of at most 512: a count of 1300 is read as 512, 512 and 276.
int Discard(int fd, size_t count) {
    uint8_t sink[512];
    while (count > 0) {
        ssize_t n = ::recv(fd, sink, count < sizeof sink ? count : sizeof sink, 0);
        if (n < 0 && errno == EINTR)
            continue;
        // A peer close before `count` bytes have been dropped is reported as ConnectionReset.
        if (n <= 0)
            return n == 0 ? SocketError::ConnectionReset : PollError();
        count -= static_cast<size_t>(n);
    }
    return 0;
}

}  // namespace Sockets
