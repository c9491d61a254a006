// The account's copy of the server-side list and its mirror in the contact
// list: lists in several parts and in any order, contacts the user keeps
// outside groups, aliases, list flags, the status record and the cached
// copy.

#include "RuvListTestSupport.h"
#include "RuvPlugin.h"

#include <gtest/gtest.h>

namespace {

using namespace RuvTest;

// Each test gets a fresh rig, so the list, the model and the session all start empty.
class RuvServerList : public ::testing::Test {
protected:
    // The session's own server list, which every test drives only through received frames.
    CRuvServerList& List() { return rig.session.list; }
    // Finds a model contact by its key exactly as stored in UTF-8, skipping groups, and returns 0
    // when none matches; a key with spaces must be passed with its spaces.
    unsigned int ContactNamed(const std::string& name) {
        for (const auto& [id, item] : rig.model.items)
            if (!item.group && item.key.ToUtf8() == name)
                return id;
        return 0;
    }
    SessionRig rig;
};

TEST_F(RuvServerList, AListInPartsIsMirroredOnceWholeWhateverOrderGroupsAndBuddiesCome) {
    // The buddy arrives in the first part, its group only in the second.
    rig.Receive(ListFrame({{"100300", 7, 1, 0, Tlv(0x0131, "Анна")}}, false));
    // The first part carries no final mark, so nothing reaches the model until the list is whole.
    EXPECT_TRUE(rig.model.Take().empty());
    rig.Receive(ListFrame({{"Friends", 7, 0, 1, {}}, {"", 0, 3, 4, Tlv(0x00CA, "\x01")}}));
    // The group is created before its buddy even though the buddy came first: model id 1 goes to
    // the group and 2 to the contact.
    EXPECT_EQ(rig.model.Take(), (std::vector<std::string>{"group+ 1 Friends", "contact+ 2 100300"}));
    // The alias comes from the buddy's 0x0131 entry, which arrived in the first part.
    EXPECT_EQ(rig.model.items[2].alias.ToUtf8(), "Анна");
    EXPECT_EQ(rig.model.items[2].parent, 1u);
    // All three entries are kept, including the unnamed type-4 one, although only two of them
    // reach the model.
    EXPECT_EQ(List().Items().size(), 3u);
    EXPECT_EQ(List().ChangeTime(), 0x5F000000u);
    // The items of every part are found where they stand.
    EXPECT_EQ(List().FindBuddy(CYolString(u"100300")), &List().Items()[0]);
    EXPECT_EQ(List().FindGroup(7), &List().Items()[1]);
    // Find takes type, group id and item id in that order, as the third entry's 4, 0 and 3 show.
    EXPECT_EQ(List().Find(4, 0, 3), &List().Items()[2]);
    // Model contact 2 maps back to the buddy item.
    EXPECT_EQ(List().FindByContact(2), &List().Items()[0]);
    // A new list replaces the old one rather than adding to it.
    rig.Receive(ListFrame({{"Friends", 7, 0, 1, {}}}));
    EXPECT_EQ(List().Items().size(), 1u);
}

TEST_F(RuvServerList, AListCutOffWithItsConnectionIsNotContinuedByTheNext) {
    rig.Receive(ListFrame({{"Old", 9, 0, 1, {}}}, false));
    // Ending the session drops the unfinished list, so the next frame starts a new list instead of
    // being read as its last part.
    rig.session.Ended();
    rig.Receive(ListFrame({{"Friends", 7, 0, 1, {}}}));
    ASSERT_EQ(List().Items().size(), 1u);
    // Only the new list's group remains; "Old" from the broken part is gone.
    EXPECT_EQ(List().Items()[0].name.ToUtf8(), "Friends");
    // Nor is what the broken list's parts were indexed under.
    EXPECT_EQ(List().FindGroup(9), nullptr);
    EXPECT_EQ(List().FindGroup(7), &List().Items()[0]);
}

// What the account caches at shutdown is a list the server delivered whole,
// never the first parts of one that broke off.
TEST_F(RuvServerList, AListCutOffWithItsConnectionLeavesTheListInUseAndItsCache) {
    rig.Receive(ListFrame({{"G", 7, 0, 1, {}}, {"100300", 7, 1, 0, {}}}));
    // A snapshot of the cache after a complete list.
    const std::string cached = List().CacheBytes();
    // A new list begins but never completes.
    rig.Receive(ListFrame({{"Other", 9, 0, 1, {}}}, false));
    // The unfinished part does not reach the cache.
    EXPECT_EQ(List().CacheBytes(), cached);
    rig.session.Ended();
    // Ending the session while that part is pending still leaves the cache as it was.
    EXPECT_EQ(List().CacheBytes(), cached);
    ASSERT_NE(List().FindBuddy(CYolString(u"100300")), nullptr);
    // The buddy from the complete list keeps its model contact, so the broken list did not unmap
    // it.
    EXPECT_NE(List().FindBuddy(CYolString(u"100300"))->contactId, 0u);
}

TEST_F(RuvServerList, SyncKeepsMatchingItemsRemovesStaleOnesAndKeepsContactsOutsideGroups) {
    // The model already holds two groups and three contacts before any list arrives; the sync's
    // operations are checked against the returned ids.
    const unsigned int friends = rig.model.PutGroup("Friends");
    const unsigned int old = rig.model.PutGroup("Old");
    const unsigned int moved = rig.model.PutContact(old, "100300", "Same");
    const unsigned int stale = rig.model.PutContact(friends, "100400");
    // Parent 0 puts this contact outside every group.
    const unsigned int loose = rig.model.PutContact(0, "100500");
    // Names are matched in one form: case and spaces do not matter.
    rig.Receive(ListFrame({{"Friends", 7, 0, 1, {}}, {"100 300", 7, 1, 0, Tlv(0x0131, "Same")}}));
    // Expected order: the matching contact moves to "Friends" and keeps its id, then the contact
    // the list no longer names goes, then the emptied group "Old".
    EXPECT_EQ(rig.model.Take(), (std::vector<std::string>{"move " + std::to_string(moved) + " " +
                                                              std::to_string(friends),
                                                          "contact- " + std::to_string(stale),
                                                          "group- " + std::to_string(old)}));
    // The loose contact survives the sync and gets a list item of its own under group id 0.
    ASSERT_NE(List().FindByContact(loose), nullptr);
    EXPECT_EQ(List().FindByContact(loose)->groupId, 0u);
    // The buddy item is tied to the moved contact, not to a newly made one.
    EXPECT_EQ(List().FindBuddy(CYolString(u"100300"))->contactId, moved);
}

TEST_F(RuvServerList, ListFlagsAndAuthorizationShowInTheStatusRecord) {
    // Three entries share the name "100300": the buddy with its 0x0066 entry, and entries of types
    // 2 and 14 under group 0.
    rig.Receive(ListFrame({{"G", 7, 0, 1, {}},
                           {"100300", 7, 1, 0, Tlv(0x0066, {})},
                           {"100300", 0, 2, 2, {}},
                           {"100300", 0, 3, 14, {}}}));
    const unsigned int contact = ContactNamed("100300");
    // The type-2 entry sets the visible-list flag and the type-14 entry sets the ignore-list flag;
    // nothing sets the invisible-list flag.
    EXPECT_EQ(rig.model.Flag(contact, RuvValueName::InVisibleList), 1);
    EXPECT_EQ(rig.model.Flag(contact, RuvValueName::InInvisibleList), 0);
    EXPECT_EQ(rig.model.Flag(contact, RuvValueName::InIgnoreList), 1);
    Protocols::ContactStatusInfo status;
    List().BuildContactStatus(contact, status);
    // No presence has arrived, so the status is 0 and only one icon shows.
    EXPECT_EQ(status.status, 0u);
    EXPECT_EQ(status.icons.Count(), 1);
    // Visible list, ignore list and awaiting authorization.
    EXPECT_EQ(status.extraIcons.Count(), 3);
}

// A name listed in two groups is two contacts, each shown at once with the
// status of the name's first buddy, the one a look-up by the name answers.
TEST_F(RuvServerList, BothContactsOfANameListedTwiceShowItsFirstBuddysStatus) {
    // Once normalised, "100 300" in H is the same name as "100300" in G, so both contacts look up
    // the G buddy; "100400" carries its 0x0066 entry only on its second buddy, the one in H.
    rig.Receive(ListFrame({{"G", 7, 0, 1, {}},
                           {"H", 8, 0, 1, {}},
                           {"100300", 7, 1, 0, Tlv(0x0066, {})},
                           {"100 300", 8, 2, 0, {}},
                           {"100400", 7, 3, 0, {}},
                           {"100400", 8, 4, 0, Tlv(0x0066, {})}}));
    // One "key count" string per contact, in model id order.
    std::vector<std::string> awaiting;
    for (const auto& [id, item] : rig.model.items)
        if (!item.group)
            awaiting.push_back(item.key.ToUtf8() + " " + std::to_string(item.status.extraIcons.Count()));
    // The 0x0066 entry on 100300's first buddy marks both of its contacts; the one on 100400's
    // second buddy marks neither.
    EXPECT_EQ(awaiting, (std::vector<std::string>{"100300 1", "100 300 1", "100400 0", "100400 0"}));
}

TEST_F(RuvServerList, FreeItemIdsSkipItemsAndGroups) {
    // Item ids 1024 and 1025 and group id 1026 are all taken, so the first free id is 1027.
    rig.Receive(ListFrame({{"a", 1026, 0, 1, {}}, {"b", 1026, 1024, 0, {}}, {"c", 1026, 1025, 0, {}}}));
    EXPECT_EQ(List().NextFreeItemId(), 1027u);
}

TEST_F(RuvServerList, AnItemFoundStaysValidWhileTheTableGrows) {
    rig.Receive(ListFrame({{"G", 7, 0, 1, {}}, {"100300", 7, 1, 0, {}}}));
    // A pointer into the item table, taken before the table grows.
    CRuvListItem* held = List().FindBuddy(CYolString(u"100300"));
    ASSERT_NE(held, nullptr);
    // A thousand additions, each mapped to contact 5000 + i, grow the table far past its earlier
    // size.
    for (int i = 0; i < 1000; ++i) {
        CSsiItem added;
        added.name = CYolString::FromUtf8(std::to_string(300000 + i));
        List().SetContact(List().Add(std::move(added)), 5000u + static_cast<unsigned int>(i));
    }
    // Writing through the old pointer must still reach the live item.
    List().SetContact(*held, 4242);
    EXPECT_EQ(held->name.ToUtf8(), "100300");
    // A look-up by the new contact id returns the same address that was held.
    EXPECT_EQ(List().FindByContact(4242), held);
    // The last addition, i = 999, is contact 5999 under the name "300999".
    EXPECT_EQ(List().FindByContact(5999)->name.ToUtf8(), "300999");
}

TEST_F(RuvServerList, TheCacheRoundTripsAndACutCopyKeepsWholeItems) {
    // An empty list caches as three zero bytes.
    EXPECT_EQ(Hex(List().CacheBytes()), "000000");
    rig.Receive(ListFrame({{"G", 7, 0, 1, {}}, {"100300", 7, 1, 0, Tlv(0x0131, "x")}}));
    const std::string bytes = List().CacheBytes();
    // The cache bytes equal the list body the test helper builds from the same two entries.
    EXPECT_EQ(bytes, ListBody({{"G", 7, 0, 1, {}}, {"100300", 7, 1, 0, Tlv(0x0131, "x")}}, false));
    CRuvServerList loaded(rig.model);
    // Cutting two bytes from the end breaks the last item, so only the whole first item, the
    // group, is loaded.
    loaded.LoadCache(bytes.substr(0, bytes.size() - 2));
    ASSERT_EQ(loaded.Items().size(), 1u);
    EXPECT_EQ(loaded.Items()[0].name.ToUtf8(), "G");
    // Loading again replaces the earlier load, giving two items rather than three.
    loaded.LoadCache(bytes);
    EXPECT_EQ(loaded.Items().size(), 2u);
}

TEST_F(RuvServerList, ArrivalAndDepartureSetStatusCapabilitiesAndEndTyping) {
    rig.Receive(ListFrame({{"G", 7, 0, 1, {}}, {"100300", 7, 1, 0, {}}}));
    const unsigned int contact = ContactNamed("100300");
    rig.model.Take();
    // The capability the code names for status 10, sent as its 16 raw bytes.
    const RuvCapabilityGuid lunch = *RuvCapabilities::ForStatus(10);
    const std::string caps(reinterpret_cast<const char*>(lunch.data()), 16);
    // As the expectations below show, the byte 04 becomes directType and 0009 becomes
    // protocolVersion.
    const std::string direct = Bytes("7f000001 00001234 04 0009 00000000");
    // The name's length 6 and the name come first, then two zero bytes and a count of four TLVs;
    // of the two entries in the 0x1D TLV, only the 16-byte one becomes the icon hash.
    const std::string info = Bytes("06") + "100300" + Bytes("0000 0004") + Tlv(6, Bytes("00000001")) +
                             Tlv(0x0D, caps) + Tlv(0x0C, direct) +
                             Tlv(0x1D, Bytes("0001 00 05 0102030405") + Bytes("0001 01 10") + std::string(16, 'h'));
    rig.Receive(Snac(3, 0x0B, info));
    const RuvContactPresence& presence = List().FindBuddy(CYolString(u"100300"))->presence;
    EXPECT_EQ(presence.status, 10);  // lunch, carried by its capability over "away"
    EXPECT_EQ(presence.protocolVersion, 9u);
    EXPECT_EQ(presence.directType, 4u);
    EXPECT_EQ(presence.iconHash, std::string(16, 'h'));
    // One arrival yields exactly one status event, carrying the capability's status.
    EXPECT_EQ(rig.model.Take(), (std::vector<std::string>{"status " + std::to_string(contact) + " 10"}));

    // A typing notice first marks the contact as typing, so the departure has a typing state to
    // end; its events are then discarded.
    rig.Receive(Snac(4, 0x14, Bytes("0000000000000000 0001 06") + "100300" + Bytes("0002")));
    rig.model.Take();
    rig.Receive(Snac(3, 0x0C, Bytes("06") + "100300" + Bytes("0000 0000")));
    // Departure resets the status to 0 and then turns typing off, in that order.
    EXPECT_EQ(rig.model.Take(), (std::vector<std::string>{"status " + std::to_string(contact) + " 0",
                                                          "typing " + std::to_string(contact) + " off"}));
    // Without a direct-connection block the type is unknown.
    rig.Receive(Snac(3, 0x0B, Bytes("06") + "100300" + Bytes("0000 0000")));
    EXPECT_EQ(List().FindBuddy(CYolString(u"100300"))->presence.directType, 0xFFu);
}

TEST_F(RuvServerList, AnOnlineContactsRecordCarriesItsExtendedStatusAndClientPicture) {
    rig.Receive(ListFrame({{"G", 7, 0, 1, {}}, {"100300", 7, 1, 0, {}}}));
    const unsigned int contact = ContactNamed("100300");
    CRuvListItem& item = *List().FindBuddy(CYolString(u"100300"));
    // The extended status and client picture are set directly on the presence while it is still
    // offline.
    item.presence.xStatus = 4;
    item.presence.clientPicture = 901;
    Protocols::ContactStatusInfo offline;
    List().BuildContactStatus(contact, offline);
    // While offline, neither one shows: there is one icon and no extra icon.
    EXPECT_EQ(offline.icons.Count(), 1);
    EXPECT_EQ(offline.extraIcons.Count(), 0);

    // Status 2 makes the contact count as online for the record.
    item.presence.status = 2;
    Protocols::ContactStatusInfo online;
    List().BuildContactStatus(contact, online);
    ASSERT_EQ(online.icons.Count(), 2);
    // The second icon is plugin image 25, the one the test expects for extended status 4.
    EXPECT_EQ(online.icons[1][0], RuvPlugin::ImageId(25));
    ASSERT_EQ(online.extraIcons.Count(), 1);
    // The extra icon is the client picture id exactly as stored.
    EXPECT_EQ(online.extraIcons[0][0], 901u);
}

}  // namespace
