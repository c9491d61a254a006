// The edit control: typing, selection, limits, read-only and password
// states, word wrap, positions, the pen, the clipboard, undo, the caret
// and the scroll bar of a multi-line edit.

#include "ControlTestSupport.h"

#include "Shell/Clipboard.h"
#include "Controls/ControlCaret.h"
#include "Controls/ControlEdit.h"
#include "Controls/ControlScrollBar.h"
#include "Backends/Backend.h"
#include "Drawing/GdiSurface.h"

#include <functional>
#include <vector>

using namespace ui_test;

namespace {

// Fixture for the edit tests: each helper makes an edit under the test's parent or reads one back
// through its messages, so every check goes through the same message interface a program would
// use.
class Edits : public ControlTest {
protected:
    // A single-line edit 300 by 40 with control id 100. NumbersInDialogItems reads it through
    // GetDlgItemInt(parent, 100, ...), so that id has to stay 100.
    HWND Single(std::uint32_t style = 0, const char16_t* text = u"") {
        return Control(WC_EDIT, WS_TABSTOP | style, RECT{10, 10, 310, 50}, 100, text);
    }
    // Width and height size the whole window, so callers can pick a width in measured text units;
    // the wrap test does this to fit exactly two words on a line.
    HWND Multi(std::uint32_t style = 0, const char16_t* text = u"", int width = 300, int height = 200) {
        return Control(WC_EDIT, ES_MULTILINE | style, RECT{10, 10, 10 + width, 10 + height}, 100, text);
    }
    // Reads both ends through the pointer form of EM_GETSEL. ShiftArrowsSelect checks the packed
    // return value separately, with null pointers.
    static std::pair<std::uint32_t, std::uint32_t> Sel(HWND edit) {
        std::uint32_t start = 0;
        std::uint32_t end = 0;
        SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        return {start, end};
    }
    static LRESULT Lines(HWND edit) { return SendMessage(edit, EM_GETLINECOUNT, 0, 0); }
    // EM_LINEINDEX returns -1 for a line past the last one, as the wrap test checks.
    static LRESULT LineStart(HWND edit, int line) { return SendMessage(edit, EM_LINEINDEX, static_cast<WPARAM>(line), 0); }
};

TEST_F(Edits, TypingInsertsAtTheCaretAndTellsEveryChange) {
    HWND edit = Single();
    SetFocus(edit);
    // The log is cleared after focus is given, so focus notifications are left out of the
    // EN_CHANGE count and Codes()[0] is the first code that typing sends.
    rec.log.clear();
    // Trace: "heo" leaves the caret at 3, Left moves it to 2, and "l" goes in between to give
    // "helo" with the caret at 3. That makes four changes, one per typed character.
    Type(u"heo");
    Key(VK_LEFT);
    Type(u"l");
    EXPECT_EQ(Text(edit), u"helo");
    EXPECT_EQ(Sel(edit), std::make_pair(3u, 3u));
    EXPECT_EQ(CountCode(EN_CHANGE), 4);
    EXPECT_EQ(Codes()[0], EN_UPDATE) << "EN_UPDATE comes before EN_CHANGE";
    EXPECT_EQ(SendMessage(edit, EM_GETMODIFY, 0, 0), 1);
    // Backspace at 3 removes the 'l' to give "heo", Home moves to 0, and Delete removes the 'h',
    // which leaves "eo".
    Key(VK_BACK);
    Key(VK_HOME);
    Key(VK_DELETE);
    EXPECT_EQ(Text(edit), u"eo");
}

TEST_F(Edits, ShiftArrowsSelectAndTypingReplacesTheSelection) {
    HWND edit = Single(0, u"abcdef");
    SetFocus(edit);
    Key(VK_END);
    // From the end (6), two shifted Lefts select 4..6 ("ef"), and typing X replaces them.
    KeyWith(VK_SHIFT, VK_LEFT);
    KeyWith(VK_SHIFT, VK_LEFT);
    EXPECT_EQ(Sel(edit), std::make_pair(4u, 6u));
    Type(u"X");
    EXPECT_EQ(Text(edit), u"abcdX");
    SendMessage(edit, EM_SETSEL, 1, 3);
    // With null pointers, EM_GETSEL packs start and end into its return value as MAKELPARAM(start,
    // end).
    EXPECT_EQ(SendMessage(edit, EM_GETSEL, 0, 0), MAKELPARAM(1, 3));
    Key(VK_LEFT);
    EXPECT_EQ(Sel(edit), std::make_pair(1u, 1u)) << "Left collapses a selection to its start";
    // An end of -1 selects to the text's end: 0..5 in "abcdX".
    SendMessage(edit, EM_SETSEL, 0, -1);
    EXPECT_EQ(Sel(edit), std::make_pair(0u, 5u));
    SendMessage(edit, EM_SETSEL, static_cast<WPARAM>(-1), 0);
    EXPECT_EQ(Sel(edit), std::make_pair(5u, 5u)) << "start -1 drops the selection, the caret stays";
}

TEST_F(Edits, TypingStopsAtTheLimitAndSaysSo) {
    HWND edit = Single();
    SendMessage(edit, EM_SETLIMITTEXT, 5, 0);
    EXPECT_EQ(SendMessage(edit, EM_GETLIMITTEXT, 0, 0), 5);
    SetFocus(edit);
    // Only "abcde" fits. The 'f' and the 'g' are each refused with their own EN_MAXTEXT, which
    // gives two.
    Type(u"abcdefg");
    EXPECT_EQ(Text(edit), u"abcde");
    EXPECT_EQ(CountCode(EN_MAXTEXT), 2);
    // Selecting "bc" frees 2 of the 5 places, so only "WX" of the four pasted characters goes in.
    SendMessage(edit, EM_SETSEL, 1, 3);
    Platform::WriteClipboardText(u"WXYZ", nullptr);
    SendMessage(edit, WM_PASTE, 0, 0);
    EXPECT_EQ(Text(edit), u"aWXde") << "a paste is cut to the room left";
    SetWindowText(edit, u"longer than five");
    EXPECT_EQ(Text(edit), u"longer than five") << "the limit is for typing only";
}

TEST_F(Edits, ReadOnlyRefusesEditsButCopies) {
    HWND edit = Single(ES_READONLY, u"fixed");
    SetFocus(edit);
    Type(u"x");
    Key(VK_BACK);
    SendMessage(edit, EM_SETSEL, 0, 2);
    // Typing, Backspace and cut are all refused while read-only, and none of them sends EN_CHANGE.
    SendMessage(edit, WM_CUT, 0, 0);
    EXPECT_EQ(Text(edit), u"fixed");
    EXPECT_EQ(CountCode(EN_CHANGE), 0);
    SendMessage(edit, WM_COPY, 0, 0);
    EXPECT_EQ(Platform::ReadClipboardText(), u"fi");
    // Once editing is allowed again the 0..2 selection is still there, so the typed 'x' replaces
    // "fi" and gives "xxed".
    SendMessage(edit, EM_SETREADONLY, 0, 0);
    Type(u"x");
    EXPECT_EQ(Text(edit), u"xxed");
}

TEST_F(Edits, PasswordShowsItsCharacterAndNeverCopies) {
    HWND edit = Single(ES_PASSWORD);
    // With no password character given, ES_PASSWORD shows '*'.
    EXPECT_EQ(SendMessage(edit, EM_GETPASSWORDCHAR, 0, 0), u'*');
    SetFocus(edit);
    Type(u"secret");
    EXPECT_EQ(Text(edit), u"secret");
    Platform::WriteClipboardText(u"before", nullptr);
    // Both copy and cut are refused: the clipboard keeps what was put there before, and the text
    // stays whole.
    SendMessage(edit, EM_SETSEL, 0, -1);
    SendMessage(edit, WM_COPY, 0, 0);
    SendMessage(edit, WM_CUT, 0, 0);
    EXPECT_EQ(Platform::ReadClipboardText(), u"before");
    EXPECT_EQ(Text(edit), u"secret");

    // Shown as six stars: the caret after the text sits where six stars end.
    HWND plain = Single(0, u"******");
    // The caret is placed after the sixth character. The positions that follow must match a plain
    // field that holds six stars, so the layout measures the shown characters, not the real ones.
    SendMessage(edit, EM_SETSEL, 6, 6);
    EXPECT_EQ(SendMessage(edit, EM_POSFROMCHAR, 6, 0), SendMessage(plain, EM_POSFROMCHAR, 6, 0));
    // A password character of 0 shows the real text, so positions then match a plain field holding
    // "secret".
    SendMessage(edit, EM_SETPASSWORDCHAR, 0, 0);
    HWND word = Single(0, u"secret");
    EXPECT_EQ(SendMessage(edit, EM_POSFROMCHAR, 6, 0), SendMessage(word, EM_POSFROMCHAR, 6, 0));
}

// A field standing for a stored secret shows the mask, which is no text of
// it: the user's first edit or tap takes the mask away whole, so what
// follows is all the text holds; keys that change nothing leave it.
TEST_F(Edits, AMaskIsNoTextAndGoesWholeAtTheFirstEditOrTap) {
    // Each case names an action, the text it should leave, and whether the mask should survive it.
    // The cases cover navigation, selection, copy, cut and undo, which keep the mask, and taps,
    // Backspace, Delete, pasting and set text, which remove it.
    const struct {
        const char* how;
        std::function<void(HWND)> act;
        std::u16string text;  // afterwards
        bool masked;          // afterwards
    } cases[] = {
        {"nothing", [](HWND) {}, u"", true},
        {"typing", [this](HWND) { Type(u"pw"); }, u"pw", false},
        {"a tap inside it, then typing",
         [this](HWND e) {
             Tap(e, 30, 20);
             // While the mask is shown the field holds no text, so a tap anywhere puts the caret
             // at 0.
             EXPECT_EQ(Sel(e), std::make_pair(0u, 0u));
             Type(u"pw");
         },
         u"pw", false},
        {"a tap alone", [this](HWND e) { Tap(e, 30, 20); }, u"", false},
        {"Control+A, then typing",
         [this](HWND) {
             KeyWith(VK_CONTROL, 'A');
             Type(u"pw");
         },
         u"pw", false},
        {"the arrows, End, Home and a selection",
         [this](HWND) {
             Key(VK_END);
             Key(VK_LEFT);
             KeyWith(VK_SHIFT, VK_HOME);
             KeyWith(VK_CONTROL, 'A');
         },
         u"", true},
        {"copy, cut and undo",
         [this](HWND) {
             Platform::WriteClipboardText(u"before", nullptr);
             KeyWith(VK_CONTROL, 'C');
             KeyWith(VK_CONTROL, 'X');
             KeyWith(VK_SHIFT, VK_DELETE);
             KeyWith(VK_CONTROL, 'Z');
             EXPECT_EQ(Platform::ReadClipboardText(), u"before") << "the mask is never copied";
         },
         u"", true},
        {"Backspace", [this](HWND) { Key(VK_BACK); }, u"", false},
        {"Delete", [this](HWND) { Key(VK_DELETE); }, u"", false},
        {"Delete, then Control+Z",
         [this](HWND) {
             Key(VK_DELETE);
             KeyWith(VK_CONTROL, 'Z');
         },
         u"", false},
        {"a paste",
         [this](HWND) {
             Platform::WriteClipboardText(u"pasted", nullptr);
             KeyWith(VK_CONTROL, 'V');
         },
         u"pasted", false},
        {"the program's text", [](HWND e) { SetWindowText(e, u"set"); }, u"set", false},
    };
    // Each case gets a new field with a 14-character mask. EM_GETMASK with no buffer returns the
    // mask's length, while the text and its length stay empty.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        HWND edit = Single(ES_PASSWORD);
        SendMessage(edit, EM_SETMASK, 0, reinterpret_cast<LPARAM>(u"**************"));
        EXPECT_EQ(SendMessage(edit, EM_GETMASK, 0, 0), 14);
        EXPECT_EQ(Text(edit), u"");
        EXPECT_EQ(SendMessage(edit, WM_GETTEXTLENGTH, 0, 0), 0);
        SetFocus(edit);
        // Clearing the log here limits the EN_CHANGE count to what the case's action causes.
        rec.log.clear();
        c.act(edit);
        EXPECT_EQ(Text(edit), c.text);
        EXPECT_EQ(SendMessage(edit, EM_GETMASK, 0, 0), c.masked ? 14 : 0);
        // The mask's removal is reported as a change, so the field is masked exactly when no
        // EN_CHANGE was sent.
        EXPECT_EQ(CountCode(EN_CHANGE) > 0, !c.masked) << "the mask going is a change";
        // The field is destroyed so that the next case's field, with the same rectangle and id, is
        // the only one under the taps.
        DestroyWindow(edit);
    }

    char16_t mask[8] = {};
    HWND edit = Single(ES_READONLY);
    SendMessage(edit, EM_SETMASK, 0, reinterpret_cast<LPARAM>(u"(kept)"));
    // The buffer has room for 8, but wParam says 4: three characters and a terminator are copied,
    // and the return value is still the full length, 6.
    EXPECT_EQ(SendMessage(edit, EM_GETMASK, 4, reinterpret_cast<LPARAM>(mask)), 6);
    EXPECT_EQ(std::u16string(mask), u"(ke") << "as much as fits, with its terminator";
    SetFocus(edit);
    Tap(edit, 30, 20);
    Type(u"x");
    Key(VK_BACK);
    EXPECT_EQ(SendMessage(edit, EM_GETMASK, 0, 0), 6) << "nothing edits a read-only field";
    // An lParam of 0 clears the mask.
    SendMessage(edit, EM_SETMASK, 0, 0);
    EXPECT_EQ(SendMessage(edit, EM_GETMASK, 0, 0), 0);
}

// A field the user cannot change shows greyed, empty too: drawn like the
// page behind it (white on the program's pages), it read as one waiting
// for text. Read-only, it keeps the page's look.
TEST_F(Edits, ADisabledFieldShowsGreyedEvenWhenEmpty) {
    HWND edit = Single();
    // The colour of the enabled field is sampled first, so the check that follows proves the
    // disabled colour is really different.
    const COLORREF open = Pixel(edit, 150, 20);
    EnableWindow(edit, false);
    EXPECT_EQ(Pixel(edit, 150, 20), GetSysColor(COLOR_BTNFACE));
    EXPECT_NE(Pixel(edit, 150, 20), open);
    EnableWindow(edit, true);
    EXPECT_EQ(Pixel(edit, 150, 20), open);
    // A read-only field does not take the greyed button-face colour.
    EXPECT_NE(Pixel(Single(ES_READONLY), 150, 20), GetSysColor(COLOR_BTNFACE));
}

// The mask draws as it is, the same as a field holding those characters,
// whatever the password character: it never stands for the text.
TEST_F(Edits, TheMaskDrawsAsItIsWhateverThePasswordCharacter) {
    // Captures a 300 by 40 area into a vector so two fields can be compared pixel for pixel.
    // UpdateWindow runs any pending paint first, so the capture shows the current state.
    const auto picture = [](HWND edit) {
        UpdateWindow(edit);
        cairo_surface_t* surface = Platform::CaptureWindow(edit);
        std::vector<COLORREF> pixels;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 300; ++x)
                pixels.push_back(Platform::GetSurfacePixel(surface, x, y));
        Platform::ReleaseSurface(surface);
        return pixels;
    };
    const auto stars = picture(Single(0, u"**************"));
    const auto empty = picture(Single());
    // The star picture must differ from the empty one; otherwise the comparisons below would prove
    // nothing.
    ASSERT_NE(stars, empty);
    HWND edit = Single(ES_PASSWORD);
    SendMessage(edit, EM_SETMASK, 0, reinterpret_cast<LPARAM>(u"**************"));
    // The mask's picture must match the plain stars for '*', for '#', and for 0, which is the
    // value that elsewhere shows the real text.
    for (char16_t shown : {u'*', u'#', u'\0'}) {
        SendMessage(edit, EM_SETPASSWORDCHAR, shown, 0);
        EXPECT_EQ(picture(edit), stars) << static_cast<int>(shown);
    }
    SetFocus(edit);
    Key(VK_BACK);
    // Focus is moved away after Backspace removes the mask, so no caret appears in the picture
    // compared with the empty field.
    SetFocus(parent);
    EXPECT_EQ(picture(edit), empty);
}

TEST_F(Edits, MultiLineWrapsAtSpacesAndBreaksAtLineEnds) {
    HWND probe = Single(0, u"word ");
    // The width of "word " is measured as the x of character 5 minus the x of character 0 in a
    // single-line edit.
    const int wordWidth = GET_X_LPARAM(SendMessage(probe, EM_POSFROMCHAR, 5, 0)) -
                          GET_X_LPARAM(SendMessage(probe, EM_POSFROMCHAR, 0, 0));
    // Room for two words a line, not three.
    HWND edit = Multi(0, u"word word word word\r\nx", wordWidth * 5 / 2 + 4);
    EXPECT_EQ(Lines(edit), 3);
    EXPECT_EQ(LineStart(edit, 0), 0);
    EXPECT_EQ(LineStart(edit, 1), 10);
    EXPECT_EQ(LineStart(edit, 2), 21) << "after \\r\\n";
    EXPECT_EQ(LineStart(edit, 3), -1);
    EXPECT_EQ(SendMessage(edit, EM_LINEFROMCHAR, 12, 0), 1);
    // EM_LINELENGTH takes a character index and returns the length of that character's line: 1,
    // for "x".
    EXPECT_EQ(SendMessage(edit, EM_LINELENGTH, 21, 0), 1);
    // EM_GETLINE reads the buffer size from the first element and writes no terminator, so the
    // result is compared by its returned count of 9.
    char16_t line[16] = {16};
    EXPECT_EQ(SendMessage(edit, EM_GETLINE, 1, reinterpret_cast<LPARAM>(line)), 9);
    EXPECT_EQ(std::u16string(line, 9), u"word word");

    // A word longer than the width is broken where it stops fitting.
    SetWindowText(edit, u"wordwordwordwordword");
    EXPECT_GE(Lines(edit), 2);
    // A hyphen between two words ends a line too; those of a date do not.
    SetWindowText(edit, u"word well-known");
    EXPECT_EQ(Lines(edit), 2);
    EXPECT_EQ(LineStart(edit, 1), 10);
    SetWindowText(edit, u"word 2026-12-15");
    EXPECT_EQ(Lines(edit), 2);
    EXPECT_EQ(LineStart(edit, 1), 5);
    // Text only: a single-line edit never wraps.
    EXPECT_EQ(Lines(probe), 1);
}

TEST_F(Edits, CharFromPosFindsTheCharacterAtEachPosFromChar) {
    // A width of 120 forces wrapping. "one two three" takes indices 0 to 12, so "\r\n" is at 13
    // and 14.
    HWND edit = Multi(0, u"one two three\r\nfour five", 120);
    ASSERT_GT(Lines(edit), 2);
    for (int i = 0; i < 24; ++i) {
        if (i == 14)
            continue; // inside "\r\n"
        const LRESULT at = SendMessage(edit, EM_POSFROMCHAR, static_cast<WPARAM>(i), 0);
        // The point is nudged 1 right and 2 down so it lands inside the character's cell. The
        // reply packs the character in the low word and the line in the high word.
        const LRESULT found = SendMessage(edit, EM_CHARFROMPOS, 0, MAKELPARAM(GET_X_LPARAM(at) + 1, GET_Y_LPARAM(at) + 2));
        EXPECT_EQ(static_cast<int>(LOWORD(found)), i);
        EXPECT_EQ(static_cast<LRESULT>(HIWORD(found)), SendMessage(edit, EM_LINEFROMCHAR, static_cast<WPARAM>(i), 0));
    }
    // A character index past the text gives -1.
    EXPECT_EQ(SendMessage(edit, EM_POSFROMCHAR, 99, 0), -1);
}

TEST_F(Edits, ThePenPlacesTheCaretAndDragsASelection) {
    HWND edit = Single(0, u"abcdefgh");
    const LRESULT c2 = SendMessage(edit, EM_POSFROMCHAR, 2, 0);
    const LRESULT c6 = SendMessage(edit, EM_POSFROMCHAR, 6, 0);
    // y is taken 3 pixels below the top of the character row, so every point stays on the text
    // line.
    const int y = GET_Y_LPARAM(c2) + 3;
    Tap(edit, GET_X_LPARAM(c2) + 1, y);
    EXPECT_EQ(GetFocus(), edit);
    EXPECT_EQ(Sel(edit), std::make_pair(2u, 2u));
    // The drag runs right to left, from 6 to 2, but the selection reads back ordered as 2..6. The
    // pen's capture ends when the drag does.
    Drag(edit, POINT{GET_X_LPARAM(c6) + 1, y}, POINT{GET_X_LPARAM(c2) + 1, y});
    EXPECT_EQ(Sel(edit), std::make_pair(2u, 6u));
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(Edits, CutCopyPasteAndUndoGoThroughTheClipboard) {
    HWND edit = Single(0, u"hello world");
    SetFocus(edit);
    KeyWith(VK_CONTROL, 'A');
    KeyWith(VK_CONTROL, 'X');
    EXPECT_EQ(Text(edit), u"");
    EXPECT_EQ(Platform::ReadClipboardText(), u"hello world");
    KeyWith(VK_CONTROL, 'V');
    KeyWith(VK_CONTROL, 'V');
    EXPECT_EQ(Text(edit), u"hello worldhello world");
    // Undo reverses only the second paste: each paste is its own undo step. EM_CANUNDO still
    // reports 1 afterwards.
    KeyWith(VK_CONTROL, 'Z');
    EXPECT_EQ(Text(edit), u"hello world");
    EXPECT_EQ(SendMessage(edit, EM_CANUNDO, 0, 0), 1);
    SendMessage(edit, EM_SETSEL, 0, 5);
    KeyWith(VK_CONTROL, 'C');
    EXPECT_EQ(Platform::ReadClipboardText(), u"hello");
    SendMessage(edit, EM_REPLACESEL, 1, reinterpret_cast<LPARAM>(u"bye"));
    EXPECT_EQ(Text(edit), u"bye world");

    // A single-line edit takes only the first line of what is pasted.
    Platform::WriteClipboardText(u"first\r\nsecond", nullptr);
    SetWindowText(edit, u"");
    SendMessage(edit, WM_PASTE, 0, 0);
    EXPECT_EQ(Text(edit), u"first");
}

TEST_F(Edits, PairsAreSteppedOverAsOneCharacter) {
    // Indices: a 0, \r 1, \n 2, b 3, the emoji's surrogate pair 4 and 5, c 6.
    HWND edit = Multi(0, u"a\r\nb\U0001F600c");
    SetFocus(edit);
    SendMessage(edit, EM_SETSEL, 3, 3);
    // Backspace at 3 removes "\r\n" as one character.
    Key(VK_BACK);
    EXPECT_EQ(Text(edit), u"ab\U0001F600c");
    SendMessage(edit, EM_SETSEL, 2, 2);
    // In "ab" + emoji + "c" the pair sits at 2 and 3, so Right from 2 lands on 4 and Backspace
    // then removes both halves.
    Key(VK_RIGHT);
    EXPECT_EQ(Sel(edit), std::make_pair(4u, 4u));
    Key(VK_BACK);
    EXPECT_EQ(Text(edit), u"abc");
    SendMessage(edit, EM_SETSEL, 0, 0);
    Type(u"\r");
    EXPECT_EQ(Text(edit), u"\r\nabc") << "Enter in a multi-line edit types a line break";
}

TEST_F(Edits, UpAndDownMoveBetweenLinesNearTheSameColumn) {
    // Lines start at 0, 8 and 12. The short middle line ends at 10, and the text ends at 18.
    HWND edit = Multi(0, u"abcdef\r\nab\r\nabcdef");
    SetFocus(edit);
    SendMessage(edit, EM_SETSEL, 5, 5);
    Key(VK_DOWN);
    EXPECT_EQ(Sel(edit).first, 10u) << "the end of the short line";
    Key(VK_DOWN);
    EXPECT_EQ(Sel(edit).first, 17u) << "back near the column it started from";
    Key(VK_UP);
    Key(VK_UP);
    Key(VK_UP);
    EXPECT_EQ(Sel(edit).first, 5u) << "up on the first line stays";
    KeyWith(VK_CONTROL, VK_END);
    EXPECT_EQ(Sel(edit).first, 18u);
}

TEST_F(Edits, FocusShowsABlinkingCaretAtTheCaretPosition) {
    HWND edit = Single(0, u"abc");
    SendMessage(edit, EM_SETSEL, 2, 2);
    // No caret is shown before the edit has focus.
    EXPECT_FALSE(Platform::IsCaretOn());
    SetFocus(edit);
    Platform::PumpMessages();
    EXPECT_TRUE(Platform::IsCaretOn());
    POINT caret;
    ASSERT_TRUE(GetCaretPos(&caret));
    EXPECT_EQ(MAKELPARAM(caret.x, caret.y), SendMessage(edit, EM_POSFROMCHAR, 2, 0));
    // The clock is simulated. Each blink time turns the caret off or on, but only after messages
    // are pumped.
    clock.Advance(GetCaretBlinkTime());
    Platform::PumpMessages();
    EXPECT_FALSE(Platform::IsCaretOn());
    clock.Advance(GetCaretBlinkTime());
    Platform::PumpMessages();
    EXPECT_TRUE(Platform::IsCaretOn());
    const COLORREF on = Pixel(edit, caret.x, caret.y + 2);
    clock.Advance(GetCaretBlinkTime());
    Platform::PumpMessages();
    // The pixel sampled 2 below the caret's top changes when the caret blinks off, so the blink
    // really repaints.
    EXPECT_NE(Pixel(edit, caret.x, caret.y + 2), on) << "the blink repaints the caret";
    SetFocus(parent);
    EXPECT_FALSE(Platform::IsCaretOn());
    EXPECT_EQ(CountCode(EN_SETFOCUS), 1);
    EXPECT_EQ(CountCode(EN_KILLFOCUS), 1);
}

TEST_F(Edits, MultiLineWithScrollBarKeepsTheCaretLineInView) {
    HWND edit = Multi(WS_VSCROLL, u"", 300, 100);
    EXPECT_FALSE(IsScrollBarShown(edit));
    SetFocus(edit);
    // Twenty lines each ending in "\r" give 21 lines, because the last one is empty.
    for (int i = 0; i < 20; ++i)
        Type(u"line\r");
    EXPECT_EQ(Lines(edit), 21);
    EXPECT_TRUE(IsScrollBarShown(edit));
    SCROLLINFO si;
    si.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(edit, SB_VERT, &si));
    // nMax is the index of the last line, 20, and nPos follows the first visible line.
    EXPECT_EQ(si.nMax, 20);
    const LRESULT first = SendMessage(edit, EM_GETFIRSTVISIBLELINE, 0, 0);
    EXPECT_EQ(si.nPos, first);
    EXPECT_EQ(first + static_cast<int>(si.nPage) - 1, 20) << "the caret's line is the last one shown";
    SendMessage(edit, WM_VSCROLL, SB_TOP, 0);
    EXPECT_EQ(SendMessage(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    EXPECT_EQ(GetScrollPos(edit, SB_VERT), 0);
    // After SB_TOP, EM_SCROLLCARET scrolls back to the same first line that kept the caret's line
    // at the bottom.
    SendMessage(edit, EM_SCROLLCARET, 0, 0);
    EXPECT_EQ(SendMessage(edit, EM_GETFIRSTVISIBLELINE, 0, 0), first);
    // Emptying the text hides the bar again.
    SetWindowText(edit, u"");
    EXPECT_FALSE(IsScrollBarShown(edit));
}

// The wheel over a multi-line edit with a bar scrolls it, three lines a
// notch, by the default procedure every window with a bar has; at its end,
// or without a bar, the window around it has the wheel.
TEST_F(Edits, TheWheelScrollsAnEditWithABarAndAtItsEndItsParent) {
    std::u16string text = u"0";
    // Builds 20 one-character lines so both edits, 100 high, have more lines than they show.
    for (int i = 1; i < 20; ++i)
        text += u"\r\n" + std::u16string(1, static_cast<char16_t>(u'a' + i));
    HWND edit = Multi(WS_VSCROLL, text.c_str(), 300, 100);
    HWND plain = Multi(0, text.c_str(), 300, 100);
    // The plain edit is moved below the barred one, so the wheel points at 50,50 and 50,250 each
    // fall on one of the two.
    MoveWindow(plain, 10, 200, 300, 100, true);
    auto turn = [](POINT at, int notches) {
        Platform::InjectWheel(at, notches * WHEEL_DELTA);
        Platform::PumpMessages();
    };
    rec.log.clear();
    // Two notches down scroll 2 × WheelScrollLines. One notch up returns one notch's worth, and
    // the parent gets no wheel while the edit can still move.
    turn(POINT{50, 50}, -2);
    EXPECT_EQ(SendMessage(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 2 * Platform::WheelScrollLines);
    turn(POINT{50, 50}, 1);
    EXPECT_EQ(SendMessage(edit, EM_GETFIRSTVISIBLELINE, 0, 0), Platform::WheelScrollLines);
    EXPECT_EQ(rec.Count(WM_MOUSEWHEEL, parent), 0);
    // Five notches up overshoot the top but still move the edit, so the parent gets nothing. Only
    // the next notch, with the edit already at the top, reaches the parent.
    turn(POINT{50, 50}, 5);
    EXPECT_EQ(SendMessage(edit, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    EXPECT_EQ(rec.Count(WM_MOUSEWHEEL, parent), 0) << "it still moved";
    turn(POINT{50, 50}, 1);
    EXPECT_EQ(rec.Count(WM_MOUSEWHEEL, parent), 1) << "at its top";
    // An edit without a bar does not scroll; the notch goes to the parent.
    turn(POINT{50, 250}, -1);
    EXPECT_EQ(SendMessage(plain, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    EXPECT_EQ(rec.Count(WM_MOUSEWHEEL, parent), 2) << "no bar";
}

TEST_F(Edits, NumbersInDialogItems) {
    HWND edit = Single(ES_NUMBER);
    SetFocus(edit);
    // ES_NUMBER drops the letter and the minus sign as they are typed.
    Type(u"1a2-3");
    EXPECT_EQ(Text(edit), u"123") << "a number edit takes digits only";
    bool ok = false;
    EXPECT_EQ(GetDlgItemInt(parent, 100, &ok, false), 123u);
    EXPECT_TRUE(ok);
    struct Case {
        const char16_t* text;
        bool isSigned;
        bool ok;
        UINT value;
    };
    // Surrounding spaces are accepted. "-5" is read only when signed, as UINT(-5). Trailing
    // letters, empty text and a value too large for 32 bits fail with 0. SetWindowText bypasses
    // the digits-only filter, so these texts reach the field.
    const Case cases[] = {{u" 42 ", false, true, 42},   {u"-5", true, true, static_cast<UINT>(-5)},
                          {u"-5", false, false, 0},     {u"4x", false, false, 0},
                          {u"", false, false, 0},       {u"99999999999", false, false, 0}};
    for (const Case& c : cases) {
        SetWindowText(edit, c.text);
        EXPECT_EQ(GetDlgItemInt(parent, 100, &ok, c.isSigned), c.value);
        EXPECT_EQ(ok, c.ok);
    }
    // When signed, SetDlgItemInt writes the value with its minus sign.
    SetDlgItemInt(parent, 100, static_cast<UINT>(-7), true);
    EXPECT_EQ(Text(edit), u"-7");
}

} // namespace
