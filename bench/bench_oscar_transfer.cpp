// File transfer between two OSCAR accounts of ours through the scripted
// server of tests/peers and its rendezvous proxy (started here): from the
// offer until both sides report the file complete. The reference is the
// same file relayed through the same proxy by a plain client that creates
// a proxy session, joins it from a second socket and copies the bytes; a
// plain loopback copy of the same file into a file is the floor. The rate
// is in bytes per second of file.

#include "LiveRuvAccount.h"
#include "PeerProcess.h"
#include "TransferBench.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <memory>
#include <optional>
#include <string>

namespace {

using namespace RuvPeers;
using TransferBench::PlainLink;

constexpr const char* kPython = "/usr/bin/python3";
constexpr int kTimeoutMs = 120000;
const std::vector<long> kSizes = yol_bench::Sizes({1l << 20, 8l << 20});

// The scripted server with its rendezvous proxy, and 100200, who sends,
// and 100300, who receives, signed on to it; each holds the other in its
// list.
class TransferPair {
public:
    explicit TransferPair(const TempFolder& files) {
        if (::access(kPython, X_OK) != 0) {
            failure = "/usr/bin/python3 is missing";
            return;
        }
        server = std::make_unique<PeerProcess>(
            std::vector<std::string>{kPython, std::string(YOL_PEERS_DIR) + "/oscar_server.py", "chat", "--user",
                                     "100200", "--password", "secret", "--peer", "100300", "--peer-password",
                                     "secret2", "--parts", "1", "--timeout", "600", "--proxy"},
            files.PathOf("oscar.log"), true, true);
        const std::optional<std::string> port = server->NextLine(20000);
        const std::optional<std::string> proxy = server->NextLine(20000);
        if (!port || port->rfind("PORT ", 0) != 0 || !proxy || proxy->rfind("PROXY ", 0) != 0) {
            failure = "the scripted OSCAR server did not start";
            return;
        }
        const auto loginPort = static_cast<unsigned int>(std::stoul(port->substr(5)));
        proxyPort = static_cast<unsigned int>(std::stoul(proxy->substr(6)));
        for (auto [account, login, password] :
             {std::tuple{&sender, "100200", "secret"}, {&receiver, "100300", "secret2"}}) {
            account->manager.SetAccountString(LiveRuvAccount::kAccountId, U("SrvFTProxy"), U("127.0.0.1"), false);
            account->manager.SetAccountDword(LiveRuvAccount::kAccountId, U("SrvFTProxyPort"), proxyPort);
            account->Setup(login, password, loginPort);
            account->SetStatus(Protocols::Online);
            if (server->NextLine(kTimeoutMs).value_or("") != "SIGNED ON") {
                failure = "an account did not sign on";
                return;
            }
        }
        if (server->NextLine(kTimeoutMs).value_or("") != "READY" ||
            !sender.Eventually([&] { return sender.ContactOf("100300") != 0; }) ||
            !receiver.Eventually([&] { return receiver.ContactOf("100200") != 0; })) {
            failure = "the accounts do not see each other";
            return;
        }
        senderSees = sender.ContactOf("100300");
        receiverSees = receiver.ContactOf("100200");
    }

    const std::string& Failure() const { return failure; }
    // The proxy's port; 0 when the server did not start.
    unsigned int ProxyPort() const { return proxyPort; }

    // Sends `path` to the receiver, who takes the offer of `name` into
    // `target`; false when the transfer did not complete.
    bool Send(const std::string& path, const std::string& name, const std::string& target) {
        sender.manager.TakeEvents();
        receiver.manager.TakeEvents();
        sender.Command(Protocols::AccountCommand::SendFile, LiveRuvAccount::Arg(senderSees), LiveRuvAccount::Arg(path));
        if (!TransferBench::WaitForState(receiver, 0))
            return false;
        receiver.Command(Protocols::AccountCommand::AcceptFile, LiveRuvAccount::Arg(receiverSees),
                         new Services::CEventArg_Data<Protocols::StringPair>(
                             Protocols::StringPair(CYolString::FromUtf8(name), CYolString::FromUtf8(target))));
        return TransferBench::WaitForState(receiver, 2) && TransferBench::WaitForState(sender, 2);
    }

private:
    std::string failure;
    std::unique_ptr<PeerProcess> server;
    unsigned int proxyPort = 0;
    LiveRuvAccount sender;
    LiveRuvAccount receiver;
    unsigned int senderSees = 0;
    unsigned int receiverSees = 0;
};

// The reference: per file, a plain socket creates a session on the proxy
// (command 2), a second one joins it on the port the proxy names (command
// 4), both wait for the proxy's "ready" (command 5), and the file's bytes
// go from the first to the second through the proxy into a file.
class ProxyRelay {
public:
    explicit ProxyRelay(unsigned int port) : port(port) {
        if (port == 0)
            failure = "the scripted OSCAR server did not start";
    }

    const std::string& Failure() const { return failure; }

    bool Send(const std::string& path, const std::string&, const std::string& target) {
        const std::string cookie = "relay" + std::to_string(100 + ++sessions % 900);
        PlainLink out;
        PlainLink in;
        std::string body;
        if (!out.Connect(port) || !out.Send(Packet(2, cookie)) || !Reply(out, 3, body) || body.size() < 12)
            return false;
        const std::string session = body.substr(10, 2);
        if (!in.Connect(Word(session, 0)) || !in.Send(Packet(4, session + cookie)) || !Reply(in, 5, body) ||
            !Reply(out, 5, body))
            return false;
        return TransferBench::CopyThrough(out, in, path, target);
    }

private:
    static constexpr uint16_t kVersion = 0x044A;

    static std::string Words(std::initializer_list<unsigned int> words) {
        std::string out;
        for (unsigned int word : words) {
            out += static_cast<char>(word >> 8);
            out += static_cast<char>(word & 0xFF);
        }
        return out;
    }
    static unsigned int Word(const std::string& bytes, size_t at) {
        return static_cast<unsigned int>(static_cast<unsigned char>(bytes[at]) << 8 |
                                         static_cast<unsigned char>(bytes[at + 1]));
    }
    // A request of `command` from 100200, with `fields` after the name and
    // the file-transfer capability last.
    static std::string Packet(unsigned int command, const std::string& fields) {
        static const std::string kFileCapability("\x09\x46\x13\x43\x4c\x7f\x11\xd1\x82\x22\x44\x45\x53\x54\x00\x00", 16);
        const std::string body =
            Words({kVersion, command, 0, 0, 0}) + "\x06" "100200" + fields + Words({1, 16}) + kFileCapability;
        return Words({static_cast<unsigned int>(body.size())}) + body;
    }
    // The proxy's next packet, which must be of `command`; its body.
    static bool Reply(PlainLink& link, unsigned int command, std::string& body) {
        std::string length;
        return link.ReadExactly(2, length) && link.ReadExactly(Word(length, 0), body) && body.size() >= 10 &&
               Word(body, 2) == command;
    }

    unsigned int port;
    std::string failure;
    int sessions = 0;
};

class Stage : public TransferBench::StageBase {
public:
    TransferPair& Pair() { return Made(pair, files); }
    ProxyRelay& Relay() { return Made(relay, Pair().ProxyPort()); }

private:
    std::unique_ptr<TransferPair> pair;
    std::unique_ptr<ProxyRelay> relay;
};

using Run = TransferBench::Run<Stage>;

void BM_ThroughTheProxy(benchmark::State& state) {
    TransferBench::SendEachIteration(state, Run::Current().Pair(), Run::Current().files);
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
    TransferBench::Register("BM_LoopbackCopy", BM_LoopbackCopy, kSizes);
    TransferBench::Register("BM_RelayThroughProxy", BM_RelayThroughProxy, kSizes);
    TransferBench::Register("BM_ThroughTheProxy", BM_ThroughTheProxy, kSizes);
    return Run::Main(argc, argv);
}
