/*
 * Sets socket option 1 on open and on connect, restarts frame parsing on each connect, and sends
 * outgoing text through the deflater once compression is active.
 */
#include "XmppConnection.h"

#include "CSocketsManager.h"

int XmppConnection::Open(unsigned int owner, const CYolString& host, unsigned int port, bool secure) {
    const int result = PluginFramedConnection::Open(owner, host, port, secure);
    if (result == 0)
        Service()->SetSocketOption(CurrentSocket(), 1);
    return result;
}

void XmppConnection::OnConnected() {
    if (Sockets::CSocketsManager* service = Service())
        service->SetSocketOption(CurrentSocket(), 1);
    Frames().Restart();
}

bool XmppConnection::SendText(std::string_view text) {
    if (text.empty() || !IsOpen() || !Service())
        return false;
    if (!IsCompressionActive())
        return Send(text);
    // A failed send makes the lambda return -1, which stops Deflate and makes SendText return
    // false.
    return Frames().Compression().Deflate(text, [this](const char* data, int length) {
        return Send(std::string_view(data, static_cast<size_t>(length))) ? length : -1;
    });
}
