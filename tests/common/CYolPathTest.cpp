/*
 * Tests CYolPath's static helpers: the fixed folder and file names, splitting paths and turning
 * backslashes into slashes, the program, data and share folders that every folder getter builds
 * on, pack lookup across a user root and a program root, a Path writer bounded by its buffer,
 * case-insensitive lookup on disk, and conversion to and from the native UTF-8 form. The folder
 * getters read state that CYolPath keeps for the whole process and that SetAppDir, SetProgramDir
 * and SetDataDir change. Tests that change it therefore use the AppDirTest fixture, which resets
 * it after each test. Lookups that touch the disk build real trees in TempFolder scratch folders.
 */
#include "CYolPath.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Tests that move the program folder put the real one back afterwards.
class AppDirTest : public ::testing::Test {
protected:
    // An empty CYolString given to SetAppDir is the reset this fixture relies on. The folders are
    // static state, so without it a later test in the same run would see whatever folders the
    // previous test set.
    void TearDown() override { CYolPath::SetAppDir(CYolString()); }
};

// Each constant is copied into a std::u16string before comparing, so a missing, doubled or extra
// trailing slash fails. The folder names end in one '/', while Sep, Ast and the file names carry
// no slash of their own.
TEST(CYolPathTest, FolderNamesEndInOneSlash) {
    const struct {
        const char16_t* actual;
        const char16_t* expected;
    } cases[] = {
        {CYolPath::ProtosDir(), u"Protos/"},         {CYolPath::HistDir(), u"History/"},
        {CYolPath::SkinsDir(), u"Skins/"},           {CYolPath::ClientsDir(), u"Clients/"},
        {CYolPath::SmiliesDir(), u"Smilies/"},       {CYolPath::AlertsDir(), u"Alerts/"},
        {CYolPath::LangsDir(), u"Langs/"},           {CYolPath::Sep(), u"/"},
        {CYolPath::Ast(), u"*"},                     {CYolPath::ColorFileExt(), u".ycl"},
        {CYolPath::SmileDefFile(), u"_define.ini"},  {CYolPath::AlertDefFile(), u"_alerts.ini"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::u16string(c.actual), std::u16string(c.expected));
}

// Both '/' and '\\' count as separators, and the split happens at the last one of either kind. In
// "/Program Files\\App/Yol.so" that is the '/' before "Yol.so", so the folder keeps its mixed
// separators as written. A path ending in a separator gives an empty name, and one with no
// separator gives an empty folder.
TEST(CYolPathTest, ExtractSplitsAtTheLastSeparatorOfEitherKind) {
    const struct {
        const char* path;
        const char* folder;
        const char* name;
    } cases[] = {
        {"/Storage/a.txt", "/Storage/", "a.txt"},
        {"\\Storage\\a.txt", "\\Storage\\", "a.txt"},
        {"a.txt", "", "a.txt"},
        {"/Program Files\\App/Yol.so", "/Program Files\\App/", "Yol.so"},
        {"Skins\\Default\\bg.png", "Skins\\Default\\", "bg.png"},
        {"/dir/", "/dir/", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        // The folder part keeps the separator it was cut at, so in every case here the folder
        // followed by the name gives back the input unchanged.
        EXPECT_EQ(CYolPath::ExtractFilePath(W(c.path)).ToUtf8(), c.folder) << c.path;
        EXPECT_EQ(CYolPath::ExtractFileNameFromPath(W(c.path)).ToUtf8(), c.name) << c.path;
    }
}

// Each backslash becomes one slash, so a doubled backslash becomes a doubled slash and is not
// merged. A path with no backslash comes back unchanged.
TEST(CYolPathTest, ToSlashesTurnsEveryBackslash) {
    EXPECT_EQ(CYolPath::ToSlashes(W("Skins\\Default\\\\bg.png")).ToUtf8(), "Skins/Default//bg.png");
    EXPECT_EQ(CYolPath::ToSlashes(W("/already/fine")).ToUtf8(), "/already/fine");
}

TEST_F(AppDirTest, IsTheFolderOfTheRunningProgram) {
    // /proc/self/exe is the Linux link to the running executable. Cutting after its last '/' gives
    // the folder with a trailing slash, which is the form AppDir is expected to return once the
    // fixture has reset the state.
    std::string exe = fs::read_symlink("/proc/self/exe").string();
    std::string folder = exe.substr(0, exe.rfind('/') + 1);
    EXPECT_EQ(CYolPath::AppDir().ToUtf8(), folder);
}

// Eight threads ask for the folder at the same time. Each writes only its own slot, so the test
// needs no lock of its own. All answers must match and none may be empty, whichever thread makes
// the first call.
TEST_F(AppDirTest, IsFoundOnceForAllThreads) {
    std::vector<std::string> seen(8);
    std::vector<std::thread> threads;
    for (auto& slot : seen)
        threads.emplace_back([&slot] { slot = CYolPath::AppDir().ToUtf8(); });
    for (auto& thread : threads)
        thread.join();
    for (const auto& folder : seen)
        EXPECT_EQ(folder, seen[0]);
    EXPECT_FALSE(seen[0].empty());
}

TEST_F(AppDirTest, FoldersBuildOnTheProgramFolder) {
    // The folder is given without a trailing slash, and AppDir adds exactly one.
    CYolPath::SetAppDir(W("/Program Files/App"));
    EXPECT_EQ(CYolPath::AppDir().ToUtf8(), "/Program Files/App/");
    EXPECT_EQ(CYolPath::GetProtoDir(u"Jabber").ToUtf8(), "/Program Files/App/Protos/Jabber/");
    // The second argument limits how many units of the name are used: 6 units of "JabberXYZ" give
    // "Jabber".
    EXPECT_EQ(CYolPath::GetProtoDir(u"JabberXYZ", 6).ToUtf8(), "/Program Files/App/Protos/Jabber/");
    EXPECT_EQ(CYolPath::GetProtoDir(W("Ruv")).ToUtf8(), "/Program Files/App/Protos/Ruv/");
    EXPECT_EQ(CYolPath::GetProtosDir().ToUtf8(), "/Program Files/App/Protos/");
    EXPECT_EQ(CYolPath::GetHistDir().ToUtf8(), "/Program Files/App/History/");
    EXPECT_EQ(CYolPath::GetLangsDir().ToUtf8(), "/Program Files/App/Langs/");
}

// Without a data folder, everything lives under one folder. Once SetDataDir and SetProgramDir are
// called, the places the program writes to (DataDir, History and a relative Path) follow the data
// folder. Protos, Langs and ShareDir follow the program folder instead.
TEST_F(AppDirTest, DataFolderHoldsWhatTheProgramWritesAndOutlivesAProgramFolderChange) {
    CYolPath::SetAppDir(W("/usr/lib/yol"));
    EXPECT_EQ(CYolPath::DataDir().ToUtf8(), "/usr/lib/yol/") << "one folder until a data folder is named";
    CYolPath::SetDataDir(W("/home/u/.local/share/yol"));
    // The trailing slash given here is kept as one slash and not doubled.
    CYolPath::SetProgramDir(W("/opt/yol/"));
    EXPECT_EQ(CYolPath::DataDir().ToUtf8(), "/home/u/.local/share/yol/");
    EXPECT_EQ(CYolPath::GetHistDir().ToUtf8(), "/home/u/.local/share/yol/History/");
    // The list form of Path joins its pieces onto the data folder, not the program folder.
    EXPECT_EQ(CYolPath::Path({W("BuddyIcons/")}).ToUtf8(), "/home/u/.local/share/yol/BuddyIcons/");
    EXPECT_EQ(CYolPath::GetProtosDir().ToUtf8(), "/opt/yol/Protos/");
    EXPECT_EQ(CYolPath::GetLangsDir().ToUtf8(), "/opt/yol/Langs/");
    EXPECT_EQ(CYolPath::ShareDir().ToUtf8(), "/opt/yol/");
    // SetAppDir is the single folder again, data included.
    CYolPath::SetAppDir(W("/one"));
    // SetAppDir points the data folder back at the single folder too, so the data folder named
    // earlier no longer applies.
    EXPECT_EQ(CYolPath::DataDir().ToUtf8(), "/one/");
}

// PackDir looks in the data root first and matches the pack name ignoring case, so "Both" finds
// the data root's "both" ahead of the program's "Both". Only a directory counts: "NotAFolder" is a
// file in the data root, so the answer falls through to the program root. When neither root has a
// match, the program path is returned unchecked. That is why "Missing" and ".." are simply
// appended there with a slash.
TEST_F(AppDirTest, APackIsTheUsersBeforeTheProgramsOfTheSameName) {
    TempFolder program, data;
    program.Put("Skins/Shipped/_colors.ini", "x");
    program.Put("Skins/Both/_colors.ini", "program");
    program.Put("Langs/Yol_Russian.so", "x");
    data.Put("Skins/both/_colors.ini", "user");
    data.Put("Skins/Mine/_colors.ini", "x");
    data.Put("Skins/NotAFolder", "x");
    // The program root and the data root are set to different folders, so each case shows which
    // root it came from.
    CYolPath::SetProgramDir(W(program.Root().c_str()));
    CYolPath::SetDataDir(W(data.Root().c_str()));
    const struct {
        const char16_t* kind;
        const char* name;
        std::string expected;
    } cases[] = {
        {CYolPath::SkinsDir(), "Shipped", program.PathOf("Skins/Shipped/")},
        {CYolPath::SkinsDir(), "Both", data.PathOf("Skins/both/")},
        {CYolPath::SkinsDir(), "Mine", data.PathOf("Skins/Mine/")},
        {CYolPath::SkinsDir(), "NotAFolder", program.PathOf("Skins/NotAFolder/")},
        {CYolPath::SkinsDir(), "Missing", program.PathOf("Skins/Missing/")},
        {CYolPath::SkinsDir(), "..", program.PathOf("Skins/../")},
        {CYolPath::LangsDir(), "Any", program.PathOf("Langs/Any/")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CYolPath::PackDir(c.kind, W(c.name)).ToUtf8(), c.expected) << c.name;

    // PackRoots lists the kind's folder under each root, with the data root ahead of the program
    // root.
    const CYolArray<CYolString> roots = CYolPath::PackRoots(CYolPath::SmiliesDir());
    ASSERT_EQ(roots.Count(), 2);
    EXPECT_EQ(roots[0].ToUtf8(), data.PathOf("Smilies/"));
    EXPECT_EQ(roots[1].ToUtf8(), program.PathOf("Smilies/"));
    // SetAppDir makes the program and data folders the same, and the shared folder then appears
    // only once.
    CYolPath::SetAppDir(W(program.Root().c_str()));
    EXPECT_EQ(CYolPath::PackRoots(CYolPath::SmiliesDir()).Count(), 1) << "one folder is scanned once";
}

// Path joins pieces onto the program folder until it reaches a null piece. It returns the number
// of units written, not counting the terminator. The buffer size includes the terminator, so
// length + 1 fits exactly.
TEST_F(AppDirTest, PathWritesOnlyWhatFitsTheBuffer) {
    CYolPath::SetAppDir(W("/app/"));
    const std::u16string full = u"/app/Skins/Default/bg.png";
    const int length = static_cast<int>(full.size());

    std::vector<char16_t> out(64, u'#');
    EXPECT_EQ(CYolPath::Path(out.data(), length + 1, CYolPath::SkinsDir(), u"Default", CYolPath::Sep(), u"bg.png",
                             static_cast<const char16_t*>(nullptr)),
              length);
    EXPECT_EQ(std::u16string(out.data()), full);

    // One unit short of room for the terminator: nothing but an empty text.
    std::vector<char16_t> tight(64, u'#');
    // With room for the text but not its terminator, Path writes only a terminator at index 0,
    // leaves the rest of the buffer untouched and returns 0.
    EXPECT_EQ(CYolPath::Path(tight.data(), length, CYolPath::SkinsDir(), u"Default", CYolPath::Sep(), u"bg.png",
                             static_cast<const char16_t*>(nullptr)),
              0);
    EXPECT_EQ(tight[0], u'\0');
    EXPECT_EQ(tight[1], u'#');

    // A null buffer gives 0, whatever size it is said to have.
    EXPECT_EQ(CYolPath::Path(nullptr, 100, u"x", static_cast<const char16_t*>(nullptr)), 0);
    // The list form returns a CYolString equal to what the buffer form wrote.
    EXPECT_EQ(CYolPath::Path({CYolPath::SkinsDir(), W("Default"), CYolPath::Sep(), W("bg.png")}).ToU16(), full);
}

// ResolveCaseInsensitive walks the asked path one component at a time and matches each against the
// entries on disk ignoring case, accepting either separator. On success it writes the spelling
// found on disk with '/' separators and keeps a trailing slash for folders. If any component is
// missing it returns false and leaves the output as it was. A ".." component is kept as written
// and lookup goes on after it, as the last case shows.
TEST(CYolPathResolveTest, FindsEachComponentIgnoringCase) {
    TempFolder scratch;
    std::string pack = scratch.Put("Langs/Yol_Russian.so", "x");
    const struct {
        std::string asked;
        bool found;
        std::string expected;
    } cases[] = {
        {pack, true, pack},
        {scratch.Root() + "/langs/yol_russian.SO", true, pack},
        {scratch.Root() + "\\LANGS\\Yol_Russian.so", true, pack},
        {scratch.Root() + "/LANGS/", true, scratch.Root() + "/Langs/"},
        {scratch.Root() + "/Langs/Yol_German.so", false, ""},
        {scratch.Root() + "/Nope/Yol_Russian.so", false, ""},
        {scratch.Root() + "/LANGS/../langs/yol_russian.so", true, scratch.Root() + "/Langs/../Langs/Yol_Russian.so"},
    };
    for (const auto& c : cases) {
        // The output is preset so that a failed lookup can be seen to leave it unchanged.
        CYolString resolved = W("untouched");
        EXPECT_EQ(CYolPath::ResolveCaseInsensitive(W(c.asked.c_str()), resolved), c.found) << c.asked;
        EXPECT_EQ(resolved.ToUtf8(), c.found ? c.expected : "untouched") << c.asked;
    }
}

// When several entries match ignoring case, an exact match wins. Otherwise the first in byte order
// wins, and uppercase letters come before lowercase ones. Of the four files, "SKIN.png" sorts
// first ('K' before 'k' in the second place), so "skIN.PNG" resolves to it.
TEST(CYolPathResolveTest, PrefersTheExactNameAndOtherwiseTheFirstInByteOrder) {
    TempFolder scratch;
    for (const char* name : {"skin.png", "Skin.png", "SKIN.png", "sKiN.png"})
        scratch.Put(name, "x");
    CYolString resolved;
    ASSERT_TRUE(CYolPath::ResolveCaseInsensitive(W((scratch.Root() + "/Skin.png").c_str()), resolved));
    EXPECT_EQ(resolved.ToUtf8(), scratch.Root() + "/Skin.png");
    ASSERT_TRUE(CYolPath::ResolveCaseInsensitive(W((scratch.Root() + "/skIN.PNG").c_str()), resolved));
    EXPECT_EQ(resolved.ToUtf8(), scratch.Root() + "/SKIN.png");
}

// A relative path is resolved against the working folder, and the result stays relative. The
// working folder is restored right after the call, before any check, so the tests after this one
// run from the folder they started in.
TEST(CYolPathResolveTest, ResolvesRelativePathsFromTheWorkingFolder) {
    TempFolder scratch;
    scratch.Put("Alerts/Default/_alerts.ini", "x");
    std::string previous = fs::current_path().string();
    fs::current_path(scratch.Root());
    CYolString resolved;
    bool found = CYolPath::ResolveCaseInsensitive(W("alerts\\default\\_ALERTS.ini"), resolved);
    fs::current_path(previous);
    EXPECT_TRUE(found);
    EXPECT_EQ(resolved.ToUtf8(), "Alerts/Default/_alerts.ini");
}

// ToNative gives UTF-8 bytes and FromNative reads them back. Bytes that are not valid UTF-8 make
// FromNative return an empty string rather than replacement characters, so a native name that
// cannot round-trip is refused.
TEST(CYolPathTest, NativeFormIsUtf8AndRefusesWhatCannotRoundTrip) {
    EXPECT_EQ(CYolPath::ToNative(CYolString(u"/tmp/Привет")), "/tmp/\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82");
    EXPECT_EQ(CYolPath::FromNative("/tmp/\xD0\x9F").ToU16(), u"/tmp/П");
    EXPECT_TRUE(CYolPath::FromNative("/tmp/\xFF\xFE").IsEmpty());
}

} // namespace
