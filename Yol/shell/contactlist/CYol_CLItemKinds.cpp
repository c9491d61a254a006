/*
 * Implements the row kinds of the contact-list trees: column parents (status headers, groups and
 * their meta variants) that lay their contact children out n per row, account headings, and
 * contact rows. Column parents keep an index, `rows`, of their contact children. The base tree
 * upkeep feeds it through the SortedPlace, ChildLinked, ChildUnlinking and ChildKeyChanged hooks.
 * Accounts keep their open flag in the protocols manager and groups keep theirs in the model,
 * under the same value name; a group's order is also stored in the model, as a dword index.
 * Contacts re-sort themselves when their status or pending events change, and report to the
 * controls through Changed and the blink notices.
 */
#include "CYol_CLItemKinds.h"

#include "CContactList.h"
#include "CProtocolsManager.h"
#include "CYol_CLEnvironment.h"
#include "ValueNames.h"

namespace CL {

namespace {
// Value name under which the expanded flag of accounts and groups is kept.
constexpr const char16_t kOpenKey[] = u"CLCtrl open";
// Value name of a group's position among its sibling groups.
constexpr const char16_t kIndexKey[] = u"CLCtrl group index";
constexpr const char16_t* kAliasKey = ValueName::Alias;

// Language strings of the rows.
constexpr int kTextAccount = 28;
constexpr int kTextGroup = 33;
constexpr int kTextContact = 41;
// Status header n reads string kTextOnline + n, so headers 0, 1 and 2 read 192, 193 and 194.
constexpr int kTextOnline = 192;
constexpr int kTextNotInList = 194;

// Only a context that paints the selection itself gets a row marked as selected.
bool SelectedFor(const CYol_CLDrawContext& dc, const CYol_CLItem* item) {
    return dc.ownSelection && dc.selected == item;
}

// The byte starts at 1, so with no model the group reads as open; any nonzero stored byte also
// counts as open.
bool ModelOpen(unsigned int id) {
    unsigned char open = 1;
    if (CContactList* model = CYol_CLEnvironment::Model())
        model->GetItemByte(id, CYolString(kOpenKey), &open);
    return open != 0;
}
}  // namespace

// ------------------------------------------------------------ columns

int CYol_CLColumnsItem::GetHeight() const { return ColumnsHeight(ChildrenPerRow()); }

// Uses the base column helper with this parent's own per-row count.
CYol_CLItem* CYol_CLColumnsItem::HitTest(int x, int y, int width) {
    return HitTestColumns(x, y, width, ChildrenPerRow());
}

// The base is drawn without children, and the own row is drawn even when the base says to stop, so
// the row that reaches the area's bottom still shows; children follow only when asked for and
// expanded.
bool CYol_CLColumnsItem::Draw(CYol_CLDrawContext& dc, int left, int top, int width, bool withChildren) {
    bool goOn = CYol_CLItem::Draw(dc, left, top, width, false);
    DrawRow(dc, top, left, top + GetOwnHeight(), left + width);
    if (!goOn)
        return false;
    if (withChildren && expanded)
        return DrawChildrenInColumns(dc, left, top, width, ChildrenPerRow());
    return true;
}

namespace {
CYol_CLContactItem* AsRow(CYol_CLItem& item) { return dynamic_cast<CYol_CLContactItem*>(&item); }
}  // namespace

// Contact children find their place through the `rows` index; any other child falls back to the
// base walk over the children.
CYol_CLItem* CYol_CLColumnsItem::SortedPlace(const CYol_CLItem& child, CYol_CLItem*& previous) {
    if (const auto* row = dynamic_cast<const CYol_CLContactItem*>(&child)) {
        CYol_CLItem* before = rows.SortedPlace(*row, previous);
        // The end of the index is the end of the list: every child here is
        // a row.
        if (before == nullptr)
            previous = lastChild;
        return before;
    }
    return CYol_CLItem::SortedPlace(child, previous);
}
// These three hooks keep `rows` in step with the linked contact children; children that are not
// contacts are ignored.
void CYol_CLColumnsItem::ChildLinked(CYol_CLItem& child) {
    if (CYol_CLContactItem* row = AsRow(child))
        rows.Linked(*row);
}
void CYol_CLColumnsItem::ChildUnlinking(CYol_CLItem& child) {
    if (CYol_CLContactItem* row = AsRow(child))
        rows.Unlinking(*row);
}
void CYol_CLColumnsItem::ChildKeyChanged(CYol_CLItem& child) {
    if (CYol_CLContactItem* row = AsRow(child))
        rows.KeyChanged(*row);
}

// ------------------------------------------------------------ headers

int CYol_CLStatusItem::GetOwnHeight() const { return CYol_CLMetrics::RowHeight(CLRowKind::StatusHeader); }
// A status header does not store its open flag; a relayout is asked for only when there are
// children to show or hide.
void CYol_CLStatusItem::SetExpanded(bool value) {
    expanded = value;
    if (firstChild != nullptr)
        Changed(true);
}
int CYol_CLStatusItem::ChildrenPerRow() const { return CYol_CLMetrics::ContactsPerRow(); }
// The header's number picks the caption string, e.g. header 2 reads 192 + 2 = 194.
CYolString CYol_CLStatusItem::Caption() const {
    return CYol_CLEnvironment::String(kTextOnline + static_cast<int>(modelId));
}
// Headers pass their child count as the online figure and -1 as the total.
void CYol_CLStatusItem::DrawRow(CYol_CLDrawContext& dc, int top, int left, int bottom, int right) {
    dc.DrawGroupRow(top, left, bottom, right, expanded, Caption(), SelectedFor(dc, this), childCount, -1);
}

int CYol_CLMetaStatusItem::GetOwnHeight() const { return CYol_CLMetrics::RowHeight(CLRowKind::MetaStatusHeader); }
int CYol_CLMetaStatusItem::ChildrenPerRow() const { return CYol_CLMetrics::MetaContactsPerRow(); }

CYol_CLSimpleViewItem::CYol_CLSimpleViewItem() : CYol_CLSimpleViewItem(false) {}

// Inserted at positions 0, 1 and 2, the headers stay in number order whatever Compare says. The
// not-in-list header starts hidden through SetShown, which tells no control.
CYol_CLSimpleViewItem::CYol_CLSimpleViewItem(bool meta) : CYol_CLModelItem(0) {
    for (unsigned int number = 0; number < 3; ++number) {
        headers[number] = meta ? new CYol_CLMetaStatusItem(number) : new CYol_CLStatusItem(number);
        headers[number]->InsertInto(this, static_cast<int>(number));
    }
    headers[CYol_CLStatusItem::NotInList]->SetShown(false);
}

// ------------------------------------------------------------ account

CYol_CLAccountItem::CYol_CLAccountItem(unsigned int accountId) : CYol_CLModelItem(accountId) {
    // Without a manager, login and picture stay empty and the item stays expanded; a stored open
    // byte overrides the default only when the read succeeds.
    if (Protocols::CProtocolsManager* manager = CYol_CLEnvironment::Manager()) {
        manager->GetAccountLogin(login, accountId, false);
        Protocols::ProtocolRecord record;
        manager->GetAccountProtocolInfo(record, accountId);
        if (record.imageId >= 0)
            picture.Add(static_cast<unsigned int>(record.imageId));
        unsigned char open = 1;
        if (manager->GetAccountByte(accountId, CYolString(kOpenKey), open))
            expanded = open != 0;
    }
    // Each account gets a hidden group with id 0 and an all-ones index; it is inserted at its
    // sorted place, which Compare makes last.
    auto* notInList = new CYol_CLGroupItem(0, static_cast<unsigned int>(-1));
    notInList->SetShown(false);
    notInList->InsertInto(this, -1);
}

int CYol_CLAccountItem::GetOwnHeight() const { return CYol_CLMetrics::RowHeight(CLRowKind::Account); }

bool CYol_CLAccountItem::Draw(CYol_CLDrawContext& dc, int left, int top, int width, bool withChildren) {
    bool goOn = CYol_CLItem::Draw(dc, left, top, width, withChildren);
    // The heading fills its row with its own gradient, over the selection
    // the base drew: chosen, it draws its own highlight whoever paints the
    // selection.
    dc.DrawAccountRow(top, left, top + GetOwnHeight(), left + width, expanded, picture, login, dc.selected == this);
    return goOn;
}

// The new flag is stored with the manager before the relayout.
void CYol_CLAccountItem::SetExpanded(bool value) {
    expanded = value;
    if (Protocols::CProtocolsManager* manager = CYol_CLEnvironment::Manager())
        manager->SetAccountByte(modelId, CYolString(kOpenKey), static_cast<unsigned char>(value ? 1 : 0));
    if (firstChild != nullptr)
        Changed(true);
}

CYolString CYol_CLAccountItem::GetText() const { return CYol_CLEnvironment::String(kTextAccount); }

// ------------------------------------------------------------ groups

CYol_CLGroupItem::CYol_CLGroupItem(unsigned int id, unsigned int index) : CYol_CLColumnsItem(id), groupIndex(index) {
    // Group 0 reads no alias: its caption comes from the language string each time it is shown.
    if (id != 0)
        caption = CYol_CLEnvironment::ItemString(id, kAliasKey);
    expanded = ModelOpen(id);
}

// The row outside groups has no name of its own: it reads its caption in
// the language in force whenever it shows.
CYolString CYol_CLGroupItem::Caption() const {
    return modelId == 0 ? CYol_CLEnvironment::String(kTextNotInList) : caption;
}

// Group 0 always goes after. Any named group goes before group 0, and among named groups the lower
// index goes first, e.g. this 2 against 5 gives -1 (before), while 2 against 1 gives 1 (after).
// Equal indices give -1, so a new group goes before an existing one with the same index.
int CYol_CLGroupItem::Compare(const CYol_CLItem& other) const {
    const auto& group = static_cast<const CYol_CLGroupItem&>(other);
    if (modelId == 0)
        return 1;
    if (group.modelId != 0 && group.groupIndex < groupIndex)
        return 1;
    return -1;
}

int CYol_CLGroupItem::GetOwnHeight() const { return CYol_CLMetrics::RowHeight(CLRowKind::Group); }
int CYol_CLGroupItem::ChildrenPerRow() const { return CYol_CLMetrics::ContactsPerRow(); }

void CYol_CLGroupItem::SetExpanded(bool value) {
    expanded = value;
    if (CContactList* model = CYol_CLEnvironment::Model()) {
        unsigned char open = value ? 1 : 0;
        model->SetItemByte(modelId, CYolString(kOpenKey), &open);
    }
    if (firstChild != nullptr)
        Changed(true);
}

CYolString CYol_CLGroupItem::GetText() const { return CYol_CLEnvironment::String(kTextGroup); }

// Changed(false) repaints without a relayout, since only the text changed.
void CYol_CLGroupItem::RereadCaption() {
    if (modelId != 0)
        caption = CYol_CLEnvironment::ItemString(modelId, kAliasKey);
    Changed(false);
}

// Every child is taken to be a contact. The call comes before `|| changed`, so short-circuiting
// never skips a child.
bool CYol_CLGroupItem::ApplyShowOffline(bool show) {
    showOffline = show;
    bool changed = false;
    for (CYol_CLItem* child = firstChild; child != nullptr; child = child->next)
        changed = static_cast<CYol_CLContactItem*>(child)->ApplyShowOffline(show) || changed;
    return changed;
}

void CYol_CLGroupItem::StoreIndex() {
    if (CContactList* model = CYol_CLEnvironment::Model())
        model->SetItemDword(modelId, CYolString(kIndexKey), &groupIndex);
}

// A stored index wins. Otherwise the index is one past the last named sibling of the future
// parent, found by walking from the end past group 0, e.g. siblings 0, 1 and group 0 give 2; with
// none it is 0. The result is stored so that the next load finds it.
void CYol_CLGroupItem::LoadIndex(CYol_CLItem* futureParent) {
    CContactList* model = CYol_CLEnvironment::Model();
    if (model != nullptr && model->GetItemDword(modelId, CYolString(kIndexKey), &groupIndex))
        return;
    groupIndex = 0;
    for (CYol_CLItem* sibling = futureParent->lastChild; sibling != nullptr; sibling = sibling->prev)
        if (static_cast<CYol_CLGroupItem*>(sibling)->modelId != 0) {
            groupIndex = static_cast<CYol_CLGroupItem*>(sibling)->groupIndex + 1;
            break;
        }
    StoreIndex();
}

// Trades one index step with the group above, e.g. above 3 and this 4 become 4 and 3. Both indices
// are stored before Reposition, so the re-sort sees the new keys. Group 0 never moves.
void CYol_CLGroupItem::MoveUp() {
    auto* above = static_cast<CYol_CLGroupItem*>(prev);
    if (modelId == 0 || above == nullptr)
        return;
    above->groupIndex += 1;
    groupIndex -= 1;
    above->StoreIndex();
    StoreIndex();
    Reposition();
    Changed(false);
}

void CYol_CLGroupItem::MoveDown() {
    auto* below = static_cast<CYol_CLGroupItem*>(next);
    // Refuses to pass group 0, which keeps it last.
    if (modelId == 0 || below == nullptr || below->modelId == 0)
        return;
    below->groupIndex -= 1;
    groupIndex += 1;
    below->StoreIndex();
    StoreIndex();
    Reposition();
    Changed(false);
}

// Group 0 reports -1. Children with status above 0 are counted, and the count stops at the first
// child that has neither a status above 0 nor a pending event.
int CYol_CLGroupItem::OnlineCount() const {
    if (modelId == 0)
        return -1;
    int online = 0;
    for (const CYol_CLItem* child = firstChild; child != nullptr; child = child->next) {
        const auto* contact = static_cast<const CYol_CLContactItem*>(child);
        if (contact->status.status > 0)
            ++online;
        else if (contact->pending.Count() == 0)
            break;
    }
    return online;
}

// Named groups pass their online count and their child count as the total.
void CYol_CLGroupItem::DrawRow(CYol_CLDrawContext& dc, int top, int left, int bottom, int right) {
    dc.DrawGroupRow(top, left, bottom, right, expanded, Caption(), SelectedFor(dc, this), OnlineCount(), childCount);
}

int CYol_CLMetagroupItem::GetOwnHeight() const { return CYol_CLMetrics::RowHeight(CLRowKind::MetaGroup); }
int CYol_CLMetagroupItem::ChildrenPerRow() const { return CYol_CLMetrics::MetaContactsPerRow(); }

// ------------------------------------------------------------ contacts

CYol_CLContactItem::CYol_CLContactItem(unsigned int id, const Protocols::ContactStatusInfo& statusInfo, bool inNoGroup)
    : CYol_CLContactItem(id, statusInfo, inNoGroup, NameOf(id)) {}

CYol_CLContactItem::CYol_CLContactItem(unsigned int id, const Protocols::ContactStatusInfo& statusInfo, bool inNoGroup,
                                       const CYolString& caption)
    : CYol_CLModelItem(id), status(statusInfo), name(caption), noGroup(inNoGroup) {
    // The pending list grows by 10 entries at a time.
    pending.SetGrowStep(10);
}

CYolString CYol_CLContactItem::NameOf(unsigned int id) { return CYol_CLEnvironment::DrawnName(id); }

// Contacts with pending events go first. Status 0 goes after any status above 1, and the reverse;
// every other pair sorts by name, e.g. status 1 against status 0.
int CYol_CLContactItem::Compare(const CYol_CLItem& other) const {
    const auto& contact = static_cast<const CYol_CLContactItem&>(other);
    bool mine = pending.Count() > 0;
    bool theirs = contact.pending.Count() > 0;
    if (mine != theirs)
        return mine ? -1 : 1;
    if (status.status == 0 && contact.status.status > 1)
        return 1;
    if (status.status > 1 && contact.status.status == 0)
        return -1;
    return name.Compare(contact.name);
}

int CYol_CLContactItem::GetOwnHeight() const { return CYol_CLMetrics::RowHeight(CLRowKind::Contact); }
int CYol_CLContactItem::GetItemsPerRow() const { return CYol_CLMetrics::ContactsPerRow(); }

// Counts the visible items from the first sibling up to this one, itself included. With 3 per row,
// the fifth visible row gives (5 - 1) % 3 = 1. A count of 0 gives column 0.
int CYol_CLContactItem::GetColumn() const {
    int position = 0;
    for (const CYol_CLItem* item = this; item != nullptr; item = item->prev)
        position += item->IsVisible() ? 1 : 0;
    int n = GetItemsPerRow();
    return position > 0 ? (position - 1) % n : 0;
}

// Visible earlier siblings divided by the per-row count give the rows above, e.g. 7 earlier, 3 per
// row and height 20 give 2 * 20 = 40. The parent's own row and the parent's offset are added until
// the ancestor is reached.
int CYol_CLContactItem::GetChildOffset(const CYol_CLItem* ancestor) const {
    int earlier = 0;
    for (const CYol_CLItem* sibling = prev; sibling != nullptr; sibling = sibling->prev)
        earlier += sibling->IsVisible() ? 1 : 0;
    int offset = GetOwnHeight() * (earlier / GetItemsPerRow());
    if (parent != nullptr && parent != ancestor)
        offset += parent->GetOwnHeight() + parent->GetChildOffset(ancestor);
    return offset;
}

// The icon pointers point into `status`, so the row is only good while this item and its status
// stay as they are. The event image is the second value of the first pending pair, which
// AddPending fills from the message flags.
CYol_CLContactRow CYol_CLContactItem::Row(bool selectedRow) const {
    CYol_CLContactRow row;
    row.online = IsOnline();
    row.inNoGroup = noGroup;
    row.icons = &status.icons;
    row.name = name;
    row.extraIcons = &status.extraIcons;
    row.selected = selectedRow;
    row.eventImage = pending.Count() > 0 ? static_cast<int>(pending[0].second) : -1;
    row.typing = typingMark;
    return row;
}

bool CYol_CLContactItem::Draw(CYol_CLDrawContext& dc, int left, int top, int width, bool withChildren) {
    bool goOn = CYol_CLItem::Draw(dc, left, top, width, withChildren);
    dc.DrawContactRow(top, left, top + GetOwnHeight(), left + width, Row(SelectedFor(dc, this)));
    return goOn;
}

CYolString CYol_CLContactItem::GetText() const { return CYol_CLEnvironment::String(kTextContact); }

// With no control, activation does nothing.
void CYol_CLContactItem::Activate(int, int, CYol_CLCtrlBase* control) {
    if (control != nullptr)
        control->ActivateItem(modelId, status);
}

// The name is part of the sort key, so the parent is told and `rows` can update.
void CYol_CLContactItem::RereadCaption() {
    name = NameOf(modelId);
    if (parent != nullptr)
        parent->ChildKeyChanged(*this);
    Changed(false);
}

// Status is part of the sort key, so the row is placed again.
void CYol_CLContactItem::SetStatus(const Protocols::ContactStatusInfo& statusInfo) {
    status = statusInfo;
    Reposition();
    Changed(false);
}

// Having a pending event sorts a row first, so it is placed again; each added event starts one
// blink.
void CYol_CLContactItem::AddPending(const Protocols::MessageInfo& message) {
    pending.Add(CYolPair<unsigned int, unsigned int>(message.messageId, static_cast<unsigned int>(message.flags)));
    Reposition();
    NotifyStartBlink();
}

void CYol_CLContactItem::RemovePending(unsigned int messageId) {
    // The all-ones id clears every event; each removal stops one blink, which matches one start
    // per AddPending. An unknown id removes nothing but still repaints.
    if (messageId == static_cast<unsigned int>(-1)) {
        while (pending.Count() > 0) {
            pending.RemoveAt(pending.Count() - 1);
            NotifyStopBlink();
        }
    } else {
        for (int i = 0; i < pending.Count(); ++i)
            if (pending[i].first == messageId) {
                pending.RemoveAt(i);
                NotifyStopBlink();
                break;
            }
    }
    // The sort looks only at whether any event is pending, so the row moves only once the list is
    // empty.
    if (pending.Count() == 0)
        Reposition();
    Changed(false);
}

// Only rows with status 0 change. When hiding, a row with pending events stays shown, e.g. show
// false, visible, one event gives target true and so no change. True means the visibility changed.
bool CYol_CLContactItem::ApplyShowOffline(bool show) {
    if (status.status != 0 || IsVisible() == show)
        return false;
    bool target = show || pending.Count() > 0;
    if (target == IsVisible())
        return false;
    SetVisible(target);
    return true;
}

void CYol_CLContactItem::SetTypingMark(bool stopped) {
    // The flag is stored inverted, so `stopped` false shows the typing mark.
    typingMark = !stopped;
    Changed(false);
}

int CYol_CLMetacontactItem::GetOwnHeight() const { return CYol_CLMetrics::RowHeight(CLRowKind::MetaContact); }
int CYol_CLMetacontactItem::GetItemsPerRow() const { return CYol_CLMetrics::MetaContactsPerRow(); }

}  // namespace CL
