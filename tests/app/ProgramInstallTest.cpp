// The program installed with `cmake --install` into a temporary prefix, as
// a packager or a user installs it: the layout a desktop expects (bin/,
// lib/yol/, share/yol/, the desktop entry, the icon in the theme's sizes),
// the installed program signing in from a fresh data folder while writing
// nothing into the prefix, and the user's account and history kept when
// the program's files are deleted and installed again. Without a data
// folder named, a settings.yol beside the program (the old layout) keeps
// its folder in use, and YOL_DATA_DIR names another.

#include "ProgramPeers.h"
#include "ProgramTestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace ProgramTest;
using namespace XmppPeers;

constexpr int kWaitMs = 60000;

// Every file and folder under `root`, relative to it.
std::set<std::string> Tree(const fs::path& root) {
    std::set<std::string> entries;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root))
        entries.insert(fs::relative(entry.path(), root).string());
    return entries;
}

// The build installed into a prefix; false, with cmake's output recorded as
// the failure, when it did not go.
bool InstallInto(const std::string& prefix, const std::string& log) {
    Child cmake(YOL_CMAKE_COMMAND, {"--install", YOL_BUILD_ROOT, "--prefix", prefix}, {}, log);
    if (cmake.Wait(120000) != std::optional<int>(0)) {
        ADD_FAILURE() << "cmake --install failed\n" << ReadText(log);
        return false;
    }
    return true;
}

// The program's socket key for a data folder.
std::string KeyOf(const std::string& folder) { return fs::canonical(folder).string() + "/"; }

TEST(InstalledProgram, KeepsUsingSettingsBesideTheProgramUnlessTheEnvironmentNamesAFolder) {
    ProgramFolder folder;
    TempFolder install;
    const std::string prefix = install.PathOf("prefix");
    ASSERT_TRUE(InstallInto(prefix, folder.PathOf("install.log")));
    const std::string bin = prefix + "/bin";
    // An account that goes nowhere keeps the start free of questions.
    {
        const CYolString previous = CYolPath::AppDir();
        CYolPath::SetProgramDir(CYolString::FromUtf8(YOL_PROGRAM_FOLDER));
        XmppAccountSeed{"alice@127.0.0.1", "pw", "127.0.0.1", 1}.WriteInto(bin);
        CYolPath::SetProgramDir(previous);
    }
    const std::string home = folder.PathOf("home");
    const std::map<std::string, std::string> env{
        {"XDG_RUNTIME_DIR", folder.Runtime()}, {"HOME", home}, {"XDG_DATA_HOME", ""}, {"YOL_DATA_DIR", ""}};
    {
        Child yol(bin + "/yol", {"--headless"}, env, folder.PathOf("old.log"));
        ASSERT_TRUE(folder.WaitForProgram(KeyOf(bin))) << ReadText(folder.PathOf("old.log"));
        EXPECT_EQ(Platform::SingleInstance::Ask(KeyOf(bin), "wait-ready 60000", 70000),
                  std::optional<std::string>("OK"));
        EXPECT_EQ(Platform::SingleInstance::Ask(KeyOf(bin), "close", 10000), std::optional<std::string>("OK"));
        EXPECT_EQ(yol.Wait(kWaitMs), std::optional<int>(0)) << ReadText(folder.PathOf("old.log"));
    }
    const std::string log = ReadText(folder.PathOf("old.log"));
    EXPECT_NE(log.find("a settings.yol lies beside the program, so its folder " + bin + "/ keeps"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(home + "/.local/share/yol/"), std::string::npos) << "where to move it: " << log;
    EXPECT_FALSE(fs::exists(home)) << "nothing is made in the usual data folder";

    // The environment's folder comes before the old layout's: a first
    // start there, which asks for the language and keeps the answer.
    std::map<std::string, std::string> named = env;
    named["YOL_DATA_DIR"] = folder.PathOf("named");
    {
        const std::string key = folder.PathOf("named/");
        auto ask = [&](const std::string& line) {
            return Platform::SingleInstance::Ask(key, line, kWaitMs + 10000).value_or("no answer");
        };
        Child yol(bin + "/yol", {"--headless"}, named, folder.PathOf("named.log"));
        ASSERT_TRUE(folder.WaitForProgram(key)) << ReadText(folder.PathOf("named.log"));
        ASSERT_EQ(ask("wait 30000 dialog Yol PDA"), "OK Yol PDA");
        ASSERT_EQ(ask("key enter"), "OK");
        EXPECT_EQ(ask("wait 30000 dialog Base account"), "OK Base account");
        EXPECT_EQ(ask("close"), "OK");
        EXPECT_EQ(yol.Wait(kWaitMs), std::optional<int>(0)) << ReadText(folder.PathOf("named.log"));
    }
    EXPECT_TRUE(fs::is_regular_file(folder.PathOf("named/settings.yol")));
    EXPECT_EQ(fs::status(folder.PathOf("named")).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(ReadText(folder.PathOf("named.log")).find("beside the program"), std::string::npos);
}

class InstalledProgramWithPeer : public WithAliceAndBob<testing::Test> {
protected:
    bool Install() { return InstallInto(prefix, folder.PathOf("install.log")); }

    // The installed program on the data folder, once it shows bob online.
    std::unique_ptr<Child> StartOnline(const std::string& log) {
        auto yol = std::make_unique<Child>(prefix + "/bin/yol", std::vector<std::string>{"--headless", "--data-dir", folder.Root()},
                                           std::map<std::string, std::string>{{"XDG_RUNTIME_DIR", folder.Runtime()},
                                                                              {"YOL_DATA_DIR", ""}},
                                           folder.PathOf(log));
        if (!folder.WaitForSocket()) {
            ADD_FAILURE() << ReadText(folder.PathOf(log));
            return yol;
        }
        const std::optional<std::string> online = folder.Ask("wait-online " + rig->Jid("bob") + " 60000", 70000);
        if (online != std::optional<std::string>("OK"))
            ADD_FAILURE() << online.value_or("no answer") << "\n" << ReadText(folder.PathOf(log));
        return yol;
    }
    std::string Ask(const std::string& line) { return folder.Ask(line, kWaitMs + 10000).value_or("no answer"); }
    std::string WaitFor(const std::string& line) { return Ask("wait " + std::to_string(kWaitMs) + " " + line); }
    void Stop(Child& yol, const std::string& log) {
        EXPECT_EQ(Ask("close"), "OK");
        EXPECT_EQ(yol.Wait(kWaitMs), std::optional<int>(0)) << ReadText(folder.PathOf(log));
    }

    // The data folder (with the socket's runtime folder inside) and, apart
    // from it, the prefix.
    ProgramFolder folder;
    TempFolder install;
    const std::string prefix = install.PathOf("prefix");
};

TEST_F(InstalledProgramWithPeer, SignsInFromAFreshDataFolderAndWritesNothingIntoThePrefix) {
    ASSERT_TRUE(Install());
    const fs::path root(prefix);
    for (const char* installed :
         {"bin/yol", "lib/yol/libYolCommon.so", "lib/yol/Protos/Jabber/Jabber.so", "lib/yol/Protos/Jabber/clients.ini",
          "lib/yol/Protos/Ruv/Ruv.so", "lib/yol/Protos/Zem/Zem.so", "lib/yol/Langs/Yol_Russian.so",
          "share/yol/Skins/Yol PDA skin/_colors.ini", "share/yol/Smilies/Yol PDA smilies/_define.ini",
          "share/yol/Alerts/Yol PDA alerts/_alerts.ini", "share/applications/yol.desktop",
          "share/icons/hicolor/16x16/apps/yol.png", "share/icons/hicolor/48x48/apps/yol.png",
          "share/icons/hicolor/256x256/apps/yol.png"})
        EXPECT_TRUE(fs::is_regular_file(root / installed)) << installed;
    const std::string entry = ReadText(prefix + "/share/applications/yol.desktop");
    for (const char* line : {"[Desktop Entry]\n", "\nType=Application\n", "\nName=Yol\n", "\nExec=yol\n",
                             "\nIcon=yol\n", "\nCategories=Network;InstantMessaging;\n"})
        EXPECT_NE(entry.find(line), std::string::npos) << line << " in\n" << entry;

    folder.WriteXmppAccount(rig->Jid("alice"), kAlicePassword, rig->PlainPort());
    const std::set<std::string> before = Tree(root);
    auto yol = StartOnline("yol.log");
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(Ask("state"), "OK running");
    // The shipped skin, read from share/yol, draws the list.
    const std::string shot = folder.PathOf("installed.png");
    EXPECT_EQ(Ask("screenshot " + shot), "OK");
    EXPECT_GT(fs::file_size(shot), 1000u);
    Stop(*yol, "yol.log");
    EXPECT_EQ(Tree(root), before) << "the program wrote into its own files";
    EXPECT_TRUE(fs::is_regular_file(folder.PathOf("settings.yol")));
}

TEST_F(InstalledProgramWithPeer, KeepsTheAccountAndHistoryWhenItsFilesAreDeletedAndInstalledAgain) {
    ASSERT_TRUE(Install());
    folder.WriteXmppAccount(rig->Jid("alice"), kAlicePassword, rig->PlainPort());
    const std::string aliceJid = rig->Jid("alice");
    auto yol = StartOnline("yol.log");
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(bob->Do({"message", aliceJid, "before the reinstall", "", "active"}));
    const std::string opened = WaitFor("open-unread");
    ASSERT_EQ(opened.rfind("OK ", 0), 0u) << opened << ReadText(folder.PathOf("yol.log"));
    const std::string tab = opened.substr(3);
    EXPECT_EQ(Ask("send " + tab + " an answer kept"), "OK");
    auto reply = bob->WaitFor([&](const PeerLine& l) { return l[0] == "MESSAGE" && l.size() > 4; }, kWaitMs);
    ASSERT_TRUE(reply.has_value()) << bob->Log();
    EXPECT_EQ(WaitFor("wait-tab-text " + tab + " an answer kept"), "OK") << Ask("tab-text " + tab);
    Stop(*yol, "yol.log");
    ASSERT_FALSE(HasFailure());

    // Everything the program is made of goes; the data folder stays.
    fs::remove_all(prefix);
    ASSERT_TRUE(Install());
    yol = StartOnline("yol2.log");
    ASSERT_FALSE(HasFailure()) << "the account is gone";
    ASSERT_TRUE(bob->Do({"message", aliceJid, "after the reinstall", "", "active"}));
    const std::string reopened = WaitFor("open-unread");
    ASSERT_EQ(reopened.rfind("OK ", 0), 0u) << reopened << ReadText(folder.PathOf("yol2.log"));
    const std::string text = Ask("tab-text " + reopened.substr(3));
    const size_t before = text.find("before the reinstall");
    const size_t answer = text.find("an answer kept");
    const size_t after = text.find("after the reinstall");
    EXPECT_NE(before, std::string::npos) << text;
    EXPECT_NE(answer, std::string::npos) << text;
    EXPECT_TRUE(before < answer && answer < after) << text;
    Stop(*yol, "yol2.log");
}

}  // namespace
