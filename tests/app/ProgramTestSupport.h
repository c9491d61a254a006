#pragma once
// The real program as a child process: the build's program on a fresh data
// folder of its own (named with --data-dir by the launcher "yol" in it), a
// settings file written by the core itself, a private runtime folder for
// the single-instance socket, and the socket's commands to watch it.

#include "CYolPath.h"
#include "Shell/SingleInstance.h"
#include "TestSupport.h"
#include "XmppAccountSeed.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace ProgramTest {

namespace fs = std::filesystem;

class ProgramFolder : public TempFolder {
public:
    ProgramFolder() {
        // Started as PathOf("yol"), the program runs from the build with
        // this folder as its data folder; exec keeps the process the test
        // started, so its id and exit code are the program's.
        const std::string launcher = PathOf("yol");
        {
            std::ofstream out(launcher);
            out << "#!/bin/sh\nexec " << Quoted(fs::path(YOL_PROGRAM_FOLDER) / "yol") << " --data-dir "
                << Quoted(Root()) << " \"$@\"\n";
        }
        chmod(launcher.c_str(), 0755);
        fs::create_directories(runtime);
        chmod(runtime.c_str(), 0700);
        // The test finds the program's socket where the program puts it.
        if (const char* old = std::getenv("XDG_RUNTIME_DIR"))
            previousRuntime = old;
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
    ~ProgramFolder() {
        if (previousRuntime)
            setenv("XDG_RUNTIME_DIR", previousRuntime->c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
    }

    // The folder as the program names itself (its socket's key).
    std::string Key() const { return fs::canonical(Root()).string() + "/"; }
    // What a second start on the folder says, all it says, as it ends.
    std::string AlreadyRunning() const {
        return "yol: Yol is already running for the data folder " + fs::canonical(Root()).string() +
               "; its window was brought forward\n";
    }
    const std::string& Runtime() const { return runtime; }

    // Writes, through the core with the build's plug-ins, a settings file
    // with one XMPP account pointed at a server on 127.0.0.1 that goes
    // online at start.
    void WriteXmppAccount(const std::string& jid, const std::string& password, unsigned int port) {
        const CYolString previous = CYolPath::AppDir();
        CYolPath::SetProgramDir(CYolString::FromUtf8(YOL_PROGRAM_FOLDER));
        XmppAccountSeed{jid, password, "127.0.0.1", port}.WriteInto(Root());
        CYolPath::SetProgramDir(previous);
    }

    std::optional<std::string> Ask(const std::string& line, int timeoutMs = 10000) const {
        return Platform::SingleInstance::Ask(Key(), line, timeoutMs);
    }

    // Waits until the running program answers on its socket.
    bool WaitForSocket(int timeoutMs = 60000) const { return WaitForProgram(Key(), timeoutMs); }

    // Waits until a program on data folder `key` (canonical, with its
    // trailing "/") answers on its socket: each new file in the runtime
    // folder is a reason to look again.
    bool WaitForProgram(const std::string& key, int timeoutMs = 60000) const {
        int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        inotify_add_watch(watch, runtime.c_str(), IN_CREATE);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        bool up = false;
        while (!(up = Platform::SingleInstance::Ask(key, "state", 2000).has_value()) &&
               std::chrono::steady_clock::now() < deadline) {
            // Bound and not listening yet answers nothing: look again soon.
            pollfd fd{watch, POLLIN, 0};
            poll(&fd, 1, 100);
            char drain[4096];
            while (read(watch, drain, sizeof drain) > 0) {
            }
        }
        close(watch);
        return up;
    }

private:
    static std::string Quoted(const fs::path& path) {
        std::string quoted = "'";
        for (char c : path.string())
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return quoted + "'";
    }

    std::string runtime = PathOf("run");
    std::optional<std::string> previousRuntime;
};

// The user at the program's keys, through its socket: each step waits for
// what it expects.
class Keys {
public:
    explicit Keys(const ProgramFolder& folder) : folder(folder) {}

    std::string Ask(const std::string& line) const { return folder.Ask(line, 40000).value_or("no answer"); }
    void Press(const std::string& key) const { ASSERT_EQ(Ask("key " + key), "OK") << key; }
    // Waits until the keys are on that control ("CLASS TEXT").
    void Expect(const std::string& control) const {
        ASSERT_EQ(Ask("wait 30000 control " + control), "OK " + control) << Ask("control");
    }
    // Presses `key` `times` times, as the user walks a menu or a dialog,
    // and waits until the keys are on `control`.
    void PressTo(const std::string& key, int times, const std::string& control) const {
        for (int i = 0; i < times; ++i)
            Press(key);
        Expect(control);
    }
    // The number of presses of "down" that take the keys to `entry` of the
    // pop-up menu in front (none chosen yet); 0 when it has no such entry.
    int StepsTo(const std::string& entry) const {
        const std::string menu = Ask("menu") + " | ";
        // The title, then the entries, each after " | ".
        int steps = 0;
        for (size_t at = menu.find(" | "); at != std::string::npos; at = menu.find(" | ", at + 3)) {
            const size_t end = menu.find(" | ", at + 3);
            if (end == std::string::npos)
                break;
            ++steps;
            if (menu.compare(at + 3, end - at - 3, entry) == 0)
                return steps;
        }
        return 0;
    }
    // In the chat in front: "Send file" in its menu (after the entries of
    // the contact's network, whatever they are), and the file's whole path
    // typed into the picker that opens; Enter then sends it. The soft key
    // is pressed once the chat's editor has the keys: a chat just opened
    // may not have them yet.
    void TypeFileToSend(const std::string& path) const {
        ASSERT_EQ(Ask("wait 30000 softkeys other").rfind("OK other", 0), 0u);
        Expect("edit");
        Press("softkey2");
        Expect("YOLMENUWNDCLASS");
        const int steps = StepsTo("Send file");
        ASSERT_GT(steps, 0) << Ask("menu");
        PressTo("down", steps, "YOLMENUWNDCLASS Send file");
        Press("enter");
        Expect("combobox /");
        PressTo("tab", 2, "edit");
        ASSERT_EQ(Ask("input " + path), "OK");
        Expect("edit " + path);
    }
    // Main menu, Preferences, and the page `page` of its sub-menu, reached
    // with `up` from the first entry (the last page is one up): the dialog
    // opens on that page with the keys on its tab.
    void OpenPreferences(int up, const std::string& page) const {
        Press("softkey1");
        Expect("YOLMENUWNDCLASS");
        PressTo("up", 2, "YOLMENUWNDCLASS Preferences");
        Press("right");
        PressTo("up", up, "YOLMENUWNDCLASS " + page);
        Press("enter");
        Expect("button " + page);
    }
    // A first start's two questions: the language offered, no base
    // account. Preferences then opens on its Accounts page.
    void PassFirstStart() const {
        ASSERT_EQ(Ask("wait 30000 dialog Yol PDA"), "OK Yol PDA");
        Press("enter");
        ASSERT_EQ(Ask("wait 30000 dialog Base account"), "OK Base account");
        Press("softkey2");
        Expect("button Accounts");
    }

private:
    const ProgramFolder& folder;
};

#ifdef YOL_SCREENS_DIR
// Where a test leaves a screen for review (in the suites that keep any):
// the build's tests/screens.
inline std::string ScreenPath(const std::string& name) {
    const fs::path screens(YOL_SCREENS_DIR);
    fs::create_directories(screens);
    return (screens / (name + ".png")).string();
}
#endif

// The rows of a "rows" answer, each "kind:text", sorted: the grouped view
// orders online contacts first, and only which rows there are matters.
inline std::vector<std::string> SortedRows(const std::string& answer) {
    std::vector<std::string> rows;
    const std::string separator = " | ";
    for (size_t at = answer.find(separator); at != std::string::npos;) {
        const size_t from = at + separator.size();
        at = answer.find(separator, from);
        rows.push_back(answer.substr(from, at == std::string::npos ? at : at - from));
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The same rows with every contact shown offline.
inline std::vector<std::string> AllOffline(std::vector<std::string> rows) {
    for (std::string& row : rows)
        if (row.rfind("c:", 0) == 0)
            row[0] = 'o';
    std::sort(rows.begin(), rows.end());
    return rows;
}

// One run of the program; the environment is the test's with `extra` set
// (an empty value unsets).
class Child {
public:
    Child(const std::string& program, const std::vector<std::string>& args,
          const std::map<std::string, std::string>& extra, const std::string& log) {
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            std::string entry(*e);
            if (extra.count(entry.substr(0, entry.find('='))) == 0)
                env.push_back(entry);
        }
        for (const auto& [name, value] : extra)
            if (!value.empty())
                env.push_back(name + "=" + value);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        if (pid > 0)
            pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    }
    ~Child() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (pidfd >= 0)
            close(pidfd);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t Pid() const { return pid; }

    // The exit code once the program ended within the time (a signal counts
    // as 128 + its number); none when it still runs.
    std::optional<int> Wait(int timeoutMs) {
        if (pid <= 0)
            return std::nullopt;
        pollfd fd{pidfd, POLLIN, 0};
        if (pidfd >= 0 && poll(&fd, 1, timeoutMs) <= 0)
            return std::nullopt;
        int status = 0;
        if (waitpid(pid, &status, 0) != pid)
            return std::nullopt;
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    pid_t pid = -1;
    int pidfd = -1;
};

// The program started headless in the folder; the test fails unless it
// comes to answer on its socket.
inline std::unique_ptr<Child> StartHeadless(ProgramFolder& folder, const std::string& log) {
    auto yol = std::make_unique<Child>(folder.PathOf("yol"), std::vector<std::string>{"--headless"},
                                       std::map<std::string, std::string>{{"XDG_RUNTIME_DIR", folder.Runtime()}},
                                       folder.PathOf(log));
    EXPECT_TRUE(folder.WaitForSocket()) << ReadText(folder.PathOf(log));
    return yol;
}

// With the chosen contact's row's menu open (its soft key 2), "Move to
// metacontact", after the entries above it: send message, send file,
// details, history, copy name, rename, delete; then its dialog's tree has
// the keys.
inline void OpenMoveToMetacontact(const ProgramFolder& folder, int timeoutMs) {
    const auto ask = [&](const std::string& line) { return folder.Ask(line, timeoutMs + 10000).value_or("no answer"); };
    const std::string wait = "wait " + std::to_string(timeoutMs) + " ";
    ASSERT_EQ(ask(wait + "control YOLMENUWNDCLASS"), "OK YOLMENUWNDCLASS") << ask("control");
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ(ask("key down"), "OK");
    ASSERT_EQ(ask(wait + "control YOLMENUWNDCLASS Move to metacontact"), "OK YOLMENUWNDCLASS Move to metacontact")
        << ask("control");
    ASSERT_EQ(ask("key enter"), "OK");
    ASSERT_EQ(ask(wait + "control treeview"), "OK treeview") << ask("control");
}

}  // namespace ProgramTest
