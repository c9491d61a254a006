/*
 * Holds one named binary value and packs lists of them into a byte layout: a name-length byte, the
 * UTF-8 name, a 4-byte little-endian data length, then the data. A value of up to kInlineBytes
 * bytes lives in the record's own `local` area; a longer one lives in a malloc block whose address
 * is stored in that same area. Moves therefore copy the whole area, and each assignment builds the
 * new content first and moves it in. Unpacking checks every length against the room left before
 * reading.
 */
#include "CRecord.h"

#include "CPacker.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

namespace Database {

namespace {

// Names and string values are UTF-8. The library's conversion never fails on
// malformed input: each bad sequence, and each lone surrogate, becomes
// U+FFFD.
CYolString DecodeText(const unsigned char* in, unsigned long count) {
    return CYolString::FromUtf8(std::string_view(reinterpret_cast<const char*>(in), count));
}

// Size of a record at `buffer` without decoding it; 0 when the buffer ends
// inside the head or the data.
unsigned long MeasurePacked(const unsigned char* buffer, unsigned long room) {
    if (room == 0)
        return 0;
    unsigned long nameBytes = buffer[0];
    if (room < nameBytes + 5)
        return 0;
    unsigned long dataLength = CPacker::Unpack32LE(buffer + 1 + nameBytes);
    if (room - nameBytes - 5 < dataLength)
        return 0;
    // A name "ab" with 3 data bytes measures 1 + 2 + 4 + 3 = 10 bytes.
    return nameBytes + 5 + dataLength;
}

}  // namespace

static_assert(sizeof(unsigned char*) <= CRecord::kInlineBytes);

// The block's address is stored in the inline area, which the static_assert guarantees can hold
// it.
void CRecord::SetHeapData(unsigned char* block) { std::memcpy(local, &block, sizeof block); }

void CRecord::FreeHeap() {
    if (IsOnHeap())
        std::free(HeapData());
}

CRecord::CRecord(const CYolString& recordName, const void* bytes, unsigned long count) : name(recordName) {
    // A null source, no bytes or too many bytes leave a named record with no value.
    if (bytes == nullptr || count == 0 || count > kMaxDataBytes)
        return;
    // A fresh record has no block to let go of: a short value is written
    // straight into it.
    if (count <= kInlineBytes) {
        std::memcpy(local, bytes, count);
        size = static_cast<uint32_t>(count);
        return;
    }
    std::memcpy(Resize(count), bytes, count);
}

CRecord::CRecord(const CRecord& other) : CRecord(other.name, other.GetData(), other.size) {}

// Copying the whole inline area carries either the value or the heap address.
CRecord::CRecord(CRecord&& other) noexcept : name(std::move(other.name)), size(std::exchange(other.size, 0)) {
    // The source's size is reset to 0, so it is left as an empty record.
    std::memcpy(local, other.local, sizeof local);
}

CRecord& CRecord::operator=(const CRecord& other) {
    if (this != &other) {
        // The copy is made before anything here changes, so a failed allocation leaves this record
        // as it was.
        CRecord copy(other);
        *this = std::move(copy);
    }
    return *this;
}

CRecord& CRecord::operator=(CRecord&& other) noexcept {
    if (this != &other) {
        FreeHeap();
        name = std::move(other.name);
        size = std::exchange(other.size, 0);
        std::memcpy(local, other.local, sizeof local);
    }
    return *this;
}

CRecord::~CRecord() { FreeHeap(); }

unsigned long CRecord::Utf8Length(const CYolString& text) { return text.Utf8Length(); }

bool CRecord::IsValidName(const CYolString& text) { return Utf8Length(text) <= kMaxNameBytes; }

unsigned long CRecord::GetPackedSize() const { return Utf8Length(name) + size + 5; }

unsigned long CRecord::PackHeader(const CYolString& text, unsigned long dataLength, unsigned char* buffer,
                                  unsigned long room) {
    unsigned long nameBytes = text.Utf8Length();
    // The name's length must fit the single length byte's limit, and the room must hold the whole
    // head; 0 means nothing was written.
    if (nameBytes > kMaxNameBytes || dataLength > kMaxDataBytes || room < nameBytes + 5)
        return 0;
    buffer[0] = static_cast<unsigned char>(nameBytes);
    text.WriteUtf8(reinterpret_cast<char*>(buffer + 1));
    CPacker::Pack32LE(buffer + 1 + nameBytes, static_cast<uint32_t>(dataLength));
    return nameBytes + 5;
}

unsigned long CRecord::UnpackHeader(const unsigned char* buffer, unsigned long room, CYolString& text,
                                    unsigned long& dataLength) {
    if (buffer == nullptr || room == 0)
        return 0;
    unsigned long nameBytes = buffer[0];
    // Only the head is checked here; callers compare the data length against the room that is
    // left.
    if (room < nameBytes + 5)
        return 0;
    text = DecodeText(buffer + 1, nameBytes);
    dataLength = CPacker::Unpack32LE(buffer + 1 + nameBytes);
    return nameBytes + 5;
}

unsigned long CRecord::Pack(unsigned char* buffer, unsigned long room) const {
    // 64-bit sizes: a 4 GB value cannot wrap the sum.
    unsigned long head = PackHeader(name, size, buffer, room);
    if (head == 0 || room - head < size)
        return 0;
    if (size != 0)
        std::memcpy(buffer + head, GetData(), size);
    return head + size;
}

unsigned long CRecord::Unpack(const unsigned char* buffer, unsigned long room) {
    CYolString text;
    unsigned long dataLength = 0;
    unsigned long head = UnpackHeader(buffer, room, text, dataLength);
    // The record is replaced only after the whole value is known to fit, so a short buffer leaves
    // it unchanged.
    if (head == 0 || room - head < dataLength)
        return 0;
    CRecord fresh(text, buffer + head, dataLength);
    *this = std::move(fresh);
    return head + dataLength;
}

// A value shorter than the type asked for reads as 0.
unsigned char CRecord::GetByte() const { return size >= 1 ? GetData()[0] : 0; }

unsigned short CRecord::GetWord() const { return size >= 2 ? CPacker::Unpack16LE(GetData()) : 0; }

unsigned long CRecord::GetDword() const { return size >= 4 ? CPacker::Unpack32LE(GetData()) : 0; }

void CRecord::GetString(CYolString& out, bool isProtected) const {
    const unsigned char* data = GetData();
    if (!isProtected) {
        out = DecodeText(data, size);
        return;
    }
    // The transform is applied to a copy, so the stored bytes stay transformed.
    std::vector<unsigned char> plain(data, data + size);
    TransformProtected(plain.data(), plain.size());
    out = DecodeText(plain.data(), plain.size());
}

unsigned char* CRecord::Resize(unsigned long count) {
    // Resize does not keep the old content; callers overwrite it. An unchanged size returns the
    // current storage as it is.
    if (count == size)
        return Data();
    unsigned char* fresh = nullptr;
    // The new block is allocated before the old one is freed, so bad_alloc leaves the record
    // intact.
    if (count > kInlineBytes) {
        fresh = static_cast<unsigned char*>(std::malloc(count));
        if (fresh == nullptr)
            throw std::bad_alloc();
    }
    FreeHeap();
    size = static_cast<uint32_t>(count);
    if (fresh != nullptr)
        SetHeapData(fresh);
    return Data();
}

void CRecord::SetByte(unsigned char value) { Resize(1)[0] = value; }

void CRecord::SetWord(unsigned short value) { CPacker::Pack16LE(Resize(2), value); }

void CRecord::SetDword(unsigned long value) { CPacker::Pack32LE(Resize(4), static_cast<uint32_t>(value)); }

bool CRecord::SetData(const void* bytes, unsigned long count) {
    if (count > kMaxDataBytes)
        return false;
    if (bytes == nullptr)
        count = 0;
    // The source may lie inside our own value.
    if (count == size) {
        if (count != 0)
            std::memmove(Data(), bytes, count);
        return true;
    }
    // A null source has been reduced to a count of 0, so the record ends up empty.
    CRecord fresh(name, bytes, count);
    *this = std::move(fresh);
    return true;
}

void CRecord::SetString(const CYolString& value, bool isProtected) {
    // Short text (logins, names, most settings) is measured and encoded in
    // one pass on the stack, a unit being at most three bytes; surrogates
    // and longer text take the general encoder.
    constexpr int kOnePassUnits = 128;
    const int length = value.Length();
    // 128 units need at most 384 bytes here. For example, U+00E9 encodes as 0xC3 0xA9. A surrogate
    // stops the loop, and the text is then encoded by the general path below.
    if (length <= kOnePassUnits) {
        const char16_t* units = value.c_str();
        unsigned char bytes[kOnePassUnits * 3];
        unsigned long n = 0;
        int i = 0;
        for (; i < length; ++i) {
            const char16_t c = units[i];
            if (c < 0x80) {
                bytes[n++] = static_cast<unsigned char>(c);
            } else if (c < 0x800) {
                bytes[n++] = static_cast<unsigned char>(0xC0 | (c >> 6));
                bytes[n++] = static_cast<unsigned char>(0x80 | (c & 0x3F));
            } else if (c < 0xD800 || c > 0xDFFF) {
                bytes[n++] = static_cast<unsigned char>(0xE0 | (c >> 12));
                bytes[n++] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
                bytes[n++] = static_cast<unsigned char>(0x80 | (c & 0x3F));
            } else {
                break;
            }
        }
        if (i == length) {
            unsigned char* p = Resize(n);
            if (n == 0)
                return;
            std::memcpy(p, bytes, n);
            if (isProtected)
                TransformProtected(p, n);
            return;
        }
    }
    unsigned long count = value.Utf8Length();
    // Text longer than the limit leaves the old value in place.
    if (count > kMaxDataBytes)
        return;
    unsigned char* p = Resize(count);
    if (count == 0)
        return;
    value.WriteUtf8(reinterpret_cast<char*>(p));
    if (isProtected)
        TransformProtected(p, count);
}

// Each byte becomes 254 minus the byte minus its index, modulo 256, and applying the transform
// twice gives back the original. At index 0, 65 becomes 189 and 189 becomes 65 again, which is why
// GetString uses the same function.
void CRecord::TransformProtected(unsigned char* bytes, unsigned long count) {
    for (unsigned long i = 0; i < count; ++i)
        bytes[i] = static_cast<unsigned char>(256 - bytes[i] - i - 2);
}

CRecord* FindRecord(CYolArray<CRecord>& list, const CYolString& name) {
    // Linear search; the first record with that name wins.
    for (CRecord& record : list)
        if (record.GetName() == name)
            return &record;
    return nullptr;
}

const CRecord* FindRecord(const CYolArray<CRecord>& list, const CYolString& name) {
    for (const CRecord& record : list)
        if (record.GetName() == name)
            return &record;
    return nullptr;
}

int AddRecord(CYolArray<CRecord>& list, const CRecord& record) {
    // A record whose name is too long is refused with -1.
    if (!record.HasValidName())
        return -1;
    return list.Add(record);
}

unsigned long GetRecordsSize(const CYolArray<CRecord>& list) {
    unsigned long total = 0;
    for (const CRecord& record : list)
        total += record.GetPackedSize();
    return total;
}

unsigned long PackRecords(const CYolArray<CRecord>& list, unsigned char* buffer, unsigned long room) {
    // The total is checked first, so a buffer that is too small gets nothing written.
    if (room < GetRecordsSize(list))
        return 0;
    unsigned long used = 0;
    for (const CRecord& record : list) {
        unsigned long n = record.Pack(buffer + used, room - used);
        if (n == 0)
            return 0;
        used += n;
    }
    return used;
}

unsigned long UnpackRecords(CYolArray<CRecord>& list, const unsigned char* buffer, unsigned long room) {
    // A first pass checks the whole buffer and counts, so a bad record adds
    // nothing and the array grows once.
    int records = 0;
    // A record that is cut off makes the function clear the whole list and return 0. An empty
    // buffer returns 0 and leaves the list as it was.
    for (unsigned long pos = 0; pos < room; ++records) {
        unsigned long n = MeasurePacked(buffer + pos, room - pos);
        if (n == 0) {
            list.Clear();
            return 0;
        }
        pos += n;
    }
    list.Reserve(list.Count() + records);
    unsigned long pos = 0;
    while (pos < room) {
        CRecord record;
        // Every record was measured in the first pass, so each Unpack here succeeds and moves
        // `pos` forward.
        pos += record.Unpack(buffer + pos, room - pos);
        list.Add(record);
    }
    return pos;
}

}  // namespace Database
