// Laying out a menu description: entries, grid, size and where the window
// goes, with every text 8 pixels a character wide.

#include "MenuTestSupport.h"

#include "CYolWMUI_MenuFont.h"
#include "Shell/Shell.h"
#include "Shell/ShellScreen.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

using namespace menu_test;
using Data = UI::CYolWMUI_Menu::CYolWMUI_MenuData;
using Align = UI::CYolWMUI_Menu::TAlign;

namespace {

constexpr RECT kScreen{0, 0, 480, 640};

CYolMenuInfo Entries(int n, const std::string& caption = "Item", int image = -1) {
    CYolMenuInfo menu;
    for (int i = 0; i < n; ++i)
        menu.Add(Entry(caption, i, CYolMenuItemInfo::Item, image));
    return menu;
}

CYolMenuInfo WithSubMenu() {
    CYolMenuInfo sub;
    sub.Add(Entry("Inner", 9));
    CYolMenuInfo menu;
    menu.Add(Entry("Open", 1, CYolMenuItemInfo::Item, 4));
    menu.Add(CYolMenuItemInfo(-1, Text("More"), sub));
    return menu;
}

CYolMenuInfo Separators(std::initializer_list<const char*> layout) {
    CYolMenuInfo menu;
    int n = 0;
    for (const char* entry : layout)
        menu.Add(std::string(entry) == "-" ? CYolMenuItemInfo(CYolMenuItemInfo::Separator) : Entry(entry, n++));
    return menu;
}

CYolMenuInfo Titled(const char* title, int n) {
    CYolMenuInfo menu = Entries(n, "ab");
    menu.title = Text(title);
    return menu;
}

class MenuLayout : public ui_test::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        Platform::SetScreen(480, 640, 96, 96);
    }
    static Data Build(const CYolMenuInfo& menu, RECT bounds, POINT anchor, Align align, bool wide = false) {
        Data data;
        data.Build(menu, bounds, anchor, align, wide,
                   [](const CYolString& text, bool) { return 8 * text.Length(); });
        return data;
    }
};

TEST_F(MenuLayout, GridSizeAndPlacementFollowTheEntriesTheBoundsAndTheAnchor) {
    struct Row {
        const char* name;
        CYolMenuInfo menu;
        RECT bounds;
        POINT anchor;
        Align align;
        bool wide;
        int columns, rows;
        SIZE item;
        SIZE menuSize;
        RECT window;
        POINT last;  // position of the last entry
    };
    const Row rows[] = {
        // Three captions of 4 characters: 32 wide, 16 high, gaps of 1.
        {"plain", Entries(3), kScreen, {10, 20}, Align::ETopLeft, false, 1, 3, {38, 16}, {40, 52},
         {10, 20, 50, 72}, {1, 35}},
        {"wide entries", Entries(3), kScreen, {10, 20}, Align::ETopLeft, true, 1, 3, {38, 25}, {40, 79},
         {10, 20, 50, 99}, {1, 53}},
        // A margin of 3 each side, an image with its gap (19), the caption and
        // the sub-menu mark with its gap (18).
        {"images and sub-menu", WithSubMenu(), kScreen, {0, 0}, Align::ETopLeft, false, 1, 2, {75, 16}, {77, 35},
         {0, 0, 77, 35}, {1, 18}},
        // 12 rows fit in 2 + 12 * 17: 30 entries spread over 3 columns of 10.
        {"thirty in twelve rows", Entries(30, "x"), {0, 0, 480, 206}, {0, 0}, Align::ETopLeft, false, 3, 10, {16, 16},
         {52, 171}, {0, 0, 52, 171}, {35, 154}},
        {"only separators", Separators({"-", "-"}), kScreen, {5, 5}, Align::ETopLeft, false, 1, 0, {16, 16},
         {18, 1}, {5, 5, 23, 6}, {0, 0}},
        // Bounds lower than one row still give one row per column.
        {"bounds below one row", Entries(3, "a"), {0, 0, 480, 10}, {0, 0}, Align::ETopLeft, false, 3, 1, {16, 16},
         {52, 18}, {0, 0, 52, 10}, {35, 1}},
        // A caption wider than the bounds: one column never is.
        {"very long caption", Entries(1, std::string(300, 'w')), kScreen, {100, 100}, Align::ETopLeft, false, 1, 1,
         {478, 16}, {480, 18}, {0, 100, 480, 118}, {1, 1}},
        // Past the right and bottom edges the menu moves back inside.
        {"bottom-right corner", Entries(2), kScreen, {470, 630}, Align::ETopLeft, false, 1, 2, {38, 16}, {40, 35},
         {440, 605, 480, 640}, {1, 18}},
        // Anchored by its bottom-right corner at the top-left of the screen.
        {"top-left corner", Entries(2), kScreen, {3, 3}, Align::EBottomRight, false, 1, 2, {38, 16}, {40, 35},
         {0, 0, 40, 35}, {1, 18}},
        {"bottom-centre", Entries(2), kScreen, {100, 300}, Align::EBottomCentre, false, 1, 2, {38, 16}, {40, 35},
         {80, 265, 120, 300}, {1, 18}},
        {"right-middle", Entries(2), kScreen, {100, 300}, Align::ERightMiddle, false, 1, 2, {38, 16}, {40, 35},
         {60, 283, 100, 318}, {1, 18}},
        // The title band is 18 high; a title wider than the column widens it.
        {"wide title", Titled("A long heading", 2), kScreen, {0, 0}, Align::ETopLeft, false, 1, 2, {132, 16},
         {134, 53}, {0, 0, 134, 53}, {1, 36}},
        // Entries of only an image make square cells.
        {"image grid", Entries(4, "", 7), {0, 0, 480, 36}, {0, 0}, Align::ETopLeft, false, 2, 2, {16, 16}, {35, 35},
         {0, 0, 35, 35}, {18, 18}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Data data = Build(row.menu, row.bounds, row.anchor, row.align, row.wide);
        EXPECT_EQ(data.columns, row.columns);
        EXPECT_EQ(data.rows, row.rows);
        EXPECT_EQ(data.itemSize.cx, row.item.cx);
        EXPECT_EQ(data.itemSize.cy, row.item.cy);
        EXPECT_EQ(data.menuSize.cx, row.menuSize.cx);
        EXPECT_EQ(data.menuSize.cy, row.menuSize.cy);
        EXPECT_EQ(data.windowRect.left, row.window.left);
        EXPECT_EQ(data.windowRect.top, row.window.top);
        EXPECT_EQ(data.windowRect.right, row.window.right);
        EXPECT_EQ(data.windowRect.bottom, row.window.bottom);
        if (data.Count() > 0) {
            EXPECT_EQ(data.items[data.Count() - 1].x, row.last.x);
            EXPECT_EQ(data.items[data.Count() - 1].y, row.last.y);
        }
    }
}

TEST_F(MenuLayout, EntriesCarryTheirStylesAndASeparatorMarksTheEntryBeforeIt) {
    CYolMenuInfo menu(Text(""), YolMenuContext(70));
    menu.Add(CYolMenuItemInfo(CYolMenuItemInfo::Separator));  // nothing before it: no line
    menu.Add(Entry("a", 1, CYolMenuItemInfo::Item, -1, true));
    menu.Add(CYolMenuItemInfo(CYolMenuItemInfo::Separator));
    menu.Add(CYolMenuItemInfo(CYolMenuItemInfo::Separator));  // two in a row: still one line
    menu.Add(Entry("b", 2, CYolMenuItemInfo::Inactive));
    menu.Add(CYolMenuItemInfo(-1, Text("c"), CYolMenuInfo()));
    const Data data = Build(menu, kScreen, {0, 0}, Align::ETopLeft);
    ASSERT_EQ(data.Count(), 3);
    EXPECT_EQ(data.items[0].style, Data::ENormal | Data::EMarked | Data::ELineBelow);
    EXPECT_EQ(data.items[1].style, Data::EInactive);
    EXPECT_EQ(data.items[2].style, Data::ESubMenu);
    EXPECT_FALSE(data.HasTitle());
    EXPECT_TRUE(data.noImages);
    EXPECT_EQ(data.items[0].commandId, 1);
    EXPECT_EQ(data.items[0].context, YolMenuContext(1));
    EXPECT_EQ(data.items[2].menuContext, YolMenuContext(70));
}

TEST_F(MenuLayout, CaptionsStayLiteralText) {
    // Text from the network: prefix marks and parameter-like tags are text.
    const std::string hostile = "100% &Bob <name> %s%n";
    CYolMenuInfo menu;
    menu.Add(Entry(hostile, 1));
    menu.title = Text("<title> %d");
    const Data data = Build(menu, kScreen, {0, 0}, Align::ETopLeft);
    EXPECT_EQ(data.items[0].caption.ToUtf8(), hostile);
    EXPECT_EQ(data.title.caption.ToUtf8(), "<title> %d");
}

// The texts a new user met cut or touching the edge, in English and
// Russian, measured in the menu's own font: the menu is as wide as its
// widest entry with its margins, and no text is shortened that fits.
TEST_F(MenuLayout, TheMenuIsAsWideAsItsWidestTextWithItsMargins) {
    Platform::SetScreen(480, 640, 192, 192);
    struct Row {
        const char* title;
        std::vector<std::pair<std::string, bool>> entries;  // caption, opens a sub-menu
        int image;
    };
    const Row rows[] = {
        {"Set status", {{"Online", false}, {"Message history", false}, {"Move to metacontact", true}}, 3},
        {"Статус", {{"Список контактов", false}, {"История сообщений", false}, {"Переместить в метаконтакт", true}}, 3},
        {"", {{"Yandex Online", false}, {"Яндекс Онлайн", false}, {"carol@example.org", false}}, 5},
        {"Extended status of carol@example.org", {{"a", false}}, -1},
    };
    const UI::CMenuFont font;
    const Data::TMeasure measure = [&font](const CYolString& text, bool) { return font.Width(text); };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        CYolMenuInfo sub;
        sub.Add(Entry("x", 1));
        CYolMenuInfo menu;
        menu.title = Text(row.title);
        for (const auto& [caption, opens] : row.entries)
            menu.Add(opens ? CYolMenuItemInfo(row.image, Text(caption.c_str()), sub)
                           : Entry(caption, 2, CYolMenuItemInfo::Item, row.image));
        Data data;
        data.Build(menu, RECT{0, 0, 960, 1280}, {0, 0}, Align::ETopLeft, false, measure);
        int widest = 0;
        for (int i = 0; i < data.Count(); ++i) {
            const Data::TItem& item = data.items[i];
            SCOPED_TRACE(item.caption.ToUtf8());
            EXPECT_EQ(item.caption.ToUtf8(), row.entries[i].first);
            const int textLeft = Data::TextPadding() + (data.noImages ? 0 : Data::ImageSpace());
            const int textRoom = data.itemSize.cx - textLeft - Data::TextPadding() -
                                 ((item.style & Data::ESubMenu) ? Data::ArrowSpace() : 0);
            EXPECT_LE(font.Width(item.caption), textRoom);
            widest = std::max(widest, font.Width(item.caption) + data.itemSize.cx - textRoom);
        }
        if (!data.HasTitle()) {
            EXPECT_EQ(data.itemSize.cx, widest);
            continue;
        }
        EXPECT_EQ(data.title.caption.ToUtf8(), row.title);
        const int titleEnd = data.title.x + font.Width(data.title.caption);
        // The title keeps as much room on its right as on its left.
        EXPECT_LE(titleEnd + data.title.x, data.menuSize.cx);
        EXPECT_EQ(data.itemSize.cx, std::max(widest, titleEnd + Platform::ScaleX(10) - data.gapX));
    }
}

// The screen above the menu bar, the notification area included: what a
// menu too big to read whole in its window's bounds may take.
RECT AboveTheMenuBar() {
    RECT r = Platform::GetWorkArea();
    r.top = 0;
    return r;
}

// The menu lies whole in the area, no column runs past its window, and
// every caption fits the cell it is drawn in.
void ExpectWholeIn(const Data& data, const RECT& area, const UI::CMenuFont& font) {
    const RECT& r = data.windowRect;
    EXPECT_GE(r.left, area.left);
    EXPECT_GE(r.top, area.top);
    EXPECT_LE(r.right, area.right);
    EXPECT_LE(r.bottom, area.bottom);
    EXPECT_EQ(r.right - r.left, data.menuSize.cx) << "columns past the window's edge";
    EXPECT_EQ(r.bottom - r.top, data.menuSize.cy);
    const int textLeft = Data::TextPadding() + (data.noImages ? 0 : Data::ImageSpace());
    for (int i = 0; i < data.Count(); ++i) {
        const Data::TItem& item = data.items[i];
        SCOPED_TRACE(item.caption.ToUtf8());
        EXPECT_LE(item.x + data.itemSize.cx, data.menuSize.cx - data.gapX);
        EXPECT_LE(item.y + data.itemSize.cy, data.menuSize.cy - data.gapY);
        const int textRoom = data.itemSize.cx - textLeft - Data::TextPadding() -
                             ((item.style & Data::ESubMenu) ? Data::ArrowSpace() : 0);
        EXPECT_LE(font.Width(item.caption), textRoom);
    }
    if (data.HasTitle()) {
        EXPECT_LE(data.title.x + font.Width(data.title.caption), data.menuSize.cx - Platform::ScaleX(10));
    }
}

struct Screen {
    int width, height;
};
constexpr Screen kOrientations[] = {{480, 640}, {640, 480}};

// Every corner and edge of the area and its middle.
std::vector<POINT> Places(const RECT& area) {
    std::vector<POINT> places;
    for (int x : {static_cast<int>(area.left), static_cast<int>(area.left + area.right) / 2,
                  static_cast<int>(area.right) - 1})
        for (int y : {static_cast<int>(area.top), static_cast<int>(area.top + area.bottom) / 2,
                      static_cast<int>(area.bottom) - 1})
            places.push_back(POINT{x, y});
    return places;
}

// A contact's menu as a new user met it under "Not in list", in English and
// Russian, opened at every corner and edge of the work area and in its
// middle, the ways the program opens menus (a long press, either soft key),
// in both orientations, with tall and short entries: it lies whole in the
// work area and every entry reads whole. Tall entries lower their rows
// rather than stand in columns wider than the screen.
TEST_F(MenuLayout, EveryEntryReadsWholeWhereverTheMenuOpens) {
    struct Language {
        const char* name;
        const char* title;
        std::vector<const char*> entries;  // "-": a separator
    };
    const Language languages[] = {
        {"English", "100300 - Bob",
         {"Send message", "Send file", "-", "Contact details", "Message history", "Copy contact name", "-",
          "Add to list", "Rename contact", "Delete contact", "-", "Add to visible list", "Add to invis. list",
          "Add to ignore list"}},
        {"Russian", "100300 - Боб",
         {"Отправить сообщение", "Отправить файл", "-", "Данные контакта", "История сообщений",
          "Копировать имя контакта", "-", "Добавить в список контактов", "Переименовать контакт", "Удалить контакт",
          "-", "Добавить в список видящих", "Добавить в список невидящих", "Добавить в список игнорируемых"}},
    };
    const Align aligns[] = {Align::ETopCentre, Align::EBottomRight, Align::EBottomLeft};
    for (const Screen& screen : kOrientations) {
        Platform::SetScreen(screen.width, screen.height, 192, 192);
        const UI::CMenuFont font;
        const Data::TMeasure measure = [&font](const CYolString& text, bool) { return font.Width(text); };
        const RECT area = Platform::GetWorkArea();
        for (const Language& language : languages) {
            CYolMenuInfo menu;
            menu.title = Text(language.title);
            std::vector<std::string> captions;
            for (const char* entry : language.entries) {
                if (std::string(entry) == "-") {
                    menu.Add(CYolMenuItemInfo(CYolMenuItemInfo::Separator));
                    continue;
                }
                menu.Add(Entry(entry, static_cast<int>(captions.size()), CYolMenuItemInfo::Item, 27));
                captions.push_back(entry);
            }
            for (bool wide : {false, true})
                for (const POINT& at : Places(area))
                    for (Align align : aligns) {
                        SCOPED_TRACE(std::string(language.name) + " " + std::to_string(screen.width) + "x" +
                                     std::to_string(screen.height) + (wide ? " wide" : "") + " at " +
                                     std::to_string(at.x) + "," + std::to_string(at.y) + " align " +
                                     std::to_string(align));
                        Data data;
                        data.Build(menu, area, at, align, wide, measure);
                        // The Russian menu in landscape needs the notification
                        // area's height too.
                        ExpectWholeIn(data, AboveTheMenuBar(), font);
                        ASSERT_EQ(data.Count(), static_cast<int>(captions.size()));
                        for (int i = 0; i < data.Count(); ++i)
                            EXPECT_EQ(data.items[i].caption.ToUtf8(), captions[i]);
                        EXPECT_EQ(data.title.caption.ToUtf8(), language.title);
                        // Never lower than the stylus's rows.
                        EXPECT_GE(data.itemSize.cy, Platform::ScaleY(16));
                    }
        }
    }
}

// More long entries than the screen holds whole: the columns share its
// width, and the texts that cannot fit their share end in an ellipsis
// rather than run past the edge.
TEST_F(MenuLayout, ColumnsTooManyToStandWholeShareTheScreensWidth) {
    CYolMenuInfo menu;
    for (int i = 0; i < 30; ++i)
        menu.Add(Entry("Добавить в список игнорируемых " + std::to_string(i), i, CYolMenuItemInfo::Item, 27));
    for (const Screen& screen : kOrientations) {
        Platform::SetScreen(screen.width, screen.height, 192, 192);
        const UI::CMenuFont font;
        const RECT area = Platform::GetWorkArea();
        for (const POINT& at : Places(area)) {
            SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height) + " at " +
                         std::to_string(at.x) + "," + std::to_string(at.y));
            Data data;
            data.Build(menu, area, at, Align::ETopCentre, true,
                       [&font](const CYolString& text, bool) { return font.Width(text); });
            EXPECT_GT(data.columns, 1);
            EXPECT_EQ(data.itemSize.cy, Platform::ScaleY(16));
            ExpectWholeIn(data, AboveTheMenuBar(), font);
            for (int i = 0; i < data.Count(); ++i)
                EXPECT_EQ(data.items[i].caption.ToU16().back(), u'\u2026');
        }
    }
}

// Wider than the screen, a text ends in an ellipsis after whole glyphs:
// never half a surrogate pair, never a letter without its accent.
TEST_F(MenuLayout, TextsTooWideForTheScreenEndInAnEllipsisBetweenGlyphs) {
    const auto measure = [](const CYolString& text, bool) { return 8 * text.Length(); };
    const std::u16string bases[] = {
        u"Переместить в метаконтакт ",
        u"e\u0301e\u0301e\u0301 \U0001F600\U0001F600 ",
        u"carol@example.org ",
    };
    for (const std::u16string& base : bases) {
        std::u16string long_;
        while (long_.size() < 200)
            long_ += base;
        for (int width = 40; width < 70; ++width) {
            const CYolString shown = Data::Ellipsize(CYolString(long_.c_str()), width, false, measure);
            const std::u16string units = shown.ToU16();
            SCOPED_TRACE(shown.ToUtf8());
            ASSERT_FALSE(units.empty());
            EXPECT_EQ(units.back(), u'\u2026');
            EXPECT_LE(measure(shown, false), width);
            const std::size_t head = units.size() - 1;
            EXPECT_EQ(long_.compare(0, head, units, 0, head), 0);
            if (head > 0) {
                EXPECT_FALSE(units[head - 1] >= 0xD800 && units[head - 1] <= 0xDBFF);
                EXPECT_NE(units[head - 1], u' ');
            }
            EXPECT_FALSE(long_[head] >= 0xDC00 && long_[head] <= 0xDFFF);
            EXPECT_NE(long_[head], u'\u0301');
        }
        // What fits stays as it is.
        EXPECT_EQ(Data::Ellipsize(CYolString(base.c_str()), 8 * int(base.size()), false, measure).ToU16(), base);
    }
    // In a menu: the entry and the title end in the ellipsis inside the
    // screen, and the menu is exactly as wide as the screen.
    CYolMenuInfo menu = Entries(1, std::string(100, 'w'));
    menu.title = Text(std::string(100, 't').c_str());
    Platform::SetScreen(240, 320, 96, 96);
    const Data data = Build(menu, RECT{0, 0, 240, 320}, {0, 0}, Align::ETopLeft);
    EXPECT_EQ(data.menuSize.cx, 240);
    EXPECT_EQ(data.items[0].caption.ToU16().back(), u'\u2026');
    EXPECT_LE(measure(data.items[0].caption, false) + 2 * Data::TextPadding(), data.itemSize.cx);
    EXPECT_EQ(data.title.caption.ToU16().back(), u'\u2026');
    EXPECT_LE(data.title.x + measure(data.title.caption, true), data.menuSize.cx - Platform::ScaleX(10));
}

TEST_F(MenuLayout, LengthsScaleWithTheScreenDensity) {
    Platform::SetScreen(480, 640, 192, 192);
    const Data data = Build(WithSubMenu(), kScreen, {0, 0}, Align::ETopLeft);
    // 2 * 6 + 38 + 8 * 4 + 36 wide, 32 high, gaps of 2.
    EXPECT_EQ(data.itemSize.cx, 118);
    EXPECT_EQ(data.itemSize.cy, 32);
    EXPECT_EQ(data.items[1].y, 2 + 34);
    EXPECT_EQ(data.menuSize.cy, 2 + 2 * 34);
}

}  // namespace
