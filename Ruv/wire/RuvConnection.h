#pragma once
// RuvConnection: the byte layer of an OSCAR account, a framed connection
// that hands its reader each whole FLAP frame and never interprets one. The
// login connection and the session connection use it one after the other.
// Runs on the account's queue thread: the socket events that drive it
// arrive there.

#include "FlapAssembler.h"
#include "PluginFramedConnection.h"

#include <string_view>

class MRuvFrameReader {
public:
    virtual void OnFrame(std::string_view frame) = 0;

protected:
    ~MRuvFrameReader() = default;
};

class RuvConnection final : public PluginFramedConnection<FlapAssembler> {
public:
    RuvConnection(MRuvFrameReader& reader, SocketsLookup sockets)
        : PluginFramedConnection(std::move(sockets), PluginDropRule::KeepUntilClosed,
                                 [&reader](std::string_view frame) { reader.OnFrame(frame); }) {}
};
