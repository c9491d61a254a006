#pragma once
// ProgramSeed: a data folder's settings file holding accounts that go
// online at start, each pointed at a server on a given address and port
// without TLS, the meta-contacts that join contacts of those accounts, and
// the interface language already chosen, and whether the contact list shows
// meta-contacts or each account's contacts. The core writes the file itself,
// so it is exactly what the program reads. Used where a data folder is
// made for servers on this machine (the demo, the program's tests); not
// thread-safe: it sets the process's data and program folders while it
// writes.

#include <string>
#include <vector>

enum class SeedNetwork { Xmpp, Oscar, Mrim };

// "xmpp", "oscar" or "mrim"; false for any other name.
bool SeedNetworkNamed(const std::string& name, SeedNetwork& out);

struct AccountSeed {
    SeedNetwork network = SeedNetwork::Xmpp;
    std::string login;
    std::string password;
    std::string host = "127.0.0.1";
    unsigned int port = 0;
};

// One person's contacts on several accounts shown as one entry. Each
// contact is named by its account's network (the first account of that
// network in the seed) and its login there.
struct MetaContactSeed {
    std::string name;
    std::string group;
    std::vector<std::pair<SeedNetwork, std::string>> contacts;
};

struct ProgramSeed {
    std::vector<AccountSeed> accounts;
    std::vector<MetaContactSeed> metaContacts;
    std::string language = "English";
    // The list's view: meta-contacts (the program's default) or the
    // accounts' own contacts, each chatted with in a tab of its own.
    bool metaContactsShown = true;
    // The proxy every connection goes through, as Preferences -> Connection
    // sets it: type 0 none, 1 HTTP, 2 SOCKS4, 3 SOCKS5.
    unsigned int proxyType = 0;
    std::string proxyHost{};
    unsigned int proxyPort = 0;
    // The version server ("VerCheckHost", "VerCheckPort"); none when empty.
    std::string versionServerHost{};
    unsigned int versionServerPort = 0;

    // Writes the settings file into the data folder `folder`, which must
    // exist, with the plug-ins of the seed's networks taken from
    // `programFolder` (Protos/; empty: the process's program folder as it
    // stands); false when an account could not be made or a meta-contact
    // names a network without an account.
    bool WriteInto(const std::string& folder, const std::string& programFolder = {}) const;
};
