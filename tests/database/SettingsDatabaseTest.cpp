/*
 * Tests CYolDatabaseImpl, a settings store keyed by section GUID and record name, against a real
 * settings.yol in a temporary folder. The tests cover the typed setters and getters, the exact
 * bytes a save writes, and which records survive a cut or malformed file, with the counts
 * LoadResult reports. They also cover saves that meet a full disk, an unwritable folder, a file
 * another process holds, or a file that cannot be read. The SettingsDatabase fixture writes and
 * reads the file directly and counts the SaveFailed broadcasts that a RecordingServicesManager
 * records. A test prepares the file before it builds the database, because the load has already
 * happened by the time the constructor returns; several tests also depend on destruction saving
 * what was set.
 */
#include "CYolDatabaseImpl.h"
#include "FileSizeLimit.h"
#include "RecordingServicesManager.h"
#include "TestSupport.h"
#include "WatchedClock.h"
#include "YolGuids.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <functional>
#include <future>
#include <memory>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using Database::CYolDatabaseImpl;
using Database::LoadResult;

namespace {

// Gives the bytes of a C string without its terminating zero, so a GUID's text can be spliced into
// a file image byte for byte.
Bytes Ascii(const char* text) { return Bytes(text, text + std::strlen(text)); }

class SettingsDatabase : public TempFolderTest {
protected:
    // The file path, converted to the string type the database constructor takes.
    CYolString Path() const { return W(file); }

    // Writes first and then sets the permissions. Tests can then check the mode a save leaves, or
    // that an untouched file keeps both its inode and its mode.
    void WriteFile(const Bytes& bytes, mode_t mode = 0644) const {
        Put("settings.yol", bytes);
        chmod(file.c_str(), mode);
    }
    Bytes ReadFile() const { return ReadBytes(file); }
    // The failed saves the database told of.
    size_t Told() {
        // Counts over every broadcast carried so far, so the total grows across a test. Only
        // SaveFailed events on DatabaseGuid are counted.
        const std::vector<RecordedEvent> broadcasts = services.CarriedBroadcasts();
        return static_cast<size_t>(std::count_if(broadcasts.begin(), broadcasts.end(), [](const RecordedEvent& e) {
            return e.channel == DatabaseGuid && e.event == Database::DatabaseEvent::SaveFailed;
        }));
    }

    // One path for the fixture's life; every database a test builds points at this same file.
    const std::string file = PathOf("settings.yol");
    // Records each registration, unregistration and broadcast. It is a member, so it outlives the
    // local databases that register with it on construction and unregister on destruction.
    RecordingServicesManager services;
};

// Three sections, given in text order; in memory order of the GUIDs (the
// order of the services manager's map) ContactListGuid would come first.
const char kProtocols[] = "{3BAE2E79-C55B-41B8-851D-0CB7DFF053B6}";
const char kPreferences[] = "{5CA0CBC1-999A-4EA2-8B44-F8F67D7F8EBE}";
const char kContactList[] = "{D42F2173-F868-469C-9F2F-B283F799F1CE}";

const Bytes kSection1 = Concat({Hex("26"), Ascii(kProtocols), Hex("08000000  01 7A 02000000 0201")});
const Bytes kSection2 = Concat({Hex("26"), Ascii(kPreferences), Hex("10000000  04 4C616E67 07000000 456E676C697368")});
const Bytes kSection3 = Concat({Hex("26"), Ascii(kContactList),
                                Hex("19000000  01 42 04000000 05000000  01 61 02000000 6869  01 62 01000000 01")});
// The whole file is the three section images back to back with nothing in front of them, in text
// order: protocols, preferences, contact list.
const Bytes kGoodFile = Concat({kSection1, kSection2, kSection3});

// Sets the five records that kGoodFile holds, though not in the file's order, and in ContactList
// it uses the names B, a and b. A save that matches kGoodFile byte for byte therefore shows that
// the writer sorts sections and records instead of keeping the order they were set in.
void FillAsGoodFile(Database::CYolDatabase& db) {
    db.SetByte(ContactListGuid, W("b"), 1);
    db.SetString(ContactListGuid, W("a"), W("hi"));
    db.SetDword(ContactListGuid, W("B"), 5);
    db.SetString(PreferencesGuid, W("Lang"), W("English"));
    db.SetWord(ProtocolsManagerGuid, W("z"), 0x0102);
}

// The scope ends the database before the file is read back, so the comparison also covers anything
// the destructor writes after Save.
TEST_F(SettingsDatabase, WritesSectionsAndRecordsInAscendingNameOrder) {
    {
        CYolDatabaseImpl db(&services, Path());
        FillAsGoodFile(db);
        EXPECT_TRUE(db.Save());
    }
    EXPECT_EQ(ReadFile(), kGoodFile);
}

// A round trip: typed values read back from the loaded file, and serializing again gives the
// original bytes, so the load neither drops nor adds anything.
TEST_F(SettingsDatabase, LoadsWhatItSaved) {
    WriteFile(kGoodFile);
    CYolDatabaseImpl db(&services, Path());
    LoadResult result = db.GetLoadResult();
    EXPECT_TRUE(result.fileFound);
    EXPECT_TRUE(result.IsClean());
    // Three sections and five records: one in protocols, one in preferences and three in the
    // contact list, as FillAsGoodFile sets them.
    EXPECT_EQ(result.sections, 3u);
    EXPECT_EQ(result.records, 5u);

    unsigned short word = 0;
    CYolString text;
    unsigned long dword = 0;
    EXPECT_TRUE(db.GetWord(ProtocolsManagerGuid, W("z"), word));
    EXPECT_EQ(word, 0x0102);
    EXPECT_TRUE(db.GetString(PreferencesGuid, W("Lang"), text));
    EXPECT_EQ(text, W("English"));
    EXPECT_TRUE(db.GetDword(ContactListGuid, W("B"), dword));
    EXPECT_EQ(dword, 5u);

    Bytes again;
    // SaveToBytes serializes into memory and leaves the file alone.
    ASSERT_TRUE(db.SaveToBytes(again));
    EXPECT_EQ(again, kGoodFile);
}

TEST_F(SettingsDatabase, RegistersOnCreationAndUnregistersOnDestruction) {
    void* self;
    {
        CYolDatabaseImpl db(&services, Path());
        // The address is taken through the CYolDatabase interface, because that is the pointer the
        // registration is expected to carry.
        self = static_cast<Database::CYolDatabase*>(&db);
        ASSERT_EQ(services.registered.size(), 1u);
        EXPECT_EQ(services.registered[0].id, DatabaseGuid);
        EXPECT_EQ(services.registered[0].service, self);
        EXPECT_TRUE(services.unregistered.empty());
    }
    ASSERT_EQ(services.unregistered.size(), 1u);
    // Unregistration must pass the key that registration returned, not the GUID.
    EXPECT_EQ(services.unregistered[0], services.registered[0].key);
}

TEST_F(SettingsDatabase, TypedValuesReadBackAsDocumented) {
    CYolDatabaseImpl db(&services, Path());
    const YOL_GUID& s = PreferencesGuid;

    // Stored with SetDword, so the value is four bytes long.
    db.SetDword(s, W("five"), 5);
    unsigned long dword = 0;
    unsigned char byte = 0;
    unsigned long size = 0;
    EXPECT_TRUE(db.GetDword(s, W("five"), dword));
    // Reading the four-byte value as a byte still succeeds and gives 5, so the narrower getters do
    // not demand an exact size match.
    EXPECT_TRUE(db.GetByte(s, W("five"), byte));
    EXPECT_TRUE(db.GetSize(s, W("five"), size));
    EXPECT_EQ(dword, 5u);
    EXPECT_EQ(byte, 5);
    EXPECT_EQ(size, 4u);

    db.SetData(s, W("three"), "\x01\x02\x03", 3);
    dword = 77;
    // A three-byte value is not a dword, yet the getter returns true and writes 0 over the 77
    // instead of leaving it.
    EXPECT_TRUE(db.GetDword(s, W("three"), dword));
    EXPECT_EQ(dword, 0u);

    // An empty string stores zero bytes. Reading it back empties the output string instead of
    // leaving "was here" in it.
    db.SetString(s, W("empty"), CYolString());
    CYolString text = W("was here");
    EXPECT_TRUE(db.GetSize(s, W("empty"), size));
    EXPECT_EQ(size, 0u);
    EXPECT_TRUE(db.GetString(s, W("empty"), text));
    EXPECT_TRUE(text.IsEmpty());

    // A setter of another size replaces the value.
    db.SetByte(s, W("five"), 9);
    // The size becomes 1, so SetByte replaced the four-byte value instead of writing into it.
    EXPECT_TRUE(db.GetSize(s, W("five"), size));
    EXPECT_EQ(size, 1u);
}

TEST_F(SettingsDatabase, GetDataCopiesOnlyIntoABufferThatFits) {
    CYolDatabaseImpl db(&services, Path());
    db.SetData(ContactListGuid, W("blob"), "\xAA\xBB\xCC\xDD", 4);

    // Each case passes a zeroed five-byte buffer that claims c.size bytes of room. A room of 0 or
    // 3 fails and leaves the buffer alone, while 4 or 5 copies the four stored bytes. In every
    // case size comes back as 4, so a caller can pass 0 to learn the length.
    struct Case {
        unsigned long size;
        bool result;
        Bytes buffer;
    } cases[] = {
        {0, false, Hex("0000000000")},  // asks for the length
        {3, false, Hex("0000000000")},
        {4, true, Hex("AABBCCDD00")},
        {5, true, Hex("AABBCCDD00")},
    };
    for (const Case& c : cases) {
        // A fresh buffer each round, one byte longer than the value, so a copy past four bytes
        // would show in the last byte.
        Bytes buffer(5, 0);
        unsigned long size = c.size;
        EXPECT_EQ(db.GetData(ContactListGuid, W("blob"), buffer.data(), size), c.result) << c.size;
        EXPECT_EQ(size, 4u) << c.size;
        EXPECT_EQ(buffer, c.buffer) << c.size;
    }
}

TEST_F(SettingsDatabase, MissingSectionOrKeyLeavesEveryOutputUntouched) {
    CYolDatabaseImpl db(&services, Path());
    db.SetByte(ContactListGuid, W("there"), 1);
    struct Where {
        YOL_GUID section;
        const char* key;
    } misses[] = {{ContactListGuid, "absent"}, {ContactListGuid, "There"}, {SocketsManagerGuid, "there"}};
    for (const Where& w : misses) {
        unsigned long size = 123, dword = 456;
        unsigned short word = 789;
        unsigned char byte = 12, buffer[2] = {7, 7};
        CYolString text = W("untouched");
        // Each getter returns false and leaves its output as it was set, including GetData, whose
        // size stays 123 and whose buffer stays 7.
        EXPECT_FALSE(db.GetSize(w.section, W(w.key), size));
        EXPECT_FALSE(db.GetData(w.section, W(w.key), buffer, size));
        EXPECT_FALSE(db.GetString(w.section, W(w.key), text));
        EXPECT_FALSE(db.GetDword(w.section, W(w.key), dword));
        EXPECT_FALSE(db.GetWord(w.section, W(w.key), word));
        EXPECT_FALSE(db.GetByte(w.section, W(w.key), byte));
        EXPECT_EQ(size, 123u);
        EXPECT_EQ(dword, 456u);
        EXPECT_EQ(word, 789);
        EXPECT_EQ(byte, 12);
        EXPECT_EQ(buffer[0], 7);
        EXPECT_EQ(text, W("untouched"));
    }
}

// A record name is limited to 255 characters. 255 is accepted, and 256 is refused by every setter
// and by GetSize.
TEST_F(SettingsDatabase, RefusesKeysLongerThanTheLengthByte) {
    CYolDatabaseImpl db(&services, Path());
    std::string longest(255, 'k');
    std::string tooLong(256, 'k');
    EXPECT_TRUE(db.SetByte(ContactListGuid, W(longest.c_str()), 1));
    EXPECT_FALSE(db.SetByte(SocketsManagerGuid, W(tooLong.c_str()), 1));
    EXPECT_FALSE(db.SetString(SocketsManagerGuid, W(tooLong.c_str()), W("v")));
    EXPECT_FALSE(db.SetData(SocketsManagerGuid, W(tooLong.c_str()), "v", 1));
    unsigned long size = 0;
    EXPECT_FALSE(db.GetSize(SocketsManagerGuid, W(tooLong.c_str()), size));

    // Nothing of the refused key reached the file, not even its section.
    Bytes bytes;
    ASSERT_TRUE(db.SaveToBytes(bytes));
    // One section holding one byte record: a 1-byte name length, the 38-character GUID text and a
    // 4-byte section length, then the record's 1-byte name length, its 255-character name, a
    // 4-byte value size and the 1-byte value. Any trace of the SocketsManager section would make
    // the total larger.
    EXPECT_EQ(bytes.size(), 1u + 38 + 4 + (1 + 255 + 4 + 1));
}

TEST_F(SettingsDatabase, CutFileKeepsEveryWholeSectionBeforeTheCut) {
    // The offsets in kGoodFile where each section ends.
    const size_t ends[] = {kSection1.size(), kSection1.size() + kSection2.size(), kGoodFile.size()};
    // Tries every prefix length, from the empty file up to and including the whole file.
    for (size_t cut = 0; cut <= kGoodFile.size(); ++cut) {
        WriteFile(Bytes(kGoodFile.begin(), kGoodFile.begin() + cut));
        CYolDatabaseImpl db(&services, Path());
        unsigned int whole = 0;
        // Counts the sections that lie wholly inside the prefix. For example, a cut one byte past
        // the first section's end gives whole = 1.
        while (whole < 3 && ends[whole] <= cut)
            ++whole;
        LoadResult result = db.GetLoadResult();
        EXPECT_EQ(result.sections, whole) << cut;
        // The partial tail after the last whole section is counted as skipped; for that same cut,
        // 1 byte.
        EXPECT_EQ(result.bytesSkipped, cut - (whole == 0 ? 0 : ends[whole - 1])) << cut;

        unsigned long size = 0;
        // Each probe record is present exactly when its section is whole, so a partial section
        // keeps none of its records.
        EXPECT_EQ(db.GetSize(ProtocolsManagerGuid, W("z"), size), whole >= 1) << cut;
        EXPECT_EQ(db.GetSize(PreferencesGuid, W("Lang"), size), whole >= 2) << cut;
        EXPECT_EQ(db.GetSize(ContactListGuid, W("b"), size), whole >= 3) << cut;
    }
}

TEST_F(SettingsDatabase, MalformedFilesLoadWhatIsSoundAndReportTheRest) {
    // Each case gives the LoadResult counts it expects and which of the three probe records (z,
    // Lang, b) survive it.
    struct Case {
        const char* what;
        Bytes file;
        unsigned int sections, records, emptied, duplicates, unstorable;
        uint64_t skipped;
        bool hasZ, hasLang, hasB;
    } cases[] = {
        {"a good record and three stray bytes empty their section only",
         Concat({kSection1, Hex("26"), Ascii(kPreferences), Hex("0E000000 04 4C616E67 02000000 6869 AABBCC"),
                 kSection3}),
         3, 4, 1, 0, 0, 0, true, false, true},
        {"a record running past its section empties that section",
         Concat({kSection1, Hex("26"), Ascii(kPreferences), Hex("09000000 04 4C616E67 09000000"), kSection3}),
         3, 4, 1, 0, 0, 0, true, false, true},
        {"the first of two records of one name is kept",
         Concat({Hex("26"), Ascii(kProtocols), Hex("10000000 01 7A 02000000 0201 01 7A 02000000 FFFF"), kSection2}),
         2, 2, 0, 1, 0, 0, true, true, false},
        {"a 4 GB section length ends the load without allocating it",
         Concat({kSection1, Hex("26"), Ascii(kPreferences), Hex("FFFFFFFF 0000")}),
         1, 1, 0, 0, 0, 45, true, false, false},
        {"a name length past the end of the file",
         Concat({kSection1, kSection2, Hex("FF 414243")}),
         2, 2, 0, 0, 0, 4, true, true, false},
        {"a name that would not fit the length byte once decoded is dropped",
         Concat({Hex("02 FFFF 00000000"), Hex("FF"), Bytes(255, 0xFF), Hex("00000000"), kSection1}),
         3, 1, 0, 0, 1, 0, true, false, false},
        {"a repeated section adds only new names",
         Concat({kSection1, Hex("26"), Ascii(kProtocols), Hex("10000000 01 7A 02000000 FFFF 01 79 02000000 0304")}),
         2, 2, 0, 1, 0, 0, true, false, false},
    };
    // One database with no services manager loads every case in turn. A later case can expect a
    // record to be missing that the case before it loaded (Lang, then b), so LoadFromBytes
    // replaces the earlier contents instead of merging. In the 4 GB case the 45 skipped bytes are
    // the stray header (1 + 38 + 4) plus the 2 bytes after it.
    CYolDatabaseImpl db(nullptr, Path());
    for (const Case& c : cases) {
        LoadResult result = db.LoadFromBytes(c.file.data(), c.file.size());
        EXPECT_EQ(result.sections, c.sections) << c.what;
        EXPECT_EQ(result.records, c.records) << c.what;
        EXPECT_EQ(result.emptiedSections, c.emptied) << c.what;
        EXPECT_EQ(result.duplicateRecords, c.duplicates) << c.what;
        EXPECT_EQ(result.unstorableNames, c.unstorable) << c.what;
        EXPECT_EQ(result.bytesSkipped, c.skipped) << c.what;
        unsigned short word = 0;
        unsigned long size = 0;
        EXPECT_EQ(db.GetWord(ProtocolsManagerGuid, W("z"), word), c.hasZ) << c.what;
        // The value is checked only when z was kept. In the duplicate and repeated-section cases,
        // 0x0102 shows that the first record of a name won.
        if (c.hasZ) {
            EXPECT_EQ(word, 0x0102) << c.what;
        }
        EXPECT_EQ(db.GetSize(PreferencesGuid, W("Lang"), size), c.hasLang) << c.what;
        EXPECT_EQ(db.GetSize(ContactListGuid, W("b"), size), c.hasB) << c.what;

        // Whatever was kept saves as a file that loads clean.
        Bytes saved, again;
        ASSERT_TRUE(db.SaveToBytes(saved)) << c.what;
        // Whatever the lenient loader kept must reload with IsClean true and save again to
        // identical bytes.
        EXPECT_TRUE(db.LoadFromBytes(saved.data(), saved.size()).IsClean()) << c.what;
        ASSERT_TRUE(db.SaveToBytes(again));
        EXPECT_EQ(again, saved) << c.what;
    }
}

// Starts from a 0644 file. After a save that stores a password-like string, the file must be mode
// 0600 and the folder's only entry, so no temporary copy stays behind.
TEST_F(SettingsDatabase, SavedFileIsReadableByItsOwnerOnly) {
    WriteFile(Hex("00 00000000"), 0644);
    CYolDatabaseImpl db(&services, Path());
    db.SetString(ContactListGuid, W("SrvLogPass"), W("secret"));
    ASSERT_TRUE(db.Save());
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(Entries(), std::vector<std::string>{"settings.yol"});
}

TEST_F(SettingsDatabase, NothingSetLeavesTheFileUntouched) {
    // A cut file too: rewriting it would silently drop its tail.
    for (const Bytes& content : {kGoodFile, Bytes(kGoodFile.begin(), kGoodFile.end() - 3)}) {
        WriteFile(content, 0644);
        struct stat before {};
        stat(file.c_str(), &before);
        { CYolDatabaseImpl db(&services, Path()); }
        // An unchanged inode and mode show the file was neither replaced by a renamed copy nor
        // given new permissions.
        struct stat after {};
        stat(file.c_str(), &after);
        EXPECT_EQ(ReadFile(), content);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
    }

    // With no file and nothing set, an explicit Save reports success, yet it creates no file.
    std::filesystem::remove(file);
    {
        CYolDatabaseImpl db(&services, Path());
        EXPECT_TRUE(db.Save());
    }
    EXPECT_FALSE(std::filesystem::exists(file));
}

// The first database changes one record and is destroyed without calling Save. The reload sees the
// new value and still five records, so the destructor wrote the whole set and not only the change.
TEST_F(SettingsDatabase, DestructionSavesWhatWasSet) {
    WriteFile(kGoodFile);
    {
        CYolDatabaseImpl db(&services, Path());
        db.SetByte(ContactListGuid, W("b"), 2);
    }
    CYolDatabaseImpl db(&services, Path());
    unsigned char byte = 0;
    EXPECT_TRUE(db.GetByte(ContactListGuid, W("b"), byte));
    EXPECT_EQ(byte, 2);
    EXPECT_EQ(db.GetLoadResult().records, 5u);
}

TEST_F(SettingsDatabase, FullDiskFailsTheSaveAndKeepsTheOldFile) {
    WriteFile(kGoodFile);
    CYolDatabaseImpl db(&services, Path());
    // 64 KiB of data, far past the 4096-byte file-size limit set below.
    Bytes big(64 * 1024, 0x5A);
    db.SetData(ContactListGuid, W("CL data"), big.data(), big.size());

    // A file-size limit makes the write fail the way a full disk does.
    struct rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    // By default SIGXFSZ ends the process when a write passes the limit. Ignoring it turns the
    // overrun into a failed write.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    bool ok = db.Save();
    // The limit and the handler are restored before any check, so a failing expectation cannot
    // leave the process limited.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(ok);
    // The old file is still whole, and no partial copy is left beside it.
    EXPECT_EQ(ReadFile(), kGoodFile);
    EXPECT_EQ(Entries(), std::vector<std::string>{"settings.yol"});
    // With the limit lifted, the same contents save, so the failure left the database able to try
    // again.
    EXPECT_TRUE(db.Save());
}

TEST_F(SettingsDatabase, UnwritableFolderFailsTheSaveAndKeepsTheOldFile) {
    WriteFile(kGoodFile, 0644);
    // Mode 0555 denies creating new entries in the folder.
    chmod(folder.c_str(), 0555);
    // Root writes anywhere, so the save runs in a child without privileges.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A root child switches to an unprivileged group and user before touching the database,
        // and exits 3 if it cannot.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(3);
        int code;
        {
            CYolDatabaseImpl db(nullptr, Path());
            db.SetByte(ContactListGuid, W("b"), 9);
            // The exit code is 0 only when the load was clean and the save failed; 4 marks a bad
            // load and 1 a save that claimed success.
            code = !db.GetLoadResult().IsClean() ? 4 : db.Save() ? 1 : 0;
        }
        // _exit leaves the forked copy without running gtest's or the parent's exit handlers.
        _exit(code);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the save claimed success, 3: could not drop privileges, 4: bad load";
    // The file was read after the child's database was destroyed, so neither its Save nor its
    // destructor changed the file.
    EXPECT_EQ(ReadFile(), kGoodFile);
    EXPECT_EQ(Entries(), std::vector<std::string>{"settings.yol"});
}

// A save that fails is told as it fails, with the file and the system's
// reason: every time when the user just changed a setting, only the first
// of a run for the program's own upkeep (a reconnection every 15 s on a full
// disk would say it again and again); a save that succeeds ends the run.
// The file in place stays as it was.
TEST_F(SettingsDatabase, AFailedSaveIsToldOnceARunOrEachTimeTheUserChangedSomething) {
    using Database::SaveFor;
    WriteFile(kGoodFile);
    CYolDatabaseImpl db(&services, Path());
    // A folder in the file's place: the new copy cannot be renamed over it.
    const auto block = [&](bool on) {
        std::filesystem::remove(file);
        if (on)
            std::filesystem::create_directory(file);
    };
    // Traced count of SaveFailed: 1 on the first Program failure, unchanged on the repeat, then 2
    // and 3 for the two User failures. It stays 3 for a Program failure in the same run and after
    // the success, then becomes 4 when the next Program failure starts a new run.
    const struct {
        const char* what;
        bool blocked;
        SaveFor whom;
        size_t toldSoFar;
    } steps[] = {
        {"the program's, first of a run", true, SaveFor::Program, 1},
        {"the program's again", true, SaveFor::Program, 1},
        {"the user's", true, SaveFor::User, 2},
        {"the user's again", true, SaveFor::User, 3},
        {"the program's, still in the run", true, SaveFor::Program, 3},
        {"written", false, SaveFor::Program, 3},
        {"the program's, a new run", true, SaveFor::Program, 4},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        block(step.blocked);
        db.SetByte(ContactListGuid, W("b"), 7);
        EXPECT_EQ(db.Save(step.whom), !step.blocked);
        EXPECT_EQ(Told(), step.toldSoFar);
        // LastSaveFailure is non-empty exactly while the most recent save failed.
        EXPECT_EQ(db.LastSaveFailure().IsEmpty(), !step.blocked);
    }
    const std::vector<RecordedEvent> broadcasts = services.CarriedBroadcasts();
    ASSERT_FALSE(broadcasts.empty());
    // The last broadcast carries the file path as its argument and the EISDIR text as extra, the
    // error a rename onto an existing directory gives.
    EXPECT_EQ(broadcasts.back().Arg<CYolString>()->ToUtf8(), file);
    EXPECT_EQ(broadcasts.back().Extra<CYolString>()->ToUtf8(), std::strerror(EISDIR));
    // Leaves the path free of the blocking directory at the end.
    block(false);
}

// What a full disk kept from the file is written once there is room again,
// while the program runs: a retry on the clock, not the save at quit that a
// kill would never reach. Each retry that finds no room sets the next.
TEST_F(SettingsDatabase, WhatAFullDiskKeptOutIsWrittenOnceThereIsRoom) {
    WriteFile(kGoodFile);
    WatchedClock clock;
    CYolDatabaseImpl db(&services, Path());
    db.SetByte(ContactListGuid, W("b"), 9);
    // Reads the byte through a second database on the same path, to see what is actually on disk.
    const auto onDisk = [&] {
        CYolDatabaseImpl disk(nullptr, Path());
        unsigned char byte = 0;
        disk.GetByte(ContactListGuid, W("b"), byte);
        return byte;
    };
    {
        // A 16-byte file-size limit for this scope, too small for any save of this file.
        FileSizeLimit full(16);
        EXPECT_FALSE(db.Save(Database::SaveFor::User));
        // Still no room when the retry comes.
        const uint64_t seen = db.SavesEnded();
        clock.Advance(CYolDatabaseImpl::kRetryMs);
        ASSERT_TRUE(db.WaitForSaveAfter(seen, std::chrono::seconds(30)));
    }
    // The retry made under the limit failed, and the old file is unchanged.
    EXPECT_EQ(ReadFile(), kGoodFile);
    const uint64_t seen = db.SavesEnded();
    // With the limit gone, one more retry period brings a save that now writes the 9.
    clock.Advance(CYolDatabaseImpl::kRetryMs);
    ASSERT_TRUE(db.WaitForSaveAfter(seen, std::chrono::seconds(30)));
    EXPECT_EQ(onDisk(), 9);
}

// The saves of one choice are said once, as it is made, and not at all when
// its last save gets through; a choice within a choice is part of it.
TEST_F(SettingsDatabase, TheSavesOfOneChoiceAreSaidOnce) {
    using Database::SaveFor;
    WriteFile(kGoodFile);
    CYolDatabaseImpl db(&services, Path());
    // A directory in the file's place makes every save fail until it is removed.
    std::filesystem::remove(file);
    std::filesystem::create_directory(file);
    {
        // Failures inside the choice are held back until the outer OneChoice is destroyed; the
        // inner one adds no telling of its own.
        CYolDatabaseImpl::OneChoice choice(&db);
        db.SetByte(ContactListGuid, W("b"), 1);
        EXPECT_FALSE(db.Save(SaveFor::User));
        {
            CYolDatabaseImpl::OneChoice inner(&db);
            EXPECT_FALSE(db.Save(SaveFor::User));
        }
        db.SetByte(PreferencesGuid, W("c"), 2);
        EXPECT_FALSE(db.Save(SaveFor::User));
        // Three failed User saves, one of them in the nested choice, and nothing has been told
        // yet.
        EXPECT_EQ(Told(), 0u);
    }
    // Closing the outer choice tells the failure exactly once.
    EXPECT_EQ(Told(), 1u);
    {
        CYolDatabaseImpl::OneChoice choice(&db);
        // The first save in this choice fails. Then the directory is removed and the last save
        // succeeds, so closing the choice tells nothing.
        EXPECT_FALSE(db.Save(SaveFor::User));
        std::filesystem::remove(file);
        EXPECT_TRUE(db.Save(SaveFor::User));
    }
    EXPECT_EQ(Told(), 1u);
}

// Another process holds the settings file while the database loads it.
class HeldSettings : public SettingsDatabase {
protected:
    // The child opens the file, takes an exclusive flock and reports 'L', or 'E' if either step
    // failed. It then blocks reading the pipe until Release writes a byte.
    void SetUp() override {
        WriteFile(kGoodFile, 0600);
        int toChild[2], toParent[2];
        ASSERT_EQ(pipe(toChild), 0);
        ASSERT_EQ(pipe(toParent), 0);
        holder = fork();
        ASSERT_GE(holder, 0);
        if (holder == 0) {
            int fd = open(file.c_str(), O_RDWR);
            char byte = fd >= 0 && flock(fd, LOCK_EX) == 0 ? 'L' : 'E';
            if (write(toParent[1], &byte, 1) != 1 || read(toChild[0], &byte, 1) != 1)
                _exit(1);
            _exit(0);
        }
        // The parent keeps only the write end to the child and the read end from it.
        close(toChild[0]);
        close(toParent[1]);
        release = toChild[1];
        char byte = 0;
        ASSERT_EQ(read(toParent[0], &byte, 1), 1);
        close(toParent[0]);
        // A test begins only after the other process holds the lock.
        ASSERT_EQ(byte, 'L');
    }
    void TearDown() override { Release(); }

    // Acts once: release is reset to -1, so TearDown after an explicit Release does nothing. The
    // written byte lets the child exit and drop its lock, and waitpid reaps it.
    void Release() {
        if (release >= 0) {
            EXPECT_EQ(write(release, "x", 1), 1);
            close(release);
            release = -1;
            int status = 0;
            waitpid(holder, &status, 0);
        }
    }

    // Creates the database on a thread, and answers once its load is seen
    // waiting for the file.
    std::future<std::unique_ptr<CYolDatabaseImpl>> StartLoad() {
        // The constructor blocks while the file is held, so it runs on its own thread.
        auto loading = std::async(std::launch::async, [this] { return std::make_unique<CYolDatabaseImpl>(&services, Path()); });
        // WaitForReads(2) returns once the watched clock has been read twice, which is taken here
        // as the load polling for the lock.
        EXPECT_TRUE(clock.WaitForReads(2));
        return loading;
    }

    WatchedClock clock;
    pid_t holder = -1;
    int release = -1;
};

TEST_F(HeldSettings, TheLoadWaitsForTheOtherProcess) {
    auto loading = StartLoad();
    // The release comes before the wait runs out, so the load finishes with all five records and
    // nothing blocking saves.
    Release();
    std::unique_ptr<CYolDatabaseImpl> db = loading.get();
    EXPECT_TRUE(db->GetLoadResult().IsClean());
    EXPECT_EQ(db->GetLoadResult().records, 5u);
    EXPECT_TRUE(db->SaveBlockedReason().IsEmpty());
}

TEST_F(HeldSettings, AFileHeldTooLongIsNeverSavedOver) {
    auto loading = StartLoad();
    // Advancing by the full lock wait makes the load give up: the file is marked Busy and saving
    // is blocked.
    clock.Advance(CYolFile::kLockWaitMs);
    std::unique_ptr<CYolDatabaseImpl> db = loading.get();
    LoadResult result = db->GetLoadResult();
    EXPECT_TRUE(result.fileFound);
    EXPECT_TRUE(result.readFailed);
    EXPECT_EQ(result.fileStatus, CYolFile::Busy);
    EXPECT_FALSE(db->SaveBlockedReason().IsEmpty());

    // Even once the other process lets go, the blocked database saves neither on Save nor on
    // destruction.
    Release();
    db->SetString(ContactListGuid, W("a"), W("changed"));
    EXPECT_FALSE(db->Save());
    db.reset(); // nor does the destructor save
    EXPECT_EQ(ReadFile(), kGoodFile);
}

TEST_F(SettingsDatabase, AFileThatCannotBeReadIsNeverSavedOver) {
    const struct {
        const char* what;
        std::function<void()> make;
        int error;
    } cases[] = {
        {"too big", [&] { std::filesystem::resize_file(Put("settings.yol"), CYolDatabaseImpl::kMaxFileBytes + 1); }, EFBIG},
        {"a folder", [&] { std::filesystem::create_directory(file); }, EISDIR},
    };
    // A file one byte past kMaxFileBytes fails with EFBIG, and a folder with EISDIR. Both report
    // Unreadable and block every save.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(file);
        c.make();
        // The type and size are taken beforehand to show that the oversized file was not replaced
        // or truncated and the folder was not replaced.
        auto before = std::filesystem::status(file).type();
        // file_size is asked only of a regular file; a folder records 0, and that value is never
        // compared.
        auto size = before == std::filesystem::file_type::regular ? std::filesystem::file_size(file) : 0;
        {
            CYolDatabaseImpl db(&services, Path());
            LoadResult result = db.GetLoadResult();
            EXPECT_TRUE(result.fileFound);
            EXPECT_TRUE(result.readFailed);
            EXPECT_EQ(result.fileStatus, CYolFile::Unreadable);
            EXPECT_EQ(result.error, c.error);
            db.SetByte(ContactListGuid, W("b"), 2);
            EXPECT_FALSE(db.Save());
        }
        EXPECT_EQ(Entries(), std::vector<std::string>{"settings.yol"});
        EXPECT_EQ(std::filesystem::status(file).type(), before);
        if (before == std::filesystem::file_type::regular) {
            EXPECT_EQ(std::filesystem::file_size(file), size);
        }
    }
}

// The load removes the partial copy named after settings.yol but keeps the one named after another
// file, so only this file's leftovers go.
TEST_F(SettingsDatabase, LoadingRemovesCopiesAKilledSaveLeftBehind) {
    WriteFile(kGoodFile, 0600);
    Put(".settings.yol.yol-Xy12Ab", Bytes(kGoodFile.begin(), kGoodFile.end() - 7));
    Put(".cache.bin.yol-Xy12Ab", Bytes({1}));
    CYolDatabaseImpl db(&services, Path());
    EXPECT_TRUE(db.GetLoadResult().IsClean());
    EXPECT_EQ(Entries(), (std::vector<std::string>{".cache.bin.yol-Xy12Ab", "settings.yol"}));
}

TEST_F(SettingsDatabase, ConcurrentCallersSeeWholeValues) {
    CYolDatabaseImpl db(&services, Path());
    constexpr int kWriters = 4;
    constexpr int kRounds = 300;
    std::atomic<bool> torn{false};
    std::vector<std::thread> threads;
    // Four writers each set the shared blob and their own dword 300 times, while one thread reads
    // the blob and another saves 20 times.
    for (int w = 0; w < kWriters; ++w) {
        threads.emplace_back([&, w] {
            for (int i = 0; i < kRounds; ++i) {
                // Sizes differ between writers, so a value also changes its
                // buffer under the readers.
                Bytes value(8 + 8 * w, static_cast<unsigned char>(w * kRounds + i));
                db.SetData(ContactListGuid, W("shared"), value.data(), value.size());
                // Each writer's own record is keyed by a string built from w, and its last value
                // is i = 299.
                db.SetDword(ContactListGuid, CYolString(static_cast<unsigned int>(w), false), i);
            }
        });
    }
    threads.emplace_back([&] {
        for (int i = 0; i < kRounds; ++i) {
            unsigned char buffer[64];
            // 64 bytes hold the largest blob, 8 + 8 * 3 = 32 bytes.
            unsigned long size = sizeof buffer;
            // Returns false only before any writer has set the blob, so that round is skipped.
            if (!db.GetData(ContactListGuid, W("shared"), buffer, size))
                continue;
            // Each blob is filled with a single byte value, so any byte that differs from the
            // first shows a read that mixed two writes.
            for (unsigned long k = 1; k < size; ++k)
                if (buffer[k] != buffer[0])
                    torn = true;
        }
    });
    threads.emplace_back([&] {
        for (int i = 0; i < 20; ++i)
            db.Save();
    });
    for (std::thread& t : threads)
        t.join();
    EXPECT_FALSE(torn);
    ASSERT_TRUE(db.Save());

    CYolDatabaseImpl reloaded(&services, Path());
    EXPECT_TRUE(reloaded.GetLoadResult().IsClean());
    for (int w = 0; w < kWriters; ++w) {
        unsigned long last = 0;
        EXPECT_TRUE(reloaded.GetDword(ContactListGuid, CYolString(static_cast<unsigned int>(w), false), last));
        // Every writer's final 299 reached the file, so no earlier value was saved over a later
        // one.
        EXPECT_EQ(last, static_cast<unsigned long>(kRounds - 1));
    }
}

}  // namespace
