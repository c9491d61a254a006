// The message-window settings record: the defaults of a fresh settings file,
// what a record writes and the next one reads, and stored values that are
// out of range or of the wrong size.

#include "CYolDatabaseImpl.h"
#include "SettingsFixture.h"

#include <cstring>

using MW::TYolWMMWSettings;

namespace {

// Converts the fixed-size UTF-16 face name to UTF-8 through CYolString, so the checks below can
// compare it with plain string literals.
std::string Face(const LOGFONTW& font)
{
    return CYolString(font.lfFaceName).ToUtf8();
}

// The SCOPED_TRACE label names which of the record's four fonts a failed check belongs to. Italic,
// underline, strike-out and width are added together and the sum is expected to be zero.
void ExpectFont(const LOGFONTW& font, int height, int weight, const char* what)
{
    SCOPED_TRACE(what);
    EXPECT_EQ(Face(font), "Tahoma");
    EXPECT_EQ(font.lfHeight, height);
    EXPECT_EQ(font.lfWeight, weight);
    EXPECT_EQ(font.lfCharSet, DEFAULT_CHARSET);
    EXPECT_EQ(font.lfItalic + font.lfUnderline + font.lfStrikeOut + font.lfWidth, 0);
}

// These are the values a record holds when nothing is stored: head fonts 12 high (bold, then
// normal), text and edit fonts 14, maxLine 3, smiliesNum 10. The headFont and editFont handles are
// expected null, so building a record does not leave them set.
void ExpectDefaults(const TYolWMMWSettings& s)
{
    EXPECT_TRUE(s.showNames);
    EXPECT_FALSE(s.showTime);
    EXPECT_FALSE(s.msgFromNewl);
    EXPECT_EQ(s.yourName.ToUtf8(), "I");
    ExpectFont(s.headLogFont, 12, FW_BOLD, "head");
    ExpectFont(s.head2LogFont, 12, FW_NORMAL, "head 2");
    ExpectFont(s.textLogFont, 14, FW_NORMAL, "text");
    ExpectFont(s.editLogFont, 14, FW_NORMAL, "edit");
    EXPECT_EQ(s.maxLine, 3);
    EXPECT_TRUE(s.showSB);
    EXPECT_TRUE(s.sendOnEnter);
    EXPECT_TRUE(s.typingNotify);
    EXPECT_EQ(s.smiliesNum, 10);
    EXPECT_TRUE(s.dlgCompactMode);
    EXPECT_TRUE(s.showTB);
    EXPECT_TRUE(s.showTBSmaily);
    EXPECT_FALSE(s.showTBSend);
    EXPECT_FALSE(s.sendRepliesImmediately);
    EXPECT_TRUE(s.repliesInContextMenu);
    EXPECT_TRUE(s.caretLeftRight);
    EXPECT_TRUE(s.caretUpDown);
    EXPECT_TRUE(s.volumeForScroll);
    EXPECT_EQ(s.leftSK, TYolWMMWSettings::EMinimize);
    EXPECT_EQ(s.rightSK, TYolWMMWSettings::EMenu);
    EXPECT_EQ(s.headFont, nullptr);
    EXPECT_EQ(s.editFont, nullptr);
}

} // namespace

// The fixture joins the gtest base to SettingsStore, which the tests below use for services, the
// database and its raw values.
class SettingsRecord : public ::testing::Test, public SettingsStore {};

// With an empty store, the constructor gives every default and fills the reply list with the three
// English replies.
TEST_F(SettingsRecord, AFreshFileGivesTheDefaultsAndTheEnglishReplies)
{
    TYolWMMWSettings settings(&services);
    ExpectDefaults(settings);
    EXPECT_EQ(Replies(settings), (std::vector<std::string>{"Hi", "How are you?", "Bye"}));
}

// An empty services manager offers no database. The record still starts from its defaults, and the
// change to maxLine, dropped when the inner scope ends, must not reach the fixture's database.
TEST_F(SettingsRecord, WithoutADatabaseTheDefaultsHoldAndNothingIsWritten)
{
    Services::CServicesManagerImpl empty;
    {
        TYolWMMWSettings settings(&empty);
        ExpectDefaults(settings);
        settings.maxLine = 5;
    }
    EXPECT_TRUE(database.Raw(PreferencesGuid, u"MWMaxLine").empty());
}

// Save must store at once, with the record still alive. The values are read back from the file
// itself rather than from the record.
TEST_F(SettingsRecord, SaveWritesTheSettingsFileAtOnce)
{
    // What a kill right after the dialog closed would leave on disk.
    TempFolder folder;
    const CYolString path = W(folder.PathOf("settings.yol"));
    Services::CServicesManagerImpl withFile;
    Database::CYolDatabaseImpl file(&withFile, path);
    TYolWMMWSettings settings(&withFile);
    settings.maxLine = 7;
    settings.yourName = W("Анна");
    settings.Save();
    // A second database object on the same path, with no services, sees only what reached the
    // file.
    Database::CYolDatabaseImpl onDisk(nullptr, path);
    unsigned long maxLine = 0;
    CYolString name;
    EXPECT_TRUE(onDisk.GetDword(PreferencesGuid, CYolString(u"MWMaxLine"), maxLine));
    EXPECT_EQ(maxLine, 7u);
    EXPECT_TRUE(onDisk.GetString(PreferencesGuid, CYolString(u"MWYourName"), name));
    EXPECT_EQ(name.ToUtf8(), "Анна");
}

// Every field is moved off its default inside a scope. The next record built on the same services
// must read each changed value back.
TEST_F(SettingsRecord, WhatOneRecordWritesTheNextReads)
{
    {
        TYolWMMWSettings s(&services);
        s.showNames = false;
        s.showTime = true;
        s.msgFromNewl = true;
        s.yourName = W("Анна");
        s.headLogFont = TYolWMMWSettings::DefaultFont(20, FW_NORMAL);
        s.textLogFont.lfItalic = 1;
        s.maxLine = 5;
        s.showSB = false;
        s.sendOnEnter = false;
        s.typingNotify = false;
        s.editLogFont.lfHeight = 9;
        s.smiliesNum = 0;
        s.dlgCompactMode = false;
        s.showTB = false;
        s.showTBSmaily = false;
        s.showTBSend = true;
        s.sendRepliesImmediately = true;
        s.repliesInContextMenu = false;
        s.replies.Clear();
        s.replies.Add(W("Ok"));
        s.caretLeftRight = false;
        s.caretUpDown = false;
        s.volumeForScroll = false;
        s.leftSK = TYolWMMWSettings::ESend;
        s.rightSK = TYolWMMWSettings::EClose;
    }
    // The raw bytes show the stored forms. A bool takes one byte, and maxLine takes four bytes
    // with the low byte first (5, 0, 0, 0). The right soft key takes one byte, here 5 for EClose.
    EXPECT_EQ(database.Raw(PreferencesGuid, u"MWShowTBSend"), (std::vector<uint8_t>{1}));
    EXPECT_EQ(database.Raw(PreferencesGuid, u"MWMaxLine"), (std::vector<uint8_t>{5, 0, 0, 0}));
    EXPECT_EQ(database.Raw(PreferencesGuid, u"MWRightSK"), (std::vector<uint8_t>{5}));
    // A font is stored as a 92-byte blob, the size of LOGFONTW. That is 28 bytes of numeric fields
    // plus 32 UTF-16 face characters.
    EXPECT_EQ(database.Raw(PreferencesGuid, u"MWHeadFont").size(), 92u);

    TYolWMMWSettings s(&services);
    EXPECT_FALSE(s.showNames);
    EXPECT_TRUE(s.showTime);
    EXPECT_TRUE(s.msgFromNewl);
    EXPECT_EQ(s.yourName.ToUtf8(), "Анна");
    EXPECT_EQ(s.headLogFont.lfHeight, 20);
    EXPECT_EQ(s.headLogFont.lfWeight, FW_NORMAL);
    EXPECT_EQ(s.textLogFont.lfItalic, 1);
    EXPECT_EQ(s.maxLine, 5);
    EXPECT_FALSE(s.showSB);
    EXPECT_FALSE(s.sendOnEnter);
    EXPECT_FALSE(s.typingNotify);
    EXPECT_EQ(s.editLogFont.lfHeight, 9);
    EXPECT_EQ(s.smiliesNum, 0);
    EXPECT_FALSE(s.dlgCompactMode);
    EXPECT_FALSE(s.showTB);
    EXPECT_FALSE(s.showTBSmaily);
    EXPECT_TRUE(s.showTBSend);
    EXPECT_TRUE(s.sendRepliesImmediately);
    EXPECT_FALSE(s.repliesInContextMenu);
    EXPECT_EQ(Replies(s), (std::vector<std::string>{"Ok"}));
    EXPECT_FALSE(s.caretLeftRight);
    EXPECT_FALSE(s.caretUpDown);
    EXPECT_FALSE(s.volumeForScroll);
    EXPECT_EQ(s.leftSK, TYolWMMWSettings::ESend);
    EXPECT_EQ(s.rightSK, TYolWMMWSettings::EClose);
}

// Clearing the list and dropping the record stores an empty list. The next record must keep it
// empty rather than fall back to the default replies.
TEST_F(SettingsRecord, AnEmptiedReplyListStaysEmpty)
{
    {
        TYolWMMWSettings s(&services);
        s.replies.Clear();
    }
    TYolWMMWSettings s(&services);
    EXPECT_TRUE(Replies(s).empty());
}

// Each case stores one DWORD, builds a fresh record and checks the field the pointer to member
// picks. maxLine ends up in 1..5: 0 gives 1 and 6 gives 5. Values that would be negative as a
// 32-bit int, such as 0xFFFFFFFF and 0x80000000, also give 1. smiliesNum ends up in 0..99: 100
// gives 99 and 0xFFFFFFFF gives 0.
TEST_F(SettingsRecord, StoredCountsAreBroughtIntoTheirRanges)
{
    struct Case {
        const char16_t* key;
        unsigned long stored;
        int TYolWMMWSettings::*field;
        int expected;
    };
    const Case cases[] = {
        {u"MWMaxLine", 0, &TYolWMMWSettings::maxLine, 1},
        {u"MWMaxLine", 4, &TYolWMMWSettings::maxLine, 4},
        {u"MWMaxLine", 6, &TYolWMMWSettings::maxLine, 5},
        {u"MWMaxLine", 0xFFFFFFFF, &TYolWMMWSettings::maxLine, 1},
        {u"MWMaxLine", 0x80000000, &TYolWMMWSettings::maxLine, 1},
        {u"MWSmiliesNum", 0, &TYolWMMWSettings::smiliesNum, 0},
        {u"MWSmiliesNum", 99, &TYolWMMWSettings::smiliesNum, 99},
        {u"MWSmiliesNum", 100, &TYolWMMWSettings::smiliesNum, 99},
        {u"MWSmiliesNum", 0xFFFFFFFF, &TYolWMMWSettings::smiliesNum, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CYolString(c.key).ToUtf8() + " " + std::to_string(c.stored));
        database.SetDword(PreferencesGuid, c.key, c.stored);
        TYolWMMWSettings s(&services);
        EXPECT_EQ(s.*c.field, c.expected);
    }
}

// The stored font is 30 high and bold, and its 32 face characters are all 'x' with no terminator.
// Blobs of 0, 28, 91 and 93 bytes are all refused and leave the default height 14. Only 92 bytes
// is taken.
TEST_F(SettingsRecord, OnlyAFontOfExactlyTheRecordsSizeIsTaken)
{
    LOGFONTW stored = TYolWMMWSettings::DefaultFont(30, FW_BOLD);
    // A face that fills its room without a terminator.
    for (char16_t& c : stored.lfFaceName)
        c = u'x';
    const auto* bytes = reinterpret_cast<const unsigned char*>(&stored);
    struct Case {
        unsigned long size;
        int height;
    };
    for (const Case& c : {Case{0, 14}, Case{28, 14}, Case{91, 14}, Case{93, 14}, Case{92, 30}}) {
        SCOPED_TRACE(c.size);
        // At most the struct's 92 bytes are copied, then zeros pad the blob to the case's size, so
        // the 93-byte case is the whole font plus one zero.
        std::vector<unsigned char> blob(bytes, bytes + std::min<unsigned long>(c.size, 92));
        blob.resize(c.size, 0);
        database.SetData(PreferencesGuid, W("MWTextFont"), blob.data(), c.size);
        TYolWMMWSettings s(&services);
        EXPECT_EQ(s.textLogFont.lfHeight, c.height);
        // This is checked for every size. Even the accepted font gets its last face character
        // forced to zero, so its face reads as 31 'x'.
        EXPECT_EQ(s.textLogFont.lfFaceName[LF_FACESIZE - 1], 0);
        if (c.size == 92) {
            EXPECT_EQ(Face(s.textLogFont), std::string(LF_FACESIZE - 1, 'x'));
        }
    }
}

// The stub answers each string id with "reply <id>". This shows LoadDefaultReplies takes its three
// replies from ids 175, 176 and 177, in that order. The stub is removed again before the check.
TEST_F(SettingsRecord, DefaultRepliesFollowTheLanguage)
{
    TYolWMMWSettings s(&services);
    UI::SetDialogStrings([](int id, CYolString& text) {
        text = CYolString::FromUtf8("reply " + std::to_string(id));
        return true;
    });
    s.LoadDefaultReplies();
    UI::SetDialogStrings(nullptr);
    EXPECT_EQ(Replies(s), (std::vector<std::string>{"reply 175", "reply 176", "reply 177"}));
}
