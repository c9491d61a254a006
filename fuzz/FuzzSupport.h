#pragma once
// What every fuzz target shares: a failed property aborts (so libFuzzer and
// the replay driver both report it), and the parser reads from a heap copy
// of exactly the input's size, so one byte read too far trips the sanitizer.
// Targets of a stream take the input in chunks whose size its first byte
// chooses, and targets of records read every frame with each record.

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace Fuzz {

inline void Check(bool condition)
{
    if (!condition)
        std::abort();
}

class ExactCopy {
public:
    ExactCopy(const std::uint8_t* data, std::size_t size)
        : bytes(static_cast<std::uint8_t*>(std::malloc(size == 0 ? 1 : size)))
    {
        if (bytes == nullptr)
            std::abort();
        if (size > 0)
            std::memcpy(bytes, data, size);
    }
    ~ExactCopy() { std::free(bytes); }
    ExactCopy(const ExactCopy&) = delete;
    ExactCopy& operator=(const ExactCopy&) = delete;

    std::uint8_t* Bytes() const { return bytes; }
    char* Chars() const { return reinterpret_cast<char*>(bytes); }

private:
    std::uint8_t* bytes;
};

// `bytes` in pieces of `size` bytes (the last one shorter), for a range for.
class Chunks {
public:
    class Iterator {
    public:
        Iterator(std::string_view bytes, std::size_t size, std::size_t at) : bytes(bytes), size(size), at(at) {}
        std::string_view operator*() const { return bytes.substr(at, size); }
        Iterator& operator++()
        {
            at = std::min(at + size, bytes.size());
            return *this;
        }
        bool operator!=(const Iterator& other) const { return at != other.at; }

    private:
        std::string_view bytes;
        std::size_t size;
        std::size_t at;
    };

    Chunks(std::string_view bytes, std::size_t size) : bytes(bytes), size(size) {}
    Iterator begin() const { return Iterator(bytes, size, 0); }
    Iterator end() const { return Iterator(bytes, size, bytes.size()); }

private:
    std::string_view bytes;
    std::size_t size;
};

// A non-empty input whose first byte chooses the size of the chunks, 1 to
// 64 bytes, the rest arrives in.
struct ChunkedInput {
    ChunkedInput(const std::uint8_t* data, std::size_t size)
        : chunk(std::size_t{1} + data[0] % 64), rest(reinterpret_cast<const char*>(data + 1), size - 1)
    {
    }
    Chunks Pieces() const { return Chunks(rest, chunk); }

    const std::size_t chunk;
    const std::string_view rest;
};

// The process's scratch folder /tmp/<name>.<pid>, made on first use. A
// folder per input cost a target most of its speed, so targets empty it
// between inputs instead (EmptyFolder). libFuzzer ends without running
// destructors, so the folder is removed by the replay driver's exit, or else
// by the next process that makes one of the same name and finds its owner
// gone.
inline const std::string& ScratchFolder(const char* name)
{
    struct Folder {
        std::string path;
        ~Folder()
        {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Folder made = [name] {
        namespace fs = std::filesystem;
        const std::string prefix = std::string(name) + ".";
        std::error_code ignored;
        for (fs::directory_iterator it("/tmp", ignored), end; !ignored && it != end; it.increment(ignored)) {
            const std::string entry = it->path().filename().string();
            if (entry.rfind(prefix, 0) != 0)
                continue;
            const long owner = std::strtol(entry.c_str() + prefix.size(), nullptr, 10);
            if (owner > 0 && ::kill(static_cast<pid_t>(owner), 0) != 0 && errno == ESRCH) {
                std::error_code kept;
                fs::remove_all(it->path(), kept);
            }
        }
        Folder folder{"/tmp/" + prefix + std::to_string(::getpid())};
        fs::create_directories(folder.path, ignored);
        if (ignored)
            std::abort();
        return folder;
    }();
    return made.path;
}

// Removes everything inside `folder` except the entry named `keep`.
inline void EmptyFolder(const std::string& folder, std::string_view keep = {})
{
    std::error_code ignored;
    for (std::filesystem::directory_iterator it(folder, ignored), end; !ignored && it != end; it.increment(ignored))
        if (keep.empty() || it->path().filename() != keep) {
            std::error_code kept;
            std::filesystem::remove_all(it->path(), kept);
        }
}

// Reads `frame` with one record; what the record makes of it goes.
template <typename Record>
void Read(std::string_view frame)
{
    Record record;
    record.Unpack(reinterpret_cast<const std::uint8_t*>(frame.data()), frame.size());
}

} // namespace Fuzz
