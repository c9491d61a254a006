// The image button: presses by pen and keys, focus moves, characters handed
// to the parent, and what it draws with and without the focus.

#include "DialogTestSupport.h"

#include "CYolWMUI_Button.h"
#include "WindowSystem/WindowFocus.h"
#include "WindowSystem/WindowInput.h"
#include "WindowSystem/WindowKeys.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace dialog_test;
using UI::CYolWMUI_Button;

namespace {

// Fixture with one image button (image 9) made over the owner at 100,100 to 130,124. The button is
// given the focus, and the log is then cleared so the focus messages from set-up count toward
// neither Presses() nor the WM_CHAR counts.
class Button : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        button.reset(CYolWMUI_Button::CreateButton(owner, RECT{100, 100, 130, 124}, 9));
        ASSERT_NE(button, nullptr);
        SetFocus(*button);
        rec.log.clear();
    }
    void TearDown() override {
        // The button is released before the base fixture's teardown runs. A test that already
        // deleted it leaves a null pointer here, and reset() on null does nothing.
        button.reset();
        DialogTest::TearDown();
    }

    // Counts the logged press notifications from this button only: a WM_COMMAND whose wParam is
    // kPressCode and whose lParam is this button's handle. Each matching entry adds the bool as 0
    // or 1.
    int Presses() const {
        int n = 0;
        for (const ui_test::Logged& l : rec.log)
            n += l.msg == WM_COMMAND && l.wParam == CYolWMUI_Button::kPressCode &&
                 reinterpret_cast<HWND>(l.lParam) == static_cast<HWND>(*button);
        return n;
    }
    const ui_test::Logged* Last(UINT msg) const { return rec.Last(msg); }

    std::unique_ptr<CYolWMUI_Button> button;
};

TEST_F(Button, EnterOrSpaceReleasedOnTheButtonPressesIt) {
    // InjectKey sends both the key down and the key up. Each key therefore makes one full press,
    // and two keys should log exactly 2.
    Platform::InjectKey(VK_RETURN);
    Platform::InjectKey(VK_SPACE);
    Platform::PumpMessages();
    EXPECT_EQ(Presses(), 2);
    EXPECT_FALSE(button->IsPressed());
    EXPECT_EQ(rec.Count(WM_CHAR), 0) << "Enter and Space are the button's own";
}

TEST_F(Button, AKeyUpWithoutItsKeyDownOnTheButtonPressesNothing) {
    // A key up alone must not press. The press needs its matching key down on the button first.
    Platform::InjectKeyUp(VK_RETURN);
    Platform::PumpMessages();
    EXPECT_EQ(Presses(), 0);
}

// Pen down only shows the button pressed and sends nothing. The press is sent on lift, even 200 px
// away. The capture must already be released when the notification goes out, so captureOnPress
// must hold exactly one null.
TEST_F(Button, ThePenPressesItWhereverItIsLifted) {
    // What the press opens (a picker over the button) has the stylus.
    std::vector<HWND> captureOnPress;
    // Records who holds the capture at the moment the press reaches the parent. std::nullopt is
    // returned so the recorder does not answer the message itself.
    rec.handler = [&](HWND, UINT msg, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_COMMAND && wParam == CYolWMUI_Button::kPressCode)
            captureOnPress.push_back(GetCapture());
        return std::nullopt;
    };
    Platform::InjectPenDown(POINT{110, 110});
    Platform::PumpMessages();
    EXPECT_TRUE(button->IsPressed());
    EXPECT_EQ(Presses(), 0);
    Platform::InjectPenMove(POINT{300, 400});
    Platform::InjectPenUp(POINT{300, 400});
    Platform::PumpMessages();
    EXPECT_EQ(Presses(), 1);
    EXPECT_EQ(captureOnPress, std::vector<HWND>{nullptr});
    EXPECT_FALSE(button->IsPressed());
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(Button, AParentThatDeletesTheButtonOnItsPressIsSafe) {
    // The parent destroys the button inside its own press notification. The tap deletes it, so the
    // later Enter has no button to reach. The test passes if nothing crashes and no capture is
    // left behind.
    rec.handler = [this](HWND, UINT msg, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_COMMAND && wParam == CYolWMUI_Button::kPressCode)
            button.reset();
        return std::nullopt;
    };
    Platform::InjectTap(POINT{110, 110});
    Platform::InjectKey(VK_RETURN);
    Platform::PumpMessages();
    EXPECT_EQ(button, nullptr);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(Button, ArrowsAndTabMoveTheDialogFocusAndLettersReachTheParent) {
    struct Case {
        unsigned key;
        WPARAM backward;
    };
    // wParam 0 of WM_NEXTDLGCTL asks for the next control and 1 for the previous. Tab, Right and
    // Down go forward; Left and Up go back.
    const Case cases[] = {{VK_TAB, 0}, {VK_RIGHT, 0}, {VK_DOWN, 0}, {VK_LEFT, 1}, {VK_UP, 1}};
    for (const Case& c : cases) {
        rec.log.clear();
        Platform::InjectKey(c.key);
        Platform::PumpMessages();
        const ui_test::Logged* next = Last(WM_NEXTDLGCTL);
        ASSERT_NE(next, nullptr) << c.key;
        EXPECT_EQ(next->wParam, c.backward) << c.key;
        // The focus is put back on the button, because the dialog may have moved it in answer to
        // WM_NEXTDLGCTL.
        SetFocus(*button);
    }
    rec.log.clear();
    Platform::InjectText(u"a");
    Platform::PumpMessages();
    ASSERT_NE(Last(WM_CHAR), nullptr);
    EXPECT_EQ(Last(WM_CHAR)->wParam, static_cast<WPARAM>(u'a'));
    // Telling the dialog manager that arrows and Tab are wanted lets them reach the button, so it
    // can turn them into WM_NEXTDLGCTL itself.
    EXPECT_EQ(SendMessage(*button, WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS | DLGC_WANTTAB);
}

TEST_F(Button, DrawsItsImageCentredAndABlackFrameOnlyWithTheFocus) {
    // Paints at once so the pixels can be read without pumping messages.
    button->RedrawNow(0);
    // 30 x 24 with a border: the 16-pixel image sits in the middle.
    const int w = button->GetClientWidth();
    const int h = button->GetClientHeight();
    EXPECT_EQ(PixelOf(*button, w / 2, h / 2), menu_test::ImageColour(9));
    // The 16-pixel image starts at column (w-16)/2, so this reads the column just left of it. For
    // a client width of 28 the image covers 6 to 21, and column 5 must show the window colour.
    EXPECT_EQ(PixelOf(*button, (w - 16) / 2 - 1, h / 2), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(PixelOf(*button, 0, h / 2), RGB(0, 0, 0));
    EXPECT_EQ(PixelOf(*button, w - 1, h / 2), RGB(0, 0, 0));
    // Once the focus leaves, the black frame is gone and the edge shows the window colour. The
    // image is still drawn.
    SetFocus(owner);
    button->RedrawNow(0);
    EXPECT_EQ(PixelOf(*button, 0, h / 2), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(PixelOf(*button, w / 2, h / 2), menu_test::ImageColour(9));
}

} // namespace
