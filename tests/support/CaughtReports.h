#pragma once
// Records the lines of YolCaught::Report (exceptions caught at a boundary)
// for as long as it lives, in place of the standard error.

#include "CaughtExceptions.h"

#include <mutex>
#include <string>
#include <vector>

class CaughtReports {
public:
    CaughtReports() : previous(YolCaught::SetReporter(&Record)) {}
    ~CaughtReports() {
        YolCaught::SetReporter(previous);
        std::lock_guard<std::mutex> hold(Lock());
        Recorded().clear();
    }
    CaughtReports(const CaughtReports&) = delete;
    CaughtReports& operator=(const CaughtReports&) = delete;

    std::vector<std::string> Lines() const {
        std::lock_guard<std::mutex> hold(Lock());
        return Recorded();
    }

private:
    static void Record(const std::string& line) {
        std::lock_guard<std::mutex> hold(Lock());
        Recorded().push_back(line);
    }
    static std::mutex& Lock() {
        static std::mutex lock;
        return lock;
    }
    static std::vector<std::string>& Recorded() {
        static std::vector<std::string> lines;
        return lines;
    }

    YolCaught::Reporter previous;
};
