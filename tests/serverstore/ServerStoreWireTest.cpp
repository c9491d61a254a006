// The server store's wire forms on their own: the request bytes and
// credentials, the reading of an answer's header block within its caps, and
// the stored-data blocks and frames of a read answer.

#include "CMD5.h"
#include "CServerStoreFrames.h"
#include "CServerStoreHttp.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace ServerStoreWire;

namespace {

std::string Text(const std::vector<unsigned char>& bytes) { return std::string(bytes.begin(), bytes.end()); }


const Bytes kMagicBytes = Hex("6DCEE0CE47094D7680BB4B1A0735B730");
// "hello" compressed at level 9, and the MD5 of those bytes.
const Bytes kHelloZ = Hex("78dacb48cdc9c90700062c0215");
const Bytes kHelloZDigest = Hex("1da80a6a28c593ebe0e6e8b7a7eca236");

}  // namespace

// --- request ------------------------------------------------------------------------------

TEST(ServerStoreRequest, ReadRequestIsByteExact) {
    Request r;
    r.path = kReadPath;
    r.suffix = "pk";
    r.domain = "yol.example";
    r.host = "store.yol.example";
    r.login = "bob";
    PasswordDigest("bob", "secret", r.digest);
    EXPECT_EQ(Text(BuildRequest(r)),
              "POST /storage/read_storage_data3.php?xmlns=http%3A%2F%2Fyol%2Eexample%2Fpk HTTP/1.0\r\n"
              "Accept: */*\r\n"
              "User-Agent: Mozilla/4.0 (compatible; yolpda)\r\n"
              "Host: store.yol.example\r\n"
              "Content-Type: application/x-www-form-urlencoded\r\n"
              "Authorization: Basic Ym9iQHlvbC5leGFtcGxlOmM0MmM5ZTIzZDM2MDY2MDRlZjlhZGI2ZTg5NTc0NTEx\r\n"
              "Content-Length: 0\r\n\r\n");
}

TEST(ServerStoreRequest, SaveRequestCarriesKeyAndBody) {
    Request r;
    r.path = kSavePath;
    r.suffix = "mx";
    r.withKey = true;
    r.domain = "yol.example";
    r.host = "yol.example";
    r.login = "bob";
    r.body = {'a', 0, 'b'};
    struct Case {
        const char* key;
        const char* line;
    } cases[] = {
        {"", "POST /storage/save_storage_data3.php?xmlns=http%3A%2F%2Fyol%2Eexample%2Fmx&key= HTTP/1.0\r\n"},
        {"a1-B_2.c~", "POST /storage/save_storage_data3.php?xmlns=http%3A%2F%2Fyol%2Eexample%2Fmx&key=a1-B_2.c~ HTTP/1.0\r\n"},
        // A key cannot end the request line or smuggle a header in.
        {"k y\r\nX: 1&z", "POST /storage/save_storage_data3.php?xmlns=http%3A%2F%2Fyol%2Eexample%2Fmx&key=k%20y%0D%0AX%3A%201%26z HTTP/1.0\r\n"},
    };
    for (const auto& c : cases) {
        r.key = c.key;
        const std::string request = Text(BuildRequest(r));
        EXPECT_EQ(request.substr(0, request.find("\r\n") + 2), c.line);
        EXPECT_NE(request.find("\r\nContent-Length: 3\r\n\r\na"), std::string::npos);
        EXPECT_EQ(request.substr(request.size() - 3), std::string("a\0b", 3));
    }
}

TEST(ServerStoreRequest, CredentialsAndDigests) {
    unsigned char digest[16];
    PasswordDigest("bob", "secret", digest);
    EXPECT_EQ(CredentialsText("bob", "yol.example", digest), "bob@yol.example:c42c9e23d3606604ef9adb6e89574511");

    // The stored form of a hashed password: the digest's 32 hex digits, each
    // byte b kept as (-b - i - 2) mod 256.
    const Bytes stored = Hex("9bc9ca98c194c6c492c2bec3bcbbc0bb8987b38a8687b282aeacafacaeacafae");
    unsigned char fromHash[16] = {};
    ASSERT_TRUE(HashedDigest(stored.data(), fromHash));
    EXPECT_EQ(0, std::memcmp(fromHash, digest, 16));

    Bytes notHex = stored;
    notHex[5] = static_cast<unsigned char>(-int('g') - 5 - 2);
    unsigned char untouched[16] = {1};
    EXPECT_FALSE(HashedDigest(notHex.data(), untouched));
    EXPECT_EQ(untouched[0], 1);
}

TEST(ServerStoreRequest, HostNamesAreCheckedBeforeTheyGoIntoARequest) {
    for (const char* good : {"yol.example", "127.0.0.1", "a-b.c0"})
        EXPECT_TRUE(IsHostName(good)) << good;
    for (const char* bad : {"", "a b", "a\r\nb", "a/b", "a:80", "a@b"})
        EXPECT_FALSE(IsHostName(bad)) << bad;
    EXPECT_FALSE(IsHostName(std::string(254, 'a')));
}

// --- answers ------------------------------------------------------------------------------

TEST(ServerStoreResponse, ReadsStatusKeyAndLengthFromTheHeaderBlockOnly) {
    struct Case {
        const char* name;
        std::string answer;
        bool complete;
        int status;
        bool hasKey;
        std::string key;
        bool declared;
        uint64_t length;
    } cases[] = {
        {"all there", "HTTP/1.0 200 OK\r\nX-Key-MC: abc\r\nContent-Length: 5\r\n\r\nhello", true, 200, true, "abc", true, 5},
        {"no terminator", "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n", false, 0, false, "", false, 0},
        {"no length", "HTTP/1.0 200 OK\r\n\r\nxyz", true, 200, false, "", false, 0},
        {"refused", "HTTP/1.1 403 Forbidden\r\n\r\n", true, 403, false, "", false, 0},
        {"status without reason", "HTTP/1.0 500\r\n\r\n", true, 500, false, "", false, 0},
        {"no status", "garbage\r\n\r\n", true, 0, false, "", false, 0},
        {"names in any case, blanks around values", "HTTP/1.0 200 OK\r\nx-key-mc:k1 \r\ncontent-length:\t7\r\n\r\n", true,
         200, true, "k1", true, 7},
        {"key cut to 29", "HTTP/1.0 200 OK\r\nX-Key-MC: " + std::string(40, 'k') + "\r\n\r\n", true, 200, true,
         std::string(29, 'k'), false, 0},
        {"first of each header wins", "HTTP/1.0 200 OK\r\nX-Key-MC: a\r\nX-Key-MC: b\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n",
         true, 200, true, "a", true, 1},
        {"not a number", "HTTP/1.0 200 OK\r\nContent-Length: 12x\r\n\r\n", true, 200, false, "", true, 0},
        {"huge length saturates", "HTTP/1.0 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\n", true, 200, false, "",
         true, uint64_t(1) << 48},
        {"header text in the body is not a header",
         "HTTP/1.0 200 OK\r\n\r\nX-Key-MC: evil\r\nContent-Length: 1\r\n\r\n", true, 200, false, "", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Response r = ParseResponse(reinterpret_cast<const unsigned char*>(c.answer.data()), c.answer.size());
        EXPECT_EQ(r.complete, c.complete);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.hasKey, c.hasKey);
        EXPECT_EQ(r.key, c.key);
        EXPECT_EQ(r.lengthDeclared, c.declared);
        EXPECT_EQ(r.declaredLength, c.length);
    }
}

TEST(ServerStoreResponse, BodyWithoutLengthIsEverythingAfterTheHeaders) {
    const std::string answer = "HTTP/1.0 200 OK\r\n\r\nxyz";
    const Response r = ParseResponse(reinterpret_cast<const unsigned char*>(answer.data()), answer.size());
    EXPECT_EQ(r.bodyOffset, answer.size() - 3);
    EXPECT_EQ(r.BodyLength(answer.size()), 3u);
}

TEST(ServerStoreResponse, BufferStopsAtItsCaps) {
    auto bytes = [](const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); };
    {
        ResponseBuffer buffer(32, 64);
        const std::string head = "HTTP/1.0 200 OK\r\n\r";  // the terminator split across appends
        EXPECT_TRUE(buffer.Append(bytes(head), head.size()));
        EXPECT_FALSE(buffer.HeaderEnded());
        EXPECT_TRUE(buffer.Append(bytes("\n"), 1));
        EXPECT_TRUE(buffer.HeaderEnded());
        const std::string body(64 - head.size() - 1, 'b');
        EXPECT_TRUE(buffer.Append(bytes(body), body.size()));
        EXPECT_FALSE(buffer.Append(bytes("x"), 1));
        EXPECT_TRUE(buffer.Overflowed());
        EXPECT_EQ(buffer.Bytes().size(), 64u);
    }
    {
        ResponseBuffer buffer(32, 1024);
        const std::string endless = "HTTP/1.0 200 OK\r\nX-Pad: " + std::string(40, 'p');
        EXPECT_FALSE(buffer.Append(bytes(endless), endless.size()));
        EXPECT_FALSE(buffer.HeaderEnded());
        EXPECT_FALSE(buffer.Append(bytes("\r\n\r\n"), 4));
    }
    {
        // A block that ends, but only past the header cap, does not count.
        ResponseBuffer buffer(32, 1024);
        const std::string late = "HTTP/1.0 200 OK\r\nX-Pad: " + std::string(20, 'p') + "\r\n\r\n";
        EXPECT_FALSE(buffer.Append(bytes(late), late.size()));
        EXPECT_FALSE(buffer.HeaderEnded());
    }
}

// --- blocks and frames -----------------------------------------------------------------------

TEST(ServerStoreBlocks, SaveBlockIsByteExact) {
    const std::string hello = "hello";
    const auto block = EncodeBlock(reinterpret_cast<const unsigned char*>(hello.data()), hello.size(), 1600000000u);
    EXPECT_EQ(Bytes(block.begin(), block.end()), Concat({kMagicBytes, Hex("0008 5F5E1000"), kHelloZDigest, kHelloZ}));

    StoredBlock decoded;
    ASSERT_TRUE(DecodeBlock(block.data(), block.size(), decoded));
    EXPECT_EQ(decoded.version, 8);
    EXPECT_EQ(decoded.time, 1600000000u);
    EXPECT_EQ(std::string(decoded.data.begin(), decoded.data.end()), "hello");
}

TEST(ServerStoreBlocks, FramesFailingACheckAreSkippedAndTheOthersKept) {
    const Bytes good = Concat({kMagicBytes, Hex("0008 00000001"), kHelloZDigest, kHelloZ});
    const Bytes oldVersion = Concat({kMagicBytes, Hex("0002"), kHelloZDigest, kHelloZ});
    Bytes badMagic = good;
    badMagic[0] ^= 1;
    Bytes badDigest = good;
    badDigest[30] ^= 1;
    Bytes badZip = Concat({kMagicBytes, Hex("0008 00000001"), Bytes(16, 0), Hex("78dacb48cdc9c9")});
    {
        // The digest of the cut stream is right; it still does not expand.
        unsigned char md5[16];
        CMD5::Hash(badZip.data() + 38, static_cast<unsigned int>(badZip.size() - 38), md5);
        std::memcpy(badZip.data() + 22, md5, 16);
    }
    const Bytes meta = Frame(kMetaListFrame, good);

    struct Case {
        const char* name;
        Bytes first;
        size_t kept;  // blocks found, the meta block last
    } cases[] = {
        {"good", Frame(kAccountListFrame, good), 2},
        {"version 2 has no time", Frame(kAccountListFrame, oldVersion), 2},
        {"unknown type", Frame(0x8003, good), 1},
        {"wrong magic", Frame(kAccountListFrame, badMagic), 1},
        {"wrong digest", Frame(kAccountListFrame, badDigest), 1},
        {"data that does not expand", Frame(kAccountListFrame, badZip), 1},
        {"shorter than a magic and version", Frame(kAccountListFrame, Bytes(good.begin(), good.begin() + 17)), 1},
        {"shorter than its header", Frame(kAccountListFrame, Bytes(good.begin(), good.begin() + 37)), 1},
        {"empty frame", Hex("8001 00000000"), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes body = Concat({c.first, meta});
        const auto blocks = ParseFrames(body.data(), body.size());
        ASSERT_EQ(blocks.size(), c.kept);
        EXPECT_EQ(blocks.back().type, kMetaListFrame);
        EXPECT_EQ(std::string(blocks.back().data.begin(), blocks.back().data.end()), "hello");
        if (c.kept == 2) {
            EXPECT_EQ(blocks[0].type, kAccountListFrame);
            EXPECT_EQ(std::string(blocks[0].data.begin(), blocks[0].data.end()), "hello");
        }
    }
    const auto old = ParseFrames(Frame(kAccountListFrame, oldVersion).data(), oldVersion.size() + 6);
    ASSERT_EQ(old.size(), 1u);
    EXPECT_EQ(old[0].version, 2);
    EXPECT_EQ(old[0].time, 0u);
}

TEST(ServerStoreBlocks, FrameRunningPastTheBodyEndsTheWalk) {
    const Bytes good = Concat({kMagicBytes, Hex("0008 00000001"), kHelloZDigest, kHelloZ});
    const Bytes first = Frame(kAccountListFrame, good);
    struct Case {
        const char* name;
        Bytes tail;
    } cases[] = {
        {"length past the end", Concat({Hex("8002 FFFFFFFF"), good})},
        {"length one past the end", Concat({Hex("8002 00000034"), good})},
        {"half a frame head", Hex("8002 0000")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes body = Concat({first, c.tail});
        const auto blocks = ParseFrames(body.data(), body.size());
        ASSERT_EQ(blocks.size(), 1u);
        EXPECT_EQ(blocks[0].type, kAccountListFrame);
    }
}

TEST(ServerStoreBlocks, ExpansionGrowsPastAnyRatioUpToItsCap) {
    struct Case {
        const char* name;
        size_t size;
        bool kept;
    } cases[] = {
        {"a thousandfold", 1u << 20, true},
        {"at the cap", kDecodeCap, true},
        {"past the cap", size_t(kDecodeCap) + 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<unsigned char> payload(c.size, 'a');
        const auto block = EncodeBlock(payload.data(), payload.size(), 1);
        StoredBlock decoded;
        EXPECT_EQ(DecodeBlock(block.data(), block.size(), decoded), c.kept);
        if (c.kept) {
            EXPECT_EQ(decoded.data.size(), c.size);
        }
    }
}
