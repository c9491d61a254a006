// The typed views of received MRIM packets: what each reads from a whole
// body, which of its truncations still read (and so are handled) and which
// are dropped, and string counts that run past the body.

#include "MrimViews.h"
#include "ZemTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace {

using namespace ZemTest;

// A view rendered as text, or none when the body does not read.
using Render = std::function<std::optional<std::string>(std::string_view)>;

template <typename View, typename Read, typename Text>
Render Rendered(Read read, Text text) {
    return [read, text](std::string_view body) -> std::optional<std::string> {
        std::optional<std::string> out;
        MrimHeader header;
        header.sequence = 77;
        TakeMrimPacket(read, MrimPacket{header, body}, [&](const View& view) { out = text(view); });
        return out;
    };
}

std::string N(uint32_t value) { return std::to_string(value); }

const std::string kMail =
    "From: bob@mail.ru\nDate: d\nX-MRIM-Flags: 00100000\nContent-Type: text/plain\n\nSABpAA==\n";

struct Case {
    const char* kind;
    Render read;
    std::string body;
    std::string text;  // the whole body's view
    size_t shortest;   // the shortest truncation that still reads
};

std::vector<Case> Cases() {
    return {
        {"HelloAck", Rendered<MrimHelloAckView>(ReadHelloAck, [](auto& v) { return N(v.pingPeriod); }),
         MrimBodyWriter().UL(30).Take(), "30", 0},
        {"LoginReject", Rendered<MrimLoginRejectView>(ReadLoginReject, [](auto& v) { return v.reason.ToUtf8(); }),
         MrimBodyWriter().LpsUtf8(U("Invalid login")).Take(), "Invalid login", 0},
        {"Logout", Rendered<MrimLogoutView>(ReadLogout, [](auto& v) { return N(v.otherComputer); }),
         MrimBodyWriter().UL(0x10).Take(), "1", 0},
        {"ConnectionParams",
         Rendered<MrimConnectionParamsView>(ReadConnectionParams, [](auto& v) { return N(v.pingPeriod); }),
         MrimBodyWriter().UL(45).Take(), "45", 4},
        {"IncomingMessage",
         Rendered<MrimIncomingMessageView>(ReadIncomingMessage,
                                           [](auto& v) {
                                               return N(v.id) + " " + N(v.flags) + " " + v.from.ToUtf8() + " " +
                                                      std::string(v.text);
                                           }),
         MrimBodyWriter().UL(9).UL(0x80).LPS("bob@mail.ru").LPS("hi").Take(), "9 128 bob@mail.ru hi", 29},
        // The id alone reads: the message is deleted even when its mail does not.
        {"OfflineMessage",
         Rendered<MrimOfflineMessageView>(ReadOfflineMessage,
                                          [](auto& v) {
                                              return std::string(v.id) + " " + (v.mail ? v.mail->from : "-");
                                          }),
         MrimBodyWriter().Raw("12345678").UL(0).Raw(kMail).Take(), "12345678 bob@mail.ru", 8},
        {"MessageStatus",
         Rendered<MrimMessageStatusView>(ReadMessageStatus,
                                         [](auto& v) { return N(v.sequence) + " " + N(v.status); }),
         MrimBodyWriter().UL(0).Take(), "77 0", 4},
        {"AuthorizeAck", Rendered<MrimAuthorizeAckView>(ReadAuthorizeAck, [](auto& v) { return v.address.ToUtf8(); }),
         MrimBodyWriter().LPS("bob@mail.ru").Take(), "bob@mail.ru", 15},
        // Entries cut short end the list; the header with its masks must be whole.
        {"ContactList",
         Rendered<MrimContactListView>(ReadContactList,
                                       [](auto& v) {
                                           std::string out = N(v.result);
                                           for (const ZemGroup& g : v.groups)
                                               out += " g:" + g.name.ToUtf8() + "@" + N(g.index);
                                           for (const ZemContact& c : v.contacts)
                                               out += " c:" + c.address.ToUtf8() + "/" + c.nick.ToUtf8() + "#" +
                                                      N(c.serverId);
                                           return out;
                                       }),
         ListBody({"Friends"}, {{0, 0, "bob@mail.ru", "", 0, 1}}), "0 g:Friends@0 c:bob@mail.ru/bob#20", 25},
        // The user agent may be cut; the address may not.
        {"UserStatus",
         Rendered<MrimUserStatusView>(ReadUserStatus,
                                      [](auto& v) {
                                          return N(v.status) + " " + v.uri.ToUtf8() + " " + v.title.ToUtf8() + " " +
                                                 v.address.ToUtf8() + " " + v.userAgent.ToUtf8();
                                      }),
         MrimBodyWriter()
             .UL(1)
             .LpsUtf8(U("status_chat"))
             .LpsUtf16(U("Чат"))
             .LpsUtf16(U(""))
             .LpsUtf8(U("bob@mail.ru"))
             .UL(0)
             .LpsUtf8(U("client=x"))
             .Take(),
         "1 status_chat Чат bob@mail.ru client=x", 48},
        {"ListAck",
         Rendered<MrimListAckView>(ReadListAck,
                                   [](auto& v) { return N(v.sequence) + " " + N(v.result) + " " + N(v.newId); }),
         MrimBodyWriter().UL(0).UL(7).Take(), "77 0 7", 4},
        // Pairs after one cut short are left out; the parameters still read.
        {"UserParams",
         Rendered<MrimUserParamsView>(ReadUserParams,
                                      [](auto& v) {
                                          std::string out;
                                          for (const auto& [key, value] : v.params)
                                              out += key + "=" + value.ToUtf8() + ";";
                                          return out;
                                      }),
         MrimBodyWriter().LPS("MESSAGES.UNREAD").LpsUtf16(U("3")).Take(), "MESSAGES.UNREAD=3;", 0},
        {"MailboxStatus", Rendered<MrimMailboxStatusView>(ReadMailboxStatus, [](auto& v) { return N(v.unread); }),
         MrimBodyWriter().UL(3).Take(), "3", 4},
        {"NewMail",
         Rendered<MrimNewMailView>(ReadNewMail,
                                   [](auto& v) { return v.sender.ToUtf8() + " " + v.subject.ToUtf8(); }),
         MrimBodyWriter().UL(1).Lps1251(U("Боб")).Lps1251(U("Hi")).Take(), "Боб Hi", 17},
        {"MailSession",
         Rendered<MrimMailSessionView>(ReadMailSession,
                                       [](auto& v) { return N(v.result) + " " + v.key.ToUtf8(); }),
         MrimBodyWriter().UL(1).LPS("key").Take(), "1 key", 11},
        // A broken answer reads as no answer, so that a search still ends.
        {"Directory",
         Rendered<MrimDirectoryView>(ReadDirectory,
                                     [](auto& v) {
                                         return N(v.sequence) + " " + N(v.answer.result) + " " +
                                                N(static_cast<uint32_t>(v.answer.rows.size()));
                                     }),
         MrimBodyWriter().UL(1).UL(1).UL(10).UL(0).LPS("Username").LPS("bob").Take(), "77 1 1", 0},
    };
}

TEST(MrimViews, EachKindReadsItsWholeBodyAndOnlyTheTruncationsItCanHandle) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(c.read(c.body), c.text);
        for (size_t size = 0; size < c.body.size(); ++size) {
            SCOPED_TRACE(size);
            // A copy of exactly that size, so that a read past it is a fault
            // the sanitizer sees.
            const std::string cut = c.body.substr(0, size);
            EXPECT_EQ(c.read(cut).has_value(), size >= c.shortest);
        }
    }
}

// A string whose count runs past the body: a view that needs the string is
// dropped; one that can do without reads with it left out.
TEST(MrimViews, StringCountsPastTheBodyAreNeverRead) {
    const std::string huge = MrimBodyWriter().UL(0xFFFFFFF0).Take() + "abc";
    std::map<std::string, Render> reads;
    for (const Case& c : Cases())
        reads.emplace(c.kind, c.read);
    const struct {
        const char* kind;
        std::string body;
        std::optional<std::string> text;
    } cases[] = {
        {"LoginReject", huge, ""},
        {"IncomingMessage", MrimBodyWriter().UL(9).UL(0).Take() + huge, std::nullopt},
        {"IncomingMessage", MrimBodyWriter().UL(9).UL(0).LPS("bob@mail.ru").Take() + huge, std::nullopt},
        {"AuthorizeAck", huge, std::nullopt},
        {"ContactList", MrimBodyWriter().UL(0).UL(1).Take() + huge, std::nullopt},
        {"ContactList", MrimBodyWriter().UL(0).UL(1).LPS("us").LPS("uussuus").UL(0).Take() + huge, "0"},
        {"UserStatus", MrimBodyWriter().UL(1).Take() + huge, std::nullopt},
        {"UserParams", MrimBodyWriter().LPS("A").LpsUtf16(U("1")).LPS("B").Take() + huge, "A=1;"},
        {"NewMail", MrimBodyWriter().UL(1).LPS("a").Take() + huge, std::nullopt},
        {"MailSession", MrimBodyWriter().UL(1).Take() + huge, std::nullopt},
        {"Directory", MrimBodyWriter().UL(1).UL(1).UL(10).UL(0).Take() + huge, "77 0 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + ToHex(c.body));
        EXPECT_EQ(reads.at(c.kind)(c.body), c.text);
    }
}

// Whatever the contact mask, its first five numbers and seven texts are the
// contact's fields in their order, the fields past them and letters other
// than 'u' and 's' are stepped over, and each record starts where the one
// before it ended; a record cut short is not taken.
TEST(MrimViews, ContactMasksOfEveryShapeReadTheSameFields) {
    const uint32_t numbers[] = {ZemFlags::kUnicodeName, 1, ZemFlags::kAuthPending, 1, 0x3FF, 0xAAAA, 0xBBBB};
    const std::string texts[] = {"bob@mail.ru", ToUtf16Bytes(U("Боб")), "+7", "status_1", "Here", "", "client=x",
                                 "extra", "more"};
    auto body = [&](std::string_view mask, int records, size_t cut = 0) {
        MrimBodyWriter w;
        w.UL(0).UL(1).LPS("us").LPS(mask).UL(0).LPS("G");
        for (int r = 0; r < records; ++r) {
            size_t u = 0, t = 0;
            for (char letter : mask) {
                if (letter == 'u')
                    w.UL(numbers[u++]);
                else if (letter == 's')
                    w.LPS(texts[t++]);
            }
        }
        std::string out = w.Take();
        return out.substr(0, out.size() - cut);
    };
    auto render = [](const MrimContactListView& v) {
        std::string out;
        for (const ZemContact& c : v.contacts)
            out += N(c.flags) + "," + N(c.groupIndex) + "," + c.address.ToUtf8() + "," + c.nick.ToUtf8() + "," +
                   N(c.serverFlags) + "," + N(c.status) + "," + c.phone.ToUtf8() + "," + c.statusUri.ToUtf8() +
                   "," + c.statusTitle.ToUtf8() + "," + c.userAgent.ToUtf8() + "," + N(c.features) + "#" +
                   N(c.serverId) + ";";
        return out;
    };
    const std::string full = "512,1,bob@mail.ru,Боб,1,1,+7,status_1,Here,client=x,1023#";
    const struct {
        const char* mask;
        size_t cut;
        std::string one;  // each record as it reads
        int records;
    } cases[] = {
        {"uussuus", 0, "512,1,bob@mail.ru,Боб,1,1,+7,,,,0#", 2},
        {"uussuussssus", 0, full, 2},
        {"uussuussssusuuss", 0, full, 2},
        {"uxussu-ussssus", 0, full, 2},
        {"uussuussssus", 1, full, 1},
        {"uussuussssusuuss", 5, full, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mask) + " cut " + N(static_cast<uint32_t>(c.cut)));
        const std::optional<MrimContactListView> view = ReadContactList(body(c.mask, 2, c.cut));
        ASSERT_TRUE(view);
        std::string expected;
        for (int r = 0; r < c.records; ++r)
            expected += c.one + N(20 + r) + ";";
        EXPECT_EQ(render(*view), expected);
        // The whole records are counted before they are read: the table
        // takes them without growing.
        if (c.cut == 0) {
            EXPECT_EQ(view->contacts.capacity(), static_cast<size_t>(c.records));
        }
    }
}

TEST(MrimViews, ARefusedListAndAnUnopenedMailSessionReadWithoutTheirEntries) {
    EXPECT_EQ(ReadContactList(MrimBodyWriter().UL(2).Take())->result, 2u);
    EXPECT_TRUE(ReadContactList(MrimBodyWriter().UL(2).Take())->groups.empty());
    const std::optional<MrimMailSessionView> closed = ReadMailSession(MrimBodyWriter().UL(0).Take());
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->result, 0u);
    EXPECT_TRUE(closed->key.IsEmpty());
}

}  // namespace
