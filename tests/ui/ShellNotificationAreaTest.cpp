// The notification area: the strip along the top of the screen that the
// work area leaves out in both orientations, its marks for the shell's
// notifications and its tray icons, and what a tap there or its key (F5)
// does.

#include "ShellTestSupport.h"
#include "WindowTestSupport.h"

#include "Drawing/Gdi.h"
#include "Shell/NotificationArea.h"
#include "Shell/Shell.h"
#include "Shell/ShellNotification.h"
#include "Shell/Tray.h"
#include "WindowSystem/WindowKeys.h"

#include <array>

using namespace ui_test;

namespace {

constexpr COLORREF kWaitingMarkColour = RGB(246, 190, 60);
constexpr COLORREF kIconRed = RGB(220, 0, 0);

// An opaque icon of one colour.
HICON OneColourIcon(COLORREF colour) {
    HDC screen = GetDC(nullptr);
    HBITMAP picture = CreateCompatibleBitmap(screen, 32, 32);
    HBITMAP mask = CreateCompatibleBitmap(screen, 32, 32);
    ReleaseDC(nullptr, screen);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, picture);
    const RECT all{0, 0, 32, 32};
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    SelectObject(dc, mask);
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    SelectObject(dc, old);
    DeleteDC(dc);
    ICONINFO info;
    info.hbmColor = picture;
    info.hbmMask = mask;
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(picture);
    DeleteObject(mask);
    return icon;
}

// A rectangle's edges, left, top, right, bottom, for comparing and printing.
std::array<int, 4> EdgesOf(const RECT& r) {
    return {r.left, r.top, r.right, r.bottom};
}

POINT CentreOf(const RECT& r) {
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

class NotificationArea : public WindowTest {
protected:
    void TearDown() override {
        for (const auto& n : Platform::GetShellNotifications())
            SHNotificationRemove(&n.clsid, n.id);
        WindowTest::TearDown();
    }

    static std::vector<Platform::TrayItem> Marks() {
        std::vector<Platform::TrayItem> marks;
        for (const Platform::TrayItem& item : Platform::GetTrayItems())
            if (item.notification)
                marks.push_back(item);
        return marks;
    }

    // The title of the notification whose bubble shows, empty when none.
    static std::u16string ShownTitle() {
        if (!Platform::GetNotificationBubble())
            return u"";
        for (const auto& n : Platform::GetShellNotifications())
            if (n.bubble)
                return n.title;
        return u"(bubble without notification)";
    }

    static std::vector<unsigned> CommandsOf(const Recorder& rec) {
        std::vector<unsigned> ids;
        for (const Logged& l : rec.log)
            if (l.msg == WM_COMMAND)
                ids.push_back(LOWORD(l.wParam));
        return ids;
    }
};

// The strip and the work area in portrait and landscape at the default
// density and on a small screen: a window made at CW_USEDEFAULT starts
// under the strip, a full-screen dialog fills the work area (down to the
// bottom edge without a menu bar), and a window there leaves the strip
// drawn.
TEST_F(NotificationArea, TheWorkAreaLeavesTheStripAtTheTopInBothOrientations) {
    const struct {
        int width, height, dpi;
        RECT strip;
        RECT work;
    } screens[] = {
        {480, 640, 192, {0, 0, 480, 40}, {0, 40, 480, 588}},
        {640, 480, 192, {0, 0, 640, 40}, {0, 40, 640, 428}},
        {240, 320, 96, {0, 0, 240, 20}, {0, 20, 240, 294}},
    };
    for (const auto& s : screens) {
        SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
        Platform::SetScreen(s.width, s.height, s.dpi, s.dpi);
        const RECT strip = Platform::GetTrayArea();
        const RECT work = Platform::GetWorkArea();
        EXPECT_EQ(EdgesOf(strip), EdgesOf(s.strip));
        EXPECT_EQ(EdgesOf(work), EdgesOf(s.work));

        Recorder rec;
        rec.handler = PaintsSolid(RGB(255, 255, 255));
        HWND plain = CreateWindowEx(0, kRecordingClass, u"", WS_POPUP | WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                                    CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, &rec);
        RECT r;
        GetWindowRect(plain, &r);
        const RECT belowStrip{0, s.work.top, s.width, s.height};
        EXPECT_EQ(EdgesOf(r), EdgesOf(belowStrip));

        HWND dialog = Make(rec);
        SHINITDLGINFO info;
        info.hDlg = dialog;
        info.dwFlags = SHIDIF_SIZEDLGFULLSCREEN;
        SHInitDialog(&info);
        GetWindowRect(dialog, &r);
        EXPECT_EQ(EdgesOf(r), EdgesOf(s.work));
        info.dwFlags = SHIDIF_FULLSCREENNOMENUBAR;
        SHInitDialog(&info);
        GetWindowRect(dialog, &r);
        EXPECT_EQ(EdgesOf(r), EdgesOf(belowStrip));

        Platform::PumpMessages();
        EXPECT_NE(Platform::GetScreenPixel(s.width / 2, s.strip.bottom - 2), RGB(255, 255, 255)) << "the strip shows";
        EXPECT_EQ(Platform::GetScreenPixel(s.width / 2, s.work.top), RGB(255, 255, 255)) << "the window under it";
        DestroyWindow(plain);
        DestroyWindow(dialog);
    }
}

// A notification whose bubble went by itself waits in the strip as a mark
// with its title; a tap on the mark, or the area's key, shows its bubble
// again, and its soft key answers the sink.
TEST_F(NotificationArea, APutAsideNotificationIsShownAgainFromItsMarkAndAnswered) {
    const struct {
        const char* how;
        std::function<void(const Platform::TrayItem&)> open;
    } ways[] = {
        {"a tap on the mark", [](const Platform::TrayItem& mark) { Platform::InjectTap(CentreOf(mark.place)); }},
        {"the area's key", [](const Platform::TrayItem&) { Platform::InjectKey(VK_F5); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        Recorder rec;
        HWND sink = Make(rec, WS_POPUP);
        SHNOTIFICATIONDATA data = TestNotification(sink, 1, SHNF_SILENT, u"Ann");
        data.csDuration = 7;
        ASSERT_EQ(SHNotificationAdd(&data), SHN_OK);
        EXPECT_EQ(ShownTitle(), u"Ann");
        clock.Advance(7000);
        Platform::PumpMessages();
        ASSERT_EQ(ShownTitle(), u"") << "the bubble went by itself";

        const std::vector<Platform::TrayItem> marks = Marks();
        ASSERT_EQ(marks.size(), 1u);
        EXPECT_EQ(marks[0].text, u"Ann");
        EXPECT_FALSE(marks[0].bubble);
        const RECT strip = Platform::GetTrayArea();
        RECT inside;
        EXPECT_TRUE(IntersectRect(&inside, &marks[0].place, &strip));
        EXPECT_EQ(EdgesOf(inside), EdgesOf(marks[0].place)) << "within the strip";
        EXPECT_EQ(Platform::GetScreenPixel(marks[0].place.left + 6, CentreOf(marks[0].place).y), kWaitingMarkColour);

        way.open(marks[0]);
        Platform::PumpMessages();
        EXPECT_EQ(ShownTitle(), u"Ann");
        ASSERT_EQ(Marks().size(), 1u);
        EXPECT_TRUE(Marks()[0].bubble);
        Platform::InjectKey(VK_F1);
        Platform::PumpMessages();
        EXPECT_EQ(CommandsOf(rec), std::vector<unsigned>{1125});
        SHNotificationRemove(&kTestNotificationClass, 1);
        EXPECT_TRUE(Marks().empty());
        DestroyWindow(sink);
    }
}

// F5 shows the bubbles in turn, then none, then starts again; a tap on the
// mark whose bubble shows puts it back. Without a notification F5 is an
// ordinary key.
TEST_F(NotificationArea, TheAreaKeyShowsTheBubblesInTurnAndATapPutsAShownOneBack) {
    Recorder rec;
    HWND front = Make(rec, WS_POPUP | WS_VISIBLE, RECT{0, 100, 480, 400});
    Platform::InjectKey(VK_F5);
    Platform::PumpMessages();
    ASSERT_NE(rec.Last(WM_KEYDOWN), nullptr);
    EXPECT_EQ(rec.Last(WM_KEYDOWN)->wParam, VK_F5);

    HWND sink = Make(rec, WS_POPUP);
    const SHNOTIFICATIONDATA one = TestNotification(sink, 1, SHNF_SILENT | SHNF_STRAIGHTTOTRAY, u"One");
    const SHNOTIFICATIONDATA two = TestNotification(sink, 2, SHNF_SILENT | SHNF_STRAIGHTTOTRAY, u"Two");
    SHNotificationAdd(&one);
    SHNotificationAdd(&two);
    EXPECT_EQ(ShownTitle(), u"");
    for (const char16_t* expected : {u"One", u"Two", u"", u"One"}) {
        Platform::InjectKey(VK_F5);
        Platform::PumpMessages();
        EXPECT_EQ(ShownTitle(), expected);
    }
    EXPECT_EQ(rec.Count(WM_KEYDOWN, front), 1) << "the shell took every F5 since";

    const std::vector<Platform::TrayItem> marks = Marks();
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_LE(marks[0].place.right, marks[1].place.left) << "left to right in the order they came";
    Platform::InjectTap(CentreOf(marks[0].place));
    Platform::PumpMessages();
    EXPECT_EQ(ShownTitle(), u"");
    Platform::InjectTap(CentreOf(marks[1].place));
    Platform::PumpMessages();
    EXPECT_EQ(ShownTitle(), u"Two");

    // A press that leaves the mark before it is released taps nothing.
    Platform::InjectPenDown(CentreOf(marks[0].place));
    Platform::InjectPenUp(POINT{CentreOf(marks[1].place).x, Platform::GetTrayArea().bottom + 200});
    Platform::PumpMessages();
    EXPECT_EQ(ShownTitle(), u"Two");
}

// The tray icons show from the strip's right end and a tap reaches their
// window as the icon's call-back message; a window over the whole screen
// (the splash) covers the strip and takes the tap itself.
TEST_F(NotificationArea, TrayIconsShowAtTheRightEndUnlessAWindowCoversTheScreen) {
    Recorder rec;
    HWND owner = Make(rec, WS_POPUP);
    NOTIFYICONDATA data;
    data.hWnd = owner;
    data.uID = 5999;
    data.uFlags = NIF_MESSAGE | NIF_ICON;
    data.uCallbackMessage = WM_USER + 7;
    data.hIcon = OneColourIcon(kIconRed);
    ASSERT_TRUE(Shell_NotifyIcon(NIM_ADD, &data));
    DestroyIcon(data.hIcon);
    const std::vector<Platform::TrayItem> items = Platform::GetTrayItems();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_FALSE(items[0].notification);
    EXPECT_EQ(items[0].place.right, 480);
    EXPECT_EQ(items[0].place.top, 0);
    const POINT centre = CentreOf(items[0].place);
    EXPECT_EQ(Platform::GetScreenPixel(centre.x, centre.y), kIconRed);

    Platform::InjectTap(centre);
    Platform::PumpMessages();
    std::vector<LPARAM> taps;
    for (const Logged& l : rec.log)
        if (l.hwnd == owner && l.msg == WM_USER + 7 && l.wParam == 5999)
            taps.push_back(l.lParam);
    EXPECT_EQ(taps, (std::vector<LPARAM>{WM_LBUTTONDOWN, WM_LBUTTONUP}));

    Recorder coverRec;
    coverRec.handler = PaintsSolid(RGB(255, 255, 255));
    HWND cover = Make(coverRec, WS_POPUP | WS_VISIBLE, RECT{0, 0, 480, 640});
    Platform::PumpMessages();
    EXPECT_EQ(Platform::GetScreenPixel(centre.x, centre.y), RGB(255, 255, 255));
    Platform::InjectTap(centre);
    Platform::PumpMessages();
    EXPECT_EQ(coverRec.Count(WM_LBUTTONDOWN, cover), 1);
    EXPECT_EQ(rec.Count(WM_USER + 7, owner), 2) << "nothing more for the icon";
}

} // namespace
