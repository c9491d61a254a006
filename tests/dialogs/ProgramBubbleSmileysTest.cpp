// The program's notification bubbles draw the smileys of the set the message
// windows use: a message's codes become the set's pictures.

#include "CYolPath.h"
#include "CYolProgramNotificationsHost.h"
#include "CYolProgramSmiles.h"
#include "CYolWMAlert_Notifications.h"
#include "Shell/ShellNotification.h"
#include "WindowTestSupport.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Each test builds its own notification object inside MessageBubble. SetUp points the program
// folder at YOL_PROGRAM_FOLDER before any set is loaded by name, and TearDown undoes it after
// unloading the smileys.
class ProgramBubbleSmileys : public ui_test::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        CYolPath::SetAppDir(CYolString::FromUtf8(YOL_PROGRAM_FOLDER));
        prefs.DontShowIfActive = false;
    }
    void TearDown() override {
        // WithoutASetCodesStayText asserts there is no current set. That assertion holds when it
        // runs after the loading test only because the set is unloaded here.
        smiles.Unload();
        CYolPath::SetAppDir(CYolString());
        WindowTest::TearDown();
    }
    // The body of the bubble an incoming message makes, and whether the
    // bubble on the screen shows a smiley's yellow; with a name, the screen
    // showing it lands in tests/screens/ of the build.
    std::u16string MessageBubble(const char16_t* text, const std::string& screen = std::string()) {
        Alert::CYolWMAlert_Notifications bubbles(prefs, host, nullptr);
        bubbles.ShowIncomingMessage(1, 5, 1, CYolString(text));
        // The pump lets the bubble appear on screen before its pixels are sampled.
        Platform::PumpMessages();
        yellowShown = ShowsYellow(Platform::GetNotificationBubble());
        if (!screen.empty())
            SaveScreen(screen);
        // Picks the shell notification with the notifications class and kBubbleId. If there is
        // none, the "(no bubble)" text shows up in the failing comparison instead of an empty
        // string.
        for (const auto& n : Platform::GetShellNotifications())
            if (n.clsid == Alert::NotificationsClassGuid && n.id == Alert::CYolWMAlert_Notifications::kBubbleId)
                return n.html;
        return u"(no bubble)";
    }
    // Samples every second pixel in each direction, about a quarter of the bubble. A pixel counts
    // as yellow when red is above 200, green above 150 and blue below 120; for example
    // (255,220,40) counts. A null bubble or a failed GetWindowRect gives false.
    static bool ShowsYellow(HWND bubble) {
        RECT r{};
        if (bubble == nullptr || !GetWindowRect(bubble, &r))
            return false;
        for (int y = r.top; y < r.bottom; y += 2)
            for (int x = r.left; x < r.right; x += 2) {
                const COLORREF c = Platform::GetScreenPixel(x, y);
                if (GetRValue(c) > 200 && GetGValue(c) > 150 && GetBValue(c) < 120)
                    return true;
            }
        return false;
    }
    static void SaveScreen(const std::string& name) {
        // Pumping first lets pending paints reach the backend before Compose captures the screen.
        Platform::PumpMessages();
        const std::filesystem::path folder = std::filesystem::path(YOL_PROGRAM_FOLDER) / "tests" / "screens";
        std::filesystem::create_directories(folder);
        const std::string path = (folder / (name + ".png")).string();
        EXPECT_EQ(cairo_surface_write_to_png(Platform::CurrentBackend().Compose(), path.c_str()), CAIRO_STATUS_SUCCESS);
    }

    UI::TYolWMPrefs prefs;
    UI::CYolProgramAlerts alerts;
    UI::CYolProgramNotificationsHost host{alerts};
    UI::CYolProgramSmiles smiles;
    bool yellowShown = false;
};

TEST_F(ProgramBubbleSmileys, AMessagesCodesShowAsTheCurrentSetsPictures) {
    smiles.Load(CYolString(u"Yol PDA smilies"), nullptr, nullptr);
    const Smile::CYolWMSmile_Set* set = Smile::CYolWMSmile_Set::Current();
    ASSERT_NE(set, nullptr);
    // Blocks until the set's loader finishes, so the set's codes and files are there when the
    // bubble is built.
    ASSERT_TRUE(const_cast<Smile::CYolWMSmile_Set*>(set)->WaitForLoader(CYolEvent::Infinite));
    ASSERT_GT(set->Count(), 0);
    ASSERT_EQ(set->Get(0)->Codes()[0].ToUtf8(), ":-)");

    const std::u16string html = MessageBubble(u"hi :-) there", "bubble-smileys");
    EXPECT_NE(html.find(u"<img"), std::u16string::npos) << CYolString(html.c_str()).ToUtf8();
    EXPECT_NE(html.find(set->Get(0)->File().c_str()), std::u16string::npos);
    // The code must be replaced by its picture, not left in the text beside it.
    EXPECT_EQ(html.find(u":-)"), std::u16string::npos);
    EXPECT_TRUE(yellowShown) << "the bubble draws the smiley's picture";
}

TEST_F(ProgramBubbleSmileys, WithoutASetCodesStayText) {
    ASSERT_EQ(Smile::CYolWMSmile_Set::Current(), nullptr);
    EXPECT_EQ(MessageBubble(u"hi :-) there"), u"hi :-) there");
    EXPECT_FALSE(yellowShown);
}

}  // namespace
