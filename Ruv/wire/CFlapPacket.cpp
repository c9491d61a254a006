/*
 * Builds outgoing OSCAR frames and reads the headers of incoming ones. OscarWriter appends
 * big-endian fields to a byte string, each packet's WritePayload fills one, and Frame puts the
 * 6-byte FLAP header, sized from what was written, in front of it. Incoming bytes go through
 * RuvFrame::Parse, and Read copies that view's header fields into the packet. FlapSequenceBase
 * derives the first sequence number of a connection.
 */
#include "CFlapPacket.h"

#include "CYolString.h"
#include "RuvFrame.h"

#include <cstdlib>
#include <memory>

OscarWriter& OscarWriter::U8(uint8_t value) {
    data.push_back(static_cast<char>(value));
    return *this;
}

OscarWriter& OscarWriter::U16(uint16_t value) { return U8(static_cast<uint8_t>(value >> 8)).U8(static_cast<uint8_t>(value)); }

OscarWriter& OscarWriter::U32(uint32_t value) {
    return U16(static_cast<uint16_t>(value >> 16)).U16(static_cast<uint16_t>(value));
}

OscarWriter& OscarWriter::Bytes(std::string_view bytes) {
    data.append(bytes);
    return *this;
}

// A string that is too long writes nothing, not even its count, and sets a flag that stays set.
// Later calls keep appending, so only the check in Frame stops the packet.
OscarWriter& OscarWriter::WordString(std::string_view bytes) {
    if (bytes.size() > 0xFFFF) {
        failed = true;
        return *this;
    }
    return U16(static_cast<uint16_t>(bytes.size())).Bytes(bytes);
}

OscarWriter& OscarWriter::ByteString(std::string_view bytes) {
    if (bytes.size() > 0xFF) {
        failed = true;
        return *this;
    }
    return U8(static_cast<uint8_t>(bytes.size())).Bytes(bytes);
}

OscarWriter& OscarWriter::Tlv(uint16_t type, std::string_view value) { return U16(type).WordString(value); }

OscarWriter& OscarWriter::Tlv16(uint16_t type, uint16_t value) { return U16(type).U16(2).U16(value); }

OscarWriter& OscarWriter::Tlv32(uint16_t type, uint32_t value) { return U16(type).U16(4).U32(value); }

namespace {

// The result is empty for empty text, a failed conversion or a non-positive length; otherwise the
// converted bytes are copied out and the unique_ptr frees the buffer.
std::string Converted(const CYolString& text, unsigned int codePage) {
    int length = 0;
    // The buffer is malloc'd by the conversion.
    std::unique_ptr<char, decltype(&std::free)> bytes(text.IsEmpty() ? nullptr
                                                                      : CYolString::Convert(text, codePage, &length),
                                                     &std::free);
    return bytes && length > 0 ? std::string(bytes.get(), static_cast<size_t>(length)) : std::string();
}

}  // namespace

std::string OscarUtf8(const CYolString& text) { return text.ToUtf8(); }

std::string OscarAnsi(const CYolString& text) { return Converted(text, 1251); }

std::string CFlapPacket::Frame(const OscarWriter& body) const {
    // Because of these two checks the 16-bit cast below is exact: a 10-byte body gives 2A, the
    // channel, the sequence, 00 0A, then the 10 bytes.
    if (body.Failed() || body.Data().size() > kMaxData)
        return {};
    OscarWriter frame;
    frame.U8(kStart).U8(channel).U16(sequence).U16(static_cast<uint16_t>(body.Data().size())).Bytes(body.Data());
    return frame.Take();
}

std::string CFlapPacket::Serialize() const {
    OscarWriter body;
    WritePayload(body);
    return Frame(body);
}

size_t CFlapPacket::Unpack(const uint8_t* bytes, size_t size) {
    // A null pointer is read as zero bytes, which Parse refuses, so Unpack answers 0.
    const std::optional<RuvFrame> frame =
        RuvFrame::Parse({reinterpret_cast<const char*>(bytes), bytes == nullptr ? 0 : size});
    return frame ? Read(*frame) : 0;
}

size_t CFlapPacket::Read(const RuvFrame& frame) {
    channel = frame.channel;
    sequence = frame.sequence;
    length = frame.length;
    return kHeaderSize;
}

std::string CSnacPacket::Serialize() const {
    OscarWriter body;
    body.U16(family).U16(subtype).U16(flags).U32(requestId);
    WritePayload(body);
    return Frame(body);
}

size_t CSnacPacket::Read(const RuvFrame& frame) {
    // The FLAP fields are taken even when the frame holds no whole SNAC header.
    CFlapPacket::Read(frame);
    if (!frame.isSnac)
        return 0;
    family = frame.snac.family;
    subtype = frame.snac.subtype;
    flags = frame.flags;
    requestId = frame.requestId;
    return frame.payloadOffset;
}

// The sum starts with r itself. For r = 16 the sum is 16 + 2 = 18, and r - sum wraps to
// 0xFFFFFFFE. Its low three bits, 6, replace those of r to give 22, and adding 2 gives 24.
uint32_t FlapSequenceBase(uint32_t r) {
    r &= 0x7FFF;
    uint32_t sum = 0;
    for (uint32_t shifted = r; shifted != 0; shifted >>= 3)
        sum += shifted;
    return (((((r - sum) ^ r) & 7) ^ r) + 2) & 0xFFFF;
}
