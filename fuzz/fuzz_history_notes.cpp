// The notes beside the history files from arbitrary bytes: reading them
// must neither read past the bytes nor crash, whatever they hold. A note
// added afterwards is read back at the next start, whatever came before it,
// and a record a kept note names is found only where it was written.

#include "CHistoryFile.h"
#include "CHistoryNotes.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string ScratchFolder() {
    struct stat st;
    std::string folder = stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) ? "/dev/shm" : "/tmp";
    folder += "/yol-fuzz-notes-" + std::to_string(getpid()) + "/";
    std::filesystem::create_directories(folder);
    return folder;
}

void Check(bool condition) {
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string folder = ScratchFolder();
    const std::string file = folder + CHistoryNotes::kFileName;
    FILE* out = std::fopen(file.c_str(), "wb");
    if (!out)
        return 0;
    const bool written = size == 0 || std::fwrite(data, 1, size, out) == size;
    std::fclose(out);
    if (!written)
        return 0;

    const CYolString history = CYolString::FromUtf8(folder + "P_bob_al.yhf");
    std::filesystem::remove(history.ToUtf8());
    {
        CHistoryNotes notes;
        notes.Open(CYolString::FromUtf8(folder));
        Check(!notes.Kept(history, CHistoryNotes::NameOf(history, "fuzz")));
        CHistoryFile::Message message;
        message.text = "fuzz";
        Check(CHistoryFile::Append(history, "a", "b", message, nullptr, {},
                                   [&](int64_t offset, const std::vector<unsigned char>& record) {
                                       return notes.NoteKept(CHistoryNotes::NameOf(history, "fuzz"), offset, record);
                                   }) == CHistoryFile::Ok);
    }
    CHistoryNotes later;
    later.Open(CYolString::FromUtf8(folder));
    Check(later.Kept(history, CHistoryNotes::NameOf(history, "fuzz")));
    std::filesystem::remove(history.ToUtf8());
    std::filesystem::remove(file);
    return 0;
}
