/*
 * Reads a received FLAP frame once into a RuvFrame view, and takes the SNAC header on channel 2
 * only when the bytes hold all of it.
 */
#include "RuvFrame.h"

#include <algorithm>

namespace {

constexpr uint8_t kStart = 0x2A;
constexpr size_t kFlapHeader = 6;
constexpr size_t kSnacHeader = 16;

}  // namespace

std::optional<RuvFrame> RuvFrame::Parse(std::string_view frame) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(frame.data());
    if (bytes == nullptr || frame.size() < kFlapHeader || bytes[0] != kStart)
        return std::nullopt;
    auto word = [bytes](size_t at) { return static_cast<uint16_t>(bytes[at] << 8 | bytes[at + 1]); };
    RuvFrame view;
    view.whole = frame;
    view.channel = bytes[1];
    view.sequence = word(2);
    view.length = word(4);
    // The data ends at the declared length or at the last byte received, whichever comes first: a
    // length of 20 with only 10 bytes gives 4 data bytes.
    const size_t end = std::min(frame.size(), kFlapHeader + view.length);
    view.data = frame.substr(kFlapHeader, end - kFlapHeader);
    if (view.channel != RuvChannel::Snac || frame.size() < kSnacHeader)
        return view;
    RuvSnacId id{word(6), word(8)};
    const uint16_t flags = word(10);
    size_t start = kSnacHeader;
    if ((flags & 0x8000) != 0) {
        // The block's length word at offset 16 needs 18 bytes, and with a 6-byte block the payload
        // starts at 24. An early return here leaves isSnac false and the SNAC fields unset.
        if (frame.size() < kSnacHeader + 2)
            return view;
        start = kSnacHeader + 2 + word(16);
        if (frame.size() < start)
            return view;
    }
    view.snac = id;
    view.flags = flags;
    view.requestId = static_cast<uint32_t>(word(12)) << 16 | word(14);
    view.payloadOffset = start;
    // A header that runs past the frame's own length leaves no payload.
    view.isSnac = start <= end;
    view.payload = view.isSnac ? frame.substr(start, end - start) : std::string_view();
    return view;
}
