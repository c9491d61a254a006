// File transfer between two XMPP accounts of ours on a real Prosody (the
// test rig, started here): SOCKS5 bytestreams through the server's proxy and
// in-band bytestreams, from the offer until the receiver reports the file
// complete. The reference for the bytestreams is the same file relayed
// through the same proxy by a plain client that does the proxy's SOCKS5
// handshake, has the session activated over an XMPP connection of its own
// and copies the bytes; a plain loopback copy of the same file into a file
// is the floor for both. In band the file goes through no proxy but as
// stanzas through the server, and has the floor alone. The rate is in bytes
// per second of file.

#include "LiveXmppAccount.h"
#include "ProsodyFixture.h"
#include "TransferBench.h"

#include <benchmark/benchmark.h>
#include <openssl/sha.h>

#include <memory>
#include <string>

namespace {

using namespace XmppPeers;
using TransferBench::PlainLink;

constexpr const char* kPassword = "secret";
// In band every block is a base64 stanza waiting for its answer, so its
// files are smaller.
const std::vector<long> kSocks5Sizes = yol_bench::Sizes({1l << 20, 8l << 20});
const std::vector<long> kInBandSizes = yol_bench::Sizes({256l << 10, 1l << 20});

// alice sends, bob receives; both are our accounts, in each other's rosters.
class TransferPair {
public:
    explicit TransferPair(bool proxy) {
        if (!RigAvailable()) {
            failure = "prosody, openssl or /usr/bin/python3 is missing";
            return;
        }
        rig = std::make_unique<ProsodyRig>(
            ProsodyRig::Options{{{"alice", kPassword}, {"bob", kPassword}}, {}, {{"alice", "bob"}}});
        if (!rig->Ready()) {
            failure = rig->Failure();
            return;
        }
        alice = Login("alice", proxy);
        bob = Login("bob", proxy);
        // The rosters may come after the own status; offers go to the
        // resource the other side is online with.
        const bool online =
            alice->Eventually([&] { return (aliceSeesBob = alice->ContactOf(rig->Jid("bob"))) != 0; }) &&
            bob->Eventually([&] { return (bobSeesAlice = bob->ContactOf(rig->Jid("alice"))) != 0; }) &&
            alice->Eventually([&] { return alice->Shown(aliceSeesBob).status == Protocols::Online; }) &&
            bob->Eventually([&] { return bob->Shown(bobSeesAlice).status == Protocols::Online; });
        if (!online)
            failure = "the two accounts do not see each other online";
    }

    const std::string& Failure() const { return failure; }
    // The server, when it came up.
    ProsodyRig* Rig() const { return rig && rig->Ready() ? rig.get() : nullptr; }

    // Sends `path` from alice to bob, who takes the offer of `name` (the
    // file's own name) into `target`; false when the transfer did not
    // complete.
    bool Send(const std::string& path, const std::string& name, const std::string& target) {
        alice->manager.TakeEvents();
        alice->Command(Protocols::AccountCommand::SendFile, LiveXmppAccount::Arg(aliceSeesBob),
                       LiveXmppAccount::Arg(path));
        if (!TransferBench::WaitForState(*bob, 0))
            return false;
        bob->Command(Protocols::AccountCommand::AcceptFile, LiveXmppAccount::Arg(bobSeesAlice),
                     new Services::CEventArg_Data<Protocols::StringPair>(
                         Protocols::StringPair(CYolString::FromUtf8(name), CYolString::FromUtf8(target))));
        return TransferBench::WaitForState(*bob, 2) && TransferBench::WaitForState(*alice, 2);
    }

private:
    std::unique_ptr<LiveXmppAccount> Login(const char* user, bool proxy) {
        auto account = std::make_unique<LiveXmppAccount>();
        account->manager.SetAccountByte(LiveXmppAccount::kAccountId, U("SrvSetsProxyEnabled"), proxy ? 1 : 0);
        account->manager.SetAccountString(LiveXmppAccount::kAccountId, U("SrvSetsBytestreamProxy"),
                                          U(proxy ? rig->ProxyJid() : std::string()), false);
        account->Setup(rig->Jid(user), kPassword, rig->PlainPort(), false);
        account->SetStatus(Protocols::Online);
        account->WaitForStatus(Protocols::Online);
        return account;
    }

    std::string failure;
    std::unique_ptr<ProsodyRig> rig;
    std::unique_ptr<LiveXmppAccount> alice;
    std::unique_ptr<LiveXmppAccount> bob;
    unsigned int aliceSeesBob = 0;
    unsigned int bobSeesAlice = 0;
};

// SASL PLAIN's credentials go as base64.
std::string Base64(std::string_view bytes) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t at = 0; at < bytes.size(); at += 3) {
        uint32_t group = static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) << 16;
        if (at + 1 < bytes.size())
            group |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
        if (at + 2 < bytes.size())
            group |= static_cast<unsigned char>(bytes[at + 2]);
        for (size_t digit = 0; digit < 4; ++digit)
            out += at + digit <= bytes.size() ? kDigits[(group >> (18 - 6 * digit)) & 0x3F] : '=';
    }
    return out;
}

std::string Sha1Hex(const std::string& text) {
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    return ToHex(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

// The reference of the bytestreams: per file, two plain sockets that each
// do the proxy's SOCKS5 handshake for one new session (the target's first,
// as the proxy takes the first of a pair for the target), the session
// activated over alice's plain XMPP connection (logged in once, with a
// resource of its own), and the file's bytes copied from the one socket to
// the other through the proxy into a file.
class ProxyRelay {
public:
    explicit ProxyRelay(ProsodyRig* rig) : rig(rig) {
        if (rig == nullptr)
            failure = "the server did not come up";
        else if (!LogIn())
            failure = "the relay's XMPP connection did not log in";
    }

    const std::string& Failure() const { return failure; }

    bool Send(const std::string& path, const std::string&, const std::string& target) {
        const std::string sid = "relay" + std::to_string(++sessions);
        const std::string address = Sha1Hex(sid + jid + rig->Jid("bob"));
        PlainLink in;
        PlainLink out;
        if (!Join(in, address) || !Join(out, address) || !Activate(sid))
            return false;
        return TransferBench::CopyThrough(out, in, path, target);
    }

private:
    bool Stream(std::string& said) {
        return control.Send("<?xml version='1.0'?><stream:stream to='" + rig->Domain() +
                            "' version='1.0' xmlns='jabber:client' xmlns:stream='http://etherx.jabber.org/streams'>") &&
               control.ReadUntil("</stream:features>", said);
    }
    bool LogIn() {
        std::string said;
        if (!control.Connect(rig->PlainPort()) || !Stream(said) ||
            !control.Send("<auth xmlns='urn:ietf:params:xml:ns:xmpp-sasl' mechanism='PLAIN'>" +
                          Base64(std::string("\0alice\0", 7) + kPassword) + "</auth>") ||
            !control.ReadUntil("xmpp-sasl'", said) || said.find("<success") == std::string::npos ||
            !Stream(said) ||
            !control.Send("<iq type='set' id='bind'><bind xmlns='urn:ietf:params:xml:ns:xmpp-bind'>"
                          "<resource>relay</resource></bind></iq>") ||
            !control.ReadUntil("</jid>", said))
            return false;
        const size_t start = said.find("<jid>");
        if (start == std::string::npos)
            return false;
        jid = said.substr(start + 5, said.size() - start - 11);
        return true;
    }
    // Connects `link` to the proxy for the session at `address` (40 hex
    // digits).
    bool Join(PlainLink& link, const std::string& address) {
        std::string reply;
        return link.Connect(rig->ProxyPort()) && link.Send(std::string("\x05\x01\x00", 3)) &&
               link.ReadExactly(2, reply) && reply == std::string("\x05\x00", 2) &&
               link.Send(std::string("\x05\x01\x00\x03\x28", 5) + address + std::string(2, '\0')) &&
               link.ReadExactly(47, reply) && reply.compare(0, 2, std::string("\x05\x00", 2)) == 0;
    }
    bool Activate(const std::string& sid) {
        std::string said;
        if (!control.Send("<iq type='set' id='" + sid + "' to='" + rig->ProxyJid() +
                          "'><query xmlns='http://jabber.org/protocol/bytestreams' sid='" + sid + "'><activate>" +
                          rig->Jid("bob") + "</activate></query></iq>") ||
            !control.ReadUntil("id='" + sid + "'", said))
            return false;
        std::string rest;
        if (!control.ReadUntil(">", rest))
            return false;
        said += rest;
        return said.find("type='result'", said.rfind('<')) != std::string::npos;
    }

    ProsodyRig* rig;
    PlainLink control;
    std::string jid;
    std::string failure;
    int sessions = 0;
};

// A server with a pair of accounts per way of sending, and the relay on the
// proxy's server.
class Stage : public TransferBench::StageBase {
public:
    TransferPair& Pair(bool proxy) { return Made(proxy ? viaProxy : inBand, proxy); }
    ProxyRelay& Relay() { return Made(relay, Pair(true).Rig()); }

private:
    // Declared before the relay, whose server it holds.
    std::unique_ptr<TransferPair> viaProxy;
    std::unique_ptr<TransferPair> inBand;
    std::unique_ptr<ProxyRelay> relay;
};

using Run = TransferBench::Run<Stage>;

void BM_Socks5ThroughProxy(benchmark::State& state) {
    TransferBench::SendEachIteration(state, Run::Current().Pair(true), Run::Current().files);
}
void BM_InBand(benchmark::State& state) {
    TransferBench::SendEachIteration(state, Run::Current().Pair(false), Run::Current().files);
}
// The reference: the same file relayed through the same proxy.
void BM_RelayThroughProxy(benchmark::State& state) {
    TransferBench::SendEachIteration(state, Run::Current().Relay(), Run::Current().files);
}
// The floor: the same file copied over a plain loopback connection.
void BM_LoopbackCopy(benchmark::State& state) {
    TransferBench::SendEachIteration(state, Run::Current().loopback, Run::Current().files);
}

}  // namespace

int main(int argc, char** argv) {
    TransferBench::Register("BM_LoopbackCopy", BM_LoopbackCopy, kSocks5Sizes);
    TransferBench::Register("BM_RelayThroughProxy", BM_RelayThroughProxy, kSocks5Sizes);
    TransferBench::Register("BM_Socks5ThroughProxy", BM_Socks5ThroughProxy, kSocks5Sizes);
    TransferBench::Register("BM_LoopbackCopyInBandSizes", BM_LoopbackCopy, kInBandSizes);
    TransferBench::Register("BM_InBand", BM_InBand, kInBandSizes);
    return Run::Main(argc, argv);
}
