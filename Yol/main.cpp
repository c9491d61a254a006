// The program's entry: reads the options, picks the user's data folder and
// the screen (a desktop window, or memory with --headless), turns SIGINT and
// SIGTERM into the "Quit" command, and runs the application.

#include "Backends/Backend.h"
#include "Backends/BackendSdl.h"
#include "CServicesManagerImpl.h"
#include "CYolDataDir.h"
#include "CYolPath.h"
#include "CYolProgramPorts.h"
#include "CYolWMApp.h"
#include "RunApplication.h"
#include "WindowSystem/MessageQueue.h"
#include "WindowSystem/Messages.h"

#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

// fontconfig keeps its configuration until the process ends and frees it
// only when asked at the very end, which nothing here can do safely; in a
// build with the leak checker, that block is not a leak of ours. The race
// checker does not see the font and drawing libraries' own locking.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
extern "C" __attribute__((visibility("default"))) const char* __tsan_default_suppressions() {
    return "race:libfontconfig.so\nrace:libglib-2.0.so\nrace:libharfbuzz.so\nrace:libcairo.so\n";
}

namespace {

// The screen in memory, for runs without a display: the program waits for
// its next message as long as it takes.
class ProgramHeadlessBackend final : public Platform::Backend {
public:
    std::optional<std::chrono::milliseconds> IdleLimit() const override { return std::nullopt; }
};

// Waits for the ending signals on a thread of its own (they are blocked in
// every other thread) and asks the application to quit; SIGUSR2 from the
// program itself ends the waiter.
class SignalWaiter {
public:
    SignalWaiter() {
        sigemptyset(&set);
        for (int s : {SIGINT, SIGTERM, SIGUSR2})
            sigaddset(&set, s);
        pthread_sigmask(SIG_BLOCK, &set, nullptr);
        thread = std::thread([this] { Run(); });
    }
    ~SignalWaiter() {
        pthread_kill(thread.native_handle(), SIGUSR2);
        thread.join();
    }

private:
    void Run() {
        for (;;) {
            int received = 0;
            if (sigwait(&set, &received) != 0 || received == SIGUSR2)
                return;
            if (UI::CYolWMApp* app = UI::CYolWMApp::Instance())
                if (HWND window = app->GetWindow())
                    PostMessage(window, WM_CLOSE, 0, 0);
        }
    }

    sigset_t set;
    std::thread thread;
};

bool HaveDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0')
            return true;
    }
    return false;
}

constexpr char kUsage[] =
    "usage: yol [--headless] [--data-dir FOLDER]\n"
    "\n"
    "  --headless         run with the screen in memory, without a display\n"
    "  --data-dir FOLDER  keep the user's data (settings.yol, History/, BuddyIcons/,\n"
    "                     the update download, added packs) in FOLDER\n"
    "  --help             show this text\n"
    "\n"
    "The data folder is, first match wins: --data-dir, the environment variable\n"
    "YOL_DATA_DIR, the program's own folder when a settings.yol lies beside the\n"
    "program (the old layout), $XDG_DATA_HOME/yol, ~/.local/share/yol.\n"
    "It is made owner-only when it is created.\n";

// The user's data folder for this run, prepared and set; false (and said)
// when there is none to use.
bool ChooseDataFolder(const std::string& option, std::string& key) {
    CYolDataDir::Inputs inputs = CYolDataDir::FromEnvironment(option);
    const CYolDataDir::Choice choice = CYolDataDir::Choose(inputs);
    std::string error;
    if (!CYolDataDir::Prepare(choice.folder, error)) {
        std::fprintf(stderr, "yol: cannot use the data folder: %s\n", error.c_str());
        return false;
    }
    if (choice.source == CYolDataDir::Source::ProgramFolder) {
        inputs.settingsBesideExecutable = false;
        std::fprintf(stderr,
                     "yol: a settings.yol lies beside the program, so its folder %s keeps the user's data as "
                     "before; move the data to %s (or name a folder with --data-dir) to keep it apart from "
                     "the program\n",
                     choice.folder.c_str(), CYolDataDir::Choose(inputs).folder.c_str());
    }
    CYolPath::SetDataDir(CYolPath::FromNative(choice.folder));
    // One running copy per user and data folder, however the folder was
    // spelt.
    char* real = realpath(choice.folder.c_str(), nullptr);
    key = real ? std::string(real) + (std::string(real) == "/" ? "" : "/") : choice.folder;
    free(real);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    bool headless = false;
    std::string dataFolder;
    std::string commandLine;
    const std::string dataOption = CYolDataDir::kOption;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--headless") {
            headless = true;
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == dataOption || arg.rfind(dataOption + "=", 0) == 0) {
            const bool joined = arg != dataOption;
            dataFolder = joined ? arg.substr(dataOption.size() + 1) : (i + 1 < argc ? argv[++i] : "");
            if (dataFolder.empty()) {
                std::fprintf(stderr, "yol: %s needs a folder\n%s", dataOption.c_str(), kUsage);
                return 2;
            }
        } else {
            commandLine += (commandLine.empty() ? "" : " ") + arg;
        }
    }
    if (!headless && !HaveDisplay()) {
        std::fprintf(stderr, "yol: no display (DISPLAY and WAYLAND_DISPLAY are unset); use --headless to run "
                             "without one\n");
        return 2;
    }
    UI::TYolWMStartRecord start;
    if (!ChooseDataFolder(dataFolder, start.instanceKey))
        return 2;
    SignalWaiter signals;
    ProgramHeadlessBackend memoryScreen;
    Platform::SdlBackend desktop;
    if (headless) {
        Platform::InstallBackend(&memoryScreen);
    } else if (!desktop.Open(Platform::SdlOptions{})) {
        std::fprintf(stderr, "yol: %s; use --headless to run without one\n", desktop.Error().c_str());
        return 2;
    }
    int code = 0;
    {
        // The parts go with the screen still there: their windows were the
        // main window's children.
        UI::CYolProgramPorts parts;
        code = UI::RunApplication(start, CYolString::FromUtf8(commandLine), parts.Ports(),
                                  Services::CServicesManagerImpl::Instance());
    }
    if (headless)
        Platform::InstallBackend(nullptr);
    else
        desktop.Close();
    return code;
}
