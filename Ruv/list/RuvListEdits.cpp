/*
 * Turns the account's list edits into OSCAR list-edit requests. Each edit is applied to the local
 * copy of the server list and to the program's contact list only once the server acknowledges it.
 * Send records each edit under a fresh request id in `pending`. OnAck takes the edit back out and
 * hands it by item type to AppliedBuddy, AppliedGroup or AppliedPrivacy, or to Refused when the
 * result is not 0. Changes that touch several items (deleting a group with its buddies, moving or
 * deleting a contact) are framed by edit-start and edit-end packets. Authorization requests and
 * replies from the server are delivered as messages.
 */
#include "RuvListEdits.h"

#include "RuvPackets.h"
#include "RuvPlugin.h"
#include "RuvStrings.h"
#include "RuvText.h"

#include <utility>
#include <vector>

namespace {

// Subtypes of the list-edit family 0x13. The first three carry an item; the last two, sent by
// SendBare, open and close a transaction.
constexpr uint16_t kAdd = 0x08;
constexpr uint16_t kUpdate = 0x09;
constexpr uint16_t kDelete = 0x0A;
constexpr uint16_t kEditStart = 0x11;
constexpr uint16_t kEditEnd = 0x12;
// The result code that Refused answers, for an add, by sending the add again.
constexpr uint16_t kAuthorizationRequired = 14;
constexpr int kImageAccepted = 71;
constexpr int kImageDeclined = 72;
constexpr uint32_t kAuthRequestId = 0x18;

// The text of a refused edit by result code (0: none shown).
int RefusalStringId(uint16_t result) {
    static constexpr struct {
        uint16_t result;
        int stringId;
    } kRefusals[] = {{2, 105}, {3, 106}, {10, 107}, {12, 108}, {13, 109}};
    // A linear scan. A code that is not in the table, 14 among them, shows no text.
    for (const auto& refusal : kRefusals)
        if (refusal.result == result)
            return refusal.stringId;
    return 0;
}

const char16_t* ListFlagName(uint16_t type) {
    // Any type other than Permit and Deny maps to the ignore flag, so only privacy types should
    // reach this.
    return type == RuvItemType::Permit ? RuvValueName::InVisibleList
           : type == RuvItemType::Deny ? RuvValueName::InInvisibleList
                                       : RuvValueName::InIgnoreList;
}

bool IsPrivacyType(uint16_t type) {
    return type == RuvItemType::Permit || type == RuvItemType::Deny || type == RuvItemType::Ignore;
}

}  // namespace

uint32_t RuvListEdits::NextRequestId() {
    do {
        // Ids wrap from 0x7FFFFFFF back to 1 and skip any id still pending. For example, last
        // 0x7FFFFFFF with 1 pending gives 2.
        lastRequestId = lastRequestId >= 0x7FFFFFFF ? 1 : lastRequestId + 1;
    } while (pending.count(lastRequestId) != 0);
    return lastRequestId;
}

uint16_t RuvListEdits::FreeItemId() const {
    uint16_t id = list.NextFreeItemId();
    // Starts from the list's next free id and steps up until the id is taken neither in the list
    // nor by an edit still awaiting its answer. For example, a next free id of 5 with a pending
    // add using item id 5 gives 6.
    for (bool taken = true; taken;) {
        taken = list.IsItemIdUsed(id);
        for (const auto& [requestId, edit] : pending)
            taken = taken || edit.item.itemId == id || (edit.item.type == RuvItemType::Group && edit.item.groupId == id);
        if (taken)
            ++id;
    }
    return id;
}

void RuvListEdits::SendItem(uint16_t subtype, uint32_t requestId, const CSsiItem& item) {
    sink.Send(CListItemPacket(sink.NextSequence(), subtype, requestId, item.name, item.groupId, item.itemId, item.type,
                              std::string(item.tlvs.Bytes())));
}

void RuvListEdits::SendBare(uint16_t subtype) {
    // The request id is random, not recorded in `pending`, so OnAck ignores any acknowledgement
    // that carries it.
    sink.Send(CPlainSnacPacket(sink.NextSequence(), 0x13, subtype, sink.RandomRequestId()));
}

void RuvListEdits::Send(Op op, const CSsiItem& item) {
    const uint32_t requestId = NextRequestId();
    pending.emplace(requestId, Pending{op, item});
    // Add and MoveAdd go as adds, Update as an update, and Delete and MoveDelete as deletes.
    const uint16_t subtype = op == Op::Add || op == Op::MoveAdd ? kAdd : op == Op::Update ? kUpdate : kDelete;
    SendItem(subtype, requestId, item);
}

CRuvListItem* RuvListEdits::GroupOf(unsigned int group) {
    CRuvListItem* item = list.FindByContact(group);
    // Null for a contact that is missing or is not a group, so the callers below reject it.
    return item != nullptr && item->type == RuvItemType::Group ? item : nullptr;
}

void RuvListEdits::AddGroup(const CYolString& name) {
    if (name.IsEmpty())
        return;
    CSsiItem item;
    item.name = name;
    // A new group's id goes in groupId; its item id is set to 0 when the add is applied.
    item.groupId = FreeItemId();
    item.type = RuvItemType::Group;
    Send(Op::Add, item);
}

void RuvListEdits::RenameGroup(unsigned int group, const CYolString& name) {
    const CRuvListItem* entry = GroupOf(group);
    if (entry == nullptr || name.IsEmpty())
        return;
    // The list entry keeps its old name until AppliedGroup handles the acknowledgement.
    CSsiItem item = *entry;
    item.name = name;
    Send(Op::Update, item);
}

void RuvListEdits::DeleteGroup(unsigned int group) {
    if (group != 0) {
        const CRuvListItem* entry = GroupOf(group);
        if (entry == nullptr)
            return;
        // The server keeps a removed group's buddies without their group
        // and hands them back at every sign-on: they go with it, first, in
        // one transaction.
        std::vector<CSsiItem> gone;
        for (const CRuvListItem& item : std::as_const(list).Items())
            if (item.type == RuvItemType::Buddy && item.groupId == entry->groupId)
                gone.push_back(item);
        gone.push_back(*entry);
        SendBare(kEditStart);
        for (const CSsiItem& item : gone)
            Send(Op::Delete, item);
        SendBare(kEditEnd);
        return;
    }
    // The contacts outside groups are the account's alone: they go at once.
    if (model.Available())
        DropBuddiesOf(0, true);
}

void RuvListEdits::AddContact(const CYolString& name, const CYolString& nick, unsigned int group) {
    const CRuvListItem* entry = GroupOf(group);
    if (name.IsEmpty() || nick.IsEmpty() || entry == nullptr)
        return;
    CSsiItem item;
    item.name = name;
    item.groupId = entry->groupId;
    item.itemId = FreeItemId();
    item.type = RuvItemType::Buddy;
    item.tlvs.Set(RuvItemTlv::Alias, OscarUtf8(nick));
    // Awaiting the name first keeps what the server tells of the buddy before the add is
    // acknowledged. AppliedBuddy takes that presence back, and Refused drops it.
    list.Await(name);
    Send(Op::Add, item);
}

bool RuvListEdits::Holds(const CYolString& name) const {
    const CRuvServerList& copy = list;
    // A name counts when it is a buddy in a server group, or an add still awaiting its answer,
    // compared with SameName.
    for (const CRuvListItem& item : copy.Items())
        if (item.type == RuvItemType::Buddy && item.groupId != 0 && RuvText::SameName(item.name, name))
            return true;
    for (const auto& [id, edit] : pending)
        if (edit.op == Op::Add && edit.item.type == RuvItemType::Buddy && RuvText::SameName(edit.item.name, name))
            return true;
    return false;
}

void RuvListEdits::RenameContact(unsigned int contact, const CYolString& nick) {
    const CRuvListItem* entry = list.FindByContact(contact);
    if (entry == nullptr || entry->type != RuvItemType::Buddy || nick.IsEmpty())
        return;
    CSsiItem item = *entry;
    item.tlvs.Set(RuvItemTlv::Alias, OscarUtf8(nick));
    Send(Op::Update, item);
}

void RuvListEdits::MoveContact(unsigned int contact, unsigned int group) {
    const CRuvListItem* entry = list.FindByContact(contact);
    const CRuvListItem* target = GroupOf(group);
    // Only a buddy the server holds in a group can be moved.
    if (entry == nullptr || entry->type != RuvItemType::Buddy || entry->groupId == 0 || target == nullptr)
        return;
    CSsiItem moved = *entry;
    moved.groupId = target->groupId;
    // The moved buddy gets a fresh item id under its new group. The acknowledgement of the
    // MoveDelete matches none of AppliedBuddy's branches; only the MoveAdd's acknowledgement
    // relocates the entry.
    moved.itemId = FreeItemId();
    const CSsiItem old = *entry;
    SendBare(kEditStart);
    Send(Op::MoveDelete, old);
    Send(Op::MoveAdd, moved);
    SendBare(kEditEnd);
}

void RuvListEdits::DeleteContact(unsigned int contact) {
    if (!model.Available())
        return;
    const CRuvListItem* entry = list.FindByContact(contact);
    // A buddy the server holds in a group is deleted through the server, in a transaction.
    if (entry != nullptr && entry->type == RuvItemType::Buddy && entry->groupId != 0) {
        const CSsiItem item = *entry;
        SendBare(kEditStart);
        Send(Op::Delete, item);
        SendBare(kEditEnd);
        return;
    }
    // A contact the server does not hold: it goes at once, unless the
    // contact list keeps it in a group (then it is not the account's).
    if (model.ParentOf(contact) != 0)
        return;
    // The local copy's entry, if any, goes along with the contact.
    if (entry != nullptr)
        list.Remove(entry);
    model.RemoveContact(contact);
}

void RuvListEdits::AddToPrivacyList(unsigned int contact, uint16_t type) {
    const CRuvListItem* entry = list.FindByContact(contact);
    if (entry == nullptr || !IsPrivacyType(type))
        return;
    CSsiItem item;
    item.name = entry->name;
    item.itemId = FreeItemId();
    // A privacy item carries no group; it gets its own item id.
    item.type = type;
    Send(Op::Add, item);
}

void RuvListEdits::RemoveFromPrivacyList(unsigned int contact, uint16_t type) {
    const CRuvListItem* entry = list.FindByContact(contact);
    if (entry == nullptr || !IsPrivacyType(type))
        return;
    // The privacy item is looked up by its type and the contact's name, since it has its own ids.
    if (const CRuvListItem* privacy = list.FindNamed(type, entry->name))
        Send(Op::Delete, *privacy);
}

void RuvListEdits::SetAuthorization(unsigned int contact, bool grant) {
    const CRuvListItem* entry = list.FindByContact(contact);
    if (entry == nullptr)
        return;
    const CYolString name = entry->name;
    // A stranger is a buddy with no group either on the server or in the contact list. Both the
    // name and this test are taken before anything is sent.
    const bool stranger = entry->type == RuvItemType::Buddy && entry->groupId == 0 && model.ParentOf(contact) == 0;
    sink.Send(CAuthReplyPacket(sink.NextSequence(), sink.RandomRequestId(), name, grant));
    // A stranger the user accepts is one the user wants in the list: it is
    // added as adding adds a contact, to the group adding offers first, and
    // the server's answer moves it there.
    if (grant && stranger)
        AddContact(name, model.DrawnName(contact), model.FirstGroup());
}

void RuvListEdits::RequestAuthorization(unsigned int contact, const CYolString& reason) {
    if (const CRuvListItem* entry = list.FindByContact(contact))
        sink.Send(CAuthRequestPacket(sink.NextSequence(), kAuthRequestId, entry->name, reason));
}

void RuvListEdits::OnAck(const RuvFrame& frame) {
    CSnacSsiAck ack;
    if (ack.Read(frame) == 0)
        return;
    // An acknowledgement whose request id is not pending is ignored, as are those for SendBare and
    // OnAuthReply's untracked ids.
    auto found = pending.find(ack.requestId);
    if (found == pending.end())
        return;
    // The edit is moved out and its entry erased before it is handled. Refused may call Send,
    // which adds to `pending`, and the handler then works on its own copy.
    const Pending edit = std::move(found->second);
    pending.erase(found);
    if (ack.result == 0)
        Applied(edit);
    else
        Refused(edit, ack.result);
}

void RuvListEdits::Applied(const Pending& edit) {
    if (edit.item.type == RuvItemType::Buddy)
        AppliedBuddy(edit.op, edit.item);
    else if (edit.item.type == RuvItemType::Group)
        AppliedGroup(edit.op, edit.item);
    else if (IsPrivacyType(edit.item.type))
        AppliedPrivacy(edit.op, edit.item);
}

void RuvListEdits::AppliedBuddy(Op op, const CSsiItem& item) {
    // The alias TLV when the item has one, otherwise the screen name.
    const CYolString alias = item.tlvs.Find(RuvItemTlv::Alias) ? CYolString::FromUtf8(*item.tlvs.Find(RuvItemTlv::Alias))
                                                               : item.name;
    if (op == Op::Add) {
        // What the server told of the buddy before this acknowledgement.
        RuvContactPresence told = list.StopAwaiting(item.name);
        const CRuvListItem* group = list.FindGroup(item.groupId);
        // The list's contact outside groups of that name that the account
        // has not met yet (the one the program made for a user found by a
        // search, whose chat may be open) is the one the server now lists.
        if (list.FindBuddy(item.name) == nullptr)
            if (const unsigned int outside = model.ContactOutsideGroups([&](const RuvListedItem& listed) {
                    return RuvText::SameName(listed.key, item.name) && list.FindByContact(listed.contact) == nullptr;
                }))
                list.KeepOutsideGroups(item.name, outside);
        if (CRuvListItem* known = list.FindBuddy(item.name)) {
            // A contact the account kept outside groups joins the server's;
            // in a group it shows the status it has (outside, none).
            list.Replace(*known, item);
            // Without a known group, or without a contact, only the list's copy is replaced.
            if (group != nullptr && known->contactId != 0) {
                model.SetAlias(known->contactId, alias);
                model.MoveContact(known->contactId, group->contactId);
                list.ShowStatus(*known);
            }
        } else if (group != nullptr) {
            const unsigned int groupContact = group->contactId;
            CRuvListItem& added = list.Add(item);
            added.presence = std::move(told);
            list.SetContact(added, list.AddToContactList(groupContact, item.name, alias));
        }
    } else if (op == Op::Update) {
        // Update and Delete find the entry by type, group and item id, so an entry no longer under
        // those ids is left as it is.
        if (CRuvListItem* entry = list.Find(item.type, item.groupId, item.itemId)) {
            list.Rename(*entry, item.name);
            entry->tlvs = item.tlvs;
            model.SetAlias(entry->contactId, alias);
        }
    } else if (op == Op::Delete) {
        if (const CRuvListItem* entry = list.Find(item.type, item.groupId, item.itemId)) {
            model.RemoveContact(entry->contactId);
            list.Remove(entry);
        }
    } else if (op == Op::MoveAdd) {
        const CRuvListItem* group = list.FindGroup(item.groupId);
        // Every buddy of that name is relocated, not only the first.
        for (CRuvListItem& entry : list.Items()) {
            if (entry.type != RuvItemType::Buddy || !RuvText::SameName(entry.name, item.name))
                continue;
            list.Relocate(entry, item.groupId, item.itemId);
            if (group != nullptr)
                model.MoveContact(entry.contactId, group->contactId);
        }
    }
}

void RuvListEdits::AppliedGroup(Op op, const CSsiItem& item) {
    if (op == Op::Add) {
        CSsiItem group = item;
        // A group's own entry keeps item id 0.
        group.itemId = 0;
        const unsigned int contactId = model.CreateGroup(item.name);
        list.Add(std::move(group), contactId);
        return;
    }
    CRuvListItem* entry = list.FindGroup(item.groupId);
    if (entry == nullptr)
        return;
    if (op == Op::Update) {
        list.Rename(*entry, item.name);
        entry->tlvs = item.tlvs;
        model.RenameGroup(entry->contactId, item.name);
    } else if (op == Op::Delete) {
        // The group's contacts leave the contact list with it; buddies of
        // it still listed (a removal refused) go from the copy too.
        const uint16_t groupId = entry->groupId;
        // The group id is saved above because the entry is gone after Remove.
        model.RemoveGroup(entry->contactId);
        list.Remove(entry);
        DropBuddiesOf(groupId, false);
    }
}

// fromContactList is false after a group removal, where the model's RemoveGroup has already taken
// the contacts.
void RuvListEdits::DropBuddiesOf(uint16_t groupId, bool fromContactList) {
    const auto& items = std::as_const(list).Items();
    // Walks from the last item down, so each index still to be visited lies before any removed
    // one.
    for (size_t i = items.size(); i-- > 0;) {
        if (items[i].type != RuvItemType::Buddy || items[i].groupId != groupId)
            continue;
        if (fromContactList)
            model.RemoveContact(items[i].contactId);
        list.Remove(&items[i]);
    }
}

void RuvListEdits::AppliedPrivacy(Op op, const CSsiItem& item) {
    if (op == Op::Add) {
        // An added privacy item sets its flag to 1 on the matching buddy; a removed one sets it to
        // 0.
        list.Add(item);
        SetListFlag(item.name, item.type, 1);
    } else if (op == Op::Delete) {
        if (const CRuvListItem* entry = list.Find(item.type, item.groupId, item.itemId)) {
            // The name is copied because the entry is removed before the flag is cleared.
            const CYolString name = entry->name;
            list.Remove(entry);
            SetListFlag(name, item.type, 0);
        }
    }
}

void RuvListEdits::SetListFlag(const CYolString& name, uint16_t type, unsigned char value) {
    const CRuvListItem* buddy = list.FindBuddy(name);
    // Only a listed buddy with a contact in the program's list gets the flag, after which its
    // shown status is redrawn.
    if (buddy == nullptr || buddy->contactId == 0)
        return;
    model.SetFlag(buddy->contactId, ListFlagName(type), value);
    list.ShowStatus(*buddy);
}

void RuvListEdits::Refused(const Pending& edit, uint16_t result) {
    if (result == kAuthorizationRequired && edit.op == Op::Add) {
        // The contact wants to be asked: the add goes again, marked as
        // waiting for the contact's authorization.
        CSsiItem item = edit.item;
        // Send draws a new request id, so the repeated add is tracked and acknowledged on its own.
        item.tlvs.Append(RuvItemTlv::AwaitingAuthorization, {});
        Send(Op::Add, item);
        ports.showText(RuvPlugin::UiString(RuvStrAuthorizationRequired));
        return;
    }
    // Any other refused buddy add drops what was kept while awaiting it.
    if (edit.op == Op::Add && edit.item.type == RuvItemType::Buddy)
        list.StopAwaiting(edit.item.name);
    if (const int stringId = RefusalStringId(result))
        ports.showText(RuvPlugin::UiString(stringId));
}

void RuvListEdits::OnAuthRequest(const RuvFrame& frame) {
    CSnacAuthRequest request;
    // An authorization request arrives as an authorization message carrying the contact's reason,
    // with image -1.
    if (request.Read(frame) != 0)
        ports.deliver(request.screenName, Protocols::MessageKind::Authorization, -1, request.reason);
}

void RuvListEdits::OnAuthReply(const RuvFrame& frame) {
    CSnacAuthReply reply;
    if (reply.Read(frame) == 0)
        return;
    CRuvListItem* entry = list.FindBuddy(reply.screenName);
    if (entry == nullptr)
        return;
    CYolString text = reply.screenName;
    text += u"\n";
    text += RuvPlugin::UiString(reply.granted ? RuvStrAccepted : RuvStrDeclined);
    // On a grant, the awaiting-authorization mark is removed and the item is sent again as an
    // update. Its random request id is not tracked, so the local entry is not changed again by its
    // acknowledgement.
    if (reply.granted && entry->tlvs.RemoveFirst(RuvItemTlv::AwaitingAuthorization))
        SendItem(kUpdate, sink.RandomRequestId(), *entry);
    // The status is redrawn whether the request was granted or declined, and the answer is
    // delivered as text with the accepted or declined image.
    list.ShowStatus(*entry);
    ports.deliver(reply.screenName, Protocols::MessageKind::Text,
                  static_cast<int>(RuvPlugin::ImageId(reply.granted ? kImageAccepted : kImageDeclined)), text);
}
