/*
 * Chooses the data folder from an ordered list of candidates, creates it, and finds the user's
 * download folder. FromEnvironment gathers this process's inputs, making relative option and
 * environment folders absolute against the working folder. Choose applies the first-match rule to
 * those inputs alone, and Prepare then creates the folder it names. DownloadDir parses
 * user-dirs.dirs text, and UserDownloadDir feeds it this user's file.
 */
#include "CYolDataDir.h"

#include "CYolPath.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// An empty folder stays empty so that an unset input still reads as unset; "/a" becomes "/a/".
std::string WithSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

// An unset variable and one set to the empty string both give "".
std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// XDG_DATA_HOME and the other base-directory variables count only when
// they name an absolute folder; a relative value is taken as unset.
bool Absolute(const std::string& path) { return !path.empty() && path[0] == '/'; }

// A relative folder given by the user means the working folder's.
std::string FromWorkingFolder(const std::string& folder) {
    if (folder.empty() || Absolute(folder))
        return folder;
    // With a null buffer and size 0, getcwd allocates the result, which is freed below; when it
    // fails, the folder stays relative to ".".
    char* cwd = getcwd(nullptr, 0);
    std::string base = cwd ? cwd : ".";
    free(cwd);
    return WithSlash(base) + folder;
}

}  // namespace

CYolDataDir::Choice CYolDataDir::Choose(const Inputs& inputs) {
    if (!inputs.option.empty())
        return {WithSlash(inputs.option), Source::Option};
    if (!inputs.environment.empty())
        return {WithSlash(inputs.environment), Source::Environment};
    if (inputs.settingsBesideExecutable && !inputs.executableDir.empty())
        return {WithSlash(inputs.executableDir), Source::ProgramFolder};
    // A relative XDG_DATA_HOME falls through to the HOME rule.
    if (Absolute(inputs.xdgDataHome))
        return {WithSlash(inputs.xdgDataHome) + "yol/", Source::XdgDataHome};
    if (Absolute(inputs.home))
        return {WithSlash(inputs.home) + ".local/share/yol/", Source::Home};
    // None, with an empty folder, which Prepare reports as HOME not being set.
    return {};
}

CYolDataDir::Inputs CYolDataDir::FromEnvironment(const std::string& option) {
    Inputs inputs;
    inputs.option = FromWorkingFolder(option);
    inputs.environment = FromWorkingFolder(Env(kEnvironment));
    inputs.executableDir = CYolPath::ToNative(CYolPath::ExecutableDir());
    struct stat st;
    // stat follows links, and only a regular file counts, so a folder named settings.yol does not
    // move the data.
    inputs.settingsBesideExecutable = !inputs.executableDir.empty() &&
                                      stat((WithSlash(inputs.executableDir) + "settings.yol").c_str(), &st) == 0 &&
                                      S_ISREG(st.st_mode);
    inputs.xdgDataHome = Env("XDG_DATA_HOME");
    inputs.home = Env("HOME");
    return inputs;
}

bool CYolDataDir::Prepare(const std::string& folder, std::string& error) {
    if (folder.empty()) {
        error = "no data folder: HOME is not set";
        return false;
    }
    std::string path;
    std::stringstream parts(folder);
    std::string part;
    // Overwritten on each part, so it ends up true only when the last part, the folder itself, was
    // new.
    bool made = false;
    if (folder[0] == '/')
        path = "/";
    // Empty parts, from "//" or a trailing "/", are skipped.
    while (std::getline(parts, part, '/')) {
        if (part.empty())
            continue;
        path += part;
        made = mkdir(path.c_str(), 0700) == 0;
        if (!made && errno != EEXIST) {
            error = path + ": " + std::strerror(errno);
            return false;
        }
        path += '/';
    }
    // mkdir's mode passes through the umask; a new data folder is the
    // user's alone whatever the umask says.
    if (made)
        chmod(folder.c_str(), 0700);
    struct stat st;
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = folder + ": not a folder";
        return false;
    }
    // An existing folder must also be writable and searchable, or no file could be created in it.
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
        error = folder + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

std::string CYolDataDir::DownloadDir(const std::string& userDirsText, const std::string& home) {
    const std::string fallback = WithSlash(home) + "Downloads";
    std::istringstream lines(userDirsText);
    std::string line;
    std::string found;
    // Each matching line replaces the previous find, so the last valid one wins.
    while (std::getline(lines, line)) {
        const std::string key = "XDG_DOWNLOAD_DIR=\"";
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0)
            continue;
        const size_t open = start + key.size();
        const size_t close = line.find('"', open);
        if (close == std::string::npos)
            continue;
        std::string value = line.substr(open, close - open);
        // With home "/h", "$HOME/Dl" becomes "/h/Dl". "$HOMEX" is not expanded and, being
        // relative, is skipped.
        if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/'))
            value = home + value.substr(5);
        else if (!Absolute(value))
            continue;
        found = value;
    }
    // Trailing slashes are cut from both paths, so "/h/" still equals home "/h"; a lone "/" is
    // kept.
    while (found.size() > 1 && found.back() == '/')
        found.pop_back();
    std::string bareHome = home;
    while (bareHome.size() > 1 && bareHome.back() == '/')
        bareHome.pop_back();
    if (found.empty() || found == bareHome)
        return fallback;
    return found;
}

std::string CYolDataDir::UserDownloadDir() {
    std::string config = Env("XDG_CONFIG_HOME");
    const std::string home = Env("HOME");
    // A relative XDG_CONFIG_HOME is ignored, the same as an unset one.
    if (!Absolute(config))
        config = WithSlash(home) + ".config";
    // A missing file reads as empty text, which gives the Downloads fallback.
    std::ifstream file(WithSlash(config) + "user-dirs.dirs");
    std::stringstream text;
    text << file.rdbuf();
    return DownloadDir(text.str(), home);
}
