/*
 * Tells the server the user's own status: the status word through the packet sink and, for
 * statuses the word cannot carry, the capability list. SetOnlineStatus records the request in the
 * account status before it decides whether to send, so SendCapabilities reads the new asked-for
 * status. SetXStatus stores the extended status and sends the capabilities again.
 */
#include "RuvOwnStatus.h"

#include "RuvCapabilities.h"
#include "RuvCapabilityCatalogue.h"
#include "RuvPackets.h"
#include "RuvStatuses.h"

void RuvOwnStatus::SetOnlineStatus(int value, bool always) {
    // Read before the new status is asked for, so `old` is the shown status that the request is
    // compared with.
    const int old = ports.shown();
    status.Ask(static_cast<Protocols::Status>(value));
    if (value == old && !always)
        return;
    // Example: lunch goes out as away's word and a mood as online's.
    const uint16_t word = RuvStatus::ToWord(RuvStatus::Sendable(value));
    sink.Send(CSetStatusPacket(sink.NextSequence(), sink.RandomRequestId(), 0x1000, word, false));
    // Both sides are checked: leaving a mood must withdraw its capability, just as entering one
    // announces it.
    if (RuvStatus::TravelsAsCapability(old) || RuvStatus::TravelsAsCapability(value))
        SendCapabilities();
    if (ports.told)
        ports.told(value);
}

void RuvOwnStatus::SendCapabilities() {
    // Both 0 (offline) and 1 (connecting) send nothing.
    if (ports.shown() < 1)
        return;
    // The status being set, not the one shown yet: the capability is what
    // tells the peers of a mood.
    sink.Send(CSetCapsPacket(sink.NextSequence(), 4, ports.typingNotices(), RuvCapabilities::OwnListed(status.Asked(), xStatus)));
}

void RuvOwnStatus::SetXStatus(int id, const CYolString& title, const CYolString& description) {
    // Ids out of range, including negatives and any above 35, become none with empty texts.
    const bool known = id > 0 && id <= RuvCapabilityCatalogue::kXStatusCount;
    xStatus = known ? id : 0;
    xStatusTitle = known ? title : CYolString();
    xStatusDescription = known ? description : CYolString();
    SendCapabilities();
}
