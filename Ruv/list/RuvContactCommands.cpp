/*
 * Answers the contact menus from the local copy of the server's list, finding a contact's item
 * through the list model's key for it. It sends two queries: a user-information request to the
 * server and an extended-status request to the contact. OnUserInfo later matches the server's
 * reply by screen name and shows the contact's drawn name with the name of the status the reply
 * reported. Lookups give nothing while the model is unavailable.
 */
#include "RuvContactCommands.h"

#include "RuvCapabilityCatalogue.h"
#include "RuvMessagePackets.h"
#include "RuvMessageRecords.h"
#include "RuvPackets.h"
#include "RuvPlugin.h"
#include "RuvStatuses.h"

namespace {

// The request ids the server echoes for these two questions.
constexpr uint32_t kUserInfoRequestId = 6;
constexpr uint32_t kXStatusRequestId = 6;

}  // namespace

CRuvListItem* RuvContactCommands::BuddyOf(unsigned int contact) {
    if (!model.Available())
        return nullptr;
    return list.FindBuddy(model.Key(contact));
}

int RuvContactCommands::XStatusOf(const CRuvListItem& item) {
    // The contact's capability GUIDs are matched against the catalogue's extended-status list, and
    // the result is 0 when none of them names one.
    const std::vector<RuvCapabilityGuid>& capabilities = item.presence.capabilities;
    return RuvCapabilityCatalogue::GetXStatusId(RuvCapabilityCatalogue::XStatusList(), capabilities.data(),
                                                capabilities.size());
}

std::optional<MRuvMenusOwner::Entry> RuvContactCommands::Entry(unsigned int contact) {
    const CRuvListItem* item = BuddyOf(contact);
    if (item == nullptr)
        return std::nullopt;
    MRuvMenusOwner::Entry entry;
    entry.awaitsAuthorization = CRuvServerList::IsAwaitingAuthorization(*item);
    entry.status = item->presence.status;
    entry.groupId = item->groupId;
    // Only the presence of an extended status is kept for the menu, not its number.
    entry.hasXStatus = XStatusOf(*item) != 0;
    return entry;
}

bool RuvContactCommands::OnPrivacyList(unsigned int contact, RuvPrivacyList which) {
    if (!model.Available())
        return false;
    const RuvListMembership in = list.Membership(model.Key(contact));
    switch (which) {
    case RuvPrivacyList::Visible:
        return in.visible;
    case RuvPrivacyList::Invisible:
        return in.invisible;
    case RuvPrivacyList::Ignore:
        return in.ignore;
    }
    // Reached only for a value outside the enum.
    return false;
}

void RuvContactCommands::CheckStatus(unsigned int contact) {
    if (const CRuvListItem* item = BuddyOf(contact))
        sink.Send(CUserInfoRequestPacket(sink.NextSequence(), kUserInfoRequestId, item->name));
}

bool RuvContactCommands::RequestXStatus(unsigned int contact, const CYolString& ownLogin) {
    const CRuvListItem* item = BuddyOf(contact);
    // A contact with a status of 1 or below gets no request.
    if (item == nullptr || item->presence.status <= 1)
        return false;
    const int number = XStatusOf(*item);
    if (number == 0)
        return false;
    // Both halves of the message cookie are random request ids from the sink.
    RuvCookie cookie;
    cookie.second = sink.RandomRequestId();
    cookie.first = sink.RandomRequestId();
    // The result is whether the sink sent the packet.
    return sink.Send(
        CXStatusRequestPacket(sink.NextSequence(), kXStatusRequestId, cookie, item->name, ownLogin, number));
}

void RuvContactCommands::OnUserInfo(const RuvFrame& frame) {
    CSnacUserInfo info;
    if (info.Read(frame) == 0)
        return;
    const CRuvListItem* item = list.FindBuddy(info.screenName);
    // A reply for a buddy that is not listed, or that has no contact in the program's list, shows
    // nothing.
    if (item == nullptr || item->contactId == 0 || !model.Available())
        return;
    // Only a status word the reply carries counts; without one the
    // contact is shown offline.
    const int status = info.tlvs.Find(0x0006) ? RuvStatus::FromWord(info.StatusOrClassWord()) : Protocols::Offline;
    Protocols::StatusInfo named;
    // FindStatus fills `named` with the status's display name, which is shown on its own line
    // under the contact's name.
    RuvPlugin::FindStatus(status, named);
    showText(model.DrawnName(item->contactId) + CYolString(u" \n") + named.name);
}
