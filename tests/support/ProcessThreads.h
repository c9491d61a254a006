#pragma once
// The threads of this process as the kernel counts them, for tests that
// prove a thread was joined or that threads do not pile up.

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

inline size_t ProcessThreads() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Threads:", 0) == 0)
            return std::stoul(line.substr(8));
    return 0;
}

// The threads of this process that carry `name` (as pthread_setname_np gave
// it), for a test about a thread of its own among those the libraries start
// and end by themselves. A thread that was joined may stay listed a moment
// while the kernel lets it go; it has given up the process's memory by then
// (its stat reads no virtual size) and is not counted.
inline size_t ProcessThreadsNamed(const std::string& name) {
    size_t named = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream stat(task.path() / "stat");
        std::string line;
        if (!std::getline(stat, line) || line.find("(" + name + ")") == std::string::npos)
            continue;
        // vsize is the 21st field after the name.
        std::istringstream fields(line.substr(line.rfind(')') + 1));
        std::string field;
        for (int i = 0; i < 21 && fields >> field; ++i) {
        }
        named += !fields.fail() && field != "0" ? 1 : 0;
    }
    return named;
}
