/*
 * Performs the disk work of a CTransferFile with POSIX calls, and provides free helpers that check
 * a path before a transfer starts. When receiving, AppendToFile creates the target on first use
 * and moves doneSize on only after every byte is written; KeepFile or DiscardFile then closes it,
 * and only DiscardFile removes it. When sending, TakeChunk reads at doneSize through ReadChunk,
 * opening the file anew for each chunk, so doneSize is the one cursor both directions move.
 * Failures are kept through Fail, which must run while errno still holds the failed call's error.
 */
#include "CTransferFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

bool CTransferFile::Fail(const char* what, const char* why) {
    failure = CYolString::FromUtf8(std::string("could not ") + what + " " + fileName.ToUtf8() + ": " +
                                   (why != nullptr ? why : std::strerror(errno)));
    return false;
}

bool CTransferFile::AppendToFile(const uint8_t* data, size_t size) {
    // The size check comes before anything is written, so bytes past the offer leave the file
    // untouched: with totalSize 100 and doneSize 90, an 11-byte block is refused whole.
    if (static_cast<int64_t>(size) > totalSize - doneSize) {
        failure = CYolString(TransferReason::kPastSize);
        return false;
    }
    if (fd < 0) {
        if (created)
            return false;  // closed after completion or failure
        // O_EXCL makes the open fail when the path exists, so an existing file is never
        // overwritten, and `created` marks the file as this object's to remove.
        fd = ::open(fileName.ToUtf8().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0)
            return Fail("write");
        created = true;
    }
    for (size_t written = 0; written < size;) {
        const ssize_t n = ::write(fd, data + written, size - written);
        // A write cut short by a signal is tried again, and a short write loops for the rest.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Fail("write");
        // A write that takes no bytes would loop forever, so it is reported as a full disk.
        if (n == 0) {
            errno = ENOSPC;
            return Fail("write");
        }
        written += static_cast<size_t>(n);
    }
    doneSize += static_cast<int64_t>(size);
    return true;
}

void CTransferFile::KeepFile() {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
    // Clearing `created` keeps DiscardFile, and the destructor that calls it, from removing the
    // kept file.
    created = false;
}

void CTransferFile::DiscardFile() {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
    if (created)
        ::unlink(fileName.ToUtf8().c_str());
    created = false;
}

bool CTransferFile::ReadChunk(size_t size, std::string& out) {
    const int file = ::open(fileName.ToUtf8().c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return Fail("read");
    out.resize(size);
    size_t got = 0;
    while (got < size) {
        // The read starts at doneSize plus what has arrived so far; doneSize itself moves only in
        // TakeChunk, once the whole chunk is in.
        const ssize_t n = ::pread(file, out.data() + got, size - got, static_cast<off_t>(doneSize) + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // close may overwrite errno, so the read's error is saved and put back for Fail.
            const int error = errno;
            ::close(file);
            errno = error;
            return Fail("read");
        }
        // End of file before `size` bytes means the file shrank after it was offered.
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    ::close(file);
    if (got == size)
        return true;
    return Fail("read", "the file is shorter than when it was offered");
}

bool CTransferFile::TakeChunk(size_t limit, std::string& out) {
    // The chunk is the smaller of what is left and `limit`: totalSize 10000, doneSize 8192 and
    // limit 4096 give 1808, and 0 once every byte has been handed over.
    const size_t size = static_cast<size_t>(std::min<int64_t>(totalSize - doneSize, static_cast<int64_t>(limit)));
    if (size == 0 || !ReadChunk(size, out))
        return false;
    doneSize += static_cast<int64_t>(size);
    return true;
}

CYolString TransferBaseName(const CYolString& offered) {
    std::u16string name(offered.IsEmpty() ? u"" : offered.c_str());
    // Either separator cuts, so "a\b/c.txt" keeps "c.txt".
    const size_t cut = name.find_last_of(u"/\\");
    if (cut != std::u16string::npos)
        name.erase(0, cut + 1);
    if (name.empty() || name == u"." || name == u"..")
        return CYolString();
    return CYolString(name.c_str(), static_cast<int>(name.size()));
}

namespace {
bool Exists(const std::string& path) {
    struct stat info {};
    // lstat counts a symbolic link itself as taken, even one whose target is missing.
    return ::lstat(path.c_str(), &info) == 0;
}
}  // namespace

CYolString FreeTargetPath(const CYolString& path) {
    const std::string wanted = path.ToUtf8();
    if (!Exists(wanted))
        return path;
    const size_t slash = wanted.rfind('/');
    const size_t dot = wanted.rfind('.');
    // The number goes before the last dot of the final component, unless that dot begins it:
    // "/d/a.txt" becomes "/d/a (1).txt" and "/d/.rc" becomes "/d/.rc (1)".
    const size_t split = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1) ? dot : wanted.size();
    for (int n = 1; n < 10000; ++n) {
        const std::string candidate =
            wanted.substr(0, split) + " (" + std::to_string(n) + ")" + wanted.substr(split);
        if (!Exists(candidate))
            return CYolString::FromUtf8(candidate);
    }
    // Empty when all 9999 numbered names are taken.
    return CYolString();
}

CYolString TransferReadProblem(const CYolString& path) {
    const std::string name = path.IsEmpty() ? std::string() : path.ToUtf8();
    struct stat info {};
    const char* why = nullptr;
    int file = -1;
    // The checks run in order and keep only the first problem found: no status, a directory, a
    // file that will not open, then an empty file.
    if (::stat(name.c_str(), &info) != 0)
        why = std::strerror(errno);
    else if (S_ISDIR(info.st_mode))
        why = std::strerror(EISDIR);
    else if ((file = ::open(name.c_str(), O_RDONLY | O_CLOEXEC)) < 0)
        why = std::strerror(errno);
    else if (info.st_size == 0)
        why = "the file is empty";
    // The file was opened only to test that it can be read.
    if (file >= 0)
        ::close(file);
    return why == nullptr ? CYolString() : CYolString::FromUtf8("could not read " + name + ": " + why);
}

int64_t TransferFileSize(const CYolString& path) {
    struct stat info {};
    // Anything but a regular file, such as a directory, answers -1.
    if (path.IsEmpty() || ::stat(path.ToUtf8().c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return -1;
    return static_cast<int64_t>(info.st_size);
}
