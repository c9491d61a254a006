#pragma once
// While one stands, no file of the process grows past a size: a write that
// would fails as on a full disk (EFBIG, the signal that comes with it
// ignored). For the code that must not lose a message when its disk fills.

#include <csignal>
#include <cstdint>

#include <sys/resource.h>

class FileSizeLimit {
public:
    explicit FileSizeLimit(uintmax_t bytes) : handler(std::signal(SIGXFSZ, SIG_IGN)) {
        getrlimit(RLIMIT_FSIZE, &saved);
        struct rlimit small = saved;
        small.rlim_cur = static_cast<rlim_t>(bytes);
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, handler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    struct rlimit saved {};
    void (*handler)(int);
};
