#pragma once
// PluginSendFence: what an account sends after the contact list kept a
// message waits until the message's record is on disk. The account tells its
// network that a message arrived (a receipt, an acknowledgement, the
// deletion of stored messages) right after handing it over, and the network
// forgets it then; the list only writes the record and has it synced on a
// thread of its own, so the account's connections hold their bytes, in
// order, until the sync that covers the keep. The account's thread never
// waits for the disk: the sync wakes it on its own queue (Wake), and the
// bytes held go out then.
//
// A sync that failed leaves what was kept unknown to the disk, and the bytes
// held behind it may tell the network of it: they are dropped with every
// connection, which the account loses (Lose) as it loses any, so that the
// network, never told, delivers the messages again. The bytes a connection
// holds go with it when it is dropped.
//
// On the account's queue thread, but for the sync's answer.

#include "AccountEvents.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class PluginConnectionSocket;

// The channel an account wakes itself on when a sync answered.
inline constexpr YOL_GUID PluginSendFenceGuid{0x5E0C7A21, 0x94B3, 0x4F6D, 0x8C, 0x17, 0x2A, 0xD9, 0x63, 0x0E, 0xB4, 0x58};

class PluginSendFence {
public:
    // Any thread: has Release run on the account's thread.
    using Wake = std::function<void()>;
    // The connection on that socket is lost.
    using Lose = std::function<void(Sockets::CYolSocket* socket)>;
    // Asks the list to have `then` told whether what it kept so far is on
    // disk; false when it is there already (CL::CContactList::WhenKeptOnDisk).
    using WhenOnDisk = std::function<bool(std::function<void(bool onDisk)> then)>;

    PluginSendFence(Wake wake, Lose lose);
    ~PluginSendFence();
    PluginSendFence(const PluginSendFence&) = delete;
    PluginSendFence& operator=(const PluginSendFence&) = delete;

    // The list kept a message: what is sent from now on waits for its disk.
    void Raise(const WhenOnDisk& whenOnDisk);
    // What a send made now waits for; nothing when it equals Passed().
    uint64_t Mark() const { return raised; }
    uint64_t Passed() const { return passed; }
    // The syncs that answered since: the bytes behind them go out, or, after
    // one that failed, the connections are lost.
    void Release();

    // A connection whose sends this fence holds, until it leaves.
    void Join(PluginConnectionSocket& connection);
    void Leave(PluginConnectionSocket& connection);

private:
    // What the sync's thread shares with the account's.
    struct Answers {
        std::mutex lock;
        Wake wake;  // empty once the fence is gone
        std::deque<bool> onDisk;
    };

    std::shared_ptr<Answers> answers;
    Lose lose;
    uint64_t raised = 0;
    uint64_t passed = 0;
    std::vector<PluginConnectionSocket*> connections;
};
