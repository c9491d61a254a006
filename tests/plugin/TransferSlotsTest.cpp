// The shared transfer slots on a real services manager and sockets service:
// the program's commands reach the network's transfer list, and every event
// of a transfer socket (the result of a send included) reaches it on the
// account's queue thread, never inside the call that caused it; a socket the
// list closed tells it nothing more.

#include "AccountEvents.h"
#include "CAccount.h"
#include "CEventArgFactory.h"
#include "CSocketsManagerImpl.h"
#include "CTransferSlots.h"
#include "LoopbackPort.h"
#include "PluginTestSupport.h"
#include "TransferRoutingAccount.h"
#include "YolGuids.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// One thing the list was told, where it was told it.
struct Heard {
    std::string what;
    bool onAccountThread = false;
    bool insideOwnCall = false;
};

// A peer on 127.0.0.1 that takes one connection, reads what comes until
// `expected` bytes are there, answers `reply` and hangs up once the client
// has.
class OneShotPeer {
public:
    OneShotPeer(size_t expected, std::string reply) {
        if (listener.port != 0)
            worker = std::thread([this, expected, reply] { Serve(expected, reply); });
    }
    ~OneShotPeer() {
        if (worker.joinable())
            worker.join();
    }

    unsigned int Port() const { return listener.port; }
    // What the client sent, once the peer is done.
    std::string Received() {
        if (worker.joinable())
            worker.join();
        return received;
    }

private:
    // Every wait is bounded, so a client that never comes ends the peer.
    static bool Ready(int fd) {
        pollfd wait{fd, POLLIN, 0};
        return ::poll(&wait, 1, 5000) == 1;
    }
    void Serve(size_t expected, const std::string& reply) {
        if (!Ready(listener.Fd()))
            return;
        const int peer = ::accept(listener.Fd(), nullptr, nullptr);
        if (peer < 0)
            return;
        char buffer[256];
        while (received.size() < expected && Ready(peer)) {
            const ssize_t got = ::recv(peer, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            received.append(buffer, static_cast<size_t>(got));
        }
        ::send(peer, reply.data(), reply.size(), MSG_NOSIGNAL);
        while (Ready(peer) && ::recv(peer, buffer, sizeof buffer, 0) > 0) {
        }
        ::close(peer);
    }

    YolTest::LoopbackPort listener{true};
    std::string received;
    std::thread worker;
};

// A network's transfers reduced to one connection: an offer connects to the
// peer, the connection sends a greeting, and the transfer is complete
// (reported, socket closed) once the greeting's send result and the answer
// are both in. The two come in either order: the peer may answer before the
// sockets service has posted the result of the send.
class RecordingList final : public MTransferList {
public:
    RecordingList(Protocols::CAccount& account, MTransferLinks& links) : account(account), links(links) {}

    int SendFile(unsigned int contact, const CYolString&) override {
        Hear("send " + std::to_string(contact));
        socket = links.ConnectTransfer(CYolString(u"127.0.0.1"), port);
        return socket != 0 ? 0 : -1;
    }
    void AcceptFile(unsigned int contact, const CYolString& name, const CYolString&) override {
        Hear("accept " + std::to_string(contact) + " " + name.ToUtf8());
    }
    void RefuseFile(unsigned int contact, const CYolString& name) override {
        Hear("refuse " + std::to_string(contact) + " " + name.ToUtf8());
    }
    void OnSocketConnected(int id, int code) override {
        Hear("connected " + std::to_string(code), id);
        inOwnCall = true;
        links.SendTransfer(id, "hello");
        inOwnCall = false;
    }
    void OnSocketData(int id, const uint8_t* data, size_t size) override {
        Hear("data " + std::string(reinterpret_cast<const char*>(data), size), id);
        answered = true;
        Complete(id);
    }
    void OnSocketSendResult(int id, int result) override {
        Hear("sent " + std::to_string(result), id);
        sent = true;
        Complete(id);
    }
    void OnSocketClosed(int id, int) override { Hear("closed", id); }

    WaitableLog<Heard> heard;
    unsigned int port = 0;
    int socket = 0;

private:
    void Complete(int id) {
        if (!answered || !sent)
            return;
        Protocols::FTProgress done;
        done.contactId = 7;
        done.state = 2;
        inOwnCall = true;
        links.ReportProgress(done);
        links.CloseTransfer(id);
        inOwnCall = false;
    }
    void Hear(const std::string& what, int id = -1) {
        // An event for a number the list was never given is a routing fault.
        const std::string suffix = id >= 0 && id != socket ? " (foreign)" : "";
        heard.Add({what + suffix, account.IsOnAccountThread(), inOwnCall});
    }

    Protocols::CAccount& account;
    MTransferLinks& links;
    bool inOwnCall = false;
    bool answered = false;
    bool sent = false;
};

class TransferAccount final : public TransferRoutingAccount {
public:
    TransferAccount(Services::CServicesManager* services, unsigned int id, unsigned int manager,
                    Sockets::CSocketsManager& sockets)
        : TransferRoutingAccount(services, id, manager), sockets(sockets) {}

    std::atomic<bool> online{true};
    CTransferSlots slots{*this, [this] { return &sockets; }, [this]() -> MTransferList& { return list; },
                         [this] { return online.load(); }, CTransferSlots::SendAnswer::OfferSent};
    RecordingList list{*this, slots};

protected:
    CTransferSlots& Slots() override { return slots; }

private:
    Sockets::CSocketsManager& sockets;
};

class TransferSlotsTest : public ::testing::Test {
protected:
    void SetUp() override {
        sockets = std::make_unique<Sockets::CSocketsManagerImpl>(&rig.services);
        account = new TransferAccount(&rig.services, 0x10000007, rig.managerKey, *sockets);
        account->SetProtocolId(RuvProtocolGuid);
    }
    void TearDown() override {
        account->Destroy();
        sockets.reset();
    }

    int Command(int command, Services::CEventArg* first, Services::CEventArg* second = nullptr) {
        return rig.services.SendEvent(account->GetClientId(), ProtocolsManagerGuid, command, first, second, true);
    }
    std::vector<std::string> Said() {
        std::vector<std::string> out;
        for (const Heard& item : account->list.heard.Items())
            out.push_back(item.what);
        return out;
    }

    PluginRig rig;
    std::unique_ptr<Sockets::CSocketsManagerImpl> sockets;
    TransferAccount* account = nullptr;
};

TEST_F(TransferSlotsTest, EveryEventOfATransferSocketArrivesOnTheAccountThreadAndNoneAfterItsClose) {
    OneShotPeer peer(5, "world");
    ASSERT_NE(peer.Port(), 0u);
    account->list.port = peer.Port();

    EXPECT_EQ(Command(Protocols::AccountCommand::SendFile, Arg(7u), Arg(CYolString(u"/tmp/a.bin"))), 0);
    // Offer, connect, then the greeting's send result and the answer.
    ASSERT_TRUE(account->list.heard.WaitFor(4, std::chrono::seconds(5))) << testing::PrintToString(Said());
    // The list closed its socket once both were in: the sockets service
    // destroys it once the close is reported, and that report never reaches
    // the list.
    ASSERT_TRUE(WaitUntil([&] { return sockets->SocketCount() == 0; }));
    // The connection's handshake timer, then the list's report.
    ASSERT_TRUE(rig.manager.WaitFor(2));

    std::vector<std::string> said = Said();
    ASSERT_EQ(said.size(), 4u);
    std::sort(said.begin() + 2, said.end());
    EXPECT_EQ(said, (std::vector<std::string>{"send 7", "connected 0", "data world", "sent 0"}));
    for (const Heard& item : account->list.heard.Items()) {
        EXPECT_TRUE(item.onAccountThread) << item.what;
        EXPECT_FALSE(item.insideOwnCall) << item.what;
    }
    const std::vector<ReceivedEvent> events = rig.manager.Events();
    EXPECT_EQ(events.front().event, Protocols::AccountEvent::SetTimer);
    EXPECT_EQ(events.back().event, Protocols::AccountEvent::FileTransferProgress);
    EXPECT_EQ(peer.Received(), "hello");
}

TEST_F(TransferSlotsTest, CommandsReachTheListAndAnOfferWaitsForASession) {
    EXPECT_EQ(Command(Protocols::AccountCommand::AcceptFile, Arg(7u),
                      Arg(Protocols::StringPair(CYolString(u"a.bin"), CYolString(u"/tmp/a.bin")))),
              0);
    EXPECT_EQ(Command(Protocols::AccountCommand::RefuseFile, Arg(7u), Arg(CYolString(u"b.bin"))), 0);
    account->online = false;
    EXPECT_EQ(Command(Protocols::AccountCommand::SendFile, Arg(7u), Arg(CYolString(u"/tmp/a.bin"))), -1);

    EXPECT_EQ(Said(), (std::vector<std::string>{"accept 7 a.bin", "refuse 7 b.bin"}));
    for (const Heard& item : account->list.heard.Items())
        EXPECT_TRUE(item.onAccountThread) << item.what;
}

}  // namespace
