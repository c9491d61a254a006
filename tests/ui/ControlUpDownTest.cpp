// Up-down controls: stepping through the range, the buddy that shows and
// takes the number, what the parent is told and may refuse, and the pen
// held on an arrow.

#include "ControlTestSupport.h"

#include "Controls/ControlEdit.h"
#include "Controls/ControlScrollBar.h"
#include "Controls/ControlUpDown.h"

using namespace ui_test;

namespace {

// Fixture for an edit with an up-down attached. MakeField sets both handles, and the tests that
// make their own controls overwrite them.
class UpDowns : public ControlTest {
protected:
    // A number field: an edit with an up-down on its right edge.
    void MakeField(std::uint32_t extra = 0) {
        edit = Control(WC_EDIT, WS_BORDER, RECT{10, 10, 110, 40}, 5);
        // The 20 by 10 rectangle is replaced: UDS_AUTOBUDDY takes the edit created just before as
        // the buddy, and UDS_ALIGNRIGHT moves the up-down onto the edit's right edge at the edit's
        // height of 30.
        spin = Control(UPDOWN_CLASS, UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | extra,
                       RECT{0, 0, 20, 10}, 6);
    }
    // The tap points 3 and 27 fall in the upper and lower halves of a 30-high up-down, which holds
    // only once alignment (or a 30-high rectangle) has sized it.
    void TapUp() { Tap(spin, 10, 3); }
    void TapDown() { Tap(spin, 10, 27); }
    LRESULT Pos() const { return SendMessage(spin, UDM_GETPOS32, 0, 0); }
    // Keeps only the parent's WM_VSCROLL messages whose lParam is this up-down.
    std::vector<unsigned> ScrollCodes() const {
        std::vector<unsigned> out;
        for (const Logged& l : rec.log)
            if (l.msg == WM_VSCROLL && l.hwnd == parent && reinterpret_cast<HWND>(l.lParam) == spin)
                out.push_back(LOWORD(l.wParam));
        return out;
    }
    HWND edit = nullptr;
    HWND spin = nullptr;
};

TEST_F(UpDowns, SitsOnTheRightEdgeOfItsBuddyAndShowsThePositionThere) {
    MakeField();
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessage(spin, UDM_GETBUDDY, 0, 0)), edit);
    RECT r;
    GetWindowRect(spin, &r);
    POINT corner{r.left, r.top};
    ScreenToClient(parent, &corner);
    EXPECT_EQ(corner.x, 90);
    EXPECT_EQ(corner.y, 10);
    EXPECT_EQ(r.bottom - r.top, 30);
    GetWindowRect(edit, &r);
    EXPECT_EQ(r.right - r.left, 80) << "the buddy narrows to make room";

    // 1234 is clamped to the range's top, 1000, and the buddy shows it as plain digits.
    SendMessage(spin, UDM_SETRANGE32, 0, 1000);
    SendMessage(spin, UDM_SETPOS32, 0, 1234);
    EXPECT_EQ(Text(edit), u"1000") << "plain digits, no group separators";
    bool ok = false;
    EXPECT_EQ(GetDlgItemInt(parent, 5, &ok, false), 1000u);
    EXPECT_TRUE(ok);
}

// A page that loads twice sets the buddy the template already gave: the
// field keeps the width it had after the first time.
TEST_F(UpDowns, SettingTheBuddyAgainNarrowsItOnlyOnce) {
    struct Case {
        std::uint32_t align;
        int spinLeft, editLeft;
    };
    // Right alignment puts the up-down at 90 and leaves the edit at 10. Left alignment puts the
    // up-down at 10 and moves the edit to 30. In both cases the edit is 80 wide.
    const Case cases[] = {{UDS_ALIGNRIGHT, 90, 10}, {UDS_ALIGNLEFT, 10, 30}};
    for (const Case& c : cases) {
        edit = Control(WC_EDIT, WS_BORDER, RECT{10, 10, 110, 40}, 5);
        spin = Control(UPDOWN_CLASS, UDS_AUTOBUDDY | UDS_SETBUDDYINT | c.align, RECT{0, 0, 20, 10}, 6);
        // The buddy is set twice, cleared, and set again; the edit must still have been narrowed
        // only once.
        for (HWND buddy : {edit, edit, static_cast<HWND>(nullptr), edit})
            SendMessage(spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy), 0);
        RECT r;
        GetWindowRect(spin, &r);
        POINT corner{r.left, r.top};
        ScreenToClient(parent, &corner);
        EXPECT_EQ(corner.x, c.spinLeft) << c.align;
        GetWindowRect(edit, &r);
        corner = {r.left, r.top};
        ScreenToClient(parent, &corner);
        EXPECT_EQ(corner.x, c.editLeft) << c.align;
        EXPECT_EQ(r.right - r.left, 80) << c.align;
        SendMessage(spin, UDM_SETPOS32, 0, 42);
        EXPECT_EQ(Text(edit), u"42");
        DestroyWindow(spin);
        DestroyWindow(edit);
    }
}

TEST_F(UpDowns, ArrowTapsStepAndTellTheParent) {
    MakeField();
    // UDM_SETRANGE packs the upper limit in the low word and the lower limit in the high word: a
    // range of 0 to 10.
    SendMessage(spin, UDM_SETRANGE, 0, MAKELPARAM(10, 0));
    SendMessage(spin, UDM_SETPOS, 0, 5);
    rec.log.clear();
    TapUp();
    EXPECT_EQ(Pos(), 6);
    EXPECT_EQ(Text(edit), u"6");
    const Logged* notify = rec.Last(WM_NOTIFY);
    ASSERT_NE(notify, nullptr);
    EXPECT_EQ(rec.Count(WM_NOTIFY), 1);
    // One step sends one WM_NOTIFY, then SB_THUMBPOSITION followed by SB_ENDSCROLL.
    EXPECT_EQ(ScrollCodes(), (std::vector<unsigned>{SB_THUMBPOSITION, SB_ENDSCROLL}));
    TapDown();
    TapDown();
    EXPECT_EQ(Pos(), 4);
}

TEST_F(UpDowns, StartsFromTheNumberTypedInTheBuddy) {
    MakeField();
    SendMessage(spin, UDM_SETRANGE32, 0, 10);
    // The spaced text is read as 9 before the step, so Up gives 10.
    SetWindowText(edit, u" 9 ");
    TapUp();
    EXPECT_EQ(Pos(), 10);
    TapUp();
    EXPECT_EQ(Pos(), 10) << "stops at the end without UDS_WRAP";
    EXPECT_EQ(Text(edit), u"10");

    struct Case {
        const char16_t* text;
        bool error;
    };
    const Case cases[] = {{u"7", false}, {u"-1", true}, {u"11", true}, {u"abc", true}, {u"", true}, {u"3x", true}};
    for (const Case& c : cases) {
        SetWindowText(edit, c.text);
        // error starts at the opposite of the expected value, so the check fails if the message
        // never writes it.
        bool error = !c.error;
        SendMessage(spin, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&error));
        EXPECT_EQ(error, c.error) << "text '" << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text))
                                  << "'";
        // UDM_GETPOS reports a bad text with a nonzero high word.
        EXPECT_EQ(HIWORD(static_cast<std::uintptr_t>(SendMessage(spin, UDM_GETPOS, 0, 0))) != 0, c.error);
    }
    EXPECT_EQ(Pos(), 7) << "a bad text keeps the last good number";
}

TEST_F(UpDowns, UpAndDownInTheBuddyStepIt) {
    MakeField();
    SendMessage(spin, UDM_SETRANGE32, 0, 10);
    SendMessage(spin, UDM_SETPOS32, 0, 3);
    SetFocus(edit);
    Key(VK_UP);
    Key(VK_UP);
    Key(VK_DOWN);
    EXPECT_EQ(Pos(), 4);
    EXPECT_EQ(Text(edit), u"4");
    EXPECT_EQ(GetFocus(), edit);
}

TEST_F(UpDowns, StepsFollowTheRangesDirectionAndWrapWhenAsked) {
    struct Case {
        int lower, upper, start;
        bool up;
        std::uint32_t style;
        int expected;
    };
    // With a reversed range (10 to 0), Up moves toward the upper value 0, so 5 goes to 4 and 0
    // stays 0. UDS_WRAP jumps from one end to the other.
    const Case cases[] = {
        {0, 10, 10, true, 0, 10},       {0, 10, 10, true, UDS_WRAP, 0}, {0, 10, 0, false, UDS_WRAP, 10},
        {10, 0, 5, true, 0, 4},         {10, 0, 0, true, 0, 0},         {-5, 5, -5, false, 0, -5},
        {-5, 5, -5, false, UDS_WRAP, 5},
    };
    for (const Case& c : cases) {
        // These up-downs have no buddy. The 30-high rectangle keeps TapUp and TapDown in their
        // halves.
        spin = Control(UPDOWN_CLASS, c.style, RECT{300, 10, 320, 40}, 6);
        SendMessage(spin, UDM_SETRANGE32, static_cast<WPARAM>(c.lower), c.upper);
        SendMessage(spin, UDM_SETPOS32, 0, c.start);
        if (c.up)
            TapUp();
        else
            TapDown();
        EXPECT_EQ(Pos(), c.expected) << c.lower << ".." << c.upper << " from " << c.start;
        DestroyWindow(spin);
    }
}

TEST_F(UpDowns, ParentMayRefuseOrWidenTheStep) {
    MakeField();
    SendMessage(spin, UDM_SETRANGE32, 0, 100);
    int seenPos = -1;
    LRESULT answer = 1;
    // The handler records the position it was shown, widens the step tenfold, and returns answer;
    // a nonzero answer refuses the step.
    rec.handler = [&](HWND, UINT msg, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (msg != WM_NOTIFY)
            return std::nullopt;
        auto* nm = reinterpret_cast<NMUPDOWN*>(lParam);
        if (nm->hdr.code != UDN_DELTAPOS || nm->hdr.hwndFrom != spin)
            return std::nullopt;
        seenPos = nm->iPos;
        nm->iDelta *= 10;
        return answer;
    };
    SendMessage(spin, UDM_SETPOS32, 0, 20);
    TapUp();
    EXPECT_EQ(seenPos, 20);
    EXPECT_EQ(Pos(), 20);
    EXPECT_TRUE(ScrollCodes() == std::vector<unsigned>{SB_ENDSCROLL}) << "a refused step moves nothing";
    answer = 0;
    TapDown();
    // Allowed, the widened step of -10 takes 20 to 10.
    EXPECT_EQ(Pos(), 10);
    rec.handler = nullptr;
}

TEST_F(UpDowns, HoldingThePenRepeatsTheStep) {
    MakeField();
    SendMessage(spin, UDM_SETRANGE32, 0, 100);
    // Pen down steps once at once. The repeat waits 400 ms (399 gives nothing, 400 gives 2), then
    // steps every 100 ms: three more steps reach 5.
    Platform::InjectPenDown(OnScreen(spin, 10, 3));
    Platform::PumpMessages();
    EXPECT_EQ(Pos(), 1);
    clock.Advance(399);
    Platform::PumpMessages();
    EXPECT_EQ(Pos(), 1);
    clock.Advance(1);
    Platform::PumpMessages();
    EXPECT_EQ(Pos(), 2);
    for (int i = 0; i < 3; ++i) {
        clock.Advance(100);
        Platform::PumpMessages();
    }
    EXPECT_EQ(Pos(), 5);
    // Lifting the pen stops the repeat, so a further second changes nothing.
    Platform::InjectPenUp(OnScreen(spin, 10, 3));
    Platform::PumpMessages();
    clock.Advance(1000);
    Platform::PumpMessages();
    EXPECT_EQ(Pos(), 5);
    EXPECT_EQ(Text(edit), u"5");
}

} // namespace
