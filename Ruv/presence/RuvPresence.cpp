/*
 * Handles buddy arrival and departure notices for the server list. OnArrived parses the user info
 * and finds the item, either in the list or among those awaited. It overwrites the item's presence
 * from the TLVs, lets a capability override the status word, and reads the icon hash. It then runs
 * the arrival hook before the list redraws the item. OnDeparted resets the presence to its
 * defaults and ends any typing indicator.
 */
#include "RuvPresence.h"

#include "RuvMessageRecords.h"
#include "RuvStatuses.h"

namespace {

// The status a capability carries, checked in this order for each one.
int StatusOfCapability(const RuvCapabilityGuid& capability) {
    // Each capability is compared with the capability of these statuses in this order, and the
    // first equal one is returned; 0 means the capability carries no status.
    static constexpr int kOrder[] = {7, 5, 8, 9, 6, 10};
    for (int status : kOrder)
        if (RuvCapabilities::ForStatus(status) == capability)
            return status;
    return 0;
}

// TLV 0x1D: entries {type, flags, length, bytes}; the icon hash is the
// 16-byte entry of type 1.
std::string IconHash(const OscarTlvs& tlvs) {
    const OscarTlvValue block = tlvs.Find(0x001D);
    if (block == nullptr)
        return {};
    const auto* b = reinterpret_cast<const uint8_t*>(block->data());
    // Each entry is a 4-byte head and then as many bytes as its fourth byte says; the flags byte
    // is not read.
    for (size_t at = 0; at + 4 <= block->size();) {
        // Big-endian type from the first two bytes.
        const uint16_t type = static_cast<uint16_t>(b[at] << 8 | b[at + 1]);
        const size_t length = b[at + 3];
        // A truncated entry ends the scan with no hash.
        if (at + 4 + length > block->size())
            break;
        // Example: entries {type 0, length 5} then {type 1, length 16}: the first moves `at` to 9,
        // and the second's 16 bytes are returned from offset 13.
        if (type == 1 && length == 16)
            return std::string(block->substr(at + 4, 16));
        at += 4 + length;
    }
    return {};
}

}  // namespace

CRuvListItem* RuvPresence::ItemOf(const CYolString& name) {
    CRuvListItem* item = list.FindBuddy(name);
    return item != nullptr ? item : list.Awaited(name);
}

void RuvPresence::OnArrived(const RuvFrame& frame) {
    CSnacUserInfo info;
    // A frame that does not parse is dropped without touching any item.
    if (info.Read(frame) == 0)
        return;
    CRuvListItem* item = ItemOf(info.screenName);
    if (item == nullptr)
        return;
    RuvContactPresence& presence = item->presence;
    // The word gives the coarse status; a capability below may replace it.
    presence.status = RuvStatus::FromWord(info.StatusOrClassWord());
    presence.userInfo = info.tlvs;
    presence.signOnTime = info.tlvs.Dword(0x0003);
    presence.memberSince = info.tlvs.Dword(0x0005);
    const OscarTlvValue direct = info.tlvs.Find(0x000C);
    presence.directInfo = direct ? std::string(*direct) : std::string();
    // Byte 8 is the connection type and bytes 9 and 10 are the big-endian protocol version, so the
    // version needs at least 11 bytes; for example, 0x00 0x08 there gives version 8.
    presence.directType = direct && direct->size() > 8 ? static_cast<uint8_t>((*direct)[8]) : 0xFF;
    presence.protocolVersion =
        direct && direct->size() > 10
            ? static_cast<uint16_t>(static_cast<uint8_t>((*direct)[9]) << 8 | static_cast<uint8_t>((*direct)[10]))
            : 0;
    presence.capabilities = info.Capabilities();
    // The first capability in received order that names a status overrides the word.
    for (const RuvCapabilityGuid& capability : presence.capabilities) {
        if (const int status = StatusOfCapability(capability)) {
            presence.status = status;
            break;
        }
    }
    presence.iconHash = IconHash(info.tlvs);
    // The hook runs before ShowStatus, so what it stores on the item is there when the item is
    // drawn.
    if (onArrival)
        onArrival(*item);
    list.ShowStatus(*item);
}

void RuvPresence::OnDeparted(const RuvFrame& frame) {
    CSnacUserInfo info;
    if (info.Read(frame) == 0)
        return;
    CRuvListItem* item = ItemOf(info.screenName);
    if (item == nullptr)
        return;
    // Read before the reset clears the flag.
    const bool typing = item->presence.typing;
    item->presence = RuvContactPresence();
    list.ShowStatus(*item);
    // The model is told only when a typing indicator was shown.
    if (typing)
        model.SetTyping(item->contactId, false);
}
