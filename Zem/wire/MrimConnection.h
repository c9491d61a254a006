#pragma once
// MrimConnection: the byte layer of an MRIM account, a framed connection
// over the session's packet assembler that also reads the text of the first
// connection, which answers only with the address of the server to use. It
// hands its owner the redirect address and each whole packet, and never
// interprets a packet. Runs on the account's queue thread: the socket events
// that drive it arrive there.

#include "CYolString.h"
#include "MrimPacketAssembler.h"
#include "MrimWire.h"
#include "PluginFramedConnection.h"

#include <string>
#include <string_view>

// What the connection delivers.
class MMrimConnectionReader {
public:
    // The first connection named the server to use (host checked, port 1 to
    // 65535), or its text was not an address (valid false).
    virtual void OnRedirect(bool valid, const CYolString& host, unsigned int port) = 0;
    virtual void OnPacket(const MrimPacket& packet) = 0;

protected:
    ~MMrimConnectionReader() = default;
};

// The redirect text "host:port" (anything from a line end on is left
// out); false when it is not a plain host name or address and a port.
bool ParseRedirectText(std::string_view text, CYolString& host, unsigned int& port);

class MrimConnection final : public PluginFramedConnection<MrimPacketAssembler> {
public:
    MrimConnection(MMrimConnectionReader& reader, SocketsLookup sockets)
        : PluginFramedConnection(std::move(sockets), PluginDropRule::KeepUntilClosed,
                                 [&reader](const MrimPacket& packet) { reader.OnPacket(packet); }),
          reader(reader) {}

    // Drops any earlier socket and starts connecting a new one for the
    // events client `owner`; `redirect` marks the first (address) connection.
    // A PluginConnect result, else the service's error.
    int Open(unsigned int owner, const CYolString& host, unsigned int port, bool redirect);
    bool IsRedirect() const { return redirect && IsOpen(); }

    // Reads the bytes one data event announced and delivers what they
    // complete; on the first connection they are the whole address text.
    // Failed: the read itself failed; Broken: the stream cannot go on (a
    // packet larger than the buffer may hold, a redirect text too long or
    // no address at all; the first connection is dropped then).
    ReadResult OnData(int byteCount);
    // The peer closed the first connection before its text was read whole:
    // false when what came of it is no address (see OnData's Broken).
    bool OnRedirectClosed();

    static constexpr size_t kMaxRedirectText = 256;

private:
    // Drops the first connection and hands on the address it named; false,
    // with nothing handed on, when its text is there but no address.
    bool FinishRedirect();

    MMrimConnectionReader& reader;
    bool redirect = false;
    std::string redirectText;
};
