#pragma once
// PluginConnectionSocket: the socket under one connection of a protocol
// plug-in, made through the sockets service. It opens and drops the socket,
// reads what each data event announced and sends bytes as they are; what the
// bytes mean is for the frame assembler above it (PluginFramedConnection.h).
// It also keeps the frame delivery safe: a reader that drops or replaces the
// connection while it handles a frame is told to stop, and what the
// assembler buffered is forgotten only once that handler has returned,
// since the frame still points into it. Runs on the account's queue thread:
// the socket events that drive it arrive there.

#include "CClosedSockets.h"
#include "CSocketsManager.h"
#include "CYolString.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

class PluginSendFence;

// What becomes of a dropped socket.
enum class PluginDropRule {
    // Closed now and destroyed when its close is reported: while events of
    // it may still be queued, no new socket may be made at its address and
    // take them for its own.
    KeepUntilClosed,
    // Closed and destroyed at once.
    DestroyAtOnce,
};

// What an assembler hands each whole frame through.
class PluginFrameGate {
public:
    // Runs `hand`, which gives one frame to the reader. False when the
    // reader dropped or replaced the connection meanwhile: the assembler
    // then stops and returns, and keeps no view into what it buffered, which
    // has been forgotten by then.
    template <class Hand>
    bool Deliver(Hand&& hand) {
        Sockets::CYolSocket* const reading = CurrentSocket();
        const bool outer = delivering;
        delivering = true;
        hand();
        delivering = outer;
        if (!outer && forgetAfterDelivery) {
            forgetAfterDelivery = false;
            Forget();
        }
        return reading != nullptr && CurrentSocket() == reading;
    }

protected:
    PluginFrameGate() = default;
    ~PluginFrameGate() = default;
    PluginFrameGate(const PluginFrameGate&) = delete;
    PluginFrameGate& operator=(const PluginFrameGate&) = delete;

    // A frame is being handed to the reader.
    bool Delivering() const { return delivering; }
    // Forgets what was buffered now, or once the frame being handled is done.
    void ForgetWhenIdle() {
        if (delivering)
            forgetAfterDelivery = true;
        else
            Forget();
    }
    virtual Sockets::CYolSocket* CurrentSocket() const = 0;
    // Drops what the assembler holds.
    virtual void Forget() {}

private:
    bool delivering = false;
    bool forgetAfterDelivery = false;
};

class PluginConnectionSocket : public PluginFrameGate {
public:
    using SocketsLookup = std::function<Sockets::CSocketsManager*()>;
    enum class ReadResult {
        Ok,
        Failed,  // the read itself failed
        Broken,  // the stream cannot go on
    };

    PluginConnectionSocket(SocketsLookup sockets, PluginDropRule rule)
        : sockets(sockets), dropped(std::move(sockets)), rule(rule) {}
    virtual ~PluginConnectionSocket();

    // Drops any earlier socket and starts connecting a new one for the
    // events client `owner`, with the service's own settings (proxy and
    // network) for the rest. A PluginConnect result, else the service's
    // error; a connect that does not start leaves no socket.
    int Open(unsigned int owner, const CYolString& host, unsigned int port, bool secure = false);
    // Closes the socket (see PluginDropRule) and forgets what was buffered.
    void Drop();
    // Events of any other socket (an earlier connection's) are stale.
    bool Owns(const Sockets::CYolSocket* socket) const { return socket != nullptr && socket == this->socket; }
    // The close of a dropped socket arrived: it is destroyed now. False for
    // a socket that was not dropped.
    bool ReleaseDropped(Sockets::CYolSocket* old) { return dropped.Release(old); }
    bool IsOpen() const { return socket != nullptr; }
    // The far end's bytes wait on the open socket, not yet read.
    bool HasBacklog() const;
    // The last connection went another way (network, proxy, proxy login)
    // than the service's settings now say: a connection made now would not
    // go where it went. It may be gone: one a proxy refused is what the
    // next attempt would meet again. False before any connection.
    bool RouteChanged() const;
    // Sends one block as it is; false when it did not all go. Behind a
    // fence that holds, the block waits its turn and counts as gone.
    bool Send(std::string_view bytes);
    // The session's last words (its goodbye, its stream's end) were sent:
    // nothing sent after them goes, since a server reads what follows its
    // stream's end as a broken stream. The next Open sends again.
    void EndSending() { ended = true; }
    // What is sent from now on waits while `fence` holds (PluginSendFence.h).
    void HoldBehind(PluginSendFence& fence);

protected:
    // Reads the bytes one data event announced, handing each piece to
    // `take` (false: the stream is broken) for as long as the socket read
    // is still this connection's.
    ReadResult Read(int byteCount, const std::function<bool(std::string_view)>& take);
    // The same for every byte the socket holds, announced or not: their
    // data events, still to come, find nothing left to read, so this is
    // only for a connection about to be dropped.
    ReadResult ReadQueued(const std::function<bool(std::string_view)>& take);
    Sockets::CSocketsManager* Service() const { return sockets(); }
    Sockets::CYolSocket* CurrentSocket() const final { return socket; }

private:
    friend class PluginSendFence;
    // Sends what was held for marks up to `passed`, in order.
    void SendHeld(uint64_t passed);
    void DropHeld() { held.clear(); }
    bool SendNow(std::string_view bytes);
    // Reads up to `limit` bytes, or with `untilEmpty` until nothing is left.
    ReadResult Pull(size_t limit, bool untilEmpty, const std::function<bool(std::string_view)>& take);

    SocketsLookup sockets;
    Sockets::CYolSocket* socket = nullptr;
    PluginSendFence* fence = nullptr;
    // The last words went: nothing more is sent on this connection.
    bool ended = false;
    // Blocks sent while the fence held, with the mark each waits for.
    std::deque<std::pair<uint64_t, std::string>> held;
    // The settings the last connection was made with, once one was.
    Sockets::ConnectionSettings route;
    bool routed = false;
    CClosedSockets dropped;
    PluginDropRule rule;
};
