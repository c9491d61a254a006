#include "CYolWMUI_Menu.h"

#include "Shell/Shell.h"
#include "Shell/ShellScreen.h"

#include <algorithm>

namespace UI {

using Data = CYolWMUI_Menu::CYolWMUI_MenuData;

namespace {

// A unit that only continues the character before it: the second half of a
// surrogate pair, a combining mark, a variation selector, a joiner. A text
// is never cut in front of one, so no glyph is split.
bool ContinuesGlyph(char16_t unit)
{
    return (unit >= 0xDC00 && unit <= 0xDFFF) || (unit >= 0x0300 && unit <= 0x036F) ||
           (unit >= 0x1AB0 && unit <= 0x1AFF) || (unit >= 0x20D0 && unit <= 0x20FF) ||
           (unit >= 0xFE00 && unit <= 0xFE0F) || (unit >= 0xFE20 && unit <= 0xFE2F) || unit == 0x200D;
}

} // namespace

CYolString Data::Ellipsize(const CYolString& text, int width, bool isTitle, const TMeasure& measure)
{
    if (measure(text, isTitle) <= width)
        return text;
    const std::u16string units = text.ToU16();
    static constexpr char16_t kEllipsis = u'\u2026';
    // The longest head, cut between glyphs, that fits with the ellipsis.
    std::size_t low = 0, high = units.size();
    auto cutAt = [&units](std::size_t n) {
        while (n > 0 && n < units.size() && ContinuesGlyph(units[n]))
            --n;
        return n;
    };
    auto shown = [&units](std::size_t n) { return CYolString((units.substr(0, n) + kEllipsis).c_str()); };
    while (low < high) {
        const std::size_t mid = cutAt((low + high + 1) / 2);
        if (mid > low && measure(shown(mid), isTitle) <= width)
            low = mid;
        else if (mid > low)
            high = mid - 1;
        else
            high = low;
    }
    low = cutAt(low);
    // Spaces before the ellipsis only push it away from the text.
    while (low > 0 && units[low - 1] == u' ')
        --low;
    return shown(low);
}

void Data::Build(const CYolMenuInfo& menu, const RECT& area, const POINT& anchor, TAlign align, bool wideItems,
                 const TMeasure& measure)
{
    bounds = area;
    gapX = Platform::ScaleX(1);
    gapY = Platform::ScaleY(1);
    AddEntries(menu, measure);
    const CYolString heading = menu.title.GetLocalized();
    title = TItem();
    if (!heading.IsEmpty()) {
        title.style = ETitle;
        title.caption = heading;
        title.x = Platform::ScaleX(11);
        title.y = Platform::ScaleY(2);
        title.width = measure(heading, true) + 2 * Platform::ScaleX(10);
    }
    LayOut(wideItems);
    // A menu that cannot read whole within its window's bounds may take the
    // screen above the menu bar, the notification area included, while it
    // shows: a cut entry cannot be chosen with any confidence.
    RECT screen = Platform::GetWorkArea();
    screen.top = 0;
    const bool cut = std::any_of(items.begin(), items.end(), [this](const TItem& item) {
        return !item.caption.IsEmpty() && item.width > itemSize.cx;
    });
    if (cut && (screen.top < bounds.top || screen.bottom > bounds.bottom || screen.left < bounds.left ||
                screen.right > bounds.right)) {
        bounds = RECT{std::min(bounds.left, screen.left), std::min(bounds.top, screen.top),
                      std::max(bounds.right, screen.right), std::max(bounds.bottom, screen.bottom)};
        LayOut(wideItems);
    }
    FitTexts(measure);
    Place(anchor, align);
}

void Data::AddEntries(const CYolMenuInfo& menu, const TMeasure& measure)
{
    items.Clear();
    items.SetGrowStep(10);
    noImages = true;
    for (const CYolMenuItemInfo& entry : menu) {
        if (entry.kind == CYolMenuItemInfo::Separator) {
            // A separator is the line under the entry before it.
            if (items.Count() > 0)
                items[items.Count() - 1].style |= ELineBelow;
            continue;
        }
        TItem item;
        item.style = entry.kind == CYolMenuItemInfo::Inactive  ? EInactive
                     : entry.kind == CYolMenuItemInfo::SubMenu ? ESubMenu
                                                               : ENormal;
        if (entry.marked)
            item.style |= EMarked;
        item.caption = entry.caption.GetLocalized();
        item.images = entry.images;
        item.subMenu = entry.subMenu;
        item.callback = entry.callback;
        item.commandId = entry.commandId;
        item.context = entry.context;
        item.menuContext = menu.context;
        if (item.images.Count() > 0)
            noImages = false;
        items.Add(std::move(item));
    }
    for (TItem& item : items) {
        const int text = item.caption.IsEmpty() ? 0 : measure(item.caption, false);
        item.width = Decoration(item) + text;
        if (text == 0 && !(item.style & ESubMenu))
            item.width = noImages ? 0 : Platform::ScaleX(16);
    }
}

int Data::Decoration(const TItem& item) const
{
    int width = 2 * TextPadding();
    if (!noImages)
        width += ImageSpace();
    if (item.style & ESubMenu)
        width += ArrowSpace();
    return width;
}

int Data::TextPadding()
{
    return Platform::ScaleX(3);
}

int Data::ImageSpace()
{
    return Platform::ScaleX(19);
}

int Data::ArrowSpace()
{
    return Platform::ScaleX(18);
}

int Data::Widest(int cellHeight) const
{
    // Side by side, the columns share the width of the bounds: columns
    // running past the edge would show their entries cut there. Only when
    // even square cells cannot share it do the columns keep a column's
    // width and scroll.
    const int room = static_cast<int>(bounds.right - bounds.left) - gapX;
    const int shared = room / std::max(1, columns) - gapX;
    return std::max(1, shared >= cellHeight ? shared : room - gapX);
}

void Data::FitTexts(const TMeasure& measure)
{
    for (TItem& item : items) {
        if (item.caption.IsEmpty() || item.width <= itemSize.cx)
            continue;
        item.caption = Ellipsize(item.caption, itemSize.cx - Decoration(item), false, measure);
        item.width = itemSize.cx;
    }
    if (!HasTitle())
        return;
    const int room = menuSize.cx - title.x - Platform::ScaleX(10);
    if (title.width - 2 * Platform::ScaleX(10) > room) {
        title.caption = Ellipsize(title.caption, room, true, measure);
        title.width = room + 2 * Platform::ScaleX(10);
    }
}

void Data::LayOut(bool wideItems)
{
    const int n = items.Count();
    const int narrow = std::max(1, Platform::ScaleY(16));
    int h = wideItems ? std::max(1, Platform::ScaleY(25)) : narrow;
    int widest = 0;
    for (const TItem& item : items)
        widest = std::max(widest, item.width);
    const int band = HasTitle() ? Platform::ScaleY(16) + 2 * gapY : 0;
    const int height = static_cast<int>(bounds.bottom - bounds.top) - 2 * gapY - band;

    // Bounds lower than one row still get one row: the menu then runs past
    // them rather than dividing by nothing.
    auto columnsFor = [n, height, this](int rowHeight) {
        const int fit = std::max(1, height / (rowHeight + gapY));
        return n > 0 ? (n - 1) / fit + 1 : 1;
    };
    columns = columnsFor(h);
    // Tall entries are there for the finger's comfort, whole texts for
    // reading: when the columns of tall rows cannot stand side by side with
    // every text whole, the rows give up height, down to the stylus's, for
    // fewer columns.
    const int wholeColumns =
        std::max(1, (static_cast<int>(bounds.right - bounds.left) - gapX) / (std::max(widest, h) + gapX));
    if (columns > wholeColumns && h > narrow) {
        const int rowsNeeded = (n - 1) / wholeColumns + 1;
        h = std::clamp(height / rowsNeeded - gapY, narrow, h);
        columns = columnsFor(h);
    }
    rows = n > 0 ? (n - 1) / columns + 1 : 0;

    int w = std::max(widest, h);
    // The title starts title.x in and keeps its margin on the right too.
    const int titleNeeds = title.x + title.width - Platform::ScaleX(10) - gapX;
    if (HasTitle() && columns * (w + gapX) - gapX < titleNeeds)
        w = (titleNeeds + gapX + columns - 1) / columns - gapX;
    w = std::min(w, Widest(h));
    for (int m = 0; m < n; ++m) {
        items[m].x = gapX + (m / rows) * (w + gapX);
        items[m].y = gapY + (m % rows) * (h + gapY) + band;
    }
    itemSize = SIZE{w, h};
    menuSize = SIZE{gapX + columns * (w + gapX), gapY + rows * (h + gapY) + band};
}

void Data::Place(const POINT& anchor, TAlign align)
{
    const int width = menuSize.cx;
    const int height = menuSize.cy;
    struct Offset {
        int x2;  // half-widths to move left
        int y2;  // half-heights to move up
    };
    static constexpr Offset kOffsets[] = {{0, 0}, {1, 0}, {2, 0}, {0, 2}, {1, 2}, {2, 2}, {0, 1}, {2, 1}};
    const Offset offset = kOffsets[align >= ETopLeft && align <= ERightMiddle ? align : ETopLeft];
    int x = anchor.x - offset.x2 * width / 2;
    int y = anchor.y - offset.y2 * height / 2;
    if (x + width > bounds.right)
        x = std::max<int>(bounds.left, bounds.right - width);
    else if (x < bounds.left)
        x = bounds.left;
    if (y + height > bounds.bottom)
        y = std::max<int>(bounds.top, bounds.bottom - height);
    else if (y < bounds.top)
        y = bounds.top;
    const RECT placed{x, y, x + width, y + height};
    if (!IntersectRect(&windowRect, &placed, &bounds))
        windowRect = placed;
}

void Data::PlaceBeside(const RECT& parent, int top)
{
    const int width = menuSize.cx;
    const int height = menuSize.cy;
    int x;
    if (parent.right + width <= bounds.right)
        x = parent.right;
    else if (parent.left - width >= bounds.left)
        x = parent.left - width;
    else
        x = bounds.right - parent.right >= parent.left - bounds.left ? bounds.right - width : bounds.left;
    // Columns wider than the bounds scroll inside the window: they start
    // at the left edge.
    x = std::max<int>(bounds.left, std::min<int>(x, bounds.right - width));
    const int y = std::max<int>(bounds.top, std::min<int>(top, bounds.bottom - height));
    const RECT placed{x, y, x + width, y + height};
    if (!IntersectRect(&windowRect, &placed, &bounds))
        windowRect = placed;
}

int Data::FirstUsable() const
{
    for (int i = 0; i < items.Count(); ++i)
        if (!(items[i].style & EInactive))
            return i;
    return -1;
}

} // namespace UI
