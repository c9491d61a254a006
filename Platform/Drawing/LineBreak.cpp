#include "LineBreak.h"

namespace Platform {

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

bool IsHyphen(char16_t ch)
{
    // The non-breaking hyphen (U+2011) is left out on purpose.
    return ch == u'-' || ch == 0x2010 || ch == 0x2012 || ch == 0x2013 || ch == 0x2014;
}

bool IsDigit(char16_t ch)
{
    return ch >= u'0' && ch <= u'9';
}

// Of a word on that side of a hyphen.
bool IsWordUnit(char16_t ch)
{
    return !IsBreakingSpace(ch) && !IsHyphen(ch);
}

} // namespace

bool IsBreakingSpace(char16_t ch)
{
    // The no-break spaces (U+00A0, U+2007, U+202F) are not among them.
    return ch == u' ' || ch == u'\t' || ch == 0x1680 || (ch >= 0x2000 && ch <= 0x2006) ||
           (ch >= 0x2008 && ch <= 0x200B) || ch == 0x205F || ch == 0x3000;
}

bool LineMayEndAfter(const char16_t* text, std::size_t length, std::size_t at)
{
    const char16_t ch = text[at];
    if (IsBreakingSpace(ch))
        return true;
    if (!IsHyphen(ch) || at == 0 || at + 1 >= length)
        return false;
    return IsWordUnit(text[at - 1]) && IsWordUnit(text[at + 1]) && !IsDigit(text[at + 1]);
}

std::vector<TextLine> WrapLines(const char16_t* text, std::size_t length, const int* extents, int width)
{
    std::vector<TextLine> lines;
    std::size_t start = 0;
    std::size_t breakAfter = kNone;
    std::size_t i = 0;
    while (i < length) {
        const int base = start > 0 ? extents[start - 1] : 0;
        // The second unit of a pair was weighed with the first.
        if (i > start && !IsBreakingSpace(text[i]) && !IsLowSurrogate(text[i]) && extents[i] - base > width) {
            const std::size_t end = breakAfter != kNone ? breakAfter + 1 : i;
            lines.push_back({start, end - start});
            start = end;
            breakAfter = kNone;
            // What lay between the break and i fits the new line; i is
            // weighed again against it.
            continue;
        }
        if (LineMayEndAfter(text, length, i))
            breakAfter = i;
        ++i;
    }
    lines.push_back({start, length - start});
    return lines;
}

} // namespace Platform
