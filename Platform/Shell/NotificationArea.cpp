// The notification area: how the strip lays out, draws and is hit.

#include "NotificationArea.h"

#include "Drawing/Gdi.h"
#include "ShellImpl.h"
#include "ShellNotification.h"
#include "ShellScreen.h"
#include "Tray.h"
#include "WindowSystem/WindowGeometry.h"

#include <algorithm>

using namespace Platform;

namespace {

// The strip's look, in logical pixels and colours: as high as the menu bar
// is less a few pixels, since every screen gives it up.
constexpr int kAreaHeight = 20;
constexpr int kIconSide = 16;
constexpr int kMarkWidth = 100;
constexpr int kMarkInset = 2;
constexpr int kTitleFont = 10;
// A notification that waits calls for attention; the one whose bubble shows
// looks pressed, as a soft key held down does.
constexpr COLORREF kWaitingMark = RGB(246, 190, 60);
constexpr COLORREF kWaitingText = RGB(0, 0, 0);
constexpr COLORREF kShownMark = RGB(70, 96, 140);
constexpr COLORREF kShownText = RGB(255, 255, 255);
constexpr COLORREF kMarkFrame = RGB(20, 28, 44);

// What the strip shows at one moment, with the pictures to draw.
struct Snapshot {
    std::vector<ShellNotification> notifications;
    std::vector<TrayIcon> icons;
    std::vector<TrayItem> items;
    std::vector<HICON> pictures;  // one per item, owned by the lists above
};

// Icons from the right end (at most half the strip), then the marks from
// the left end in the room that is left, each as wide as kMarkWidth or an
// equal share of the room, down to an icon's square; what does not fit is
// left out.
void Layout(Snapshot& s)
{
    const RECT area = GetTrayArea();
    const int side = area.bottom - area.top;
    const int fitIcons =
        std::min<int>(static_cast<int>(s.icons.size()), (area.right - area.left) / 2 / std::max(side, 1));
    int x = area.right - fitIcons * side;
    const int iconsLeft = x;
    std::vector<TrayItem> icons;
    std::vector<HICON> iconPictures;
    for (int i = 0; i < fitIcons; ++i, x += side) {
        const TrayIcon& icon = s.icons[static_cast<size_t>(i)];
        TrayItem item;
        item.place = RECT{x, area.top, x + side, area.bottom};
        item.hwnd = icon.hwnd;
        item.id = icon.id;
        item.callbackMessage = icon.callbackMessage;
        item.text = icon.tip;
        icons.push_back(item);
        iconPictures.push_back(icon.picture.get());
    }

    const int room = iconsLeft - area.left;
    const int count = static_cast<int>(s.notifications.size());
    if (count > 0 && room >= side) {
        const int width = std::max(side, std::min(ScaleX(kMarkWidth), room / count));
        const int fit = std::min(count, room / width);
        for (int i = 0; i < fit; ++i) {
            const ShellNotification& n = s.notifications[static_cast<size_t>(i)];
            TrayItem item;
            item.notification = true;
            item.place = RECT{area.left + i * width, area.top, area.left + (i + 1) * width, area.bottom};
            item.hwnd = n.sink;
            item.id = n.id;
            item.clsid = n.clsid;
            item.serial = n.serial;
            item.text = n.title;
            item.bubble = n.bubble;
            s.items.push_back(item);
            s.pictures.push_back(n.picture.get());
        }
    }
    s.items.insert(s.items.end(), icons.begin(), icons.end());
    s.pictures.insert(s.pictures.end(), iconPictures.begin(), iconPictures.end());
}

Snapshot Take()
{
    Snapshot s;
    s.notifications = GetShellNotifications();
    s.icons = GetTrayIcons();
    Layout(s);
    return s;
}

void Fill(HDC dc, const RECT& r, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

// The item's picture, centred on the left of its place.
void DrawPicture(HDC dc, const RECT& place, HICON picture)
{
    const int width = place.right - place.left;
    const int height = place.bottom - place.top;
    const int side = std::min(ScaleY(kIconSide), height);
    const int top = place.top + (height - side) / 2;
    const int left = place.left + std::min(width - side, (height - side) / 2);
    if (picture)
        DrawIconEx(dc, left, top, picture, side, side, 0, nullptr, DI_NORMAL);
}

void DrawMark(HDC dc, const TrayItem& item, HICON picture, HFONT font)
{
    RECT box = item.place;
    InflateRect(&box, -ScaleX(kMarkInset) / 2, -ScaleY(kMarkInset));
    Fill(dc, box, item.bubble ? kShownMark : kWaitingMark);
    HBRUSH frame = CreateSolidBrush(kMarkFrame);
    FrameRect(dc, &box, frame);
    DeleteObject(frame);
    DrawPicture(dc, box, picture);
    RECT text = box;
    text.left += (box.bottom - box.top) + ScaleX(kMarkInset);
    text.right -= ScaleX(kMarkInset);
    if (text.right <= text.left)
        return;
    HGDIOBJ old = SelectObject(dc, font);
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, item.bubble ? kShownText : kWaitingText);
    DrawText(dc, item.text.c_str(), static_cast<int>(item.text.size()), &text,
             DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    SetBkMode(dc, oldMode);
    SelectObject(dc, old);
}

} // namespace

namespace Platform {

RECT GetTrayArea()
{
    return RECT{0, 0, GetScreen().width, ScaleY(kAreaHeight)};
}

std::vector<TrayItem> GetTrayItems()
{
    return Take().items;
}

bool TrayItemAt(POINT screen, TrayItem* found)
{
    for (const TrayItem& item : GetTrayItems()) {
        if (PtInRect(&item.place, screen)) {
            *found = item;
            return true;
        }
    }
    return false;
}

void DrawTrayArea(HDC dc)
{
    const RECT area = GetTrayArea();
    Fill(dc, area, kShellBand);
    Fill(dc, RECT{area.left, area.bottom - 1, area.right, area.bottom}, kShellEdge);
    const Snapshot s = Take();
    LOGFONTW lf;
    lf.lfHeight = -ScaleY(kTitleFont);
    lf.lfWeight = FW_BOLD;
    std::u16string(u"Tahoma").copy(lf.lfFaceName, LF_FACESIZE - 1);
    HFONT font = CreateFontIndirect(&lf);
    for (size_t i = 0; i < s.items.size(); ++i) {
        if (s.items[i].notification)
            DrawMark(dc, s.items[i], s.pictures[i], font);
        else
            DrawPicture(dc, s.items[i].place, s.pictures[i]);
    }
    DeleteObject(font);
}

} // namespace Platform
