// The bytes of every packet the plug-in sends, written out by hand from the
// wire layout, and the reading of what arrives: bounded counts and the
// reassembly of packets split or joined anywhere.

#include "CZemContactList.h"
#include "MrimLogin.h"
#include "MrimMessages.h"
#include "MrimPacketAssembler.h"
#include "ZemStatuses.h"
#include "ZemTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace ZemTest;

// "efbeadde" "13000100", then sequence, type and length as 8 hex digits
// little-endian, then 24 zero bytes of addresses and reserved space.
std::string HeaderHex(const char* sequence, const char* type, const char* length) {
    // The result is 88 hex digits, a 44-byte header: 16 fixed digits, 24 from the three arguments,
    // then 48 zeros; the tests elsewhere take a packet's body as everything from byte 44 on.
    return std::string("efbeadde13000100") + sequence + type + length + std::string(48, '0');
}

// Each expected length is the body's byte count in hex: for "change status away", 4 + 4 + 11
// letters + 4 + 4 + 4 = 31, written "1f000000".
TEST(MrimWire, OutgoingPacketsMatchTheirGoldenBytes) {
    RecordingPacketSink sink;
    RecordingListModel model;
    CZemContactList list(model, [](const CYolString&) {});
    // The list is loaded and reconciled first so that the model holds rows for bob and the group,
    // whose model ids the sends below are given.
    LoadList(list, ListBody({"G"}, {{0, 0, "bob@mail.ru", "Bob", 0, 1}}));
    list.Reconcile();
    const unsigned int bob = model.Find("bob@mail.ru");
    const unsigned int group = model.Find("G");
    ZemTyping typing([](const CYolString&, bool) {});
    MrimMessages messages(sink, list, model, typing,
                          {[] { return true; }, [](int) { return CYolString(); }, [](int) { return 0; },
                           [] { return int64_t{0}; }, [] {}});
    Protocols::MessageInfo text;
    text.contactId = bob;
    // The message id becomes the packet's sequence: 0x77 shows in the header as "77000000".
    text.messageId = 0x77;
    text.text = U("Hi");

    // Each case sends exactly one packet and names the whole of it, header included, as hex.
    struct Case {
        const char* name;
        std::function<void()> send;
        std::string hex;
    } cases[] = {
        {"hello", [&] { sink.SendPacket(MrimPacketType::Hello, {}, 1); }, HeaderHex("01000000", "01100000", "00000000")},
        {"ping", [&] { sink.SendPacket(MrimPacketType::Ping, {}, 2); }, HeaderHex("02000000", "06100000", "00000000")},
        {"change status away",
         [&] { sink.SendPacket(MrimPacketType::ChangeStatus, BuildChangeStatusBody(Protocols::Away), 3); },
         HeaderHex("03000000", "22100000", "1f000000") + "02000000" + "0b000000" + "5354415455535f41574159" +
             "00000000" + "00000000" + "ff030000"},
        {"text message", [&] { messages.SendText(text); },
         HeaderHex("77000000", "08100000", "1f000000") + "00001000" + "0b000000" + "626f62406d61696c2e7275" +
             "04000000" + "48006900" + "00000000"},
        {"typing notice", [&] { sink.next = 5; messages.SendTyping(bob); },
         HeaderHex("05000000", "08100000", "1c000000") + "00042000" + "0b000000" + "626f62406d61696c2e7275" +
             "01000000" + "20" + "00000000"},
        {"authorize", [&] { sink.next = 6; messages.SendAuthorize(bob); },
         HeaderHex("06000000", "20100000", "0f000000") + "0b000000" + "626f62406d61696c2e7275"},
        {"add group", [&] { sink.SendPacket(MrimPacketType::AddContact, list.AddGroup(7, U("Ж")), 7); },
         HeaderHex("07000000", "19100000", "1e000000") + "02000001" + "00000000" + "00000000" + "02000000" +
             "1604" + "00000000" + "00000000" + "00000000"},
        {"rename contact", [&] { sink.SendPacket(MrimPacketType::ModifyContact, list.RenameContact(8, bob, U("B")), 8); },
         HeaderHex("08000000", "1b100000", "25000000") + "14000000" + "00000000" + "00000000" + "0b000000" +
             "626f62406d61696c2e7275" + "02000000" + "4200" + "00000000"},
        {"remove group", [&] { sink.SendPacket(MrimPacketType::ModifyContact, list.RemoveGroup(9, group), 9); },
         HeaderHex("09000000", "1b100000", "1a000000") + "00000000" + "01000000" + "00000000" + "00000000" +
             "02000000" + "4700" + "00000000"},
    };
    // Taking from the sink before each send drops whatever earlier cases or the set-up left, so
    // that the one packet taken after it is this case's own.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sink.Take();
        c.send();
        std::vector<std::string> sent = sink.Take();
        // A second packet, or none, fails here rather than comparing the wrong bytes.
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(ToHex(sent[0]), c.hex);
    }
}

// The owner double supplies only the name, the password and the status; its other calls do
// nothing, since building the body needs none of them.
TEST(MrimWire, LoginBodyCarriesCredentialsStatusAndClientDescription) {
    struct Owner final : MMrimLoginOwner {
        CYolString name = U("me@mail.ru"), password = U("pw");
        const CYolString& LoginName() const override { return name; }
        const CYolString& LoginPassword() const override { return password; }
        int LoginStatus() const override { return Protocols::Invisible; }
        bool OpenSession(const CYolString&, unsigned int) override { return true; }
        void StartKeepAlive(unsigned int) override {}
        void LoginAccepted(int) override {}
        void LoginRefused(const CYolString&) override {}
        void LoggedOut(bool) override {}
        void RedirectFailed(bool) override {}
    } owner;
    RecordingPacketSink sink;
    MrimLogin login(sink, owner);
    const std::string agent = "client=\"Yol Mobile WM\" version=\"2.0\" build=\"2142\"";
    const std::string description = "Yol Mobile WM (build 2142);";
    // The raw pieces are given with explicit lengths because they hold zero bytes, which a plain C
    // string would end at.
    const std::string expected = MrimBodyWriter()
                                     .Raw(std::string("\x0a\0\0\0me@mail.ru\x02\0\0\0pw", 20))
                                     .Raw(std::string("\x01\0\0\x80", 4))
                                     .Raw(std::string("\x10\0\0\0STATUS_INVISIBLE", 20))
                                     .Raw(std::string(8, '\0'))
                                     .Raw(std::string("\xff\x03\0\0", 4))
                                     .LPS(agent)
                                     .Raw(std::string("\x02\0\0\0ru", 6))
                                     .LPS(description)
                                     .Take();
    // Both sides are compared as hex so that a mismatch shows which bytes differ.
    EXPECT_EQ(ToHex(login.LoginBody()), ToHex(expected));
}

TEST(MrimWire, ReaderFailsACountPastTheBodyAndEveryReadAfterIt) {
    // The count says 9 bytes, but only 7 follow it, so the string fails and the reader stays
    // failed even though a whole number could still be read.
    MrimBodyReader body(std::string_view("\x09\0\0\0abc\x01\0\0\0", 11));
    EXPECT_TRUE(body.LPS().empty());
    EXPECT_TRUE(body.Failed());
    uint32_t value = 7;
    EXPECT_FALSE(body.UL(value));
}

// Fields are taken whole or not at all: a short one fails the reader,
// takes nothing, and every read after it answers nothing.
TEST(MrimWire, ReaderTakesWholeFieldsOnlyAndStaysFailed) {
    // The 14 bytes are a count of 2, "hi", the number 42 and "rest", so 4 bytes remain once the
    // first two fields are read.
    MrimBodyReader body(std::string_view("\x02\0\0\0hi\x2A\0\0\0rest", 14));
    EXPECT_EQ(body.LPS(), "hi");
    uint32_t value = 0;
    EXPECT_TRUE(body.UL(value));
    EXPECT_EQ(value, 42u);
    // Asking for zero bytes succeeds without failing the reader; asking for 5 of the 4 left fails
    // it and moves nothing, so Remaining still gives 4.
    EXPECT_TRUE(body.Bytes(0).empty());
    EXPECT_FALSE(body.Failed());
    EXPECT_TRUE(body.Bytes(5).empty());
    EXPECT_TRUE(body.Failed());
    EXPECT_EQ(body.Remaining(), 4);
    EXPECT_TRUE(body.Rest().empty());
    EXPECT_FALSE(body.Skip(1));
    // A failed number read sets its output to 0: the 42 read before is overwritten.
    EXPECT_FALSE(body.UL(value));
    EXPECT_EQ(value, 0u);

    // Three bytes are one short of a number, so the read fails, zeroes the output and takes none
    // of them.
    MrimBodyReader shortNumber(std::string_view("\x01\x02\x03", 3));
    value = 7;
    EXPECT_FALSE(shortNumber.UL(value));
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(shortNumber.Remaining(), 3);
    MrimBodyReader backwards(std::string_view("abcd", 4));
    // A negative skip fails the reader as a count past the body does.
    EXPECT_FALSE(backwards.Skip(-1));
    EXPECT_TRUE(backwards.Failed());
}

// The stream holds 48 + 44 + 48 = 140 bytes, fed whole and in pieces of 1, 17 and 44, so headers
// and bodies are split at many points.
TEST(MrimWire, AssemblerHandsOutJoinedAndSplitPacketsWhole) {
    const std::string one = Packet(MrimPacketType::HelloAck, 1, std::string("\x1e\0\0\0", 4));
    const std::string two = Packet(MrimPacketType::LoginAck, 2, {});
    std::string wrongMagic = Packet(MrimPacketType::Logout, 3, std::string("\x10\0\0\0", 4));
    // Only the first byte of the third packet's header is changed; its type is still expected
    // among those handed out.
    wrongMagic[0] = 'X';
    const std::string stream = one + two + wrongMagic;
    for (size_t piece : {stream.size(), size_t{1}, size_t{17}, size_t{44}}) {
        SCOPED_TRACE(piece);
        MrimPacketAssembler assembler;
        std::vector<uint32_t> types;
        for (size_t at = 0; at < stream.size(); at += piece) {
            assembler.Append(std::string_view(stream).substr(at, piece));
            MrimPacket packet;
            // Every whole packet is drained after each append; a packet split across pieces waits
            // in the buffer until its last byte arrives.
            while (assembler.Next(packet) == MrimPacketAssembler::Result::Packet)
                types.push_back(packet.header.type);
        }
        EXPECT_EQ(types, (std::vector<uint32_t>{0x1002, 0x1004, 0x1013}));
        // Nothing is left buffered once all three packets are out, whatever the piece size.
        EXPECT_EQ(assembler.Buffered(), 0u);
    }
}

TEST(MrimWire, AssemblerRefusesABodyLargerThanItsCap) {
    MrimPacketAssembler assembler;
    std::string header = Packet(MrimPacketType::ContactList, 1, {});
    const uint32_t huge = MrimPacketAssembler::kMaxBody + 1;
    // Bytes 16 to 19 of the header are its body length, written little-endian, so the header
    // claims one byte more than the cap.
    for (int i = 0; i < 4; ++i)
        header[16 + i] = static_cast<char>((huge >> (8 * i)) & 0xFF);
    assembler.Append(header);
    MrimPacket packet;
    // The refusal comes from the header alone, before any body byte has arrived.
    EXPECT_EQ(assembler.Next(packet), MrimPacketAssembler::Result::Broken);
}

}  // namespace
