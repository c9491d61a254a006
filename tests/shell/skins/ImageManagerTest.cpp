// The skin image store: built-in and registered ids, reference counts, lazy
// loading from the current skin, and drawing with alpha.

#include "CSkinManagerImpl.h"
#include "GdiTestSupport.h"
#include "Shell/ShellScreen.h"
#include "SkinFixture.h"
#include "SkinImages.h"

#include <fstream>
#include <functional>
#include <thread>
#include <vector>

using Skins::CYolWMSkins_ImageManager;

namespace {

// Each test below works on the fixture's images store and current skin, writing pictures with
// PutPng. The constructor sets the screen before any test body runs, so every drawn size below
// assumes 192 dpi.
class ImageManager : public SkinFolderTest {
protected:
    ImageManager() { Platform::SetScreen(480, 640, 192, 192); }
    // One logical pixel is two device pixels at 192 dpi: icons cover 32 x 32.
    static constexpr int kIcon = 32;
};

// The built-in table fills ids 0 to 121, each starting with one reference. GetRefCount answers -1
// for any id outside the store, on either side, and the file-name table answers nullptr past its
// end.
TEST_F(ImageManager, StartsWithTheBuiltInIdsEachHeldOnce) {
    EXPECT_EQ(images.GetCount(), 122);
    for (int id : {0, 31, 121})
        EXPECT_EQ(images.GetRefCount(id), 1);
    EXPECT_EQ(images.GetRefCount(122), -1);
    EXPECT_EQ(images.GetRefCount(-1), -1);
    EXPECT_EQ(CYolString(Skins::GetSkinImageFileName(Skins::SKIN_IMG_XSTATUS_AT)), W("xstatus_@.png"));
    EXPECT_EQ(CYolString(Skins::GetSkinImageFileName(Skins::SKIN_IMG_PROTO_AUTHREQUEST)), W("proto_authrequest.png"));
    EXPECT_EQ(Skins::GetSkinImageFileName(122), nullptr);
}

// The steps share one store and run in order, so each expected count depends on the steps before
// it. For example, yol_stna.png is built-in id 9 held once, so registering it gives 2, and the
// first new name takes 122, the first id after the built-ins.
TEST_F(ImageManager, ReferenceCountsFollowRegisterAndRelease) {
    struct Step {
        const char* what;
        std::function<void()> action;
        int id;
        int refs;
    };
    // Captured by reference so the second step can keep the id it was handed.
    int plugin = -1;
    const Step steps[] = {
        {"a built-in name keeps its id", [&] { EXPECT_EQ(images.Register(W("yol_stna.png")), 9); }, 9, 2},
        {"a new name is appended", [&] { plugin = images.Register(W("Clients/qip.png")); EXPECT_EQ(plugin, 122); }, 122, 1},
        {"the same name again", [&] { EXPECT_EQ(images.Register(W("Clients/qip.png")), 122); }, 122, 2},
        {"letter case makes another name", [&] { EXPECT_EQ(images.Register(W("Clients/QIP.png")), 123); }, 123, 1},
        {"release", [&] { images.Release(122); }, 122, 1},
        {"release to zero", [&] { images.Release(122); }, 122, 0},
        {"release below zero stays at zero", [&] { images.Release(122); }, 122, 0},
        {"a released name comes back under its id", [&] { EXPECT_EQ(images.Register(W("Clients/qip.png")), 122); }, 122, 1},
        {"the program's own reference can go too", [&] { images.Release(9); images.Release(9); }, 9, 0},
        {"unknown ids are ignored", [&] { images.Release(-1); images.Release(5000); }, 9, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.action();
        EXPECT_EQ(images.GetRefCount(step.id), step.refs);
    }
    // The total is 122 built-ins plus qip and QIP: an id whose count falls to zero stays in the
    // store.
    EXPECT_EQ(images.GetCount(), 124);
}

// Nothing is read at start-up. The first GetImageSize loads the file and reports the picture's own
// pixel size (5 x 7 here), not its drawn size.
TEST_F(ImageManager, LoadsOnFirstUseFromTheCurrentSkin) {
    PutPng("yol_stna.png", PngFixture::Solid(5, 7, 255, 0, 0, 255));
    EXPECT_FALSE(images.IsLoaded(Skins::SKIN_IMG_STNA));
    const SIZE size = images.GetImageSize(Skins::SKIN_IMG_STNA);
    EXPECT_EQ(size.cx, 5);
    EXPECT_EQ(size.cy, 7);
    EXPECT_TRUE(images.IsLoaded(Skins::SKIN_IMG_STNA));

    // Registered names are paths inside the skin; "\" from the handheld works too.
    PutPng("Clients/qip.png", PngFixture::Solid(3, 3, 0, 0, 255, 255));
    // The file was written as Clients/qip.png, so the registered name's backslash is read as a
    // folder separator.
    EXPECT_EQ(images.GetImageSize(images.Register(W("Clients\\qip.png"))).cx, 3);
    // Skin folders copied from the handheld may differ in letter case.
    PutPng("YOL_STAWAY.PNG", PngFixture::Solid(4, 4, 0, 0, 255, 255));
    // Only file lookup ignores case; registered names are compared with case, as QIP got its own
    // id above.
    EXPECT_EQ(images.GetImageSize(Skins::SKIN_IMG_STAWAY).cx, 4);
}

// Both names climb two folders out of the skin folder, matching the data folder's Skins/<skin>/
// layout used later in this file.
TEST_F(ImageManager, APictureBesideTheSkinsFolderIsReachedFromTheSkinAndDrawnAsAnIcon) {
    // How the OSCAR plug-in shows a contact's buddy icon from the data
    // folder's "BuddyIcons/", which is not where the skin is.
    TempFolder data;
    CYolPath::SetDataDir(W(data.Root()));
    PutPng("yol_stna.png", PngFixture::Solid(4, 4, 255, 0, 0, 255));
    // A 48 x 48 picture, larger than the 32 x 32 icon, so the draw below must shrink it.
    ASSERT_TRUE(PngFixture::Write(data.Put("BuddyIcons/01ab.png"), PngFixture::Solid(48, 48, 0, 255, 0, 255)));
    // The icon store names a picture by its kind; the loader goes by its bytes.
    // A 1 x 1 uncompressed BMP of 24 bits, green.
    const unsigned char bmp[] = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0, 1, 0,
                                 0,   0,   1,  0, 24, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                 0,   0,   0,  0, 0,  0, 0, 0xFF, 0, 0};
    std::ofstream(data.Put("BuddyIcons/01cd.bmp"), std::ios::binary).write(reinterpret_cast<const char*>(bmp), sizeof bmp);
    // The width is the picture's own size; the drawn size is checked separately.
    const struct {
        const char* name;
        int width;
    } cases[] = {{"../../BuddyIcons/01ab.png", 48}, {"../../BuddyIcons/01cd.bmp", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int id = images.Register(W(c.name));
        EXPECT_EQ(images.GetImageSize(id).cx, c.width);
        GdiTest::Canvas canvas(64, 64, RGB(255, 255, 255));
        images.Draw(id, canvas.dc, {0, 0}, 255);
        // Both the 48-pixel and the 1-pixel picture end exactly at the icon edge: the last pixel
        // inside is green and the first outside is still white.
        EXPECT_EQ(canvas.Pixel(kIcon - 1, kIcon - 1), RGB(0, 255, 0));
        EXPECT_EQ(canvas.Pixel(kIcon, kIcon), RGB(255, 255, 255));
    }
}

// The first lookup finds no file and the store keeps that result, so a file added afterwards is
// ignored until UnloadImages clears what was remembered.
TEST_F(ImageManager, MissingPictureIsRememberedUntilTheImagesAreUnloaded) {
    EXPECT_EQ(images.GetImageSize(Skins::SKIN_IMG_STDND).cx, 0);
    PutPng("yol_stdnd.png", PngFixture::Solid(6, 6, 0, 255, 0, 255));
    EXPECT_EQ(images.GetImageSize(Skins::SKIN_IMG_STDND).cx, 0);
    images.UnloadImages();
    EXPECT_EQ(images.GetImageSize(Skins::SKIN_IMG_STDND).cx, 6);
}

TEST_F(ImageManager, APictureTheSkinLacksIsTheDefaultSkins) {
    // The program's own default skin, and the user's skin of that name in
    // the data folder, which stands for it but may lack pictures too.
    TempFolder data;
    CYolPath::SetDataDir(W(data.Root()));
    // Writes a blue square into the program's default skin. Each picture gets its own side length,
    // so the width read back shows which copy was loaded.
    const auto putDefault = [&](const std::string& name, int side) {
        ASSERT_TRUE(PngFixture::Write(Put("Skins/Yol PDA skin/" + name), PngFixture::Solid(side, side, 0, 0, 255, 255)));
    };
    putDefault("yol_stna.png", 7);
    putDefault("yol_metastoffline.png", 8);
    putDefault("yol_cl_msg_im.png", 9);
    putDefault("yol_mw_background.png", 10);
    putDefault("Clients/qip.png", 11);
    // The current skin has its own 5 x 5 yol_stna.png, which must win over the default's 7 x 7.
    PutPng("yol_stna.png", PngFixture::Solid(5, 5, 255, 0, 0, 255));
    // A file that will not load counts like a missing one, so the default's 9 x 9 should be used.
    Put(SkinFile("yol_cl_msg_im.png"), "not a picture");
    const struct {
        const char* what;
        int id;
        int width;
    } cases[] = {
        {"the skin's own", Skins::SKIN_IMG_STNA, 5},
        {"one the skin lacks", Skins::SKIN_IMG_METASTOFFLINE, 8},
        {"one the skin cannot give", Skins::SKIN_IMG_CL_MSG_IM, 9},
        {"the background", Skins::SKIN_IMG_MW_BACKGROUND, 10},
        {"a plug-in's", images.Register(W("Clients/qip.png")), 11},
        {"one neither has", Skins::SKIN_IMG_STDND, 0},
    };
    const auto check = [&] {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            EXPECT_EQ(images.GetImageSize(c.id).cx, c.width);
        }
    };
    // First pass, with a skin of another name.
    check();
    // Clears what was loaded and remembered, so the second pass reads the folders again.
    images.UnloadImages();
    // Now the current skin is the data folder's copy of the default skin, given the same own and
    // broken files below, so the same table must hold.
    skin = "Yol PDA skin";
    ASSERT_TRUE(PngFixture::Write(data.Put("Skins/Yol PDA skin/yol_stna.png"), PngFixture::Solid(5, 5, 255, 0, 0, 255)));
    data.Put("Skins/Yol PDA skin/yol_cl_msg_im.png", "not a picture");
    check();
    // A picture taken from the default skin still draws scaled to the full icon: blue reaches the
    // corner at 31, 31.
    GdiTest::Canvas canvas(40, 40, RGB(255, 255, 255));
    images.Draw(Skins::SKIN_IMG_METASTOFFLINE, canvas.dc, {0, 0}, 255);
    EXPECT_EQ(canvas.Pixel(kIcon - 1, kIcon - 1), RGB(0, 0, 255));
}

TEST_F(ImageManager, SkinChangeReadsTheNewFolderWithTheSameIds) {
    PutPng("yol_stna.png", PngFixture::Solid(5, 5, 255, 0, 0, 255));
    const int id = images.Register(W("extra.png"));
    // The file is written after registration, so Register does not read it; the first size lookup
    // does.
    PutPng("extra.png", PngFixture::Solid(2, 2, 255, 0, 0, 255));
    EXPECT_EQ(images.GetImageSize(id).cx, 2);
    EXPECT_EQ(images.GetImageSize(Skins::SKIN_IMG_STNA).cx, 5);
    skin = "Other";
    // PutPng now writes into Other's folder; the 5 x 5 picture already loaded stays in use.
    PutPng("yol_stna.png", PngFixture::Solid(9, 9, 255, 0, 0, 255));
    EXPECT_EQ(images.GetImageSize(Skins::SKIN_IMG_STNA).cx, 5);  // still the loaded one
    images.UnloadImages();
    EXPECT_EQ(images.GetImageSize(Skins::SKIN_IMG_STNA).cx, 9);
    // Other has no extra.png, so its size is 0, yet the id and its single reference survive the
    // unload.
    EXPECT_EQ(images.GetImageSize(id).cx, 0);
    EXPECT_EQ(images.GetRefCount(id), 1);
}

TEST_F(ImageManager, ReleasedToZeroFreesThePictureAndTheNextDrawLoadsItAgain) {
    PutPng("yol_stna.png", PngFixture::Solid(4, 4, 255, 0, 0, 255));
    GdiTest::Canvas canvas(40, 40);
    images.Draw(Skins::SKIN_IMG_STNA, canvas.dc, {0, 0}, 255);
    EXPECT_TRUE(images.IsLoaded(Skins::SKIN_IMG_STNA));
    // Built-ins are held once, so a single release reaches zero and frees the picture.
    images.Release(Skins::SKIN_IMG_STNA);
    EXPECT_FALSE(images.IsLoaded(Skins::SKIN_IMG_STNA));
    canvas.Fill({0, 0, 40, 40}, RGB(255, 255, 255));
    // Draw loads the picture again even though its count is zero.
    images.Draw(Skins::SKIN_IMG_STNA, canvas.dc, {0, 0}, 255);
    EXPECT_TRUE(images.IsLoaded(Skins::SKIN_IMG_STNA));
    EXPECT_EQ(canvas.Pixel(5, 5), RGB(255, 0, 0));
}

TEST_F(ImageManager, DrawScalesAnySizeInto16LogicalPixelsWithAlpha) {
    // Half-transparent red, 3 x 5 pixels.
    PutPng("yol_stna.png", PngFixture::Solid(3, 5, 255, 0, 0, 128));
    GdiTest::Canvas canvas(64, 64, RGB(255, 255, 255));
    // The 3 x 5 picture is stretched to the 32 x 32 icon with its top-left corner at 10, 20.
    images.Draw(Skins::SKIN_IMG_STNA, canvas.dc, {10, 20}, 255);
    canvas.Save("skins_draw_alpha");
    const COLORREF blended = canvas.Pixel(10, 20);
    // Red at alpha 128 over white: red stays 255, while green and blue become about 255 - 128 =
    // 127.
    EXPECT_EQ(GetRValue(blended), 255);
    EXPECT_NEAR(GetGValue(blended), 127, 1);
    EXPECT_NEAR(GetBValue(blended), 127, 1);
    // The far corner matches the near one, so the whole square is covered evenly, even though the
    // picture is not square.
    EXPECT_EQ(canvas.Pixel(10 + kIcon - 1, 20 + kIcon - 1), blended);
    for (POINT outside : {POINT{9, 20}, POINT{10, 19}, POINT{10 + kIcon, 20}, POINT{10, 20 + kIcon}})
        EXPECT_EQ(canvas.Pixel(outside.x, outside.y), RGB(255, 255, 255));

    // Constant alpha 0 leaves the background as it was.
    canvas.Fill({0, 0, 64, 64}, RGB(0, 0, 255));
    images.Draw(Skins::SKIN_IMG_STNA, canvas.dc, {10, 20}, 0);
    EXPECT_EQ(canvas.Pixel(20, 30), RGB(0, 0, 255));
}

// The tile is two pixels wide: red in column 0 and blue in column 1.
TEST_F(ImageManager, DrawRectTilesFromTheBrushOriginOrStretches) {
    PngFixture::Image tile = PngFixture::Solid(2, 1, 0, 0, 0, 255);
    tile.rows[0] = {255, 0, 0, 255, 0, 0, 255, 255};
    PutPng("yol_mw_background.png", tile);
    GdiTest::Canvas canvas(10, 4, RGB(255, 255, 255));
    images.DrawRect(Skins::SKIN_IMG_MW_BACKGROUND, canvas.dc, 1, 1, 7, 3, false, 0);
    // Tiling is aligned to the brush origin, not to the rectangle: column 2 is even and red even
    // though the rectangle starts at 1. Columns 0 and 7 stay white, so the right and bottom edges
    // are exclusive.
    EXPECT_EQ(canvas.Pixel(2, 1), RGB(255, 0, 0));  // origin (0, 0): even columns red
    EXPECT_EQ(canvas.Pixel(3, 2), RGB(0, 0, 255));
    EXPECT_EQ(canvas.Pixel(0, 0), RGB(255, 255, 255));
    EXPECT_EQ(canvas.Pixel(7, 1), RGB(255, 255, 255));

    // Stretched to 8 pixels wide, each tile pixel covers four columns: 0 to 3 red, 4 to 7 blue,
    // and column 8 is untouched.
    images.DrawRect(Skins::SKIN_IMG_MW_BACKGROUND, canvas.dc, 0, 0, 8, 4, true, 255);
    EXPECT_EQ(canvas.Pixel(0, 3), RGB(255, 0, 0));
    EXPECT_EQ(canvas.Pixel(3, 0), RGB(255, 0, 0));
    EXPECT_EQ(canvas.Pixel(4, 0), RGB(0, 0, 255));
    EXPECT_EQ(canvas.Pixel(8, 0), RGB(255, 255, 255));
}

// Covers an id below zero, one past the store, and a built-in whose file is not in the skin. Every
// call must do nothing and report size 0.
TEST_F(ImageManager, NoImageAndUnknownIdsDrawNothing) {
    GdiTest::Canvas canvas(40, 40, RGB(1, 2, 3));
    for (int id : {-1, 500, static_cast<int>(Skins::SKIN_IMG_SPLASH) /* no file */}) {
        SCOPED_TRACE(id);
        images.Draw(id, canvas.dc, {0, 0}, 255);
        images.DrawRect(id, canvas.dc, 0, 0, 40, 40, false, 255);
        images.DrawRect(id, canvas.dc, 0, 0, 40, 40, true, 255);
        images.LoadImage(id);
        const SIZE size = images.GetImageSize(id);
        EXPECT_EQ(size.cx, 0);
        EXPECT_EQ(size.cy, 0);
    }
    EXPECT_EQ(canvas.Pixel(20, 20), RGB(1, 2, 3));
}

// While a store is bound, the service hands registrations and releases to it and leaves the
// fallback model empty. Once the store is unbound, the next registration goes to the fallback
// model instead and the service returns 0.
TEST_F(ImageManager, SkinServiceForwardsToTheBoundStore) {
    Skins::CSkinImageStoreModel fallback;
    Skins::CLanguageHolder language;
    Skins::CSkinColourHolder colours;
    Skins::CSkinManagerImpl service(nullptr, fallback, language, colours);
    service.SetImageStore(&images);
    EXPECT_EQ(service.RegisterImage(W("yol_cl_msg_im.png")), Skins::SKIN_IMG_CL_MSG_IM);
    EXPECT_EQ(images.GetRefCount(Skins::SKIN_IMG_CL_MSG_IM), 2);
    const int id = service.RegisterImage(W("Clients/icq.png"));
    EXPECT_EQ(id, 122);
    service.ReleaseImage(id);
    EXPECT_EQ(images.GetRefCount(id), 0);
    EXPECT_EQ(fallback.Count(), 0);

    service.SetImageStore(nullptr);
    EXPECT_EQ(service.RegisterImage(W("Clients/icq.png")), 0);
    EXPECT_EQ(fallback.Count(), 1);
}

// Three threads register and release the names plugin0 to plugin4, since (t + i) % 5 takes all
// five values, while this thread keeps drawing and releasing a built-in.
TEST_F(ImageManager, PluginsRegisterFromTheirThreadsWhileTheUiDraws) {
    PutPng("yol_stna.png", PngFixture::Solid(4, 4, 255, 0, 0, 255));
    std::vector<std::thread> plugins;
    for (int t = 0; t < 3; ++t)
        plugins.emplace_back([&, t] {
            for (int i = 0; i < 100; ++i)
                images.Release(images.Register(W("plugin" + std::to_string((t + i) % 5) + ".png")));
        });
    GdiTest::Canvas canvas(40, 40);
    for (int i = 0; i < 50; ++i) {
        images.Draw(Skins::SKIN_IMG_STNA, canvas.dc, {0, 0}, 255);
        // After the first release the count stays at zero, so each later Draw loads the picture
        // again while the other threads are registering.
        images.Release(Skins::SKIN_IMG_STNA);
    }
    for (std::thread& plugin : plugins)
        plugin.join();
    // The total is 122 built-ins plus the five plug-in names. Every Register was matched by a
    // Release, so each count ends at zero.
    EXPECT_EQ(images.GetCount(), 127);
    for (int id = 122; id < 127; ++id)
        EXPECT_EQ(images.GetRefCount(id), 0);
}

}  // namespace
