#pragma once
// CTransferFile: the file side of one file transfer, in either direction.
// A received file is created only when its first bytes come, never over an
// existing file, and removed again when the transfer fails, so no partial
// file stays behind; it never grows past the size that was offered. A sent
// file is opened, read and closed again for every chunk. The transfer that
// holds it serialises every touch.

#include "CYolString.h"

#include <cstddef>
#include <cstdint>
#include <string>

class CTransferFile {
public:
    CTransferFile() = default;
    CTransferFile(const CTransferFile&) = delete;
    CTransferFile& operator=(const CTransferFile&) = delete;
    // A receive that did not complete leaves no file behind.
    ~CTransferFile() { DiscardFile(); }

    // Received bytes: false (and nothing written) when they would pass the
    // offered size or the target cannot be created or written.
    bool AppendToFile(const uint8_t* data, size_t size);
    // The received file is whole: it stays.
    void KeepFile();
    // Removes what was received so far.
    void DiscardFile();
    // The next chunk to send, at most `limit` bytes from doneSize on, counted
    // as handed over at once; false (nothing counted) when it cannot be read.
    bool TakeChunk(size_t limit, std::string& out);
    // Every byte is counted: received whole, or all handed over to be sent.
    // A sender's connection that closes from here on closed after the file.
    bool Whole() const { return doneSize >= totalSize; }
    // Why the last AppendToFile or TakeChunk answered false, as the user is
    // told it: the path and the system's words, or that the peer sent more
    // than was offered; empty before any such failure.
    const CYolString& Failure() const { return failure; }

    CYolString fileName;  // incoming: offered base name, then the target path; outgoing: the path
    int64_t totalSize = 0;
    int64_t doneSize = 0;

private:
    // Exactly `size` bytes of the sent file from doneSize on; false when the
    // file cannot be read there.
    bool ReadChunk(size_t size, std::string& out);
    // Keeps "could not <what> <path>: <why>", by default the system's
    // words for errno; answers false.
    bool Fail(const char* what, const char* why = nullptr);

    int fd = -1;
    bool created = false;  // we made the target file: ours to remove on failure
    CYolString failure;
};

// The offered name as a plain file name: its last path component (either
// separator), empty when that is empty, "." or "..".
CYolString TransferBaseName(const CYolString& offered);
// `path`, or when a file is there already the first free "name (N).ext".
CYolString FreeTargetPath(const CYolString& path);
// Bytes of the file at `path`; -1 when it cannot be read as a file.
int64_t TransferFileSize(const CYolString& path);
// Why the file at `path` cannot be sent, "could not read <path>: <why>"
// (the system's words, or that it is empty); empty when it can.
CYolString TransferReadProblem(const CYolString& path);

// Why a transfer ended, in the words its failure report carries, for the
// failures every network shares.
namespace TransferReason {
// The peer's (or its proxy's) handshake bytes are not what the protocol
// says they are.
inline constexpr const char16_t* kBrokenHandshake = u"the peer's handshake could not be understood";
// The peer's connection closed before the whole file had come or gone.
inline constexpr const char16_t* kPeerStopped = u"the peer stopped before the end of the file";
// A block of the file's bytes is not what the protocol says it is.
inline constexpr const char16_t* kBrokenData = u"the peer's data could not be understood";
// The peer sent bytes past the offered size.
inline constexpr const char16_t* kPastSize = u"the peer sent more than the offered size";
// The connection closed before the handshake was over.
inline constexpr const char16_t* kClosedEarly = u"the connection closed before the transfer began";
// The connection would not take the next bytes.
inline constexpr const char16_t* kSendFailed = u"the connection failed while sending";
}  // namespace TransferReason
