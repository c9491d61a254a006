#pragma once
// What the file-transfer measurements share: the bytes of the file they
// send, the timed loop that sends it between two accounts of the test
// harness and the wait for the transfer's reports, the plain sockets of the
// references (the same file copied over loopback, and relayed through the
// same proxy by a client that does the proxy's handshake and copies bytes),
// and the run that keeps the servers and accounts for the whole bench and
// tears them down before main returns.

#include "BenchSmoke.h"
#include "TestSupport.h"
#include "XmppAccountHarness.h"

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace TransferBench {

// Runs per measurement: a transfer takes long enough that a few give a
// steady mean; a smoke run only proves the path works.
inline int Runs() { return yol_bench::Smoke() ? 1 : 3; }

// `size` bytes that compress poorly, the same in every run.
inline std::string Content(size_t size) {
    std::string out(size, '\0');
    uint32_t state = 2463534242u;
    for (char& c : out) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        c = static_cast<char>(state);
    }
    return out;
}

// The bench's files: one source file per size, written once.
class Files : public TempFolder {
public:
    const std::string& Source(size_t size) {
        std::string& path = sources[size];
        if (path.empty())
            path = Put("source-" + std::to_string(size) + ".bin", Content(size));
        return path;
    }

private:
    std::map<size_t, std::string> sources;
};

// Whether a transfer report of `state` came to `account`, a live account
// of the test harness (a failure or cancel ends the wait).
template <typename Account>
bool WaitForState(Account& account, unsigned int state, int timeoutMs = 120000) {
    bool reached = false;
    account.Eventually(
        [&] {
            for (const XmppTest::AccountEventRecord& record : account.manager.TakeEvents()) {
                if (record.event != Protocols::AccountEvent::FileTransferProgress)
                    continue;
                if (record.progress.state == state)
                    reached = true;
                else if (record.progress.state > 2)
                    return true;
            }
            return reached;
        },
        timeoutMs);
    return reached;
}

// Sends the source file of the measurement's size (its argument) once per
// iteration through `pair`, whose Send(path, name, target) answers whether
// the file arrived, into a new file of `files`, and checks that the
// received file is whole. A pair that did not come up skips the
// measurement with its Failure().
template <typename Pair>
void SendEachIteration(benchmark::State& state, Pair& pair, Files& files) {
    const auto size = static_cast<size_t>(state.range(0));
    const std::string& source = files.Source(size);
    if (!pair.Failure().empty()) {
        state.SkipWithError(pair.Failure().c_str());
        return;
    }
    const std::string name = std::filesystem::path(source).filename().string();
    int round = 0;
    for (auto _ : state) {
        const std::string target = files.PathOf("received-" + std::to_string(++round) + ".bin");
        if (!pair.Send(source, name, target)) {
            state.SkipWithError("the transfer did not complete");
            break;
        }
        state.PauseTiming();
        const bool whole = ReadText(target) == ReadText(source);
        std::remove(target.c_str());
        state.ResumeTiming();
        if (!whole) {
            state.SkipWithError("the received file differs");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}

// One blocking loopback TCP connection of a reference: a proxy's handshake
// and the file's bytes, nothing decoded. A read waits at most a minute, so a
// proxy that stopped answering fails the run instead of hanging it.
class PlainLink {
public:
    PlainLink() = default;
    explicit PlainLink(int fd) : fd(fd) { Limit(); }
    ~PlainLink() { Close(); }
    PlainLink(const PlainLink&) = delete;
    PlainLink& operator=(const PlainLink&) = delete;

    bool Connect(unsigned int port) {
        Close();
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = Loopback(port);
        // Handshake requests go out at once rather than after the peer's
        // delayed acknowledgement.
        const int on = 1;
        return fd >= 0 && Limit() && ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) == 0 &&
               ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    void Close() {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }

    bool Send(std::string_view bytes) {
        while (fd >= 0 && !bytes.empty()) {
            const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0)
                return false;
            bytes.remove_prefix(static_cast<size_t>(sent));
        }
        return fd >= 0;
    }
    // Exactly `size` bytes; false when the peer closed first.
    bool ReadExactly(size_t size, std::string& into) {
        while (pending.size() < size)
            if (!ReadMore())
                return false;
        into = pending.substr(0, size);
        pending.erase(0, size);
        return true;
    }
    // Everything up to and including the first `marker`; false when the
    // peer closed first.
    bool ReadUntil(std::string_view marker, std::string& into) {
        size_t at;
        while ((at = pending.find(marker)) == std::string::npos)
            if (!ReadMore())
                return false;
        into = pending.substr(0, at + marker.size());
        pending.erase(0, at + marker.size());
        return true;
    }

    // The file at `path`, 64 KiB at a time.
    bool SendFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        char block[64 << 10];
        while (in.read(block, sizeof block) || in.gcount() > 0)
            if (!Send(std::string_view(block, static_cast<size_t>(in.gcount()))))
                return false;
        return true;
    }
    // What comes until the peer closes, into a new file at `path`.
    void ReceiveFile(const std::string& path) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(pending.data(), static_cast<std::streamsize>(pending.size()));
        pending.clear();
        char block[64 << 10];
        ssize_t got = 0;
        while (fd >= 0 && (got = ::recv(fd, block, sizeof block, 0)) > 0)
            out.write(block, got);
    }

    static sockaddr_in Loopback(unsigned int port) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return address;
    }

private:
    bool Limit() {
        const timeval wait{60, 0};
        return ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait) == 0;
    }
    bool ReadMore() {
        char block[4096];
        const ssize_t got = fd >= 0 ? ::recv(fd, block, sizeof block, 0) : -1;
        if (got <= 0)
            return false;
        pending.append(block, static_cast<size_t>(got));
        return true;
    }

    int fd = -1;
    std::string pending;
};

// Sends the file at `path` on `out` while a thread writes what arrives on
// `in` into `target`, until the proxy between them passes on the sender's
// close.
inline bool CopyThrough(PlainLink& out, PlainLink& in, const std::string& path, const std::string& target) {
    std::thread receiver([&] { in.ReceiveFile(target); });
    const bool sent = out.SendFile(path);
    out.Close();
    receiver.join();
    return sent;
}

// The floor: the same file over a plain loopback connection of our own,
// written to a file by a receiving thread, no proxy between.
class LoopbackCopy {
public:
    const std::string& Failure() const { return failure; }

    bool Send(const std::string& path, const std::string&, const std::string& target) {
        const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = PlainLink::Loopback(0);
        socklen_t length = sizeof address;
        if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0 || ::listen(listener, 1) != 0) {
            if (listener >= 0)
                ::close(listener);
            return false;
        }
        std::thread receiver([&] {
            const int connection = ::accept(listener, nullptr, nullptr);
            if (connection >= 0)
                PlainLink(connection).ReceiveFile(target);
        });
        PlainLink sender;
        const bool connected = sender.Connect(ntohs(address.sin_port));
        // A receiver that never gets its connection waits in accept until
        // the listener is shut.
        if (!connected)
            ::shutdown(listener, SHUT_RDWR);
        const bool sent = connected && sender.SendFile(path);
        sender.Close();
        receiver.join();
        ::close(listener);
        return sent;
    }

private:
    std::string failure;
};

// What every transfer bench keeps for its run besides its servers and
// accounts: the files, and the floor. A bench's stage adds its parts, each
// made when a measurement first needs it (Made).
struct StageBase {
    Files files;
    LoopbackCopy loopback;

    template <typename T, typename... Args>
    static T& Made(std::unique_ptr<T>& part, Args&&... args) {
        if (!part)
            part = std::make_unique<T>(std::forward<Args>(args)...);
        return *part;
    }
};

// Registers `measure` once per file size, run Runs() times each.
inline void Register(const char* name, void (*measure)(benchmark::State&), const std::vector<long>& sizes) {
    benchmark::internal::Benchmark* bench = benchmark::RegisterBenchmark(name, measure);
    for (long size : sizes)
        bench->Arg(size);
    bench->Iterations(Runs())->Unit(benchmark::kMillisecond)->UseRealTime();
}

// Runs the registered measurements with `Stage` (the bench's servers,
// accounts and files, each made when a measurement first needs it) alive,
// and tears the stage down before main returns. Kept in a static instead,
// the accounts would be destroyed by exit, after the plug-in's and the
// common library's statics, while their queue threads still handle events.
template <typename Stage>
class Run {
public:
    static Stage& Current() { return *current; }

    static int Main(int argc, char** argv) {
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv))
            return 1;
        {
            Stage stage;
            current = &stage;
            benchmark::RunSpecifiedBenchmarks();
            current = nullptr;
        }
        benchmark::Shutdown();
        return 0;
    }

private:
    static inline Stage* current = nullptr;
};

}  // namespace TransferBench
