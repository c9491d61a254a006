#pragma once
// Typed read-only views of what the server sends while an account logs in
// and sets up its session: the hello and close frames, the login key and
// reply, and the service family's lists of families, versions and rate
// classes and the own user information. Each reads its payload from the
// frame's view (RuvFrame, whose headers were read once), never reads past
// it, and copies what it keeps, so it outlives the frame.

#include "CByteReader.h"
#include "CFlapPacket.h"
#include "CYolString.h"
#include "RuvFrame.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// The big-endian word at `at`; the caller has checked that both bytes are
// there.
inline uint16_t OscarWordAt(std::string_view bytes, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) << 8 | static_cast<uint8_t>(bytes[at + 1]));
}

// A TLV's value as OscarTlvs::Find answers it: null when there is none.
// It points into the sequence and lasts until the sequence changes.
class OscarTlvValue {
public:
    OscarTlvValue() = default;
    explicit OscarTlvValue(std::string_view value) : value(value), present(true) {}
    explicit operator bool() const { return present; }
    bool operator==(std::nullptr_t) const { return !present; }
    const std::string_view& operator*() const { return value; }
    const std::string_view* operator->() const { return &value; }

private:
    std::string_view value;
    bool present = false;
};

// A TLV sequence; parsing stops at the first TLV that does not fit. The
// TLVs are kept as they came, back to back: a list's items each carry a
// few, and a buffer per TLV would cost a big list two heap blocks per item.
// Sequences may share the bytes they were read from (the items of one part
// of the list share the part's); an edit gives the sequence a buffer of
// its own, so no other sequence sees it.
class OscarTlvs {
public:
    OscarTlvs() = default;
    explicit OscarTlvs(std::string_view bytes);
    // The TLVs of `within`, a range of `shared`, kept in `shared`.
    OscarTlvs(std::shared_ptr<const char[]> shared, std::string_view within);
    OscarTlvValue Find(uint16_t type) const;
    // The first two bytes of a TLV as a number; 0 when absent or shorter.
    uint16_t Word(uint16_t type) const;
    // The first four bytes the same way.
    uint32_t Dword(uint16_t type) const;
    size_t Count() const;
    // Bytes the complete TLVs took.
    size_t Consumed() const { return bytes.size(); }
    // Edits of a list item's TLVs: Set replaces the first of the type (or
    // appends one), Append always appends, RemoveFirst answers whether one
    // was there. A value longer than a TLV can hold is left out.
    void Set(uint16_t type, std::string_view value);
    void Append(uint16_t type, std::string_view value);
    bool RemoveFirst(uint16_t type);
    // The TLVs written back to back, as the server stores them.
    std::string_view Bytes() const { return bytes; }
    size_t ByteSize() const { return bytes.size(); }

private:
    // Where the first TLV of the type starts in `bytes`; npos for none.
    size_t FirstOf(uint16_t type) const;
    // A buffer of the sequence's own (one heap block) holding `whole`.
    void Hold(std::string_view whole);

    // `bytes` lies within `held`, whoever else holds it.
    std::shared_ptr<const char[]> held;
    std::string_view bytes;
};

// Takes the SNAC header from the frame's view into `snac` and answers a
// reader over the payload; nullopt when the frame holds no SNAC, or not
// the one expected.
std::optional<CByteReader> OscarSnacPayload(CSnacPacket& snac, const RuvFrame& frame,
                                            std::optional<RuvSnacId> expected = std::nullopt);

// The login error texts' string ids by code (0 when the code has none).
int LoginErrorStringId(uint16_t code);

// Channel 1 greeting: data length 4, the value 1.
bool IsServerHello(const RuvFrame& frame);

class CRuvClosePacket final : public CFlapPacket {
public:
    size_t Read(const RuvFrame& frame) override;
    uint16_t ErrorCode() const { return tlvs.Word(0x0008); }
    uint16_t ReasonCode() const { return tlvs.Word(0x0009); }
    // String ids of the texts: 0 for an error code without one.
    int ErrorStringId() const { return LoginErrorStringId(ErrorCode()); }
    int ReasonStringId() const { return ReasonCode() == 1 ? 143 : 144; }

private:
    OscarTlvs tlvs;
};

class CSnacLoginReply final : public CSnacPacket {
public:
    size_t Read(const RuvFrame& frame) override;
    // A session server to go to: a host, a port that fits, and a cookie.
    bool HasSession() const { return !host.IsEmpty() && port > 0 && port <= 65535 && !cookie.empty(); }
    void ClearSession() { host = CYolString(); port = 0; }
    CYolString screenName;
    CYolString host;
    uint32_t port = 0;
    std::string cookie;
    uint16_t errorCode = 0;
};

class CSnacAuthKeyReply final : public CSnacPacket {
public:
    size_t Read(const RuvFrame& frame) override;
    std::string key;
};

class CSnacServerFamilies final : public CSnacPacket {
public:
    size_t Read(const RuvFrame& frame) override;
    std::vector<uint16_t> families;
};

class CSnacServiceVersions final : public CSnacPacket {
public:
    size_t Read(const RuvFrame& frame) override;
    std::vector<std::pair<uint16_t, uint16_t>> versions;
};

struct TRateClass {
    uint16_t classId = 0;
    uint32_t values[8] = {};
    uint8_t state = 0;
    uint16_t groupId = 0;
    std::vector<uint32_t> snacs;
};

class CSnacRateInfo final : public CSnacPacket {
public:
    size_t Read(const RuvFrame& frame) override;
    std::vector<TRateClass> classes;
};

class CSnacOwnInfo final : public CSnacPacket {
public:
    size_t Read(const RuvFrame& frame) override;
    // The status word of TLV 6 (its second half), when TLV 6 holds one.
    std::optional<uint16_t> StatusWord() const;
    CYolString screenName;
    OscarTlvs tlvs;
};
