#pragma once
// The scripted MRIM server of tests/peers (mrim_server.py) on loopback ports
// of its own choosing, for the MRIM peer suites and the program's tests: its
// users come from a JSON text, its commands go in one a line, and what it
// reports is kept until a test takes it. Needs YOL_PEERS_DIR.

#include "PeerProcess.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ZemPeers {

inline constexpr const char* kPython = "/usr/bin/python3";

inline std::string PeersDir() { return YOL_PEERS_DIR; }

// The scripted server. Its report lines are kept until a test takes them.
class MrimServer {
public:
    MrimServer(const TempFolder& folder, const std::string& configJson) : folder(folder) {
        const std::string config = folder.Put("mrim.json", configJson);
        process = std::make_unique<PeerProcess>(
            std::vector<std::string>{kPython, PeersDir() + "/mrim_server.py", "--config", config},
            folder.PathOf("mrim.log"), true, true);
        for (;;) {
            std::optional<std::string> line = process->NextLine(20000);
            if (!line)
                return;
            if (line->rfind("REDIRECT ", 0) == 0)
                redirectPort = static_cast<unsigned int>(std::stoul(line->substr(9)));
            else if (line->rfind("FILEPROXY ", 0) == 0)
                fileProxyPort = static_cast<unsigned int>(std::stoul(line->substr(10)));
            else if (*line == "READY")
                break;
        }
        ready = redirectPort != 0;
    }
    ~MrimServer() {
        if (process)
            process->Stop();
    }

    bool Ready() const { return ready; }
    unsigned int RedirectPort() const { return redirectPort; }
    // Where the server's transfer proxy listens.
    unsigned int FileProxyPort() const { return fileProxyPort; }
    std::string Log() const { return ReadText(folder.PathOf("mrim.log")); }

    // Runs one command and waits for the server's "OK".
    bool Command(const std::string& line) {
        if (!process->WriteLine(line))
            return false;
        const std::string word = line.substr(0, line.find(' '));
        return !WaitFor("OK " + word).empty();
    }

    // The first report line, kept or coming within the time, that starts
    // with `prefix`; "" when none came. The line is taken.
    std::string WaitFor(const std::string& prefix, int timeoutMs = 20000) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            auto it = std::find_if(lines.begin(), lines.end(),
                                   [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
            if (it != lines.end()) {
                std::string found = *it;
                lines.erase(it);
                return found;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return {};
            std::optional<std::string> line = process->NextLine(static_cast<int>(left.count()));
            if (!line)
                return {};
            if (line->rfind("FAIL", 0) == 0)
                failures.push_back(*line);
            lines.push_back(*line);
        }
    }
    // The server found every packet it received well formed.
    void ExpectNoFailures() {
        const std::vector<std::string> failed = Failures();
        EXPECT_TRUE(failed.empty()) << failed.front() << "\n" << Log();
    }
    // Every "FAIL" the server reported so far (it asserts every packet).
    std::vector<std::string> Failures() {
        while (std::optional<std::string> line = process->NextLine(0)) {
            if (line->rfind("FAIL", 0) == 0)
                failures.push_back(*line);
            lines.push_back(*line);
        }
        return failures;
    }

private:
    const TempFolder& folder;
    std::unique_ptr<PeerProcess> process;
    std::deque<std::string> lines;
    std::vector<std::string> failures;
    unsigned int redirectPort = 0;
    unsigned int fileProxyPort = 0;
    bool ready = false;
};

}  // namespace ZemPeers
