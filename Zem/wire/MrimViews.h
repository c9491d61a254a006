#pragma once
// Typed views of the packets the MRIM account takes from its server: each
// packet is read once, through the bounded MrimBodyReader, into the view
// of its kind, and the part that handles it reads the view's fields, never
// the body. A Read function answers no view when the body does not hold what
// its kind needs; such a packet is dropped. Fields a kind may leave out (a
// refusal's text, a logout's reason) read as their defaults instead.
//
// A string_view field points into the receive buffer, as MrimPacket's body
// does: it is valid only while the packet is being handled.

#include "CYolString.h"
#include "CZemContactList.h"
#include "MrimDirectory.h"
#include "MrimOfflineMessage.h"
#include "MrimTransferPackets.h"
#include "MrimWire.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// --- the login ---

struct MrimHelloAckView {
    uint32_t pingPeriod = 0;  // seconds; 0 when the server named none
};

struct MrimLoginRejectView {
    CYolString reason;  // empty when the server gave none that reads
};

struct MrimLogoutView {
    bool otherComputer = false;  // the login is in use elsewhere
};

struct MrimConnectionParamsView {
    uint32_t pingPeriod = 0;
};

std::optional<MrimHelloAckView> ReadHelloAck(std::string_view body);
std::optional<MrimLoginRejectView> ReadLoginReject(std::string_view body);
std::optional<MrimLogoutView> ReadLogout(std::string_view body);
std::optional<MrimConnectionParamsView> ReadConnectionParams(std::string_view body);

// --- messages ---

// A message as it arrives online; a message without a sender does not read.
struct MrimIncomingMessageView {
    uint32_t id = 0;
    uint32_t flags = 0;
    CYolString from;
    std::string_view text;  // raw, in the encoding the flags name
};

// A message the server kept while the user was away: its 8-byte id, with
// which it is deleted, and the mail it came in (none when the mail does not
// read: it is deleted all the same).
struct MrimOfflineMessageView {
    std::string_view id;
    std::optional<MrimOfflineMessage> mail;
};

// The delivery status of a sent text, named by the text's sequence.
struct MrimMessageStatusView {
    uint32_t sequence = 0;
    uint32_t status = 0;
};

struct MrimAuthorizeAckView {
    CYolString address;
};

std::optional<MrimIncomingMessageView> ReadIncomingMessage(std::string_view body);
std::optional<MrimOfflineMessageView> ReadOfflineMessage(std::string_view body);
std::optional<MrimMessageStatusView> ReadMessageStatus(const MrimPacket& packet);
std::optional<MrimAuthorizeAckView> ReadAuthorizeAck(std::string_view body);

// --- the contact list ---

// The list packet: the server's result and, when it is 0, the groups and
// contacts as the masks lay them out. A list that breaks its layout before
// its entries does not read; a group or contact cut short ends the entries
// read so far.
struct MrimContactListView {
    uint32_t result = 0;
    std::vector<ZemGroup> groups;
    std::vector<ZemContact> contacts;
};

// A contact's status. The user agent is the last field: a packet cut before
// it still names the contact and its status; one that names no contact does
// not read.
struct MrimUserStatusView {
    uint32_t status = 0;
    CYolString uri;
    CYolString title;
    CYolString description;
    CYolString address;
    uint32_t features = 0;
    CYolString userAgent;
};

// The server's answer to a list change, named by the change's sequence; an
// addition's answer carries the new entry's id (0 when left out).
struct MrimListAckView {
    uint32_t sequence = 0;
    uint32_t result = 0;
    uint32_t newId = 0;
};

std::optional<MrimContactListView> ReadContactList(std::string_view body);
std::optional<MrimUserStatusView> ReadUserStatus(std::string_view body);
std::optional<MrimListAckView> ReadListAck(const MrimPacket& packet);

// --- the mailbox ---

// The user's parameters, pairs of a key and a UTF-16LE value; pairs after
// one that is cut short are not read.
struct MrimUserParamsView {
    std::map<std::string, CYolString> params;
};

struct MrimMailboxStatusView {
    uint32_t unread = 0;
};

struct MrimNewMailView {
    CYolString sender;
    CYolString subject;
};

// The web session key, present only when the result is 1.
struct MrimMailSessionView {
    uint32_t result = 0;
    CYolString key;
};

std::optional<MrimUserParamsView> ReadUserParams(std::string_view body);
std::optional<MrimMailboxStatusView> ReadMailboxStatus(std::string_view body);
std::optional<MrimNewMailView> ReadNewMail(std::string_view body);
std::optional<MrimMailSessionView> ReadMailSession(std::string_view body);

// --- the directory ---

// A directory answer, named by its request's sequence. One that breaks its
// layout before its rows reads as an answer with result 0 and no rows, so
// that the search waiting for it still ends.
struct MrimDirectoryView {
    uint32_t sequence = 0;
    MrimDirectoryAnswer answer;
};

std::optional<MrimDirectoryView> ReadDirectory(const MrimPacket& packet);

// --- file transfers (the views are in MrimTransferPackets.h) ---

std::optional<MrimProxyAnswer> ReadProxy(std::string_view body);
std::optional<MrimProxyAnswer> ReadProxyAck(std::string_view body);

// Reads a packet with `read` (which takes the packet or its body) and hands
// the view to `handle`; answers false, handling nothing, when the body does
// not read.
template <typename Read, typename Handle>
bool TakeMrimPacket(Read&& read, const MrimPacket& packet, Handle&& handle) {
    auto view = [&] {
        if constexpr (std::is_invocable_v<Read, const MrimPacket&>)
            return read(packet);
        else
            return read(packet.body);
    }();
    if (!view)
        return false;
    handle(*view);
    return true;
}
