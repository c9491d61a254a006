// The button control.

#include "ControlButton.h"
#include "ControlImpl.h"
#include "Shell/ShellScreen.h"
#include "WindowSystem/WindowKeys.h"

#include <algorithm>
#include <vector>

namespace Platform::Controls {
namespace {

struct ButtonState {
    static inline const char key = 0;
    HFONT font = nullptr;
    LRESULT check = BST_UNCHECKED;
    bool pushed = false;
    bool focused = false;
    bool spaceDown = false;
};

std::uint32_t TypeOf(HWND hwnd)
{
    return StyleOf(hwnd) & BS_TYPEMASK;
}

bool IsCheckType(std::uint32_t type)
{
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
}

bool IsRadioType(std::uint32_t type)
{
    return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

// Repaints only when the pushed look really changes, so a stream of pen moves inside the button
// causes one repaint rather than one per move.
void SetPushed(HWND hwnd, ButtonState& state, bool pushed)
{
    if (state.pushed != pushed) {
        state.pushed = pushed;
        InvalidateRect(hwnd, nullptr, false);
    }
}

// The auto radio buttons that share the group of `hwnd`, itself included.
std::vector<HWND> RadioGroup(HWND hwnd)
{
    // The group runs from the nearest earlier sibling carrying WS_GROUP (or the first sibling when
    // none does) forward to the next sibling carrying WS_GROUP, which is excluded; only windows of
    // class "button" with type BS_AUTORADIOBUTTON are collected. A window without a parent forms a
    // group of its own.
    std::vector<HWND> group;
    const HWND parent = GetParent(hwnd);
    if (!parent)
        return {hwnd};
    HWND start = hwnd;
    // Walks backwards until a WS_GROUP window or the first sibling; `hwnd` itself ends the walk at
    // once when it carries WS_GROUP.
    while (!(GetWindowLong(start, GWL_STYLE) & WS_GROUP)) {
        const HWND prev = GetWindow(start, GW_HWNDPREV);
        if (!prev)
            break;
        start = prev;
    }
    // `start` may itself carry WS_GROUP, so the stop test skips it and only a later WS_GROUP ends
    // the group.
    for (HWND h = start; h; h = GetWindow(h, GW_HWNDNEXT)) {
        if (h != start && (GetWindowLong(h, GWL_STYLE) & WS_GROUP))
            break;
        // The class name is compared exactly, so only the name u"button" as fetched into this
        // 16-character buffer matches.
        char16_t cls[16];
        GetClassName(h, cls, 16);
        if (std::u16string_view(cls) == u"button" &&
            (static_cast<std::uint32_t>(GetWindowLong(h, GWL_STYLE)) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
            group.push_back(h);
    }
    return group;
}

// Every state change goes through BM_SETCHECK, so SetCheck normalises it and repaints. Plain push
// buttons and the non-auto check box and radio types change nothing here and only send BN_CLICKED,
// leaving the parent to set their check.
void Click(HWND hwnd, ButtonState& state)
{
    switch (TypeOf(hwnd)) {
    case BS_AUTOCHECKBOX:
        SendMessage(hwnd, BM_SETCHECK, state.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
        break;
    case BS_AUTO3STATE:
        // Cycles unchecked, checked, indeterminate and back: 0 to 1, 1 to 2, 2 to 0.
        SendMessage(hwnd, BM_SETCHECK, static_cast<WPARAM>((state.check + 1) % 3), 0);
        break;
    case BS_AUTORADIOBUTTON:
        // The other auto radio buttons of the group are unchecked before this one is checked, so
        // the group never shows two checks at once.
        for (HWND other : RadioGroup(hwnd))
            if (other != hwnd)
                SendMessage(other, BM_SETCHECK, BST_UNCHECKED, 0);
        SendMessage(hwnd, BM_SETCHECK, BST_CHECKED, 0);
        break;
    default:
        break;
    }
    Notify(hwnd, BN_CLICKED);
}

// Creates its brushes and pens for each call and deletes them only after the original objects are
// selected back. An indeterminate box is filled with the button face colour; checked and
// indeterminate check boxes both get the tick.
void DrawBox(HDC hdc, const RECT& box, bool radio, LRESULT check, bool enabled)
{
    const COLORREF ink = GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
    HBRUSH fill = CreateSolidBrush(check == BST_INDETERMINATE ? GetSysColor(COLOR_BTNFACE) : GetSysColor(COLOR_WINDOW));
    HPEN pen = CreatePen(PS_SOLID, 1, ink);
    HGDIOBJ oldBrush = SelectObject(hdc, fill);
    HGDIOBJ oldPen = SelectObject(hdc, pen);
    const int w = box.right - box.left;
    if (radio) {
        Ellipse(hdc, box.left, box.top, box.right, box.bottom);
        if (check == BST_CHECKED) {
            HBRUSH dot = CreateSolidBrush(ink);
            SelectObject(hdc, dot);
            // The dot sits inside the ring at a quarter of the side, and at least 2 px in. A 13 px
            // box gives an inset of 3 and a 7 px dot.
            const int inset = std::max(2, w / 4);
            Ellipse(hdc, box.left + inset, box.top + inset, box.right - inset, box.bottom - inset);
            SelectObject(hdc, fill);
            DeleteObject(dot);
        }
    } else {
        Rectangle(hdc, box.left, box.top, box.right, box.bottom);
        if (check != BST_UNCHECKED) {
            // A tick of two strokes, a little heavier on larger boxes.
            HPEN tick = CreatePen(PS_SOLID, std::max(1, w / 7), ink);
            SelectObject(hdc, tick);
            // Worked for w = 13: the points are (2,6), (5,9) and (10,3) from the box's corner,
            // drawn with a pen width of max(1, 13/7) = 1.
            const POINT points[] = {{box.left + w / 5, box.top + w / 2},
                                    {box.left + w * 2 / 5, box.top + w * 7 / 10},
                                    {box.left + w * 4 / 5, box.top + w / 4}};
            Polyline(hdc, points, 3);
            // The frame pen goes back in before the tick pen is deleted, so no deleted object
            // stays selected in `hdc`.
            SelectObject(hdc, pen);
            DeleteObject(tick);
        }
    }
    SelectObject(hdc, oldBrush);
    SelectObject(hdc, oldPen);
    DeleteObject(fill);
    DeleteObject(pen);
}

// The check box's or radio button's box, and the width its text has beside
// it.
int BoxSide(HWND hwnd)
{
    // The box is 13 px scaled, but never taller than the client; a client 10 px high gets a 10 px
    // box.
    return std::min<int>(ClientOf(hwnd).bottom, Platform::ScaleY(13));
}

// `width` 0: the button's own.
int TextWidth(HWND hwnd, int width = 0)
{
    // Subtracts the box and a 4 px scaled gap. With a width of 200 and no scaling this is 200 - 13
    // - 4 = 183, and it never goes below 0.
    return std::max(0, (width > 0 ? width : static_cast<int>(ClientOf(hwnd).right)) - BoxSide(hwnd) -
                           Platform::ScaleX(4));
}

// Draws one of three layouts from the style: push-like (push buttons, and check or radio buttons
// with BS_PUSHLIKE), the group box, or a box with its text beside it.
void PaintButton(HWND hwnd, const ButtonState& state)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    RECT client = ClientOf(hwnd);
    const std::uint32_t style = StyleOf(hwnd);
    const std::uint32_t type = style & BS_TYPEMASK;
    const bool enabled = IsWindowEnabled(hwnd);
    const std::u16string text = TextOf(hwnd);
    HGDIOBJ oldFont = SelectObject(hdc, FontOr(state.font));
    SetBkMode(hdc, TRANSPARENT);
    const bool pushLike = type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || (style & BS_PUSHLIKE);

    if (pushLike) {
        HBRUSH face = ControlBrush(hwnd, hdc, WM_CTLCOLORBTN, GetSysColorBrush(COLOR_BTNFACE));
        (void)face;
        SetTextColor(hdc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
        FillRect(hdc, &client, GetSysColorBrush(COLOR_BTNFACE));
        RECT edge = client;
        // The default push button gets a one-pixel black frame, and its raised or sunken edge is
        // drawn inside that frame.
        if (type == BS_DEFPUSHBUTTON) {
            FrameRect(hdc, &edge, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
            InflateRect(&edge, -1, -1);
        }
        // A push-like check or radio button shows down while its check is non-zero, indeterminate
        // included; a true push button shows down only while held.
        const bool down = state.pushed || (!(type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) && state.check);
        DrawEdge(hdc, &edge, down ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
        RECT textRect = client;
        // The text moves 1 px right and down with the sunken edge, so it looks pressed in.
        if (down)
            OffsetRect(&textRect, 1, 1);
        DrawText(hdc, text.c_str(), static_cast<int>(text.size()), &textRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        if (state.focused) {
            RECT focus = edge;
            InflateRect(&focus, -3, -3);
            DrawFocusRect(hdc, &focus);
        }
    } else if (type == BS_GROUPBOX) {
        FillRect(hdc, &client, ControlBrush(hwnd, hdc, WM_CTLCOLORSTATIC, GetSysColorBrush(COLOR_STATIC)));
        TEXTMETRICW tm;
        GetTextMetrics(hdc, &tm);
        // The frame starts half a text line down, so its top line runs through the middle of the
        // label.
        RECT frame{client.left, client.top + tm.tmHeight / 2, client.right, client.bottom};
        FrameRect(hdc, &frame, GetSysColorBrush(COLOR_BTNSHADOW));
        if (!text.empty()) {
            SIZE extent;
            GetTextExtentPoint32(hdc, text.c_str(), static_cast<int>(text.size()), &extent);
            // The label area, from 6 px to the text extent plus 10 px, is filled with the
            // background to blank the frame line behind it. The text is then shifted 2 px, leaving
            // 2 px clear on each side of it.
            RECT label{client.left + 6, client.top, client.left + 10 + extent.cx, client.top + tm.tmHeight};
            FillRect(hdc, &label, ControlBrush(hwnd, hdc, WM_CTLCOLORSTATIC, GetSysColorBrush(COLOR_STATIC)));
            OffsetRect(&label, 2, 0);
            DrawText(hdc, text.c_str(), static_cast<int>(text.size()), &label, DT_SINGLELINE);
        }
    } else {
        FillRect(hdc, &client, ControlBrush(hwnd, hdc, WM_CTLCOLORSTATIC, GetSysColorBrush(COLOR_STATIC)));
        const int height = client.bottom - client.top;
        const int side = BoxSide(hwnd);
        // A text too long for its line wraps; its lines stand centred as
        // one block, the box beside the first.
        const int lineHeight = LineHeight(state.font);
        // Empty text measures as an empty rectangle, so it never counts as wrapping.
        const RECT block = text.empty() ? RECT{} : MeasureText(state.font, text, TextWidth(hwnd), DT_WORDBREAK);
        const bool wraps = block.bottom > lineHeight;
        // Worked: client height 40, line height 16, block height 32 and box side 13 give textTop
        // 4. The box top is then 4 + (16 - 13) / 2 = 5 when the text wraps, and (40 - 13) / 2 = 13
        // when it does not.
        const int textTop = std::max(0, (height - static_cast<int>(block.bottom)) / 2);
        const int top = wraps ? textTop + std::max(0, (lineHeight - side) / 2) : (height - side) / 2;
        const bool boxRight = (style & BS_LEFTTEXT) != 0;
        const RECT box = boxRight ? RECT{client.right - side, top, client.right, top + side}
                                  : RECT{client.left, top, client.left + side, top + side};
        DrawBox(hdc, box, IsRadioType(type), state.check, enabled);
        const int gap = Platform::ScaleX(4);
        RECT textRect = boxRight ? RECT{client.left, client.top, box.left - gap, client.bottom}
                                 : RECT{box.right + gap, client.top, client.right, client.bottom};
        // Copied before `textRect.top` moves for wrapped text, so the focus measurement starts
        // from the client's top.
        RECT measured = textRect;
        if (wraps) {
            textRect.top = textTop;
            DrawText(hdc, text.c_str(), static_cast<int>(text.size()), &textRect, DT_WORDBREAK);
        } else {
            DrawText(hdc, text.c_str(), static_cast<int>(text.size()), &textRect, DT_VCENTER | DT_SINGLELINE);
        }
        if (state.focused && !text.empty()) {
            // DT_CALCRECT only measures. The focus rectangle is then centred on the client height
            // with 1 px to spare above, below and at each side. A client 24 px high with text 16
            // px high gives a rectangle from 3 to 21.
            DrawText(hdc, text.c_str(), static_cast<int>(text.size()), &measured,
                     (wraps ? DT_WORDBREAK : DT_SINGLELINE) | DT_CALCRECT);
            const int textHeight = measured.bottom - measured.top;
            measured.top = (height - textHeight) / 2 - 1;
            measured.bottom = measured.top + textHeight + 2;
            InflateRect(&measured, 1, 0);
            DrawFocusRect(hdc, &measured);
        } else if (state.focused) {
            // A box whose label is a control of its own shows the keys
            // around the box.
            RECT ring = box;
            InflateRect(&ring, 2, 2);
            // Clipped to the client, so a ring around a box that touches the edge still shows in
            // full.
            IntersectRect(&ring, &ring, &client);
            DrawFocusRect(hdc, &ring);
        }
    }
    SelectObject(hdc, oldFont);
    EndPaint(hwnd, &ps);
}

// ---- Messages -----------------------------------------------------------

// A group box frames controls made after it, which the window system puts
// below it: it goes to the bottom before it first shows, so that they show
// through and take the pen.
void PaintInOrder(HWND hwnd, const ButtonState& state)
{
    // Moves only when the group box is not already last, and uses SWP_NOREDRAW because it runs
    // while a paint is pending.
    if (TypeOf(hwnd) == BS_GROUPBOX && GetWindow(hwnd, GW_HWNDLAST) != hwnd)
        SetWindowPos(hwnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
    PaintButton(hwnd, state);
}

void FocusChanged(HWND hwnd, ButtonState& state, bool focused)
{
    // Losing the focus cancels a press in progress, from Space or from the pen, without clicking.
    if (!focused) {
        state.spaceDown = false;
        SetPushed(hwnd, state, false);
    }
    if (StyleOf(hwnd) & BS_NOTIFY)
        Notify(hwnd, focused ? BN_SETFOCUS : BN_KILLFOCUS);
    // Arrowing onto an auto radio button checks it.
    if (focused && TypeOf(hwnd) == BS_AUTORADIOBUTTON && state.check != BST_CHECKED &&
        (GetKeyState(VK_UP) < 0 || GetKeyState(VK_DOWN) < 0 || GetKeyState(VK_LEFT) < 0 || GetKeyState(VK_RIGHT) < 0))
        Click(hwnd, state);
}

constexpr CommonAnswers<ButtonState, const ButtonState> kCommon{
    .paint = &PaintInOrder,
    .focused = &ButtonState::focused,
    .focusChanged = &FocusChanged,
    .font = &ButtonState::font,
    .fontChanged = &RepaintForFont<ButtonState>,
};

LRESULT SetTextAndRepaint(HWND hwnd, ButtonState&, WPARAM wParam, LPARAM lParam)
{
    // The default handler stores the text, and a full repaint is needed because the text is drawn
    // only in PaintButton.
    const LRESULT r = DefWindowProc(hwnd, WM_SETTEXT, wParam, lParam);
    InvalidateRect(hwnd, nullptr, false);
    return r;
}

// A check box's or radio button's text wraps; a push button's and a group
// box's stay on one line.
LRESULT TextHeight(HWND hwnd, ButtonState& state, WPARAM width, LPARAM)
{
    // `width` is the width offered to the button; 0 means its own client width. The answer is 0
    // for push-like buttons, group boxes and empty text.
    const std::uint32_t type = TypeOf(hwnd);
    const std::u16string text = TextOf(hwnd);
    if ((!IsCheckType(type) && !IsRadioType(type)) || (StyleOf(hwnd) & BS_PUSHLIKE) || text.empty())
        return 0;
    return MeasureText(state.font, text, TextWidth(hwnd, static_cast<int>(width)), DT_WORDBREAK).bottom;
}

LRESULT DialogCode(HWND hwnd, ButtonState&, WPARAM, LPARAM)
{
    // A plain check box falls through to DLGC_BUTTON alone; only BS_PUSHBUTTON adds
    // DLGC_UNDEFPUSHBUTTON.
    const std::uint32_t type = TypeOf(hwnd);
    if (type == BS_GROUPBOX)
        return DLGC_STATIC;
    if (IsRadioType(type))
        return DLGC_BUTTON | DLGC_RADIOBUTTON;
    if (type == BS_DEFPUSHBUTTON)
        return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    return DLGC_BUTTON | (type == BS_PUSHBUTTON ? DLGC_UNDEFPUSHBUTTON : 0);
}

LRESULT GetCheck(HWND hwnd, ButtonState& state, WPARAM, LPARAM)
{
    const std::uint32_t type = TypeOf(hwnd);
    // Push buttons and group boxes report unchecked whatever `check` holds.
    return (IsCheckType(type) || IsRadioType(type)) ? state.check : BST_UNCHECKED;
}

LRESULT SetCheck(HWND hwnd, ButtonState& state, WPARAM wParam, LPARAM)
{
    const std::uint32_t type = TypeOf(hwnd);
    LRESULT check = static_cast<LRESULT>(wParam);
    // Normalises the request: 5 becomes unchecked, and 2 on a two-state check box or a radio
    // button becomes checked. It is stored only for check and radio types, it repaints only on a
    // change, and it always answers 0.
    if (check != BST_CHECKED && check != BST_INDETERMINATE)
        check = BST_UNCHECKED;
    if (check == BST_INDETERMINATE && type != BS_3STATE && type != BS_AUTO3STATE)
        check = BST_CHECKED;
    if ((IsCheckType(type) || IsRadioType(type)) && state.check != check) {
        state.check = check;
        InvalidateRect(hwnd, nullptr, false);
    }
    return 0;
}

LRESULT GetPushState(HWND, ButtonState& state, WPARAM, LPARAM)
{
    // The check state and the flags combine, for example checked, held and focused: 1 | 4 | 8 =
    // 13.
    return state.check | (state.pushed ? BST_PUSHED : 0) | (state.focused ? BST_FOCUS : 0);
}

LRESULT SetPushState(HWND hwnd, ButtonState& state, WPARAM wParam, LPARAM)
{
    // Changes only the look; it never clicks, whatever the value of `wParam`.
    SetPushed(hwnd, state, wParam != 0);
    return 0;
}

LRESULT SetType(HWND hwnd, ButtonState&, WPARAM wParam, LPARAM lParam)
{
    // Replaces only the type bits and keeps every other style bit; `lParam` asks for a redraw.
    SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG_PTR>((StyleOf(hwnd) & ~BS_TYPEMASK) | (wParam & BS_TYPEMASK)));
    if (lParam)
        InvalidateRect(hwnd, nullptr, false);
    return 0;
}

LRESULT ClickIfEnabled(HWND hwnd, ButtonState& state, WPARAM, LPARAM)
{
    // BM_CLICK on a disabled button does nothing.
    if (IsWindowEnabled(hwnd))
        Click(hwnd, state);
    return 0;
}

LRESULT PenDown(HWND hwnd, ButtonState& state, WPARAM, LPARAM)
{
    if (TypeOf(hwnd) == BS_GROUPBOX)
        return 0;
    // Takes the focus first, which may send BN_SETFOCUS, then captures the pen so that moves and
    // the lift arrive even outside the button.
    SetFocus(hwnd);
    SetCapture(hwnd);
    SetPushed(hwnd, state, true);
    return 0;
}

// The button shows pushed while the captured pen is over it.
LRESULT PenMove(HWND hwnd, ButtonState& state, WPARAM, LPARAM lParam)
{
    if (GetCapture() == hwnd) {
        RECT client = ClientOf(hwnd);
        SetPushed(hwnd, state, PtInRect(&client, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}));
    }
    return 0;
}

LRESULT PenUp(HWND hwnd, ButtonState& state, WPARAM, LPARAM)
{
    if (GetCapture() == hwnd) {
        // Read before ReleaseCapture, because the WM_CAPTURECHANGED it brings reaches CaptureLost,
        // which clears `pushed`. The value is true only if the last move left the pen inside.
        const bool inside = state.pushed;
        ReleaseCapture();
        SetPushed(hwnd, state, false);
        if (inside)
            Click(hwnd, state);
    }
    return 0;
}

LRESULT CaptureLost(HWND hwnd, ButtonState& state, WPARAM, LPARAM)
{
    // A press made with Space survives a capture change, while a pen press is cancelled so the
    // button does not stay sunken.
    if (!state.spaceDown)
        SetPushed(hwnd, state, false);
    return 0;
}

LRESULT KeyDown(HWND hwnd, ButtonState& state, WPARAM wParam, LPARAM)
{
    // Key auto-repeat only asserts the pushed look again. Group boxes ignore Space.
    if (wParam == VK_SPACE && TypeOf(hwnd) != BS_GROUPBOX) {
        state.spaceDown = true;
        SetPushed(hwnd, state, true);
    }
    return 0;
}

LRESULT KeyUp(HWND hwnd, ButtonState& state, WPARAM wParam, LPARAM)
{
    // Clicks only if the button is still pushed at the lift: losing the focus clears `spaceDown`,
    // and BM_SETSTATE 0 can clear `pushed` in between.
    if (wParam == VK_SPACE && state.spaceDown) {
        state.spaceDown = false;
        const bool pushed = state.pushed;
        SetPushed(hwnd, state, false);
        if (pushed)
            Click(hwnd, state);
    }
    return 0;
}

// A double click is routed to PenDown, so a quick second tap works as a fresh press.
constexpr MessageRow<ButtonState> kMessages[] = {
    {WM_SETTEXT, &SetTextAndRepaint},
    {WM_GETTEXTHEIGHT, &TextHeight},
    {WM_GETDLGCODE, &DialogCode},
    {BM_GETCHECK, &GetCheck},
    {BM_SETCHECK, &SetCheck},
    {BM_GETSTATE, &GetPushState},
    {BM_SETSTATE, &SetPushState},
    {BM_SETSTYLE, &SetType},
    {BM_CLICK, &ClickIfEnabled},
    {WM_LBUTTONDOWN, &PenDown},
    {WM_LBUTTONDBLCLK, &PenDown},
    {WM_MOUSEMOVE, &PenMove},
    {WM_LBUTTONUP, &PenUp},
    {WM_CAPTURECHANGED, &CaptureLost},
    {WM_KEYDOWN, &KeyDown},
    {WM_KEYUP, &KeyUp},
};

} // namespace

LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return TableProc(kMessages, kCommon, hwnd, msg, wParam, lParam);
}

} // namespace Platform::Controls

bool CheckDlgButton(HWND dialog, int id, UINT check)
{
    const HWND button = GetDlgItem(dialog, id);
    if (!button)
        return false;
    SendMessage(button, BM_SETCHECK, check, 0);
    return true;
}

UINT IsDlgButtonChecked(HWND dialog, int id)
{
    // A missing button reads as 0, the same as unchecked.
    const HWND button = GetDlgItem(dialog, id);
    return button ? static_cast<UINT>(SendMessage(button, BM_GETCHECK, 0, 0)) : 0;
}

bool CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId)
{
    bool found = false;
    for (int id = firstId; id <= lastId; ++id) {
        const HWND button = GetDlgItem(dialog, id);
        if (!button)
            continue;
        found = found || id == checkId;
        SendMessage(button, BM_SETCHECK, id == checkId ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    return found;
}
