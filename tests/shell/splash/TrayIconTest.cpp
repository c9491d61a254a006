// The tray icon: its picture built from an icon-id list, adding, changing
// and removing it in the notification area as the global status and the
// tray-icon preference change, and the tap that brings the program forward.

#include "CYolWMUI_TrayIcon.h"
#include "GdiTestSupport.h"
#include "NullProtocolsManager.h"
#include "RecordingServicesManager.h"
#include "Shell/Tray.h"
#include "SplashTestSupport.h"
#include "YolGuids.h"

#include <map>
#include <optional>

using namespace splash_test;
using UI::CYolWMUI_TrayIcon;

namespace {

constexpr COLORREF kGreen = RGB(0, 255, 0);
// The all-ones id. In PictureOfAnIconIdList, a list that starts with it gives a fully see-through
// icon, and later in a list it adds nothing over what came before.
constexpr unsigned int kNone = static_cast<unsigned int>(-1);
// Two skin pictures of 16 x 16: all red, and green on the right half only
// (the left half see-through).
constexpr unsigned int kRedSquare = Skins::SKIN_IMG_STNA;
constexpr unsigned int kGreenHalf = Skins::SKIN_IMG_STOCCUPIED;

// What an icon shows on a blue ground at its left and right half.
struct Halves {
    // Pixel at a quarter of the width on the middle row. For a 16 x 16 icon that is (4, 8), inside
    // the left half that kGreenHalf leaves see-through.
    COLORREF left;
    // Pixel at three quarters of the width on the middle row, (12, 8) for 16 x 16, inside
    // kGreenHalf's green half.
    COLORREF right;
    bool operator==(const Halves& other) const { return left == other.left && right == other.right; }
};

// Lets gtest print a failing Halves as two hex colours instead of raw bytes.
void PrintTo(const Halves& h, std::ostream* out) {
    *out << std::hex << "{" << h.left << ", " << h.right << "}";
}

// Draws the icon at its own size on a blue canvas and samples one pixel in each half, so
// see-through parts read back as kBlue. Width and height 0 without DI_DEFAULTSIZE make DrawIconEx
// use the icon's actual size.
Halves Look(HICON icon) {
    SIZE size{0, 0};
    EXPECT_TRUE(Platform::GetIconSize(icon, &size));
    GdiTest::Canvas canvas(size.cx, size.cy, kBlue);
    DrawIconEx(canvas.dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL);
    return Halves{canvas.Pixel(size.cx / 4, size.cy / 2), canvas.Pixel(size.cx * 3 / 4, size.cy / 2)};
}

// Answers a global status and the icon list of each status.
class StatusSource : public YolTest::NullProtocolsManager {
public:
    // Records every account the tray asks about, so a test can check that it asks for the global
    // status (account 0) once per Update.
    int GetStatus(unsigned int account, Status& out) override {
        askedAccounts.push_back(account);
        out = status;
        return 0;
    }
    // Builds the icon list from the map. Using operator[] means a status with no entry inserts and
    // returns an empty list rather than failing.
    int GetStatusInfo(unsigned int, Status s, StatusInfo& out) override {
        out.status = s;
        out.icon = CYolArray<unsigned int>();
        for (unsigned int id : icons[s])
            out.icon.Add(id);
        return 0;
    }

    // The status the tray sees next. Tests change it between Update calls. Online maps to the
    // all-red picture.
    Status status = Protocols::Online;
    std::map<Status, std::vector<unsigned int>> icons{{Protocols::Online, {kRedSquare}},
                                                      {Protocols::Away, {kGreenHalf}},
                                                      {Protocols::Offline, {}}};
    std::vector<unsigned int> askedAccounts;
};

// Each test gets both skin pictures written as PNGs, a StatusSource registered with the services,
// a recorded main window, and a tray object bound to that window.
class TrayIcon : public SkinWindowTest {
protected:
    TrayIcon() {
        PutPng(Skins::GetSkinImageFileName(kRedSquare), PngFixture::Solid(16, 16, 255, 0, 0, 255));
        PngFixture::Image half = PngFixture::Solid(16, 16, 0, 255, 0, 255);
        // Zeroes the alpha byte (every fourth byte of an RGBA row) of the first 8 pixels in each
        // row. Only the right half stays opaque green.
        for (auto& row : half.rows)
            for (std::size_t x = 0; x < 8; ++x)
                row[x * 4 + 3] = 0;
        PutPng(Skins::GetSkinImageFileName(kGreenHalf), half);
        // The static_cast registers the CProtocolsManager base pointer, not the StatusSource
        // pointer, under ProtocolsManagerGuid.
        services.RegisterService(ProtocolsManagerGuid, static_cast<Protocols::CProtocolsManager*>(&manager));
    }

    std::string PutPng(const char16_t* name, const PngFixture::Image& image) {
        return SkinWindowTest::PutPng(CYolString(name).ToUtf8(), image);
    }

    // Builds an icon straight from an id list without going through a status. The caller owns the
    // returned HICON and must DestroyIcon it.
    HICON IconOf(std::initializer_list<unsigned int> ids) {
        CYolArray<unsigned int> list;
        for (unsigned int id : ids)
            list.Add(id);
        return CYolWMUI_TrayIcon::CreateStatusIcon(images, list);
    }

    // The one icon the main window has in the notification area.
    std::optional<Platform::TrayIcon> Shown() const {
        // Keeps only entries whose hwnd is the main window. A second match is reported as a
        // failure but still replaces the first.
        std::optional<Platform::TrayIcon> found;
        for (const Platform::TrayIcon& icon : Platform::GetTrayIcons()) {
            if (icon.hwnd != main)
                continue;
            EXPECT_FALSE(found.has_value()) << "one icon only";
            found = icon;
        }
        return found;
    }

    StatusSource manager;
    RecordingServicesManager services;
    ui_test::Recorder mainRec;
    // Members are initialised in declaration order, so main, services and enabled exist before
    // tray is built, and tray is destroyed before them.
    HWND main = MakeWindow(mainRec);
    bool enabled = true;
    // The preference callback reads enabled on each call, so a test can switch the preference
    // between calls without rebuilding the tray.
    CYolWMUI_TrayIcon tray{main, images, &services, [this] { return enabled; }};
};

TEST_F(TrayIcon, PictureOfAnIconIdList) {
    struct Case {
        const char* what;
        std::initializer_list<unsigned int> ids;
        Halves shows;
    };
    // The ids paint in order, each over the last. For {kRedSquare, kGreenHalf}, the left half
    // shows red through the green picture's see-through half, and the right half is green.
    const Case cases[] = {
        {"an empty list is see-through", {}, {kBlue, kBlue}},
        {"a list that starts with -1 is see-through", {kNone, kRedSquare}, {kBlue, kBlue}},
        {"one picture", {kRedSquare}, {kRed, kRed}},
        {"where a picture is see-through, so is the icon", {kGreenHalf}, {kBlue, kGreen}},
        {"later pictures over earlier ones", {kRedSquare, kGreenHalf}, {kRed, kGreen}},
        {"the last one covers all", {kGreenHalf, kRedSquare}, {kRed, kRed}},
        {"-1 later in the list draws nothing", {kGreenHalf, kNone}, {kBlue, kGreen}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HICON icon = IconOf(c.ids);
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(Look(icon), c.shows);
        DestroyIcon(icon);
    }
}

TEST_F(TrayIcon, IconSideFollowsTheScreenDensity) {
    // The side is 16 at 96 dpi, scaled by dpi / 96. At 131 dpi, 16 * 131 / 96 is about 21.8 and
    // the test expects 22.
    for (auto [dpi, side] : {std::pair{192, 32}, std::pair{96, 16}, std::pair{131, 22}}) {
        Platform::SetScreen(480, 640, dpi, dpi);
        HICON icon = IconOf({kRedSquare});
        SIZE size{0, 0};
        Platform::GetIconSize(icon, &size);
        EXPECT_EQ(Box(RECT{0, 0, size.cx, size.cy}), Box(RECT{0, 0, side, side})) << dpi << " dpi";
        DestroyIcon(icon);
    }
}

TEST_F(TrayIcon, ShowsTheGlobalStatusAndFollowsItsChanges) {
    tray.Update();
    auto shown = Shown();
    ASSERT_TRUE(shown.has_value());
    // These are the icon id and callback message the tray registers. 5999 is also the id the tap
    // test uses.
    EXPECT_EQ(shown->id, 5999u);
    EXPECT_EQ(shown->callbackMessage, 1124u);
    EXPECT_EQ(Look(shown->picture.get()), (Halves{kRed, kRed}));
    EXPECT_TRUE(tray.IsShown());

    manager.status = Protocols::Away;
    tray.Update();
    shown = Shown();
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(Look(shown->picture.get()), (Halves{kBlue, kGreen}));
    // Two Updates, each asking for account 0.
    EXPECT_EQ(manager.askedAccounts, (std::vector<unsigned int>{0, 0})) << "the global status";

    manager.status = Protocols::Offline;
    tray.Update();
    // Offline has an empty icon list. The icon stays in the notification area with a see-through
    // picture.
    EXPECT_EQ(Look(Shown()->picture.get()), (Halves{kBlue, kBlue}));
}

TEST_F(TrayIcon, ThePreferenceSwitchesItOffAndOnWithTheCurrentStatus) {
    enabled = false;
    tray.Update();
    // With the preference off, Update does not add an icon.
    EXPECT_FALSE(Shown().has_value()) << "off: nothing is added";

    enabled = true;
    tray.Show(true);
    ASSERT_TRUE(Shown().has_value());
    // A second Show(true) must not add a duplicate. Shown() would report a duplicate.
    tray.Show(true);
    EXPECT_TRUE(Shown().has_value()) << "still one icon";

    enabled = false;
    tray.Show(false);
    EXPECT_FALSE(Shown().has_value());
    EXPECT_FALSE(tray.IsShown());
    // The status changes while the icon is hidden, so the next Show must fetch it again rather
    // than reuse the old picture.
    manager.status = Protocols::Away;

    enabled = true;
    tray.Show(true);
    ASSERT_TRUE(Shown().has_value());
    EXPECT_EQ(Look(Shown()->picture.get()), (Halves{kBlue, kGreen}));
}

TEST_F(TrayIcon, RemovedAtCloseAndWithItsObject) {
    tray.Update();
    tray.Remove();
    EXPECT_FALSE(Shown().has_value());
    // Removing an icon that is already gone is tolerated.
    tray.Remove();

    {
        // A second tray object on the same window, used to check that its destructor takes its
        // icon away.
        CYolWMUI_TrayIcon other(main, images, &services, [] { return true; });
        other.Update();
        EXPECT_TRUE(Shown().has_value());
    }
    EXPECT_FALSE(Shown().has_value());
}

TEST_F(TrayIcon, WithoutAProtocolsManagerShowsAnEmptyIcon) {
    // With no services and no preference callback, the icon is still shown, with the empty picture
    // of no status.
    CYolWMUI_TrayIcon lonely(main, images, nullptr, nullptr);
    lonely.Update();
    ASSERT_TRUE(Shown().has_value());
    EXPECT_EQ(Look(Shown()->picture.get()), (Halves{kBlue, kBlue}));
}

// The keys go with what shows in front: a window the main one owns (a
// chat over the list), not the list behind it.
TEST_F(TrayIcon, ATapBringsTheMainWindowAndItsOwnedWindowsForwardTheOneInFrontWithTheKeys) {
    std::vector<bool> answers;
    // Forwards only the tray callback message to OnTrayMessage, passing wParam as the icon id and
    // lParam as the mouse message, and records each return value.
    mainRec.handler = [&](HWND, UINT msg, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
        if (msg != CYolWMUI_TrayIcon::kCallbackMessage)
            return std::nullopt;
        answers.push_back(tray.OnTrayMessage(static_cast<UINT>(wParam), static_cast<UINT>(lParam)));
        return 0;
    };
    ui_test::Recorder ownedRec, otherRec;
    // An owned window covering (0, 0)-(100, 100), standing in for a chat over the main list.
    const HWND owned = MakeWindow(ownedRec, main, RECT{0, 0, 100, 100});
    const HWND other = MakeWindow(otherRec);
    // Brings the unrelated window to the front first, so the tap has something to bring the main
    // windows forward from.
    SetForegroundWindow(other);
    ASSERT_EQ(WindowFromPoint(POINT{50, 50}), other);
    tray.Update();

    // The tap sends a pen-down and then a pen-up. Only the first returns true.
    ASSERT_TRUE(Platform::TapTrayIcon(main, 5999));
    Platform::PumpMessages();
    EXPECT_EQ(answers, (std::vector<bool>{true, false})) << "pen down brings it, pen up is ignored";
    EXPECT_EQ(GetForegroundWindow(), owned);
    EXPECT_EQ(WindowFromPoint(POINT{50, 50}), owned);
    EXPECT_EQ(WindowFromPoint(POINT{200, 200}), main);

    SetForegroundWindow(other);
    // 5998 is not the registered id, so the message is refused and the foreground stays unchanged.
    EXPECT_FALSE(tray.OnTrayMessage(5998, WM_LBUTTONDOWN)) << "another icon";
    EXPECT_EQ(GetForegroundWindow(), other);
}

}  // namespace
