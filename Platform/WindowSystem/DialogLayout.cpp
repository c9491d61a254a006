// The layout of dialogs made from templates. Templates are drawn for one
// language and one screen; a label whose text needs more lines than its
// control has (a longer translation, a larger font) would lose the lines
// below its first, and a template wider than a smaller screen would lose its
// right edge. So whenever a text, the dialog's size or a control's place
// changes, the window system narrows a template wider than its page to the
// page's width, asks each of the template's controls what its text needs at
// its width (WM_GETTEXTHEIGHT), gives every label the lines it needs and
// moves what lies below it down by as much. A dialog whose controls then
// reach below its client area (a landscape screen, a long translation) gets
// a vertical scroll bar: the bar, a drag of the pen on the page and the
// keyboard focus move it, and the control that takes the keys is always
// brought wholly into view.
//
// The template's controls are laid out, with what the dialog made among them
// while it set itself up; windows it makes later stay where it puts them,
// and a dialog whose template holds no control lays itself out. A control
// the dialog's code moves keeps that place as its own from then on.

#include "DialogImpl.h"

#include "Controls/ControlScrollBar.h"
#include "MessageQueueImpl.h"
#include "Shell/ShellScreen.h"
#include "WindowFocus.h"
#include "WindowGeometry.h"
#include "WindowPaint.h"

#include <algorithm>
#include <cstdlib>

using namespace Platform;

namespace {

// A dialog is laid out on the thread that owns it; a move made from another
// thread waits for the next change seen there.
bool OnOwnThread(HWND hwnd)
{
    const std::shared_ptr<ThreadQueue> queue = ThreadQueue::Of(hwnd);
    return queue && queue.get() == ThreadQueue::CurrentIfAny();
}

RECT PlaceOf(HWND hwnd)
{
    WindowLock lock;
    Window* w = WindowManager::Get().Live(hwnd);
    return w ? w->rect : RECT{};
}

std::uint32_t StyleOf(HWND hwnd)
{
    return static_cast<std::uint32_t>(GetWindowLong(hwnd, GWL_STYLE));
}

std::u16string TextOf(HWND hwnd)
{
    WindowLock lock;
    Window* w = WindowManager::Get().Live(hwnd);
    return w ? w->text : std::u16string();
}

int ClientHeight(HWND hwnd)
{
    RECT client{};
    GetClientRect(hwnd, &client);
    return client.bottom;
}

// What the item's text needs at `width`, asked again only when its text,
// the width or its font changed.
int Need(LaidItem& item, int width)
{
    const std::u16string text = TextOf(item.hwnd);
    const auto font = reinterpret_cast<HGDIOBJ>(SendMessage(item.hwnd, WM_GETFONT, 0, 0));
    if (text != item.measuredText || width != item.measuredWidth || font != item.measuredFont) {
        item.need = text.empty() || width <= 0
                        ? 0
                        : static_cast<int>(SendMessage(item.hwnd, WM_GETTEXTHEIGHT, static_cast<WPARAM>(width), 0));
        item.measuredText = text;
        item.measuredWidth = width;
        item.measuredFont = font;
    }
    return item.need;
}

bool Shown(const LaidItem& item)
{
    return (StyleOf(item.hwnd) & WS_VISIBLE) != 0;
}

// How far a point of the template at height y moves down: the sum of what
// the labels above it grew by, each counted from where its own top went.
class Shifts {
public:
    int At(int y) const
    {
        int shift = 0;
        for (const auto& [from, by] : steps)
            if (from <= y)
                shift = std::max(shift, by);
        return shift;
    }
    // A label from `top` to `bottom` that grew by `grow`.
    void Grow(int top, int bottom, int grow) { steps.emplace_back(bottom, At(top) + grow); }

private:
    std::vector<std::pair<int, int>> steps;
};

// Lays out unless the dialog is laying out already; false then.
class Busy {
public:
    explicit Busy(DialogLayoutState& layout) : layout(layout), entered(!layout.busy) { layout.busy = true; }
    ~Busy()
    {
        if (entered)
            layout.busy = false;
    }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;
    bool Entered() const { return entered; }

private:
    DialogLayoutState& layout;
    bool entered;
};

// Where every control goes in a client area `width` wide, in content
// coordinates, and how tall the content is.
struct Plan {
    std::vector<RECT> rects;
    int content = 0;
    Across across;
};

Plan PlanFor(DialogLayoutState& layout, int width)
{
    const size_t count = layout.items.size();
    Plan plan;
    plan.rects.resize(count);
    // A template whose controls reach past the page's right edge (a
    // smaller screen, a scroll bar beside them) is narrowed to the page,
    // keeping on the right the margin it has on the left.
    int left = -1;
    int right = 0;
    for (const LaidItem& item : layout.items)
        if (Shown(item)) {
            left = left < 0 ? item.left : std::min(left, item.left);
            right = std::max(right, item.right);
        }
    if (width > 0 && right > width)
        plan.across = Across{width, right + std::max(left, 0)};

    std::vector<size_t> order(count);
    for (size_t i = 0; i < count; ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return layout.items[a].top < layout.items[b].top; });
    Shifts shifts;
    std::vector<int> grow(count, 0);
    for (size_t i : order) {
        LaidItem& item = layout.items[i];
        plan.rects[i].left = plan.across.To(item.left);
        plan.rects[i].right = plan.across.To(item.right);
        if (!Shown(item))
            continue;
        grow[i] = std::max(0, Need(item, plan.rects[i].right - plan.rects[i].left) - item.height);
        if (grow[i] > 0)
            shifts.Grow(item.top, item.top + item.height, grow[i]);
    }
    for (size_t i = 0; i < count; ++i) {
        const LaidItem& item = layout.items[i];
        plan.rects[i].top = item.top + shifts.At(item.top);
        plan.rects[i].bottom = plan.rects[i].top + item.height + grow[i];
        if (Shown(item))
            plan.content = std::max(plan.content, static_cast<int>(plan.rects[i].bottom));
    }
    return plan;
}

LaidItem* ItemOf(DialogLayoutState& layout, HWND hwnd)
{
    for (LaidItem& item : layout.items)
        if (item.hwnd == hwnd)
            return &item;
    return nullptr;
}

void ScrollTo(HWND dialog, DialogLayoutState& layout, int pos)
{
    const int most = std::max(0, layout.content - ClientHeight(dialog));
    pos = std::clamp(pos, 0, most);
    if (pos == layout.pos)
        return;
    layout.pos = pos;
    LayOutDialog(dialog);
}

bool Focusable(const LaidItem& item)
{
    const std::uint32_t style = StyleOf(item.hwnd);
    return (style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

// Whether the control shows as much of itself as the page can: whole, or,
// when it is taller than the page (a long list in landscape), across the
// page, give or take the margin the page keeps around its controls.
bool ShowsInView(HWND dialog, const DialogLayoutState& layout, const LaidItem& item)
{
    const int height = ClientHeight(dialog);
    const RECT& at = item.placed;
    if (at.bottom - at.top <= height)
        return at.top >= 0 && at.bottom <= height;
    return at.top <= layout.margin && at.bottom >= height - layout.margin;
}

// The control of the page that has the keys, or waits for them while its
// window is hidden; null when neither lies in it.
HWND KeysChild(HWND dialog)
{
    HWND keys = GetFocus();
    if (keys != dialog && !IsChild(dialog, keys)) {
        WindowLock lock;
        const WindowManager& m = WindowManager::Get();
        const Window* w = m.Live(dialog);
        while (w && (w->style & WS_CHILD))
            w = m.Live(w->parent);
        keys = w ? w->pendingFocus : nullptr;
    }
    for (HWND h = keys; h && (StyleOf(h) & WS_CHILD); h = GetParent(h))
        if (GetParent(h) == dialog)
            return h;
    return nullptr;
}

// Scrolls, unless it shows already, so that `child` shows whole, with the
// labels of its row and the label just above it; the first control of the
// page shows the page's top with it, the last one its bottom. A control
// taller than the page is brought in from the side it lies on until it
// covers the page.
void BringIntoView(HWND dialog, DialogLayoutState& layout, HWND child)
{
    LaidItem* item = ItemOf(layout, child);
    if (!item || ShowsInView(dialog, layout, *item))
        return;
    const RECT own{item->placed.left, item->placed.top + layout.pos, item->placed.right,
                   item->placed.bottom + layout.pos};
    int top = own.top;
    int bottom = own.bottom;
    for (LaidItem& other : layout.items) {
        if (&other == item || !Shown(other) || other.need == 0)
            continue;
        const int otherTop = other.placed.top + layout.pos;
        const int otherBottom = other.placed.bottom + layout.pos;
        const bool beside = otherTop < own.bottom && otherBottom > own.top;
        const bool above = otherBottom <= own.top && own.top - otherBottom <= layout.line / 2 &&
                           other.placed.left < own.right && other.placed.right > own.left;
        if (beside || above) {
            top = std::min(top, otherTop);
            bottom = std::max(bottom, otherBottom);
        }
    }
    // The page's first and last control in tab order.
    const LaidItem* first = nullptr;
    const LaidItem* last = nullptr;
    for (HWND h = GetWindow(dialog, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
        if (const LaidItem* laid = ItemOf(layout, h); laid && Focusable(*laid)) {
            first = first ? first : laid;
            last = laid;
        }
    if (item == first)
        top = 0;
    if (item == last)
        bottom = layout.content;
    top = std::max(0, top - layout.margin / 2);
    bottom = std::min(layout.content, bottom + layout.margin / 2);
    const int height = ClientHeight(dialog);
    if (bottom - top > height) {
        top = own.top;
        bottom = own.bottom;
    }
    int pos = layout.pos;
    if (own.bottom - own.top > height)
        pos = std::clamp(pos, own.top - layout.margin, own.bottom - height + layout.margin);
    else if (top < pos)
        pos = top;
    else if (bottom > pos + height)
        pos = bottom - height;
    ScrollTo(dialog, layout, pos);
}

void BringFocusIntoView(HWND dialog, DialogLayoutState& layout)
{
    for (HWND h = GetFocus(); h && (StyleOf(h) & WS_CHILD); h = GetParent(h))
        if (GetParent(h) == dialog) {
            BringIntoView(dialog, layout, h);
            return;
        }
}

} // namespace

namespace Platform {

void AddLaidItem(DialogData& d, HWND control)
{
    LaidItem item;
    item.hwnd = control;
    item.placed = PlaceOf(control);
    item.left = item.placed.left;
    item.right = item.placed.right;
    item.top = item.placed.top;
    item.height = item.placed.bottom - item.placed.top;
    d.layout.items.push_back(item);
}

void StartLayout(HWND dialog)
{
    std::shared_ptr<DialogData> d = FindDialog(dialog);
    if (!d)
        return;
    DialogLayoutState& layout = d->layout;
    // What the dialog made while it set itself up (a grid where the
    // template holds a placeholder) belongs to the page as the template's
    // controls do.
    if (!layout.items.empty())
        for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            if (!ItemOf(layout, child))
                AddLaidItem(*d, child);
    layout.active = true;
    layout.ownBar = (StyleOf(dialog) & WS_VSCROLL) != 0;
    layout.margin = DialogUnitsToPixels(4, d->baseUnits.cy, 8);
    layout.line = d->baseUnits.cy;
    LayOutDialog(dialog);
    // A page opens at its top: the control chosen for the keys that lies
    // out of view hands them to one in view, and only with none in view is
    // it brought in.
    if (const HWND keys = KeysChild(dialog)) {
        const HWND shown = KeysOnOpening(dialog, keys);
        if (shown != keys)
            SetFocus(shown);
        else if (layout.scrolls)
            BringIntoView(dialog, layout, keys);
    }
}

HWND KeysOnOpening(HWND dialog, HWND proposed)
{
    std::shared_ptr<DialogData> d = FindDialog(dialog);
    if (!d || !d->layout.scrolls || !OnOwnThread(dialog))
        return proposed;
    DialogLayoutState& layout = d->layout;
    const LaidItem* item = ItemOf(layout, proposed);
    if (!item || ShowsInView(dialog, layout, *item))
        return proposed;
    for (HWND h = GetWindow(dialog, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
        if (const LaidItem* laid = ItemOf(layout, h); laid && Focusable(*laid) && ShowsInView(dialog, layout, *laid))
            return h;
    return proposed;
}

void LayOutDialog(HWND dialog)
{
    std::shared_ptr<DialogData> d = FindDialog(dialog);
    if (!d || !d->layout.active || !OnOwnThread(dialog))
        return;
    DialogLayoutState& layout = d->layout;
    Busy busy(layout);
    if (!busy.Entered())
        return;
    std::erase_if(layout.items, [](const LaidItem& item) { return !IsWindow(item.hwnd); });

    // A control the dialog's code moved or sized keeps that as its own.
    for (LaidItem& item : layout.items) {
        const RECT now = PlaceOf(item.hwnd);
        if (now.left != item.placed.left || now.right != item.placed.right) {
            item.left = layout.across.Back(now.left);
            item.right = layout.across.Back(now.right);
        }
        if (now.top != item.placed.top)
            item.top = now.top + layout.pos;
        if (now.bottom - now.top != item.placed.bottom - item.placed.top)
            item.height = now.bottom - now.top;
        item.placed = now;
    }

    // The page's width as it is without the bar of its own; with the bar,
    // what is left beside it.
    RECT client{};
    GetClientRect(dialog, &client);
    const int height = client.bottom;
    const int bar = GetSystemMetrics(SM_CXVSCROLL);
    const int full = client.right + (layout.scrolls && IsScrollBarShown(dialog) ? bar : 0);
    Plan plan = PlanFor(layout, full);
    // Scrolled to its end, a page keeps a margin below its last control.
    const bool scrolls = !layout.ownBar && height > 0 && plan.content > height;
    if (scrolls) {
        plan = PlanFor(layout, full - bar);
        plan.content += layout.margin;
    }
    layout.across = plan.across;
    layout.content = plan.content;
    if (scrolls) {
        if (!(StyleOf(dialog) & WS_VSCROLL))
            SetWindowLong(dialog, GWL_STYLE, static_cast<LONG_PTR>(StyleOf(dialog) | WS_VSCROLL));
        layout.scrolls = true;
        layout.pos = std::clamp(layout.pos, 0, plan.content - height);
        SCROLLINFO si;
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        si.nMax = plan.content - 1;
        si.nPage = static_cast<UINT>(height);
        si.nPos = layout.pos;
        SetScrollInfo(dialog, SB_VERT, &si, true);
    } else {
        layout.pos = 0;
        if (layout.scrolls) {
            layout.scrolls = false;
            SCROLLINFO si;
            si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
            SetScrollInfo(dialog, SB_VERT, &si, true);
        }
    }

    bool moved = false;
    for (size_t i = 0; i < layout.items.size(); ++i) {
        LaidItem& item = layout.items[i];
        RECT target = plan.rects[i];
        OffsetRect(&target, 0, -layout.pos);
        if (target.left == item.placed.left && target.top == item.placed.top && target.right == item.placed.right &&
            target.bottom == item.placed.bottom)
            continue;
        SetWindowPos(item.hwnd, nullptr, target.left, target.top, target.right - target.left,
                     target.bottom - target.top, SWP_NOZORDER | SWP_NOACTIVATE);
        item.placed = PlaceOf(item.hwnd);
        moved = true;
    }
    if (moved)
        InvalidateRect(dialog, nullptr, true);
}

void TextChanged(HWND hwnd)
{
    if (!(StyleOf(hwnd) & WS_CHILD))
        return;
    const HWND dialog = GetParent(hwnd);
    std::shared_ptr<DialogData> d = FindDialog(dialog);
    if (d && OnOwnThread(dialog) && d->layout.active && !d->layout.busy && ItemOf(d->layout, hwnd))
        LayOutDialog(dialog);
}

void PlaceChanged(HWND hwnd, UINT flags)
{
    const bool changed = !(flags & SWP_NOMOVE) || !(flags & SWP_NOSIZE) ||
                         (flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW | SWP_FRAMECHANGED));
    if (!changed || !OnOwnThread(hwnd))
        return;
    if (std::shared_ptr<DialogData> d = FindDialog(hwnd); d && d->layout.active && !d->layout.busy &&
                                                         (!(flags & SWP_NOSIZE) || (flags & SWP_FRAMECHANGED))) {
        // A new size (the screen turned, the work area changed): the
        // control with the keys stays in view.
        LayOutDialog(hwnd);
        if (d->layout.scrolls)
            BringFocusIntoView(hwnd, d->layout);
    }
    if (StyleOf(hwnd) & WS_CHILD)
        TextChanged(hwnd);
}

void FocusChanged(HWND hwnd)
{
    if (!OnOwnThread(hwnd))
        return;
    for (HWND child = hwnd; child && (StyleOf(child) & WS_CHILD); child = GetParent(child)) {
        const HWND dialog = GetParent(child);
        std::shared_ptr<DialogData> d = FindDialog(dialog);
        if (d && OnOwnThread(dialog) && d->layout.scrolls && !d->layout.busy)
            BringIntoView(dialog, d->layout, child);
    }
}

bool LayoutMessage(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)
{
    std::shared_ptr<DialogData> d = FindDialog(dialog);
    if (!d)
        return false;
    DialogLayoutState& layout = d->layout;
    switch (msg) {
    case WM_VSCROLL: {
        if (!layout.scrolls || lParam != 0)
            return false;
        const int page = ClientHeight(dialog);
        int pos = layout.pos;
        switch (LOWORD(wParam)) {
        case SB_LINEUP:
            pos -= layout.line;
            break;
        case SB_LINEDOWN:
            pos += layout.line;
            break;
        case SB_PAGEUP:
            pos -= std::max(layout.line, page - layout.line);
            break;
        case SB_PAGEDOWN:
            pos += std::max(layout.line, page - layout.line);
            break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
            pos = static_cast<int>(HIWORD(wParam));
            break;
        case SB_TOP:
            pos = 0;
            break;
        case SB_BOTTOM:
            pos = layout.content;
            break;
        default:
            return true;
        }
        ScrollTo(dialog, layout, pos);
        return true;
    }
    case WM_LBUTTONDOWN:
        layout.penDown = layout.scrolls;
        layout.dragging = false;
        layout.penY = GET_Y_LPARAM(lParam);
        layout.penPos = layout.pos;
        return false;
    case WM_MOUSEMOVE: {
        if (!layout.penDown || !(wParam & MK_LBUTTON))
            return false;
        const int moved = GET_Y_LPARAM(lParam) - layout.penY;
        if (!layout.dragging && std::abs(moved) >= GetSystemMetrics(SM_CYDRAG)) {
            layout.dragging = true;
            SetCapture(dialog);
        }
        if (layout.dragging)
            ScrollTo(dialog, layout, layout.penPos - moved);
        return layout.dragging;
    }
    case WM_LBUTTONUP: {
        const bool dragged = layout.dragging;
        layout.penDown = false;
        layout.dragging = false;
        if (dragged && GetCapture() == dialog)
            ReleaseCapture();
        return dragged;
    }
    case WM_CAPTURECHANGED:
        layout.penDown = false;
        layout.dragging = false;
        return false;
    default:
        return false;
    }
}

} // namespace Platform
