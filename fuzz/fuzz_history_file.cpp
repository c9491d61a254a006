// History files from arbitrary bytes: the loader must neither read past the
// bytes nor crash, nor must reading one record where a note says it is. An
// append must leave a file that loads; when the header's total disagreed
// with the file's size, or the header could not be read, the message it
// wrote is the newest one the loader finds, and what it set aside are
// exactly the bytes the file held from that offset on.

#include "CHistoryFile.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string ScratchPath() {
    struct stat st;
    std::string folder = stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) ? "/dev/shm" : "/tmp";
    return folder + "/yol-fuzz-history-" + std::to_string(getpid()) + ".yhf";
}

void Check(bool condition) {
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (unsigned int maxCount : {0u, 1u, 3u}) {
        CYolArray<CTLVCol> out;
        int rc = CHistoryFile::LoadFromBytes(data, size, maxCount, out);
        Check(rc == CHistoryFile::Ok || rc == CHistoryFile::BadHeader || rc == CHistoryFile::BadVersion);
        Check(maxCount == 0 || out.Count() <= int(maxCount));
        for (const CTLVCol& tlvs : out)
            Check(CHistoryFile::IsMessageRecord(tlvs));
    }

    static const std::string path = ScratchPath();
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return 0;
    bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    std::fclose(file);
    if (!written)
        return 0;

    // A record read back where a note says it went lies whole in the file.
    for (int64_t offset : {int64_t(0), int64_t(CHistoryFile::kFixedHeaderSize), int64_t(size / 2),
                           int64_t(size) - CHistoryFile::kRecordHeadSize}) {
        std::vector<unsigned char> record;
        if (CHistoryFile::ReadRecordAt(CYolString::FromUtf8(path), offset, record))
            Check(record.size() >= size_t(CHistoryFile::kRecordHeadSize) && offset >= 0 &&
                  uint64_t(offset) + record.size() <= size && record[0] == 0 && record[1] == 1 &&
                  std::memcmp(record.data(), data + offset, record.size()) == 0);
    }

    CHistoryFile::Message message;
    message.time = 42;
    message.text = "fuzz";
    CHistoryFile::Header header;
    bool readable = CHistoryFile::ParseHeader(data, size, header) == CHistoryFile::Ok;
    bool repairs = readable && header.Size() + int64_t(header.TotalBytes()) != int64_t(size);
    CYolString name = CYolString::FromUtf8(path);
    CHistoryFile::SetAside aside;
    if (CHistoryFile::Append(name, "a", "b", message, &aside) == CHistoryFile::Ok) {
        CYolArray<CTLVCol> out;
        Check(CHistoryFile::Load(name, 1, out) == CHistoryFile::Ok);
        // A file started anew, or set aside and started anew, or repaired:
        // the new message is the newest the loader finds.
        if (repairs || !readable) {
            Check(out.Count() == 1);
            const CTLV* text = out[0].GetTLV(CHistoryFile::TlvText);
            Check(text && text->GetLength() == 4 &&
                  std::string(reinterpret_cast<const char*>(text->GetValue()), 4) == "fuzz");
        }
    }
    // Whatever was set aside holds the bytes the file had from its offset on.
    if (!aside.path.IsEmpty()) {
        Check(aside.from >= 0 && aside.bytes == int64_t(size) - aside.from);
        FILE* kept = std::fopen(aside.path.ToUtf8().c_str(), "rb");
        Check(kept != nullptr);
        std::string bytes(size_t(aside.bytes) + 1, '\0');
        Check(std::fread(bytes.data(), 1, bytes.size(), kept) == size_t(aside.bytes));
        std::fclose(kept);
        Check(std::memcmp(bytes.data(), data + aside.from, size_t(aside.bytes)) == 0);
        unlink(aside.path.ToUtf8().c_str());
    }
    unlink(path.c_str());
    return 0;
}
