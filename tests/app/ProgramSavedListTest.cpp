// The saved contact list through the real program: an XMPP account whose
// roster the server delivered once is shown from the settings file, every
// contact offline, while its server is down; closing keeps the whole list in
// the file, and the next start shows the same rows again.

#include "CYolDatabaseImpl.h"
#include "MissingPeer.h"
#include "ProgramTestSupport.h"
#include "ProsodyFixture.h"
#include "YolGuids.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace ProgramTest;
using namespace XmppPeers;

constexpr const char* kSavedAlicePassword = "alice-pw";
constexpr const char* kSavedBobPassword = "bob-pw";
constexpr int kSavedRosterSize = 30;
constexpr int kSavedWaitMs = 60000;

class ProgramSavedList : public testing::Test {
protected:
    void SetUp() override {
        if (!RigAvailable())
            YOL_SKIP_MISSING_PEER("prosody, openssl or /usr/bin/python3 is missing");
        ProsodyRig::Options options{{{"alice", kSavedAlicePassword}, {"bob", kSavedBobPassword}},
                                    {{"alice", kSavedRosterSize}},
                                    {{"alice", "bob"}}};
        rig = std::make_unique<ProsodyRig>(options);
        ASSERT_TRUE(rig->Ready()) << rig->Failure();
        bob = std::make_unique<XmppPeer>(*rig, "bob", kSavedBobPassword);
        ASSERT_TRUE(bob->Ready()) << bob->Log();
        folder.WriteXmppAccount(rig->Jid("alice"), kSavedAlicePassword, rig->PlainPort());
    }

    std::string Ask(const std::string& line) { return folder.Ask(line, kSavedWaitMs + 10000).value_or("no answer"); }
    void Stop(Child& yol, const std::string& log) {
        EXPECT_EQ(Ask("close"), "OK");
        EXPECT_EQ(yol.Wait(kSavedWaitMs), std::optional<int>(0)) << ReadText(folder.PathOf(log));
    }
    // "CL data" as the settings file holds it.
    std::vector<unsigned char> SavedList() {
        Database::CYolDatabaseImpl file(nullptr, CYolString::FromUtf8(folder.PathOf("settings.yol")));
        unsigned long size = 0;
        if (!file.GetSize(ContactListGuid, CYolString(u"CL data"), size))
            return {};
        std::vector<unsigned char> bytes(size);
        if (size > 0)
            file.GetData(ContactListGuid, CYolString(u"CL data"), bytes.data(), size);
        return bytes;
    }

    std::unique_ptr<ProsodyRig> rig;
    std::unique_ptr<XmppPeer> bob;
    ProgramFolder folder;
};

TEST_F(ProgramSavedList, IsShownOfflineAndKeptWholeWhileTheServerIsDown) {
    // Once online: the server delivers the roster, which the program saves.
    auto yol = StartHeadless(folder, "online.log");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(Ask("wait-online " + rig->Jid("bob") + " " + std::to_string(kSavedWaitMs)), "OK")
        << ReadText(folder.PathOf("online.log"));
    const std::vector<std::string> online = SortedRows(Ask("rows"));
    ASSERT_EQ(std::count_if(online.begin(), online.end(), [](const std::string& r) { return r[0] != '-'; }),
              kSavedRosterSize + 1);
    Stop(*yol, "online.log");
    const std::vector<unsigned char> saved = SavedList();
    ASSERT_FALSE(saved.empty());

    ASSERT_TRUE(rig->StopServer());
    for (const char* log : {"down.log", "down-again.log"}) {
        SCOPED_TRACE(log);
        yol = StartHeadless(folder, log);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(Ask("wait-ready " + std::to_string(kSavedWaitMs)), "OK") << ReadText(folder.PathOf(log));
        EXPECT_EQ(SortedRows(Ask("rows")), AllOffline(online));
        Stop(*yol, log);
        EXPECT_EQ(SavedList(), saved);
    }
}

}  // namespace
