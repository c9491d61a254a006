/*
 * Builds the contact-list item tree and the base views that watch it. Each item links to its
 * parent, its first and last child and its previous and next siblings, and keeps counts of all and
 * of visible children; heights, drawing, hit tests and arrow-key moves are all walks over those
 * links. Row metrics shared by layouts on both threads live in atomics. Views register on their
 * root item, and items forward changes to them through ForEachControl; a view moves its selection
 * when an item under it is removed or collapses. Items shown several per line use the column
 * helpers, which place visible children left to right and move down only at the end of each line.
 */
#include "CYol_CLItem.h"

#include <algorithm>
#include <atomic>

namespace CL {

// ------------------------------------------------------------------ metrics

// Set by the window control on the UI thread, read by layouts on both
// threads.
namespace {
// Indexed by CLRowKind. Each kind starts at 20 pixels until the window control sets it.
std::atomic<int> g_rowHeights[static_cast<int>(CLRowKind::Count)] = {20, 20, 20, 20, 20, 20, 20};
std::atomic<int> g_contactsPerRow{1};
std::atomic<int> g_metaContactsPerRow{1};
}  // namespace

int CYol_CLMetrics::RowHeight(CLRowKind kind) { return g_rowHeights[static_cast<int>(kind)]; }
void CYol_CLMetrics::SetRowHeight(CLRowKind kind, int pixels) { g_rowHeights[static_cast<int>(kind)] = pixels; }
void CYol_CLMetrics::SetAllRowHeights(int pixels) {
    for (std::atomic<int>& height : g_rowHeights)
        height = pixels;
}
int CYol_CLMetrics::RowHeightForFont(int fontHeight, int logPixelsY) {
    // Fonts under 21 count as 20 logical pixels. The value is scaled from 96 dpi, rounding to
    // nearest: font 25 at 120 dpi gives (3000 + 48) / 96 = 31.
    int logical = fontHeight < 21 ? 20 : fontHeight;
    return (logical * logPixelsY + 48) / 96;
}
int CYol_CLMetrics::ContactsPerRow() { return g_contactsPerRow; }
int CYol_CLMetrics::MetaContactsPerRow() { return g_metaContactsPerRow; }
void CYol_CLMetrics::SetItemsPerRow(int n) {
    // A row holds at least one item: every column walk divides by it.
    g_contactsPerRow = std::max(n, 1);
    g_metaContactsPerRow = std::max(n, 1);
}

// ------------------------------------------------------------------- item

CYol_CLItem::CYol_CLItem() { controls.SetGrowStep(1); }

// Children are deleted straight down the sibling chain, not through Detach, so this dying item's
// counts and hooks are left as they are.
CYol_CLItem::~CYol_CLItem() {
    CYol_CLItem* child = firstChild;
    while (child != nullptr) {
        CYol_CLItem* following = child->next;
        child->parent = nullptr;
        delete child;
        child = following;
    }
}

// SortedPlace walks on while Compare is 0 or more, so an item with this default answer always goes
// after all its siblings.
int CYol_CLItem::Compare(const CYol_CLItem&) const { return 1; }

// Hiding also reports every visible item of the subtree as collapsing, so views move a selection
// out of it. Showing only updates counts.
void CYol_CLItem::SetVisible(bool show) {
    SetShown(show);
    if (!show)
        NotifyHiding();
}

void CYol_CLItem::SetShown(bool shown) {
    // Repeated calls with the same value must not change the parent's visibleChildren a second
    // time.
    if (shown == visible)
        return;
    visible = shown;
    if (parent != nullptr)
        parent->visibleChildren += shown ? 1 : -1;
}

void CYol_CLItem::NotifyHiding() {
    // Depth first, children before their parent, last child first, so that a
    // selection inside the hidden part climbs to the row above it.
    for (CYol_CLItem* child = lastChild; child != nullptr; child = child->prev)
        if (child->visible)
            child->NotifyHiding();
    NotifyCollapsing(this);
}

int CYol_CLItem::GetItemsPerRow() const { return 1; }
int CYol_CLItem::GetColumn() const { return 0; }
int CYol_CLItem::GetOwnHeight() const { return 0; }

// A collapsed item is its own row only, whatever its children's visibility.
int CYol_CLItem::GetHeight() const {
    int height = GetOwnHeight();
    if (expanded)
        for (const CYol_CLItem* child = firstChild; child != nullptr; child = child->next)
            if (child->visible)
                height += child->GetHeight();
    return height;
}

// Draws only the selection; the answer false means the walk reached the bottom of the visible area
// (dc.height), and every caller up the chain stops there. The selection is skipped when the
// context draws selections itself (ownSelection).
bool CYol_CLItem::Draw(CYol_CLDrawContext& dc, int left, int top, int width, bool withChildren) {
    int bottom = top + GetOwnHeight();
    if (dc.selected == this && !dc.ownSelection && top < dc.height)
        dc.DrawSelection(top, left, bottom, left + width);
    if (bottom >= dc.height)
        return false;
    if (withChildren && expanded) {
        int y = bottom;
        for (CYol_CLItem* child = firstChild; child != nullptr; child = child->next) {
            if (!child->visible)
                continue;
            int childBottom = y + child->GetHeight();
            // A child whose bottom is above 0 has scrolled off the top: it is not drawn, but y
            // still moves past it.
            if (childBottom >= 0) {
                if (y >= dc.height)
                    return false;
                if (!child->Draw(dc, left, y, width, true))
                    return false;
            }
            y = childBottom;
        }
    }
    return true;
}

// y is relative to this item's top. Within a parent's walk, y is always below the child's
// GetHeight(), which for a collapsed child is its own row, so its children are only reached when
// it is expanded.
CYol_CLItem* CYol_CLItem::HitTest(int x, int y, int width) {
    int own = GetOwnHeight();
    if (y < own)
        return this;
    y -= own;
    for (CYol_CLItem* child = firstChild; child != nullptr; child = child->next) {
        if (!child->visible)
            continue;
        int height = child->GetHeight();
        if (y < height)
            return child->HitTest(x, y, width);
        y -= height;
    }
    return nullptr;
}

void CYol_CLItem::SetExpanded(bool value) { expanded = value; }
CYolString CYol_CLItem::GetText() const { return CYolString(); }
void CYol_CLItem::BuildMenu(CYolMenuInfo&, int, int, CYol_CLCtrlBase*) {}
// By default, activating a row toggles whether its children show.
void CYol_CLItem::Activate(int, int, CYol_CLCtrlBase*) { SetExpanded(!expanded); }
void CYol_CLItem::CallWithId(int, YolMenuCallback, void*, void*) {}

// Sums the heights of visible earlier siblings, then adds each parent's own row and offset until
// the parent is the ancestor. For example, earlier siblings of 20 and 40 give 60; a parent with
// its own row of 20, itself after a 20-high sibling under the ancestor, makes it 100.
int CYol_CLItem::GetChildOffset(const CYol_CLItem* ancestor) const {
    int offset = 0;
    for (const CYol_CLItem* sibling = prev; sibling != nullptr; sibling = sibling->prev)
        if (sibling->visible)
            offset += sibling->GetHeight();
    if (parent != nullptr && parent != ancestor)
        offset += parent->GetOwnHeight() + parent->GetChildOffset(ancestor);
    return offset;
}

namespace {
// Neighbours skip hidden siblings but never leave the sibling list: null past either end.
CYol_CLItem* NextVisible(CYol_CLItem* item) {
    for (item = item->next; item != nullptr && !item->IsVisible(); item = item->next) {
    }
    return item;
}
CYol_CLItem* PrevVisible(CYol_CLItem* item) {
    for (item = item->prev; item != nullptr && !item->IsVisible(); item = item->prev) {
    }
    return item;
}
}  // namespace

// Finds the row below in the wanted column. An expanded item goes into its first line, clamping
// the column to that line's width, or takes the last child when the line is short. Otherwise it
// counts up to n following visible siblings: with n 3, one found and column 2 (2 + 1 >= 3), it
// takes that one. With column 0 (0 + 1 < 3), the one found is still on this line, so the walk
// climbs to a visible ancestor's next sibling. Past the end it wraps to the root's first line.
CYol_CLItem* CYol_CLItem::GetNthVisibleChild(CYol_CLItem* root, int column) {
    if (expanded && firstChild != nullptr) {
        // Kept unsigned with n at least 1 so n - 1 cannot underflow; a column past the line's end
        // is clamped to its last column.
        unsigned int n = static_cast<unsigned int>(std::max(firstChild->GetItemsPerRow(), 1));
        unsigned int k = std::min(static_cast<unsigned int>(column), n - 1);
        CYol_CLItem* last = nullptr;
        unsigned int position = 0;
        for (CYol_CLItem* child = firstChild; child != nullptr && position < n; child = child->next) {
            if (!child->visible)
                continue;
            if (position == k)
                return child;
            last = child;
            ++position;
        }
        if (last != nullptr)
            return last;
    }
    if (this == root)
        return nullptr;
    int n = std::max(GetItemsPerRow(), 1);
    int found = 0;
    CYol_CLItem* last = nullptr;
    for (CYol_CLItem* sibling = NextVisible(this); sibling != nullptr && found < n; sibling = NextVisible(sibling)) {
        last = sibling;
        ++found;
    }
    if (found > 0 && column + found >= n)
        return last;
    for (CYol_CLItem* ancestor = parent; ancestor != nullptr && ancestor != root; ancestor = ancestor->parent)
        if (ancestor->visible)
            if (CYol_CLItem* sibling = NextVisible(ancestor))
                return sibling;
    return root != nullptr ? root->GetNthVisibleChild(root, column) : nullptr;
}

// Finds the row above in the wanted column. With n per line, own column c and wanted column k, the
// steps over visible earlier siblings are n + c - k when k lies right of c, else a full n. For
// example, n 3, c 0, k 2 gives one step, onto the end of the previous line.
CYol_CLItem* CYol_CLItem::StepVisible(CYol_CLItem* root, int column) {
    if (this == root)
        return nullptr;
    unsigned int n = static_cast<unsigned int>(std::max(GetItemsPerRow(), 1));
    unsigned int c = static_cast<unsigned int>(GetColumn());
    unsigned int k = std::min(static_cast<unsigned int>(column), n - 1);
    unsigned int steps = k > c ? n + c - k : n;
    unsigned int counted = 0;
    CYol_CLItem* descendant = nullptr;
    for (CYol_CLItem* sibling = prev; sibling != nullptr && counted < steps; sibling = sibling->prev) {
        if (!sibling->visible)
            continue;
        ++counted;
        descendant = sibling->LastVisibleDescendant();
        if (descendant == sibling)
            continue;
        // Into the last row of the expanded sibling, to the wanted column.
        int perRow = std::max(descendant->GetItemsPerRow(), 1);
        // m is the column of the last item in that last line: 7 children at 3 per line give m 0, 6
        // give m 2. The walk then steps back until m is no more than the wanted column.
        int rowCount = descendant->parent != nullptr ? descendant->parent->VisibleChildCount() : 1;
        int m = rowCount % perRow == 0 ? perRow - 1 : rowCount % perRow - 1;
        CYol_CLItem* item = descendant;
        while (item != nullptr && m > column) {
            item = PrevVisible(item);
            --m;
        }
        if (item != nullptr)
            return item;
    }
    // All steps were made over collapsed siblings, so the last one passed is the row above.
    if (counted == steps && descendant != nullptr)
        return descendant;
    if (parent == nullptr)
        return nullptr;
    // Nothing above in this list: a visible parent, other than the root, is the row above.
    // Otherwise the parent's own move up is used, wrapping to the root's last visible row at the
    // top.
    if (parent != root && parent->visible)
        return parent;
    CYol_CLItem* above = parent->StepVisible(root, column);
    if (above == nullptr && root != nullptr)
        above = root->LastVisibleDescendant();
    return above;
}

// A move left inside a line: none from column 0, otherwise the previous visible sibling.
CYol_CLItem* CYol_CLItem::NextVisibleSibling(CYol_CLItem*, int column) {
    return column == 0 ? nullptr : PrevVisible(this);
}

// A move right inside a line: none from the line's last column.
CYol_CLItem* CYol_CLItem::FirstVisibleChild(CYol_CLItem*, int column) {
    return column >= GetItemsPerRow() - 1 ? nullptr : NextVisible(this);
}

// ---------------------------------------------------------------- columns

int CYol_CLItem::ColumnsHeight(int perRow) const {
    // Each line is as high as the first child's own row, and lines are rounded up. With 7 visible
    // children at 3 per line: own height + 3 rows. perRow must be at least 1.
    int height = GetOwnHeight();
    if (!expanded || firstChild == nullptr)
        return height;
    int k = VisibleChildCount();
    int rows = k / perRow + (k % perRow != 0 ? 1 : 0);
    return height + firstChild->GetOwnHeight() * rows;
}

CYol_CLItem* CYol_CLItem::HitTestColumns(int x, int y, int width, int perRow) {
    int own = GetOwnHeight();
    if (y < own)
        return this;
    y -= own;
    // With width 300 and 3 per line, each column is 100 wide, so x 250 falls in column 2. y only
    // moves down after a line's last column.
    int columnWidth = width / perRow;
    int index = 0;
    for (CYol_CLItem* child = firstChild; child != nullptr; child = child->next) {
        if (!child->visible)
            continue;
        int columnIndex = index % perRow;
        int height = child->GetHeight();
        // The last item of a line reaches to the line's right end: a press
        // past the end of a short last line, where the user sees that
        // item's row go on, is on it.
        bool endsLine = columnIndex == perRow - 1 || NextVisible(child) == nullptr;
        if (y < height && x >= columnWidth * columnIndex && (endsLine || x < columnWidth * (columnIndex + 1)))
            return child;
        if (columnIndex == perRow - 1)
            y -= height;
        ++index;
    }
    return nullptr;
}

bool CYol_CLItem::DrawChildrenInColumns(CYol_CLDrawContext& dc, int left, int top, int width, int perRow) {
    // A false from a child in the middle of a line does not stop the walk, so the rest of that
    // line still draws at the same y. The walk ends on a line's last item, or on the very last
    // item.
    int columnWidth = width / perRow;
    int y = top + GetOwnHeight();
    int index = 0;
    for (CYol_CLItem* child = firstChild; child != nullptr; child = child->next) {
        if (!child->visible)
            continue;
        int columnIndex = index % perRow;
        int height = child->GetHeight();
        bool rowEnds = columnIndex == perRow - 1;
        if (y + height >= 0) {
            if (y >= dc.height)
                return false;
            bool goOn = child->Draw(dc, left + columnWidth * columnIndex, y, columnWidth, true);
            if (!goOn && (rowEnds || NextVisible(child) == nullptr))
                return false;
        }
        if (rowEnds)
            y += height;
        ++index;
    }
    return true;
}

// ------------------------------------------------------------ tree upkeep

void CYol_CLItem::InsertInto(CYol_CLItem* newParent, int index) {
    // The item must already be detached; Reposition detaches it first. Index -1 takes the sorted
    // place. Any other index counts all children, hidden ones too, and an index past the end
    // appends. ChildLinked runs only once the links and counts are complete.
    parent = newParent;
    CYol_CLItem* before = newParent->firstChild;
    CYol_CLItem* previous = nullptr;
    if (index == -1) {
        before = newParent->SortedPlace(*this, previous);
    } else {
        for (int i = 0; before != nullptr && i < index; ++i)
            before = before->next;
        previous = before != nullptr ? before->prev : newParent->lastChild;
    }
    next = before;
    prev = previous;
    if (prev != nullptr)
        prev->next = this;
    else
        newParent->firstChild = this;
    if (before != nullptr)
        before->prev = this;
    else
        newParent->lastChild = this;
    ++newParent->childCount;
    newParent->visibleChildren += visible ? 1 : 0;
    newParent->ChildLinked(*this);
}

CYol_CLItem* CYol_CLItem::SortedPlace(const CYol_CLItem& child, CYol_CLItem*& previous) {
    CYol_CLItem* before = firstChild;
    // Equal keys go after the existing equal items, so ties keep their order of insertion.
    while (before != nullptr && child.Compare(*before) >= 0)
        before = before->next;
    previous = before != nullptr ? before->prev : lastChild;
    return before;
}

void CYol_CLItem::Detach() {
    if (parent == nullptr)
        return;
    // The hook runs while the child is still linked and counted.
    parent->ChildUnlinking(*this);
    --parent->childCount;
    parent->visibleChildren -= visible ? 1 : 0;
    if (prev != nullptr)
        prev->next = next;
    else
        parent->firstChild = next;
    if (next != nullptr)
        next->prev = prev;
    else
        parent->lastChild = prev;
    parent = prev = next = nullptr;
}

void CYol_CLItem::Reposition() {
    CYol_CLItem* oldParent = parent;
    if (oldParent == nullptr)
        return;
    // Re-sorts the item among its siblings after its key changed.
    Detach();
    InsertInto(oldParent, -1);
}

void CYol_CLItem::Remove() {
    // Views are told before the item is unlinked: OnItemRemoving needs its sibling links to find a
    // neighbour. The item is deleted at the end, so the caller must not use it afterwards.
    ForEachControl([this](CYol_CLCtrlBase* control) { control->OnItemRemoving(this); });
    Detach();
    delete this;
}

// Follows the last visible child down while items are expanded, and stops at a collapsed item or
// one with no visible children.
CYol_CLItem* CYol_CLItem::LastVisibleDescendant() {
    CYol_CLItem* item = this;
    for (;;) {
        if (!item->expanded)
            return item;
        CYol_CLItem* child = item->lastChild;
        while (child != nullptr && !child->visible)
            child = child->prev;
        if (child == nullptr)
            return item;
        item = child;
    }
}

bool CYol_CLItem::IsWithin(const CYol_CLItem* other) const {
    // Counts the item itself as within itself.
    for (const CYol_CLItem* item = this; item != nullptr; item = item->parent)
        if (item == other)
            return true;
    return false;
}

void CYol_CLItem::Changed(bool relayout) {
    // Each notifier forwards one call to every view that ForEachControl yields.
    ForEachControl([relayout](CYol_CLCtrlBase* control) { control->Invalidate(relayout); });
}
void CYol_CLItem::NotifyStartBlink() {
    ForEachControl([](CYol_CLCtrlBase* control) { control->StartBlinkTimer(); });
}
void CYol_CLItem::NotifyStopBlink() {
    ForEachControl([](CYol_CLCtrlBase* control) { control->StopBlinkTimer(); });
}
void CYol_CLItem::NotifyCollapsing(CYol_CLItem* item) {
    ForEachControl([item](CYol_CLCtrlBase* control) { control->OnItemCollapsing(item); });
}
void CYol_CLItem::NotifyUpdateLayout() {
    ForEachControl([](CYol_CLCtrlBase* control) { control->UpdateLayout(); });
}
void CYol_CLItem::NotifyCameOnline(unsigned int id) {
    ForEachControl([id](CYol_CLCtrlBase* control) { control->PostCommand(id, true); });
}
void CYol_CLItem::NotifyWentOffline(unsigned int id) {
    ForEachControl([id](CYol_CLCtrlBase* control) { control->ReservedC(id); });
}

// ------------------------------------------------------------ contact rows

CLContactTextColor ContactTextColor(const CYol_CLContactRow& row) {
    // Being outside any group wins over the online state.
    if (row.inNoGroup)
        return CLContactTextColor::NoGroup;
    return row.online ? CLContactTextColor::Online : CLContactTextColor::Offline;
}

CYolArray<unsigned int> ContactFirstColumn(const CYol_CLContactRow& row, unsigned int tickCount) {
    CYolArray<unsigned int> images;
    // Event pictures blink in half-second windows: tick 1200 gives 2 (even, hidden), tick 1700
    // gives 3 (shown). Otherwise the typing picture, else the first icon column, else nothing.
    if (row.eventImage != -1) {
        if ((tickCount / 500) % 2 == 1)
            images.Add(static_cast<unsigned int>(row.eventImage));
    } else if (row.typing) {
        images.Add(kTypingImage);
    } else if (row.icons != nullptr && row.icons->Count() > 0) {
        images = (*row.icons)[0];
    }
    return images;
}

// ----------------------------------------------------------- control base

CYol_CLCtrlBase::CYol_CLCtrlBase(CYol_CLItem* viewRoot) : root(viewRoot) { Register(); }

CYol_CLCtrlBase::~CYol_CLCtrlBase() { Unregister(); }

void CYol_CLCtrlBase::Register() {
    // A view with a null root is not registered anywhere.
    if (root != nullptr)
        root->controls.Add(this);
}

void CYol_CLCtrlBase::Unregister() {
    if (root == nullptr)
        return;
    // Removes only the first match, which is the only one Register adds.
    for (int i = 0; i < root->controls.Count(); ++i)
        if (root->controls[i] == this) {
            root->controls.RemoveAt(i);
            return;
        }
}

void CYol_CLCtrlBase::SetRoot(CYol_CLItem* newRoot) {
    // The old selection belongs to the other tree, so all selection state is cleared before
    // re-registering. Invalidate(true) then lays the view out again.
    Unregister();
    selected = nullptr;
    held = false;
    column = 0;
    root = newRoot;
    Register();
    Invalidate(true);
}

void CYol_CLCtrlBase::OnItemRemoving(CYol_CLItem* item) {
    // A selection anywhere inside the removed subtree would dangle, not only
    // one on the item itself.
    if (selected == nullptr || !selected->IsWithin(item))
        return;
    // Prefers the next visible sibling, then the previous one, then the parent.
    CYol_CLItem* replacement = NextVisible(item);
    if (replacement == nullptr)
        replacement = PrevVisible(item);
    // The view's root is no row: with nothing left to show, nothing is
    // chosen (Enter on the root would close the whole list).
    if (replacement == nullptr && item->parent != root)
        replacement = item->parent;
    selected = replacement;
}

void CYol_CLCtrlBase::OnItemCollapsing(CYol_CLItem* item) {
    // Collapsing moves the selection to the row above in the remembered column.
    if (selected == item)
        selected = item->StepVisible(root, column);
}

void CYol_CLCtrlBase::UpdateLayout() {
    // Remembers the selected item's column after a relayout, so up and down moves stay in that
    // column.
    if (selected != nullptr)
        column = selected->GetColumn();
}

}  // namespace CL
