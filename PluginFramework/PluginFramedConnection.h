#pragma once
// PluginFramedConnection: one connection of a protocol plug-in, its socket
// (PluginConnectionSocket.h) with the protocol's frame assembler on top. It
// hands the reader each whole frame and never interprets one. Two kinds of
// assembler fit:
// - a cutter of length-framed streams, with `Frame`, `Result` (NeedMore,
//   Broken, anything else a frame), `Append(bytes)`, `Next(Frame&)` (the
//   frame may point into the buffer until the next call) and `Clear()`; the
//   connection takes the function that hands a frame on;
// - an assembler that hands its frames on itself, with
//   `Take(bytes, PluginFrameGate&)` (false: the stream is broken), giving
//   each frame through the gate, and `Clear()`.
// Runs on the account's queue thread, like the socket events that drive it.

#include "PluginConnectionSocket.h"

#include <concepts>
#include <functional>
#include <string_view>
#include <utility>

template <class Cutter>
concept PluginFrameCutter = requires(Cutter cutter, typename Cutter::Frame frame, std::string_view bytes) {
    cutter.Append(bytes);
    { cutter.Next(frame) } -> std::same_as<typename Cutter::Result>;
    cutter.Clear();
};

template <class Assembler>
concept PluginFrameAssembler = requires(Assembler assembler, std::string_view bytes, PluginFrameGate& gate) {
    { assembler.Take(bytes, gate) } -> std::same_as<bool>;
    assembler.Clear();
};

// What hands a cutter's frames on; nothing for an assembler that does so
// itself.
template <class Assembler>
struct PluginFrameHand {
    struct Type {};
};
template <PluginFrameCutter Cutter>
struct PluginFrameHand<Cutter> {
    using Type = std::function<void(const typename Cutter::Frame&)>;
};

template <class Assembler>
    requires PluginFrameCutter<Assembler> || PluginFrameAssembler<Assembler>
class PluginFramedConnection : public PluginConnectionSocket {
public:
    template <class... Args>
        requires PluginFrameAssembler<Assembler>
    PluginFramedConnection(SocketsLookup sockets, PluginDropRule rule, Args&&... args)
        : PluginConnectionSocket(std::move(sockets), rule), assembler(std::forward<Args>(args)...) {}

    PluginFramedConnection(SocketsLookup sockets, PluginDropRule rule, typename PluginFrameHand<Assembler>::Type hand)
        requires PluginFrameCutter<Assembler>
        : PluginConnectionSocket(std::move(sockets), rule), hand(std::move(hand)) {}

    ~PluginFramedConnection() override { Drop(); }

    // Reads the bytes one data event announced and delivers the frames they
    // complete.
    ReadResult OnData(int byteCount) {
        return Read(byteCount, [this](std::string_view bytes) { return Assemble(bytes); });
    }
    // The program is about to end the connection itself (a dead link, the
    // user's offline, new settings): what the server sent and the socket
    // still holds is delivered first, not dropped with the connection. Not
    // from inside a frame's delivery: that reader ends the connection on
    // what the server said, and what came after it is no longer read.
    ReadResult HandOverQueued() {
        if (Delivering())
            return ReadResult::Ok;
        return ReadQueued([this](std::string_view bytes) { return Assemble(bytes); });
    }

protected:
    void Forget() override { assembler.Clear(); }
    Assembler& Frames() { return assembler; }
    const Assembler& Frames() const { return assembler; }

private:
    bool Assemble(std::string_view bytes) {
        if constexpr (PluginFrameCutter<Assembler>) {
            assembler.Append(bytes);
            return DeliverCut();
        } else {
            return assembler.Take(bytes, static_cast<PluginFrameGate&>(*this));
        }
    }

    // Hands out every whole frame buffered; false when the stream broke.
    bool DeliverCut()
        requires PluginFrameCutter<Assembler>
    {
        typename Assembler::Frame frame{};
        for (;;) {
            const typename Assembler::Result result = assembler.Next(frame);
            if (result == Assembler::Result::Broken)
                return false;
            if (result == Assembler::Result::NeedMore)
                return true;
            if (!Deliver([&] { hand(frame); }))
                return true;
        }
    }

    Assembler assembler;
    [[no_unique_address]] typename PluginFrameHand<Assembler>::Type hand;
};
