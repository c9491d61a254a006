// The combo box, its edit field and its dropped list.

#include "ControlCombo.h"
#include "CYolString.h"
#include "ControlEdit.h"
#include "ControlImpl.h"
#include "ControlScrollBar.h"
#include "Shell/ShellScreen.h"
#include "WindowSystem/WindowKeys.h"

#include <algorithm>
#include <vector>

namespace Platform::Controls {
namespace {

// One row of the list: its text and the item data set with CB_SETITEMDATA.
struct Entry {
    std::u16string text;
    LPARAM data = 0;
};

// `sel` is -1 when nothing is chosen. `edit` exists only for CBS_DROPDOWN, and `list` is non-null
// exactly while the list is dropped.
struct ComboState {
    static inline const char key = 0;
    HFONT font = nullptr;
    std::vector<Entry> entries;
    int sel = -1;
    HWND edit = nullptr;
    HWND list = nullptr;
    // The row the open list marks and the first row it shows.
    int hot = -1;
    int top = 0;
    // The number of rows the open list shows.
    int rows = 0;
    // The height the combo was made with: the field and the list's room.
    int madeHeight = 0;
    bool focused = false;
    // Set while this code destroys the popup, so the capture loss that destruction brings does not
    // close the list a second time.
    bool closing = false;
    // The pen is on the list's scroll bar, which holds the capture itself.
    bool barPress = false;
    // Our own change of the edit's text, not the user's.
    bool settingText = false;
};

struct ListState {
    static inline const char key = 0;
    // Points the popup back at its combo; it is set from the create parameter.
    HWND combo = nullptr;
};

// Its `key` is passed by address to SetWindowExtra to name the slot. `old` is the edit's previous
// window procedure, which gets every message not taken here.
struct EditHook {
    static inline const char key = 0;
    WNDPROC old = nullptr;
    HWND combo = nullptr;
};

// Lists shorter than this many rows of room drop this many instead.
constexpr int kFewRows = 3;
constexpr int kDefaultRows = 6;

bool HasEdit(HWND hwnd)
{
    // Only CBS_DROPDOWN has an edit field; a drop-down list draws its text itself.
    return (StyleOf(hwnd) & CBS_TYPEMASK) == CBS_DROPDOWN;
}

int RowHeight(const ComboState& s)
{
    // List rows are one text line plus 2 px scaled, while the field is one line plus 6 px scaled.
    return LineHeight(s.font) + ScaleY(2);
}

int FieldHeight(const ComboState& s)
{
    return LineHeight(s.font) + ScaleY(6);
}

int ButtonWidth(HWND hwnd)
{
    // The arrow button takes at most half of the client width.
    return std::min(GetSystemMetrics(SM_CXVSCROLL), ClientOf(hwnd).right / 2);
}

std::u16string Fold(std::u16string_view text)
{
    // Lower-cases each character, so that sorting and exact search ignore case.
    std::u16string out(text);
    for (char16_t& c : out)
        c = CYolString::ToLowerChar(c);
    return out;
}

bool Valid(const ComboState& s, std::intptr_t index)
{
    // Takes std::intptr_t, so a raw wParam can be tested before it is narrowed.
    return index >= 0 && index < static_cast<std::intptr_t>(s.entries.size());
}

int Count(const ComboState& s)
{
    return static_cast<int>(s.entries.size());
}

// The field keeps one line; the rest of the height it was made with is the
// list's room.
void FitField(HWND hwnd, const ComboState& s)
{
    const RECT c = ClientOf(hwnd);
    // With a made height of 200 and a field height of 22, the window shrinks to 22. A combo made
    // only 18 high stays at 18.
    const int height = std::min(s.madeHeight, FieldHeight(s));
    if (c.bottom != height)
        SetWindowPos(hwnd, nullptr, 0, 0, c.right, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void PlaceEdit(HWND hwnd, const ComboState& s)
{
    if (!s.edit)
        return;
    const RECT c = ClientOf(hwnd);
    // Insets the edit 1 px inside the frame and stops it short of the arrow button.
    MoveWindow(s.edit, 1, 1, std::max(0, c.right - ButtonWidth(hwnd) - 2), std::max(0, c.bottom - 2), true);
}

void ShowSelection(HWND hwnd, ComboState& s)
{
    const std::u16string text = Valid(s, s.sel) ? s.entries[static_cast<size_t>(s.sel)].text : std::u16string();
    if (s.edit) {
        // `settingText` keeps this change from being reported as CBN_EDITCHANGE. All of the new
        // text is then selected.
        s.settingText = true;
        SetWindowText(s.edit, text.c_str());
        s.settingText = false;
        SendMessage(s.edit, EM_SETSEL, 0, static_cast<LPARAM>(-1));
    } else {
        // A drop-down list keeps the text as its own window text, so WM_GETTEXT answers it.
        DefWindowProc(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    InvalidateRect(hwnd, nullptr, false);
}

void Select(HWND hwnd, ComboState& s, int index)
{
    s.sel = Valid(s, index) ? index : -1;
    ShowSelection(hwnd, s);
}

// A choice the user made.
void Choose(HWND hwnd, ComboState& s, int index)
{
    // CBN_SELCHANGE is sent only for a real change, while CBN_SELENDOK is always sent. The
    // IsWindow check covers a parent that destroys the combo in its handler.
    const bool changed = index != s.sel;
    Select(hwnd, s, index);
    if (changed)
        Notify(hwnd, CBN_SELCHANGE);
    if (IsWindow(hwnd))
        Notify(hwnd, CBN_SELENDOK);
}

// ---- The dropped list -----------------------------------------------------

void SyncListBar(ComboState& s)
{
    if (!s.list)
        return;
    // Clamps the marked row and the first row. With 10 entries and 6 rows, `top` can be at most 4.
    s.hot = std::min(s.hot, Count(s) - 1);
    s.top = std::clamp(s.top, 0, std::max(0, Count(s) - s.rows));
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    si.nMax = std::max(0, Count(s) - 1);
    si.nPage = static_cast<UINT>(s.rows);
    si.nPos = s.top;
    SetScrollInfo(s.list, SB_VERT, &si, true);
    InvalidateRect(s.list, nullptr, false);
}

void MarkRow(ComboState& s, int row)
{
    if (!Count(s))
        return;
    // Scrolls so the marked row stays in view: with `top` 0 and 6 rows, marking row 8 sets `top`
    // to 3.
    s.hot = std::clamp(row, 0, Count(s) - 1);
    if (s.hot < s.top)
        s.top = s.hot;
    else if (s.hot >= s.top + s.rows)
        s.top = s.hot - s.rows + 1;
    SyncListBar(s);
}

void OpenList(HWND hwnd, ComboState& s)
{
    if (s.list || !IsWindowEnabled(hwnd))
        return;
    // The parent may fill the list now.
    Notify(hwnd, CBN_DROPDOWN);
    // Checked again because the parent's CBN_DROPDOWN handler may destroy the combo or open the
    // list itself.
    if (!IsWindow(hwnd) || s.list)
        return;
    RECT field;
    GetWindowRect(hwnd, &field);
    const int row = RowHeight(s);
    // Worked: a made height of 150, a field of 22 and rows of 18 give 128 / 18 = 7 rows. Room for
    // fewer than 3 rows falls back to 6.
    int roomRows = (s.madeHeight - (field.bottom - field.top)) / row;
    if (roomRows < kFewRows)
        roomRows = kDefaultRows;
    s.rows = std::max(1, std::min(Count(s), roomRows));
    const int height = s.rows * row + 2;
    int y = field.bottom;
    // The list opens above the field only when it does not fit below and the space above holds it.
    if (y + height > GetSystemMetrics(SM_CYSCREEN) && field.top - height >= 0)
        y = field.top - height;
    const bool scrolls = Count(s) > s.rows;
    s.hot = s.sel;
    s.top = 0;
    // `hwnd` is passed as the create parameter, which ComboListProc's WM_CREATE stores.
    // WS_EX_NOACTIVATE keeps the focus where it was.
    s.list = CreateWindowEx(WS_EX_TOPMOST | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, WC_COMBOLIST, u"",
                            WS_POPUP | (scrolls ? WS_VSCROLL : 0), field.left, y, field.right - field.left, height,
                            hwnd, nullptr, nullptr, hwnd);
    if (!s.list)
        return;
    if (Valid(s, s.hot))
        MarkRow(s, s.hot);
    else
        SyncListBar(s);
    ShowWindow(s.list, SW_SHOWNA);
    // The list holds the capture, so a tap anywhere reaches it; taps outside it close it.
    SetCapture(s.list);
    InvalidateRect(hwnd, nullptr, false);
}

void CloseList(HWND hwnd, ComboState& s, bool accept)
{
    if (!s.list || s.closing)
        return;
    s.closing = true;
    const HWND list = s.list;
    // Cleared before the destroy, so ComboListProc answers with the default for the dying window.
    // `closing` also stops its capture loss from closing again.
    s.list = nullptr;
    if (GetCapture() == list)
        ReleaseCapture();
    DestroyWindow(list);
    s.closing = false;
    InvalidateRect(hwnd, nullptr, false);
    // Accepting with a valid marked row chooses it; any other close reports CBN_SELENDCANCEL.
    // CBN_CLOSEUP comes last.
    if (accept && Valid(s, s.hot))
        Choose(hwnd, s, s.hot);
    else
        Notify(hwnd, CBN_SELENDCANCEL);
    if (IsWindow(hwnd))
        Notify(hwnd, CBN_CLOSEUP);
}

int RowAt(const ComboState& s, int y)
{
    // Skips the 1 px frame. With rows of 18, `top` 2 and y 40: 2 + 39 / 18 = 4. The `y >= 1` test
    // is needed because (0 - 1) / 18 truncates to 0.
    const int row = s.top + (y - 1) / RowHeight(s);
    return y >= 1 && row < std::min(Count(s), s.top + s.rows) ? row : -1;
}

void PaintList(HWND list, const ComboState& s, HWND combo)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(list, &ps);
    const RECT c = ClientOf(list);
    FillRect(hdc, &c, ControlBrush(combo, hdc, WM_CTLCOLORLISTBOX, GetSysColorBrush(COLOR_WINDOW)));
    // Read after ControlBrush, so the text colour it leaves on `hdc` becomes the ink of unmarked
    // rows.
    const COLORREF ink = GetTextColor(hdc);
    FrameRect(hdc, &c, GetSysColorBrush(COLOR_WINDOWFRAME));
    HGDIOBJ oldFont = SelectObject(hdc, FontOr(s.font));
    SetBkMode(hdc, TRANSPARENT);
    const int row = RowHeight(s);
    for (int i = s.top; i < std::min(Count(s), s.top + s.rows); ++i) {
        const int y = 1 + (i - s.top) * row;
        RECT r{1, y, c.right - 1, y + row};
        if (i == s.hot) {
            FillRect(hdc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
            SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        } else {
            SetTextColor(hdc, ink);
        }
        r.left += ScaleX(2);
        const std::u16string& text = s.entries[static_cast<size_t>(i)].text;
        DrawText(hdc, text.c_str(), static_cast<int>(text.size()), &r,
                 DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    SelectObject(hdc, oldFont);
    EndPaint(list, &ps);
}

// A pen press on the list's scroll bar: the bar follows the pen with the
// capture of its own, which goes back to the list afterwards.
bool PressListBar(HWND list, ComboState& s, POINT screen)
{
    if (!IsScrollBarShown(list))
        return false;
    RECT bar = GetScrollBarRect(list);
    RECT window;
    GetWindowRect(list, &window);
    OffsetRect(&bar, window.left, window.top);
    if (!PtInRect(&bar, screen))
        return false;
    s.barPress = true;
    // Releases the capture so the bar's own tracking gets the pen; SendMessage returns once that
    // tracking ends. `barPress` keeps the capture change from closing the list, and the list may
    // be gone afterwards, hence the checks.
    ReleaseCapture();
    SendMessage(list, WM_NCLBUTTONDOWN, static_cast<WPARAM>(HTVSCROLL), MAKELPARAM(screen.x, screen.y));
    s.barPress = false;
    if (IsWindow(list) && s.list == list)
        SetCapture(list);
    return true;
}

// ---- Keys -----------------------------------------------------------------

// Keys the combo takes from its edit field.
bool IsComboKey(const ComboState& s, WPARAM vk)
{
    // Up and Down always go to the combo. Enter, Escape and the page keys go only while the list
    // is open, so a closed combo leaves them to the edit and the dialog.
    if (vk == VK_UP || vk == VK_DOWN)
        return true;
    return s.list && (vk == VK_RETURN || vk == VK_ESCAPE || vk == VK_PRIOR || vk == VK_NEXT);
}

// The row a key moves to from `from`, or `from` when it is no moving key.
int MovedRow(HWND hwnd, const ComboState& s, WPARAM vk, int from)
{
    // A page is the visible rows of the open list, or 6 when it is closed.
    const int page = std::max(1, s.list ? s.rows : kDefaultRows);
    // Left, Right, Home and End move only in a drop-down list, since an edit field needs them for
    // its caret.
    const bool sideways = !HasEdit(hwnd);
    if (vk == VK_UP || (sideways && vk == VK_LEFT))
        return from < 0 ? 0 : from - 1;
    if (vk == VK_DOWN || (sideways && vk == VK_RIGHT))
        return from + 1;
    if (vk == VK_PRIOR)
        return from - page;
    if (vk == VK_NEXT)
        return from + page;
    if (sideways && vk == VK_HOME)
        return 0;
    if (sideways && vk == VK_END)
        return Count(s) - 1;
    return from;
}

void KeyDown(HWND hwnd, ComboState& s, WPARAM vk)
{
    // While the list is open, keys only move the marked row; Enter chooses it and Escape drops it.
    if (s.list) {
        if (vk == VK_RETURN)
            CloseList(hwnd, s, true);
        else if (vk == VK_ESCAPE)
            CloseList(hwnd, s, false);
        else
            MarkRow(s, MovedRow(hwnd, s, vk, s.hot));
        return;
    }
    if (!Count(s))
        return;
    // Clamped before choosing: with 5 entries, `sel` 3 and Page Down, 9 becomes 4.
    const int row = std::clamp(MovedRow(hwnd, s, vk, s.sel), 0, Count(s) - 1);
    if (row != s.sel)
        Choose(hwnd, s, row);
}

// A character typed on a closed drop-down list chooses the next entry after
// the chosen one that starts with it, case-insensitively, going round to the
// top; the chosen entry itself comes last, so typing the same letter again
// walks through the entries that start with it.
void TypeToSelect(HWND hwnd, ComboState& s, char16_t typed)
{
    const int n = Count(s);
    // Control characters below space are ignored, as is any typing while the list is open or in a
    // combo with an edit field.
    if (s.list || HasEdit(hwnd) || !n || typed < u' ')
        return;
    const char16_t wanted = CYolString::ToLowerChar(typed);
    const int from = Valid(s, s.sel) ? s.sel : -1;
    for (int step = 1; step <= n; ++step) {
        // With 4 entries and `sel` 1, the search order is 2, 3, 0, 1.
        const int index = (from + step) % n;
        const std::u16string& text = s.entries[static_cast<size_t>(index)].text;
        if (!text.empty() && CYolString::ToLowerChar(text[0]) == wanted) {
            if (index != s.sel)
                Choose(hwnd, s, index);
            return;
        }
    }
}

LRESULT EditHookProc(HWND edit, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto hook = StateOf<EditHook>(edit);
    if (!hook)
        return DefWindowProc(edit, msg, wParam, lParam);
    if (auto s = StateOf<ComboState>(hook->combo)) {
        // Combo keys typed in the edit go to the combo. While the list is open, the edit also asks
        // for every key, so the dialog does not take Enter or Escape.
        if (msg == WM_KEYDOWN && IsComboKey(*s, wParam))
            return SendMessage(hook->combo, WM_KEYDOWN, wParam, lParam);
        if (msg == WM_GETDLGCODE && s->list)
            return CallWindowProc(hook->old, edit, msg, wParam, lParam) | DLGC_WANTALLKEYS;
    }
    return CallWindowProc(hook->old, edit, msg, wParam, lParam);
}

// ---- The field --------------------------------------------------------------

void PaintField(HWND hwnd, const ComboState& s)
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    const RECT c = ClientOf(hwnd);
    const bool enabled = IsWindowEnabled(hwnd);
    HBRUSH brush = ControlBrush(hwnd, hdc, WM_CTLCOLOREDIT, GetSysColorBrush(COLOR_WINDOW));
    FillRect(hdc, &c, enabled ? brush : DisabledFieldBrush());
    FrameRect(hdc, &c, GetSysColorBrush(COLOR_WINDOWFRAME));
    const int bw = ButtonWidth(hwnd);
    // The arrow is drawn pushed while the list is open.
    DrawArrowButton(hdc, RECT{c.right - bw, c.top, c.right, c.bottom}, Arrow::Down, s.list != nullptr, enabled);
    if (!s.edit) {
        RECT text{1, 1, c.right - bw, c.bottom - 1};
        if (s.focused && !s.list && enabled) {
            FillRect(hdc, &text, GetSysColorBrush(COLOR_HIGHLIGHT));
            SetTextColor(hdc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        }
        text.left += ScaleX(2);
        HGDIOBJ oldFont = SelectObject(hdc, FontOr(s.font));
        SetBkMode(hdc, TRANSPARENT);
        // Falls back to the window's own text when nothing is chosen.
        const std::u16string shown = Valid(s, s.sel) ? s.entries[static_cast<size_t>(s.sel)].text : TextOf(hwnd);
        DrawText(hdc, shown.c_str(), static_cast<int>(shown.size()), &text,
                 DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
        SelectObject(hdc, oldFont);
    }
    EndPaint(hwnd, &ps);
}

void Create(HWND hwnd, const CREATESTRUCT& cs)
{
    auto s = MakeState<ComboState>(hwnd);
    // Kept before FitField shrinks the window, since OpenList sizes the list from it.
    s->madeHeight = cs.cy;
    if ((cs.style & CBS_TYPEMASK) == CBS_DROPDOWN) {
        s->edit = CreateWindowEx(0, WC_EDIT, cs.lpszName ? cs.lpszName : u"",
                                 WS_CHILD | WS_VISIBLE | ((cs.style & CBS_AUTOHSCROLL) ? ES_AUTOHSCROLL : 0), 0, 0, 0,
                                 0, hwnd, reinterpret_cast<HMENU>(static_cast<std::intptr_t>(COMBO_EDIT_ID)), nullptr,
                                 nullptr);
        if (s->edit) {
            auto hook = std::make_shared<EditHook>();
            hook->combo = hwnd;
            // The hook is stored before the window procedure is swapped, so EditHookProc finds it
            // from its very first message.
            SetWindowExtra(s->edit, &EditHook::key, hook);
            hook->old = reinterpret_cast<WNDPROC>(
                SetWindowLong(s->edit, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&EditHookProc)));
        }
    }
    FitField(hwnd, *s);
    PlaceEdit(hwnd, *s);
}

std::intptr_t Insert(HWND hwnd, ComboState& s, std::intptr_t at, const char16_t* text)
{
    if (!text)
        return CB_ERR;
    Entry entry{text, 0};
    // Sorted adds go after any equal folded keys: with "apple" and "Cherry", adding "banana" lands
    // at 1. An explicit index ignores CBS_SORT, and one out of range returns CB_ERR.
    if (at == -1 && (StyleOf(hwnd) & CBS_SORT)) {
        const std::u16string key = Fold(entry.text);
        at = std::upper_bound(s.entries.begin(), s.entries.end(), key,
                              [](const std::u16string& k, const Entry& e) { return k < Fold(e.text); }) -
             s.entries.begin();
    } else if (at == -1) {
        at = Count(s);
    } else if (at < 0 || at > Count(s)) {
        return CB_ERR;
    }
    s.entries.insert(s.entries.begin() + at, std::move(entry));
    // Shifts the chosen and marked rows so they still name the same entries.
    if (s.sel >= at)
        ++s.sel;
    if (s.list && s.hot >= at)
        ++s.hot;
    SyncListBar(s);
    return at;
}

LRESULT Delete(HWND hwnd, ComboState& s, std::intptr_t at)
{
    if (!Valid(s, at))
        return CB_ERR;
    // Answers the count that remains. Deleting the chosen entry clears the choice; a drop-down
    // list also clears its shown text, while an edit field keeps what it holds.
    s.entries.erase(s.entries.begin() + at);
    if (s.sel == at) {
        s.sel = -1;
        if (!s.edit)
            ShowSelection(hwnd, s);
    } else if (s.sel > at) {
        --s.sel;
    }
    if (s.list && s.hot >= at)
        s.hot = s.hot == at ? -1 : s.hot - 1;
    SyncListBar(s);
    return Count(s);
}

LRESULT FindExact(const ComboState& s, std::intptr_t after, const char16_t* text)
{
    const int n = Count(s);
    if (!text || !n)
        return CB_ERR;
    // An out-of-range start searches from the top. The search wraps: with 5 entries and `after` 3,
    // the order is 4, 0, 1, 2, 3.
    if (after < -1 || after >= n)
        after = -1;
    const std::u16string wanted = Fold(text);
    for (int i = 1; i <= n; ++i) {
        const int index = static_cast<int>((after + i) % n);
        if (Fold(s.entries[static_cast<size_t>(index)].text) == wanted)
            return index;
    }
    return CB_ERR;
}

// The field answers the enabling, the dialog keys and the focus itself:
// they go to its edit field when it has one.
constexpr CommonAnswers<ComboState, const ComboState> kCommon{
    .paint = &PaintField,
    .font = &ComboState::font,
    // The field's height follows the font.
    .fontChanged =
        [](HWND hwnd, ComboState& s, bool redraw) {
            // The edit gets the same font, and the field's height is fitted to it.
            if (s.edit)
                SendMessage(s.edit, WM_SETFONT, reinterpret_cast<WPARAM>(s.font), redraw);
            FitField(hwnd, s);
            if (redraw)
                InvalidateRect(hwnd, nullptr, false);
        },
};

// ---- Messages of the field ----------------------------------------------

LRESULT Resize(HWND hwnd, ComboState& s, WPARAM, LPARAM)
{
    PlaceEdit(hwnd, s);
    InvalidateRect(hwnd, nullptr, false);
    return 0;
}

LRESULT SetFieldText(HWND hwnd, ComboState& s, WPARAM wParam, LPARAM lParam)
{
    if (s.edit) {
        s.settingText = true;
        const LRESULT set = SendMessage(s.edit, WM_SETTEXT, wParam, lParam);
        s.settingText = false;
        return set;
    }
    // The field of a drop-down list shows entries only.
    const LRESULT found = FindExact(s, -1, reinterpret_cast<const char16_t*>(lParam));
    if (found == CB_ERR)
        return 0;
    Select(hwnd, s, static_cast<int>(found));
    return 1;
}

template <UINT Msg>
LRESULT FieldText(HWND hwnd, ComboState& s, WPARAM wParam, LPARAM lParam)
{
    // Text is read from the edit field when there is one, else from the window's own text.
    return s.edit ? SendMessage(s.edit, Msg, wParam, lParam) : DefWindowProc(hwnd, Msg, wParam, lParam);
}

LRESULT Enable(HWND hwnd, ComboState& s, WPARAM wParam, LPARAM)
{
    if (s.edit)
        EnableWindow(s.edit, wParam != 0);
    // Disabling closes an open list without choosing.
    if (!wParam)
        CloseList(hwnd, s, false);
    InvalidateRect(hwnd, nullptr, false);
    return 0;
}

LRESULT DialogCode(HWND hwnd, ComboState& s, WPARAM, LPARAM)
{
    return DLGC_WANTARROWS | (HasEdit(hwnd) ? 0 : DLGC_WANTCHARS) | (s.list ? DLGC_WANTALLKEYS : 0);
}

// A combo with an edit field hands the focus on to it.
LRESULT TakeFocus(HWND hwnd, ComboState& s, WPARAM, LPARAM)
{
    if (s.edit) {
        SetFocus(s.edit);
        return 0;
    }
    // `focused` is kept only without an edit field; with one, the edit's EN_SETFOCUS and
    // EN_KILLFOCUS notices stand in for it.
    s.focused = true;
    InvalidateRect(hwnd, nullptr, false);
    Notify(hwnd, CBN_SETFOCUS);
    return 0;
}

LRESULT LoseFocus(HWND hwnd, ComboState& s, WPARAM, LPARAM)
{
    if (s.edit)
        return 0;
    s.focused = false;
    CloseList(hwnd, s, false);
    InvalidateRect(hwnd, nullptr, false);
    if (IsWindow(hwnd))
        Notify(hwnd, CBN_KILLFOCUS);
    return 0;
}

// The edit field's notices, told on as the combo's own.
LRESULT EditNotice(HWND hwnd, ComboState& s, WPARAM wParam, LPARAM lParam)
{
    // Only notices from this combo's own edit field are passed on.
    if (reinterpret_cast<HWND>(lParam) != s.edit || !s.edit)
        return 0;
    switch (HIWORD(wParam)) {
    case EN_CHANGE:
        if (!s.settingText)
            Notify(hwnd, CBN_EDITCHANGE);
        break;
    case EN_SETFOCUS:
        Notify(hwnd, CBN_SETFOCUS);
        break;
    case EN_KILLFOCUS:
        CloseList(hwnd, s, false);
        if (IsWindow(hwnd))
            Notify(hwnd, CBN_KILLFOCUS);
        break;
    default:
        break;
    }
    return 0;
}

// A tap closes an open list; else it drops the list, from anywhere on a
// drop-down list, from the button only beside an edit field.
LRESULT PenDown(HWND hwnd, ComboState& s, WPARAM, LPARAM lParam)
{
    SetFocus(s.edit ? s.edit : hwnd);
    if (s.list) {
        CloseList(hwnd, s, false);
        return 0;
    }
    const RECT c = ClientOf(hwnd);
    // Beside an edit field only a tap at the arrow button's x opens the list.
    if (!s.edit || GET_X_LPARAM(lParam) >= c.right - ButtonWidth(hwnd))
        OpenList(hwnd, s);
    return 0;
}

LRESULT KeyMessage(HWND hwnd, ComboState& s, WPARAM wParam, LPARAM)
{
    KeyDown(hwnd, s, wParam);
    return 0;
}

LRESULT CharMessage(HWND hwnd, ComboState& s, WPARAM wParam, LPARAM)
{
    TypeToSelect(hwnd, s, static_cast<char16_t>(wParam));
    return 0;
}

LRESULT Destroy(HWND, ComboState& s, WPARAM, LPARAM)
{
    if (s.list) {
        // Closes the popup without the notifications of CloseList; `closing` keeps the capture
        // handler quiet meanwhile.
        s.closing = true;
        DestroyWindow(s.list);
        s.list = nullptr;
        s.closing = false;
    }
    return 0;
}

constexpr MessageRow<ComboState> kFieldMessages[] = {
    {WM_SIZE, &Resize},
    {WM_SETTEXT, &SetFieldText},
    {WM_GETTEXT, &FieldText<WM_GETTEXT>},
    {WM_GETTEXTLENGTH, &FieldText<WM_GETTEXTLENGTH>},
    {WM_ENABLE, &Enable},
    {WM_GETDLGCODE, &DialogCode},
    {WM_SETFOCUS, &TakeFocus},
    {WM_KILLFOCUS, &LoseFocus},
    {WM_COMMAND, &EditNotice},
    {WM_LBUTTONDOWN, &PenDown},
    {WM_LBUTTONDBLCLK, &PenDown},
    {WM_KEYDOWN, &KeyMessage},
    {WM_CHAR, &CharMessage},
    {WM_DESTROY, &Destroy},
};

} // namespace

LRESULT ComboProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // WM_CREATE comes before any state exists; other messages without state go to the default
    // handler.
    if (msg == WM_CREATE) {
        Create(hwnd, *reinterpret_cast<const CREATESTRUCT*>(lParam));
        return 0;
    }
    auto state = StateOf<ComboState>(hwnd);
    if (!state)
        return DefWindowProc(hwnd, msg, wParam, lParam);
    ComboState& s = *state;
    // Kept signed, so a wParam of -1 passes through as -1.
    const auto index = static_cast<std::intptr_t>(wParam);
    switch (msg) {
    case CB_ADDSTRING:
        return Insert(hwnd, s, -1, reinterpret_cast<const char16_t*>(lParam));
    case CB_INSERTSTRING:
        // CB_INSERTSTRING with -1 appends at the end, ignoring CBS_SORT, unlike CB_ADDSTRING.
        return Insert(hwnd, s, index == -1 ? Count(s) : index, reinterpret_cast<const char16_t*>(lParam));
    case CB_DELETESTRING:
        return Delete(hwnd, s, index);
    case CB_RESETCONTENT:
        s.entries.clear();
        Select(hwnd, s, -1);
        SyncListBar(s);
        return 0;
    case CB_GETCOUNT:
        return Count(s);
    case CB_GETCURSEL:
        return s.sel;
    case CB_SETCURSEL:
        // An invalid index, -1 included, clears the choice and answers CB_ERR.
        Select(hwnd, s, static_cast<int>(Valid(s, index) ? index : -1));
        return Valid(s, index) ? index : CB_ERR;
    case CB_GETLBTEXTLEN:
        return Valid(s, index) ? static_cast<LRESULT>(s.entries[static_cast<size_t>(index)].text.size()) : CB_ERR;
    case CB_GETLBTEXT: {
        if (!Valid(s, index) || !lParam)
            return CB_ERR;
        const std::u16string& text = s.entries[static_cast<size_t>(index)].text;
        auto* out = reinterpret_cast<char16_t*>(lParam);
        // No buffer size is passed; the caller's buffer must hold the text plus its terminator.
        std::copy(text.begin(), text.end(), out);
        out[text.size()] = u'\0';
        return static_cast<LRESULT>(text.size());
    }
    case CB_SETITEMDATA:
        if (!Valid(s, index))
            return CB_ERR;
        s.entries[static_cast<size_t>(index)].data = lParam;
        return 0;
    case CB_GETITEMDATA:
        return Valid(s, index) ? s.entries[static_cast<size_t>(index)].data : CB_ERR;
    case CB_FINDSTRINGEXACT:
        return FindExact(s, index, reinterpret_cast<const char16_t*>(lParam));
    case CB_SHOWDROPDOWN:
        if (wParam)
            OpenList(hwnd, s);
        else
            CloseList(hwnd, s, false);
        // Answers 1 whether the list opened, closed or was already in that state.
        return 1;
    case CB_GETDROPPEDSTATE:
        return s.list != nullptr;
    default:
        return AnswerMessage(kFieldMessages, kCommon, hwnd, s, msg, wParam, lParam);
    }
}

LRESULT ComboListProc(HWND list, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_CREATE) {
        MakeState<ListState>(list)->combo =
            static_cast<HWND>(reinterpret_cast<const CREATESTRUCT*>(lParam)->lpCreateParams);
        return 0;
    }
    auto ls = StateOf<ListState>(list);
    const HWND combo = ls ? ls->combo : nullptr;
    auto state = combo ? StateOf<ComboState>(combo) : nullptr;
    // Messages are handled only while the combo still names this popup as its list; once CloseList
    // clears `list`, they go to the default handler.
    if (!state || state->list != list)
        return DefWindowProc(list, msg, wParam, lParam);
    ComboState& s = *state;
    const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    const RECT c = ClientOf(list);
    switch (msg) {
    case WM_PAINT:
        PaintList(list, s, combo);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (PtInRect(&c, pt)) {
            // A tap inside only marks the row; the choice is made at the lift.
            if (RowAt(s, pt.y) >= 0)
                MarkRow(s, RowAt(s, pt.y));
            return 0;
        }
        {
            POINT screen = pt;
            ClientToScreen(list, &screen);
            // A tap outside the client either works the scroll bar or closes the list without
            // choosing.
            if (!PressListBar(list, s, screen))
                CloseList(combo, s, false);
        }
        return 0;
    case WM_MOUSEMOVE:
        // Dragging with the pen down marks the row under it.
        if ((wParam & MK_LBUTTON) && PtInRect(&c, pt) && RowAt(s, pt.y) >= 0)
            MarkRow(s, RowAt(s, pt.y));
        return 0;
    case WM_LBUTTONUP:
        // The lift of the tap that dropped the list lands on the field.
        if (PtInRect(&c, pt) && RowAt(s, pt.y) >= 0) {
            // Marks the row under the lift, then closes and chooses it.
            s.hot = RowAt(s, pt.y);
            CloseList(combo, s, true);
        }
        return 0;
    case WM_VSCROLL:
        // The new first row comes from ScrolledTop, and SyncListBar then clamps it and moves the
        // bar.
        s.top = ScrolledTop(LOWORD(wParam), HIWORD(wParam), s.top, s.rows, Count(s));
        SyncListBar(s);
        return 0;
    case WM_CAPTURECHANGED:
        // Any other loss of the capture closes the list without choosing.
        if (!s.barPress && !s.closing)
            CloseList(combo, s, false);
        return 0;
    default:
        return DefWindowProc(list, msg, wParam, lParam);
    }
}

} // namespace Platform::Controls
