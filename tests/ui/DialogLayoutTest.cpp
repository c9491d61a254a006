// The layout every dialog made from a template gets: a label whose text
// needs more lines than its control gives them room and moves what lies
// below it, both ways as the text changes; a page taller than its area
// scrolls by its bar, by the pen and by the keys, and the control with the
// keys always shows whole.

#include "ControlTestSupport.h"

#include "Controls/ControlButton.h"
#include "Controls/ControlEdit.h"
#include "Controls/ControlScrollBar.h"
#include "Controls/ControlStatic.h"
#include "WindowSystem/Dialog.h"
#include "WindowSystem/WindowFocus.h"

using namespace ui_test;

namespace dialog_layout_test {

Platform::Module g_layoutModule{"dialog-layout-test"};

constexpr int kLabel = 10;
constexpr int kBeside = 11;
constexpr int kBox = 12;
constexpr int kBoxLabel = 13;
constexpr int kFirstField = 20;
constexpr int kFieldCount = 6;

const char16_t kLongText[] = u"Do not show the notification while the status is Occupied or N/A";
const char16_t kShortText[] = u"Sound";

constexpr std::uint32_t kField = WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;

// An empty page `width` x `height` dialog units in the handheld's font.
DialogTemplate Blank(std::uint32_t style, int width, int height)
{
    DialogTemplate t;
    t.style = style | DS_SETFONT;
    t.cx = width;
    t.cy = height;
    t.fontFace = u"Tahoma";
    t.pointSize = 8;
    return t;
}

// A page of rows: a label that wraps with a field beside it, a check box
// with its label, and a column of fields, 100 x `height` dialog units.
DialogTemplate Page(std::uint32_t style, int height, const char16_t* label, const char16_t* boxText = u"")
{
    DialogTemplate t = Blank(style, 100, height);
    t.items = {
        {WC_STATIC, kLabel, 4, 4, 60, 10, WS_VISIBLE, label},
        {WC_EDIT, kBeside, 68, 4, 28, 12, kField, u""},
        {WC_BUTTON, kBox, 4, 18, 92, 10, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, boxText},
        {WC_STATIC, kBoxLabel, 4, 30, 92, 10, WS_VISIBLE, kShortText},
    };
    for (int i = 0; i < kFieldCount; ++i)
        t.items.push_back({WC_EDIT, kFirstField + i, 4, 44 + 16 * i, 92, 12, kField, u""});
    return t;
}

class DialogLayout : public ControlTest {
protected:
    void TearDown() override
    {
        UnregisterDialogTemplate(&g_layoutModule, 1);
        ControlTest::TearDown();
    }

    HWND MakeDialog(const DialogTemplate& t, HWND owner)
    {
        RegisterDialogTemplate(&g_layoutModule, 1, t);
        dialog = CreateDialogParam(&g_layoutModule, 1, owner, &Proc, 0);
        Platform::PumpMessages();
        return dialog;
    }
    static INT_PTR Proc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG ? 1 : 0; }

    // A control's place in the dialog's client area.
    RECT Place(int id) const
    {
        RECT r{};
        GetWindowRect(GetDlgItem(dialog, id), &r);
        POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
        ScreenToClient(dialog, &corners[0]);
        ScreenToClient(dialog, &corners[1]);
        return RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    }
    // Where the template puts a control, in pixels.
    RECT Template(int x, int y, int cx, int cy) const
    {
        RECT r{x, y, cx, cy};
        MapDialogRect(dialog, &r);
        return RECT{r.left, r.top, r.left + r.right, r.top + r.bottom};
    }
    // What the control's text needs, measured as the control draws it.
    int Need(int id, int inset = 0) const
    {
        const HWND control = GetDlgItem(dialog, id);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessage(control, WM_GETFONT, 0, 0)));
        const std::u16string text = Text(control);
        RECT client{};
        GetClientRect(control, &client);
        RECT r{0, 0, client.right - inset, 0};
        DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_WORDBREAK | DT_CALCRECT);
        SelectObject(dc, old);
        DeleteDC(dc);
        return r.bottom;
    }
    int ClientHeight() const
    {
        RECT client{};
        GetClientRect(dialog, &client);
        return client.bottom;
    }
    // Whether the control shows whole in the dialog's client area.
    bool Whole(HWND control) const
    {
        const RECT r = Place(GetDlgCtrlID(control));
        return r.top >= 0 && r.bottom <= ClientHeight();
    }
    SCROLLINFO Bar() const
    {
        SCROLLINFO si;
        si.fMask = SIF_ALL;
        GetScrollInfo(dialog, SB_VERT, &si);
        return si;
    }
    void DialogKey(unsigned vk, bool shift = false) { DialogLoopKey(dialog, vk, shift); }

    HWND dialog = nullptr;
};

TEST_F(DialogLayout, ALabelGetsTheLinesItsTextNeedsAndWhatLiesBelowMovesDown)
{
    MakeDialog(Page(WS_CHILD | WS_VISIBLE, 220, kLongText), parent);
    ASSERT_NE(dialog, nullptr);
    const RECT label = Template(4, 4, 60, 10);
    const int need = Need(kLabel);
    ASSERT_GT(need, label.bottom - label.top) << "the text must need more than one line";
    const int grew = need - (label.bottom - label.top);
    EXPECT_EQ(Place(kLabel).top, label.top);
    EXPECT_EQ(Place(kLabel).bottom - Place(kLabel).top, need);
    // The field beside the label stays; every row below moves by as much.
    EXPECT_EQ(Place(kBeside).top, Template(68, 4, 28, 12).top);
    EXPECT_EQ(Place(kBox).top, Template(4, 18, 92, 10).top + grew);
    EXPECT_EQ(Place(kBoxLabel).top, Template(4, 30, 92, 10).top + grew);
    for (int i = 0; i < kFieldCount; ++i)
        EXPECT_EQ(Place(kFirstField + i).top, Template(4, 44 + 16 * i, 92, 12).top + grew) << i;
    // Sizes other than the label's stay as the template gives them.
    EXPECT_EQ(Place(kFirstField).bottom - Place(kFirstField).top, Template(4, 44, 92, 12).bottom - Template(4, 44, 92, 12).top);
}

TEST_F(DialogLayout, ALabelFollowsItsTextAsTheLanguageChangesBothWays)
{
    MakeDialog(Page(WS_CHILD | WS_VISIBLE, 220, kShortText), parent);
    const RECT field = Template(4, 44, 92, 12);
    ASSERT_EQ(Place(kFirstField).top, field.top);
    const HWND label = GetDlgItem(dialog, kLabel);

    SetWindowText(label, kLongText);
    const int grew = Need(kLabel) - (Template(4, 4, 60, 10).bottom - Template(4, 4, 60, 10).top);
    ASSERT_GT(grew, 0);
    EXPECT_EQ(Place(kFirstField).top, field.top + grew);

    SetWindowText(label, kShortText);
    EXPECT_EQ(Place(kLabel).bottom, Template(4, 4, 60, 10).bottom);
    EXPECT_EQ(Place(kFirstField).top, field.top);
}

// The box's own text wraps beside the box, and the row gets the room.
TEST_F(DialogLayout, ACheckBoxWhoseTextIsTooLongForItsLineWrapsAndGetsTheRoom)
{
    const std::u16string text = std::u16string(kLongText) + u" " + kLongText;
    MakeDialog(Page(WS_CHILD | WS_VISIBLE, 220, kShortText, text.c_str()), parent);
    const HWND box = GetDlgItem(dialog, kBox);
    const int inset = std::min<int>(Platform::ScaleY(13), Template(4, 18, 92, 10).bottom - Template(4, 18, 92, 10).top) +
                      Platform::ScaleX(4);
    const int need = Need(kBox, inset);
    const RECT row = Template(4, 18, 92, 10);
    ASSERT_GT(need, row.bottom - row.top);
    EXPECT_EQ(SendMessage(box, WM_GETTEXTHEIGHT, 0, 0), need);
    EXPECT_EQ(Place(kBox).bottom - Place(kBox).top, need);
    EXPECT_EQ(Place(kBoxLabel).top, Template(4, 30, 92, 10).top + need - (row.bottom - row.top));
    // Its second line shows: ink in that line's band beside the box.
    UpdateWindow(box);
    HDC dc = GetDC(box);
    TEXTMETRICW tm;
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessage(box, WM_GETFONT, 0, 0)));
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    RECT client{};
    GetClientRect(box, &client);
    const COLORREF background = GetPixel(dc, client.right - 1, 0);
    bool inked = false;
    for (int y = tm.tmHeight; y < 2 * tm.tmHeight && !inked; ++y)
        for (int x = inset; x < client.right && !inked; ++x)
            inked = GetPixel(dc, x, y) != background;
    ReleaseDC(box, dc);
    EXPECT_TRUE(inked) << "no second line";
}

TEST_F(DialogLayout, APageTallerThanItsAreaScrollsAndThePageThatFitsAgainDoesNot)
{
    MakeDialog(Page(WS_CHILD | WS_VISIBLE, 220, kLongText), parent);
    ASSERT_FALSE(IsScrollBarShown(dialog));
    const int bottom = Place(kFirstField + kFieldCount - 1).bottom;

    MoveWindow(dialog, 0, 0, 400, bottom / 2, true);
    ASSERT_TRUE(IsScrollBarShown(dialog));
    const SCROLLINFO bar = Bar();
    EXPECT_EQ(bar.nMin, 0);
    EXPECT_GE(bar.nMax + 1, bottom);
    EXPECT_EQ(static_cast<int>(bar.nPage), ClientHeight());
    EXPECT_EQ(bar.nPos, 0);

    // The bar takes its room beside the controls, not over them.
    RECT client{};
    GetClientRect(dialog, &client);
    for (int id : {kLabel, kBeside, kBox, kBoxLabel, kFirstField})
        EXPECT_LE(Place(id).right, client.right) << id;

    MoveWindow(dialog, 0, 0, 400, 2 * bottom, true);
    EXPECT_FALSE(IsScrollBarShown(dialog));
    EXPECT_EQ(Place(kFirstField + kFieldCount - 1).bottom, bottom);
}

// A smaller screen: the template, margins and all, narrows to the page,
// and the labels wrap anew at their new widths.
TEST_F(DialogLayout, APageNarrowerThanItsTemplateNarrowsItsControlsAndTheLabelsWrapAnew)
{
    MakeDialog(Page(WS_CHILD | WS_VISIBLE, 220, kLongText), parent);
    const RECT wide = Template(0, 0, 100, 220);
    MoveWindow(dialog, 0, 0, wide.right * 3 / 4, 4 * wide.bottom, true);
    ASSERT_FALSE(IsScrollBarShown(dialog));
    RECT client{};
    GetClientRect(dialog, &client);
    for (int id : {kLabel, kBeside, kBox, kBoxLabel, kFirstField}) {
        EXPECT_GT(Place(id).left, 0) << id;
        EXPECT_LE(Place(id).right, client.right) << id;
    }
    EXPECT_LT(Place(kBeside).right - Place(kBeside).left, Template(68, 4, 28, 12).right - Template(68, 4, 28, 12).left);
    // Side by side still: the field beside the label stays right of it.
    EXPECT_GE(Place(kBeside).left, Place(kLabel).right);
    EXPECT_EQ(Place(kLabel).bottom - Place(kLabel).top, Need(kLabel));
    EXPECT_EQ(Place(kBox).top, Place(kLabel).bottom + (Template(4, 18, 92, 10).top - Template(4, 4, 60, 10).bottom));
}

TEST_F(DialogLayout, TheBarAndTheDraggedPenMoveThePage)
{
    MakeDialog(Page(WS_CHILD | WS_VISIBLE, 220, kLongText), parent);
    const RECT first = Place(kLabel);
    MoveWindow(dialog, 0, 0, 400, first.bottom * 2, true);
    ASSERT_TRUE(IsScrollBarShown(dialog));

    // What the bar's arrow, the page areas and the thumb send.
    SendMessage(dialog, WM_VSCROLL, SB_LINEDOWN, 0);
    const int line = Bar().nPos;
    EXPECT_GT(line, 0);
    EXPECT_EQ(Place(kLabel).top, first.top - line);
    SendMessage(dialog, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 5), 0);
    EXPECT_EQ(Bar().nPos, 5);
    EXPECT_EQ(Place(kLabel).top, first.top - 5);
    SendMessage(dialog, WM_VSCROLL, SB_BOTTOM, 0);
    const SCROLLINFO end = Bar();
    EXPECT_EQ(end.nPos, end.nMax + 1 - static_cast<int>(end.nPage));
    EXPECT_TRUE(Whole(GetDlgItem(dialog, kFirstField + kFieldCount - 1)));

    // The pen dragged down on the page's own background pulls it back.
    const RECT box = Place(kBox);
    const int x = Place(kBeside).right + 2;
    Drag(dialog, POINT{x, 10}, POINT{x, 10 + end.nPos / 2});
    EXPECT_EQ(Bar().nPos, end.nPos - end.nPos / 2);
    EXPECT_EQ(Place(kBox).top, box.top + end.nPos / 2);
}

// Tab and Shift+Tab walk the page whatever lies out of view, wrapping round.
TEST_F(DialogLayout, TheControlWithTheKeysAlwaysShowsWhole)
{
    MakeDialog(Page(WS_POPUP | WS_VISIBLE, 60, kLongText), parent);
    ASSERT_TRUE(IsScrollBarShown(dialog));
    std::vector<HWND> walk;
    for (HWND h = GetNextDlgTabItem(dialog, nullptr, false); h && (walk.empty() || h != walk.front());
         h = GetNextDlgTabItem(dialog, h, false))
        walk.push_back(h);
    ASSERT_EQ(walk.size(), static_cast<size_t>(2 + kFieldCount));
    SetFocus(walk.front());
    for (size_t i = 1; i <= walk.size(); ++i) {
        DialogKey(VK_TAB);
        const HWND expected = walk[i % walk.size()];
        ASSERT_EQ(GetFocus(), expected) << i;
        EXPECT_TRUE(Whole(expected)) << "Tab to control " << GetDlgCtrlID(expected);
    }
    // Back on the first control after the wrap: the page shows its top.
    EXPECT_EQ(Bar().nPos, 0);
    DialogKey(VK_TAB, true);
    EXPECT_EQ(GetFocus(), walk.back());
    EXPECT_TRUE(Whole(walk.back()));
    for (size_t i = walk.size() - 1; i-- > 0;) {
        DialogKey(VK_TAB, true);
        EXPECT_TRUE(Whole(walk[i])) << "Shift+Tab to control " << GetDlgCtrlID(walk[i]);
    }
}

// The screen turns (the page gets shorter) with the keys on a control low
// on the page: it stays in view.
TEST_F(DialogLayout, APageThatGetsShorterKeepsTheFocusedControlInView)
{
    MakeDialog(Page(WS_CHILD | WS_VISIBLE, 220, kLongText), parent);
    const HWND last = GetDlgItem(dialog, kFirstField + kFieldCount - 1);
    SetFocus(last);
    MoveWindow(dialog, 0, 0, 400, Place(kFirstField + kFieldCount - 1).bottom / 2, true);
    ASSERT_TRUE(IsScrollBarShown(dialog));
    EXPECT_GT(Bar().nPos, 0);
    EXPECT_TRUE(Whole(last));
}

// A list taller than the page (a landscape screen) beside a column of
// buttons: the list shows across the page, so neither it nor a button that
// shows whole moves the page when it takes the keys, as a tap gives them.
TEST_F(DialogLayout, AControlThatShowsAsMuchAsThePageCanTakesTheKeysWithoutMovingIt)
{
    constexpr int kList = 30;
    constexpr int kButton = 31;
    constexpr int kButtons = 6;
    DialogTemplate t = Blank(WS_POPUP | WS_VISIBLE, 150, 90);
    t.items = {{WC_EDIT, kList, 4, 4, 96, 132, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_MULTILINE, u""}};
    for (int i = 0; i < kButtons; ++i)
        t.items.push_back({WC_BUTTON, kButton + i, 104, 4 + 18 * i, 42, 14, WS_VISIBLE | WS_TABSTOP, u"-"});
    MakeDialog(t, parent);
    ASSERT_TRUE(IsScrollBarShown(dialog));
    const HWND list = GetDlgItem(dialog, kList);
    ASSERT_GT(Place(kList).bottom - Place(kList).top, ClientHeight());
    EXPECT_EQ(GetFocus(), list);
    EXPECT_EQ(Bar().nPos, 0) << "the page opens at its top";

    const HWND first = GetDlgItem(dialog, kButton);
    SetFocus(first);
    EXPECT_EQ(Bar().nPos, 0);
    SetFocus(list);
    EXPECT_EQ(Bar().nPos, 0);

    // Scrolled by the pen to show the last buttons, the page stays for
    // them and for the list.
    SendMessage(dialog, WM_VSCROLL, SB_BOTTOM, 0);
    const int bottom = Bar().nPos;
    ASSERT_GT(bottom, 0);
    const HWND last = GetDlgItem(dialog, kButton + kButtons - 1);
    ASSERT_TRUE(Whole(last));
    SetFocus(last);
    SetFocus(list);
    EXPECT_EQ(Bar().nPos, bottom);
    // A button out of view still comes whole into view for the keys.
    ASSERT_FALSE(Whole(first));
    SetFocus(first);
    EXPECT_TRUE(Whole(first));
}

// The first control that takes the keys lies below a tall label, out of
// view: the page opens at its top and gives the keys to the field in view
// beside the label, both when it is made and whenever it gets the keys with
// none of its controls remembered; only a page with no such field scrolls
// to the control below.
TEST_F(DialogLayout, APageOpensAtItsTopWithTheKeysOnAControlInView)
{
    constexpr int kTallLabel = 40;
    constexpr int kLow = 41;
    constexpr int kTop = 42;
    DialogTemplate t = Blank(WS_POPUP | WS_VISIBLE, 100, 60);
    t.items = {
        {WC_STATIC, kTallLabel, 4, 4, 60, 80, WS_VISIBLE, kShortText},
        {WC_EDIT, kLow, 4, 90, 92, 12, kField, u""},
        {WC_EDIT, kTop, 68, 4, 28, 12, kField, u""},
    };
    MakeDialog(t, parent);
    ASSERT_TRUE(IsScrollBarShown(dialog));
    EXPECT_EQ(Bar().nPos, 0);
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kTop));

    SetFocus(parent);
    SetFocus(dialog);
    EXPECT_EQ(Bar().nPos, 0);
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kTop));
    // Tab goes on to the control below, which comes into view.
    DialogKey(VK_TAB);
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kLow));
    EXPECT_TRUE(Whole(GetDlgItem(dialog, kLow)));

    // With no other control to take them, the one below keeps the keys and
    // comes into view, on a page of a window that shows already too.
    DestroyWindow(dialog);
    t.items.pop_back();
    t.style = (t.style & ~WS_POPUP) | WS_CHILD;
    MakeDialog(t, parent);
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kLow));
    EXPECT_TRUE(Whole(GetDlgItem(dialog, kLow)));
}

} // namespace dialog_layout_test
