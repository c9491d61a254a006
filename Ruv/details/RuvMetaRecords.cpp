/*
 * Parses meta-service replies (SNAC 15/03) out of frames. ReadHeader finds TLV 1 in the SNAC
 * payload and notes where its value starts in the frame. It then reads the little-endian owner
 * number, data type and sequence into a sub-reader. Each reply type checks its data type and
 * subtype, then reads its own fields from that reader in wire order. Every Read returns 0 when the
 * frame is not that reply or is cut short; otherwise it returns the FrameOffset of the reader.
 */
#include "RuvMetaRecords.h"

#include "CByteReader.h"
#include "RuvRecords.h"
#include "RuvText.h"

#include <algorithm>
#include <optional>

namespace {

// A meta text: LE16 length L counting the NUL, then L bytes; the text is
// the first L - 1 of them (empty for L of 0 or 1), never cut at an
// embedded NUL.
bool ReadText(CByteReader& meta, CYolString& text) {
    // ReadView takes exactly length bytes and fails when fewer remain. For length 4 and the bytes
    // "Bob" plus NUL, the text is "Bob". A length of 0 or 1 leaves text as it was.
    unsigned short length = 0;
    const unsigned char* bytes = nullptr;
    if (!meta.Read16LE(length) || !meta.ReadView(bytes, length))
        return false;
    if (length > 1)
        text = RuvText::FromAnsi({reinterpret_cast<const char*>(bytes), static_cast<size_t>(length - 1)});
    return true;
}

bool ReadTexts(CByteReader& meta, std::initializer_list<CYolString*> texts) {
    for (CYolString* text : texts)
        if (!ReadText(meta, *text))
            return false;
    return true;
}

}  // namespace

bool CSnacMetaReply::ReadHeader(const RuvFrame& frame, CByteReader& meta) {
    std::optional<CByteReader> payload = OscarSnacPayload(*this, frame, RuvSnac::MetaReply);
    unsigned short type = 0;
    if (!payload || !payload->Read16(type) || type != 0x0001 || !payload->Read16(metaLength))
        return false;
    // The offset of the meta value in the frame is recorded before the sub-reader is cut from the
    // payload.
    metaStart = frame.OffsetOf(payload->Current());
    if (!payload->ReadSub(meta, metaLength))
        return false;
    // The two bytes ahead of the owner number are skipped unread.
    return meta.Skip(2) && meta.Read32LE(ownerNumber) && meta.Read16LE(dataType) && meta.Read16LE(metaSequence);
}

size_t CSnacMetaReply::Read(const RuvFrame& frame) {
    CByteReader meta;
    return ReadHeader(frame, meta) ? FrameOffset(meta) : 0;
}

bool CSnacMetaInfoReply::IsDetailsSubtype(uint16_t subtype) {
    // Only these subtypes count as details replies; any other, such as a search hit, makes Read
    // return 0.
    static constexpr uint16_t kSubtypes[] = {0x00C8, 0x00D2, 0x00DC, 0x00E6, 0x00EB, 0x00F0, 0x00FA, 0x010E};
    return std::find(std::begin(kSubtypes), std::end(kSubtypes), subtype) != std::end(kSubtypes);
}

size_t CSnacMetaInfoReply::Read(const RuvFrame& frame) {
    CByteReader meta;
    if (!ReadHeader(frame, meta) || dataType != RuvMeta::kInfoReply || !meta.Read16LE(metaSubtype) ||
        !IsDetailsSubtype(metaSubtype))
        return 0;
    return FrameOffset(meta);
}

bool CSnacMetaInfoReply::ReadResult(const RuvFrame& frame, uint16_t subtype, CByteReader& meta) {
    unsigned char result = 0;
    if (!ReadHeader(frame, meta) || dataType != RuvMeta::kInfoReply || !meta.Read16LE(metaSubtype) ||
        metaSubtype != subtype || !meta.Read8(result))
        return false;
    // On a failure result, CSnacMetaFieldsReply::Read accepts the reply without reading its
    // fields.
    failed = result != RuvMeta::kSuccess;
    return true;
}

size_t CSnacMetaFieldsReply::Read(const RuvFrame& frame) {
    CByteReader meta;
    if (!ReadResult(frame, ownSubtype, meta))
        return 0;
    if (!failed && !ReadFields(meta))
        return 0;
    return FrameOffset(meta);
}

bool CSnacBasicInfoReply::ReadFields(CByteReader& meta) {
    return ReadTexts(meta, {&nick, &firstName, &lastName, &email, &homeCity, &homeState, &homePhone, &homeFax,
                            &homeAddress, &cellPhone, &homeZip}) &&
           meta.Read16LE(homeCountry) && meta.Read8(gmtOffset) && meta.Read8(authorization) && meta.Read8(webAware) &&
           meta.Read8(directConnection) && meta.Read8(publishEmail);
}

bool CSnacWorkInfoReply::ReadFields(CByteReader& meta) {
    if (!ReadTexts(meta, {&workCity, &workState, &workPhone, &workFax, &workAddress, &workZip}) ||
        !meta.Read16LE(workCountry) || !ReadTexts(meta, {&company, &department, &position}) ||
        !meta.Read16LE(occupation) || !ReadText(meta, webPage))
        return false;
    // Some servers send the zip again, whole, after the web page; a trailer
    // that does not read is left alone.
    CYolString zip;
    // An empty trailer text does not overwrite the zip read earlier.
    if (meta.Remaining() > 0 && ReadText(meta, zip) && !zip.IsEmpty())
        workZip = zip;
    return true;
}

bool CSnacMoreInfoReply::ReadFields(CByteReader& meta) {
    // The Skip calls pass over bytes between fields that are not kept; a reply shorter than the
    // whole layout fails at the first field that does not fit.
    return meta.Read16LE(age) && meta.Read8(gender) && ReadText(meta, homepage) && meta.Read16LE(birthYear) &&
           meta.Read8(birthMonth) && meta.Read8(birthDay) && meta.Read8(languages[0]) && meta.Read8(languages[1]) &&
           meta.Read8(languages[2]) && meta.Skip(2) && ReadTexts(meta, {&originCity, &originState}) &&
           meta.Read16LE(originCountry) && meta.Read8(maritalStatus) && meta.Skip(4) &&
           ReadText(meta, localizationId) && meta.Skip(8) && ReadText(meta, localizationEmail);
}

bool CSnacAboutReply::ReadFields(CByteReader& meta) { return ReadText(meta, about); }

bool CSnacInterestsReply::ReadFields(CByteReader& meta) {
    unsigned char count = 0;
    if (!meta.Read8(count))
        return false;
    // The count is capped at the slots available: a count of 6 with 4 slots reads 4 entries and
    // leaves the rest of the data unread. Slots past the count keep their prior values.
    for (size_t i = 0; i < std::min<size_t>(count, interests.size()); ++i)
        if (!meta.Read16LE(interests[i].category) || !ReadText(meta, interests[i].keywords))
            return false;
    return true;
}

size_t CSnacOfflineMessage::Read(const RuvFrame& frame) {
    CByteReader meta;
    const unsigned char* body = nullptr;
    if (!ReadHeader(frame, meta) || dataType != RuvMeta::kStoredMessage || !meta.Read32LE(sender) ||
        !meta.Read16LE(year) || !meta.Read8(month) || !meta.Read8(day) || !meta.Read8(hour) || !meta.Read8(minute) ||
        !meta.Read8(messageType) || !meta.Read8(messageFlags) || !meta.Read16LE(textLength) ||
        !meta.ReadView(body, textLength))
        return 0;
    // The text ends with its NUL, which is no part of what was written.
    std::string_view raw(reinterpret_cast<const char*>(body), textLength);
    // All trailing NULs are stripped, so a textLength of 6 holding "hello" plus NUL gives "hello".
    while (!raw.empty() && raw.back() == '\0')
        raw.remove_suffix(1);
    text = RuvText::FromAnsi(raw);
    return FrameOffset(meta);
}

// The sender number in decimal, e.g. 12345 gives "12345".
CYolString CSnacOfflineMessage::GetSenderText() const { return CYolString::FromUtf8(std::to_string(sender)); }

size_t TFoundUser::Unpack(CByteReader& meta) {
    // Returns the number of bytes consumed, with 0 meaning failure.
    const int start = meta.Position();
    unsigned char result = 0;
    if (!meta.Read8(result))
        return 0;
    // For these result codes, only the result byte is consumed and the user fields are left as
    // they were.
    if (result == 0x32 || result == 0x14)
        return 1;
    if (result != RuvMeta::kSuccess)
        return 0;
    if (!meta.Skip(2) || !meta.Read32LE(number) || !ReadTexts(meta, {&nick, &firstName, &lastName, &email}) ||
        !meta.Read8(authorization) || !meta.Read16LE(status) || !meta.Read8(gender) || !meta.Read16LE(age))
        return 0;
    return static_cast<size_t>(meta.Position() - start);
}

size_t CSnacSearchResult::Read(const RuvFrame& frame) {
    CByteReader meta;
    unsigned short subtype = 0;
    if (!ReadHeader(frame, meta) || dataType != RuvMeta::kInfoReply || !meta.Read16LE(subtype) ||
        (subtype != RuvMeta::kSearchHit && subtype != RuvMeta::kLastSearchHit))
        return 0;
    last = subtype == RuvMeta::kLastSearchHit;
    // Only a 0 is rejected, so a hit with one of the result-only codes is still accepted without
    // user data.
    if (user.Unpack(meta) < 1)
        return 0;
    return FrameOffset(meta);
}
