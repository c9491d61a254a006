/*
 * Reads the main connection's service redirect and the icon service's reply, and writes the icon
 * request. Each Read answers 0 for a frame that does not parse, and otherwise the number of the
 * frame's bytes it used. Values that are kept are copied out of the frame.
 */
#include "RuvIconPackets.h"

#include "RuvText.h"

namespace {

// A one-byte length followed by that many bytes, so at most 255 bytes are read. It fails when
// either part runs past the payload.
bool ReadCounted(CByteReader& reader, std::string& out) {
    unsigned char length = 0;
    const unsigned char* bytes = nullptr;
    if (!reader.Read8(length) || !reader.ReadView(bytes, length))
        return false;
    out.assign(reinterpret_cast<const char*>(bytes), length);
    return true;
}

}  // namespace

size_t CServiceRedirectParser::Read(const RuvFrame& frame) {
    std::optional<CByteReader> payload = OscarSnacPayload(*this, frame, RuvSnac::ServiceRedirect);
    if (!payload)
        return 0;
    const OscarTlvs tlvs(std::string_view(reinterpret_cast<const char*>(payload->Current()),
                                          static_cast<size_t>(payload->Remaining())));
    // The address and the cookie must both be present. The family TLV is optional.
    const OscarTlvValue where = tlvs.Find(0x0005);
    const OscarTlvValue key = tlvs.Find(0x0006);
    if (where == nullptr || key == nullptr)
        return 0;
    address = *where;
    cookie = *key;
    // The family is read only when its TLV holds a whole word. Otherwise family keeps the value it
    // had: for a new parser that is none, which ForIcons accepts.
    if (const OscarTlvValue named = tlvs.Find(0x000D); named != nullptr && named->size() >= 2)
        family = tlvs.Word(0x000D);
    // The TLVs run to the end of the payload, so the whole frame counts as read.
    return frame.whole.size();
}

void CIconRequestPacket::WritePayload(OscarWriter& out) const {
    // One icon: count 1, icon id 1, flags 1.
    out.ByteString(OscarUtf8(screenName)).U8(0x01).U16(0x0001).U8(0x01).ByteString(hash);
}

size_t CSnacIconReply::Read(const RuvFrame& frame) {
    std::optional<CByteReader> payload = OscarSnacPayload(*this, frame, RuvSnac::IconReply);
    if (!payload)
        return 0;
    std::string name;
    std::string asked;
    // The icon's length is a 16-bit word, so an icon holds at most 0xFFFF bytes, the same limit as
    // the store's kMaxIconBytes.
    unsigned short iconLength = 0;
    const unsigned char* data = nullptr;
    // The name, the icon id and flags, the hash that was asked for and
    // four bytes more, then the hash the icon goes by and the icon.
    if (!ReadCounted(*payload, name) || name.empty() || !payload->Skip(3) || !ReadCounted(*payload, asked) ||
        !payload->Skip(4) || !ReadCounted(*payload, hash) || !payload->Read16(iconLength) ||
        !payload->ReadView(data, iconLength))
        return 0;
    screenName = RuvText::FromUtf8(name);
    icon.assign(reinterpret_cast<const char*>(data), iconLength);
    // The answer is the offset just past the icon, so any bytes after it in the frame are left
    // unread.
    return frame.OffsetOf(payload->Current());
}
