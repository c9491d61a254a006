#include "RuvListRecords.h"

#include "CByteReader.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

std::string_view View(const unsigned char* bytes, size_t length) {
    return {reinterpret_cast<const char*>(bytes), length};
}

bool ReadText(CByteReader& reader, bool wordCount, CYolString& out) {
    unsigned char shortLength = 0;
    unsigned short length = 0;
    if (wordCount ? !reader.Read16(length) : !reader.Read8(shortLength))
        return false;
    if (!wordCount)
        length = shortLength;
    const unsigned char* text = nullptr;
    if (!reader.ReadView(text, length))
        return false;
    out = CYolString::FromUtf8(View(text, length));
    return true;
}

}  // namespace

size_t SsiListBody::Parse(std::string_view from, bool complete) {
    // The items' TLVs stay in one copy of the body that they share, not a
    // buffer each: a list of thousands is read at each sign-on.
    std::shared_ptr<char[]> body = std::make_shared<char[]>(from.size());
    if (!from.empty())
        std::memcpy(body.get(), from.data(), from.size());
    const std::string_view bytes(body.get(), from.size());
    items.clear();
    changeTime = 0;
    whole = false;
    // The version byte, then the count.
    if (bytes.size() < 3)
        return 0;
    const uint16_t count = OscarWordAt(bytes, 1);
    // Each field is read where it lies; an item cut short ends the list
    // after its last whole field.
    size_t at = 3;
    const auto word = [&](uint16_t& out) {
        if (bytes.size() - at < 2)
            return false;
        out = OscarWordAt(bytes, at);
        at += 2;
        return true;
    };
    const auto span = [&](uint16_t length, std::string_view& out) {
        if (bytes.size() - at < length)
            return false;
        out = bytes.substr(at, length);
        at += length;
        return true;
    };
    // Room for the announced items that the bytes can hold (ten bytes the
    // least each), so that the vector does not move them as it grows.
    if (!place)
        items.reserve(std::min<size_t>(count, bytes.size() / 10));
    for (uint16_t i = 0; i < count; ++i) {
        uint16_t nameLength = 0;
        uint16_t groupId = 0;
        uint16_t itemId = 0;
        uint16_t type = 0;
        uint16_t blockLength = 0;
        std::string_view name;
        std::string_view block;
        if (!word(nameLength) || !span(nameLength, name) || !word(groupId) || !word(itemId) || !word(type) ||
            !word(blockLength) || !span(blockLength, block))
            return at;
        CSsiItem& item = place ? place() : items.emplace_back();
        item.name = CYolString::FromUtf8(name);
        item.groupId = groupId;
        item.itemId = itemId;
        item.type = type;
        item.tlvs = OscarTlvs(body, block);
    }
    whole = !complete || bytes.size() - at >= 4;
    if (complete && whole)
        changeTime = static_cast<uint32_t>(OscarWordAt(bytes, at)) << 16 | OscarWordAt(bytes, at + 2);
    return at + 4;
}

size_t CSnacRoster::Read(const RuvFrame& frame) {
    std::optional<CByteReader> payload = OscarSnacPayload(*this, frame);
    if (!payload)
        return 0;
    const size_t start = frame.OffsetOf(payload->Data());
    return start + list.Parse(View(payload->Data(), static_cast<size_t>(payload->Length())), LastPart());
}

size_t CSnacSsiAck::Read(const RuvFrame& frame) {
    std::optional<CByteReader> payload = OscarSnacPayload(*this, frame);
    if (!payload || !payload->Read16(result))
        return 0;
    return frame.OffsetOf(payload->Current());
}

size_t CSnacAuthRequest::Read(const RuvFrame& frame) {
    std::optional<CByteReader> payload = OscarSnacPayload(*this, frame);
    if (!payload || !ReadText(*payload, false, screenName) || !ReadText(*payload, true, reason))
        return 0;
    return frame.OffsetOf(payload->Current());
}

size_t CSnacAuthReply::Read(const RuvFrame& frame) {
    std::optional<CByteReader> payload = OscarSnacPayload(*this, frame);
    unsigned char flag = 0;
    if (!payload || !ReadText(*payload, false, screenName) || !payload->Read8(flag) || !ReadText(*payload, true, reason))
        return 0;
    granted = flag != 0;
    return frame.OffsetOf(payload->Current());
}
