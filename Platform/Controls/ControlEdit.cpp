// The edit control's window procedure: typing, keys, the pen, selection,
// clipboard and the edit messages.

#include "ControlCaret.h"
#include "ControlEditImpl.h"
#include "ControlScrollBar.h"
#include "Shell/Clipboard.h"
#include "Shell/ShellScreen.h"
#include "WindowSystem/Dialog.h"
#include "WindowSystem/WindowKeys.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>

namespace Platform::Controls {
namespace {

// True for a UTF-16 high surrogate, the first unit of a pair.
bool IsHigh(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

// True for a UTF-16 low surrogate, the second unit of a pair.
bool IsLow(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// The position one unit before / after pos, stepping over "\r\n" and
// surrogate pairs as one.
std::size_t Prev(const std::u16string& t, std::size_t pos)
{
    // Position 0 has nothing before it and stays 0.
    if (pos == 0)
        return 0;
    // Example: in "a\r\nb" from position 3, t[1] is '\r' and t[2] is '\n', so the answer is 1 and
    // the caret never rests between the two.
    if (pos >= 2 && ((t[pos - 2] == u'\r' && t[pos - 1] == u'\n') || (IsHigh(t[pos - 2]) && IsLow(t[pos - 1]))))
        return pos - 2;
    return pos - 1;
}

std::size_t Next(const std::u16string& t, std::size_t pos)
{
    // Positions at or past the end clamp to the end.
    if (pos >= t.size())
        return t.size();
    // Example: in "a\r\nb" from position 1 the pair is stepped over and the answer is 3.
    if (pos + 1 < t.size() && ((t[pos] == u'\r' && t[pos + 1] == u'\n') || (IsHigh(t[pos]) && IsLow(t[pos + 1]))))
        return pos + 2;
    return pos + 1;
}

// Pulls a position that falls inside a "\r\n" or a surrogate pair back to the pair's start, after
// clamping it to the text.
std::size_t Snap(const std::u16string& t, std::size_t pos)
{
    pos = std::min(pos, t.size());
    // Example: in "a\r\nb", position 2 sits between '\r' and '\n' and becomes 1; positions 0 and
    // size() are never inside a pair.
    if (pos > 0 && pos < t.size() &&
        ((t[pos - 1] == u'\r' && t[pos] == u'\n') || (IsHigh(t[pos - 1]) && IsLow(t[pos]))))
        --pos;
    return pos;
}

// Bookkeeping after each text change: it marks the text modified, lays the lines out again,
// scrolls the caret into view, then sends EN_UPDATE before EN_CHANGE.
void Changed(EditState& s)
{
    s.modified = true;
    // -1 means no remembered column, so the next up or down move takes its column from the caret's
    // present x.
    s.goalX = -1;
    EditLayout(s);
    EditScrollToCaret(s);
    Notify(s.hwnd, EN_UPDATE);
    Notify(s.hwnd, EN_CHANGE);
}

// Only one undo level: the whole text and selection are copied, and each later save overwrites
// them.
void SaveUndo(EditState& s)
{
    s.undoText = s.text;
    s.undoAnchor = s.anchor;
    s.undoCaret = s.caret;
    s.canUndo = true;
}

// The mask goes whole, leaving the empty text it stood for; the caller
// tells the change. Answers whether one showed.
bool Unmask(EditState& s)
{
    if (s.mask.empty())
        return false;
    s.mask.clear();
    // The mask was drawn in place of the text, so the whole control is repainted.
    InvalidateRect(s.hwnd, nullptr, false);
    return true;
}

// Replaces the selection with `insert`, cut to the typing limit (a
// single-line control also cuts it at its first line break). Answers
// whether anything changed. A mask goes first, whatever the selection.
bool ReplaceSelection(EditState& s, std::u16string insert, bool fromUser, bool undoable)
{
    // Read-only blocks only user edits; EM_REPLACESEL passes fromUser false and still edits a
    // read-only control.
    if (fromUser && (StyleOf(s.hwnd) & ES_READONLY))
        return false;
    // Runs before any other check, so even an empty insert into an empty selection takes the mask
    // away.
    const bool unmasked = Unmask(s);
    if (!s.Multi()) {
        // Example: "ab\r\ncd" becomes "ab" in a single-line control.
        const std::size_t brk = insert.find_first_of(u"\r\n");
        if (brk != std::u16string::npos)
            insert.resize(brk);
    }
    const std::size_t selLen = s.SelMax() - s.SelMin();
    const std::size_t kept = s.text.size() - selLen;
    // Example: limit 10, text 8 units, selection 3 gives kept 5 and room 5. If the text already
    // exceeds the limit, room is 0 rather than wrapping around.
    const std::size_t room = s.limit > kept ? s.limit - kept : 0;
    bool cut = false;
    // Only user input is cut to the limit; a program's insert goes in whole.
    if (fromUser && insert.size() > room) {
        std::size_t n = room;
        // If the cut would land just before a low surrogate, one more unit goes so no lone high
        // surrogate is kept. Example: room 3 with insert[3] a low surrogate keeps 2 units.
        if (n > 0 && n < insert.size() && IsLow(insert[n]))
            --n;
        insert.resize(n);
        cut = true;
    }
    // Nothing to insert or delete, but a removed mask still counts as a change, and an insert cut
    // down to nothing still sends EN_MAXTEXT.
    if (insert.empty() && selLen == 0) {
        if (unmasked)
            Changed(s);
        if (cut)
            Notify(s.hwnd, EN_MAXTEXT);
        return unmasked;
    }
    // The undo copy is taken before the text changes, so Undo brings back the text as it was
    // before this edit.
    if (undoable)
        SaveUndo(s);
    const std::size_t at = s.SelMin();
    s.text.replace(at, selLen, insert);
    // The selection collapses to just after the inserted text.
    s.anchor = s.caret = at + insert.size();
    Changed(s);
    if (cut)
        Notify(s.hwnd, EN_MAXTEXT);
    return true;
}

void MoveCaret(EditState& s, std::size_t pos, bool extend)
{
    // Snapping keeps the caret out of "\r\n" and surrogate pairs; without extend the selection
    // collapses onto it.
    s.caret = Snap(s.text, pos);
    if (!extend)
        s.anchor = s.caret;
    EditScrollToCaret(s);
}

bool Copy(const EditState& s)
{
    // Answers false with an empty selection or in a single-line password control, which Cut relies
    // on to leave the text alone.
    if (s.anchor == s.caret || (s.password && !s.Multi()))
        return false;
    return Platform::WriteClipboardText(std::u16string_view(s.text).substr(s.SelMin(), s.SelMax() - s.SelMin()),
                                        s.hwnd);
}

void Cut(EditState& s)
{
    // Cut deletes only what it managed to copy, and never in a read-only control.
    if ((StyleOf(s.hwnd) & ES_READONLY) || !Copy(s))
        return;
    ReplaceSelection(s, u"", true, true);
}

void Paste(EditState& s)
{
    ReplaceSelection(s, Platform::ReadClipboardText(), true, true);
}

void Undo(EditState& s)
{
    // Undo swaps the current and saved states, so a second Undo restores the edit it removed.
    if (!s.canUndo)
        return;
    std::swap(s.text, s.undoText);
    std::swap(s.anchor, s.undoAnchor);
    std::swap(s.caret, s.undoCaret);
    // Both ends are clamped to the restored text's length.
    s.anchor = std::min(s.anchor, s.text.size());
    s.caret = std::min(s.caret, s.text.size());
    Changed(s);
}

// Up / down across lines, keeping the caret near the column it had.
void MoveLines(EditState& s, int delta, bool extend)
{
    const int line = EditLineFromChar(s, s.caret);
    // The target is clamped to the existing lines, so Up on the first line or Down on the last
    // gives target == line.
    const int target = std::clamp(line + delta, 0, static_cast<int>(s.lines.size()) - 1);
    if (target == line) {
        // At the top or bottom edge a move without Shift still collapses the selection onto the
        // caret.
        if (!extend)
            MoveCaret(s, s.caret, false);
        return;
    }
    // Using the remembered column lets the caret pass through a short line and return to its old
    // column on a longer one.
    const int goal = s.goalX >= 0 ? s.goalX : EditPosFromChar(s, s.caret).x;
    // The view scrolls first so the target line is visible, since the point below is measured from
    // the text rectangle's top using firstLine.
    if (target < s.firstLine)
        s.firstLine = target;
    else if (target >= s.firstLine + EditVisibleLines(s))
        s.firstLine = target - EditVisibleLines(s) + 1;
    const RECT r = EditTextRect(s);
    const POINT p{goal, r.top + (target - s.firstLine) * s.lineHeight};
    MoveCaret(s, EditCharFromPoint(s, p, nullptr), extend);
    // Set after MoveCaret so the column survives the next vertical move.
    s.goalX = goal;
}

void LineEnds(EditState& s, bool toEnd, bool extend)
{
    const int line = EditLineFromChar(s, s.caret);
    const EditLine& l = s.lines[static_cast<std::size_t>(line)];
    std::size_t pos = l.start;
    if (toEnd) {
        pos = l.start + l.length;
        // The next line starting exactly at this line's end means a wrap with no break between
        // them. End then steps back one unit, so the caret shows on this line rather than at the
        // next line's start, which is the same position.
        const bool wrapped = static_cast<std::size_t>(line) + 1 < s.lines.size() &&
                             s.lines[static_cast<std::size_t>(line) + 1].start == pos;
        if (wrapped && l.length > 0)
            pos = Prev(s.text, pos);
    }
    MoveCaret(s, pos, extend);
}

void KeyDown(EditState& s, unsigned key)
{
    // GetKeyState reports a key held down with a negative value.
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    const bool multi = s.Multi();
    // Every handled key forgets the column except vertical moves, which restore it; unhandled keys
    // such as Shift alone also keep it.
    const int keepGoal = s.goalX;
    s.goalX = -1;
    switch (key) {
    case VK_LEFT:
        // Left or Right without Shift on a selection collapses it to that end instead of moving.
        MoveCaret(s, (!shift && s.anchor != s.caret) ? s.SelMin() : Prev(s.text, s.caret), shift);
        break;
    case VK_RIGHT:
        MoveCaret(s, (!shift && s.anchor != s.caret) ? s.SelMax() : Next(s.text, s.caret), shift);
        break;
    case VK_UP:
    case VK_DOWN:
        if (multi) {
            s.goalX = keepGoal;
            MoveLines(s, key == VK_UP ? -1 : 1, shift);
        } else {
            // A single-line control treats Up and Down as Left and Right.
            MoveCaret(s, key == VK_UP ? Prev(s.text, s.caret) : Next(s.text, s.caret), shift);
        }
        break;
    case VK_PRIOR:
    case VK_NEXT:
        if (multi) {
            s.goalX = keepGoal;
            // A page is the number of visible lines.
            MoveLines(s, (key == VK_PRIOR ? -1 : 1) * EditVisibleLines(s), shift);
        }
        break;
    case VK_HOME:
        if (ctrl || !multi)
            MoveCaret(s, 0, shift);
        else
            LineEnds(s, false, shift);
        break;
    case VK_END:
        if (ctrl || !multi)
            MoveCaret(s, s.text.size(), shift);
        else
            LineEnds(s, true, shift);
        break;
    case VK_DELETE:
        if (shift) {
            Cut(s);
        } else if (!(StyleOf(s.hwnd) & ES_READONLY)) {
            // With no selection, the caret steps one unit forward and the anchor stays, so the
            // unit after the caret (a whole pair if there is one) becomes the selection that is
            // deleted.
            if (s.anchor == s.caret)
                s.caret = Next(s.text, s.caret);
            ReplaceSelection(s, u"", true, true);
        }
        break;
    case VK_INSERT:
        if (ctrl)
            Copy(s);
        else if (shift)
            Paste(s);
        break;
    case 'A':
        if (ctrl) {
            // Ctrl+A selects everything, leaving the caret at the end.
            s.anchor = 0;
            MoveCaret(s, s.text.size(), true);
        }
        break;
    case 'C':
        if (ctrl)
            Copy(s);
        break;
    case 'X':
        if (ctrl)
            Cut(s);
        break;
    case 'V':
        if (ctrl)
            Paste(s);
        break;
    case 'Z':
        if (ctrl)
            Undo(s);
        break;
    default:
        s.goalX = keepGoal;
        break;
    }
}

void Char(EditState& s, char16_t c)
{
    const std::uint32_t style = StyleOf(s.hwnd);
    if (style & ES_READONLY)
        return;
    if (c == u'\b') {
        // Backspace with no selection selects the unit before the caret, a whole pair counting as
        // one, and deletes it.
        if (s.anchor == s.caret)
            s.anchor = Prev(s.text, s.caret);
        ReplaceSelection(s, u"", true, true);
        return;
    }
    if (c == u'\r') {
        // Return inserts "\r\n" in a multi-line control and is dropped in a single-line one.
        if (s.Multi())
            ReplaceSelection(s, u"\r\n", true, true);
        return;
    }
    // Other control characters, including Tab and the Ctrl+letter characters, are dropped.
    if (c < 0x20 || c == 0x7F)
        return;
    // ES_NUMBER accepts only the ASCII digits 0 to 9.
    if ((style & ES_NUMBER) && (c < u'0' || c > u'9'))
        return;
    // Case styles convert only ASCII letters.
    if ((style & ES_UPPERCASE) && c >= u'a' && c <= u'z')
        c = static_cast<char16_t>(c - u'a' + u'A');
    if ((style & ES_LOWERCASE) && c >= u'A' && c <= u'Z')
        c = static_cast<char16_t>(c - u'A' + u'a');
    ReplaceSelection(s, std::u16string(1, c), true, true);
}

void SetText(EditState& s, const char16_t* text, const char16_t* mask = nullptr)
{
    // A null text or mask becomes empty.
    s.text = text ? text : u"";
    s.mask = mask ? mask : u"";
    s.anchor = s.caret = 0;
    s.firstLine = 0;
    s.scrollX = 0;
    // New text drops the undo state and counts as unmodified.
    s.canUndo = false;
    s.modified = false;
    s.goalX = -1;
    EditLayout(s);
    EditUpdateScrollBar(s);
    EditUpdateCaret(s);
    InvalidateRect(s.hwnd, nullptr, false);
    // No notifications are sent while the window is still being created.
    if (s.created) {
        Notify(s.hwnd, EN_UPDATE);
        Notify(s.hwnd, EN_CHANGE);
    }
}

void ScrollLines(EditState& s, int delta)
{
    // Example: 50 lines with 10 visible gives firstLine a range of 0 to 40.
    const int last = std::max(0, static_cast<int>(s.lines.size()) - EditVisibleLines(s));
    const int first = std::clamp(s.firstLine + delta, 0, last);
    // Nothing changes and no EN_VSCROLL is sent when the clamp keeps the same first line.
    if (first == s.firstLine)
        return;
    s.firstLine = first;
    EditUpdateScrollBar(s);
    EditUpdateCaret(s);
    InvalidateRect(s.hwnd, nullptr, false);
    Notify(s.hwnd, EN_VSCROLL);
}

void VScroll(EditState& s, unsigned code, int thumb)
{
    const int page = EditVisibleLines(s);
    switch (code) {
    case SB_LINEUP:
        ScrollLines(s, -1);
        break;
    case SB_LINEDOWN:
        ScrollLines(s, 1);
        break;
    case SB_PAGEUP:
        ScrollLines(s, -page);
        break;
    case SB_PAGEDOWN:
        ScrollLines(s, page);
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        // The thumb position is absolute, so it becomes a delta from the current first line.
        ScrollLines(s, thumb - s.firstLine);
        break;
    case SB_TOP:
        ScrollLines(s, -s.firstLine);
        break;
    case SB_BOTTOM:
        // A delta of the whole line count always reaches the clamp at the last possible first
        // line.
        ScrollLines(s, static_cast<int>(s.lines.size()));
        break;
    default:
        break;
    }
}

LRESULT PackPair(std::size_t low, std::size_t high)
{
    // Each half is capped at 0xFFFF; a position of 70000 reports 65535.
    return static_cast<LRESULT>(MAKELPARAM(static_cast<int>(std::min<std::size_t>(low, 0xFFFF)),
                                           static_cast<int>(std::min<std::size_t>(high, 0xFFFF))));
}

std::size_t CharArg(const EditState& s, WPARAM wParam)
{
    // A negative argument such as -1 means the caret; larger values clamp to the end of the text.
    return static_cast<std::intptr_t>(wParam) < 0 ? s.caret : std::min<std::size_t>(wParam, s.text.size());
}

// ---- The edit messages ----------------------------------------------------

LRESULT GetSel(HWND, EditState& s, WPARAM wParam, LPARAM lParam)
{
    // The optional pointers get full 32-bit positions, while the return value packs capped 16-bit
    // ones.
    if (wParam)
        *reinterpret_cast<std::uint32_t*>(wParam) = static_cast<std::uint32_t>(s.SelMin());
    if (lParam)
        *reinterpret_cast<std::uint32_t*>(lParam) = static_cast<std::uint32_t>(s.SelMax());
    return PackPair(s.SelMin(), s.SelMax());
}

LRESULT SetSel(HWND hwnd, EditState& s, WPARAM wParam, LPARAM lParam)
{
    const auto start = static_cast<std::intptr_t>(wParam);
    const auto end = static_cast<std::intptr_t>(lParam);
    // A negative start collapses the selection onto the caret.
    if (start < 0) {
        s.anchor = s.caret;
    } else {
        // Both ends are snapped, so a selection never splits a pair; start becomes the anchor, so
        // end may come before it, and a negative end selects to the end of the text.
        s.anchor = Snap(s.text, static_cast<std::size_t>(start));
        s.caret = end < 0 ? s.text.size() : Snap(s.text, static_cast<std::size_t>(end));
    }
    s.goalX = -1;
    EditUpdateCaret(s);
    InvalidateRect(hwnd, nullptr, false);
    return 0;
}

LRESULT ScrollCaret(HWND, EditState& s, WPARAM, LPARAM)
{
    EditScrollToCaret(s);
    return 1;
}

LRESULT GetModify(HWND, EditState& s, WPARAM, LPARAM)
{
    return s.modified ? 1 : 0;
}

LRESULT SetModify(HWND, EditState& s, WPARAM wParam, LPARAM)
{
    s.modified = wParam != 0;
    return 0;
}

LRESULT LineCount(HWND, EditState& s, WPARAM, LPARAM)
{
    return static_cast<LRESULT>(s.lines.size());
}

LRESULT LineIndex(HWND, EditState& s, WPARAM wParam, LPARAM)
{
    const auto line = static_cast<std::intptr_t>(wParam);
    // Any negative line means the caret's line; a line past the last gives -1.
    const int index = line < 0 ? EditLineFromChar(s, s.caret) : static_cast<int>(line);
    return index < static_cast<int>(s.lines.size()) ? static_cast<LRESULT>(s.lines[static_cast<std::size_t>(index)].start)
                                                    : -1;
}

LRESULT LineLength(HWND, EditState& s, WPARAM wParam, LPARAM)
{
    // Answers the length of the line holding the given position, the caret's line for a negative
    // argument.
    return static_cast<LRESULT>(s.lines[static_cast<std::size_t>(EditLineFromChar(s, CharArg(s, wParam)))].length);
}

LRESULT LineFromChar(HWND, EditState& s, WPARAM wParam, LPARAM)
{
    return EditLineFromChar(s, CharArg(s, wParam));
}

// The buffer's first unit holds its size on the way in.
LRESULT GetLine(HWND, EditState& s, WPARAM wParam, LPARAM lParam)
{
    // Line numbers past the last and a null buffer copy nothing and answer 0.
    if (wParam >= s.lines.size() || !lParam)
        return 0;
    auto* buffer = reinterpret_cast<char16_t*>(lParam);
    const EditLine& l = s.lines[wParam];
    const std::size_t n = std::min<std::size_t>(l.length, buffer[0]);
    std::copy_n(s.text.begin() + static_cast<std::ptrdiff_t>(l.start), n, buffer);
    return static_cast<LRESULT>(n);
}

LRESULT ReplaceSel(HWND, EditState& s, WPARAM wParam, LPARAM lParam)
{
    // A program's replacement skips the read-only check and the limit; wParam chooses whether it
    // can be undone.
    ReplaceSelection(s, lParam ? reinterpret_cast<const char16_t*>(lParam) : u"", false, wParam != 0);
    return 0;
}

LRESULT SetLimit(HWND, EditState& s, WPARAM wParam, LPARAM)
{
    // Zero sets the largest limit, INT_MAX.
    s.limit = wParam ? static_cast<std::size_t>(wParam) : static_cast<std::size_t>(INT_MAX);
    return 0;
}

LRESULT GetLimit(HWND, EditState& s, WPARAM, LPARAM)
{
    return static_cast<LRESULT>(s.limit);
}

LRESULT CanUndo(HWND, EditState& s, WPARAM, LPARAM)
{
    return s.canUndo ? 1 : 0;
}

LRESULT UndoStep(HWND, EditState& s, WPARAM, LPARAM)
{
    Undo(s);
    return 1;
}

LRESULT ForgetUndo(HWND, EditState& s, WPARAM, LPARAM)
{
    s.canUndo = false;
    return 0;
}

LRESULT SetPasswordChar(HWND, EditState& s, WPARAM wParam, LPARAM)
{
    // Only single-line controls take a password character; zero turns the hiding off, as Copy
    // tests it as a flag.
    if (!s.Multi()) {
        s.password = static_cast<char16_t>(wParam);
        EditLayout(s);
        EditScrollToCaret(s);
    }
    return 0;
}

LRESULT GetPasswordChar(HWND, EditState& s, WPARAM, LPARAM)
{
    return s.password;
}

LRESULT SetMask(HWND, EditState& s, WPARAM, LPARAM lParam)
{
    // Setting a mask also empties the text and resets the control as SetText does.
    SetText(s, u"", reinterpret_cast<const char16_t*>(lParam));
    return 1;
}

LRESULT GetMask(HWND, EditState& s, WPARAM wParam, LPARAM lParam)
{
    auto* buffer = reinterpret_cast<char16_t*>(lParam);
    // wParam counts the terminator: up to wParam - 1 units are copied, yet the full mask size is
    // returned.
    if (buffer && wParam > 0) {
        const std::size_t n = std::min<std::size_t>(s.mask.size(), wParam - 1);
        std::copy_n(s.mask.begin(), n, buffer);
        buffer[n] = 0;
    }
    return static_cast<LRESULT>(s.mask.size());
}

LRESULT SetReadOnly(HWND hwnd, EditState&, WPARAM wParam, LPARAM)
{
    const std::uint32_t style = StyleOf(hwnd);
    // Only the style bit changes; every edit path reads it again on each call.
    SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG_PTR>(wParam ? style | ES_READONLY : style & ~ES_READONLY));
    InvalidateRect(hwnd, nullptr, false);
    return 1;
}

LRESULT FirstVisibleLine(HWND, EditState& s, WPARAM, LPARAM)
{
    // A single-line control always reports 0.
    return s.Multi() ? s.firstLine : 0;
}

LRESULT LineScroll(HWND, EditState& s, WPARAM, LPARAM lParam)
{
    // lParam is the number of lines to scroll, negative for up.
    if (s.Multi())
        ScrollLines(s, static_cast<int>(lParam));
    return s.Multi() ? 1 : 0;
}

LRESULT PosFromChar(HWND, EditState& s, WPARAM wParam, LPARAM)
{
    // The end of the text, equal to its size, is still a valid position.
    if (wParam > s.text.size())
        return -1;
    const POINT p = EditPosFromChar(s, wParam);
    return MAKELPARAM(p.x, p.y);
}

LRESULT CharFromPos(HWND, EditState& s, WPARAM, LPARAM lParam)
{
    int line = 0;
    // Answers the position in the low half and its line in the high half.
    const std::size_t pos = EditCharFromPoint(s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, &line);
    return PackPair(pos, static_cast<std::size_t>(line));
}

// An edit message the table does not name answers 0.
constexpr MessageRow<EditState> kEditMessages[] = {
    {EM_GETSEL, &GetSel},
    {EM_SETSEL, &SetSel},
    {EM_SCROLLCARET, &ScrollCaret},
    {EM_GETMODIFY, &GetModify},
    {EM_SETMODIFY, &SetModify},
    {EM_GETLINECOUNT, &LineCount},
    {EM_LINEINDEX, &LineIndex},
    {EM_LINELENGTH, &LineLength},
    {EM_LINEFROMCHAR, &LineFromChar},
    {EM_GETLINE, &GetLine},
    {EM_REPLACESEL, &ReplaceSel},
    {EM_SETLIMITTEXT, &SetLimit},
    {EM_GETLIMITTEXT, &GetLimit},
    {EM_CANUNDO, &CanUndo},
    {EM_UNDO, &UndoStep},
    {EM_EMPTYUNDOBUFFER, &ForgetUndo},
    {EM_SETPASSWORDCHAR, &SetPasswordChar},
    {EM_GETPASSWORDCHAR, &GetPasswordChar},
    {EM_SETREADONLY, &SetReadOnly},
    {EM_GETFIRSTVISIBLELINE, &FirstVisibleLine},
    {EM_LINESCROLL, &LineScroll},
    {EM_POSFROMCHAR, &PosFromChar},
    {EM_CHARFROMPOS, &CharFromPos},
    {EM_SETMASK, &SetMask},
    {EM_GETMASK, &GetMask},
};

// ---- Window messages --------------------------------------------------------

void Paint(HWND, EditState& s)
{
    // Painting is left wholly to EditPaint.
    EditPaint(s);
}

// The caret goes and comes with the focus.
void FocusChanged(HWND hwnd, EditState& s, bool focused)
{
    if (focused) {
        // The caret is one scaled pixel wide and a line tall, and exists only while the control
        // has the focus.
        CreateCaret(hwnd, nullptr, ScaleX(1), s.lineHeight);
        EditUpdateCaret(s);
        ShowCaret(hwnd);
    } else {
        DestroyCaret();
    }
    Notify(hwnd, focused ? EN_SETFOCUS : EN_KILLFOCUS);
}

// The lines are laid out again and the caret takes the new line height.
void FontChanged(HWND hwnd, EditState& s, bool)
{
    EditLayout(s);
    if (s.focused) {
        // The caret is made again only when focused, because its height follows the new line
        // height.
        CreateCaret(hwnd, nullptr, ScaleX(1), s.lineHeight);
        ShowCaret(hwnd);
    }
    EditScrollToCaret(s);
}

// Handed to AnswerMessage with the window table, so painting, focus and font are answered through
// these members.
constexpr CommonAnswers<EditState> kCommon{
    .paint = &Paint,
    .focused = &EditState::focused,
    .focusChanged = &FocusChanged,
    .font = &EditState::font,
    .fontChanged = &FontChanged,
};

LRESULT SetTextMessage(HWND, EditState& s, WPARAM, LPARAM lParam)
{
    // A null lParam gives empty text.
    SetText(s, reinterpret_cast<const char16_t*>(lParam));
    return 1;
}

LRESULT GetTextMessage(HWND, EditState& s, WPARAM wParam, LPARAM lParam)
{
    auto* buffer = reinterpret_cast<char16_t*>(lParam);
    if (!buffer || wParam == 0)
        return 0;
    // wParam counts the terminator. Example: wParam 4 with "hello" copies "hel", terminates it and
    // answers 3.
    const std::size_t n = std::min<std::size_t>(s.text.size(), wParam - 1);
    std::copy_n(s.text.begin(), n, buffer);
    buffer[n] = 0;
    return static_cast<LRESULT>(n);
}

LRESULT GetTextLength(HWND, EditState& s, WPARAM, LPARAM)
{
    return static_cast<LRESULT>(s.text.size());
}

LRESULT Resize(HWND, EditState& s, WPARAM, LPARAM)
{
    EditLayout(s);
    EditScrollToCaret(s);
    return 0;
}

// A multi-line edit that wants Return keeps it from the dialog's default
// button.
LRESULT DialogCode(HWND hwnd, EditState& s, WPARAM, LPARAM lParam)
{
    LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    const auto* m = reinterpret_cast<const MSG*>(lParam);
    // Return goes to the control only as a key-down in a multi-line control with ES_WANTRETURN.
    if (m && s.Multi() && (StyleOf(hwnd) & ES_WANTRETURN) && m->message == WM_KEYDOWN && m->wParam == VK_RETURN)
        code |= DLGC_WANTALLKEYS;
    return code;
}

LRESULT Destroy(HWND, EditState& s, WPARAM, LPARAM)
{
    // A caret exists only while focused, so only then is there one to destroy.
    if (s.focused)
        DestroyCaret();
    return 0;
}

LRESULT TypeKey(HWND, EditState& s, WPARAM wParam, LPARAM)
{
    KeyDown(s, static_cast<unsigned>(wParam));
    return 0;
}

LRESULT TypeChar(HWND, EditState& s, WPARAM wParam, LPARAM)
{
    Char(s, static_cast<char16_t>(wParam));
    return 0;
}

// The pen places the caret (Shift extends the selection) and selects while
// it drags. A tap on a mask takes it away: the caret has no place in it.
LRESULT PenDown(HWND hwnd, EditState& s, WPARAM, LPARAM lParam)
{
    // Focus comes first so the caret exists before it is placed.
    if (GetFocus() != hwnd)
        SetFocus(hwnd);
    // A read-only control keeps its mask when tapped.
    if (!(StyleOf(hwnd) & ES_READONLY) && Unmask(s))
        Changed(s);
    const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    s.goalX = -1;
    MoveCaret(s, EditCharFromPoint(s, p, nullptr), GetKeyState(VK_SHIFT) < 0);
    // Capture keeps moves outside the control coming, and PenMove extends the selection only while
    // it lasts.
    SetCapture(hwnd);
    return 0;
}

LRESULT PenMove(HWND hwnd, EditState& s, WPARAM, LPARAM lParam)
{
    if (GetCapture() == hwnd)
        MoveCaret(s, EditCharFromPoint(s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, nullptr), true);
    return 0;
}

LRESULT PenUp(HWND hwnd, EditState&, WPARAM, LPARAM)
{
    if (GetCapture() == hwnd)
        ReleaseCapture();
    return 0;
}

LRESULT ScrollMessage(HWND, EditState& s, WPARAM wParam, LPARAM)
{
    // The thumb position is sign-extended from its 16-bit half.
    VScroll(s, LOWORD(wParam), static_cast<int>(static_cast<std::int16_t>(HIWORD(wParam))));
    return 0;
}

LRESULT CutMessage(HWND, EditState& s, WPARAM, LPARAM)
{
    Cut(s);
    return 0;
}

LRESULT CopyMessage(HWND, EditState& s, WPARAM, LPARAM)
{
    Copy(s);
    return 0;
}

LRESULT PasteMessage(HWND, EditState& s, WPARAM, LPARAM)
{
    Paste(s);
    return 0;
}

LRESULT ClearMessage(HWND, EditState& s, WPARAM, LPARAM)
{
    // Clearing goes through the read-only check, like typing.
    ReplaceSelection(s, u"", true, true);
    return 0;
}

constexpr MessageRow<EditState> kWindowMessages[] = {
    {WM_SETTEXT, &SetTextMessage},
    {WM_GETTEXT, &GetTextMessage},
    {WM_GETTEXTLENGTH, &GetTextLength},
    {WM_SIZE, &Resize},
    {WM_GETDLGCODE, &DialogCode},
    {WM_DESTROY, &Destroy},
    {WM_KEYDOWN, &TypeKey},
    {WM_CHAR, &TypeChar},
    {WM_LBUTTONDOWN, &PenDown},
    {WM_MOUSEMOVE, &PenMove},
    {WM_LBUTTONUP, &PenUp},
    {WM_VSCROLL, &ScrollMessage},
    {WM_CUT, &CutMessage},
    {WM_COPY, &CopyMessage},
    {WM_PASTE, &PasteMessage},
    {WM_CLEAR, &ClearMessage},
    {WM_UNDO, &UndoStep},
};

} // namespace

LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The state is built here; the password character is set before SetText so the first layout
    // already hides the text.
    if (msg == WM_CREATE) {
        auto s = MakeState<EditState>(hwnd);
        s->hwnd = hwnd;
        const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
        if (StyleOf(hwnd) & ES_PASSWORD)
            s->password = u'*';
        SetText(*s, cs ? cs->lpszName : nullptr);
        // Set after SetText so the initial text sends no change notifications.
        s->created = true;
        return 0;
    }
    auto state = StateOf<EditState>(hwnd);
    // Messages that arrive with no state go to the default procedure.
    if (!state)
        return DefWindowProc(hwnd, msg, wParam, lParam);
    // Messages numbered from EM_GETSEL through EM_GETMASK are looked up in the edit table; all
    // others go through the window table and the common answers.
    if (msg >= EM_GETSEL && msg <= EM_GETMASK) {
        const MessageStep<EditState> step = StepFor(kEditMessages, msg);
        return step ? step(hwnd, *state, wParam, lParam) : 0;
    }
    return AnswerMessage(kWindowMessages, kCommon, hwnd, *state, msg, wParam, lParam);
}

} // namespace Platform::Controls

bool SetDlgItemInt(HWND dialog, int id, UINT value, bool isSigned)
{
    // A signed value is read back as int, so 0xFFFFFFFF shows as "-1"; the ASCII digits are
    // widened unit by unit.
    const std::string digits = isSigned ? std::to_string(static_cast<int>(value)) : std::to_string(value);
    const std::u16string text(digits.begin(), digits.end());
    return SetDlgItemText(dialog, id, text.c_str());
}

UINT GetDlgItemInt(HWND dialog, int id, bool* translated, bool isSigned)
{
    // translated stays false on each failure path and turns true only at the end.
    if (translated)
        *translated = false;
    const HWND item = GetDlgItem(dialog, id);
    if (!item)
        return 0;
    const std::u16string text = Platform::Controls::TextOf(item);
    std::string narrow;
    for (char16_t c : text) {
        // Any non-ASCII unit fails the whole read with 0.
        if (c > 0x7F)
            return 0;
        narrow.push_back(static_cast<char>(c));
    }
    // Only spaces are trimmed from each end; tabs stay and make parsing fail.
    const std::size_t first = narrow.find_first_not_of(' ');
    const std::size_t last = narrow.find_last_not_of(' ');
    if (first == std::string::npos)
        return 0;
    const char* begin = narrow.data() + first;
    const char* end = narrow.data() + last + 1;
    // A leading plus is skipped because from_chars does not accept one.
    if (*begin == '+')
        ++begin;
    UINT result = 0;
    std::from_chars_result r{};
    if (isSigned) {
        int value = 0;
        r = std::from_chars(begin, end, value);
        // A negative number comes back as its UINT bit pattern, so "-1" gives 0xFFFFFFFF.
        result = static_cast<UINT>(value);
    } else {
        // A minus sign fails an unsigned read.
        if (begin < end && *begin == '-')
            return 0;
        r = std::from_chars(begin, end, result);
    }
    // Overflow, trailing characters such as "12a", or nothing left after the sign all fail with 0.
    if (r.ec != std::errc() || r.ptr != end || begin == end)
        return 0;
    if (translated)
        *translated = true;
    return result;
}
