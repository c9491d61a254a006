// Requests that change the server's contact list, and the server's
// acknowledgements. A contact's record changes as the request goes, so that
// the next request, sent before this one is answered, is built on it; the
// program's list follows only what the server accepts, and a refused change
// is taken back from the record.

#include "CZemContactList.h"

#include "MrimViews.h"

namespace {

// One row of the table of texts for refused list changes, looked up by the server's result code.
struct AckTextRow {
    uint32_t result;
    const char16_t* text;
};
// Fixed English texts: the server's words, not the plug-in's.
constexpr AckTextRow kAckTexts[] = {
    {1, u"Protocol error"},        {2, u"Internal server error"}, {3, u"Contact not exist"},
    {4, u"Incorrect contact name"}, {5, u"Contact already exist"}, {6, u"Groups limit (max 20)"},
};

// The authorization request goes base64-encoded, as a body holding a number, an empty UTF-16
// string and then the request text.
std::string AuthorizationBlock(const CYolString& text) {
    return ToBase64(MrimBodyWriter().UL(2).LpsUtf16(CYolString()).LpsUtf16(text).Take());
}

// Moves the first entry with that sequence into `out` and erases it from the table; on no match
// the table and `out` are left untouched and false is answered, so each acknowledgement can settle
// at most one waiting change.
template <typename T>
bool TakeBySequence(std::vector<T>& table, uint32_t sequence, T& out) {
    for (auto it = table.begin(); it != table.end(); ++it) {
        if (it->sequence == sequence) {
            out = std::move(*it);
            table.erase(it);
            return true;
        }
    }
    return false;
}

}  // namespace

// Result 0 is success and gets no text; a code outside the table, say 7, gives "Server error (code
// 7)".
CYolString CZemContactList::AckText(uint32_t result) {
    if (result == 0)
        return CYolString();
    for (const AckTextRow& row : kAckTexts)
        if (row.result == result)
            return CYolString(row.text);
    // A refusal the table has no words for is still a refusal: the user is
    // told, or a change that never happened would pass in silence.
    return CYolString::FromUtf8("Server error (code " + std::to_string(result) + ")");
}

// The group is not put in the table until the server accepts it; it waits in groupAdditions. Its
// position is the count of live groups, so with three live groups the flags are (3 << 24) |
// kGroup, that is 0x03000002, and the index is 3 until the acknowledgement gives the server's own.
std::string CZemContactList::AddGroup(uint32_t sequence, const CYolString& name) {
    const uint32_t count = RenumberGroups();
    ZemGroup group;
    group.flags = (count << 24) | ZemFlags::kGroup;
    group.index = count;
    group.name = name;
    groupAdditions.push_back({sequence, group});
    return MrimBodyWriter().UL(group.flags).UL(0).LPS({}).LpsUtf16(name).LPS({}).LPS({}).UL(0).Take();
}

// Unlike a contact change, the group's record is not touched here: the new name is kept with the
// pending change and only written when the server accepts, so a refusal needs no undo. `item` is
// the program's group id, kept as clGroupId.
std::string CZemContactList::RenameGroup(uint32_t sequence, unsigned int item, const CYolString& name) {
    const ZemGroup* group = FindGroupByItem(item);
    if (group == nullptr)
        return {};
    groupChanges.push_back({sequence, item, name, false});
    return MrimBodyWriter().UL(group->index).UL(group->flags).UL(0).UL(0).LpsUtf16(name).UL(0).Take();
}

// The group stays in the table, with its flags unmarked, until the acknowledgement; only the
// request carries kRemoved.
std::string CZemContactList::RemoveGroup(uint32_t sequence, unsigned int item) {
    const ZemGroup* group = FindGroupByItem(item);
    if (group == nullptr)
        return {};
    groupChanges.push_back({sequence, item, CYolString(), true});
    return MrimBodyWriter()
        .UL(group->index)
        .UL(group->flags | ZemFlags::kRemoved)
        .UL(0)
        .UL(0)
        .LpsUtf16(group->name)
        .UL(0)
        .Take();
}

// The server's acknowledgement files a stranger's own row in the group (see
// ShowNewContact), so the chat and history with them stay theirs.
std::string CZemContactList::AddStranger(uint32_t sequence, unsigned int item, const CYolString& requestText) {
    // Refused for no item, for an item a listed contact is already shown as, and for an item
    // inside a group.
    if (item == 0 || FindByItem(item) != nullptr || model.ParentOf(item) != 0)
        return {};
    return AddContact(sequence, model.Key(item), model.DrawnName(item), model.FirstGroup(), requestText);
}

// The contact is not added to the table here; it waits in contactChanges with no `before`, and the
// request goes with server id 0. It gets into the table only through TakeContactAddition. An
// unknown group item or an empty address builds nothing and queues nothing.
std::string CZemContactList::AddContact(uint32_t sequence, const CYolString& address, const CYolString& nick,
                                        unsigned int item, const CYolString& requestText) {
    const ZemGroup* group = FindGroupByItem(item);
    if (group == nullptr || address.IsEmpty())
        return {};
    ZemContact contact;
    contact.groupIndex = group->index;
    contact.address = address;
    contact.nick = nick;
    contactChanges.push_back({sequence, Op::Add, contact, {}});
    return MrimBodyWriter()
        .UL(0)
        .UL(group->index)
        .LpsUtf8(address)
        .LpsUtf16(nick)
        .LPS({})
        .LPS(AuthorizationBlock(requestText))
        .UL(0)
        .Take();
}

// Records the change with the record as it was before it, so a refusal can be taken back and an
// acceptance replayed on the program's list; the body sends the changed contact's server id,
// flags, group index, address, nick and phone.
std::string CZemContactList::ContactChange(uint32_t sequence, Op op, const ZemContact& before,
                                          const ZemContact& changed) {
    contactChanges.push_back({sequence, op, changed, before});
    return MrimBodyWriter()
        .UL(changed.serverId)
        .UL(changed.flags)
        .UL(changed.groupIndex)
        .LpsUtf8(changed.address)
        .LpsUtf16(changed.nick)
        .LpsUtf8(changed.phone)
        .Take();
}

// The record is changed before sending so that a second request sent before this one is answered
// carries the new nick too; `before` keeps the old one for UndoContactChange.
std::string CZemContactList::RenameContact(uint32_t sequence, unsigned int item, const CYolString& nick) {
    ZemContact* live = LiveByItem(item);
    if (live == nullptr)
        return {};
    const ZemContact before = *live;
    live->nick = nick;
    return ContactChange(sequence, Op::Rename, before, *live);
}

std::string CZemContactList::MoveContact(uint32_t sequence, unsigned int item, unsigned int groupItem) {
    ZemContact* live = LiveByItem(item);
    const ZemGroup* group = FindGroupByItem(groupItem);
    if (live == nullptr || group == nullptr)
        return {};
    const ZemContact before = *live;
    live->groupIndex = group->index;
    return ContactChange(sequence, Op::Move, before, *live);
}

// The contact is only marked removed here; its record stays in the table until the server accepts
// and ApplyContactChange erases it.
std::string CZemContactList::RemoveContact(uint32_t sequence, unsigned int item) {
    ZemContact* live = LiveByItem(item);
    if (live == nullptr)
        return {};
    const ZemContact before = *live;
    live->flags |= ZemFlags::kRemoved;
    return ContactChange(sequence, Op::Remove, before, *live);
}

// `mask` is set or cleared on the record's flags; with flags 0 and mask kIgnoreList set, the
// record and the request carry 0x10.
std::string CZemContactList::SetListFlag(uint32_t sequence, unsigned int item, uint32_t mask, bool set) {
    ZemContact* live = LiveByItem(item);
    if (live == nullptr)
        return {};
    const ZemContact before = *live;
    live->flags = set ? (live->flags | mask) : (live->flags & ~mask);
    return ContactChange(sequence, Op::ListFlags, before, *live);
}

// A refusal is shown before the waiting change is looked up, so the user is told even when no
// change matches. Group additions are tried first, then contact changes.
void CZemContactList::OnAddAck(const MrimListAckView& view) {
    if (view.result != 0)
        if (CYolString text = AckText(view.result); !text.IsEmpty())
            showText(text);
    if (!TakeGroupAddition(view.sequence, view.result, view.newId))
        TakeContactAddition(view.sequence, view.result, view.newId);
}

bool CZemContactList::TakeGroupAddition(uint32_t sequence, uint32_t result, uint32_t newId) {
    PendingGroup pending;
    if (!TakeBySequence(groupAdditions, sequence, pending))
        return false;
    // A refused group addition is simply dropped: nothing of it was in the table. True still stops
    // OnAddAck from looking the sequence up among contact changes.
    if (result != 0)
        return true;
    pending.group.flags |= ZemFlags::kUnicodeName;
    pending.group.index = newId;
    // Without an available program list the group is kept with program id 0, and contacts added to
    // it are not shown.
    if (model.Available())
        pending.group.clGroupId = model.CreateGroup(pending.group.name);
    groups.push_back(pending.group);
    return true;
}

bool CZemContactList::TakeContactAddition(uint32_t sequence, uint32_t result, uint32_t newId) {
    PendingContact pending;
    if (!TakeBySequence(contactChanges, sequence, pending))
        return false;
    // A non-addition change matched by an add acknowledgement is taken from the table and nothing
    // is applied.
    if (result != 0 || pending.op != Op::Add)
        return true;
    ZemContact contact = pending.contact;
    contact.serverId = newId;
    contact.serverFlags |= ZemFlags::kAuthPending;
    contact.clItemId = 0;
    // The accepted contact is marked as waiting for authorization and shown only when its group
    // has a program id and the list is available; otherwise it is kept with item 0.
    if (const ZemGroup* group = GroupByIndex(contact.groupIndex); group && group->clGroupId && model.Available())
        contact.clItemId = ShowNewContact(group->clGroupId, contact, true);
    contacts.push_back(contact);
    return true;
}

void CZemContactList::OnModifyAck(const MrimListAckView& view) {
    const uint32_t sequence = view.sequence;
    const uint32_t result = view.result;
    if (result != 0)
        if (CYolString text = AckText(result); !text.IsEmpty())
            showText(text);
    PendingGroupChange group;
    if (TakeBySequence(groupChanges, sequence, group)) {
        // A refused group change needs no undo, since the group's record was left as it was when
        // sent.
        if (result != 0)
            return;
        if (group.removal) {
            // A contact whose group index names a missing group is shown in the first live group
            // (HomeOf), so removing the first group takes those contacts too.
            if (const ZemGroup* gone = FindGroupByItem(group.clGroupId)) {
                // What it still showed leaves the program's list with it.
                std::erase_if(contacts, [&](const ZemContact& contact) { return HomeOf(contact) == gone; });
                groups.erase(groups.begin() + (gone - groups.data()));
            }
            // Runs even when the group was not found, closing the gap in positions; the program's
            // group is removed either way.
            RenumberGroups();
            if (model.Available())
                model.RemoveGroup(group.clGroupId);
        } else if (ZemGroup* live = GroupByItem(group.clGroupId)) {
            live->name = group.name;
            if (model.Available())
                model.RenameGroup(group.clGroupId, group.name);
        }
        return;
    }
    PendingContact contact;
    // A sequence matching no waiting change is ignored.
    if (!TakeBySequence(contactChanges, sequence, contact))
        return;
    if (result == 0)
        ApplyContactChange(contact);
    else
        UndoContactChange(contact);
}

// Item 0 never matches, so a contact never shown in the program's list gets neither its accepted
// change applied nor its refused one undone.
ZemContact* CZemContactList::RecordByItem(unsigned int item) {
    if (item == 0)
        return nullptr;
    for (ZemContact& contact : contacts)
        if (contact.clItemId == item)
            return &contact;
    return nullptr;
}

void CZemContactList::ApplyContactChange(const PendingContact& change) {
    // The record already holds this change and any sent after it: only the
    // program's list moves, to what the server accepted.
    const ZemContact* record = RecordByItem(change.contact.clItemId);
    if (record == nullptr)
        return;
    const unsigned int item = record->clItemId;
    // Every record of that item is erased, and the program's item is removed too.
    if (change.op == Op::Remove) {
        std::erase_if(contacts, [item](const ZemContact& contact) { return contact.clItemId == item; });
        if (model.Available())
            model.RemoveContact(item);
        return;
    }
    if (!model.Available())
        return;
    if (change.op == Op::Rename) {
        model.SetAlias(item, change.contact.nick);
    } else if (change.op == Op::Move) {
        // The move reaches the program's list only if the target group has a program id.
        if (const ZemGroup* group = GroupByIndex(change.contact.groupIndex); group && group->clGroupId)
            model.MoveContact(item, group->clGroupId);
    } else if (change.op == Op::ListFlags) {
        // The flags written are those of the change as sent; the status is then shown from the
        // record as it now is.
        bool changed = false;
        WriteListFlags(change.contact, changed);
        ShowStatus(*record);
    }
}

void CZemContactList::UndoContactChange(const PendingContact& change) {
    // A field a later request changed again keeps that later value.
    ZemContact* record = RecordByItem(change.contact.clItemId);
    if (record == nullptr)
        return;
    const ZemContact& before = change.before;
    const ZemContact& sent = change.contact;
    // A field is restored only when this change altered it and the record still holds the sent
    // value, so a later request's change is kept.
    if (before.nick != sent.nick && record->nick == sent.nick)
        record->nick = before.nick;
    if (before.groupIndex != sent.groupIndex && record->groupIndex == sent.groupIndex)
        record->groupIndex = before.groupIndex;
    // The bits this change flipped that the record still holds as sent go back to `before`.
    // Example: before 0x00, sent 0x10, a later request set 0x04 so the record is 0x14; undone =
    // 0x10 & ~0x04 = 0x10, and the record becomes 0x04.
    const uint32_t undone = (before.flags ^ sent.flags) & ~(record->flags ^ sent.flags);
    record->flags = (record->flags & ~undone) | (before.flags & undone);
}
