// The smiley set: the definition file's lines paired with the pack's GIF
// files, the loader thread and its notice, and how a smiley's frames are
// stacked and drawn.

#include "GifTestSupport.h"
#include "TestSupport.h"

#include "CYolWMSmile_Set.h"
#include "YolWMSmile_Define.h"

#include "CYolEvent.h"
#include "CYolPath.h"
#include "Shell/ShellScreen.h"

#include <gtest/gtest.h>

#include <atomic>
#include <iterator>

namespace {

using gif_test::FrameSpec;
using gif_test::GifSpec;

// Converts codes to UTF-8 so they compare against, and print as, plain string literals.
std::vector<std::string> Utf8(const CYolArray<CYolString>& codes) {
    std::vector<std::string> out;
    for (const CYolString& c : codes)
        out.push_back(c.ToUtf8());
    return out;
}

// Returns only the lines that survive parsing, each as its list of codes. The gifs count caps how
// many lines are kept.
std::vector<std::vector<std::string>> Parse(const std::string& text, int gifs) {
    std::vector<std::vector<std::string>> out;
    for (const auto& line : Smile::ParseSmileDefine(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), gifs))
        out.push_back(Utf8(line));
    return out;
}

TEST(SmileDefine, LinesAndCodes) {
    using L = std::vector<std::vector<std::string>>;
    struct Case {
        const char* name;
        std::string text;
        int gifs;
        L lines;
    };
    const Case cases[] = {
        {"empty codes are dropped", "a,b,,c\r\n", 5, {{"a", "b", "c"}}},
        {"blank lines use no GIF", "a\r\n\r\n,\r\nb\n", 5, {{"a"}, {"b"}}},
        {"more lines than GIF files", "a\nb\nc\n", 2, {{"a"}, {"b"}}},
        {"the last line needs no break", "a\nb,c", 5, {{"a"}, {"b", "c"}}},
        {"a long code keeps its first 19 bytes", "0123456789abcdefghijKLMN,x\n", 5,
         {{"0123456789abcdefghi", "x"}}},
        {"a 0 byte ends the file", std::string("a\nb\0c\n", 6), 5, {{"a"}, {"b"}}},
        {"Windows-1251 codes", "\xc0\xc1\n", 5, {{"\xd0\x90\xd0\x91"}}},
        {"no GIF files", "a\n", 0, {}},
    };
    // SCOPED_TRACE prefixes each failure with the case name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Parse(c.text, c.gifs), c.lines);
    }
}

// Tells the test when the set has loaded.
class LoadWatch : public UI::MYolWMSmile_LoadCompleteObserver {
public:
    // The fields are atomic and done is an event, so the test can read them after waiting even if
    // the notice comes on another thread.
    void OnSmileLoadComplete(Smile::CYolWMSmile_Set* set) override {
        got = set;
        ++calls;
        done.Set();
    }
    CYolEvent done;
    std::atomic<Smile::CYolWMSmile_Set*> got{nullptr};
    std::atomic<int> calls{0};
};

// Palette index 1 is red. With no frames given, one frame fills the whole canvas with index 1.
// Frames that are given replace it, so a 65535 x 65535 canvas with one small frame never builds a
// full-size pixel array.
gif_test::Bytes SolidGif(int w, int h, std::vector<FrameSpec> frames = {}) {
    GifSpec spec;
    spec.width = w;
    spec.height = h;
    spec.globalPalette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    if (frames.empty()) {
        FrameSpec f;
        f.width = w;
        f.height = h;
        f.pixels.assign(static_cast<std::size_t>(w * h), 1);
        frames.push_back(f);
    }
    spec.frames = frames;
    return gif_test::BuildGif(spec);
}

class SmileSet : public TempFolderTest {
protected:
    // Points the program folder at the temporary folder, so Smilies/<pack>/ is looked up there.
    // TearDown clears it so later tests do not inherit it.
    void SetUp() override { CYolPath::SetAppDir(CYolString::FromUtf8(folder)); }
    void TearDown() override { CYolPath::SetAppDir(CYolString()); }

    void Gif(const std::string& name, const gif_test::Bytes& bytes, const std::string& pack = "p") {
        Put("Smilies/" + pack + "/" + name, bytes);
    }
    // Loads and waits for the notice, or for the loader's end when none comes.
    std::unique_ptr<Smile::CYolWMSmile_Set> Load(const std::string& pack = "p") {
        // The constructor starts loading. WaitForLoader covers both the case with a notice and the
        // failed loads that send none.
        auto set = std::make_unique<Smile::CYolWMSmile_Set>(CYolString::FromUtf8(pack), &watch);
        EXPECT_TRUE(set->WaitForLoader(CYolEvent::Infinite));
        return set;
    }

    LoadWatch watch;
};

TEST_F(SmileSet, PairsLinesWithGifFilesInNameOrder) {
    Gif("b.GIF", SolidGif(3, 2));
    Gif("a.gif", SolidGif(5, 4));
    Gif("c.png", SolidGif(1, 1));
    // GIF files pair with lines in name order, ignoring case. a.gif (5x4) takes ":-),:)". The
    // blank line uses no file. b.GIF (3x2) takes ";-)". c.png is not a GIF, so "never" has no file
    // and is dropped.
    Put("Smilies/p/_define.ini", std::string(":-),:)\r\n\r\n;-)\r\nnever\r\n"));
    auto set = Load();
    // The notice came before WaitForLoader returned, so a zero wait already succeeds.
    ASSERT_TRUE(watch.done.Wait(0));
    EXPECT_EQ(watch.got.load(), set.get());
    EXPECT_EQ(watch.calls.load(), 1);
    ASSERT_TRUE(set->IsLoaded());
    ASSERT_EQ(set->Count(), 2);
    EXPECT_EQ(Utf8(set->Get(0)->Codes()), (std::vector<std::string>{":-)", ":)"}));
    EXPECT_EQ(CYolPath::ExtractFileNameFromPath(set->Get(0)->File()).ToUtf8(), "a.gif");
    EXPECT_EQ(Utf8(set->Get(1)->Codes()), (std::vector<std::string>{";-)"}));
    // Turns scaling off so GetSize reports the GIF's own 3x2 rather than a size scaled to the
    // screen density.
    Smile::SetScaleSmile(false);
    SIZE size;
    set->Get(1)->GetSize(size);
    EXPECT_EQ(size.cx, 3);
    EXPECT_EQ(size.cy, 2);
    // An index past the end gives nullptr.
    EXPECT_EQ(set->Get(2), nullptr);
}

TEST_F(SmileSet, AFailedLoadEndsLoadedAndEmptyWithoutANotice) {
    struct Case {
        const char* name;
        bool define;
        bool gif;
        std::string pack;
    };
    const Case cases[] = {
        {"no definition file", false, true, "p"},
        {"no GIF file", true, false, "p"},
        {"no such pack", true, true, "missing"},
        {"a pack name that climbs out", true, true, "../Smilies/p"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the previous case's files so only this case's files exist.
        std::filesystem::remove_all(folder + "/Smilies");
        if (c.gif)
            Gif("a.gif", SolidGif(2, 2));
        if (c.define)
            Put("Smilies/p/_define.ini", std::string("a\n"));
        auto set = Load(c.pack);
        EXPECT_FALSE(set->IsLoading());
        EXPECT_FALSE(set->IsLoaded());
        EXPECT_EQ(set->Count(), 0);
        // The count stays 0 across every case because a failed load sends no notice.
        EXPECT_EQ(watch.calls.load(), 0);
    }
}

// Kept lines are s10 (whole), s14 (tallest), s16 (frames to edges) and s18 (the last). So set
// index 1 is s14 and index 3 is s18: a dropped line still uses up its file.
TEST_F(SmileSet, ASmileyWithoutAPictureIsLeftOutAndItsCodeStaysText) {
    // The file of each line after one left out is still the one its place
    // names.
    FrameSpec small;
    small.width = small.height = 16;
    small.pixels.assign(256, 1);
    FrameSpec off = small;
    // Placed at (9, 9), the 16-pixel frame ends at 25, exactly the edge of the 25 x 25 canvas. On
    // a 4 x 4 canvas the same frame lies outside.
    off.left = 9;
    off.top = 9;
    FrameSpec inside = small;
    // At (2, 2) the frame ends at 18 inside a 20 x 20 canvas, and that smiley is left out.
    inside.left = inside.top = 2;
    const struct {
        const char* code;
        gif_test::Bytes gif;
        bool kept;
    } lines[] = {
        {"whole", SolidGif(20, 20), true},
        {"undecodable", gif_test::Bytes{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x2C, 0xFF}, false},
        {"65535 x 65535", SolidGif(65535, 65535, {small}), false},
        {"too wide", SolidGif(Smile::CYolWMSmile::kMaxSide + 1, 4), false},
        {"tallest", SolidGif(4, Smile::CYolWMSmile::kMaxSide), true},
        {"short frames", SolidGif(20, 20, {inside}), false},
        {"frames to edges", SolidGif(25, 25, {small, off}), true},
        {"frames off screen", SolidGif(4, 4, {off}), false},
        {"the last", SolidGif(2, 2), true},
    };
    std::string define;
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < std::size(lines); ++i) {
        // Numbering from 10 keeps every name two digits, so name order matches line order.
        Gif("s" + std::to_string(10 + i) + ".gif", lines[i].gif);
        define += std::string(lines[i].code) + "\n";
        if (lines[i].kept)
            kept.push_back(lines[i].code);
    }
    Put("Smilies/p/_define.ini", define);
    auto set = Load();
    std::vector<std::string> codes;
    for (int i = 0; i < set->Count(); ++i) {
        const Smile::CYolWMSmile& smile = *set->Get(i);
        codes.push_back(smile.Codes()[0].ToUtf8());
        EXPECT_TRUE(smile.HasPicture());
        SIZE size;
        smile.GetSize(size);
        EXPECT_GT(size.cx, 0) << codes.back();
    }
    EXPECT_EQ(codes, kept);
    EXPECT_EQ(CYolPath::ExtractFileNameFromPath(set->Get(1)->File()).ToUtf8(), "s14.gif");
    EXPECT_EQ(CYolPath::ExtractFileNameFromPath(set->Get(3)->File()).ToUtf8(), "s18.gif");
}

TEST_F(SmileSet, PackAndFileNamesForgiveLetterCase) {
    Gif("a.gif", SolidGif(2, 2), "My Pack");
    Put("Smilies/My Pack/_DEFINE.INI", std::string("x\n"));
    // The pack folder "My Pack" and "_DEFINE.INI" are found through "my pack" and the usual
    // lower-case definition name.
    auto set = Load("my pack");
    EXPECT_EQ(set->Count(), 1);
}

TEST_F(SmileSet, DestroyingTheSetWhileItLoadsStopsTheLoader) {
    std::string define;
    // 200 GIFs of 40 x 40 make loading slow enough that each set is destroyed while it loads.
    for (int i = 0; i < 200; ++i) {
        Gif("s" + std::to_string(1000 + i) + ".gif", SolidGif(40, 40));
        define += "c" + std::to_string(i) + "\n";
    }
    Put("Smilies/p/_define.ini", define);
    for (int round = 0; round < 3; ++round) {
        Smile::CYolWMSmile_Set set(CYolString(u"p"), &watch);
        EXPECT_EQ(set.Get(0), nullptr);
    }
    // Each set sends at most one notice, so three rounds give at most three.
    EXPECT_LE(watch.calls.load(), 3);
}

TEST_F(SmileSet, AnEmptySetHasNoLoader) {
    Smile::CYolWMSmile_Set set;
    EXPECT_FALSE(set.IsLoading());
    EXPECT_FALSE(set.IsLoaded());
    // A default set has no loader, so a zero wait returns true at once.
    EXPECT_TRUE(set.WaitForLoader(0));
}

TEST_F(SmileSet, FrameBasesDelaysAndKeys) {
    // 0: disposal 3, 1: unspecified, 2: keep, 3: restore previous, 4: clear, 5.
    const int disposals[] = {3, 0, 1, 3, 2, 0};
    const int delays[] = {0, 10, 15, 20, 0, 3};
    std::vector<FrameSpec> frames;
    for (int i = 0; i < 6; ++i) {
        FrameSpec f;
        f.width = 2;
        f.height = 2;
        // Frames alternate between x 0 and x 1. Only frame 2 has a transparent index.
        f.left = i % 2;
        f.pixels.assign(4, static_cast<std::uint8_t>(i % 4));
        f.control = true;
        f.disposal = disposals[i];
        f.delayCs = delays[i];
        f.transparent = i == 2 ? 0 : -1;
        frames.push_back(f);
    }
    Gif("a.gif", SolidGif(3, 2, frames));
    Put("Smilies/p/_define.ini", std::string("a"));
    auto set = Load();
    ASSERT_EQ(set->Count(), 1);
    const Smile::CYolWMSmile& s = *set->Get(0);
    ASSERT_EQ(s.FrameCount(), 6);
    // Disposal 3 on the first frame clears; 0 keeps; 3 later goes back two;
    // 2 clears.
    const int bases[] = {-1, -1, 1, 2, 2, -1};
    // Delays are hundredths turned into milliseconds and raised to at least 150. 10 cs is 100 ms,
    // which becomes 150. 20 cs stays 200. 0 and 3 cs become 150.
    const int wantDelay[] = {150, 150, 150, 200, 150, 150};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s.Frame(i).base, bases[i]);
        EXPECT_EQ(s.Frame(i).delay, wantDelay[i]);
        EXPECT_EQ(s.Frame(i).x, i % 2);
        EXPECT_NE(s.Frame(i).bitmap, nullptr);
    }
    EXPECT_EQ(s.Frame(1).transparent, CLR_INVALID);
    EXPECT_NE(s.Frame(2).transparent, CLR_INVALID);
}

// Draws frame n of the smiley on white at (1, 1) and reads the pixels back.
std::vector<COLORREF> Drawn(const Smile::CYolWMSmile& s, int n, int w, int h) {
    HDC dc = CreateCompatibleDC(nullptr);
    // The extra 2 pixels give a white border around the drawn area. Only the inner w x h pixels
    // are read back.
    HBITMAP bitmap = CreateCompatibleBitmap(dc, w + 2, h + 2);
    HGDIOBJ old = SelectObject(dc, bitmap);
    PatBlt(dc, 0, 0, w + 2, h + 2, WHITENESS);
    s.DrawFrame(n, dc, POINT{1, 1});
    std::vector<COLORREF> out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out.push_back(GetPixel(dc, x + 1, y + 1));
    // The original bitmap is selected back before the drawn one is deleted, then the DC is freed.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return out;
}

TEST_F(SmileSet, FramesDrawOverTheirBases) {
    // A red 3x1 strip, then a keep frame painting its middle green with the
    // ends transparent, then a first frame of disposal 3 under a blue one.
    FrameSpec red;
    red.width = 3;
    red.pixels = {1, 1, 1};
    red.control = true;
    red.disposal = 1;
    FrameSpec green = red;
    green.pixels = {0, 2, 0};
    green.transparent = 0;
    // Frame 1 keeps frame 0, so its transparent ends show red and only the middle turns green.
    Gif("a.gif", SolidGif(3, 1, {red, green}));
    FrameSpec first = red;
    first.disposal = 3;
    FrameSpec blue = red;
    blue.width = 1;
    blue.left = 2;
    blue.pixels = {3};
    Gif("b.gif", SolidGif(3, 1, {first, blue}));
    Put("Smilies/p/_define.ini", std::string("a\nb\n"));
    auto set = Load();
    ASSERT_EQ(set->Count(), 2);
    // Scaling is off so the first checks read pixels at the GIF's own size.
    Smile::SetScaleSmile(false);
    const COLORREF R = RGB(255, 0, 0), G = RGB(0, 255, 0), B = RGB(0, 0, 255), W = RGB(255, 255, 255);
    EXPECT_EQ(Drawn(*set->Get(0), 0, 3, 1), (std::vector<COLORREF>{R, R, R}));
    EXPECT_EQ(Drawn(*set->Get(0), 1, 3, 1), (std::vector<COLORREF>{R, G, R}));
    // The second frame alone: the first's disposal 3 has nothing to go back to.
    EXPECT_EQ(Drawn(*set->Get(1), 1, 3, 1), (std::vector<COLORREF>{W, W, B}));
    // A frame the smiley does not have draws nothing.
    EXPECT_EQ(Drawn(*set->Get(1), 7, 3, 1), (std::vector<COLORREF>{W, W, W}));

    // Scaled at 192 dpi every pixel doubles.
    Platform::SetScreen(480, 640, 192, 192);
    Smile::SetScaleSmile(true);
    SIZE size;
    set->Get(0)->GetSize(size);
    EXPECT_EQ(size.cx, 6);
    EXPECT_EQ(size.cy, 2);
    EXPECT_EQ(Drawn(*set->Get(0), 1, 6, 2),
              (std::vector<COLORREF>{R, R, G, G, R, R, R, R, G, G, R, R}));
    // Scaling is a global setting, so it is switched off again for later tests.
    Smile::SetScaleSmile(false);
}

TEST_F(SmileSet, TheDefaultPackLoadsEveryLine) {
    CYolPath::SetAppDir(CYolString::FromUtf8(YOL_PROGRAM_FOLDER));
    auto set = Load("Yol PDA smilies");
    // The pack shipped in the program folder. It must give 18 smileys from ":-)" to ":-@", each
    // with at least one frame and at least 15 of them animated.
    ASSERT_EQ(set->Count(), 18);
    EXPECT_EQ(set->Get(0)->Codes()[0].ToUtf8(), ":-)");
    EXPECT_EQ(set->Get(17)->Codes()[0].ToUtf8(), ":-@");
    int animated = 0;
    for (int i = 0; i < set->Count(); ++i) {
        EXPECT_GT(set->Get(i)->FrameCount(), 0) << i;
        animated += set->Get(i)->FrameCount() > 1 ? 1 : 0;
    }
    EXPECT_GE(animated, 15);
}

} // namespace
