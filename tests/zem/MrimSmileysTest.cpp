// Smiley tags and cartoons of received messages as plain text: which tags
// are replaced and by what, which stay as they were, and how a flash message
// becomes a notice.

#include "MrimMessages.h"
#include "MrimSmileys.h"
#include "ZemTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace ZemTest;

// Rows whose output equals their input are tags left as they were: an unknown id or img number, a
// broken alt, a missing or overlong img number, an unclosed tag, and a smile tag wrapping another
// tag. Tag names match in any case, and the text around a tag, including Cyrillic and emoji,
// passes through unchanged.
TEST(MrimSmileys, TagsWithATextAreReplacedAndTheRestStay) {
    const struct {
        const char* in;
        const char* out;
    } rows[] = {
        {"a<SMILE>id=413 alt=':-)'</SMILE>b", "a*THUMBS UP*b"},
        {"<smile>id=421 alt=':-)'</smile>", ":-)"},
        {"<smile>id=0x alt=':-P'</smile>", ":-p"},
        {"<smile>id=999</smile>", "<smile>id=999</smile>"},
        {"<smile>alt='broken</smile>", "<smile>alt='broken</smile>"},
        {"<###20###img12> и <###20###img39>", ":-) и *IN LOVE*"},
        {"<###20###IMG3>", "\\m/"},
        {"<###20###img1>", "<###20###img1>"},
        {"<###20###img>", "<###20###img>"},
        {"<###20###img99999999999>", "<###20###img99999999999>"},
        {"x<###20###img12", "x<###20###img12"},
        {"<smile>id=426", "<smile>id=426"},
        {"<smile>id=426</smile><smile>", ":-)<smile>"},
        {"Ёж <smile>id=402</smile><###20###img40>😀", "Ёж :-D:-*😀"},
        {"<smile><###20###img10></smile>", "<smile><###20###img10></smile>"},
        {"", ""},
    };
    // SCOPED_TRACE tags any failure with the input of the row that caused it.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.in);
        // U turns the UTF-8 literal into a CYolString, and ToUtf8 turns the result back so it can
        // be compared with a plain literal.
        EXPECT_EQ(ConvertSmileys(U(row.in)).ToUtf8(), row.out);
    }
}

// An empty result means the table has no text for that tag or code: id=425 and code 1 give
// nothing, and an alt without an id gives nothing either.
TEST(MrimSmileys, TablesGiveTextOnlyForTheirRows) {
    EXPECT_EQ(SmileTagToText(U("id=430")).ToUtf8(), "*YAHOO*");
    EXPECT_EQ(SmileTagToText(U("id=425")).ToUtf8(), "");
    EXPECT_EQ(SmileTagToText(U("alt=''")).ToUtf8(), "");
    EXPECT_EQ(SmileCodeToText(33).ToUtf8(), "]:->");
    EXPECT_EQ(SmileCodeToText(1).ToUtf8(), "");
}

// The notice prefix is followed by the first cartoon name found, so "Спасибо! Поцелуй" yields only
// "Поцелуй". A text naming no cartoon gives an empty string.
TEST(MrimSmileys, FlashMessagesBecomeANoticeNamingTheFirstCartoon) {
    const struct {
        const char* in;
        const char* out;
    } rows[] = {
        {"<flash>Круто!</flash>", "Собеседник прислал мульт: Круто!"},
        {"Спасибо! Поцелуй", "Собеседник прислал мульт: Поцелуй"},
        {"Жжёшь!", "Собеседник прислал мульт: Жжёшь!"},
        {"nothing named", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.in);
        EXPECT_EQ(CartoonToText(U(row.in)).ToUtf8(), row.out);
    }
}

TEST(MrimSmileys, ReceivedMessagesAreDeliveredWithTextSmileys) {
    RecordingPacketSink sink;
    RecordingListModel model;
    CZemContactList list(model, [](const CYolString&) {});
    LoadList(list, ListBody({"Friends"}, {{0, 0, "bob@mail.ru", "Bob", 0, 1}}));
    list.Reconcile();
    ZemTyping typing([](const CYolString&, bool) {});
    // The callbacks are stubs that return fixed values, so only the message path is exercised.
    MrimMessages messages(sink, list, model, typing,
                          {[] { return true; }, [](int) { return CYolString(); }, [](int) { return 0; },
                           [] { return int64_t{0}; }, [] {}});
    const struct {
        uint32_t flags;
        const char* text;
        const char* shown;  // "" when nothing is shown
    } rows[] = {
        {0x00100000, "hi <smile>id=426</smile>", "hi :-)"},
        {0x00108000, "Круто!", "Собеседник прислал мульт: Круто!"},
        {0x00108000, "<smile>id=426</smile>", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        // Clearing first makes back() this row's message and lets an empty list mean nothing was
        // shown.
        model.messages.clear();
        const std::string body =
            MrimBodyWriter().UL(1).UL(row.flags).LPS("bob@mail.ru").LpsUtf16(U(row.text)).LPS({}).Take();
        Hand(ReadIncomingMessage, messages, &MrimMessages::OnIncoming, MrimPacket{MrimHeader{}, body});
        // The third row sends the flash flag value with a text that names no cartoon, and nothing
        // reaches the model.
        EXPECT_EQ(model.messages.empty() ? "" : model.messages.back().text.ToUtf8(), row.shown);
    }
}

}  // namespace
