// yol-account: writes a program folder's settings file (see AccountSeed.h).
//
//   yol-account FOLDER JID PASSWORD HOST PORT
//       one XMPP account;
//   yol-account FOLDER [--account NETWORK LOGIN PASSWORD HOST PORT]...
//                      [--meta NAME GROUP NETWORK:LOGIN...]...
//       accounts of the networks xmpp, oscar and mrim, and meta-contacts
//       that join one person's contacts on those accounts.

#include "AccountSeed.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: yol-account FOLDER JID PASSWORD HOST PORT\n"
                 "       yol-account FOLDER [--account NETWORK LOGIN PASSWORD HOST PORT]...\n"
                 "                          [--meta NAME GROUP NETWORK:LOGIN...]...\n"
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

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return Usage();
    ProgramSeed seed;
    if (!Parse(std::vector<std::string>(argv + 2, argv + argc), seed))
        return 2;
    std::error_code error;
    if (!std::filesystem::is_directory(argv[1], error)) {
        std::fprintf(stderr, "yol-account: %s is not a folder\n", argv[1]);
        return 1;
    }
    if (!seed.WriteInto(argv[1])) {
        std::fprintf(stderr, "yol-account: not every account or meta-contact could be made in %s"
                             " (are the plug-ins in its Protos folder?)\n", argv[1]);
        return 1;
    }
    return 0;
}
