/*
 * Moves bytes between an MRIM account's socket and its reader. Open makes and connects a socket
 * through the sockets service, and OnData reads only what one data event announced. The bytes go
 * either into the redirect text on the first connection or into the packet assembler, whose whole
 * packets Deliver hands to the reader one at a time. Drop closes the socket into the dropped list
 * and empties the buffers, deferring the assembler's clear while a packet is being handled.
 */
#include "MrimConnection.h"

#include "CSocketsManager.h"
#include "PluginConnect.h"

#include <algorithm>
#include <climits>

namespace {

bool IsHostCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

}  // namespace

// For example, "host.local:2042\r\n" is cut to "host.local:2042" and split at the colon, giving
// port 2042. "host:0", "host:70000", ":80" and "host:" are all refused.
bool ParseRedirectText(std::string_view text, CYolString& host, unsigned int& port) {
    size_t end = text.find_first_of("\r\n", 0);
    if (end != std::string_view::npos)
        text = text.substr(0, end);
    size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 >= text.size())
        return false;
    std::string_view name = text.substr(0, colon);
    std::string_view digits = text.substr(colon + 1);
    // Allowing at most five digits keeps the value from overflowing before the range check.
    if (!std::all_of(name.begin(), name.end(), IsHostCharacter) || digits.size() > 5)
        return false;
    unsigned int value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<unsigned int>(c - '0');
    }
    if (value == 0 || value > 65535)
        return false;
    host = CYolString::FromUtf8(name);
    port = value;
    return true;
}

int MrimConnection::Open(unsigned int owner, const CYolString& host, unsigned int port, bool isRedirect) {
    Sockets::CSocketsManager* service = sockets();
    if (!service)
        return PluginConnect::NoService;
    // The earlier socket is dropped first, so its late events fail Owns.
    Drop();
    socket = service->CreateSocket(owner);
    if (!socket)
        return PluginConnect::NoSocket;
    Sockets::ConnectionSettings settings;
    service->GetSettings(settings);
    settings.host = host;
    settings.port = port;
    settings.secure = 0;
    // On a failed connect the new socket is dropped, so IsOpen stays false and the service's error
    // is returned.
    if (int result = service->Connect(socket, settings); result != 0) {
        Drop();
        return result;
    }
    redirect = isRedirect;
    return 0;
}

void MrimConnection::Drop() {
    dropped.Close(socket);
    socket = nullptr;
    redirect = false;
    redirectText.clear();
    // A packet being handled still points into the assembler's buffer: it
    // is emptied once the handler has returned.
    if (delivering)
        clearAfterDelivery = true;
    else
        assembler.Clear();
}

MrimConnection::ReadResult MrimConnection::OnData(int byteCount) {
    Sockets::CSocketsManager* service = sockets();
    if (!service || !socket || byteCount <= 0)
        return ReadResult::Ok;
    // Only what this event announced is read: later bytes bring their own
    // event, so a server that never stops cannot starve the account's queue.
    size_t announced = static_cast<size_t>(byteCount);
    char chunk[16384];
    while (announced > 0 && socket) {
        int wanted = static_cast<int>(std::min(announced, sizeof(chunk)));
        int received = service->Receive(socket, chunk, wanted, 0);
        // A read of zero or less counts as a failure even while bytes were announced.
        if (received < 1)
            return ReadResult::Failed;
        // The count is capped so that a larger received count cannot wrap the unsigned remainder
        // below zero.
        announced -= std::min(announced, static_cast<size_t>(received));
        std::string_view bytes(chunk, static_cast<size_t>(received));
        if (redirect) {
            // The redirector answers with one write: what this event
            // brought is the whole text, whether or not a line end closes
            // it and whether or not the redirector hangs up afterwards.
            redirectText.append(bytes);
            if (redirectText.size() > kMaxRedirectText)
                return ReadResult::Broken;
            if (announced == 0)
                FinishRedirect();
            continue;
        }
        assembler.Append(bytes);
        if (!Deliver())
            return ReadResult::Broken;
    }
    return ReadResult::Ok;
}

bool MrimConnection::Deliver() {
    MrimPacket packet;
    // The loop stops when a handler dropped the socket, and packets still buffered are then not
    // delivered.
    while (socket) {
        MrimPacketAssembler::Result result = assembler.Next(packet);
        if (result == MrimPacketAssembler::Result::Broken)
            return false;
        if (result == MrimPacketAssembler::Result::NeedMore)
            return true;
        delivering = true;
        reader.OnPacket(packet);
        delivering = false;
        if (clearAfterDelivery) {
            clearAfterDelivery = false;
            assembler.Clear();
        }
    }
    return true;
}

void MrimConnection::OnRedirectClosed() {
    if (redirect)
        FinishRedirect();
}

void MrimConnection::FinishRedirect() {
    CYolString host;
    unsigned int port = 0;
    bool valid = ParseRedirectText(redirectText, host, port);
    // Drop runs before the reader is told, so the reader may Open the real server from OnRedirect
    // without that new state being wiped afterwards.
    Drop();
    reader.OnRedirect(valid, host, port);
}

bool MrimConnection::Send(std::string_view bytes) {
    Sockets::CSocketsManager* service = sockets();
    // Sizes above INT_MAX are refused because the service takes an int count.
    if (!service || !socket || bytes.empty() || bytes.size() > INT_MAX)
        return false;
    return service->Send(socket, bytes.data(), static_cast<int>(bytes.size()), 0) == static_cast<int>(bytes.size());
}
