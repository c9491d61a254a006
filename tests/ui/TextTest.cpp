// Text extents, per-unit extents, DrawText layout flags, ExtTextOut and text
// drawn on several threads at once.

#include "GdiTestSupport.h"

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

using namespace GdiTest;

namespace {

constexpr COLORREF kTextInk = RGB(0, 0, 160);

// Ink bounds of a drawing: the smallest rectangle holding every pixel that
// is not the background.
RECT InkBox(const Canvas& canvas, int width, int height, COLORREF background = kWhite) {
    // Starts inverted (left at width, top at height, right and bottom at 0), so the first ink
    // pixel sets all four edges. With no ink the box stays empty with left > right, which the
    // alignment test rejects through ASSERT_LT. A single ink pixel at (3, 4) gives {3, 4, 4, 5}.
    RECT box{width, height, 0, 0};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (canvas.Pixel(x, y) == background)
                continue;
            box.left = std::min<std::int32_t>(box.left, x);
            box.top = std::min<std::int32_t>(box.top, y);
            // Right and bottom are exclusive edges, hence x + 1 and y + 1.
            box.right = std::max<std::int32_t>(box.right, x + 1);
            box.bottom = std::max<std::int32_t>(box.bottom, y + 1);
        }
    }
    return box;
}

class GdiText : public GdiFixture {
protected:
    void SetUp() override {
        GdiFixture::SetUp();
        // A negative height asks for a character height of 14 pixels, not counting internal
        // leading. That is why the tests read tmHeight and tmInternalLeading back instead of
        // assuming 14.
        logFont.lfHeight = -14;
        logFont.lfWeight = FW_NORMAL;
        const std::u16string face = u"Tahoma";
        std::copy(face.begin(), face.end(), logFont.lfFaceName);
        // One font per test, shared by every Page the test makes and deleted in TearDown.
        font = CreateFontIndirect(&logFont);
    }
    void TearDown() override { DeleteObject(font); }

    // A canvas with the test font selected, ink colour, transparent mode.
    struct Page : Canvas {
        Page(HFONT font, int width, int height) : Canvas(width, height) {
            // Keeps the object SelectObject hands back so the destructor can put it back.
            previous = SelectObject(dc, font);
            SetTextColor(dc, kTextInk);
            SetBkMode(dc, TRANSPARENT);
        }
        // Runs before the Canvas base destructor, so the previous object goes back into dc while
        // the base is still alive. The test font is then no longer selected when TearDown deletes
        // it.
        ~Page() { SelectObject(dc, previous); }
        HGDIOBJ previous;
    };

    // Pixel width as GetTextExtentPoint32 measures it. size starts zeroed, so a failed call is
    // reported and yields 0.
    int Width(HDC dc, const std::u16string& text) {
        SIZE size{};
        EXPECT_TRUE(GetTextExtentPoint32(dc, text.data(), static_cast<int>(text.size()), &size));
        return size.cx;
    }

    LOGFONTW logFont;
    HFONT font = nullptr;
};

// Strings that trip naive measurement: kerning pairs, ligatures, a non-Latin script, surrogate
// pairs, and whitespace with a tab, a double space and a trailing space.
const std::u16string kSamples[] = {
    u"Hello, World",
    u"AVAVA To Ty Wa",            // kerning pairs
    u"fi fl ffi office",          // ligatures
    u"\u041F\u0440\u0438\u0432\u0435\u0442, \u043C\u0438\u0440",  // Cyrillic
    u"a\U0001D538b\U0001D538",    // characters outside the BMP
    u"tab\tand  spaces ",
};

TEST_F(GdiText, StringWidthIsTheSumOfItsCharacters) {
    Page page(font, 10, 10);
    for (const std::u16string& text : kSamples) {
        int sum = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            // A high surrogate (0xD800 to 0xDBFF) starts a pair. The pair is measured as one
            // two-unit piece and the loop steps over its low half, so no piece holds half a
            // character.
            const bool pair = text[i] >= 0xD800 && text[i] <= 0xDBFF;
            sum += Width(page.dc, text.substr(i, pair ? 2 : 1));
            i += pair ? 1 : 0;
        }
        EXPECT_EQ(Width(page.dc, text), sum);
        // And of any two pieces.
        for (std::size_t cut : {std::size_t{1}, text.size() / 2, text.size() - 1}) {
            if (text[cut] >= 0xDC00 && text[cut] <= 0xDFFF)
                continue;
            EXPECT_EQ(Width(page.dc, text), Width(page.dc, text.substr(0, cut)) + Width(page.dc, text.substr(cut)));
        }
    }
}

TEST_F(GdiText, ExtentsAreTheLineHeightHigh) {
    Page page(font, 10, 10);
    TEXTMETRICW metrics;
    GetTextMetrics(page.dc, &metrics);
    SIZE size{};
    // Capital M and the descenders g, j and y still give tmHeight, the line height, not the ink
    // height.
    GetTextExtentPoint32(page.dc, u"Mgjy", -1, &size);
    EXPECT_EQ(size.cy, metrics.tmHeight);
    // An empty string has no width but keeps the full line height.
    GetTextExtentPoint32(page.dc, u"", 0, &size);
    EXPECT_EQ(size.cx, 0);
    EXPECT_EQ(size.cy, metrics.tmHeight);
    EXPECT_GT(metrics.tmAveCharWidth, 0);
    EXPECT_GE(metrics.tmMaxCharWidth, metrics.tmAveCharWidth);
}

TEST_F(GdiText, UnitExtentsGrowToTheFullWidth) {
    Page page(font, 10, 10);
    for (const std::u16string& text : kSamples) {
        // Starts at -1, so any entry GetTextExtentExPoint leaves unwritten breaks the sorted or
        // positive checks.
        std::vector<int> extents(text.size(), -1);
        SIZE size{};
        // A limit of 0 and a null fit pointer: only the per-unit extents and the total size are
        // wanted here.
        ASSERT_TRUE(GetTextExtentExPoint(page.dc, text.data(), static_cast<int>(text.size()), 0, nullptr,
                                         extents.data(), &size));
        EXPECT_TRUE(std::is_sorted(extents.begin(), extents.end()));
        EXPECT_GT(extents.front(), 0);
        EXPECT_EQ(extents.back(), size.cx);
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] >= 0xD800 && text[i] <= 0xDBFF) {
                // Both halves of a pair end at the same place.
                EXPECT_EQ(extents[i], extents[i + 1]);
                // Guards i == 0: the first pair must end past 0, and any later pair must end past
                // the unit before it.
                EXPECT_GT(extents[i], i ? extents[i - 1] : 0);
            } else {
                // Up to and including unit i is the width of that prefix.
                EXPECT_EQ(extents[i], Width(page.dc, text.substr(0, i + 1))) << i;
            }
        }
    }
}

TEST_F(GdiText, FitCountsTheUnitsWithinTheLimit) {
    Page page(font, 10, 10);
    const std::u16string text = u"abcdef";
    std::vector<int> extents(text.size());
    // Only the extents are wanted, so fit and size are null. They provide the limits for the cases
    // below.
    GetTextExtentExPoint(page.dc, text.data(), 6, 0, nullptr, extents.data(), nullptr);
    struct Case {
        int limit;
        int fit;
    } cases[] = {{0, 0}, {extents[0] - 1, 0}, {extents[0], 1}, {extents[2], 3}, {extents[5], 6}, {100000, 6}};
    for (const Case& c : cases) {
        int fit = -1;
        EXPECT_TRUE(GetTextExtentExPoint(page.dc, text.data(), 6, c.limit, &fit, nullptr, nullptr));
        EXPECT_EQ(fit, c.fit) << c.limit;
    }
}

TEST_F(GdiText, CalcRectFitsTheText) {
    Page page(font, 10, 10);
    TEXTMETRICW metrics;
    GetTextMetrics(page.dc, &metrics);
    const int width = Width(page.dc, u"Contact name");

    // Starts narrower (5 wide) and shallower (1 high) than the text. DT_CALCRECT keeps left and
    // top at 10 and 20, grows right and bottom to the measured size, and returns the height.
    RECT rect{10, 20, 15, 21};
    EXPECT_EQ(DrawText(page.dc, u"Contact name", -1, &rect, DT_SINGLELINE | DT_CALCRECT), metrics.tmHeight);
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.right, 10 + width);
    EXPECT_EQ(rect.bottom, 20 + metrics.tmHeight);

    RECT lines{0, 0, 1000, 0};
    // Three lines give three line heights, and the width is that of the widest line.
    EXPECT_EQ(DrawText(page.dc, u"first\nsecond line\nthird", -1, &lines, DT_CALCRECT), 3 * metrics.tmHeight);
    EXPECT_EQ(lines.right, Width(page.dc, u"second line"));

    // Word wrapping breaks between words to the rectangle's width.
    RECT wrapped{0, 0, Width(page.dc, u"one two") + 2, 0};
    // Two pixels more than "one two" lets those two words share a line but not "three", so the
    // lines are "one two", "three" and "four".
    DrawText(page.dc, u"one two three four", -1, &wrapped, DT_WORDBREAK | DT_CALCRECT);
    EXPECT_EQ(wrapped.bottom, 3 * metrics.tmHeight);
    EXPECT_LE(wrapped.right, Width(page.dc, u"one two") + 2);

    // Without a prefix mark the ampersand is measured as it is.
    RECT prefixed{0, 0, 0, 0};
    // A single & is a prefix mark and takes no width, so "&File" measures as "File". Below, &&
    // draws as one ampersand.
    DrawText(page.dc, u"&File", -1, &prefixed, DT_SINGLELINE | DT_CALCRECT);
    EXPECT_EQ(prefixed.right, Width(page.dc, u"File"));
    RECT plain{0, 0, 0, 0};
    DrawText(page.dc, u"&File", -1, &plain, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
    EXPECT_EQ(plain.right, Width(page.dc, u"&File"));
    RECT doubled{0, 0, 0, 0};
    DrawText(page.dc, u"A && B", -1, &doubled, DT_SINGLELINE | DT_CALCRECT);
    EXPECT_EQ(doubled.right, Width(page.dc, u"A & B"));
}

// Wrapped text breaks where a line may end (after a space, or after a
// hyphen between words), never inside a path or address while a space
// serves, and cuts only a word wider than the whole rectangle, which then
// stays inside it.
TEST_F(GdiText, WrappedLinesEndAtSpacesAndOnlyAWordWiderThanTheRectangleIsCut) {
    Page page(font, 400, 200);
    TEXTMETRICW metrics;
    GetTextMetrics(page.dc, &metrics);
    const std::u16string path = u"http://example.org/path";
    // Room for the path plus 2 pixels. "see " goes on the first line and the path, which has no
    // space, on the second. The path is the widest line, so it sets the right edge.
    RECT byWords{0, 0, Width(page.dc, path) + 2, 0};
    DrawText(page.dc, (u"see " + path).c_str(), -1, &byWords, DT_WORDBREAK | DT_CALCRECT);
    EXPECT_EQ(byWords.bottom, 2 * metrics.tmHeight);
    EXPECT_EQ(byWords.right, Width(page.dc, path)) << "the path on a line of its own";

    const std::u16string word = u"Supercalifragilistic";
    // Two fifths of the word's width per line. The word has no break point and is wider than the
    // rectangle, so it is cut into three pieces, none wider than room.
    const int room = Width(page.dc, word) * 2 / 5;
    RECT cut{0, 0, room, 0};
    DrawText(page.dc, word.c_str(), -1, &cut, DT_WORDBREAK | DT_CALCRECT);
    EXPECT_LE(cut.right, room);
    EXPECT_EQ(cut.bottom, 3 * metrics.tmHeight);
}

TEST_F(GdiText, AlignmentMovesTheTextByItsSpareRoom) {
    TEXTMETRICW metrics;
    RECT reference{};
    int textWidth = 0;
    // A 140 x 40 area inside a 160 x 60 page, so the ink of every alignment lands on the page.
    const RECT area{10, 6, 150, 46};
    {
        Page page(font, 160, 60);
        GetTextMetrics(page.dc, &metrics);
        textWidth = Width(page.dc, u"Xylophone");
        RECT rect = area;
        DrawText(page.dc, u"Xylophone", -1, &rect, DT_SINGLELINE | DT_NOPREFIX);
        // Left-aligned ink is the reference. It starts within 2 pixels of the area's left edge,
        // and below its top by no more than the internal leading plus one.
        reference = InkBox(page, 160, 60);
        ASSERT_LT(reference.left, reference.right);
        EXPECT_LE(reference.left - area.left, 2);
        EXPECT_LE(reference.top - area.top, metrics.tmInternalLeading + 1);
    }
    // Spare room on each axis. For example, text 60 wide leaves spareX 80, so DT_CENTER must move
    // the ink 40 to the right and DT_RIGHT 80. Halves round down by integer division.
    const int spareX = area.right - area.left - textWidth;
    const int spareY = area.bottom - area.top - metrics.tmHeight;
    struct Case {
        UINT flags;
        int dx, dy;
    } cases[] = {
        {DT_CENTER, spareX / 2, 0},
        {DT_RIGHT, spareX, 0},
        {DT_VCENTER, 0, spareY / 2},
        {DT_BOTTOM, 0, spareY},
        {DT_CENTER | DT_VCENTER, spareX / 2, spareY / 2},
    };
    for (const Case& c : cases) {
        Page page(font, 160, 60);
        RECT rect = area;
        DrawText(page.dc, u"Xylophone", -1, &rect, DT_SINGLELINE | DT_NOPREFIX | c.flags);
        const RECT box = InkBox(page, 160, 60);
        // Offsets are taken from the reference ink, not absolute positions, so side bearings and
        // leading cancel out. The width check shows the text was moved, not cut.
        EXPECT_EQ(box.left - reference.left, c.dx) << c.flags;
        EXPECT_EQ(box.top - reference.top, c.dy) << c.flags;
        EXPECT_EQ(box.right - box.left, reference.right - reference.left) << c.flags;
    }
}

TEST_F(GdiText, VerticalCentringOnAZeroHeightLine) {
    // Text centred on the line halfway down, as the splash screen draws it.
    Page page(font, 100, 60);
    TEXTMETRICW metrics;
    GetTextMetrics(page.dc, &metrics);
    // A zero-height rectangle on y = 30, with DT_NOCLIP so ink outside it shows. With tmHeight 16
    // the centred cell spans 22 to 38, so the ink must stay within that and straddle the line.
    RECT rect{0, 30, 100, 30};
    DrawText(page.dc, u"Loading", -1, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP | DT_END_ELLIPSIS);
    const RECT box = InkBox(page, 100, 60);
    EXPECT_GE(box.top, 30 - metrics.tmHeight / 2);
    EXPECT_LE(box.bottom, 30 - metrics.tmHeight / 2 + metrics.tmHeight);
    EXPECT_LT(box.top, 30);
    EXPECT_GT(box.bottom, 30);
}

TEST_F(GdiText, EndEllipsisKeepsLongTextInsideTheRectangle) {
    const std::u16string text = u"A very long contact name that does not fit";
    // The text overflows this 80-wide area. The page is 300 wide so that ink past the area can be
    // seen.
    RECT area{5, 5, 85, 25};
    {
        Page page(font, 300, 30);
        RECT rect = area;
        // DT_NOCLIP is set, so only the ellipsis keeps the ink inside. The right edge within 15
        // pixels of area.right shows the text was shortened to fill the room, not dropped.
        DrawText(page.dc, text.c_str(), -1, &rect, DT_SINGLELINE | DT_NOCLIP | DT_END_ELLIPSIS);
        const RECT box = InkBox(page, 300, 30);
        EXPECT_LE(box.right, area.right);
        EXPECT_GT(box.right, area.right - 15);

        RECT calc = area;
        DrawText(page.dc, text.c_str(), -1, &calc, DT_SINGLELINE | DT_END_ELLIPSIS | DT_CALCRECT);
        EXPECT_LE(calc.right, area.right);
    }
    {
        // Without the ellipsis and without clipping, it runs on.
        Page page(font, 300, 30);
        RECT rect = area;
        DrawText(page.dc, text.c_str(), -1, &rect, DT_SINGLELINE | DT_NOCLIP);
        // Past x = 200, well beyond area.right of 85.
        EXPECT_GT(InkBox(page, 300, 30).right, 200);
    }
    {
        // Clipped to the rectangle when clipping is on.
        Page page(font, 300, 30);
        RECT rect = area;
        // Without DT_NOCLIP, DrawText clips to rect.
        DrawText(page.dc, text.c_str(), -1, &rect, DT_SINGLELINE);
        EXPECT_LE(InkBox(page, 300, 30).right, area.right);
    }
    {
        // Text that fits is left alone.
        Page page(font, 300, 30);
        RECT rect = area;
        RECT calc = area;
        // Text that fits measures at its plain width, with no ellipsis added.
        DrawText(page.dc, u"Bob", -1, &calc, DT_SINGLELINE | DT_END_ELLIPSIS | DT_CALCRECT);
        EXPECT_EQ(calc.right - calc.left, Width(page.dc, u"Bob"));
        DrawText(page.dc, u"Bob", -1, &rect, DT_SINGLELINE | DT_END_ELLIPSIS);
    }
}

TEST_F(GdiText, TextColourAndOpaqueBackground) {
    Page page(font, 100, 30);
    // OPAQUE fills the text cell behind the glyphs with the background colour, yellow here, and
    // nothing outside that cell.
    SetBkMode(page.dc, OPAQUE);
    SetBkColor(page.dc, RGB(255, 255, 0));
    RECT rect{0, 0, 100, 30};
    // A full block glyph: its inside is exactly the text colour.
    DrawText(page.dc, u"\u2588 x", -1, &rect, DT_SINGLELINE | DT_NOPREFIX);
    TEXTMETRICW metrics;
    GetTextMetrics(page.dc, &metrics);
    // Two pixels in and three above the baseline lies inside the full block glyph.
    EXPECT_EQ(page.Pixel(2, metrics.tmAscent - 3), kTextInk);
    const int width = Width(page.dc, u"\u2588 x");
    // The cell ends at the string's width and at tmHeight. The last column inside is yellow; past
    // it and below it the page stays white.
    EXPECT_EQ(page.Pixel(width - 1, 0), RGB(255, 255, 0));
    EXPECT_EQ(page.Pixel(width + 1, 0), kWhite);
    EXPECT_EQ(page.Pixel(1, metrics.tmHeight), kWhite);
    EXPECT_EQ(GetBkColor(page.dc), RGB(255, 255, 0));
    EXPECT_EQ(GetTextColor(page.dc), kTextInk);
    // SetBkMode returns the mode it replaces, which shows OPAQUE stayed set through the drawing.
    EXPECT_EQ(SetBkMode(page.dc, TRANSPARENT), OPAQUE);
}

TEST_F(GdiText, PrefixMarkUnderlinesTheNextCharacter) {
    TEXTMETRICW metrics;
    // Counts non-white pixels from the baseline (tmAscent) down to the bottom of the cell. Neither
    // & nor m descends, so only an underline can put ink there. The prefix mark underlines the
    // first m, and DT_NOPREFIX leaves those rows clear.
    auto underlineRow = [&](UINT flags) {
        Page page(font, 80, 30);
        GetTextMetrics(page.dc, &metrics);
        RECT rect{0, 0, 80, 30};
        DrawText(page.dc, u"&mm", -1, &rect, DT_SINGLELINE | flags);
        int ink = 0;
        for (int y = metrics.tmAscent; y < metrics.tmHeight; ++y)
            for (int x = 0; x < 80; ++x)
                ink += page.Pixel(x, y) != kWhite;
        return ink;
    };
    EXPECT_GT(underlineRow(0), 3);
    EXPECT_EQ(underlineRow(DT_NOPREFIX), 0);
}

TEST_F(GdiText, ExtTextOutDrawsAtThePointWithOptionalSpacing) {
    Page page(font, 120, 30);
    RECT opaque{0, 0, 120, 30};
    SetBkColor(page.dc, RGB(200, 200, 200));
    // ETO_OPAQUE first fills the whole opaque rectangle with grey, so even the far corner (119,
    // 29) is grey. The glyph cells start at (10, 5).
    EXPECT_TRUE(ExtTextOut(page.dc, 10, 5, ETO_OPAQUE, &opaque, u"\u2588\u2588", 2, nullptr));
    const int block = Width(page.dc, u"\u2588");
    TEXTMETRICW metrics;
    GetTextMetrics(page.dc, &metrics);
    // Three pixels above the baseline, inside the block glyphs.
    const int row = 5 + metrics.tmAscent - 3;
    EXPECT_EQ(page.Pixel(119, 29), RGB(200, 200, 200));
    EXPECT_EQ(page.Pixel(10 + 1, row), kTextInk);
    EXPECT_EQ(page.Pixel(10 + 2 * block - 2, row), kTextInk);

    // Per-character advances. The first block advances block + 20, so x = 10 + block + 10 falls in
    // the 20-pixel gap. The second block starts at 10 + block + 20, and its ink shows one pixel
    // later.
    const int spacing[] = {block + 20, block};
    page.Fill({0, 0, 120, 30}, kWhite);
    ExtTextOut(page.dc, 10, 5, 0, nullptr, u"\u2588\u2588", 2, spacing);
    EXPECT_EQ(page.Pixel(10 + block + 10, row), kWhite);
    EXPECT_EQ(page.Pixel(10 + block + 21, row), kTextInk);

    // Clipped to the rectangle.
    page.Fill({0, 0, 120, 30}, kWhite);
    // The clip's right edge falls halfway through the block: the pixel just left of it is ink and
    // the one just right is white.
    RECT clip{0, 0, 10 + block / 2, 30};
    ExtTextOut(page.dc, 10, 5, ETO_CLIPPED, &clip, u"\u2588", 1, nullptr);
    EXPECT_EQ(page.Pixel(10 + block / 2 - 1, row), kTextInk);
    EXPECT_EQ(page.Pixel(10 + block / 2 + 1, row), kWhite);
}

// Text, shapes and a blend, drawn into a memory context of its own.
std::vector<COLORREF> DrawScene(const LOGFONTW& logFont) {
    // Every GDI object is created and freed inside this call, so each caller draws into a context
    // of its own. Pixels come back row by row, at index y * 120 + x.
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 120, 40);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    HFONT font = CreateFontIndirect(&logFont);
    HGDIOBJ oldFont = SelectObject(dc, font);
    RECT all{0, 0, 120, 40};
    FillRect(dc, &all, GetStockObject(WHITE_BRUSH));
    SetBkMode(dc, TRANSPARENT);
    RoundRect(dc, 2, 2, 118, 38, 6, 6);
    DrawText(dc, u"Smiley \u263A \u0416", -1, &all, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    std::vector<COLORREF> pixels;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 120; ++x)
            pixels.push_back(GetPixel(dc, x, y));
    // The old objects go back in before the font and bitmap are deleted, so nothing is deleted
    // while selected.
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteObject(font);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return pixels;
}

TEST_F(GdiText, ThreadsDrawIntoTheirOwnContextsAtOnce) {
    // The reference is drawn once on the test thread, before any worker starts.
    const std::vector<COLORREF> expected = DrawScene(logFont);
    std::vector<std::vector<COLORREF>> results(4);
    std::vector<std::thread> threads;
    for (auto& result : results)
        threads.emplace_back([&result, this] {
            for (int round = 0; round < 5; ++round)
                result = DrawScene(logFont);
        });
    for (std::thread& thread : threads)
        thread.join();
    for (const auto& result : results)
        EXPECT_EQ(result, expected);
}

TEST_F(GdiText, AContextMovesBetweenThreads) {
    Page page(font, 60, 20);
    RECT rect{0, 0, 60, 20};
    DrawText(page.dc, u"first", -1, &rect, DT_SINGLELINE);
    // The same DC is used on a second thread after the first draw. join finishes that thread
    // before the main thread reads the pixels.
    std::thread([&] { DrawText(page.dc, u"first", -1, &rect, DT_SINGLELINE); }).join();
    const int width = Width(page.dc, u"first");
    EXPECT_GT(width, 0);
    // Both draws put the same text at the same place, so the ink ends within one string's width.
    EXPECT_EQ(InkBox(page, 60, 20).right <= width + 1, true);
}

TEST_F(GdiText, PictureOfTheTextFlags) {
    Page page(font, 200, 120);
    // The fourth rectangle is only 56 wide, so its text needs the ellipsis. The last holds
    // Cyrillic and a surrogate pair, centred both ways.
    RECT rects[] = {{4, 4, 196, 24}, {4, 28, 196, 48}, {4, 52, 196, 72}, {4, 76, 60, 96}, {4, 100, 196, 118}};
    const UINT flags[] = {DT_LEFT, DT_CENTER, DT_RIGHT, DT_END_ELLIPSIS, DT_CENTER | DT_VCENTER};
    const char16_t* texts[] = {u"Left &aligned", u"Centred", u"Right", u"Ellipsis at the end", u"\u041F\u0440\u0438\u0432\u0435\u0442 \U0001D538"};
    HBRUSH frame = CreateSolidBrush(RGB(220, 220, 220));
    for (int i = 0; i < 5; ++i) {
        FrameRect(page.dc, &rects[i], frame);
        DrawText(page.dc, texts[i], -1, &rects[i], DT_SINGLELINE | flags[i]);
    }
    DeleteObject(frame);
    // Saved as a picture named text_flags. The check after it only confirms that the left-aligned
    // text drew near x = 4.
    page.Save("text_flags");
    EXPECT_LT(InkBox(page, 200, 120).left, 10);
}

} // namespace
