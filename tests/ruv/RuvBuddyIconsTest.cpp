// Buddy icons: the picture kinds told by their first bytes and the file
// names they give, the icon files, and the icon service's connection over a
// recording sockets service: its address, its sign-on and numbering, its
// queue of requests and the replies it reads.

#include "CMD5.h"
#include "CRuvAvatarConnection.h"
#include "RuvBuddyIcons.h"
#include "RuvIconFiles.h"
#include "RuvIconPackets.h"
#include "RecordingSockets.h"
#include "RuvTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>


namespace {

using RuvTest::Bytes;
using RuvTest::Flap;
using RuvTest::Hex;
using RuvTest::Snac;

// An icon reply as the service sends it: the name, icon id and flags, the
// hash asked for with its four trailing bytes, the hash and the icon.
std::string IconReply(const std::string& name, const std::string& hash, const std::string& icon,
                      int declaredLength = -1) {
    // Writes the name as a byte string, then icon id 1 and flags 1, then the hash, four zero bytes
    // and the hash again, so the reply's two hash fields are always equal.
    OscarWriter out;
    out.ByteString(name).U16(1).U8(1).ByteString(hash).U32(0).ByteString(hash);
    // The length field is the icon's size unless the caller declares one; declaring more than the
    // bytes that follow builds a reply whose icon runs past the frame.
    out.U16(static_cast<uint16_t>(declaredLength < 0 ? icon.size() : static_cast<size_t>(declaredLength)));
    out.Bytes(icon);
    // Wraps the payload in a family 0x10, subtype 0x07 frame.
    return Snac(0x10, 0x07, out.Data());
}

// kPng is 16 bytes long, which is the icon size the owner logs below expect; kGif is 10 bytes.
const std::string kPng = Bytes("89504e470d0a1a0a 0000000d49484452");
const std::string kGif = Bytes("474946383961 0100 0100");

// The hash the icon service keeps an icon by.
std::string Md5(const std::string& icon) {
    // The digest comes back as raw bytes, not text, so tests pass it through Hex wherever it is
    // shown or named as a file.
    unsigned char digest[CMD5::DigestLength];
    CMD5::Hash(icon.data(), static_cast<unsigned int>(icon.size()), digest);
    return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

TEST(RuvIconFiles, TheFirstBytesChooseTheExtensionOfTheHashName) {
    const struct {
        const char* data;
        const char* hash;
        const char* name;
    } cases[] = {
        {"89504e470d0a1a0a", "01ab", "01ab.png"},
        {"4749463839610100", "01ab", "01ab.gif"},
        {"ffd8ffe000104a46", "00ff10", "00ff10.jpg"},
        {"ffd8ffe1", "00ff10", "00ff10.jpg"},
        // Start of image without an APP0 or APP1 marker: not taken as JPEG.
        {"ffd8ffdb0043", "01ab", "01ab.hex"},
        {"424d3600", "01ab", "01ab.bmp"},
        {"00010203", "01ab", "01ab.hex"},
        {"ffd8ff", "01ab", "01ab.hex"},
        {"", "01ab", "01ab.hex"},
        // No hash, or one too long to name a file by, names nothing.
        {"89504e47", "", ""},
        {"89504e47", "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20", ""},
    };
    // Each case sniffs the kind from the data, then names the file by the hash in hex plus that
    // kind's extension; a 32-byte hash gives 64 hex digits and ".png", 68 characters, while the
    // 33-byte case names nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        EXPECT_EQ(RuvIconStore::FileName(Bytes(c.hash), SniffIconType(Bytes(c.data))).ToUtf8(), c.name);
    }
    // The longest hash that names a file.
    EXPECT_EQ(RuvIconStore::FileName(std::string(32, '\xAB'), RuvIconType::Png).Length(), 68);
}

// PathOf and Entries come from the base fixture and point into the folder each test works in.
class IconFiles : public TempFolderTest {};

TEST_F(IconFiles, AnIconIsKeptWholeUnderItsHashAndFoundWhateverItsKind) {
    RuvIconStore store(U(PathOf("icons")));
    const std::string hash = Bytes("01ab");
    // Before anything is saved, a lookup finds nothing.
    EXPECT_TRUE(store.Find(hash).IsEmpty());
    // The file name comes from the hash and the sniffed bytes, so the PNG data lands as "01ab.png"
    // inside the store's folder.
    const CYolString path = store.Save(hash, kPng);
    EXPECT_EQ(path.ToUtf8(), PathOf("icons/01ab.png"));
    EXPECT_EQ(ReadText(path.ToUtf8()), kPng);
    EXPECT_EQ(store.Find(hash), path);
    // A picture of an unknown kind is found by the same hash rule.
    store.Save(Bytes("02"), "plain");
    EXPECT_EQ(store.Find(Bytes("02")).ToUtf8(), PathOf("icons/02.hex"));
    // No hash: nothing is written.
    EXPECT_TRUE(store.Save("", kPng).IsEmpty());
    // After the save with no hash, the only entry in the folder is "icons", so nothing was written
    // outside the store's own folder.
    EXPECT_EQ(Entries(), std::vector<std::string>{"icons"});
}

TEST(RuvIconFiles, WithoutAFolderTheFilesGoToTheProgramFolderNeverTheRoot) {
    const RuvIconStore store{CYolString()};
    EXPECT_NE(store.Folder().ToUtf8(), "/");
    EXPECT_EQ(store.Folder(), RuvIconStore::DefaultFolder());
    // "/BuddyIcons/" is 12 characters, so this checks that the default folder ends with it,
    // trailing slash included.
    EXPECT_EQ(store.Folder().ToUtf8().rfind("/BuddyIcons/"), store.Folder().Length() - 12);
}

TEST(RuvIconPackets, TheRedirectNamesTheIconServiceUnlessItSaysAnotherFamily) {
    // TLV type 5 with length 0x0e, the 14 characters of the address.
    const std::string address = "0005000e" + Hex("127.0.0.1:5191");
    // TLV type 6 of three bytes carries the cookie.
    const std::string cookie = "00060003aabbcc";
    CServiceRedirectParser plain;
    const std::string frame = Snac(1, 5, Bytes(address + cookie));
    // Unpack returns nonzero when the frame was read.
    ASSERT_NE(plain.Unpack(reinterpret_cast<const uint8_t*>(frame.data()), frame.size()), 0u);
    EXPECT_EQ(plain.address, "127.0.0.1:5191");
    EXPECT_EQ(Hex(plain.cookie), "aabbcc");
    EXPECT_TRUE(plain.ForIcons());
    CServiceRedirectParser other;
    // A leading TLV 0x0D, put before the address, makes the redirect one for another family, so
    // ForIcons turns false.
    const std::string mail = Snac(1, 5, Bytes("000d00020018" + address + cookie));
    ASSERT_NE(other.Unpack(reinterpret_cast<const uint8_t*>(mail.data()), mail.size()), 0u);
    EXPECT_FALSE(other.ForIcons());
    CServiceRedirectParser noCookie;
    const std::string half = Snac(1, 5, Bytes(address));
    // With the cookie TLV absent, Unpack fails and returns 0.
    EXPECT_EQ(noCookie.Unpack(reinterpret_cast<const uint8_t*>(half.data()), half.size()), 0u);
}

TEST(RuvIconPackets, AnIconReplyIsReadOnlyWhenTheIconLiesInsideIt) {
    const std::string hash = Bytes("00112233445566778899aabbccddeeff");
    const struct {
        const char* what;
        std::string frame;
        bool parses;
    } cases[] = {
        {"whole", IconReply("100300", hash, kPng), true},
        {"icon past the frame", IconReply("100300", hash, kPng, static_cast<int>(kPng.size()) + 1), false},
        {"cut in the hash", IconReply("100300", hash, kPng).substr(0, 16 + 7 + 10), false},
        {"no name", IconReply("", hash, kPng), false},
    };
    // The cut case keeps the 16 header bytes, 7 of name (its length byte and six characters) and
    // 10 more: three of id and flags, the hash's length byte and six of its sixteen bytes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CSnacIconReply reply;
        const bool parsed = reply.Unpack(reinterpret_cast<const uint8_t*>(c.frame.data()), c.frame.size()) != 0;
        EXPECT_EQ(parsed, c.parses);
        // Fields are checked only for the frames that should parse.
        if (parsed) {
            EXPECT_EQ(reply.screenName.ToUtf8(), "100300");
            EXPECT_EQ(reply.hash, hash);
            EXPECT_EQ(reply.icon, kPng);
        }
    }
}

// Records each callback as a line of text so a test can compare the whole sequence at once.
class RecordingIconOwner final : public MRuvIconLinkOwner {
public:
    void IconLinkReady(bool ready) override { log.push_back(ready ? "ready" : "gone"); }
    void IconReceived(const CYolString& name, std::string_view hash, std::string_view icon) override {
        // Logs the name, the hash in hex and the icon's byte count, e.g. "icon 100300 <hash> 16".
        log.push_back("icon " + name.ToUtf8() + " " + Hex(hash) + " " + std::to_string(icon.size()));
    }
    std::vector<std::string> log;
};

class IconLink : public ::testing::Test {
protected:
    // The cookie is set before any connection; it reappears in the first frame of sign-on as
    // "00060003c0ffee".
    IconLink() { link.SetCookie(Bytes("c0ffee")); }

    // The frames sent since the last call, each as "channel sequence
    // payload" in hex (SNACs: "family/subtype payload").
    std::vector<std::string> Sent() {
        // Takes every byte the recording sockets were given since the last call.
        std::string bytes = sockets.TakeSent();
        std::vector<std::string> frames;
        // Each frame has a 6-byte header: byte 1 the channel, bytes 2-3 the sequence and bytes 4-5
        // the payload length, big-endian.
        while (bytes.size() >= 6) {
            const size_t length = static_cast<uint8_t>(bytes[4]) << 8 | static_cast<uint8_t>(bytes[5]);
            const std::string frame = bytes.substr(0, 6 + length);
            bytes.erase(0, 6 + length);
            const unsigned sequence = static_cast<uint8_t>(frame[2]) << 8 | static_cast<uint8_t>(frame[3]);
            // Channel 2 frames show the low bytes of family and subtype, at offsets 7 and 9, and
            // the payload after their 16-byte header, e.g. "2 261 10/06 ...".
            std::string text = std::to_string(frame[1]) + " " + std::to_string(sequence) + " ";
            text += frame[1] == 2 ? Hex(frame.substr(7, 1)) + "/" + Hex(frame.substr(9, 1)) + " " + Hex(frame.substr(16))
                                  : Hex(frame.substr(6));
            frames.push_back(text);
        }
        return frames;
    }
    // Signs the link on up to its ready state.
    void SignOn() {
        // Connect returns 0 on success.
        ASSERT_EQ(link.Connect(), 0);
        link.OnFrame(RuvTest::Hello());
        link.OnFrame(Snac(1, 3, Bytes("00010010")));
        link.OnFrame(Snac(1, 0x18, Bytes("0001000300100001")));
        // The 01/07 frame is what makes the link ready; the split-read test reaches readiness
        // without the 01/18 frame.
        link.OnFrame(Snac(1, 7, Bytes("0000")));
    }

    YolTest::RecordingSockets sockets;
    RecordingIconOwner owner;
    // Members initialise in declaration order, so sockets and owner exist before the link is built
    // with them; the 77 is the tag the sockets record against the socket the link opens.
    CRuvAvatarConnection link{owner, [this] { return &sockets; }, 77};
};

TEST_F(IconLink, TheAddressGivesHostAndPortWith5190WhenItNamesNone) {
    const struct {
        const char* address;
        const char* host;
        unsigned int port;
    } cases[] = {
        {"icons.example.net", "icons.example.net", 5190},
        {"10.0.0.1:5191", "10.0.0.1", 5191},
        {"10.0.0.1:", "10.0.0.1", 0},
        {"10.0.0.1:70000", "10.0.0.1", 0},
        {"10.0.0.1:51x", "10.0.0.1", 0},
    };
    // With no colon the port defaults to 5190; an empty, non-numeric or out-of-range port such as
    // 70000 gives 0, and Connect then fails.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        link.SetAddress(c.address);
        EXPECT_EQ(link.Host().ToUtf8(), c.host);
        EXPECT_EQ(link.Port(), c.port);
        if (c.port == 0) {
            EXPECT_NE(link.Connect(), 0);
        }
    }
    link.SetAddress("10.0.0.1:5191");
    ASSERT_EQ(link.Connect(), 0);
    ASSERT_FALSE(sockets.connects.empty());
    EXPECT_EQ(sockets.connects.back().settings.host.ToUtf8(), "10.0.0.1");
    EXPECT_EQ(sockets.connects.back().settings.port, 5191u);
    // The recording sockets keep the tag the link passed, 77, under the live socket.
    EXPECT_EQ(sockets.live.at(sockets.connects.back().socket), 77u);
}

TEST_F(IconLink, SignsOnWithTheCookieFrom256AndSendsTheRequestQueuedBeforeItWasReady) {
    link.SetAddress("127.0.0.1:5191");
    // The request is queued before any connection exists.
    link.AddRequest(Bytes("01ab"), U("100300"));
    SignOn();
    EXPECT_TRUE(link.Ready());
    EXPECT_EQ(owner.log, std::vector<std::string>{"ready"});
    // Numbering starts at 256 and rises by one per frame; the queued request goes last, as the
    // name "100300" as a byte string, "01000101", then the hash's length byte 02 and the hash.
    EXPECT_EQ(Sent(), (std::vector<std::string>{
                          "1 256 00000001" "00060003c0ffee",
                          "2 257 01/17 00010003" "00100001",
                          "2 258 01/06 ",
                          "2 259 01/08 0001000200030004" "0005",
                          "2 260 01/02 000100030010066a" "001000010010066a",
                          "2 261 10/06 06313030333030" "01000101" "0201ab",
                      }));
    // Sending the request emptied the queue.
    EXPECT_EQ(link.Queued(), 0u);
}

TEST_F(IconLink, EachReplyLetsTheNextQueuedRequestGoAndHandsTheIconOn) {
    link.SetAddress("127.0.0.1:5191");
    link.AddRequest(Md5(kPng), U("100300"));
    link.AddRequest(Md5(kGif), U("100400"));
    link.AddRequest(Md5(kGif), U("100400"));
    SignOn();
    Sent();
    EXPECT_EQ(link.Queued(), 1u);
    link.OnFrame(IconReply("100300", Md5(kPng), kPng));
    link.OnFrame(IconReply("100400", Md5(kGif), kGif, 100));
    EXPECT_EQ(owner.log, (std::vector<std::string>{"ready", "icon 100300 " + Hex(Md5(kPng)) + " 16"}));
    const std::vector<std::string> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    // The only frame sent is the GIF request released by the PNG reply; the GIF reply declares 100
    // bytes over a 10-byte icon, so it is not read and releases nothing. Its hash is prefixed by
    // its length byte 0x10.
    EXPECT_EQ(sent[0], "2 262 10/06 06313030343030" "01000101" "10" + Hex(Md5(kGif)));
}

// One hash names the icon of every contact that shows it, so an icon is
// taken only under a hash that was asked for and only when the bytes are
// what that hash says.
TEST_F(IconLink, AnIconIsHandedOnOnlyWhenItsMd5IsAHashThatWasAskedFor) {
    link.SetAddress("127.0.0.1:5191");
    link.AddRequest(Md5(kPng), U("100300"));
    SignOn();
    owner.log.clear();
    const struct {
        const char* what;
        std::string frame;
        const char* handed;  // empty: dropped
    } steps[] = {
        {"other bytes under the hash asked for", IconReply("100300", Md5(kPng), kGif), ""},
        {"an answer nobody asked for", IconReply("100500", Md5("other"), "other"), ""},
        {"the icon asked for", IconReply("100300", Md5(kPng), kPng), "100300"},
        {"the same answer again", IconReply("100300", Md5(kPng), kPng), ""},
    };
    // Each step checks only its own effect: bytes whose MD5 differs from the hash are dropped, so
    // are hashes never asked for, and a repeat of an answer already taken is dropped too.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        link.OnFrame(step.frame);
        const std::vector<std::string> expected =
            *step.handed ? std::vector<std::string>{"icon 100300 " + Hex(Md5(kPng)) + " 16"}
                         : std::vector<std::string>{};
        EXPECT_EQ(owner.log, expected);
        // Cleared so the next step starts from an empty log.
        owner.log.clear();
    }
}

TEST_F(IconLink, NumbersStayBelow7FFFAndTheKeepAliveGoesOnlyWhileReady) {
    const struct {
        uint16_t current;
        uint16_t next;
    } cases[] = {{255, 256}, {0x7FFD, 0x7FFE}, {0x7FFE, 0}, {0x7FFF, 0}, {0xFFFF, 0}};
    // Numbers rise by one until 0x7FFE; from 0x7FFE upward the next number is 0.
    for (const auto& c : cases)
        EXPECT_EQ(CRuvAvatarConnection::FollowingSequence(c.current), c.next) << c.current;

    link.SetAddress("127.0.0.1:5191");
    // Before sign-on no keep-alive is sent.
    EXPECT_FALSE(link.SendKeepAlive());
    SignOn();
    Sent();
    // The set value counts as the last one used, so the first keep-alive goes out as 32766
    // (0x7FFE) and the next wraps to 0, both on channel 5 with an empty payload.
    link.SetSequence(0x7FFD);
    EXPECT_TRUE(link.SendKeepAlive());
    EXPECT_TRUE(link.SendKeepAlive());
    EXPECT_EQ(Sent(), (std::vector<std::string>{"5 32766 ", "5 0 "}));
    // Closing reports "gone" to the owner and stops keep-alives.
    link.Close();
    EXPECT_FALSE(link.SendKeepAlive());
    EXPECT_EQ(owner.log, (std::vector<std::string>{"ready", "gone"}));
}

TEST_F(IconLink, TwoFramesOfOneReadAreBothHandledAndACloseEndsReadiness) {
    link.SetAddress("127.0.0.1:5191");
    ASSERT_EQ(link.Connect(), 0);
    Sockets::CYolSocket* socket = sockets.connects.back().socket;
    // Data for a socket the link does not own is refused.
    EXPECT_FALSE(link.OnSocketData(reinterpret_cast<Sockets::CYolSocket*>(0x42), 1));
    const std::string both = RuvTest::Hello() + Snac(1, 3, Bytes("00010010"));
    // The second frame arrives split across two reads.
    sockets.Queue(both.substr(0, both.size() - 3));
    sockets.Queue(both.substr(both.size() - 3));
    EXPECT_TRUE(link.OnSocketData(socket, static_cast<int>(both.size())));
    // The two frames sent are the cookie frame answering the hello and the 01/17 frame answering
    // 01/03.
    EXPECT_EQ(Sent().size(), 2u);
    link.OnFrame(Snac(1, 7, Bytes("0000")));
    ASSERT_TRUE(link.Ready());
    EXPECT_TRUE(link.OnSocketClosed(socket));
    EXPECT_FALSE(link.Ready());
    // Requests wait for the next connection.
    link.AddRequest(Bytes("03"), U("100500"));
    EXPECT_EQ(link.Queued(), 1u);
}

class BuddyIcons : public TempFolderTest {
protected:
    RuvBuddyIcons::Ports Ports() {
        // The ports give the sockets, a tag of 5, a timer switch and a store callback that both
        // write to the log, and the folder for icon files.
        return {[this] { return &sockets; }, [] { return 5u; },
                [this](bool start) { log.push_back(start ? "timer on" : "timer off"); },
                [this](const CYolString& name, std::string_view hash, const CYolString& path) {
                    log.push_back("stored " + name.ToUtf8() + " " + Hex(hash) + " " + path.ToUtf8());
                },
                [this] { return U(folder); }, {}};
    }
    std::string Redirect(const std::string& address) {
        // Builds TLV 5 with a two-byte length and the address, followed by TLV 6 with a two-byte
        // cookie.
        return Snac(1, 5, Bytes("0005" + Hex(std::string{0, static_cast<char>(address.size())}) +
                                Hex(address) + "00060002abcd"));
    }

    YolTest::RecordingSockets sockets;
    std::vector<std::string> log;
    // Declared after sockets and log because the ports it is built from capture both.
    RuvBuddyIcons icons{Ports()};
};

TEST_F(BuddyIcons, AKeptFileIsShownAtOnceAndOthersAreAskedForOnceTheServiceIsNamed) {
    Put("0a0b.gif", "GIF89a");
    // An icon already on disk under its hash is returned at once, with no request made.
    EXPECT_EQ(icons.Lookup(U("100300"), Bytes("0a0b")).ToUtf8(), PathOf("0a0b.gif"));
    // An unknown hash returns an empty path and waits until a service address is known.
    EXPECT_TRUE(icons.Lookup(U("100400"), Bytes("01ab")).IsEmpty());
    EXPECT_EQ(icons.Waiting(), 1u);
    // Frames that are no redirect change nothing.
    RouteRuvFrame({.icons = &icons}, true, Snac(1, 3, Bytes("0001")));
    EXPECT_EQ(icons.Link(), nullptr);
    // The redirect creates the link, moves the waiting request into its queue and connects to port
    // 5191 with tag 5.
    RouteRuvFrame({.icons = &icons}, true, Redirect("127.0.0.1:5191"));
    ASSERT_NE(icons.Link(), nullptr);
    EXPECT_EQ(icons.Waiting(), 0u);
    EXPECT_EQ(icons.Link()->Queued(), 1u);
    ASSERT_EQ(sockets.connects.size(), 1u);
    EXPECT_EQ(sockets.connects[0].settings.port, 5191u);
    EXPECT_EQ(sockets.live.at(sockets.connects[0].socket), 5u);
}

TEST_F(BuddyIcons, AnArrivedIconIsWrittenAndTheTimerFollowsTheLink) {
    const std::string name = Hex(Md5(kPng)) + ".png";
    // Another contact's kept icon, which a reply under its hash must not
    // replace when the bytes are not that icon.
    const std::string keptName = Hex(Md5(kGif)) + ".gif";
    // The GIF is kept under its own MD5 name.
    Put(keptName, kGif);
    icons.Lookup(U("100400"), Md5(kPng));
    RouteRuvFrame({.icons = &icons}, true, Redirect("127.0.0.1:5191"));
    Sockets::CYolSocket* socket = sockets.connects.at(0).socket;
    // After hello, 01/03 and 01/07 the link is ready and the timer starts; a reply under the GIF's
    // hash is not one asked for, and one under the PNG hash carrying GIF bytes fails its MD5, so
    // only the last reply is stored.
    for (const std::string& frame :
         {RuvTest::Hello(), Snac(1, 3, Bytes("0001")), Snac(1, 7, Bytes("0000")),
          IconReply("100400", Md5(kGif), kPng), IconReply("100400", Md5(kPng), kGif),
          IconReply("100400", Md5(kPng), kPng)}) {
        sockets.Queue(frame);
        icons.OnSocketData(socket, static_cast<int>(frame.size()));
    }
    EXPECT_EQ(ReadText(PathOf(name)), kPng);
    // The kept GIF file is left untouched.
    EXPECT_EQ(ReadText(PathOf(keptName)), kGif);
    // While the link is ready the keep-alive interval is 60000.
    EXPECT_EQ(icons.KeepAlive(), 60000u);
    // A second redirect replaces the link: the old one's timer stops first.
    RouteRuvFrame({.icons = &icons}, true, Redirect("127.0.0.1:5192"));
    EXPECT_EQ(icons.KeepAlive(), 0u);
    icons.Ended();
    EXPECT_EQ(icons.Link(), nullptr);
    // "stored" appears once, between the timer starting with the ready link and stopping when the
    // second redirect replaced it.
    EXPECT_EQ(log, (std::vector<std::string>{"timer on", "stored 100400 " + Hex(Md5(kPng)) + " " + PathOf(name),
                                             "timer off"}));
}

}  // namespace
