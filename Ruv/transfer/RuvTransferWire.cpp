/*
 * Builds and reads the file-transfer wire formats: the requests to the rendezvous proxy and its
 * answers, OFT2 headers, and the rendezvous and cancel blocks relayed through the server. Every
 * multi-byte field is big-endian, read and written through Get16, Get32 and Put16. Readers give
 * nullopt when a block is too short for their fixed fields, and builders give an empty string when
 * the result cannot be encoded. ProxyPacketSize and Oft2HeaderSize return 0 until the length field
 * is buffered, so a caller holding a byte stream can tell when a whole packet or header is there
 * before reading it.
 */
#include "RuvTransferWire.h"

#include "RuvCapabilities.h"
#include "RuvText.h"

#include <cstring>

namespace RuvTransferWire {
namespace {

// Bytes 0x12 0x34 at `at` give 0x1234; the caller must make sure both bytes are there.
uint16_t Get16(std::string_view bytes, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) << 8 | static_cast<uint8_t>(bytes[at + 1]));
}

// High word first: bytes 00 01 23 45 give 0x00012345.
uint32_t Get32(std::string_view bytes, size_t at) {
    return static_cast<uint32_t>(Get16(bytes, at)) << 16 | Get16(bytes, at + 2);
}

void Put16(std::string& bytes, size_t at, uint16_t value) {
    bytes[at] = static_cast<char>(value >> 8);
    bytes[at + 1] = static_cast<char>(value);
}

std::string_view GuidBytes(const RuvCapabilityGuid& guid) {
    return {reinterpret_cast<const char*>(guid.data()), guid.size()};
}

// Both proxy requests: the header, our name, the session number for a
// join, the cookie and the capability.
std::string ProxyRequest(uint16_t command, const CYolString& ownName, const uint16_t* port, RuvCookie cookie) {
    // The join puts the peer's port word between our name and the cookie; the create leaves it
    // out.
    OscarWriter body;
    body.U16(kProxyVersion).U16(command).U32(0).U16(0).ByteString(OscarAnsi(ownName));
    if (port != nullptr)
        body.U16(*port);
    body.U32(cookie.first).U32(cookie.second).Tlv(0x0001, GuidBytes(RuvCapabilities::FileTransfer()));
    // A writer that failed gives an empty request rather than a partial one.
    if (body.Failed())
        return {};
    OscarWriter packet;
    // The body goes out behind its own 16-bit length, which ProxyPacketSize reads back.
    packet.WordString(body.Data());
    return packet.Take();
}

// The proxy's fixed header: length, version, command, 4 unknown bytes,
// flags.
constexpr size_t kProxyHeaderSize = 12;
// An acknowledgement adds a port word and an address dword to the 12-byte header: 12 + 2 + 4.
constexpr size_t kProxyAcknowledgeSize = 18;

}  // namespace

std::string BuildProxyCreate(const CYolString& ownName, RuvCookie cookie) {
    return ProxyRequest(ProxyCreate, ownName, nullptr, cookie);
}

std::string BuildProxyJoin(const CYolString& ownName, uint16_t port, RuvCookie cookie) {
    return ProxyRequest(ProxyJoin, ownName, &port, cookie);
}

size_t ProxyPacketSize(std::string_view buffered) {
    // The length word does not count itself: a word of 16 means 18 bytes in all.
    return buffered.size() < 2 ? 0 : static_cast<size_t>(Get16(buffered, 0)) + 2;
}

std::optional<ProxyPacket> ReadProxyPacket(std::string_view packet) {
    if (packet.size() < 6)
        return std::nullopt;
    ProxyPacket out;
    out.command = Get16(packet, 4);
    if (out.command == ProxyAcknowledge) {
        if (packet.size() < kProxyAcknowledgeSize)
            return std::nullopt;
        out.port = Get16(packet, kProxyHeaderSize);
        out.address = Get32(packet, kProxyHeaderSize + 2);
    }
    return out;
}

std::string BuildOft2Header(uint16_t type, RuvCookie cookie, uint32_t totalSize, uint32_t doneSize,
                            const CYolString& fileName) {
    std::string name = RuvText::ToUcs2(fileName);
    // The name field is at least 64 bytes, zero-padded; a longer UCS-2 name makes the whole header
    // longer, and its length word grows with it.
    if (name.size() < 64)
        name.resize(64, '\0');
    OscarWriter out;
    out.Bytes("OFT2").U16(static_cast<uint16_t>(kOft2FixedSize + name.size())).U16(type);
    out.U32(cookie.first).U32(cookie.second);
    out.U16(0).U16(0).U16(1).U16(1).U16(1).U16(1);  // no encryption or compression; one file, one part
    out.U32(totalSize).U32(totalSize).U32(0).U32(0);
    out.U32(0xFFFF0000).U32(0).U32(0).U32(0xFFFF0000);
    out.U32(doneSize).U32(0xFFFF0000);
    std::string id("Cool FileXfer");
    id.resize(32, '\0');
    out.Bytes(id).U8(0x20).U8(0x1C).U8(0x11).Bytes(std::string(69 + 16, '\0'));
    out.U16(2).U16(0).Bytes(name);
    // A name too long for the length word cannot travel.
    return kOft2FixedSize + name.size() > 0xFFFF ? std::string() : out.Take();
}

// Here the length word at offset 4 counts the whole header, and ReadOft2Header checks it against
// the exact size it is given.
size_t Oft2HeaderSize(std::string_view buffered) { return buffered.size() < 6 ? 0 : Get16(buffered, 4); }

std::optional<Oft2Header> ReadOft2Header(std::string_view header) {
    if (header.size() < kOft2MinSize || header.substr(0, 4) != "OFT2" || Get16(header, 4) != header.size())
        return std::nullopt;
    Oft2Header out;
    out.type = Get16(header, kOft2TypeOffset);
    out.cookie = {Get32(header, 8), Get32(header, 12)};
    out.size = Get32(header, 32);
    return out;
}

// Rewrites the type and received count in a header kept from the peer, leaving every other byte as
// it came; a header too short to hold the count is left untouched.
void PatchOft2Header(std::string& header, uint16_t type, uint32_t received) {
    if (header.size() < kOft2ReceivedOffset + 4)
        return;
    Put16(header, kOft2TypeOffset, type);
    // The count goes as two big-endian words: 0x00012345 becomes 0x0001, then 0x2345.
    Put16(header, kOft2ReceivedOffset, static_cast<uint16_t>(received >> 16));
    Put16(header, kOft2ReceivedOffset + 2, static_cast<uint16_t>(received));
}

std::optional<Rendezvous> ReadRendezvous(std::string_view block) {
    // A status word, an 8-byte cookie and a 16-byte capability, so the TLVs start at byte 26.
    constexpr size_t kStart = 2 + 8 + 16;
    if (block.size() < kStart)
        return std::nullopt;
    Rendezvous out;
    out.status = Get16(block, 0);
    out.cookie = {Get32(block, 2), Get32(block, 6)};
    std::memcpy(out.capability.data(), block.data() + 10, out.capability.size());
    out.tlvs = OscarTlvs(block.substr(kStart));
    return out;
}

std::optional<OfferedFile> ReadOfferedFile(std::string_view info) {
    if (info.size() < 9)
        return std::nullopt;
    OfferedFile out;
    out.count = Get16(info, 2);
    out.size = Get32(info, 4);
    // The name runs from byte 8 up to, but not including, the last byte: a 12-byte block gives a
    // 3-byte name. Bytes 0 and 1 are never read.
    out.name = info.substr(8, info.size() - 9);
    return out;
}

CYolString DecodeFileName(std::string_view bytes, std::string_view charset) {
    if (bytes.empty())
        return {};
    // Only the bytes before the first zero count; with no zero, the whole name is kept.
    const size_t end = bytes.find('\0');
    bytes = bytes.substr(0, end);
    // The charset matches by prefix, and any other charset gives an empty name, which OnRendezvous
    // declines.
    if (charset.substr(0, 5) == "utf-8")
        return RuvText::FromUtf8(bytes);
    if (charset.substr(0, 8) == "us-ascii")
        return RuvText::FromAnsi(bytes);
    return {};
}

}  // namespace RuvTransferWire

namespace RuvTransferWire {

std::optional<RendezvousCancel> ReadRendezvousCancel(const RuvFrame& frame) {
    CSnacPacket snac;
    std::optional<CByteReader> payload = OscarSnacPayload(snac, frame, RuvSnac::ClientResponse);
    RendezvousCancel out;
    unsigned short channel = 0;
    unsigned char length = 0;
    const unsigned char* name = nullptr;
    // A name length of zero, or any field short of its bytes, drops the whole answer.
    if (!payload || !payload->Read32(out.cookie.first) || !payload->Read32(out.cookie.second) ||
        !payload->Read16(channel) || !payload->Read8(length) || length == 0 || !payload->ReadView(name, length))
        return std::nullopt;
    out.sender = RuvText::NormalName(RuvText::FromUtf8({reinterpret_cast<const char*>(name), length}));
    unsigned short reason = 0;
    unsigned short first = 0;
    unsigned short second = 0;
    // Refused only when all three trailing words are present and the last two are 2 and 1; a
    // shorter answer counts as not refused, and OnCancel then ends the session as failed.
    out.refused = payload->Read16(reason) && payload->Read16(first) && payload->Read16(second) && first == 2 &&
                  second == 1;
    return out;
}

}  // namespace RuvTransferWire
