// Line breaking and geometry with fixed-width fonts, where every line
// table is known exactly (kind 1: 10 x 10 pixels a character), and with
// real fonts, whose widths must agree with the drawing layer's.

#include "RichTextTestSupport.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

using namespace richtext_test;
using RTE::CYolWMRTE_TextLayout;
using RTE::TPosition;

namespace {

// 96 dpi: one device pixel a logical one, so a layout 102 wide breaks at 100.
class RichTextLayout : public ui_test::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        Platform::SetScreen(480, 640, 96, 96);
        // Kind 1 keeps the 10 x 10 that FixedFonts sets itself. Kind 4 is 15 high, kind 5 is 150
        // wide (wider than any line), and kind 6 is 5 x 20, for the rows on odd heights and
        // oversized characters.
        fonts.metrics[2] = FixedMetrics{10, 10};
        fonts.metrics[3] = FixedMetrics{10, 10};
        fonts.metrics[4] = FixedMetrics{10, 15};
        fonts.metrics[5] = FixedMetrics{150, 10};
        fonts.metrics[6] = FixedMetrics{5, 20};
        fonts.metrics[RTE::kLinkKind] = FixedMetrics{10, 10};
    }

    // Lays the pieces out as the only paragraph of a fresh document and describes it. The
    // paragraph sits at (1, 1), so 102 leaves 100 for text, which is ten kind-1 characters.
    std::string LayOut(const std::vector<Piece>& pieces, int width = 102)
    {
        doc.Clear();
        doc.Add(pieces);
        // fonts serves both as the measurer and as the observer that picks a font for each kind.
        layout = std::make_unique<CYolWMRTE_TextLayout>(&doc.paras, width, &fonts, &fonts);
        layout->LayoutAll();
        return Describe(*layout->Para(0), *doc.paras[0]);
    }

    FixedFonts fonts;
    Document doc;
    std::unique_ptr<CYolWMRTE_TextLayout> layout;
};

TEST_F(RichTextLayout, BreaksLinesExactlyAsTheRulesSay)
{
    BlockPicture tall(20, 30, u"T");
    BlockPicture wide(150, 10, u"W");
    BlockPicture small(30, 10, u"S");
    BlockPicture thin(30, 1, u"-");
    struct Row {
        const char* name;
        std::vector<Piece> pieces;
        const char* lines;
    };
    const Row rows[] = {
        {"one short line", {{"abc"}}, "'abc'@0,0,30,10"},
        {"breaks after the space", {{"hello world"}}, "'hello '@0,0,60,10 / 'world'@0,10,50,10"},
        {"a space that fills the line stays on it", {{"abcdefghi jk"}}, "'abcdefghi '@0,0,100,10 / 'jk'@0,10,20,10"},
        {"a separator first gives an empty line", {{"\nab"}}, "''@0,0,0,10 / 'ab'@0,10,20,10"},
        {"two separators give an empty line between",
         {{"ab\n\ncd"}},
         "'ab'@0,0,20,10 / ''@0,10,0,10 / 'cd'@0,20,20,10"},
        {"a long word at a line's start is cut", {{"abcdefghijklmn"}}, "'abcdefghij'@0,0,100,10 / 'klmn'@0,10,40,10"},
        {"a cut word keeps a surrogate pair together",
         {{"abcdefghi\xF0\x9F\x98\x80xyz"}},
         "'abcdefghi'@0,0,90,10 / '??xyz'@0,10,50,10"},
        {"the same word after text moves down first",
         {{"xy "}, {"abcdefghijklmn", 2}},
         "'xy '@0,0,30,10 / 'abcdefghij'@0,10,100,10 / 'klmn'@0,20,40,10"},
        {"a number moves down whole and is cut only where it alone fills a line",
         {{"hi "}, {"abc12345678xyz", 3}},
         "'hi '@0,0,30,10 / 'abc1234567'@0,10,100,10 / '8xyz'@0,20,40,10"},
        {"a time and a year stay whole", {{"at 00:53:34 2026"}}, "'at '@0,0,30,10 / '00:53:34 '@0,10,90,10 / '2026'@0,20,40,10"},
        {"brackets inside a word do not break it", {{"ab XMPP(Jab)"}}, "'ab '@0,0,30,10 / 'XMPP(Jab)'@0,10,90,10"},
        {"a hyphen between words may end a line", {{"see well-known"}}, "'see well-'@0,0,90,10 / 'known'@0,10,50,10"},
        {"a date keeps its hyphens", {{"on 2026-12-15"}}, "'on '@0,0,30,10 / '2026-12-15'@0,10,100,10"},
        {"a space hangs past the edge", {{"abcdefghij klm"}}, "'abcdefghij '@0,0,110,10 / 'klm'@0,10,30,10"},
        {"a word split between runs moves down whole",
         {{"hello wor"}, {"ld and", 2}},
         "'hello '@0,0,60,10 / 'wor'@0,10,30,10 'ld and'@30,10,60,10"},
        {"what is glued to a link moves down with it",
         {{"see "}, {"abcdef", RTE::kLinkKind}, {"),"}},
         "'see '@0,0,40,10 / 'abcdef'@0,10,60,10 '),'@60,10,20,10"},
        {"a link breaks only where it must",
         {{"hi "}, {"abc12345678xyz", RTE::kLinkKind}},
         "'hi '@0,0,30,10 / 'abc1234567'@0,10,100,10 / '8xyz'@0,20,40,10"},
        {"a tall picture centres the text of its line",
         {{"ab"}, {nullptr, 0, &tall}, {"cd"}},
         "'ab'@0,10,20,10 '#'@20,0,20,30 'cd'@40,10,20,10"},
        {"fonts of two heights on one line", {{"ab"}, {"cd", 6}}, "'ab'@0,5,20,10 'cd'@20,0,10,20"},
        {"a picture of odd height alone stays inside its line", {{nullptr, 0, &thin}}, "'#'@0,0,30,1"},
        {"text of odd height stays inside its lines", {{"abcdefghijkl", 4}}, "'abcdefghij'@0,0,100,15 / 'kl'@0,15,20,15"},
        {"a picture that does not fit goes down",
         {{"abcdefgh"}, {nullptr, 0, &small}, {"x"}},
         "'abcdefgh'@0,0,80,10 / '#'@0,10,30,10 'x'@30,10,10,10"},
        {"a picture wider than the line stays at its start",
         {{nullptr, 0, &wide}, {"ab"}},
         "'#'@0,0,150,10 / 'ab'@0,10,20,10"},
        {"characters wider than the line, one a line", {{"ab", 5}}, "'a'@0,0,150,10 / 'b'@0,10,150,10"},
    };
    // Each row builds its own layout, and the trace names the row that failed.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(LayOut(row.pieces), row.lines);
    }
}

TEST_F(RichTextLayout, ParagraphsStackWithAGapAndReportTheirHeight)
{
    BlockPicture tall(20, 30, u"T");
    doc.Add({{"hello world"}});
    doc.Add({{"ab"}, {nullptr, 0, &tall}});
    doc.Add({{"x"}});
    CYolWMRTE_TextLayout layout(&doc.paras, 102, &fonts, &fonts);
    // Nothing is laid out yet, so the layout reports no height.
    EXPECT_EQ(layout.GetHeight(), 0);
    layout.LayoutAll();
    ASSERT_EQ(layout.LaidOutCount(), 3);
    EXPECT_EQ(layout.Para(0)->X(), 1);
    EXPECT_EQ(layout.Para(0)->Y(), 1);
    EXPECT_EQ(layout.Para(0)->Height(), 20);
    // Each paragraph starts one pixel below the previous one: 1 + 20 + 1 = 22, then 22 + 30 + 1 =
    // 53, because paragraph 1's single line takes the 30-high picture's height. One more pixel
    // below paragraph 2 makes the height 64.
    EXPECT_EQ(layout.Para(1)->Y(), 22);
    EXPECT_EQ(layout.Para(2)->Y(), 53);
    EXPECT_EQ(layout.GetHeight(), 53 + 10 + 1);

    struct Visible {
        int top, bottom, first, last;
    };
    // Each row gives top, bottom, and the expected first and last paragraph, with -1 for none.
    // Paragraph 0 covers 1 to 21 and paragraph 1 starts at 22, so 21..22 touches only the gap.
    // 70..90 lies below paragraph 2, which ends at 63.
    for (const Visible v : {Visible{0, 5, 0, 0}, Visible{15, 30, 0, 1}, Visible{21, 22, -1, -1},
                            Visible{60, 200, 2, 2}, Visible{70, 90, -1, -1}, Visible{0, 1000, 0, 2}}) {
        int first = 0;
        int last = 0;
        layout.GetVisibleParas(RECT{0, v.top, 100, v.bottom}, first, last);
        EXPECT_EQ(first, v.first) << v.top << ".." << v.bottom;
        EXPECT_EQ(last, v.last) << v.top << ".." << v.bottom;
    }
}

// Each run is measured once; what is not laid out again is not measured.
TEST_F(RichTextLayout, LaysOutOnlyWhatChanged)
{
    for (int i = 0; i < 3; ++i)
        doc.Add({{"hello world"}});
    CYolWMRTE_TextLayout layout(&doc.paras, 102, &fonts, &fonts);
    layout.LayoutAll();
    // FixedFonts counts Measure calls, one per run, and each paragraph here is a single run.
    EXPECT_EQ(fonts.calls, 3);

    doc.Add({{"abc"}});
    layout.LayoutNew();
    EXPECT_EQ(fonts.calls, 4);
    // LayoutNew measured only the added paragraph. Three 20-high paragraphs with their gaps put it
    // at 1 + 3 x 21 = 64.
    EXPECT_EQ(layout.Para(3)->Y(), 64);

    // The last paragraph gains text: laid out again where it is.
    const std::u16string more = U(" and a good deal more");
    // Text of kind 2 forms a second run, so laying this paragraph out again costs two calls.
    doc.paras[3]->AppendText(more.data(), static_cast<int>(more.size()), 2);
    layout.LayoutNew();
    EXPECT_EQ(fonts.calls, 6);
    EXPECT_EQ(layout.Para(3)->Y(), 64);
    EXPECT_EQ(layout.Para(3)->Height(), 30);

    // Paragraph 1 grows by a line: 2 and 3 move down without being measured.
    doc.paras[1]->AppendText(more.data(), static_cast<int>(more.size()), 2);
    layout.LayoutRange(1, 1);
    EXPECT_EQ(fonts.calls, 8);
    // Paragraph 1 is now 40 high, 20 more than before, so paragraphs 2 and 3 move from 43 and 64
    // to 63 and 84.
    EXPECT_EQ(layout.Para(2)->Y(), 63);
    EXPECT_EQ(layout.Para(3)->Y(), 84);

    doc.Add({{"x"}});
    doc.Add({{"y"}});
    // Only x and y are measured here, one call each.
    layout.LayoutTail(2);
    EXPECT_EQ(fonts.calls, 10);
    EXPECT_EQ(layout.LaidOutCount(), 6);
    // A count beyond the six paragraphs lays all of them out again without adding any: runs 1 + 2
    // + 1 + 2 + 1 + 1 = 8.
    layout.LayoutTail(10);
    EXPECT_EQ(layout.LaidOutCount(), 6);
    // Paragraphs 1 and 3 have two runs each.
    EXPECT_EQ(fonts.calls, 10 + 8);
}

TEST_F(RichTextLayout, MapsPositionsToPointsAndBack)
{
    BlockPicture smile(20, 30, u":)");
    LayOut({{"hello world"}, {nullptr, 0, &smile}});
    // Origin (1, 1); the second line holds "world" and the picture, 30 high.
    struct Row {
        TPosition position;
        int x, y, height;
    };
    const Row rows[] = {
        {{0, 0, 0}, 1, 1, 10},   {{0, 3, 0}, 31, 1, 10},  {{0, 5, 1}, 61, 1, 10},
        {{0, 6, 0}, 1, 21, 10},  {{0, 10, 1}, 51, 21, 10}, {{0, 11, 0}, 51, 11, 30},
        {{0, 11, 1}, 71, 11, 30},
    };
    for (const Row& row : rows) {
        const RTE::TCaretPoint p = layout->PositionToPoint(row.position);
        EXPECT_EQ(p.x, row.x) << row.position.ch << "/" << row.position.after;
        EXPECT_EQ(p.y, row.y) << row.position.ch << "/" << row.position.after;
        EXPECT_EQ(p.height, row.height) << row.position.ch << "/" << row.position.after;
    }
    struct Hit {
        POINT point;
        TPosition position;
    };
    const Hit hits[] = {
        {{26, 6}, {0, 2, 0}},  {{0, 6}, {0, 0, 0}},    {{90, 6}, {0, 5, 1}},   {{40, 0}, {0, 0, 0}},
        {{30, 30}, {0, 8, 0}}, {{60, 30}, {0, 11, 0}}, {{95, 30}, {0, 11, 1}}, {{30, 500}, {0, 11, 1}},
    };
    for (const Hit& hit : hits)
        EXPECT_EQ(layout->PointToPosition(hit.point), hit.position) << hit.point.x << "," << hit.point.y;

    int first = 0;
    int last = 0;
    layout->GetLineBounds(TPosition{0, 3, 0}, first, last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 5);
    layout->GetLineBounds(TPosition{0, 7, 1}, first, last);
    EXPECT_EQ(first, 6);
    EXPECT_EQ(last, 11);
    const RTE::TLineRect line = layout->GetLineRect(TPosition{0, 8, 0});
    EXPECT_EQ(line.top, 11);
    EXPECT_EQ(line.bottom, 41);
}

// Real fonts: every slice is as wide as the drawing layer measures its
// text, no line is wider than the layout, and lines end after spaces.
TEST_F(RichTextLayout, SlicesAgreeWithTheFontsExtents)
{
    LOGFONTW logFont;
    logFont.lfHeight = -13;
    std::u16string face = u"Tahoma";
    face.copy(logFont.lfFaceName, face.size());
    HFONT font = CreateFontIndirect(&logFont);
    struct RealFont final : RTE::CYolWMRTE_TextLayout::MObserver {
        HFONT font;
        // Every kind gets the one Tahoma font, so the paragraph is a single run.
        void GetPartFont(HFONT& out, int) override { out = font; }
    } observer;
    observer.font = font;

    const std::u16string text = u"Съешь же ещё этих мягких французских булок, да выпей чаю. "
                                u"The quick brown fox jumps over the lazy dog; Ζαφείρι δέξου πάγκαλο.";
    Document document;
    auto* para = new RTE::CYolWMRTE_Para(static_cast<int>(text.size()) + 10);
    para->AppendText(text.data(), static_cast<int>(text.size()), 1);
    document.paras.Add(para);
    // No test measurer is passed, so widths come from the real font. A width of 202 leaves 200 for
    // text, the bound checked below.
    CYolWMRTE_TextLayout real(&document.paras, 202, &observer);
    real.LayoutAll();

    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, font);
    const auto lines = real.Para(0)->GetLines();
    EXPECT_GT(lines.size(), 3u);
    int covered = 0;
    for (const auto& line : lines) {
        // Each line is taken to be one slice, so covered must reach the text's length at the end.
        const RTE::CYolWMRTE_ParaLayoutSlice& slice = *real.Para(0)->Slices()[line.firstSlice];
        SIZE size{};
        GetTextExtentPoint32(dc, text.data() + slice.start, slice.length, &size);
        EXPECT_EQ(slice.width, size.cx);
        EXPECT_LE(slice.width, 200);
        EXPECT_EQ(slice.start, covered);
        covered += slice.length;
        // The last line is exempt, since the text ends in a full stop.
        if (covered < static_cast<int>(text.size())) {
            EXPECT_EQ(text[covered - 1], u' ') << covered;
        }
        TEXTMETRICW metrics;
        GetTextMetrics(dc, &metrics);
        EXPECT_EQ(slice.height, metrics.tmHeight);
    }
    EXPECT_EQ(covered, static_cast<int>(text.size()));
    DeleteDC(dc);
    DeleteObject(font);
}

} // namespace
