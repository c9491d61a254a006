/*
 * Checks how CYolDataDir picks the data folder, creates it and finds the download folder. Choose
 * works on plain Inputs and Prepare on real folders under a scratch folder, so no test depends on
 * the machine's own environment. DownloadDir takes the user-dirs text and the home folder as
 * arguments.
 */
#include "CYolDataDir.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using Source = CYolDataDir::Source;

// Each case gives Inputs in the order option, environment, program folder, whether settings.yol is
// there, XDG_DATA_HOME and home. Only the first source that applies counts.
TEST(CYolDataDirTest, ChoosesTheFirstFolderThatApplies) {
    const struct {
        const char* what;
        CYolDataDir::Inputs inputs;
        std::string folder;
        Source source;
    } cases[] = {
        {"the option beats everything", {"/opt/data", "/env/data", "/prog/", true, "/xdg", "/home/u"},
         "/opt/data/", Source::Option},
        {"then the environment", {"", "/env/data/", "/prog/", true, "/xdg", "/home/u"}, "/env/data/",
         Source::Environment},
        {"then settings.yol beside the program", {"", "", "/prog", true, "/xdg", "/home/u"}, "/prog/",
         Source::ProgramFolder},
        {"a program folder without settings is not data", {"", "", "/prog/", false, "/xdg/", "/home/u"},
         "/xdg/yol/", Source::XdgDataHome},
        {"a relative XDG_DATA_HOME is ignored", {"", "", "/prog/", false, "share", "/home/u"},
         "/home/u/.local/share/yol/", Source::Home},
        {"no XDG_DATA_HOME", {"", "", "/prog/", false, "", "/home/u/"}, "/home/u/.local/share/yol/",
         Source::Home},
        {"nothing at all", {"", "", "", false, "", ""}, "", Source::None},
    };
    for (const auto& c : cases) {
        // A chosen folder always ends in one slash: "/prog" becomes "/prog/", "/xdg/" gains
        // "yol/", and "/home/u" gains ".local/share/yol/".
        const CYolDataDir::Choice choice = CYolDataDir::Choose(c.inputs);
        EXPECT_EQ(choice.folder, c.folder) << c.what;
        EXPECT_EQ(choice.source, c.source) << c.what;
    }
}

TEST(CYolDataDirTest, MakesAMissingFolderOwnerOnlyAndLeavesAnExistingOneAlone) {
    TempFolder scratch;
    // With umask 0022 a plain mkdir would leave group and others read and exec, so an owner-only
    // result shows that Prepare sets the mode itself.
    const mode_t mask = umask(0022);
    std::string error;
    const std::string fresh = scratch.PathOf("a/b/yol");
    ASSERT_TRUE(CYolDataDir::Prepare(fresh, error)) << error;
    // Masking with perms::all drops the setuid, setgid and sticky bits from the comparison.
    EXPECT_EQ(fs::status(fresh).permissions() & fs::perms::all, fs::perms::owner_all);

    const std::string existing = scratch.PathOf("shared");
    fs::create_directory(existing);
    fs::permissions(existing, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    // The trailing slash is accepted, and the folder's existing 0750 mode must come back
    // unchanged.
    ASSERT_TRUE(CYolDataDir::Prepare(existing + "/", error)) << error;
    EXPECT_EQ(fs::status(existing).permissions() & fs::perms::all,
              fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    umask(mask);

    // A file where the folder should be, or nothing named at all, is said.
    const std::string file = scratch.Put("taken", "x");
    EXPECT_FALSE(CYolDataDir::Prepare(file, error));
    // The error text names the path that failed.
    EXPECT_NE(error.find("taken"), std::string::npos) << error;
    EXPECT_FALSE(CYolDataDir::Prepare("", error));
}

TEST(CYolDataDirTest, DownloadFolderComesFromUserDirsElseDownloads) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"XDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\n", "/home/u/Téléchargements"},
        {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOWNLOAD_DIR=\"/srv/in/\"\n", "/srv/in"},
        {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", "/home/u/Downloads"},
        {"", "/home/u/Downloads"},
        // The home folder itself means the entry is switched off.
        {"XDG_DOWNLOAD_DIR=\"$HOME/\"\n", "/home/u/Downloads"},
        {"XDG_DOWNLOAD_DIR=\"relative/dl\"\n", "/home/u/Downloads"},
        {"XDG_DOWNLOAD_DIR=\"$HOMEWORK\"\n", "/home/u/Downloads"},
        {"#XDG_DOWNLOAD_DIR=\"/commented\"\n", "/home/u/Downloads"},
    };
    // "$HOME" expands to "/home/u" and a trailing slash is dropped. Any entry that is not absolute
    // or is the home folder itself falls back to Downloads.
    for (const auto& c : cases)
        EXPECT_EQ(CYolDataDir::DownloadDir(c.text, "/home/u"), c.expected) << c.text;
}

}  // namespace
