// The flavours of the XMPP plug-in as the program sees them: the export's
// descriptions, the kind behind each protocol GUID, the image table, the
// localized status lists, the account menus and the built-in strings.

#include "CAccountRegistry.h"
#include "JabberProtocolInfo.h"
#include "JabberStrings.h"
#include "TestSupport.h"
#include "YolGuids.h"
#include "YolWMMUI_Controller.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using Protocols::ProtocolInfo;
using Protocols::StatusInfo;

// Built-in text for `id` as UTF-8; when the table has no text for it, the untouched default string
// is returned.
std::string BuiltIn(int id) {
    CYolString text;
    JabberDefaultUiString(id, text);
    return text.ToUtf8();
}

// The same lookup kept as CYolString, shaped as the id-to-text function BuildJabberStatusList
// takes as its language.
CYolString BuiltInText(int id) {
    CYolString text;
    JabberDefaultUiString(id, text);
    return text;
}

// Image ids the skin service might have handed out: 1000 + the table index.
CYolArray<unsigned int> ImageIds(int count = kJabberImageCount) {
    CYolArray<unsigned int> ids;
    for (int i = 0; i < count; ++i)
        ids.Add(1000u + static_cast<unsigned int>(i));
    return ids;
}

// Copies the icon's image ids into a vector so that EXPECT_EQ can compare and print them.
std::vector<unsigned int> Icon(const StatusInfo& entry) {
    std::vector<unsigned int> out;
    for (int i = 0; i < entry.icon.Count(); ++i)
        out.push_back(entry.icon[i]);
    return out;
}

// The caller's earlier entry must stay at index 0; the six Jabber descriptions are appended after
// it in the order of the table below, never replacing what was there.
TEST(JabberProtocolInfo, DescriptionsComeInListingOrderAfterWhatTheCallerHad) {
    CYolArray<ProtocolInfo> out;
    ProtocolInfo earlier;
    earlier.displayName = W("Other plug-in");
    out.Add(earlier);

    GetJabberProtocols(nullptr, out);

    struct Row {
        YOL_GUID id;
        const char* displayName;
        const char* iconFile;
        std::vector<std::string> suffixes;
    };
    const Row rows[] = {
        {JabberYolProtocolGuid, "Yol", "xmpyol_stonline.png", {"@yol.im"}},
        {JabberYandexProtocolGuid, "Yandex Online", "xmpyandex_stonline.png", {"@ya.ru", "@yandex.ru"}},
        {JabberGoogleTalkProtocolGuid, "Google Talk", "xmpgoogle_stonline.png", {"@gmail.com"}},
        {JabberLiveJournalProtocolGuid, "Live Journal", "xmplj_stonline.png", {"@livejournal.com"}},
        {JabberVKontakteProtocolGuid, "VKontakte", "xmpvk_stonline.png", {"@vk.com", "@vkontakte.ru"}},
        {JabberProtocolGuid, "XMPP(Jabber)", "xmpxmpp_stonline.png", {}},
    };
    // One entry from before plus six flavours gives seven.
    ASSERT_EQ(out.Count(), 7);
    EXPECT_EQ(Utf8Of(out[0].displayName), "Other plug-in");
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(rows[i].displayName);
        const ProtocolInfo& info = out[i + 1];
        EXPECT_EQ(info.id, rows[i].id);
        EXPECT_EQ(Utf8Of(info.displayName), rows[i].displayName);
        EXPECT_EQ(Utf8Of(info.iconFile), rows[i].iconFile);
        EXPECT_EQ(Utf8Of(info.name), "Jabber");
        EXPECT_EQ(Utf8Of(info.pluginName), "Jabber");
        EXPECT_TRUE(info.description.IsEmpty());
        EXPECT_FALSE(info.authors.IsEmpty());
        // Every description leaves imageId at -1 and an empty description, while authors is always
        // filled.
        EXPECT_EQ(info.imageId, -1);
        std::vector<std::string> suffixes;
        for (int s = 0; s < info.loginSuffixes.Count(); ++s)
            suffixes.push_back(Utf8Of(info.loginSuffixes[s]));
        EXPECT_EQ(suffixes, rows[i].suffixes);
    }
}

// JabberKindOf turns a protocol GUID into a flavour kind: the five named flavour GUIDs map to
// their own kinds, and any other GUID, including RuvProtocolGuid and a made-up one, yields
// JabberKindXmpp with its protocol name "Jabber" and first status image 0.
TEST(JabberProtocolInfo, EveryUnknownProtocolMakesAPlainXmppAccount) {
    const YOL_GUID unknown{0x12345678, 0x1, 0x2, 3, 4, 5, 6, 7, 8, 9, 10};
    const struct {
        YOL_GUID id;
        int kind;
        const char* protocolName;
        int firstStatusImage;
    } rows[] = {
        {JabberYolProtocolGuid, JabberKindYol, "Yol", 19},
        {JabberProtocolGuid, JabberKindXmpp, "Jabber", 0},
        {JabberYandexProtocolGuid, JabberKindYandex, "Yandex Online", 24},
        {JabberGoogleTalkProtocolGuid, JabberKindGoogleTalk, "Google Talk", 29},
        {JabberLiveJournalProtocolGuid, JabberKindLiveJournal, "Live Journal", 34},
        {JabberVKontakteProtocolGuid, JabberKindVKontakte, "VKontakte", 39},
        {RuvProtocolGuid, JabberKindXmpp, "Jabber", 0},
        {unknown, JabberKindXmpp, "Jabber", 0},
        {YOL_GUID{}, JabberKindXmpp, "Jabber", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.protocolName);
        const int kind = JabberKindOf(row.id);
        EXPECT_EQ(kind, row.kind);
        EXPECT_EQ(Utf8Of(CYolString(GetJabberFlavour(kind).protocolName)), row.protocolName);
        EXPECT_EQ(GetJabberFlavour(kind).firstStatusImage, row.firstStatusImage);
    }
    // Kinds outside 0..kJabberKindCount-1 return the very same flavour object as XMPP (addresses
    // are compared), so an out-of-range kind never reads past the flavour table.
    EXPECT_EQ(&GetJabberFlavour(-1), &GetJabberFlavour(JabberKindXmpp));
    EXPECT_EQ(&GetJabberFlavour(kJabberKindCount), &GetJabberFlavour(JabberKindXmpp));
}

// Spot-checks the fixed image order: XMPP's five status images at 0-4, the shared overlays at
// 5-15, other shared images at 16-18, then the other flavours' five-image blocks, the auth and
// balloon images, and the xstatus images up to the last index.
TEST(JabberProtocolInfo, ImageTableHoldsEightySixDistinctNamesInItsFixedOrder) {
    const std::pair<int, const char*> spots[] = {
        {0, "xmpxmpp_stoffline.png"},   {4, "xmpxmpp_stnotinlist.png"}, {5, "yol_stinvis.png"},
        {15, "yol_stdnd.png"},          {16, "yol_cmn_connect.png"},    {17, "proto_optadvanced.png"},
        {18, "proto_mailboxfull.png"},  {19, "xmpyol_stoffline.png"},   {23, "xmpyol_stnotinlist.png"},
        {26, "xmpyandex_stonline.png"}, {31, "xmpgoogle_stonline.png"}, {36, "xmplj_stonline.png"},
        {43, "xmpvk_stnotinlist.png"},  {44, "proto_authrequired.png"}, {47, "proto_authdecline.png"},
        {48, "proto_balloon.png"},      {49, "xstatus_mode.png"},       {50, "xstatus_none.png"},
        {51, "xstatus_angry.png"},      {72, "xstatus_@.png"},          {85, "xstatus_ru_journal.png"},
    };
    for (const auto& [index, name] : spots)
        EXPECT_EQ(Utf8Of(GetStatusImageName(index)), name) << index;
    // Indexes below 0 or at the count give an empty name rather than reading outside the table.
    EXPECT_TRUE(GetStatusImageName(-1).IsEmpty());
    EXPECT_TRUE(GetStatusImageName(kJabberImageCount).IsEmpty());

    // If any two indexes shared a name, the set would be smaller than kJabberImageCount.
    std::set<std::string> names;
    for (int i = 0; i < kJabberImageCount; ++i)
        names.insert(Utf8Of(GetStatusImageName(i)));
    EXPECT_EQ(names.size(), size_t(kJabberImageCount));
}

// Each flavour owns five consecutive images: offline, connect, online, ifa, notinlist. Example:
// Yandex starts at 24, so 24+2=26 must be xmpyandex_stonline.png, the same name the spot check
// above expects at 26.
TEST(JabberProtocolInfo, EachFlavoursFiveStatusImagesStartAtItsFirstIndex) {
    const char* const prefixes[kJabberKindCount] = {"xmpyol_", "xmpxmpp_", "xmpyandex_", "xmpgoogle_", "xmplj_", "xmpvk_"};
    const char* const tails[] = {"stoffline.png", "stconnect.png", "stonline.png", "stifa.png", "stnotinlist.png"};
    for (int kind = 0; kind < kJabberKindCount; ++kind)
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(Utf8Of(GetStatusImageName(GetJabberFlavour(kind).firstStatusImage + i)),
                      std::string(prefixes[kind]) + tails[i]);
}

// Each status icon is the flavour's own base image plus, for most statuses, one shared overlay
// whose index is absolute, not offset from F.
TEST(JabberProtocolInfo, StatusListNamesEveryStatusAndStacksItsOverlay) {
    // Per status: its English name and its icon as table indexes, F = the
    // flavour's first status image.
    const struct {
        const char* name;
        int image;  // offset from F
        int overlay;
    } rows[Protocols::StatusCount] = {
        {"Offline", 0, -1},        {"Connection", 1, -1},     {"Online", 2, -1},
        {"Invisible", 2, 5},       {"Invisible for all", 3, 5}, {"Free for chat", 2, 6},
        {"Evil", 2, 7},            {"Depression", 2, 8},      {"@ Home", 2, 9},
        {"@ Work", 2, 10},         {"Lunch", 2, 11},          {"Away", 2, 12},
        {"Not available", 2, 13},  {"Occupied", 2, 14},       {"Do not disturb", 2, 15},
    };
    for (int kind = 0; kind < kJabberKindCount; ++kind) {
        const int first = GetJabberFlavour(kind).firstStatusImage;
        // ImageIds() maps table index i to id 1000+i, so each expected icon id below is just 1000
        // plus a table index. Example: Yol has F=19, so Away becomes {1000+19+2, 1000+12} = {1021,
        // 1012}.
        CYolArray<StatusInfo> list = BuildJabberStatusList(kind, ImageIds(), BuiltInText);
        ASSERT_EQ(list.Count(), Protocols::StatusCount);
        for (int status = 0; status < Protocols::StatusCount; ++status) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " status " << status);
            EXPECT_EQ(list[status].status, status);
            EXPECT_EQ(Utf8Of(list[status].name), rows[status].name);
            std::vector<unsigned int> expected = {1000u + unsigned(first + rows[status].image)};
            if (rows[status].overlay >= 0)
                expected.push_back(1000u + unsigned(rows[status].overlay));
            EXPECT_EQ(Icon(list[status]), expected);
        }
    }
}

TEST(JabberProtocolInfo, StatusIconsPastTheRegisteredImagesTakeTheLastOne) {
    // Only 30 images registered: VKontakte's first status image (39) is past
    // the end, the shared overlays are not.
    CYolArray<StatusInfo> list = BuildJabberStatusList(JabberKindVKontakte, ImageIds(30), BuiltInText);
    // The 30 ids run from 1000 to 1029. VKontakte's offline image 39 is past them, so it takes the
    // last id, 1029. Away's base 41 does the same, while overlay 12 is in range and stays 1012.
    EXPECT_EQ(Icon(list[Protocols::Offline]), std::vector<unsigned int>{1029});
    EXPECT_EQ(Icon(list[Protocols::Away]), (std::vector<unsigned int>{1029, 1012}));

    // With no images at all, icons come out empty but every status still gets its name.
    CYolArray<StatusInfo> bare = BuildJabberStatusList(JabberKindYol, CYolArray<unsigned int>(), BuiltInText);
    ASSERT_EQ(bare.Count(), Protocols::StatusCount);
    EXPECT_EQ(bare[Protocols::Online].icon.Count(), 0);
    EXPECT_EQ(Utf8Of(bare[Protocols::Online].name), "Online");
}

// Names come only from the lookup passed in; an id it does not answer yields an empty name, with
// no fallback to the built-in text.
TEST(JabberProtocolInfo, StatusListTakesItsNamesFromTheGivenLanguage) {
    auto russian = [](int id) { return id == JabberStrOnline ? W("В сети") : CYolString(); };
    CYolArray<StatusInfo> list = BuildJabberStatusList(JabberKindXmpp, ImageIds(), russian);
    EXPECT_EQ(Utf8Of(list[Protocols::Online].name), "В сети");
    EXPECT_TRUE(list[Protocols::Away].name.IsEmpty());
}

// The menu leaves out status 1 (Connection), so 14 of the 15 statuses appear. They come in three
// groups separated by separator items, with Offline alone in the last group, giving 17 entries.
TEST(JabberProtocolInfo, StatusMenuListsFourteenStatusesInGroupsAndChecksTheWantedOne) {
    CYolArray<StatusInfo> list = BuildJabberStatusList(JabberKindYol, ImageIds(), BuiltInText);
    CYolMenuInfo menu;
    FillJabberStatusMenu(menu, list, W("Yol user@yol.im"), 7, Protocols::Away);

    EXPECT_EQ(Utf8Of(menu.title.GetLocalized()), "Yol user@yol.im");
    const int order[] = {5, 6, 7, 8, 9, -1, 10, 11, 12, 13, 14, -1, 2, 3, 4, -1, 0};
    ASSERT_EQ(menu.Count(), 17);
    for (int i = 0; i < 17; ++i) {
        SCOPED_TRACE(i);
        const CYolMenuItemInfo& item = menu[i];
        if (order[i] < 0) {
            EXPECT_EQ(item.kind, CYolMenuItemInfo::Separator);
            continue;
        }
        EXPECT_EQ(item.kind, CYolMenuItemInfo::Item);
        EXPECT_EQ(item.commandId, order[i]);
        // Both commandId and the context value carry the status number, so StatusMenuCallback can
        // tell which status was picked.
        EXPECT_EQ(YolMenuContextValue(item.context), static_cast<unsigned int>(order[i]));
        EXPECT_EQ(item.callback, &Protocols::StatusMenuCallback);
        EXPECT_EQ(Utf8Of(item.caption.GetLocalized()), Utf8Of(list[order[i]].name));
        EXPECT_EQ(item.images.Count(), list[order[i]].icon.Count());
        // Only the item for the status passed last (Away here) is marked; all others are unmarked.
        EXPECT_EQ(item.marked, order[i] == Protocols::Away);
    }
}

// RecordOpen stands in for the mailbox callback: it appends the id it gets and the value carried
// by its context to the global opened list.
int RecordOpen(unsigned int id, void* context);
// Global list shared by the mailbox test; it must be cleared before the menu item is invoked, or
// an earlier run's entries would remain.
std::vector<std::pair<unsigned int, unsigned int>> opened;
int RecordOpen(unsigned int id, void* context) {
    opened.emplace_back(id, YolMenuContextValue(context));
    return 0;
}

TEST(JabberProtocolInfo, MailboxMenuOpensTheInboxThroughTheGivenCallback) {
    CYolMenuInfo menu;
    // The title and the item's caption come from the built-in strings; 1018 becomes the item's
    // only image, and 42 is packed into the item's context.
    FillJabberMailboxMenu(menu, W(BuiltIn(JabberStrMailbox)), W(BuiltIn(JabberStrOpenInbox)), 1018, RecordOpen, 42);
    EXPECT_EQ(Utf8Of(menu.title.GetLocalized()), "Mailbox");
    ASSERT_EQ(menu.Count(), 1);
    EXPECT_EQ(Utf8Of(menu[0].caption.GetLocalized()), "Open Inbox");
    ASSERT_EQ(menu[0].images.Count(), 1);
    EXPECT_EQ(menu[0].images[0], 1018u);
    EXPECT_FALSE(menu[0].marked);

    opened.clear();
    // Invoking with 7 must reach RecordOpen as the pair {7, 42}: the invoke argument is the id,
    // and the context value is what the menu was filled with.
    EXPECT_TRUE(menu[0].Invoke(7));
    EXPECT_EQ(opened, (std::vector<std::pair<unsigned int, unsigned int>>{{7, 42}}));
}

// Samples across the table. Id 76 is a template whose angle-bracket placeholders are kept
// literally, with CRLF line breaks between its lines.
TEST(JabberStrings, BuiltInTableAnswersTheTextsTheAccountShows) {
    const std::pair<int, const char*> rows[] = {
        {0, "@ Home"},
        {3, "Connection"},
        {14, "Online"},
        {16, "Account"},
        {35, "Request authorization"},
        {65, "Female"},
        {75, "Nickname"},
        {76, "Acc.: <account>\r\nE-mail received\r\nFrom: <name>\r\nSubject: <subject>"},
        {77, "Mailbox"},
        {78, "Open Inbox"},
        {79, "Invalid account name or password"},
        {85, "The server offers no sign-in method this program supports"},
        {86, "The contact list on the server is too large to load"},
    };
    for (const auto& [id, text] : rows)
        EXPECT_EQ(BuiltIn(id), text) << id;
}

TEST(JabberStrings, IdsOutsideTheTableOrWithoutTextLeaveTheOutputAlone) {
    // Ids -1, kJabberStringCount and 1000 are out of range, while 15, 80 and 81 lie inside the
    // table but have no text. Each returns false and leaves the output string as it was.
    for (int id : {-1, 15, 80, 81, kJabberStringCount, 1000}) {
        CYolString text = W("kept");
        EXPECT_FALSE(JabberDefaultUiString(id, text)) << id;
        EXPECT_EQ(Utf8Of(text), "kept");
    }
}

// The temporary folder holds no language pack, so switching to Russian fails and English stays
// current. GetString then answers from JabberDefaultUiString, the fallback passed to the
// constructor.
TEST(JabberStrings, ControllerWithoutAPackFallsBackToTheBuiltInTable) {
    TempFolder folder;
    MUI::CYolWMMUI_Controller controller(W(folder.Root() + "/"), W("Xmp_"), W("English"), JabberDefaultUiString);
    controller.ChangeLang(W("Russian"));
    EXPECT_EQ(Utf8Of(controller.GetCurLang()), "English");
    CYolString text;
    ASSERT_TRUE(controller.GetString(JabberStrInvalidLogin, text));
    EXPECT_EQ(Utf8Of(text), "Invalid account name or password");
}

}  // namespace
