// The up-down control and its buddy.

#include "ControlUpDown.h"
#include "ControlImpl.h"
#include "ControlScrollBar.h"
#include "WindowSystem/WindowKeys.h"

#include <algorithm>
#include <optional>
#include <string>

namespace Platform::Controls {
namespace {

// Per-control state. lower and upper are kept as the caller set them and may be reversed (lower
// above upper). Low and High give the ordered ends, and pos is clamped between them by SetPos and
// both range setters.
struct UpDownState {
    static inline const char key = 0;
    int lower = 0;
    int upper = 100;
    int pos = 0;
    // pressed is nonzero only from PenDown until CaptureLost.
    HWND buddy = nullptr;
    // +1 while the pen holds the up arrow, -1 the down arrow.
    int pressed = 0;
    // Whether the pen is over the pressed arrow. Paint sinks the arrow and Repeat steps only while
    // this holds, so dragging off pauses the repeat without ending the press.
    bool overPressed = false;
    // KeyDown sets this whenever an arrow key takes a step.
    bool keyHeld = false;
};

// Kept on the buddy under the address of key. old is the buddy's previous window procedure, which
// every message is chained to. updown is the control that arrow keys are forwarded to; Unhook
// nulls it when the hook has to stay in the chain.
struct BuddyHook {
    static inline const char key = 0;
    WNDPROC old = nullptr;
    HWND updown = nullptr;
};

// For a reversed range, say lower 100 and upper 0, Low gives 0 and High gives 100.
int Low(const UpDownState& s)
{
    return std::min(s.lower, s.upper);
}

int High(const UpDownState& s)
{
    return std::max(s.lower, s.upper);
}

bool Horizontal(HWND hwnd)
{
    return (StyleOf(hwnd) & UDS_HORZ) != 0;
}

// Plain decimal with an optional sign and spaces around it.
std::optional<long long> ParseNumber(std::u16string_view text)
{
    // Accepts only spaces, at most one sign, at least one digit, then spaces. For example, "  -12
    // " gives -12, while "", "+" and "1 2" give nullopt. Parsing gives up once the value passes
    // 2^40, so it never overflows long long, and any such value would fail the caller's range
    // check anyway.
    size_t i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    long long value = 0;
    size_t digits = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i, ++digits) {
        value = value * 10 + (text[i] - u'0');
        if (value > (1LL << 40))
            return std::nullopt;
    }
    while (i < text.size() && text[i] == u' ')
        ++i;
    if (!digits || i != text.size())
        return std::nullopt;
    return negative ? -value : value;
}

// The buddy's text is read or written only with UDS_SETBUDDYINT and a buddy that still exists.
bool UsesBuddyText(HWND hwnd, const UpDownState& s)
{
    return s.buddy && IsWindow(s.buddy) && (StyleOf(hwnd) & UDS_SETBUDDYINT);
}

// Takes up a number the user typed in the buddy; false when its text is no
// number in range.
bool ReadBuddy(HWND hwnd, UpDownState& s)
{
    // With no text buddy there is nothing to read, so the current pos stands and counts as
    // success.
    if (!UsesBuddyText(hwnd, s))
        return true;
    const auto value = ParseNumber(TextOf(s.buddy));
    // Unparsable or out-of-range text leaves pos untouched. With range 0..100, "150" returns false
    // and pos is kept.
    if (!value || *value < Low(s) || *value > High(s))
        return false;
    s.pos = static_cast<int>(*value);
    return true;
}

void ShowInBuddy(HWND hwnd, const UpDownState& s)
{
    if (!UsesBuddyText(hwnd, s))
        return;
    // to_string yields only ASCII digits and '-', so widening each char to char16_t gives the same
    // text.
    const std::string digits = std::to_string(s.pos);
    SetWindowText(s.buddy, std::u16string(digits.begin(), digits.end()).c_str());
}

// Clamps to the ordered range, shows the result in the buddy and returns the previous position.
// With range 0..100, a request of 250 sets 100. No notification is sent from here.
LRESULT SetPos(HWND hwnd, UpDownState& s, long long pos)
{
    const int old = s.pos;
    s.pos = static_cast<int>(std::clamp<long long>(pos, Low(s), High(s)));
    ShowInBuddy(hwnd, s);
    return old;
}

void Tell(HWND hwnd, const UpDownState& s, unsigned code)
{
    // The scroll code is reported as vertical unless UDS_HORZ is set, and it carries the current
    // pos.
    TellScroll(hwnd, !Horizontal(hwnd), code, s.pos);
}

// One step: +1 up (towards the upper end), -1 down.
void Step(HWND hwnd, UpDownState& s, int direction)
{
    // The buddy's text is read first so a typed number is the base of the step. If the text is
    // invalid, the step starts from the last kept pos.
    ReadBuddy(hwnd, s);
    NMUPDOWN nm;
    nm.iPos = s.pos;
    // Up always moves towards upper. With lower 100, upper 0 and pos 50, an up step has iDelta -1
    // and gives 49.
    nm.iDelta = s.upper >= s.lower ? direction : -direction;
    // A nonzero answer to UDN_DELTAPOS vetoes the step. The parent may also destroy the control
    // while answering, so nothing more runs once the window is gone.
    if (NotifyRecord(hwnd, &nm.hdr, UDN_DELTAPOS) != 0 || !IsWindow(hwnd))
        return;
    // nm.iDelta is read back after the notification, so a delta changed by the parent is the one
    // applied.
    long long next = static_cast<long long>(s.pos) + nm.iDelta;
    const bool wrap = (StyleOf(hwnd) & UDS_WRAP) != 0;
    // Overshoot goes to the far end with UDS_WRAP and to the near end without it. With range 0..10
    // and pos 10, +1 gives 0 with wrapping. Without wrapping it stays 10, and the equality check
    // below then skips the notification.
    if (next > High(s))
        next = wrap ? Low(s) : High(s);
    else if (next < Low(s))
        next = wrap ? High(s) : Low(s);
    if (next == s.pos)
        return;
    SetPos(hwnd, s, next);
    Tell(hwnd, s, SB_THUMBPOSITION);
}

// ---- The buddy --------------------------------------------------------------

LRESULT BuddyHookProc(HWND buddy, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Forwards the buddy's up and down key presses to the up-down, and asks the dialog to leave
    // arrow keys to the buddy. Once the up-down or its state is gone, every message simply goes
    // down the old chain.
    auto hook = std::static_pointer_cast<BuddyHook>(GetWindowExtra(buddy, &BuddyHook::key));
    if (!hook)
        return DefWindowProc(buddy, msg, wParam, lParam);
    const bool arrow = wParam == VK_UP || wParam == VK_DOWN;
    if (IsWindow(hook->updown) && StateOf<UpDownState>(hook->updown)) {
        if ((msg == WM_KEYDOWN || msg == WM_KEYUP) && arrow)
            return SendMessage(hook->updown, msg, wParam, lParam);
        if (msg == WM_GETDLGCODE)
            return CallWindowProc(hook->old, buddy, msg, wParam, lParam) | DLGC_WANTARROWS;
    }
    return CallWindowProc(hook->old, buddy, msg, wParam, lParam);
}

// The old procedure is restored only if this hook is still the buddy's outermost procedure.
// Otherwise the hook is left in the chain with updown nulled, and IsWindow then fails in
// BuddyHookProc.
void Unhook(HWND buddy)
{
    if (!buddy || !IsWindow(buddy))
        return;
    auto hook = std::static_pointer_cast<BuddyHook>(GetWindowExtra(buddy, &BuddyHook::key));
    if (!hook)
        return;
    if (GetWindowLong(buddy, GWL_WNDPROC) == reinterpret_cast<LONG_PTR>(&BuddyHookProc)) {
        SetWindowLong(buddy, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(hook->old));
        SetWindowExtra(buddy, &BuddyHook::key, nullptr);
    } else {
        // Someone subclassed the buddy after us: stay in its chain, idle.
        hook->updown = nullptr;
    }
}

// With an align style, the buddy's rectangle is shared: the buddy narrows by the control's width
// and the control takes its height. For example, a buddy 100 wide at x 10 with a 16-wide control
// and UDS_ALIGNRIGHT becomes 84 wide at 10, with the control at 94.
void Align(HWND hwnd, HWND buddy)
{
    const std::uint32_t style = StyleOf(hwnd);
    if (!(style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)))
        return;
    RECT b;
    GetWindowRect(buddy, &b);
    // Already on the buddy's edge (the buddy set again, or a page that loads
    // twice): the field is the two together, so the buddy narrows only once.
    RECT u;
    GetWindowRect(hwnd, &u);
    if (u.top == b.top && u.bottom == b.bottom) {
        if ((style & UDS_ALIGNRIGHT) && u.left == b.right)
            b.right = u.right;
        else if ((style & UDS_ALIGNLEFT) && u.right == b.left)
            b.left = u.left;
    }
    POINT corners[2] = {{b.left, b.top}, {b.right, b.bottom}};
    // Screen coordinates are converted into the parent's client coordinates, which MoveWindow
    // expects for a child.
    MapWindowPoints(nullptr, GetParent(hwnd), corners, 2);
    const int width = ClientOf(hwnd).right;
    const int height = corners[1].y - corners[0].y;
    // Clamped at 0 when the control is wider than the buddy.
    const int buddyWidth = std::max(0, corners[1].x - corners[0].x - width);
    if (style & UDS_ALIGNRIGHT) {
        MoveWindow(buddy, corners[0].x, corners[0].y, buddyWidth, height, true);
        MoveWindow(hwnd, corners[0].x + buddyWidth, corners[0].y, width, height, true);
    } else {
        MoveWindow(hwnd, corners[0].x, corners[0].y, width, height, true);
        MoveWindow(buddy, corners[0].x + width, corners[0].y, buddyWidth, height, true);
    }
}

HWND Attach(HWND hwnd, UpDownState& s, HWND buddy)
{
    // The old buddy is unhooked first and returned, as UDM_SETBUDDY replies. A null or dead handle
    // leaves the control with no buddy.
    const HWND old = s.buddy;
    Unhook(old);
    s.buddy = buddy && IsWindow(buddy) ? buddy : nullptr;
    if (!s.buddy)
        return old;
    if (StyleOf(hwnd) & UDS_ARROWKEYS) {
        auto hook = std::make_shared<BuddyHook>();
        hook->updown = hwnd;
        // The hook is stored before the procedure is swapped, so BuddyHookProc always finds it.
        SetWindowExtra(s.buddy, &BuddyHook::key, hook);
        hook->old = reinterpret_cast<WNDPROC>(
            SetWindowLong(s.buddy, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&BuddyHookProc)));
    }
    Align(hwnd, s.buddy);
    return old;
}

// ---- Pen and paint ----------------------------------------------------------

// Which arrow a point is on: +1 up, -1 down, 0 outside.
int ArrowAt(HWND hwnd, POINT p)
{
    const RECT c = ClientOf(hwnd);
    if (!PtInRect(&c, p))
        return 0;
    if (Horizontal(hwnd))
        return p.x >= c.right / 2 ? 1 : -1;
    return p.y < c.bottom / 2 ? 1 : -1;
}

void Paint(HWND hwnd, const UpDownState& s)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    const RECT c = ClientOf(hwnd);
    const bool horizontal = Horizontal(hwnd);
    const bool enabled = IsWindowEnabled(hwnd);
    // These boxes split the client area at the same midpoint as ArrowAt, so what is drawn matches
    // what is hit.
    const RECT upBox = horizontal ? RECT{c.right / 2, 0, c.right, c.bottom} : RECT{0, 0, c.right, c.bottom / 2};
    const RECT downBox = horizontal ? RECT{0, 0, c.right / 2, c.bottom} : RECT{0, c.bottom / 2, c.right, c.bottom};
    // A pressed arrow moves down and right with its sunken face.
    const bool upSunken = s.pressed == 1 && s.overPressed;
    const bool downSunken = s.pressed == -1 && s.overPressed;
    DrawArrowButton(hdc, upBox, horizontal ? Arrow::Right : Arrow::Up, upSunken, enabled, upSunken ? 1 : 0);
    DrawArrowButton(hdc, downBox, horizontal ? Arrow::Left : Arrow::Down, downSunken, enabled, downSunken ? 1 : 0);
    EndPaint(hwnd, &ps);
}

constexpr CommonAnswers<UpDownState, const UpDownState> kCommon{.paint = &Paint};

// ---- Messages -----------------------------------------------------------

LRESULT SetRange(HWND, UpDownState& s, WPARAM, LPARAM lParam)
{
    s.upper = static_cast<std::int16_t>(LOWORD(static_cast<std::uintptr_t>(lParam)));
    s.lower = static_cast<std::int16_t>(HIWORD(static_cast<std::uintptr_t>(lParam)));
    s.pos = std::clamp(s.pos, Low(s), High(s));
    return 0;
}

LRESULT GetRange(HWND, UpDownState& s, WPARAM, LPARAM)
{
    // Packed the same way SetRange reads it, and truncated to 16 bits.
    return MAKELPARAM(s.upper, s.lower);
}

LRESULT SetRange32(HWND, UpDownState& s, WPARAM wParam, LPARAM lParam)
{
    s.lower = static_cast<int>(wParam);
    s.upper = static_cast<int>(lParam);
    s.pos = std::clamp(s.pos, Low(s), High(s));
    return 0;
}

// Either output pointer may be null.
LRESULT GetRange32(HWND, UpDownState& s, WPARAM wParam, LPARAM lParam)
{
    if (wParam)
        *reinterpret_cast<int*>(wParam) = s.lower;
    if (lParam)
        *reinterpret_cast<int*>(lParam) = s.upper;
    return 0;
}

// Sign-extends the low word and then clamps, so 0xFFFF asks for -1.
LRESULT SetPos16(HWND hwnd, UpDownState& s, WPARAM, LPARAM lParam)
{
    return SetPos(hwnd, s, static_cast<std::int16_t>(LOWORD(static_cast<std::uintptr_t>(lParam))));
}

LRESULT SetPos32(HWND hwnd, UpDownState& s, WPARAM, LPARAM lParam)
{
    return SetPos(hwnd, s, static_cast<int>(lParam));
}

// Both read the buddy's text first and say whether it held a number.
LRESULT GetPos16(HWND hwnd, UpDownState& s, WPARAM, LPARAM)
{
    const bool ok = ReadBuddy(hwnd, s);
    return MAKELPARAM(s.pos, ok ? 0 : 1);
}

LRESULT GetPos32(HWND hwnd, UpDownState& s, WPARAM, LPARAM lParam)
{
    const bool ok = ReadBuddy(hwnd, s);
    // Receives true on failure.
    if (lParam)
        *reinterpret_cast<bool*>(lParam) = !ok;
    return s.pos;
}

LRESULT SetBuddy(HWND hwnd, UpDownState& s, WPARAM wParam, LPARAM)
{
    return reinterpret_cast<LRESULT>(Attach(hwnd, s, reinterpret_cast<HWND>(wParam)));
}

LRESULT GetBuddy(HWND, UpDownState& s, WPARAM, LPARAM)
{
    return reinterpret_cast<LRESULT>(s.buddy);
}

// A press on an arrow steps at once and repeats while held.
LRESULT PenDown(HWND hwnd, UpDownState& s, WPARAM, LPARAM lParam)
{
    const int arrow = ArrowAt(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    if (!arrow || !IsWindowEnabled(hwnd))
        return 0;
    SetCapture(hwnd);
    s.pressed = arrow;
    s.overPressed = true;
    InvalidateRect(hwnd, nullptr, false);
    Step(hwnd, s, arrow);
    if (IsWindow(hwnd) && s.pressed)
        SetTimer(hwnd, kRepeatTimer, kFirstRepeatMs, nullptr);
    return 0;
}

// The pressed arrow shows sunken only while the pen is over it.
LRESULT PenMove(HWND hwnd, UpDownState& s, WPARAM, LPARAM lParam)
{
    // Only the captured press is tracked. Repainting happens only when the over state flips.
    if (GetCapture() == hwnd && s.pressed) {
        const bool over = ArrowAt(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}) == s.pressed;
        if (over != s.overPressed) {
            s.overPressed = over;
            InvalidateRect(hwnd, nullptr, false);
        }
    }
    return 0;
}

LRESULT PenUp(HWND hwnd, UpDownState&, WPARAM, LPARAM)
{
    // The press itself ends in CaptureLost, the WM_CAPTURECHANGED handler. This handler only gives
    // up the capture.
    if (GetCapture() == hwnd)
        ReleaseCapture();
    return 0;
}

LRESULT CaptureLost(HWND hwnd, UpDownState& s, WPARAM, LPARAM)
{
    // Reached both on release and when another window takes the capture. The pressed check ensures
    // SB_ENDSCROLL goes out once per press.
    if (s.pressed) {
        KillTimer(hwnd, kRepeatTimer);
        s.pressed = 0;
        s.overPressed = false;
        InvalidateRect(hwnd, nullptr, false);
        Tell(hwnd, s, SB_ENDSCROLL);
    }
    return 0;
}

LRESULT Repeat(HWND hwnd, UpDownState& s, WPARAM wParam, LPARAM)
{
    if (wParam == kRepeatTimer)
        RepeatTick(hwnd, [&] { return s.pressed != 0; },
                   [&] {
                       if (s.overPressed)
                           Step(hwnd, s, s.pressed);
                   });
    return 0;
}

LRESULT KeyDown(HWND hwnd, UpDownState& s, WPARAM wParam, LPARAM)
{
    // Up and right step +1, down and left step -1, and other keys are ignored. Each auto-repeated
    // key-down steps again.
    const int direction = (wParam == VK_UP || wParam == VK_RIGHT)    ? 1
                          : (wParam == VK_DOWN || wParam == VK_LEFT) ? -1
                                                                     : 0;
    if (direction && IsWindowEnabled(hwnd)) {
        s.keyHeld = true;
        Step(hwnd, s, direction);
    }
    return 0;
}

LRESULT Destroy(HWND hwnd, UpDownState& s, WPARAM, LPARAM)
{
    // Stops any repeat and gives the buddy back its own procedure before the control goes away.
    KillTimer(hwnd, kRepeatTimer);
    Unhook(s.buddy);
    s.buddy = nullptr;
    return 0;
}

void Created(HWND hwnd, UpDownState& s)
{
    // With UDS_AUTOBUDDY, the buddy is the window just before this one in window order.
    if (StyleOf(hwnd) & UDS_AUTOBUDDY)
        Attach(hwnd, s, GetWindow(hwnd, GW_HWNDPREV));
}

constexpr MessageRow<UpDownState> kMessages[] = {
    {UDM_SETRANGE, &SetRange},
    {UDM_GETRANGE, &GetRange},
    {UDM_SETRANGE32, &SetRange32},
    {UDM_GETRANGE32, &GetRange32},
    {UDM_SETPOS, &SetPos16},
    {UDM_SETPOS32, &SetPos32},
    {UDM_GETPOS, &GetPos16},
    {UDM_GETPOS32, &GetPos32},
    {UDM_SETBUDDY, &SetBuddy},
    {UDM_GETBUDDY, &GetBuddy},
    {WM_LBUTTONDOWN, &PenDown},
    {WM_LBUTTONDBLCLK, &PenDown},
    {WM_MOUSEMOVE, &PenMove},
    {WM_LBUTTONUP, &PenUp},
    {WM_CAPTURECHANGED, &CaptureLost},
    {WM_TIMER, &Repeat},
    {WM_KEYDOWN, &KeyDown},
    {WM_KEYUP, &EndKeyScroll<UpDownState, &Tell>},
    {WM_DESTROY, &Destroy},
};

} // namespace

LRESULT UpDownProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return TableProc(kMessages, kCommon, hwnd, msg, wParam, lParam, &Created);
}

} // namespace Platform::Controls
