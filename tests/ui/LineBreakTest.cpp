// The one rule every place that wraps text follows: where a line may end,
// and how a paragraph is cut into lines for a width, with every character
// 10 pixels wide (a surrogate pair counts once).

#include "Drawing/LineBreak.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The lines, each between bars: "|hello |world|".
std::string Wrapped(const std::u16string& text, int width)
{
    // extents[i] is the running width in pixels up to and including character i, the form
    // WrapLines reads; a low surrogate (0xDC00 to 0xDFFF) adds nothing, so a pair counts 10 once:
    // u"ab" gives {10, 20}, one emoji pair gives {10, 10}.
    std::vector<int> extents(text.size());
    int sum = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!(text[i] >= 0xDC00 && text[i] <= 0xDFFF))
            sum += 10;
        extents[i] = sum;
    }
    std::string out = "|";
    for (const Platform::TextLine& line : Platform::WrapLines(text.data(), text.size(), extents.data(), width)) {
        for (std::size_t i = line.start; i < line.start + line.length; ++i)
            out += text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
        out += "|";
    }
    return out;
}

// A width is ten pixels per character that fits: 80 holds eight, so "a well-known" (twelve) is cut
// after its hyphen, leaving "a well-" on the first line.
TEST(LineBreak, LinesEndAtSpacesAndBetweenHyphenatedWordsOnly)
{
    struct Row {
        const char* name;
        std::u16string text;
        int width;
        const char* lines;
    };
    const Row rows[] = {
        {"one line", u"hello", 100, "|hello|"},
        {"at the space", u"hello world", 100, "|hello |world|"},
        {"brackets and an address stay whole", u"the XMPP(Jabber) alice@localhost is", 160,
         "|the XMPP(Jabber) |alice@localhost |is|"},
        {"a time and a year stay whole", u"at 00:53:34 2026", 100, "|at |00:53:34 |2026|"},
        {"a path is not broken at its slashes", u"see http://a.org/b/c", 170, "|see |http://a.org/b/c|"},
        {"after a hyphen between words", u"a well-known fact", 80, "|a well-|known |fact|"},
        {"not in a date", u"on 2026-12-15", 100, "|on |2026-12-15|"},
        {"not in a negative number", u"is -5 now", 40, "|is |-5 |now|"},
        {"not after a dash standing alone", u"ab - cd", 30, "|ab |- |cd|"},
        {"not at a no-break space", u"ab\u00A0cd ef", 60, "|ab?cd |ef|"},
        {"spaces hang past the edge", u"abcdefghij   klm", 100, "|abcdefghij   |klm|"},
        {"a word wider than the line is cut where it stops fitting", u"abcdefghijklmn", 100,
         "|abcdefghij|klmn|"},
        {"the same word after text moves down first", u"xy abcdefghijklmn", 100, "|xy |abcdefghij|klmn|"},
        {"a character wider than the line stays alone", u"ab", 5, "|a|b|"},
        {"a pair wider than the line is never cut", u"\U0001F600\U0001F600\U0001F600", 5, "|??|??|??|"},
        {"an empty paragraph is one empty line", u"", 100, "||"},
    };
    // The row's name is streamed on failure to tell which case broke.
    for (const Row& row : rows)
        EXPECT_EQ(Wrapped(row.text, row.width), row.lines) << row.name;
}

} // namespace
