// Presence: the user's status sent out, the contacts' presence taken in and
// merged into one status per contact, the status record the contact list
// shows, and the subscription (authorization) exchange.

#include "XmppPresence.h"

#include "CYolTime.h"
#include "JabberCaps.h"
#include "JabberNamespaces.h"
#include "JabberPlugin.h"
#include "JabberPresenceRules.h"
#include "JabberProtocolInfo.h"
#include "XmppAccountSettings.h"
#include "XmppCapabilities.h"
#include "XmppVCardFields.h"

#include <string>

namespace {

// Turns an ASCII namespace constant into the wide string type that XmlNode namespace children
// take.
CYolString Wide(const char* ascii) { return CYolString::FromUtf8(ascii); }

}  // namespace

// Each index is mapped through JabberPlugin::ImageId, so callers pass plug-in image indexes, not
// image ids.
CYolArray<unsigned int> JabberIcon(std::initializer_list<int> indexes) {
    CYolArray<unsigned int> icon;
    for (int index : indexes)
        icon.Add(JabberPlugin::ImageId(index));
    return icon;
}

// Types not listed (probes, errors, unsubscriptions) change nothing.
const XmppPresence::TypeRow XmppPresence::kTypes[] = {
    {u"available", &XmppPresence::OnAvailable},
    {u"unavailable", &XmppPresence::OnUnavailable},
    {u"subscribe", &XmppPresence::OnSubscribe},
    {u"subscribed", &XmppPresence::OnSubscribed},
};

// Only references are kept for sink, contacts, list, caps and settings, so each must outlive this
// object.
XmppPresence::XmppPresence(XmppStanzaSink& sink, CJabberContactMap& contacts, XmppListModel& list,
                           XmppCapabilities& caps, const XmppAccountSettings& settings, int firstStatusImage,
                           Deliver deliver)
    : sink(sink),
      contacts(contacts),
      list(list),
      caps(caps),
      settings(settings),
      firstStatusImage(firstStatusImage),
      deliver(std::move(deliver)) {}

// --- own presence -------------------------------------------------------------------------

Protocols::Status XmppPresence::Apply(Protocols::Status wanted) {
    // The rule's presence is what Apply returns, so the account can end up in a status other than
    // the one wanted.
    PresenceRule rule = PresenceForStatus(wanted);
    mood = rule.mood;
    // The mood is stored before the send because BuildPresence reads it for every stanza built
    // here.
    Send(wanted, true);
    return rule.presence;
}

void XmppPresence::Send(Protocols::Status presenceStatus, bool allRooms) {
    PresenceRule rule = PresenceForStatus(presenceStatus);
    // The same presence goes to the server and, addressed to each, to the
    // group-chat rooms.
    auto sendEverywhere = [this, allRooms](const auto& build) {
        // The stanza without "to" goes to the server; rooms get it only when allRooms is set.
        sink.SendStanza(build(nullptr));
        if (!allRooms)
            return;
        // FindContactByKind returns the index of the next room at or after its start, or a
        // negative value when none is left, which ends the loop.
        for (int at = contacts.FindContactByKind(ContactKindRoom, 0); at >= 0;
             at = contacts.FindContactByKind(ContactKindRoom, at + 1))
            if (const ContactRecord* room = contacts.GetContactAt(at)) {
                // Each room is addressed by its bare JID.
                CYolString to = BareJidCopy(room->jid);
                sink.SendStanza(build(&to));
            }
    };

    // Servers that do not know the invisible presence ignore it, and those
    // that do still keep showing what went before: contacts must first see
    // the account leave.
    if (rule.invisible && visiblePresenceSent) {
        sendEverywhere([](const CYolString* to) {
            XmlNode leave("presence");
            if (to != nullptr)
                leave.SetAttr("to", *to);
            leave.SetAttrNarrow("type", "unavailable");
            return leave;
        });
    }
    // The flag is updated between the two sends, so the leave stanza goes out only on the first
    // switch from a visible to an invisible status.
    visiblePresenceSent = !rule.invisible;
    sendEverywhere([&](const CYolString* to) { return BuildPresence(to, rule.invisible, rule.show); });
}

XmlNode XmppPresence::BuildPresence(const CYolString* to, bool invisible, const char* show) const {
    XmlNode presence("presence");
    if (to != nullptr)
        presence.SetAttr("to", *to);
    if (invisible)
        presence.SetAttrNarrow("type", "invisible");
    // The priority comes from the account settings and goes out as decimal text.
    presence.AddTextChild("priority", std::to_string(settings.priority));
    XmlNode& capsNode = presence.AddNsChild("c", Wide(JabberNs::Caps));
    capsNode.SetAttrNarrow("node", kOwnCapsNode);
    capsNode.SetAttr("ver", OwnCapsVer());
    if (show != nullptr)
        presence.AddTextChild("show", show);
    // A mood of 0 adds no mood element.
    if (mood != 0)
        presence.AddNsChild("x", Wide(JabberNs::YolStatus)).SetAttrInt("value", mood);
    // Title and status text go out only with a non-zero extended status id. For example, title
    // "Away" with description "at lunch" gives status "Away at lunch", a title alone gives "Away",
    // and a description alone gives "at lunch".
    if (xStatusId != 0) {
        XmlNode& x = presence.AddNsChild("x", Wide(kXStatusNs));
        x.SetAttrInt("id", static_cast<int>(xStatusId));
        if (!xStatusTitle.IsEmpty())
            x.AddWideTextChild("title", xStatusTitle);
        if (!xStatusTitle.IsEmpty() || !xStatusDescription.IsEmpty()) {
            CYolString text = xStatusTitle;
            if (!xStatusTitle.IsEmpty() && !xStatusDescription.IsEmpty())
                text += u" ";
            text += xStatusDescription;
            presence.AddWideTextChild("status", text);
        }
    }
    return presence;
}

// An id of 0 clears the stored title and description whatever is passed, so a later BuildPresence
// sends no extended status.
void XmppPresence::SetXStatus(unsigned int id, const CYolString& title, const CYolString& description) {
    xStatusId = id;
    xStatusTitle = id != 0 ? title : CYolString();
    xStatusDescription = id != 0 ? description : CYolString();
}

// --- incoming presence -------------------------------------------------------------------------

void XmppPresence::OnPresence(const PresenceStanza& stanza) {
    const StanzaHead& head = stanza.Head();
    // Stanzas that are not presence, have no sender, or are addressed to their own sender are
    // dropped.
    if (!stanza.IsPresence() || !head.HasFrom() || (head.to != nullptr && *head.to == *head.from))
        return;
    const CYolString* type = head.type;
    // A presence without a type goes to the available handler. Otherwise the first row whose type
    // matches exactly gets it, and an unlisted type matches no row.
    for (const TypeRow& row : kTypes)
        if (type == nullptr ? row.handler == &XmppPresence::OnAvailable : *type == row.type) {
            (this->*row.handler)(stanza, *head.from);
            return;
        }
}

// Presence from JIDs outside the roster is ignored.
void XmppPresence::OnAvailable(const PresenceStanza& stanza, const CYolString& from) {
    ContactRecord* entry = contacts.FindContact(ContactKindRoster, from);
    if (entry == nullptr)
        return;
    const XmlNode* show = stanza.Show();
    const XmlNode* priority = stanza.Priority();
    // Show, status text and priority are stored on the sending resource. A missing show or
    // priority is passed as null for its parser to turn into a default.
    contacts.UpdateResource(ContactKindRoster, from, StatusFromShow(show != nullptr ? &show->Text() : nullptr),
                            TextOf(stanza.Status()), ParsePriority(priority != nullptr ? &priority->Text() : nullptr));
    // The caps are stored before the resource is looked up, so both the stored caps and the mood
    // and extended status below land on the record UpdateResource just wrote.
    caps.StoreAnnounced(from, stanza.Part(PresencePart::Caps));

    ResourceRecord* resource = &entry->summary;
    if (JidHasResource(from)) {
        const int at = entry->FindResource(JidResource(from));
        // When the resource is not listed even after UpdateResource, the mood and extended status
        // are skipped, but the contact's summary is still rebuilt below.
        resource = at >= 0 ? &entry->resources[static_cast<size_t>(at)] : nullptr;
    }
    if (resource != nullptr)
        ApplyStatusParts(stanza, *resource);
    UpdateContact(from);
}

void XmppPresence::ApplyStatusParts(const PresenceStanza& stanza, ResourceRecord& resource) {
    if (const XmlNode* x = stanza.Part(PresencePart::Mood))
        if (const CYolString* value = x->GetAttr("value"))
            resource.status = StatusFromMood(value->Uint(false, 0), resource.status);
    const XmlNode* x = stanza.Part(PresencePart::XStatus);
    if (x == nullptr)
        return;
    // An id we have no icon for is no extended status we can show: its icon
    // would be another one's.
    const CYolString* id = x->GetAttr("id");
    // A missing or non-numeric id reads as 0 and clears the extended status.
    const unsigned int value = id != nullptr ? id->Uint(false, 0) : 0;
    // For example, with 32 extended statuses the ids 1 to 32 are kept, and 0 or 33 clear the
    // resource's extended status.
    if (value == 0 || value > static_cast<unsigned int>(kJabberXStatusCount)) {
        resource.ClearXStatus();
        return;
    }
    resource.xStatusId = static_cast<int>(value);
    resource.xStatusTitle = TextOf(x->GetChild("title"));
    // The description is derived from the resource's status text and the title just read, so the
    // status text must already be stored, as UpdateResource does in OnAvailable.
    resource.xStatusDescription = XStatusDescription(resource.statusText, resource.xStatusTitle);
}

void XmppPresence::OnUnavailable(const PresenceStanza& stanza, const CYolString& from) {
    ContactRecord* entry = contacts.FindContact(ContactKindRoster, from);
    if (entry == nullptr)
        return;
    // When the last resource goes, the summary becomes offline and keeps the departure's status
    // text, so the contact list can still show why.
    contacts.RemoveResource(ContactKindRoster, from);
    if (entry->resources.empty()) {
        entry->summary.status = Protocols::Offline;
        entry->summary.SetStatusText(TextOf(stanza.Status()));
    }
    UpdateContact(from);
}

void XmppPresence::OnSubscribe(const PresenceStanza&, const CYolString& from) {
    // A sender with "@" is a user and its request goes to the contact list as an authorization
    // message; a JID without one is granted at once.
    if (from.Find(0, CYolString(u"@")) >= 0) {
        deliver(from, Protocols::MessageKind::Authorization, 0, CYolString(), CYolString());
        return;
    }
    // A server or gateway asks to see our presence: nothing to ask the user
    // about.
    XmlNode grant("presence");
    grant.SetAttr("to", from);
    grant.SetAttrNarrow("type", "subscribed");
    sink.SendStanza(grant);
}

void XmppPresence::OnSubscribed(const PresenceStanza&, const CYolString& from) {
    if (ContactRecord* entry = contacts.FindContact(ContactKindRoster, from)) {
        // A subscription of 0 becomes 1 and one of 2 becomes 3; 1 and 3 stay as they are.
        entry->subscription = entry->subscription == 0 ? 1 : entry->subscription == 2 ? 3 : entry->subscription;
        // The stored subscription is handed over together with a way to rebuild the contact's
        // status record, so the list can refresh the auth-required icon.
        StoreSubscription(
            list, [this](unsigned int contact, Protocols::ContactStatusInfo& out) { BuildContactStatus(contact, out); },
            entry->contactId, entry->subscription);
    }
}

void XmppPresence::UpdateContact(const CYolString& jid) {
    ContactRecord* entry = contacts.FindContact(ContactKindRoster, jid);
    if (entry == nullptr)
        return;
    // The summary's own status is kept only for a bare-JID presence on a contact with no
    // resources. Otherwise merging starts from Offline, so a contact whose last resource left ends
    // up offline.
    Protocols::Status merged =
        entry->resources.empty() && !JidHasResource(jid) ? entry->summary.status : Protocols::Offline;
    // chosen is the last resource whose status equals the running merge at its turn. It stays -1
    // when there are no resources, and then the summary keeps its own texts and caps.
    int chosen = -1;
    for (size_t i = 0; i < entry->resources.size(); ++i) {
        merged = MergeStatus(merged, entry->resources[i].status);
        if (entry->resources[i].status == merged)
            chosen = static_cast<int>(i);
    }
    entry->chosenResource = chosen;
    ResourceRecord& summary = entry->summary;
    summary.status = merged;
    if (chosen >= 0) {
        const ResourceRecord& from = entry->resources[static_cast<size_t>(chosen)];
        summary.xStatusId = from.xStatusId;
        summary.xStatusTitle = from.xStatusTitle;
        summary.xStatusDescription = from.xStatusDescription;
        summary.statusText = from.statusText;
        summary.statusTextChanged = from.statusTextChanged;
        summary.capsNode = from.capsNode;
        summary.capsVer = from.capsVer;
        summary.capsExt = from.capsExt;
    }
    // A roster entry with contactId 0 has no list item, so only the summary is updated.
    if (entry->contactId == 0)
        return;
    Protocols::ContactStatusInfo info;
    BuildContactStatus(entry->contactId, info);
    list.SetContactStatus(entry->contactId, info);
}

// --- the status the contact list shows ----------------------------------------------------------

void XmppPresence::BuildContactStatus(unsigned int contact, Protocols::ContactStatusInfo& out) {
    // Every field is reset first because the caller may pass a record filled for another contact.
    out.icons.Clear();
    out.extraIcons.Clear();
    out.text = CYolString();
    const int first = firstStatusImage;
    // A contact without a parent in the list is treated as not in the list, whatever its presence.
    const bool grouped = list.ParentOf(contact) != 0;

    const CYolString jid = list.Key(contact);
    const ContactRecord* entry = jid.IsEmpty() ? nullptr : contacts.FindContact(ContactKindRoster, jid);
    const int shown = entry != nullptr ? entry->summary.status : Protocols::Offline;
    out.status = static_cast<unsigned int>(shown);
    if (entry == nullptr) {
        // A contact missing from the roster shows offline when it has a parent and not-in-list
        // when it has none.
        out.icons.Add(JabberIcon({first + (grouped ? JabberImgStatusOffline : JabberImgStatusNotInList)}));
    } else if (!grouped) {
        out.icons.Add(JabberIcon({first + JabberImgStatusNotInList}));
    } else {
        if (shown == Protocols::Offline)
            out.icons.Add(JabberIcon({first + JabberImgStatusOffline}));
        else if (shown == Protocols::Online)
            out.icons.Add(JabberIcon({first + JabberImgStatusOnline}));
        else if (shown == Protocols::Invisible)
            out.icons.Add(JabberIcon({first + JabberImgStatusOnline, JabberImgInvisible}));
        else if (shown >= Protocols::FreeForChat && shown <= Protocols::DoNotDisturb)
            out.icons.Add(JabberIcon({first + JabberImgStatusOnline, shown + 1}));
        else
            out.icons.Add(CYolArray<unsigned int>());
        // The extended status icon and title show only while the contact is past Connecting. Its
        // image index is JabberImgXStatusNone plus the id, which ApplyStatusParts limits to 1 to
        // kJabberXStatusCount.
        if (shown > Protocols::Connecting && entry->summary.xStatusId > 0) {
            out.icons.Add(JabberIcon({JabberImgXStatusNone + entry->summary.xStatusId}));
            out.text = entry->summary.xStatusTitle;
        }
    }

    ClientIconInfo client;
    // The client icon is looked up by the summary's caps node and version. It is added only when
    // the setting is on, the contact is past Connecting, and the table yields an image id other
    // than -1.
    if (entry != nullptr && shown > Protocols::Connecting && settings.showClientIcons &&
        CClientIconTable::Instance().Find(entry->summary.capsNode, entry->summary.capsVer, client) &&
        client.imageId != -1) {
        CYolArray<unsigned int> icon;
        icon.Add(static_cast<unsigned int>(client.imageId));
        out.extraIcons.Add(icon);
    }
    uint8_t subscription = 0;
    // A contact the list keeps no subscription for (a temporary one) asks
    // for nothing.
    if (list.ReadFlag(contact, XmppValueName::Subscription, subscription) && subscription != 1 && subscription != 3)
        out.extraIcons.Add(JabberIcon({JabberImgAuthRequired}));
    // Month and day are both required to be non-zero, so a contact with no birthday stored never
    // gets the balloon.
    if (list.ShowsBirthdays()) {
        const int month = list.Flag(contact, DetailKey::BirthMonth);
        const int day = list.Flag(contact, DetailKey::BirthDay);
        CYolTime today;
        if (month != 0 && day != 0 && today.Month() == month && today.Day() == day)
            out.extraIcons.Add(JabberIcon({JabberImgBalloon}));
    }
}

// --- subscriptions and status texts ------------------------------------------------------------

void XmppPresence::SendSubscription(unsigned int contact, const char* type) { SendSubscriptionTo(list.Key(contact), type); }

// An empty JID, such as that of a contact the list has no key for, sends nothing.
void XmppPresence::SendSubscriptionTo(const CYolString& jid, const char* type) {
    if (jid.IsEmpty())
        return;
    XmlNode presence("presence");
    presence.SetAttr("to", jid);
    presence.SetAttrNarrow("type", type);
    sink.SendStanza(presence);
}

// Only roster contacts past Connecting that have an unseen status text are shown.
void XmppPresence::ShowStatusText(unsigned int contact) {
    const CYolString jid = list.Key(contact);
    ContactRecord* entry = jid.IsEmpty() ? nullptr : contacts.FindContact(ContactKindRoster, jid);
    if (entry == nullptr)
        return;
    ResourceRecord& shown = entry->summary;
    if (shown.status <= Protocols::Connecting || !shown.statusTextChanged)
        return;
    // The summary copies the flag from the chosen resource on every
    // presence, so the resource forgets it too: a text is shown once.
    shown.statusTextChanged = false;
    // The bounds check guards against a chosen index left over from before resources were removed.
    if (entry->chosenResource >= 0 && static_cast<size_t>(entry->chosenResource) < entry->resources.size())
        entry->resources[static_cast<size_t>(entry->chosenResource)].statusTextChanged = false;
    // An extended status shows under its title; a plain status text (most
    // clients send nothing else) shows on its own with the notice image,
    // since a notice without text would never reach the chat.
    if (!shown.xStatusTitle.IsEmpty())
        deliver(jid, Protocols::MessageKind::Notice,
                static_cast<int>(JabberPlugin::ImageId(JabberImgXStatusNone + shown.xStatusId)), shown.xStatusTitle,
                shown.xStatusDescription);
    else
        deliver(jid, Protocols::MessageKind::Notice, static_cast<int>(JabberPlugin::ImageId(JabberImgXStatusMode)),
                shown.statusText, CYolString());
}
