/*
 * Parses the login and service set-up records out of an already-split frame, and keeps OSCAR TLV
 * sequences. Each Read first takes the FLAP or SNAC header through the base class. It then walks
 * the payload with a CByteReader or as a TLV sequence, and answers how many bytes of the frame it
 * used, or 0 when the frame is not the expected record or runs short. OscarTlvs keeps only the
 * whole TLVs at the front of its input, so its walks need no length check beyond the next header.
 * Each edit rebuilds the bytes into a fresh buffer of its own.
 */
#include "RuvRecords.h"

#include "CByteReader.h"

#include <cstring>

namespace {

// A view of the reader's unread bytes; the reader itself does not move, so its Current() still
// marks where they start.
std::string_view Rest(const CByteReader& reader) {
    return {reinterpret_cast<const char*>(reader.Current()), static_cast<size_t>(reader.Remaining())};
}

}  // namespace

std::optional<CByteReader> OscarSnacPayload(CSnacPacket& snac, const RuvFrame& frame,
                                            std::optional<RuvSnacId> expected) {
    // The qualified call runs CSnacPacket's own header read; an unqualified call would dispatch to
    // the caller's Read override, which calls back into this function and recurses.
    if (snac.CSnacPacket::Read(frame) == 0 || (expected && frame.snac != *expected))
        return std::nullopt;
    return frame.Payload();
}


namespace {

constexpr auto WordAt = OscarWordAt;

// The bytes of the complete TLVs at the start of `from` (each one's type
// and length, then its value).
size_t WholeTlvs(std::string_view from) {
    size_t consumed = 0;
    // Stops at the first TLV whose header or value runs past the end. Example: for the 10 bytes 00
    // 01 00 02 AB CD 00 05 00 09, the first TLV takes 6; the second claims 9 value bytes with 0
    // left, so 6 is answered. Subtracting before comparing keeps the sums from overflowing.
    while (from.size() - consumed >= 4 && from.size() - consumed - 4 >= WordAt(from, consumed + 2))
        consumed += 4u + WordAt(from, consumed + 2);
    return consumed;
}

}  // namespace

OscarTlvs::OscarTlvs(std::string_view from) {
    // Nothing is held when no whole TLV leads the input; otherwise only the whole part is copied.
    if (const size_t whole = WholeTlvs(from))
        Hold(from.substr(0, whole));
}

OscarTlvs::OscarTlvs(std::shared_ptr<const char[]> shared, std::string_view within) {
    // No copy is made: the sequence shares `shared`'s buffer and keeps it alive. With no whole
    // TLV, the shared buffer is not kept.
    if (const size_t whole = WholeTlvs(within)) {
        held = std::move(shared);
        bytes = within.substr(0, whole);
    }
}

void OscarTlvs::Hold(std::string_view whole) {
    if (whole.empty()) {
        held.reset();
        bytes = {};
        return;
    }
    // One heap block is made, and the bytes are copied before `held` lets go of the old buffer, so
    // `whole` may lie within the sequence's current bytes.
    std::shared_ptr<char[]> own = std::make_shared<char[]>(whole.size());
    std::memcpy(own.get(), whole.data(), whole.size());
    bytes = std::string_view(own.get(), whole.size());
    held = std::move(own);
}

// Every TLV in `bytes` is whole (the constructor and the edits keep it so):
// the walks need no bounds of their own beyond the next header.
size_t OscarTlvs::FirstOf(uint16_t type) const {
    for (size_t at = 0; at + 4 <= bytes.size(); at += 4u + WordAt(bytes, at + 2))
        if (WordAt(bytes, at) == type)
            return at;
    return std::string::npos;
}

OscarTlvValue OscarTlvs::Find(uint16_t type) const {
    const size_t at = FirstOf(type);
    if (at == std::string::npos)
        return {};
    // The value view points into the held buffer, so it is valid only until an edit replaces that
    // buffer.
    return OscarTlvValue(std::string_view(bytes).substr(at + 4, WordAt(bytes, at + 2)));
}

size_t OscarTlvs::Count() const {
    size_t count = 0;
    for (size_t at = 0; at + 4 <= bytes.size(); at += 4u + WordAt(bytes, at + 2))
        ++count;
    return count;
}

uint16_t OscarTlvs::Word(uint16_t type) const {
    const OscarTlvValue value = Find(type);
    // Example: the value AB CD EF gives 0xABCD; a one-byte value gives 0.
    if (!value || value->size() < 2)
        return 0;
    return WordAt(*value, 0);
}

uint32_t OscarTlvs::Dword(uint16_t type) const {
    const OscarTlvValue value = Find(type);
    if (!value || value->size() < 4)
        return 0;
    // Big-endian: the value 00 01 00 02 gives 0x00010002.
    return static_cast<uint32_t>(WordAt(*value, 0)) << 16 | WordAt(*value, 2);
}

void OscarTlvs::Set(uint16_t type, std::string_view value) {
    // A value no TLV can hold is left out: the sequence stays whole.
    if (value.size() > 0xFFFF)
        return;
    const size_t at = FirstOf(type);
    if (at == std::string::npos) {
        Append(type, value);
        return;
    }
    // The TLV keeps its position: the old header and value are cut out and the new TLV is written
    // in their place. Later TLVs of the same type stay.
    OscarWriter one;
    one.Tlv(type, value);
    // Edits work on a copy, because the current bytes may be shared with other sequences that must
    // not see the change.
    std::string own(bytes);
    own.replace(at, 4u + WordAt(bytes, at + 2), one.Take());
    Hold(own);
}

void OscarTlvs::Append(uint16_t type, std::string_view value) {
    if (value.size() > 0xFFFF)
        return;
    OscarWriter one;
    one.Tlv(type, value);
    // The new TLV goes after all existing ones, even one of the same type.
    Hold(std::string(bytes) + one.Take());
}

bool OscarTlvs::RemoveFirst(uint16_t type) {
    const size_t at = FirstOf(type);
    if (at == std::string::npos)
        return false;
    std::string own(bytes);
    // Only the first TLV of the type goes; when none is there, the answer is false and the bytes
    // stay untouched.
    own.erase(at, 4u + WordAt(bytes, at + 2));
    Hold(own);
    return true;
}

int LoginErrorStringId(uint16_t code) {
    // Codes 1 to 30 map onto 111 to 140 (code 5 gives 115). Codes 32 and 34 have their own ids,
    // and 0, 31, 33 and anything past 34 give 0.
    if (code >= 1 && code <= 30)
        return 110 + code;
    if (code == 32)
        return 141;
    if (code == 34)
        return 142;
    return 0;
}

bool IsServerHello(const RuvFrame& frame) {
    // The data must be exactly the four bytes 00 00 00 01; a longer or different greeting is not a
    // hello.
    return frame.channel == RuvChannel::Hello && frame.length == 4 && frame.data == std::string_view("\0\0\0\1", 4);
}

size_t CRuvClosePacket::Read(const RuvFrame& frame) {
    // Only a channel-Close frame is taken. Its whole data is read as TLVs, and the answer counts
    // the FLAP header plus the complete TLVs.
    if (CFlapPacket::Read(frame) == 0 || channel != RuvChannel::Close)
        return 0;
    tlvs = OscarTlvs(frame.data);
    return kHeaderSize + tlvs.Consumed();
}

size_t CSnacLoginReply::Read(const RuvFrame& frame) {
    // No SNAC id is required here, so the payload of any SNAC frame is searched for the fields.
    std::optional<CByteReader> payload = OscarSnacPayload(*this, frame);
    if (!payload)
        return 0;
    OscarTlvs tlvs(Rest(*payload));
    int found = 0;
    if (const OscarTlvValue name = tlvs.Find(0x0001)) {
        screenName = CYolString::FromUtf8(*name);
        ++found;
    }
    if (const OscarTlvValue address = tlvs.Find(0x0005)) {
        ++found;
        std::string_view text(*address);
        size_t colon = text.find(':');
        // With no colon, the whole text is the host and the port stays 0.
        host = CYolString::FromUtf8(text.substr(0, colon));
        port = 0;
        if (colon != std::string_view::npos)
            for (char c : text.substr(colon + 1)) {
                // The digits stop at the first non-digit, or once the port passes 65535. So the
                // value never grows past 655359 (65535 * 10 + 9), and HasSession rejects anything
                // above 65535. Example: ":5190" gives 5190.
                if (c < '0' || c > '9' || port > 65535)
                    break;
                port = port * 10 + static_cast<uint32_t>(c - '0');
            }
    }
    if (const OscarTlvValue value = tlvs.Find(0x0006)) {
        cookie = *value;
        ++found;
    }
    // The error code is read only when one of name, address and cookie is absent; a reply with all
    // three gets 0.
    errorCode = found < 3 ? tlvs.Word(0x0008) : 0;
    // The answer is the payload start plus the complete TLVs, since Rest did not move the reader.
    return frame.OffsetOf(payload->Current()) + tlvs.Consumed();
}

size_t CSnacAuthKeyReply::Read(const RuvFrame& frame) {
    std::optional<CByteReader> payload = OscarSnacPayload(*this, frame, RuvSnac::KeyReply);
    unsigned short length = 0;
    const unsigned char* value = nullptr;
    // A 16-bit length comes first, then that many key bytes. A short payload answers 0 and leaves
    // `key` as it was.
    if (!payload || !payload->Read16(length) || !payload->ReadView(value, length))
        return 0;
    key.assign(reinterpret_cast<const char*>(value), length);
    return frame.OffsetOf(payload->Current());
}

size_t CSnacServerFamilies::Read(const RuvFrame& frame) {
    std::optional<CByteReader> payload = OscarSnacPayload(*this, frame, RuvSnac::ServerFamilies);
    if (!payload)
        return 0;
    unsigned short family = 0;
    // Only whole words are read: a trailing odd byte is left unread and not counted in the answer.
    while (payload->Remaining() >= 2 && payload->Read16(family))
        families.push_back(family);
    return frame.OffsetOf(payload->Current());
}

size_t CSnacServiceVersions::Read(const RuvFrame& frame) {
    std::optional<CByteReader> payload = OscarSnacPayload(*this, frame, RuvSnac::ServerVersions);
    if (!payload)
        return 0;
    unsigned short family = 0;
    unsigned short version = 0;
    // The same holds for family and version pairs: a partial pair at the end is left out.
    while (payload->Remaining() >= 4 && payload->Read16(family) && payload->Read16(version))
        versions.emplace_back(family, version);
    return frame.OffsetOf(payload->Current());
}

size_t CSnacRateInfo::Read(const RuvFrame& frame) {
    std::optional<CByteReader> payload = OscarSnacPayload(*this, frame, RuvSnac::RateInfo);
    unsigned short count = 0;
    // Each class record takes 35 bytes: a 2-byte id, eight 4-byte values and a 1-byte state.
    // Checking count * 35 up front lets the first loop read without checks of its own. Example: 3
    // classes need 105 bytes after the count.
    if (!payload || !payload->Read16(count) || payload->Remaining() < 35 * static_cast<int>(count))
        return 0;
    std::vector<TRateClass> read(count);
    for (TRateClass& rate : read) {
        payload->Read16(rate.classId);
        for (uint32_t& value : rate.values)
            payload->Read32(value);
        payload->Read8(rate.state);
    }
    // Groups pair with classes by position: the n-th group's id and SNAC list go to the n-th class
    // read above.
    for (TRateClass& rate : read) {
        unsigned short pairs = 0;
        // Each group's pair count is checked against what remains before its 4-byte SNAC ids are
        // read.
        if (!payload->Read16(rate.groupId) || !payload->Read16(pairs) || payload->Remaining() < 4 * int{pairs})
            return 0;
        rate.snacs.resize(pairs);
        for (uint32_t& snac : rate.snacs)
            payload->Read32(snac);
    }
    if (payload->Failed())
        return 0;
    // `classes` changes only once every class and group has been read; any failure answers 0 and
    // keeps the old list.
    classes = std::move(read);
    return frame.OffsetOf(payload->Current());
}

size_t CSnacOwnInfo::Read(const RuvFrame& frame) {
    std::optional<CByteReader> payload = OscarSnacPayload(*this, frame, RuvSnac::OwnInfo);
    unsigned char nameLength = 0;
    const unsigned char* name = nullptr;
    // The payload holds an 8-bit name length, then the name, then 4 bytes that are skipped before
    // the TLVs.
    if (!payload || !payload->Read8(nameLength) || !payload->ReadView(name, nameLength) || !payload->Skip(4))
        return 0;
    screenName = CYolString::FromUtf8({reinterpret_cast<const char*>(name), nameLength});
    size_t start = frame.OffsetOf(payload->Current());
    tlvs = OscarTlvs(Rest(*payload));
    // The answer is where the TLVs start; their bytes are not added to it.
    return start;
}

std::optional<uint16_t> CSnacOwnInfo::StatusWord() const {
    const OscarTlvValue value = tlvs.Find(0x0006);
    if (!value || value->size() < 4)
        return std::nullopt;
    // Bytes 2 and 3 of the value are read big-endian: 00 01 00 14 gives 0x0014.
    return static_cast<uint16_t>(static_cast<uint8_t>((*value)[2]) << 8 | static_cast<uint8_t>((*value)[3]));
}
