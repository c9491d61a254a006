/*
 * Owns one connection's socket through the sockets service. Open creates the socket and starts the
 * connect; Drop releases it by the drop rule. Read and ReadQueued pull bytes in chunks of up to
 * 16384 into a callback. Send writes at once, or, behind a fence whose mark is ahead of what has
 * passed, queues the block with that mark for SendHeld to write later in order. Drop also clears
 * held blocks and has the frame gate forget its buffer, deferred while a frame is being delivered.
 * The settings of the last connect that started are kept for RouteChanged to compare.
 */
#include "PluginConnectionSocket.h"

#include "CSocketsManager.h"
#include "ConnectionRoute.h"
#include "PluginConnect.h"
#include "PluginSendFence.h"

#include <algorithm>
#include <climits>
#include <cstdint>

// The socket goes first; then the fence stops tracking this object, so it keeps no pointer to it.
PluginConnectionSocket::~PluginConnectionSocket() {
    Drop();
    if (fence != nullptr)
        fence->Leave(*this);
}

void PluginConnectionSocket::HoldBehind(PluginSendFence& holder) {
    // Leaving the old fence first means the object sits behind one fence at a time.
    if (fence != nullptr)
        fence->Leave(*this);
    fence = &holder;
    fence->Join(*this);
}

int PluginConnectionSocket::Open(unsigned int owner, const CYolString& host, unsigned int port, bool secure) {
    Sockets::CSocketsManager* service = sockets();
    if (!service)
        return PluginConnect::NoService;
    Drop();
    // A new connection may send again after an earlier EndSending.
    ended = false;
    socket = service->CreateSocket(owner);
    if (!socket)
        return PluginConnect::NoSocket;
    Sockets::ConnectionSettings settings;
    service->GetSettings(settings);
    settings.host = host;
    settings.port = port;
    settings.secure = secure ? 1 : 0;
    if (int result = service->Connect(socket, settings); result != 0) {
        // A failed connect returns the service's nonzero code and leaves no socket. route and
        // routed keep the last started connect's values.
        Drop();
        return result;
    }
    route = settings;
    routed = true;
    return 0;
}

bool PluginConnectionSocket::RouteChanged() const {
    Sockets::CSocketsManager* service = sockets();
    if (!service || !routed)
        return false;
    Sockets::ConnectionSettings now;
    service->GetSettings(now);
    return !Sockets::SameRoute(route, now);
}

bool PluginConnectionSocket::HasBacklog() const {
    Sockets::CSocketsManager* service = sockets();
    // Only a backlog result of exactly 1 counts.
    return service && socket && service->ReceiveBacklog(socket, 0) == 1;
}

void PluginConnectionSocket::Drop() {
    // Under KeepUntilClosed the handle goes to the dropped set as it is. Otherwise it is closed
    // and destroyed only when the service still calls it valid.
    if (rule == PluginDropRule::KeepUntilClosed) {
        dropped.Close(socket);
    } else if (Sockets::CSocketsManager* service = sockets(); service && socket && service->IsValidSocket(socket)) {
        service->Close(socket);
        service->DestroySocket(socket);
    }
    socket = nullptr;
    // What it held was never told: the network has to say it again.
    held.clear();
    ForgetWhenIdle();
}

PluginConnectionSocket::ReadResult PluginConnectionSocket::Read(int byteCount,
                                                                const std::function<bool(std::string_view)>& take) {
    if (byteCount <= 0)
        return ReadResult::Ok;
    // Only what this event announced is read: later bytes bring their own
    // event, so a server that never stops cannot starve the account's queue.
    return Pull(static_cast<size_t>(byteCount), false, take);
}

PluginConnectionSocket::ReadResult PluginConnectionSocket::ReadQueued(
    const std::function<bool(std::string_view)>& take) {
    // SIZE_MAX never runs out in practice, so only an empty read, a failure, a broken stream or a
    // changed socket ends the loop.
    return Pull(SIZE_MAX, true, take);
}

PluginConnectionSocket::ReadResult PluginConnectionSocket::Pull(size_t limit, bool untilEmpty,
                                                                const std::function<bool(std::string_view)>& take) {
    Sockets::CSocketsManager* service = sockets();
    if (!service || !socket)
        return ReadResult::Ok;
    char chunk[16384];
    // A handler may replace the connection (a login hands over to the
    // session server): the rest belonged to the old socket.
    Sockets::CYolSocket* const reading = socket;
    while (limit > 0 && socket == reading) {
        int wanted = static_cast<int>(std::min(limit, sizeof(chunk)));
        int received = service->Receive(socket, chunk, wanted, 0);
        // Only in the until-empty mode does 0 mean done. A bounded read treats 0 as a failure.
        if (received == 0 && untilEmpty)
            return ReadResult::Ok;
        if (received < 1)
            return ReadResult::Failed;
        // min keeps limit from wrapping if more comes than was asked. For example, 40000 bytes are
        // read as 16384, 16384 and 7232.
        limit -= std::min(limit, static_cast<size_t>(received));
        if (!take(std::string_view(chunk, static_cast<size_t>(received))))
            return ReadResult::Broken;
    }
    return ReadResult::Ok;
}

bool PluginConnectionSocket::Send(std::string_view bytes) {
    if (ended)
        return false;
    // A block is queued while the mark is ahead, or while blocks already wait, so it never
    // overtakes older ones. Queuing counts as success.
    if (fence != nullptr && (fence->Mark() != fence->Passed() || !held.empty())) {
        // The same checks as SendNow, so a block that could never go is refused now rather than
        // when released.
        if (!sockets() || !socket || bytes.empty() || bytes.size() > INT_MAX)
            return false;
        held.emplace_back(fence->Mark(), std::string(bytes));
        return true;
    }
    return SendNow(bytes);
}

bool PluginConnectionSocket::SendNow(std::string_view bytes) {
    Sockets::CSocketsManager* service = sockets();
    if (!service || !socket || bytes.empty() || bytes.size() > INT_MAX)
        return false;
    // True only when the service reports every byte written.
    return service->Send(socket, bytes.data(), static_cast<int>(bytes.size()), 0) == static_cast<int>(bytes.size());
}

void PluginConnectionSocket::SendHeld(uint64_t passed) {
    // Blocks go in queue order up to the first one whose mark is still ahead of passed.
    while (!held.empty() && held.front().first <= passed) {
        const std::string bytes = std::move(held.front().second);
        held.pop_front();
        // A block that did not go breaks the stream: the rest cannot follow
        // it, and the socket's own events lose the connection.
        if (!SendNow(bytes)) {
            held.clear();
            return;
        }
    }
}
