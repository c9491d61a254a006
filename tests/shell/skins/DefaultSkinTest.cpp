// The default skin the build puts into the program folder: every built-in
// picture is there and loads, every picture the plug-ins ask the skin service
// for too, and its colours are the built-in ones.

#include "CYolPath.h"
#include "JabberProtocolInfo.h"
#include "RuvPlugin.h"
#include "ZemPlugin.h"
#include "CYolWMSkins_ImageManager.h"
#include "GdiTestSupport.h"
#include "SkinColors.h"
#include "SkinImages.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>

namespace {

class DefaultSkin : public ::testing::Test {
protected:
    DefaultSkin() { CYolPath::SetAppDir(W(YOL_PROGRAM_FOLDER)); }
    ~DefaultSkin() override { CYolPath::SetAppDir(CYolString()); }

    Skins::CYolWMSkins_ImageManager images{[] { return W("Yol PDA skin"); }};
};

TEST_F(DefaultSkin, EveryBuiltInPictureLoads) {
    for (int id = 0; id < Skins::SKIN_IMG_COUNT; ++id) {
        SCOPED_TRACE(CYolString(Skins::GetSkinImageFileName(id)).ToUtf8());
        const SIZE size = images.GetImageSize(id);
        EXPECT_GE(size.cx, 16);
        EXPECT_GE(size.cy, 16);
    }
}

// Every file name the shell and the three plug-ins hand the skin service: the
// shell's built-in table, each plug-in's image table and its protocols' icons.
std::set<std::string> AskedSkinPictures() {
    std::set<std::string> names;
    for (int id = 0; id < Skins::SKIN_IMG_COUNT; ++id)
        names.insert(CYolString(Skins::GetSkinImageFileName(id)).ToUtf8());
    for (int i = 0; i < RuvPlugin::kImageCount; ++i)
        names.insert(CYolString(RuvPlugin::ImageName(i)).ToUtf8());
    for (int i = 0; i < ZemPlugin::kImageCount; ++i)
        names.insert(CYolString(ZemPlugin::ImageName(i)).ToUtf8());
    for (int i = 0; i < kJabberImageCount; ++i)
        names.insert(GetStatusImageName(i).ToUtf8());
    CYolArray<Protocols::ProtocolInfo> protocols;
    RuvPlugin::DescribeProtocols(nullptr, protocols);
    ZemPlugin::DescribeProtocols(nullptr, protocols);
    GetJabberProtocols(nullptr, protocols);
    for (int i = 0; i < protocols.Count(); ++i)
        names.insert(protocols[i].iconFile.ToUtf8());
    return names;
}

TEST_F(DefaultSkin, HasEveryPictureTheShellAndThePlugInsAskFor) {
    const std::set<std::string> names = AskedSkinPictures();
    ASSERT_GT(names.size(), 150u);
    std::string missing;
    for (const std::string& name : names) {
        ASSERT_FALSE(name.empty());
        const SIZE size = images.GetImageSize(images.Register(CYolString::FromUtf8(name)));
        if (size.cx < 16 || size.cy < 16)
            missing += name + " ";
    }
    EXPECT_EQ(missing, "");
}

// A network's status pictures tell its statuses apart: no two are the same.
TEST_F(DefaultSkin, EachNetworksStatusPicturesDiffer) {
    const std::string online = "_stonline.png";
    const char* const others[] = {"_stoffline.png", "_stconnect.png", "_stifa.png", "_stnotinlist.png"};
    int networks = 0;
    for (const std::string& name : AskedSkinPictures()) {
        if (name.size() <= online.size() || name.compare(name.size() - online.size(), online.size(), online) != 0)
            continue;
        ++networks;
        const std::string prefix = name.substr(0, name.size() - online.size());
        const std::string folder = YOL_PROGRAM_FOLDER "/Skins/Yol PDA skin/";
        std::set<std::string> pictures{ReadText(folder + name)};
        for (const char* other : others)
            EXPECT_TRUE(pictures.insert(ReadText(folder + prefix + other)).second) << prefix << other;
    }
    EXPECT_EQ(networks, 8) << "Ruv, Zem and six XMPP services";
}

// A sheet of every picture the plug-ins ask for, for a person to look at:
// tests/screens/default-skin-pictures.png in the build.
TEST_F(DefaultSkin, SheetOfThePlugInsPictures) {
    const std::set<std::string> names = AskedSkinPictures();
    const int columns = 16, cell = 40;
    const int rows = static_cast<int>((names.size() + columns - 1) / columns);
    GdiTest::Canvas canvas(columns * cell, rows * cell, RGB(255, 255, 255));
    int at = 0;
    for (const std::string& name : names) {
        images.Draw(images.Register(CYolString::FromUtf8(name)), canvas.dc,
                    {(at % columns) * cell + 4, (at / columns) * cell + 4}, 255);
        ++at;
    }
    std::filesystem::create_directories(YOL_PROGRAM_FOLDER "/tests/screens");
    canvas.Save(YOL_PROGRAM_FOLDER "/tests/screens/default-skin-pictures");
}

TEST_F(DefaultSkin, IconsAreVisibleAndTheEmptyOneIsClear) {
    GdiTest::Canvas canvas(40, 40, RGB(255, 255, 255));
    images.Draw(Skins::SKIN_IMG_STDND, canvas.dc, {0, 0}, 255);
    canvas.Save("skins_default_dnd");
    // The red of the dot, left of its white bar.
    const COLORREF dot = canvas.Pixel(6, 16);
    EXPECT_GT(GetRValue(dot), 150u);
    EXPECT_LT(GetGValue(dot), 120u);
    canvas.Fill({0, 0, 40, 40}, RGB(255, 255, 255));
    images.Draw(Skins::SKIN_IMG_MISC_EMPTY, canvas.dc, {0, 0}, 255);
    for (int y = 0; y < 40; y += 3)
        for (int x = 0; x < 40; x += 3)
            ASSERT_EQ(canvas.Pixel(x, y), RGB(255, 255, 255));
}

TEST_F(DefaultSkin, ColourFileHoldsTheBuiltInColours) {
    Skins::TSkinColorTable table;
    std::memset(table, 0x5A, sizeof table);
    Skins::ReadColorScheme(W(YOL_SKIN_ASSETS "/Yol PDA skin/_colors.ini"), table);
    EXPECT_EQ(std::memcmp(table, Skins::GetDefaultSkinColors(), sizeof table), 0);
    // And the file is exactly what a save of the defaults writes.
    EXPECT_EQ(ReadText(YOL_PROGRAM_FOLDER "/Skins/Yol PDA skin/_colors.ini"),
              Skins::FormatColorScheme(Skins::GetDefaultSkinColors()));
}

}  // namespace
