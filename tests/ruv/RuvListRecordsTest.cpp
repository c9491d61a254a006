// The server-side list's records: a list in parts with and without its
// change time, items with and without TLVs, lengths that overrun what
// arrived, the edit acknowledgement and the authorization messages.

#include "RuvListRecords.h"
#include "RuvTestSupport.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

using RuvTest::Bytes;
using RuvTest::Hex;
using RuvTest::Snac;

using RuvTest::U8;

// "name group/item type tlvs"
std::string Item(const CSsiItem& item) {
    return item.name.ToUtf8() + " " + std::to_string(item.groupId) + "/" + std::to_string(item.itemId) + " " +
           std::to_string(item.type) + " " + std::to_string(item.tlvs.Count());
}

std::vector<std::string> Items(const SsiListBody& list) {
    std::vector<std::string> out;
    for (const CSsiItem& item : list.items)
        out.push_back(Item(item));
    return out;
}

TEST(RuvListRecords, ListPartsGiveTheirItemsAndTheLastOneTheChangeTime) {
    const std::string group = "0007" + Hex("Friends") + "0001 0000 0001 0000";
    const std::string buddy = "0006" + Hex("100300") + "0001 0402 0000 000c 01310004" + Hex("Ив") + "0066 0000";
    struct Case {
        const char* name;
        std::string payload;
        uint16_t flags;
        std::vector<std::string> items;
        uint32_t changeTime;
        bool whole;
    } cases[] = {
        {"empty last part", "00 0000 5f000000", 0, {}, 0x5F000000, true},
        {"a part with more to come", "00 0002" + group + buddy, 1, {"Friends 1/0 1 0", "100300 1/1026 0 2"}, 0, true},
        {"the last part", "00 0001" + group + "5f000001", 0, {"Friends 1/0 1 0"}, 0x5F000001, true},
        {"the change time missing", "00 0001" + group, 0, {"Friends 1/0 1 0"}, 0, false},
        {"more items announced than sent", "00 0003" + group + buddy, 1, {"Friends 1/0 1 0", "100300 1/1026 0 2"}, 0,
         false},
        {"a name longer than the frame", "00 0001 00ff 4142", 0, {}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string frame = Snac(0x13, 6, Bytes(c.payload), c.flags);
        CSnacRoster roster;
        EXPECT_NE(roster.Unpack(U8(frame), frame.size()), 0u);
        EXPECT_EQ(roster.LastPart(), c.flags == 0);
        EXPECT_EQ(Items(roster.list), c.items);
        EXPECT_EQ(roster.list.changeTime, c.changeTime);
        EXPECT_EQ(roster.list.whole, c.whole);

        // Read into the reader's own places, the same items in the same
        // order, a place asked for only by an item read in full, and none
        // kept in the record.
        CSnacRoster taking;
        std::deque<CSsiItem> placed;
        taking.list.place = [&]() -> CSsiItem& { return placed.emplace_back(); };
        EXPECT_NE(taking.Unpack(U8(frame), frame.size()), 0u);
        std::vector<std::string> taken;
        for (const CSsiItem& item : placed)
            taken.push_back(Item(item));
        EXPECT_EQ(taken, c.items);
        EXPECT_TRUE(taking.list.items.empty());
        EXPECT_EQ(taking.list.whole, c.whole);
    }
}

TEST(RuvListRecords, TheCachedCopyIsReadWithoutAFrame) {
    SsiListBody list;
    const std::string body = Bytes("00 0001 0001 41 0000 0000 0001 0000 5f000002");
    EXPECT_EQ(list.Parse(body, true), body.size());
    EXPECT_EQ(Items(list), (std::vector<std::string>{"A 0/0 1 0"}));
    EXPECT_EQ(list.changeTime, 0x5F000002u);
}

// The items of a list share the bytes they were read from: an edit of one
// item's TLVs reaches neither the other items nor a copy, and every item
// outlives the body it came in.
TEST(RuvListRecords, ItemsKeepTheirOwnTlvsAfterTheBodyAndEachOthersEdits) {
    std::vector<CSsiItem> items;
    {
        SsiListBody body;
        body.Parse(Bytes("00 0002" "0001 41 0001 0400 0000 0005 0131000141" "0001 42 0001 0401 0000 0005 0131000142"),
                   false);
        items = std::move(body.items);
    }
    ASSERT_EQ(items.size(), 2u);
    const OscarTlvs copy = items[0].tlvs;
    items[0].tlvs.Set(0x0131, "Alice");
    items[1].tlvs.Append(0x0066, {});
    EXPECT_EQ(Hex(items[0].tlvs.Bytes()), "01310005" + Hex("Alice"));
    EXPECT_EQ(Hex(items[1].tlvs.Bytes()), "0131000142" "00660000");
    EXPECT_EQ(Hex(copy.Bytes()), "0131000141");
    EXPECT_TRUE(items[1].tlvs.RemoveFirst(0x0131));
    EXPECT_TRUE(items[1].tlvs.RemoveFirst(0x0066));
    EXPECT_EQ(items[1].tlvs.Count(), 0u);
    EXPECT_EQ(Hex(copy.Bytes()), "0131000141");
}

TEST(RuvListRecords, AcknowledgementAndAuthorizationMessages) {
    std::string ack = Snac(0x13, 0x0E, Bytes("000e 0000"));
    CSnacSsiAck result;
    ASSERT_NE(result.Unpack(U8(ack), ack.size()), 0u);
    EXPECT_EQ(result.result, 0x0E);

    std::string request = Snac(0x13, 0x19, Bytes("06" + Hex("100300") + "0004" + Hex("plz!")));
    CSnacAuthRequest asked;
    ASSERT_NE(asked.Unpack(U8(request), request.size()), 0u);
    EXPECT_EQ(asked.screenName.ToUtf8(), "100300");
    EXPECT_EQ(asked.reason.ToUtf8(), "plz!");

    std::string refusal = Snac(0x13, 0x1B, Bytes("06" + Hex("100300") + "00 0000"));
    CSnacAuthReply reply;
    ASSERT_NE(reply.Unpack(U8(refusal), refusal.size()), 0u);
    EXPECT_FALSE(reply.granted);
    EXPECT_TRUE(reply.reason.IsEmpty());

    // Each message cut short is refused by its own record.
    const std::string shortAck = Snac(0x13, 0x0E, Bytes("00"));
    const std::string shortRequest = Snac(0x13, 0x19, Bytes("09 3130"));
    const std::string shortReply = Snac(0x13, 0x1B, Bytes("02 3130 01 0005 41"));
    EXPECT_EQ(CSnacSsiAck().Unpack(U8(shortAck), shortAck.size()), 0u);
    EXPECT_EQ(CSnacAuthRequest().Unpack(U8(shortRequest), shortRequest.size()), 0u);
    EXPECT_EQ(CSnacAuthReply().Unpack(U8(shortReply), shortReply.size()), 0u);
}

}  // namespace
