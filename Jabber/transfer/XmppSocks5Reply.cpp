/*
 * Builds the two SOCKS5 requests a bytestream client writes to a stream host and reads the host's
 * two replies. ConnectRequest names the stream by hashing the sid and both JIDs, after
 * NormalizeJid has lower-cased each bare part. XmppSocks5Reader::Feed copies incoming bytes into
 * its fixed reply buffer until ExpectedLength reports the reply complete, then asks Judge for a
 * verdict and moves its step from Greeting to Connect to Done. Bytes after a complete reply are
 * not taken, so the caller keeps them.
 */
#include "XmppSocks5Reply.h"

#include "CSHA1.h"

#include <algorithm>
#include <cstdlib>

namespace {
constexpr uint8_t kVersion = 0x05;
constexpr uint8_t kAddressIpv4 = 0x01;
constexpr uint8_t kAddressDomain = 0x03;
constexpr uint8_t kAddressIpv6 = 0x04;
constexpr size_t kGreetingReplyLength = 2;
// Version, reply code, reserved, address type.
constexpr size_t kConnectReplyHead = 4;
constexpr size_t kPortLength = 2;
}  // namespace

std::string XmppSocks5::Greeting() { return std::string("\x05\x01\x00", 3); }

// Lower-cases only the characters before the first '/', leaving the resource as it is; a JID with
// no '/' is returned unchanged.
CYolString XmppSocks5::NormalizeJid(const CYolString& jid) {
    const int slash = jid.Find(0, CYolString(u"/"));
    if (slash < 0)
        return jid;
    std::u16string text(jid.c_str());
    for (int i = 0; i < slash; ++i)
        text[static_cast<size_t>(i)] = CYolString::ToLowerChar(text[static_cast<size_t>(i)]);
    return CYolString(text.c_str(), static_cast<int>(text.size()));
}

std::string XmppSocks5::ConnectRequest(const CYolString& sid, const CYolString& initiator, const CYolString& target) {
    const std::string text = sid.ToUtf8() + NormalizeJid(initiator).ToUtf8() + NormalizeJid(target).ToUtf8();
    unsigned char digest[CSHA1::DigestLength];
    CSHA1::Hash(text.data(), static_cast<unsigned int>(text.size()), digest);
    // ToHex hands back a buffer that this function must release, which std::free does once its 40
    // characters are copied.
    char* hex = CYolString::ToHex(digest, static_cast<int>(sizeof digest));
    // A SOCKS5 CONNECT with the domain address type; its last byte is the domain length, 40,
    // matching the hex form of the 20-byte SHA-1 appended next.
    std::string request("\x05\x01\x00\x03\x28", 5);
    request.append(hex, 2 * CSHA1::DigestLength);
    std::free(hex);
    request.append("\x00\x00", 2);
    return request;
}

// A domain reply whose length byte is 10 needs 4 + 1 + 10 + 2 = 17 bytes. An unknown address type
// gives just the head, so Judge can refuse it without waiting for more.
size_t XmppSocks5Reader::ExpectedLength() const {
    if (step == Step::Greeting)
        return kGreetingReplyLength;
    if (held < kConnectReplyHead)
        return 0;
    switch (reply[3]) {
    case kAddressIpv4: return kConnectReplyHead + 4 + kPortLength;
    case kAddressIpv6: return kConnectReplyHead + 16 + kPortLength;
    // The length byte is the fifth byte, so the total stays unknown until five bytes are held.
    case kAddressDomain: return held < kConnectReplyHead + 1 ? 0 : kConnectReplyHead + 1 + reply[4] + kPortLength;
    default: return kConnectReplyHead;  // no length to read by: judged on its head
    }
}

XmppSocks5Reader::Result XmppSocks5Reader::Judge() const {
    // For the greeting, byte 1 is the method the host chose, and only "no authentication" is
    // accepted; for connect, it is the reply code, and only success is accepted.
    if (reply[0] != kVersion || reply[1] != 0x00)
        return Result::Refused;
    if (step == Step::Greeting)
        return Result::Accepted;
    const uint8_t type = reply[3];
    return type == kAddressIpv4 || type == kAddressDomain || type == kAddressIpv6 ? Result::Accepted
                                                                                  : Result::Refused;
}

XmppSocks5Reader::Result XmppSocks5Reader::Feed(const uint8_t* data, size_t size, size_t& used) {
    used = 0;
    if (refused || step == Step::Done)
        return Result::Refused;
    for (;;) {
        size_t expected = ExpectedLength();
        // Too little to know the length: take one byte more and look again.
        const size_t want = expected == 0 ? held + 1 : expected;
        // Never takes more than the reply still needs, so anything beyond it stays unused for the
        // caller.
        const size_t take = std::min(want - held, size - used);
        std::copy(data + used, data + used + take, reply + held);
        held += take;
        used += take;
        if (held < want)
            return Result::NeedMore;
        // Loops to recompute the length from the byte just added; input that runs out already
        // returned NeedMore above.
        if (expected == 0)
            continue;
        const Result result = Judge();
        // Resets only the count; the reply bytes stay in the buffer, where the broken check below
        // still reads them.
        held = 0;
        if (result == Result::Refused) {
            refused = true;
            // A connect reply with success code that is refused anyway must have had an unknown
            // address type; a version-5 host that answers with a non-zero code is not broken.
            broken = reply[0] != kVersion || (step == Step::Connect && reply[1] == 0x00);
            return result;
        }
        step = step == Step::Greeting ? Step::Connect : Step::Done;
        return result;
    }
}
