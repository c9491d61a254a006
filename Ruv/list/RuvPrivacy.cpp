/*
 * Keeps the account's privacy mode, writes it into the visibility item of the server-side list and
 * tells the server, and keeps the two invisible statuses in step with it. SetMode is the one path
 * that writes and publishes; Choose keeps the user's choice before setting it, and FollowStatus
 * picks the mode a confirmed status brings or the kept choice. Before the session's list arrives,
 * FollowStatus only stores and shows the mode. IsVisibleTo reads the mode together with the name's
 * membership in the visible and invisible lists.
 */
#include "RuvPrivacy.h"

#include "RuvPackets.h"

namespace {

constexpr int kStatusInvisible = 3;
constexpr int kStatusInvisibleForAll = 4;

bool IsInvisible(int status) { return status == kStatusInvisible || status == kStatusInvisibleForAll; }

// Accepts 1 to 5 only: Unknown (0) and any larger byte fail.
bool IsMode(uint8_t mode) { return mode >= RuvPrivacyMode::VisibleForAll && mode <= RuvPrivacyMode::ContactListOnly; }

// The mode a status brings where it brings one of its own.
uint8_t ModeOfStatus(int status) {
    // Status 4 gives InvisibleForAll (2), status 3 gives VisibleListOnly (3), and any other, e.g.
    // 1, gives AllButInvisibleList (4).
    return status == kStatusInvisibleForAll ? RuvPrivacyMode::InvisibleForAll
           : status == kStatusInvisible     ? RuvPrivacyMode::VisibleListOnly
                                            : RuvPrivacyMode::AllButInvisibleList;
}

}  // namespace

int RuvPrivacy::ModeImage(uint8_t mode) {
    static constexpr int kImages[] = {59, 57, 61, 58, 59, 60};
    // Indexed by mode: mode 3 gives 58, and any mode above 5 falls back to 59, the same image as
    // Unknown.
    return mode < std::size(kImages) ? kImages[mode] : 59;
}

void RuvPrivacy::TakeStoredMode() {
    const CRuvListItem* item = list.FindVisibility();
    const OscarTlvValue stored = item ? item->tlvs.Find(kModeTlv) : OscarTlvValue();
    // A stored value of any other length leaves the current mode as it was.
    if (stored != nullptr && stored->size() == 1)
        mode = static_cast<uint8_t>((*stored)[0]);
}

uint8_t RuvPrivacy::Chosen() const {
    const uint8_t kept = ports.chosenMode ? ports.chosenMode() : RuvPrivacyMode::Unknown;
    return IsMode(kept) ? kept : RuvPrivacyMode::Unknown;
}

void RuvPrivacy::KeepModeBeforeInvisible() {
    if (Chosen() != RuvPrivacyMode::Unknown || !ports.keepChosenMode)
        return;
    // An account that never had a mode has the one its activation gives.
    ports.keepChosenMode(IsMode(mode) ? mode : RuvPrivacyMode::AllButInvisibleList);
}

void RuvPrivacy::Choose(uint8_t wanted) {
    // While an invisible status is in force the choice is not kept, so it lasts only as long as
    // that status.
    if (!IsInvisible(ports.status()) && ports.keepChosenMode)
        ports.keepChosenMode(wanted);
    SetMode(wanted, false);
}

void RuvPrivacy::FollowStatus(int confirmed, int wanted, bool autoSwitch, bool listReady) {
    const bool invisible = IsInvisible(confirmed);
    if (invisible)
        KeepModeBeforeInvisible();
    // Without autoSwitch, a visible status goes back to the kept choice; when none is kept,
    // Unknown makes the method return without a change.
    const uint8_t next = invisible || autoSwitch ? ModeOfStatus(wanted) : Chosen();
    if (next == RuvPrivacyMode::Unknown || next == mode)
        return;
    if (listReady) {
        SetMode(next, false);
        return;
    }
    mode = next;
    if (ports.showMode)
        ports.showMode(ModeImage(next));
}

void RuvPrivacy::SetMode(uint8_t wanted, bool force) {
    mode = wanted;
    if (ports.showMode)
        ports.showMode(ModeImage(wanted));
    const std::string modeByte(1, static_cast<char>(wanted));
    const std::string allBits("\xFF\xFF\xFF\xFF", 4);
    const int status = ports.status();
    if (CRuvListItem* item = list.FindVisibility()) {
        const OscarTlvValue old = item->tlvs.Find(kModeTlv);
        // Compared before the Set below overwrites the old value.
        const bool changed = old == nullptr || *old != modeByte;
        item->tlvs.Set(kModeTlv, modeByte);
        item->tlvs.Set(kMaskTlv, allBits);
        // A modify (0x09) goes out only while connected, and only on a change or when forced; a
        // new item goes out as an add (0x08).
        if ((changed || force) && status > 0)
            sink.Send(CListItemPacket(sink.NextSequence(), 0x09, sink.RandomRequestId(), {}, 0, item->itemId,
                                      RuvItemType::Visibility, std::string(item->tlvs.Bytes())));
    } else {
        CSsiItem made;
        made.itemId = list.NextFreeItemId();
        made.type = RuvItemType::Visibility;
        made.tlvs.Set(kModeTlv, modeByte);
        made.tlvs.Set(kMaskTlv, allBits);
        list.Add(made);
        if (status >= 1)
            sink.Send(CListItemPacket(sink.NextSequence(), 0x08, sink.RandomRequestId(), {}, 0, made.itemId,
                                      made.type, std::string(made.tlvs.Bytes())));
    }
    // Runs after the mode is stored: status 3 becomes 4 under InvisibleForAll, and 4 falls back to
    // 3 under any other mode.
    FollowInvisible();
}

void RuvPrivacy::FollowInvisible() {
    const int status = ports.status();
    if (status == kStatusInvisible && mode == RuvPrivacyMode::InvisibleForAll)
        ports.changeStatus(kStatusInvisibleForAll);
    else if (status == kStatusInvisibleForAll && mode != RuvPrivacyMode::InvisibleForAll)
        ports.changeStatus(kStatusInvisible);
}

bool RuvPrivacy::IsVisibleTo(const CRuvListItem* item) const {
    if (item == nullptr)
        return false;
    // An item with no group fails every list-based mode.
    const bool grouped = item->groupId != 0;
    const RuvListMembership in = grouped ? list.Membership(item->name) : RuvListMembership();
    switch (mode) {
    case RuvPrivacyMode::InvisibleForAll:
        return false;
    case RuvPrivacyMode::VisibleListOnly:
        return grouped && in.visible;
    case RuvPrivacyMode::AllButInvisibleList:
        return grouped && !in.invisible;
    case RuvPrivacyMode::ContactListOnly:
        return grouped;
    default:
        // VisibleForAll, Unknown and any unrecognized mode let everyone see the account.
        return true;
    }
}
