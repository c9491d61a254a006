// yol-account: writes a data folder's settings file (see AccountSeed.h).
//
//   yol-account [--data-dir] FOLDER JID PASSWORD HOST PORT
//       one XMPP account;
//   yol-account [--data-dir] FOLDER [--account NETWORK LOGIN PASSWORD HOST PORT]...
//                                   [--meta NAME GROUP NETWORK:LOGIN...]...
//                                   [--version-server HOST PORT]
//       accounts of the networks xmpp, oscar and mrim, meta-contacts that
//       join one person's contacts on those accounts, and the server the
//       program asks for a newer version of itself.
//
// The plug-ins come from the build or install this tool belongs to; the
// folder is made when it is missing.

#include "AccountSeed.h"
#include "CYolDataDir.h"
#include "CYolPath.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: yol-account [--data-dir] FOLDER JID PASSWORD HOST PORT\n"
                 "       yol-account [--data-dir] FOLDER [--account NETWORK LOGIN PASSWORD HOST PORT]...\n"
                 "                                       [--meta NAME GROUP NETWORK:LOGIN...]...\n"
                 "                                       [--version-server HOST PORT]\n"
                 "NETWORK: xmpp, oscar or mrim\n");
    return 2;
}

bool ReadPort(const std::string& text, unsigned int& port) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value == 0 || value > 65535) {
        std::fprintf(stderr, "yol-account: %s is not a port\n", text.c_str());
        return false;
    }
    port = static_cast<unsigned int>(value);
    return true;
}

// The arguments after FOLDER; false (said) when they do not parse.
bool Parse(const std::vector<std::string>& args, ProgramSeed& seed) {
    if (args.size() == 4 && args[0].rfind("--", 0) != 0) {
        AccountSeed account{SeedNetwork::Xmpp, args[0], args[1], args[2]};
        seed.accounts.push_back(account);
        return ReadPort(args[3], seed.accounts.back().port);
    }
    for (size_t i = 0; i < args.size();) {
        if (args[i] == "--account" && i + 5 < args.size()) {
            AccountSeed account;
            if (!SeedNetworkNamed(args[i + 1], account.network)) {
                std::fprintf(stderr, "yol-account: %s is no network\n", args[i + 1].c_str());
                return false;
            }
            account.login = args[i + 2];
            account.password = args[i + 3];
            account.host = args[i + 4];
            if (!ReadPort(args[i + 5], account.port))
                return false;
            seed.accounts.push_back(account);
            i += 6;
        } else if (args[i] == "--version-server" && i + 2 < args.size()) {
            seed.versionServerHost = args[i + 1];
            if (!ReadPort(args[i + 2], seed.versionServerPort))
                return false;
            i += 3;
        } else if (args[i] == "--meta" && i + 3 < args.size()) {
            MetaContactSeed meta{args[i + 1], args[i + 2], {}};
            for (i += 3; i < args.size() && args[i].rfind("--", 0) != 0; ++i) {
                const size_t colon = args[i].find(':');
                SeedNetwork network;
                if (colon == std::string::npos || !SeedNetworkNamed(args[i].substr(0, colon), network)) {
                    std::fprintf(stderr, "yol-account: %s is not NETWORK:LOGIN\n", args[i].c_str());
                    return false;
                }
                meta.contacts.emplace_back(network, args[i].substr(colon + 1));
            }
            if (meta.contacts.empty()) {
                Usage();
                return false;
            }
            seed.metaContacts.push_back(meta);
        } else {
            Usage();
            return false;
        }
    }
    if (seed.accounts.empty()) {
        Usage();
        return false;
    }
    return true;
}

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
    if (!args.empty() && args[0].rfind(option + "=", 0) == 0)
        args[0] = args[0].substr(option.size() + 1);
    else if (!args.empty() && args[0] == option)
        args.erase(args.begin());
    if (args.empty())
        return Usage();
    ProgramSeed seed;
    if (!Parse(std::vector<std::string>(args.begin() + 1, args.end()), seed))
        return 2;
    const std::string& folder = args[0];
    std::string error;
    if (!CYolDataDir::Prepare(folder, error)) {
        std::fprintf(stderr, "yol-account: %s\n", error.c_str());
        return 1;
    }
    FindProgramFolder();
    if (!seed.WriteInto(folder)) {
        std::fprintf(stderr, "yol-account: not every account or meta-contact could be made in %s"
                             " (are the plug-ins of its networks built?)\n", folder.c_str());
        return 1;
    }
    return 0;
}
