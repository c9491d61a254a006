#pragma once
// Where a line of text may end, one rule for every place that wraps text
// (labels, notification bubbles, edit controls, the message windows): after
// a space, or after a hyphen that joins two words. A word, a number, a
// date or an address is never broken while a space before it would serve;
// only a word wider than the whole line is cut, at the last character that
// fits.

#include "YolTypes.h"

#include <cstddef>
#include <vector>

namespace Platform {

// The second unit of a surrogate pair: a line never ends before it.
inline bool IsLowSurrogate(char16_t ch) { return ch >= 0xDC00 && ch <= 0xDFFF; }

// A space a line may end after. Such spaces hang past the line's edge
// rather than open the next line.
YOL_API bool IsBreakingSpace(char16_t ch);

// Whether a line may end after text[at] (at < length): a breaking space,
// or a hyphen or dash between two words (not one after a space or before a
// digit, so that "-5" and "2026-12-15" stay whole).
YOL_API bool LineMayEndAfter(const char16_t* text, std::size_t length, std::size_t at);

// One line of a wrapped paragraph: its first unit and its unit count,
// hanging spaces at its end included.
struct TextLine {
    std::size_t start = 0;
    std::size_t length = 0;
};

// Breaks a paragraph (no line breaks in it) into lines no wider than width,
// given each unit's cumulative extent from the paragraph's start (as
// GetTextExtentExPoint gives them). A line holds at least one character;
// both units of a surrogate pair stay on one line. An empty paragraph is
// one empty line.
YOL_API std::vector<TextLine> WrapLines(const char16_t* text, std::size_t length, const int* extents, int width);

} // namespace Platform
