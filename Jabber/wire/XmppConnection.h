#pragma once
// XmppConnection: the byte layer under an account's XML stream, a framed
// connection over the stream assembler (XmppStreamAssembler.h), which hands
// the owner the stream header and each complete top-level element. It adds
// what the stream needs of the socket: a secure connect when asked for, and
// outgoing text deflated on a compressed connection. A dropped socket is
// kept until its close is reported, so that the next connection, made at
// once when settings change under a session, never takes the old one's late
// events for its own. Runs on the account's queue thread: the socket events
// that drive it arrive there.

#include "CYolString.h"
#include "PluginFramedConnection.h"
#include "XmppStreamAssembler.h"

#include <string_view>

class XmppConnection final : public PluginFramedConnection<XmppStreamAssembler> {
public:
    XmppConnection(MXmppStreamReader& reader, SocketsLookup sockets)
        : PluginFramedConnection(std::move(sockets), PluginDropRule::KeepUntilClosed, reader) {}

    // Drops any socket of an earlier attempt and starts connecting a new
    // one for the events client `owner`, with the service's own settings
    // for the rest: 0 once the connect is under way.
    int Open(unsigned int owner, const CYolString& host, unsigned int port, bool secure);
    // The connect succeeded: a fresh stream starts.
    void OnConnected();

    // Forgets what the parser holds and reads what arrives next as a new
    // stream. Safe from inside a delivery: the parser then stops after the
    // element being delivered.
    void ResetStream() { Frames().ResetStream(); }

    // Sends the bytes as they are (deflated on a compressed connection);
    // false when they did not all go.
    bool SendText(std::string_view text);

    bool StartCompression() { return Frames().Compression().Init(); }
    void ActivateCompression() { Frames().Compression().Activate(); }
    void AbandonCompression() { Frames().Compression().End(); }
    bool IsCompressionActive() const { return Frames().Compression().IsActive(); }
};
