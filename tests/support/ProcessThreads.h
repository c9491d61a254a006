#pragma once
// The threads of this process as the kernel counts them, for tests that
// prove a thread was joined or that threads do not pile up.

#include <cstddef>
#include <fstream>
#include <string>

inline size_t ProcessThreads() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Threads:", 0) == 0)
            return std::stoul(line.substr(8));
    return 0;
}
