#pragma once
// RuvFrame: a received FLAP frame read once into its fields. The account
// routes the view by its channel and, on channel 2, by the SNAC's family and
// subtype; every record then reads its payload from the view, so nothing
// past the routing reads a header again. The view points into the frame
// and lives no longer than it.

#include "CByteReader.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// What a SNAC is: the key it is routed by.
struct RuvSnacId {
    uint16_t family = 0;
    uint16_t subtype = 0;
    constexpr bool operator==(const RuvSnacId&) const = default;
};

namespace RuvChannel {
inline constexpr uint8_t Hello = 1;
inline constexpr uint8_t Snac = 2;
inline constexpr uint8_t Close = 4;
inline constexpr uint8_t KeepAlive = 5;
}  // namespace RuvChannel

namespace RuvFamily {
inline constexpr uint16_t Service = 0x01;
inline constexpr uint16_t Location = 0x02;
inline constexpr uint16_t Buddy = 0x03;
inline constexpr uint16_t Messaging = 0x04;
inline constexpr uint16_t Privacy = 0x09;
inline constexpr uint16_t Icons = 0x10;
inline constexpr uint16_t List = 0x13;
inline constexpr uint16_t Meta = 0x15;
inline constexpr uint16_t Auth = 0x17;
}  // namespace RuvFamily

// The SNACs the plug-in receives.
namespace RuvSnac {
inline constexpr RuvSnacId ServerFamilies{RuvFamily::Service, 0x03};
inline constexpr RuvSnacId ServiceRedirect{RuvFamily::Service, 0x05};
inline constexpr RuvSnacId RateInfo{RuvFamily::Service, 0x07};
inline constexpr RuvSnacId ServerPause{RuvFamily::Service, 0x0B};
inline constexpr RuvSnacId OwnInfo{RuvFamily::Service, 0x0F};
inline constexpr RuvSnacId ServerVersions{RuvFamily::Service, 0x18};
inline constexpr RuvSnacId LocationRights{RuvFamily::Location, 0x03};
inline constexpr RuvSnacId UserInfo{RuvFamily::Location, 0x06};
inline constexpr RuvSnacId Arrived{RuvFamily::Buddy, 0x0B};
inline constexpr RuvSnacId Departed{RuvFamily::Buddy, 0x0C};
inline constexpr RuvSnacId Message{RuvFamily::Messaging, 0x07};
inline constexpr RuvSnacId ClientResponse{RuvFamily::Messaging, 0x0B};
inline constexpr RuvSnacId ServerAck{RuvFamily::Messaging, 0x0C};
inline constexpr RuvSnacId Typing{RuvFamily::Messaging, 0x14};
inline constexpr RuvSnacId IconError{RuvFamily::Icons, 0x01};
inline constexpr RuvSnacId IconReply{RuvFamily::Icons, 0x07};
inline constexpr RuvSnacId ListReply{RuvFamily::List, 0x06};
inline constexpr RuvSnacId ListAck{RuvFamily::List, 0x0E};
inline constexpr RuvSnacId ListUnchanged{RuvFamily::List, 0x0F};
inline constexpr RuvSnacId AuthRequest{RuvFamily::List, 0x19};
inline constexpr RuvSnacId AuthReply{RuvFamily::List, 0x1B};
inline constexpr RuvSnacId MetaError{RuvFamily::Meta, 0x01};
inline constexpr RuvSnacId MetaReply{RuvFamily::Meta, 0x03};
inline constexpr RuvSnacId LoginReply{RuvFamily::Auth, 0x03};
inline constexpr RuvSnacId KeyReply{RuvFamily::Auth, 0x07};
}  // namespace RuvSnac

struct RuvFrame {
    // Reads the FLAP header (at least 6 bytes, starting with the marker)
    // and, on channel 2, the SNAC header with its optional extension block
    // (flag 0x8000) skipped. Bytes past the frame's own length are not its.
    static std::optional<RuvFrame> Parse(std::string_view frame);

    // Where `at`, a point inside the frame, lies from the frame's start.
    size_t OffsetOf(const unsigned char* at) const {
        return static_cast<size_t>(at - reinterpret_cast<const unsigned char*>(whole.data()));
    }
    const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(whole.data()); }
    // A reader over the SNAC's payload (empty when the frame has none).
    CByteReader Payload() const {
        return CByteReader(reinterpret_cast<const unsigned char*>(payload.data()), static_cast<int>(payload.size()));
    }

    std::string_view whole;
    uint8_t channel = 0;
    uint16_t sequence = 0;
    uint16_t length = 0;
    // The frame's data after its 6-byte header.
    std::string_view data;
    // Set on channel 2 when the SNAC header (and its block) fit the frame.
    bool isSnac = false;
    RuvSnacId snac;
    uint16_t flags = 0;
    uint32_t requestId = 0;
    // Where the payload starts in the frame: 16, or 18 + the block's length.
    size_t payloadOffset = 0;
    std::string_view payload;
};
