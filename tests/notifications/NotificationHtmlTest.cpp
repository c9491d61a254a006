// Bubble bodies: text escaped before line breaks and pictures go in, smiley
// codes replaced at most five times and never inside what was inserted or
// inside a web link.

#include "NotificationHtml.h"

#include <gtest/gtest.h>

#include <iterator>

using namespace Alert;

namespace {

// An expected picture is built as kImg, then the smiley path, then kTail.
const std::u16string kImg = u"<img src=\"file:\\\\";
const std::u16string kTail = u"\" style=\"vertical-align:middle\" border=\"0\" />";

// Counts matches that do not overlap: after each hit the search resumes past the whole match, so
// "aa" is found once in "aaa".
size_t Count(const std::u16string& text, const std::u16string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != text.npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

}  // namespace

// Both "\r\n" and a lone "\n" become one <br>. The "<3" case shows that a code containing a
// character that needs escaping still becomes its picture.
TEST(NotificationHtml, EscapesTextBeforeBreaksAndPictures) {
    const std::vector<TSmiley> smileys = {{u"/s/smile.gif", {u":)"}}, {u"/s/heart.gif", {u"<3"}}};
    EXPECT_EQ(MessageToHtml(u"a<b>&\"c\"\r\nd\ne", {}), u"a&lt;b&gt;&amp;&quot;c&quot;<br>d<br>e");
    EXPECT_EQ(MessageToHtml(u"<3 :)", smileys),
              kImg + u"/s/heart.gif" + kTail + u" " + kImg + u"/s/smile.gif" + kTail);
    EXPECT_EQ(MessageToHtml(u"<script>", smileys), u"&lt;script&gt;");
}

// Of seven ":)" codes, the first five become pictures and the last two stay as text.
TEST(NotificationHtml, AtMostFiveCodesBecomePictures) {
    const std::vector<TSmiley> smileys = {{u"/s/smile.gif", {u":)"}}};
    const std::u16string html = MessageToHtml(u":) :) :) :) :) :) :)", smileys);
    EXPECT_EQ(Count(html, kImg), 5u);
    EXPECT_EQ(Count(html, u":)"), 2u);
}

// Every code of the second smiley occurs only inside inserted text. None of them may match, which
// leaves one picture, the escaped "<" and one break.
TEST(NotificationHtml, CodesNeverMatchInsideWhatWasInserted) {
    // "lt" and ";" sit in the references, "br" in the breaks, "gif" and "s/"
    // in the picture path of the first smiley.
    const std::vector<TSmiley> smileys = {{u"/s/a.gif", {u"a"}}, {u"/x/b.gif", {u"gif", u"s/", u"br", u";", u"lt"}}};
    const std::u16string html = MessageToHtml(u"a<\r\n", smileys);
    EXPECT_EQ(html, kImg + u"/s/a.gif" + kTail + u"&lt;<br>");
}

TEST(NotificationHtml, ALinkKeepsTheCodesItHolds) {
    const std::vector<TSmiley> smileys = {{u"/s/sceptic.gif", {u":/"}}, {u"/s/smile.gif", {u";)", u"&"}}};
    const std::u16string sceptic = kImg + u"/s/sceptic.gif" + kTail;
    const struct {
        const char16_t* text;
        std::u16string html;
    } cases[] = {
        {u"A http://example.org/plain and https://example.org/secure end",
         u"A http://example.org/plain and https://example.org/secure end"},
        {u"https://e.org/:/ :/", u"https://e.org/:/ " + sceptic},
        {u"www.e.org/?a=1&b=;)\r\n:/", u"www.e.org/?a=1&amp;b=;)<br>" + sceptic},
        {u"x:/ http://h", u"x" + sceptic + u" http://h"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(MessageToHtml(cases[i].text, smileys), cases[i].html) << "case " << i;
}

// Each % specifier takes the next value in turn, whatever its type letters, and "%%" gives "%". A
// specifier with no value left becomes empty. Values are not scanned again, so a "%d" inside a
// value stays as it is.
TEST(NotificationHtml, UiTextsTakeTheirValuesInOnePass) {
    EXPECT_EQ(FormatUiText(u"Received file '%s' (size: %.1lf Kb)?", {u"%d.txt", u"2.5"}),
              u"Received file '%d.txt' (size: 2.5 Kb)?");
    EXPECT_EQ(FormatUiText(u"Version %d, 100%%", {u"2200"}), u"Version 2200, 100%");
    EXPECT_EQ(FormatUiText(u"%d %d", {u"1"}), u"1 ");
}
