// The history controller: file names from the contact list and the
// protocols manager, the preferences that decide whether history is kept,
// loading for display, and the merged history of a meta contact.

#include "CHistoryController.h"
#include "CYolTimeZone.h"
#include "HistoryTestSupport.h"
#include "TestSupport.h"
#include "Unprivileged.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace HistoryTest;

class HistoryControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        context.AddTheContacts();
        // The contacts are put into the fake context before the controller is built over that
        // context and the History folder. Tests that need other contacts or preferences change
        // `context` afterwards.
        history = std::make_unique<CHistoryController>(context, W(folder));
    }

    // `folder` ends with a slash, so a bare file name is appended to it directly.
    Bytes ReadFile(const std::string& name) const { return ReadBytes(folder + name); }
    // The second and fourth arguments are fixed at 1 and 0. Direction 0 is the incoming side: the
    // byte-for-byte test below writes a direction byte of 00. The controller's result is returned
    // unchanged, and 0 means the append succeeded.
    int Append(unsigned int contact, unsigned int time, const std::string& text, unsigned char direction = 0) {
        return history->AppendHistoryMessage(contact, 1, direction, 0, time, W(text));
    }
    // Keeps the records' order, so comparing against a vector also checks the order of loading.
    static std::vector<std::string> Texts(const CYolArray<CHistoryController::CHistoryMessageRecord>& records) {
        std::vector<std::string> out;
        for (const auto& record : records)
            out.push_back(record.text.ToUtf8());
        return out;
    }

    // Members initialise in declaration order: `root` reads `temp` and `folder` reads `root`.
    // Moving `temp` below them would read a folder that is not yet made.
    TempFolder temp;
    const std::string root = temp.Root();
    const std::string folder = root + "/History/";
    FakeContext context;
    std::unique_ptr<CHistoryController> history;
};

// Every byte that could name another folder, end the name, or be taken for an escape is written as
// %XX of its UTF-8 bytes. `%` itself becomes %25, so an escape in a name never matches a raw `%3A`
// typed by a contact. A name of exactly "." or ".." is escaped in full, while "..." and ".hidden"
// pass through. An empty part becomes a lone `%`. Cyrillic and emoji stay as raw UTF-8, but a lone
// surrogate is escaped byte by byte.
TEST(HistoryFileName, EscapesWhatCouldLeaveTheFolderOrSpoilTheName) {
    struct Case {
        std::u16string protocol, login, contact;
        std::string expected;
    };
    const Case cases[] = {
        {u"P", u"bob", u"alice", "P_bob_alice.yhf"},
        {u"Jabber", u"me@example.org", u"bob@example.org", "Jabber_me@example.org_bob@example.org.yhf"},
        {u"P", u"bob", u"../../etc/passwd", "P_bob_..%2F..%2Fetc%2Fpasswd.yhf"},
        {u"P", u"bob", u"..\\x", "P_bob_..%5Cx.yhf"},
        {u"P", u"bob", u"..", "P_bob_%2E%2E.yhf"},
        {u"P", u"bob", u".", "P_bob_%2E.yhf"},
        {u"P", u"bob", u"...", "P_bob_....yhf"},
        {u"P", u"bob", u".hidden", "P_bob_.hidden.yhf"},
        {u"P", u"", u"", "P_%_%.yhf"},
        {u"P", u"bob", u"a:b%c", "P_bob_a%3Ab%25c.yhf"},
        {u"P", u"bob", u"tab\there\r\n", "P_bob_tab%09here%0D%0A.yhf"},
        {u"P", u"bob", std::u16string(u"nul\0x", 5), "P_bob_nul%00x.yhf"},
        {u"P", u"bob", u"del\x7F", "P_bob_del%7F.yhf"},
        {u"P", u"bob", u"a*?\"<>|b", "P_bob_a%2A%3F%22%3C%3E%7Cb.yhf"},
        {u"P", u"bob", u"Иван", "P_bob_Иван.yhf"},
        {u"P", u"bob", u"smile\U0001F600", "P_bob_smile\xF0\x9F\x98\x80.yhf"},
        {u"P", u"bob", u"lone\xD800", "P_bob_lone%ED%A0%80.yhf"},
        {u"P/Q", u"a\\b", u"c", "P%2FQ_a%5Cb_c.yhf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // The length is passed explicitly so that the NUL inside "nul\0x" is kept; `c_str()` alone
        // would stop the string there.
        EXPECT_EQ(CHistoryController::HistoryFileName(CYolString(c.protocol.c_str(), int(c.protocol.size())),
                                                      CYolString(c.login.c_str(), int(c.login.size())),
                                                      CYolString(c.contact.c_str(), int(c.contact.size())))
                      .ToUtf8(),
                  c.expected);
    }
}

// The cases imply a limit of 255 bytes. "P_bob_" takes 6 bytes and ".yhf" takes 4, so a 245-byte
// contact fills the name exactly and 246 bytes is one byte over.
TEST(HistoryFileName, LongNamesAreCutToTheLimitWithAHashOfTheFullName) {
    struct Case {
        const char* what;
        std::string contact;
    };
    // 200 copies of "Ж" make 400 UTF-8 bytes, two per character, so a cut can fall inside a
    // character.
    std::string cyrillic;
    for (int i = 0; i < 200; ++i)
        cyrillic += "Ж";
    // "escapes" grows 150 slashes to 450 bytes of %2F, so the cut can land inside an escape.
    const Case cases[] = {
        {"ASCII", std::string(300, 'a')},
        {"Cyrillic", cyrillic},
        {"escapes", std::string(150, '/')},
        {"just past the limit", std::string(255 - 4 - 6 + 1, 'b')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string name = CHistoryController::HistoryFileName(W("P"), W("bob"), W(c.contact)).ToUtf8();
        // Adding "x" changes only bytes beyond the cut. The two names can differ only if the hash
        // covers the full name.
        std::string other = CHistoryController::HistoryFileName(W("P"), W("bob"), W(c.contact + "x")).ToUtf8();
        EXPECT_LE(name.size(), CHistoryController::kMaxFileNameBytes);
        EXPECT_EQ(name.rfind(".yhf"), name.size() - 4);
        EXPECT_EQ(name.rfind("P_bob_", 0), 0u);
        EXPECT_NE(name.find("%~"), std::string::npos);
        EXPECT_NE(name, other);
        // Cut between characters and escapes only.
        EXPECT_EQ(W(name).ToUtf8(), name);
        // Each `%` must be followed by `~` or by two hex digits. A `%` left as the last byte gives
        // an empty `after`, whose `after[0]` is the string's terminating null, so the check fails.
        for (size_t at = name.find('%'); at != std::string::npos; at = name.find('%', at + 1)) {
            std::string after = name.substr(at + 1, 2);
            EXPECT_TRUE(after[0] == '~' || (after.size() == 2 && std::isxdigit(static_cast<unsigned char>(after[0])) &&
                                            std::isxdigit(static_cast<unsigned char>(after[1]))));
        }
    }
    // One byte shorter fits as it is.
    std::string fits(255 - 4 - 6, 'b');
    // 245 + 6 + 4 = 255 bytes: no hash is added and the contact part appears unchanged.
    EXPECT_EQ(CHistoryController::HistoryFileName(W("P"), W("bob"), W(fits)).ToUtf8(), "P_bob_" + fits + ".yhf");
}

// The nested folder exists by the time the path is asked for, even though only its grandparent
// `root` existed before. `kBob` sits under another protocol and login than `kAlice`, so its file
// name differs in every part.
TEST_F(HistoryControllerTest, PathIsTheFolderAndTheNameAndTheFolderIsMade) {
    std::string nested = root + "/a/b/History";
    CHistoryController deep(context, W(nested));
    EXPECT_EQ(deep.HistoryFilePath(kAlice).ToUtf8(), nested + "/P_bob_alice.yhf");
    EXPECT_TRUE(std::filesystem::is_directory(nested));
    EXPECT_EQ(history->HistoryFilePath(kBob).ToUtf8(), folder + "J_me@example.org_bob@example.org.yhf");
}

// The history folder does not exist yet, so the first append has to create it inside `root`.
TEST_F(HistoryControllerTest, AppendFailsWhenTheNewHistoryFolderCannotBeFlushed) {
    // Its parent may be written but not opened, so it cannot be flushed:
    // the folder, and every file in it, could vanish in a power cut.
    ASSERT_TRUE(HandOver(root, 0300));
    // The permissions are restored straight after the run. Without read permission the temp
    // folder's cleanup could not list `root`.
    int rc = RunUnprivileged([&] { return Append(kAlice, 1, "x"); });
    chmod(root.c_str(), 0700);
    EXPECT_EQ(rc, CHistoryFile::WriteFailed);
}

// Worked numbers: the header's total 00 00 00 23 is 35, the record's 6-byte head plus N = 29. The
// body's TLVs are 8 + 8 + 7 + 6 = 29 bytes. 1000000000 is 3B 9A CA 00. Each name's length counts
// its trailing NUL, so "alice" is stored with length 6.
TEST_F(HistoryControllerTest, FirstAppendCreatesTheFileByteForByte) {
    ASSERT_EQ(history->AppendHistoryMessage(kAlice, 1, 0, 0, 1000000000, W("Hi")), 0);
    EXPECT_EQ(ReadFile("P_bob_alice.yhf"),
              Hex("59 48 46 01  00 00 00 23  00  00 00 00 00  00 00 00 00  00  00 00 00 00  00 00 00 00"
                  "00 00 00 00  00 00 00 00  00 00 00 01  00 00 00 01  00 01"
                  "00 06 61 6C 69 63 65 00"                   // "SrvLogName" alice
                  "00 06 41 6C 69 63 65 00"                   // "CL Alias" Alice
                  "00 01 00 00 00 1D"                         // record 1, N = 29
                  "00 01 00 04 00 00 00 01"                   // message number 1
                  "00 02 00 04 3B 9A CA 00"                   // 1000000000
                  "00 03 00 03 00 00 01"                      // incoming, 0, 1
                  "00 04 00 02 48 69"));                      // "Hi"
}

// HistSaveHist = 0 wins over everything. A contact not in the list (`kStranger`) is kept only when
// HistSaveNotInList is set. Append returns 0 whether or not the message was kept.
TEST_F(HistoryControllerTest, PreferencesDecideWhetherHistoryIsKept) {
    struct Case {
        unsigned char saveHistory, saveNotInList;
        unsigned int contact;
        bool kept;
    };
    const Case cases[] = {
        {1, 0, kAlice, true},      {1, 0, kStranger, false}, {1, 1, kStranger, true},
        {0, 1, kAlice, false},     {0, 1, kStranger, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.saveHistory) << int(c.saveNotInList) << std::hex << c.contact);
        // The folder is cleared before each case so that `exists` sees only what this case wrote.
        std::filesystem::remove_all(folder);
        context.preferences[u"HistSaveHist"] = c.saveHistory;
        context.preferences[u"HistSaveNotInList"] = c.saveNotInList;
        EXPECT_EQ(Append(c.contact, 1, "x"), 0);
        EXPECT_EQ(std::filesystem::exists(history->HistoryFilePath(c.contact).ToUtf8()), c.kept);
    }
    // Not kept means no file touched at all, not even the folder.
    std::filesystem::remove_all(folder);
    context.preferences[u"HistSaveHist"] = 0;
    EXPECT_EQ(Append(kAlice, 1, "x"), 0);
    EXPECT_FALSE(std::filesystem::exists(folder));
}

// Times 1001 to 1025 grow with the message number. The ten newest are therefore m16 to m25.
TEST_F(HistoryControllerTest, LoadsTheNewestMessagesOldestFirst) {
    for (int i = 1; i <= 25; ++i)
        ASSERT_EQ(Append(kAlice, 1000 + unsigned(i), "m" + std::to_string(i)), 0);

    std::vector<std::string> all, newest;
    for (int i = 1; i <= 25; ++i)
        (i >= 16 ? newest : all).push_back("m" + std::to_string(i));
    // `all` holds m1 to m15 and then the newest, which gives m1 to m25 in writing order.
    all.insert(all.end(), newest.begin(), newest.end());

    struct Case {
        unsigned int maxCount;
        std::vector<std::string> expected;
    };
    // A count of 0 means every message. A count of 30, larger than the 25 held, and a count of
    // exactly 25 both give all of them too.
    for (const Case& c : {Case{10, newest}, Case{0, all}, Case{30, all}, Case{25, all}}) {
        SCOPED_TRACE(c.maxCount);
        CYolArray<CHistoryController::CHistoryMessageRecord> out;
        ASSERT_EQ(history->LoadContactHistory(kAlice, c.maxCount, out), 0);
        EXPECT_EQ(Texts(out), c.expected);
        CYolArray<CTLVCol> records;
        ASSERT_EQ(history->LoadHistoryRecords(kAlice, c.maxCount, records), 0);
        EXPECT_EQ(records.Count(), int(c.expected.size()));
    }
}

// Byte 3 is the version and byte 44 is the high byte of the login's length. The two damages load
// as 3 and 2 respectively, and in both cases nothing is loaded.
TEST_F(HistoryControllerTest, UnreadableFilesAreKeptAsideAndTheUserIsToldOnce) {
    struct Case {
        const char* what;
        size_t at;
        unsigned char value;
        int loaded;
        const char* logged;
    };
    const Case cases[] = {
        {"version 2", 3, 2, 3, "has a header that cannot be read (another version); it was moved to "},
        {"login length damaged", 44, 0xFF, 2, "has a header that cannot be read (damaged); it was moved to "},
    };
    const std::string path = history->HistoryFilePath(kAlice).ToUtf8();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Append(kAlice, 1, "x"), 0);
        {
            // Opening with in|out keeps the file's contents, where out alone would truncate them.
            // The block's end closes the stream, so the poked byte is on disk before `ReadBytes`.
            std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
            file.seekp(long(c.at));
            file.put(char(c.value));
        }
        const Bytes before = ReadBytes(path);
        CYolArray<CHistoryController::CHistoryMessageRecord> out;
        EXPECT_EQ(history->LoadContactHistory(kAlice, 0, out), c.loaded);
        EXPECT_EQ(out.Count(), 0);

        // Only the first append after the damage is captured, because that is the append that
        // moves the file aside.
        testing::internal::CaptureStderr();
        EXPECT_EQ(Append(kAlice, 2, "y"), 0);
        const std::string logged = testing::internal::GetCapturedStderr();
        EXPECT_EQ(Append(kAlice, 3, "z"), 0);
        EXPECT_NE(logged.find("Yol: the history file " + path + " " + c.logged + path + ".damaged"),
                  std::string::npos)
            << logged;
        // Exactly one path was told after two appends, so the user hears of a damaged file once.
        EXPECT_EQ(context.told, (std::vector<std::string>{path + ".damaged"}));
        // The aside copy is byte for byte what was on disk before the append, so nothing
        // unreadable was written over.
        EXPECT_EQ(ReadBytes(path + ".damaged"), before);
        ASSERT_EQ(history->LoadContactHistory(kAlice, 0, out), 0);
        // The new file starts afresh: only the two messages written after the damage are read.
        EXPECT_EQ(Texts(out), (std::vector<std::string>{"y", "z"}));
        // Removing both files and the told list lets the next case start from a clean folder.
        std::filesystem::remove(path);
        std::filesystem::remove(path + ".damaged");
        context.told.clear();
    }
}

TEST_F(HistoryControllerTest, MissingHistoryIsErrorOneAndLeavesOutAlone) {
    CYolArray<CHistoryController::CHistoryMessageRecord> out;
    out.Add({});
    // A missing file returns 1. `out` keeps the entry it already held instead of being cleared.
    EXPECT_EQ(history->LoadContactHistory(kAlice, 0, out), 1);
    EXPECT_EQ(out.Count(), 1);
}

// With direction 0 the sender is the contact and the icon is 27. With direction 1 the sender is
// "Me" and the icon is 28. Any other direction leaves direction 0, icon 0 and an empty sender.
TEST(HistoryMessageRecord, ConversionFollowsTheDirection) {
    struct Case {
        unsigned char direction;
        unsigned int expectedDirection, icon;
        const char* sender;
    };
    const Case cases[] = {
        {0, 0, 27, "Alice"},
        {1, 1, 28, "Me"},
        {7, 0, 0, ""}, // unknown: nothing about the direction is set
    };
    // The caption shows the reader's local time: 01:46:40 UTC is 07:16:40 in India.
    std::string savedZone = getenv("TZ") ? getenv("TZ") : "";
    // `hadZone` separates an unset TZ from one set to an empty string, so the process's zone is
    // restored exactly.
    bool hadZone = getenv("TZ") != nullptr;
    CYolTimeZone::Use("Asia/Kolkata");
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.direction));
        CHistoryFile::Message message;
        message.direction = c.direction;
        message.time = 1000000000;
        message.text = "Привет";
        std::vector<unsigned char> record = CHistoryFile::BuildRecord(5, message);
        CTLVCol tlvs;
        // The first 6 bytes are the record head, a 2-byte type and a 4-byte length, as the
        // byte-for-byte test shows. The TLVs start after them.
        tlvs.Unpack(record.data() + 6, int(record.size() - 6));

        auto converted = CHistoryController::ToMessageRecord(tlvs, W("Alice"), W("Me"));
        EXPECT_EQ(converted.direction, c.expectedDirection);
        EXPECT_EQ(converted.icon, c.icon);
        EXPECT_EQ(converted.sender.ToUtf8(), c.sender);
        EXPECT_EQ(converted.timeCaption.ToUtf8(), "(Sun Sep  9 07:16:40 2001)");
        EXPECT_EQ(converted.text.ToUtf8(), "Привет");
    }
    CYolTimeZone::Use(hadZone ? savedZone.c_str() : nullptr);
}

TEST_F(HistoryControllerTest, ContactHistoryNamesBothSides) {
    ASSERT_EQ(Append(kAlice, 10, "hello", 0), 0);
    ASSERT_EQ(Append(kAlice, 11, "hi there", 1), 0);
    CYolArray<CHistoryController::CHistoryMessageRecord> out;
    ASSERT_EQ(history->LoadContactHistory(kAlice, 0, out), 0);
    ASSERT_EQ(out.Count(), 2);
    EXPECT_EQ(out[0].sender.ToUtf8(), "Alice");
    EXPECT_EQ(out[0].icon, 27u);
    EXPECT_EQ(out[1].sender.ToUtf8(), "Me");
    EXPECT_EQ(out[1].icon, 28u);
}

// A contact or meta contact without a name is the sender of its messages
// by its login, or by its first sub-contact's name.
TEST_F(HistoryControllerTest, AContactWithoutANameSendsUnderItsLogin) {
    // Alice's alias is set to an empty string while the meta contact's is removed. Both cases
    // still fall back to the login "alice".
    context.items[kAlice].strings[u"CL Alias"] = CYolString();
    context.items[kMeta].strings.erase(u"CL Alias");
    ASSERT_EQ(Append(kAlice, 10, "hello", 0), 0);
    for (unsigned int id : {kAlice, kMeta}) {
        CYolArray<CHistoryController::CHistoryMessageRecord> out;
        ASSERT_EQ(id == kMeta ? history->LoadMetaContactHistory(id, 0, out) : history->LoadContactHistory(id, 0, out), 0);
        ASSERT_EQ(out.Count(), 1);
        EXPECT_EQ(out[0].sender.ToUtf8(), "alice") << std::hex << id;
    }
}

// Traced: b0 (time 99) comes first. At time 100, kAlice's a1 and a2 come before kBob's b1, and
// then b2 (101) and a3 (102) follow.
TEST_F(HistoryControllerTest, MetaHistoryMergesEveryMessageByTime) {
    // Several messages in one second, in both files: none is lost, and equal
    // times keep the sub-contacts' order, then the order of writing.
    ASSERT_EQ(Append(kAlice, 100, "a1"), 0);
    ASSERT_EQ(Append(kBob, 100, "b1"), 0);
    ASSERT_EQ(Append(kAlice, 100, "a2", 1), 0);
    ASSERT_EQ(Append(kBob, 99, "b0"), 0);
    ASSERT_EQ(Append(kBob, 101, "b2"), 0);
    ASSERT_EQ(Append(kAlice, 102, "a3"), 0);

    struct Case {
        unsigned int maxCount;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {0, {"b0", "a1", "a2", "b1", "b2", "a3"}},
        {3, {"b1", "b2", "a3"}},
        {10, {"b0", "a1", "a2", "b1", "b2", "a3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxCount);
        CYolArray<CHistoryController::CHistoryMessageRecord> out;
        out.Add({});
        out[0].text = W("already there");
        ASSERT_EQ(history->LoadMetaContactHistory(kMeta, c.maxCount, out), 0);
        std::vector<std::string> expected = c.expected;
        // The merged messages come ahead of the entry already in `out`.
        expected.push_back("already there");
        EXPECT_EQ(Texts(out), expected);
    }

    CYolArray<CHistoryController::CHistoryMessageRecord> out;
    ASSERT_EQ(history->LoadMetaContactHistory(kMeta, 0, out), 0);
    // `out[0]` is b0, received from kBob, yet its sender is the meta contact's name. `out[2]` is
    // a2, which was written outgoing.
    EXPECT_EQ(out[0].sender.ToUtf8(), "Meta Alice");
    EXPECT_EQ(out[2].sender.ToUtf8(), "Me");
}

TEST_F(HistoryControllerTest, MetaHistoryWithOneMessageEachInTheSameSecondKeepsBoth) {
    ASSERT_EQ(Append(kAlice, 500, "from alice"), 0);
    ASSERT_EQ(Append(kBob, 500, "from bob"), 0);
    CYolArray<CHistoryController::CHistoryMessageRecord> out;
    ASSERT_EQ(history->LoadMetaContactHistory(kMeta, 0, out), 0);
    EXPECT_EQ(Texts(out), (std::vector<std::string>{"from alice", "from bob"}));
}

TEST_F(HistoryControllerTest, MetaHistoryReadsEachFileOnce) {
    // A sub-contact without history adds nothing; one listed twice, or two
    // that name the same file, do not double the messages.
    context.AddContact(kStranger, kAccount, 1, "alice", "Alice again");
    context.subContacts[kMeta] = {kAlice, kAlice, kStranger, 0x80000099};
    ASSERT_EQ(Append(kAlice, 1, "once"), 0);
    CYolArray<CHistoryController::CHistoryMessageRecord> out;
    ASSERT_EQ(history->LoadMetaContactHistory(kMeta, 0, out), 0);
    EXPECT_EQ(Texts(out), (std::vector<std::string>{"once"}));
}

TEST_F(HistoryControllerTest, DeleteRemovesTheContactsFile) {
    ASSERT_EQ(Append(kAlice, 1, "x"), 0);
    ASSERT_EQ(Append(kBob, 1, "y"), 0);
    EXPECT_TRUE(history->DeleteHistoryFile(kAlice));
    // The second delete finds no file and returns false. Bob's file is left as it was.
    EXPECT_FALSE(history->DeleteHistoryFile(kAlice));
    CYolArray<CHistoryController::CHistoryMessageRecord> out;
    EXPECT_EQ(history->LoadContactHistory(kAlice, 0, out), 1);
    EXPECT_EQ(history->LoadContactHistory(kBob, 0, out), 0);
}

TEST_F(HistoryControllerTest, LongContactNamesStillMakeAFile) {
    // A 400-byte login pushes the file name past the limit. The cut, hashed name must still be one
    // that can be written and read back.
    context.AddContact(kStranger, kAccount, 1, std::string(400, 'z'), "Z");
    ASSERT_EQ(Append(kStranger, 1, "long"), 0);
    CYolArray<CHistoryController::CHistoryMessageRecord> out;
    ASSERT_EQ(history->LoadContactHistory(kStranger, 0, out), 0);
    EXPECT_EQ(Texts(out), (std::vector<std::string>{"long"}));
}

} // namespace
