// yol-account [--data-dir] FOLDER JID PASSWORD HOST PORT: writes the
// settings file of the data folder FOLDER with one XMPP account (see
// XmppAccountSeed.h). The plug-in comes from the build or install this tool
// belongs to.

#include "CYolDataDir.h"
#include "CYolPath.h"
#include "XmppAccountSeed.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr char kUsage[] = "usage: yol-account [--data-dir] FOLDER JID PASSWORD HOST PORT\n";

// The tool sits in tools/ of a build, beside bin/yol when installed: the
// program folder is the one holding Protos/ next to it.
void FindProgramFolder() {
    namespace fs = std::filesystem;
    const fs::path here = CYolPath::ToNative(CYolPath::ExecutableDir());
    std::error_code error;
    for (const fs::path& candidate : {here, here / "..", here / ".." / "lib" / "yol"})
        if (fs::is_directory(candidate / "Protos", error)) {
            CYolPath::SetProgramDir(CYolPath::FromNative(fs::weakly_canonical(candidate, error).string()));
            return;
        }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const std::string option = CYolDataDir::kOption;
    if (!args.empty() && args[0].rfind(option + "=", 0) == 0) {
        args[0] = args[0].substr(option.size() + 1);
    } else if (!args.empty() && args[0] == option) {
        args.erase(args.begin());
    }
    if (args.size() != 5) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    char* end = nullptr;
    const unsigned long port = std::strtoul(args[4].c_str(), &end, 10);
    if (*end != '\0' || port == 0 || port > 65535) {
        std::fprintf(stderr, "yol-account: %s is not a port\n", args[4].c_str());
        return 2;
    }
    std::string error;
    if (!CYolDataDir::Prepare(args[0], error)) {
        std::fprintf(stderr, "yol-account: %s\n", error.c_str());
        return 1;
    }
    FindProgramFolder();
    XmppAccountSeed{args[1], args[2], args[3], static_cast<unsigned int>(port)}.WriteInto(args[0]);
    return 0;
}
