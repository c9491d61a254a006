/*
 * Implements the helpers MrimWire.h declares: little-endian UL encoding, whole packets of a header
 * plus a body, the body writer's appends, the reader's text decoders over LPS, text conversion to
 * and from UTF-8, UTF-16LE and code page 1251, Base64, and address comparison. The writer's text
 * methods encode first and then append as a plain LPS; the reader's decode what LPS returns, so a
 * failed or empty LPS becomes an empty string. Buffers that CYolString hands back are released
 * here with std::free.
 */
#include "MrimWire.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Least significant byte first: 0x1001 goes out as 01 10 00 00.
void PutUL(std::string& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// No bounds check: the caller must have four readable bytes at `bytes`.
uint32_t GetUL(const unsigned char* bytes) {
    return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
}

// Empty text, or a conversion that gives no buffer, answers an empty string; `length` receives the
// converted byte count.
std::string Converted(const CYolString& text, unsigned int codePage) {
    if (text.IsEmpty())
        return {};
    int length = 0;
    char* bytes = CYolString::Convert(text, codePage, &length);
    if (bytes == nullptr)
        return {};
    std::string out(bytes, static_cast<size_t>(length));
    std::free(bytes);
    return out;
}

}  // namespace

// Seven words at 4-byte steps, up to offset 28; the 16 reserved bytes after them are not read.
MrimHeader ReadMrimHeader(const unsigned char* bytes) {
    MrimHeader header;
    header.magic = GetUL(bytes);
    header.version = GetUL(bytes + 4);
    header.sequence = GetUL(bytes + 8);
    header.type = GetUL(bytes + 12);
    header.length = GetUL(bytes + 16);
    header.fromAddress = GetUL(bytes + 20);
    header.fromPort = GetUL(bytes + 24);
    return header;
}

// Seven words (magic, version, sequence, type, body length, two zero address words) take 28 bytes,
// and 16 reserved zeros make 44, kHeaderSize, so the body starts at offset 44.
std::string BuildMrimPacket(MrimPacketType type, uint32_t sequence, std::string_view body, uint32_t version) {
    std::string packet;
    packet.reserve(Mrim::kHeaderSize + body.size());
    PutUL(packet, Mrim::kMagic);
    PutUL(packet, version);
    PutUL(packet, sequence);
    PutUL(packet, Wire(type));
    PutUL(packet, static_cast<uint32_t>(body.size()));
    PutUL(packet, 0);
    PutUL(packet, 0);
    packet.append(16, '\0');
    packet.append(body);
    return packet;
}

MrimBodyWriter& MrimBodyWriter::UL(uint32_t value) {
    PutUL(bytes, value);
    return *this;
}

MrimBodyWriter& MrimBodyWriter::LPS(std::string_view data) {
    PutUL(bytes, static_cast<uint32_t>(data.size()));
    bytes.append(data);
    return *this;
}

MrimBodyWriter& MrimBodyWriter::LpsUtf8(const CYolString& text) { return LPS(ToUtf8Bytes(text)); }
MrimBodyWriter& MrimBodyWriter::LpsUtf16(const CYolString& text) { return LPS(ToUtf16Bytes(text)); }
MrimBodyWriter& MrimBodyWriter::Lps1251(const CYolString& text) { return LPS(To1251Bytes(text)); }

MrimBodyWriter& MrimBodyWriter::Raw(std::string_view data) {
    bytes.append(data);
    return *this;
}

CYolString MrimBodyReader::LpsUtf8() { return FromUtf8Bytes(LPS()); }
CYolString MrimBodyReader::LpsUtf16() { return FromUtf16Bytes(LPS()); }
CYolString MrimBodyReader::Lps1251() { return From1251Bytes(LPS()); }

std::string ToUtf8Bytes(const CYolString& text) { return text.ToUtf8(); }
// Two bytes per code unit, low byte first: 'A' (0x0041) becomes 41 00.
std::string ToUtf16Bytes(const CYolString& text) {
    std::string out;
    out.reserve(2 * static_cast<size_t>(text.Length()));
    for (int i = 0; i < text.Length(); ++i) {
        char16_t unit = text.At(i);
        out.push_back(static_cast<char>(unit & 0xFF));
        out.push_back(static_cast<char>(unit >> 8));
    }
    return out;
}
std::string To1251Bytes(const CYolString& text) { return Converted(text, YOL_CP_1251); }

// Empty input skips the decoder and gives an empty string.
CYolString FromUtf16Bytes(std::string_view bytes) {
    return bytes.empty() ? CYolString() : CYolString(bytes.data(), static_cast<int>(bytes.size()), YOL_CP_UTF16LE);
}
CYolString From1251Bytes(std::string_view bytes) {
    return bytes.empty() ? CYolString() : CYolString(bytes.data(), static_cast<int>(bytes.size()), YOL_CP_1251);
}
// Most fields of a contact are empty: they take no trip through the decoder.
CYolString FromUtf8Bytes(std::string_view bytes) { return bytes.empty() ? CYolString() : CYolString::FromUtf8(bytes); }

// Answers empty when the encoder gives no buffer.
std::string ToBase64(std::string_view bytes) {
    int length = static_cast<int>(bytes.size());
    char* encoded = CYolString::Base64Encode(bytes.data(), length);
    if (encoded == nullptr)
        return {};
    std::string out(encoded, static_cast<size_t>(length));
    std::free(encoded);
    return out;
}

// Folds only ASCII A-Z, so "Ab@X" equals "aB@x"; every other byte, including those of multibyte
// UTF-8, must match exactly, and a size difference answers false.
bool SameAddressText(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// Both addresses are compared as their UTF-8 bytes.
bool SameAddress(const CYolString& a, const CYolString& b) { return SameAddressText(a.ToUtf8(), b.ToUtf8()); }
