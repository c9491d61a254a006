#pragma once
// CZemTransfer: one file transfer of an MRIM account, in either direction:
// who it is with, its session and proxy ids, the addresses to try, the
// files with how far each got, and the state of its transfer connection.
// It runs the connection's side of the transfer (connect, the proxy's
// greeting, the hello texts, the file requests, the data) and tells its
// list, by the step each call returns, when the transfer is over or failed.
// The list (ZemFileTransfer) owns it; both run on the account's queue
// thread.

#include "CTransferFile.h"
#include "CTransferSlots.h"
#include "CYolString.h"
#include "MrimPacketSink.h"
#include "MrimTransferPackets.h"
#include "ProtocolRecords.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The state a transfer report carries.
enum class ZemFTState : unsigned int { Offered = 0, Progress = 1, Completed = 2, Cancelled = 3, Failed = 4 };

enum class TransferConnState : uint8_t {
    Idle = 0,
    ConnectingDirect = 1,
    ConnectingProxy = 3,
    Receiving = 5,
    Greeting = 6,
    ProxyWait = 7,
    Sending = 8,
};

// What a call leaves of the transfer: it goes on, it is over (drop it), or
// it failed (report it, drop it and what it received).
enum class TransferStep { Going, Over, Failed };

// What the transfers need of their account beyond the reports and the
// connections every network's transfers use (MTransferLinks).
class MZemTransferPorts {
public:
    virtual CYolString OwnAddress() = 0;

protected:
    ~MZemTransferPorts() = default;
};

class CZemTransfer {
public:
    static constexpr size_t kChunkSize = 2048;
    // The longest greeting text (hello or file request) we wait for.
    static constexpr size_t kMaxGreeting = 1024;

    struct File {
        std::string offered;  // the name as it travels, Windows-1251
        CYolString name;      // its last part, as shown and saved
        CTransferFile data;   // path, size and bytes done
        // The name the user sees: a received file's is the one it is saved
        // under once its place is chosen, which another file of that name
        // may have made differ from the offered one.
        CYolString Shown() const { return data.fileName.IsEmpty() ? name : TransferBaseName(data.fileName); }
    };

    CZemTransfer(MrimPacketSink& sink, MZemTransferPorts& ports, MTransferLinks& links)
        : sink(sink), ports(ports), links(links) {}
    CZemTransfer(const CZemTransfer&) = delete;
    CZemTransfer& operator=(const CZemTransfer&) = delete;
    ~CZemTransfer() { CloseSocket(); }

    File& AddFile(std::string offered, uint32_t size);
    // Tries the next address in `mode`; with every address tried, asks the
    // server for a proxy (the sender) or offers its own addresses (the
    // receiver), or fails when it was the proxy's addresses that ran out.
    // `why`: what a proxy connection that failed with no address left is
    // told as, where the transfer slots do not know it.
    TransferStep ConnectNext(TransferConnState mode, const CYolString& why = CYolString());
    TransferStep OnConnected(int code);
    TransferStep OnData(std::string_view bytes);
    TransferStep OnSendResult(int result);
    // `code`: 0 for an orderly close, else the error that broke it.
    TransferStep OnClosed(int code);
    void CloseSocket();

    // Reports the file in hand (or the first) in `state`; a failure says
    // what failed before the proxy and why the transfer failed.
    void Report(ZemFTState state, bool activate = false);
    void FailWith(const CYolString& why) { failure = why; }
    // The file in hand loses what it received.
    void DiscardCurrent();
    const File* FirstFile() const { return files.empty() ? nullptr : files.front().get(); }
    // Chooses where the file in hand of a received offer is saved (its
    // offered name in the folder, never over a file that is there already),
    // once; false when no free name is left.
    bool ChooseTarget();

    bool outgoing = false;
    // A received offer the user took: it is under way.
    bool accepted = false;
    CYolString peer;
    unsigned int contact = 0;
    uint32_t totalSize = 0;
    uint32_t sessionId = 0;
    std::string fileListRaw;
    std::string fileListWide;
    std::string proxyId;
    CYolString folder;
    std::vector<MrimTransferAddress> addresses;
    std::vector<std::unique_ptr<File>> files;
    size_t nextAddress = 0;
    size_t currentFile = 0;
    TransferConnState connState = TransferConnState::Idle;
    int socket = 0;

private:
    TransferStep OnGreetingText(std::string_view text);
    // The peer's answer came: the file moves in `state` from now on.
    void Flowing(TransferConnState state);
    TransferStep SendHello();
    TransferStep RequestNextFile();
    TransferStep HandleGetFile(std::string_view name);
    TransferStep SendNextChunk();
    // The receiver has every byte of the file: reported complete,
    // connection closed.
    TransferStep SendingDone();
    TransferStep ReceiveData(std::string_view bytes);
    bool IsPeersHello(std::string_view text) const;
    // Keeps why the transfer failed, for its failure report.
    TransferStep Fail(const CYolString& why);
    File* Current() { return currentFile < files.size() ? files[currentFile].get() : nullptr; }

    MrimPacketSink& sink;
    MZemTransferPorts& ports;
    MTransferLinks& links;
    // How the current connection was made: a failed one goes on the same way.
    TransferConnState connectMode = TransferConnState::ConnectingDirect;
    // Where the peer's addresses failed and why, kept while the proxy is
    // sought: its failure, or the transfer's, names them too.
    CYolString failedBefore;
    // Why the transfer failed; empty where the transfer slots know it
    // better (a connection that could not be made, the account gone).
    CYolString failure;
    // Bytes of the proxy's answer and of greeting texts not yet whole.
    std::string inbox;
};
