// Accounts and meta-contacts written into a data folder's settings file
// by the core, as the program itself would keep them.

#include "AccountSeed.h"

#include "CContactListImpl.h"
#include "CMD5.h"
#include "CProtocolsManagerImpl.h"
#include "CServicesManagerImpl.h"
#include "CSocketsManagerImpl.h"
#include "CYolDatabaseImpl.h"
#include "CYolPath.h"
#include "CoreServices.h"
#include "YolGuids.h"

#include <map>

namespace {

CYolString U(const std::string& text) { return CYolString::FromUtf8(text); }

constexpr struct {
    SeedNetwork network;
    const char* name;
    const char16_t* plugin;
} kNetworks[] = {{SeedNetwork::Xmpp, "xmpp", u"Jabber"}, {SeedNetwork::Oscar, "oscar", u"Ruv"},
                 {SeedNetwork::Mrim, "mrim", u"Zem"}};

// The protocol an account of the network is made for: the plain flavour
// of the XMPP plug-in, the one protocol of each other plug-in, known by the
// folder its plug-in sits in.
YOL_GUID ProtocolOf(Protocols::CProtocolsManagerImpl& pm, SeedNetwork network) {
    if (network == SeedNetwork::Xmpp)
        return JabberProtocolGuid;
    for (const auto& known : kNetworks)
        if (known.network == network)
            for (int i = 0; i < pm.GetProtocolCount(); ++i) {
                Protocols::ProtocolRecord record;
                pm.GetProtocolInfo(record, i);
                const Protocols::ProtocolEntry* entry = pm.FindProtocol(record.id);
                const std::string folder = entry != nullptr ? entry->folder.ToUtf8() : std::string();
                const std::string tail = "/" + CYolString(known.plugin).ToUtf8() + "/";
                if (folder.size() >= tail.size() && folder.compare(folder.size() - tail.size(), tail.size(), tail) == 0)
                    return record.id;
            }
    return {};
}

// The OSCAR account keeps the MD5 digest of its password as hex text,
// scrambled byte by byte, never the password itself.
std::string OscarPasswordBlob(const std::string& password) {
    unsigned char digest[16];
    CMD5::Hash(password.data(), static_cast<unsigned int>(password.size()), digest);
    static const char* digits = "0123456789ABCDEF";
    std::string text;
    for (unsigned char byte : digest) {
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 15]);
    }
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char>(~(static_cast<unsigned char>(text[i]) + i + 1));
    return text;
}

void SetServer(Protocols::CProtocolsManagerImpl& pm, unsigned int account, const AccountSeed& seed) {
    pm.SetAccountString(account, U("SrvLogName"), U(seed.login), false);
    pm.SetAccountDword(account, U("SrvConPort"), seed.port);
    switch (seed.network) {
    case SeedNetwork::Xmpp:
        pm.SetAccountString(account, U("SrvLogPass"), U(seed.password), true);
        pm.SetAccountByte(account, U("SrvSpecBool1"), 0);
        // The server's address is given, not looked up from the JID.
        pm.SetAccountByte(account, U("SrvSpecBool2"), 1);
        pm.SetAccountString(account, U("SrvSpecString2"), U(seed.host), false);
        pm.SetAccountDword(account, U("SrvSpecDword2"), seed.port);
        break;
    case SeedNetwork::Oscar: {
        const std::string blob = OscarPasswordBlob(seed.password);
        pm.SetAccountBlob(account, U("SrvLogPass"), blob.data(), static_cast<unsigned int>(blob.size()));
        pm.SetAccountString(account, U("SrvConServer"), U(seed.host), false);
        break;
    }
    case SeedNetwork::Mrim:
        pm.SetAccountString(account, U("SrvLogPass"), U(seed.password), true);
        pm.SetAccountString(account, U("SrvConHost"), U(seed.host), false);
        break;
    }
}

}  // namespace

bool SeedNetworkNamed(const std::string& name, SeedNetwork& out) {
    for (const auto& known : kNetworks)
        if (name == known.name) {
            out = known.network;
            return true;
        }
    return false;
}

bool ProgramSeed::WriteInto(const std::string& folder, const std::string& programFolder) const {
    const CYolString previousProgram = CYolPath::AppDir();
    const CYolString previousData = CYolPath::DataDir();
    if (!programFolder.empty())
        CYolPath::SetProgramDir(U(programFolder));
    CYolPath::SetDataDir(U(folder));
    bool written = true;
    {
        Services::CServicesManagerImpl manager;
        Core::CreateServices(manager);
        Protocols::CProtocolsManagerImpl& pm = *Core::g_protocolsManager;
        // A meta-contact's sub-contacts name their account by its file name.
        std::map<SeedNetwork, CYolString> fileNames;
        for (const AccountSeed& seed : accounts) {
            const unsigned int account = pm.AddAccount(ProtocolOf(pm, seed.network));
            if (account == 0) {
                written = false;
                continue;
            }
            SetServer(pm, account, seed);
            pm.SetAccountByte(account, U("Status"), 2);
            // The account writes the settings it holds when it shuts down:
            // it must hold these by then.
            pm.ReloadAccountSettings(account);
            fileNames.emplace(seed.network, pm.GetAccountFileName(account));
        }
        CL::CContactListImpl& list = *Core::g_contactList;
        std::map<std::string, unsigned int> groups;
        unsigned int number = 1;
        for (const MetaContactSeed& meta : metaContacts) {
            auto [at, fresh] = groups.emplace(meta.group, 0);
            if (fresh)
                at->second = list.AddMetaGroup(U(meta.group), 0, false);
            const unsigned int group = at->second;
            unsigned int made = 0;
            for (const auto& [network, login] : meta.contacts) {
                const auto account = fileNames.find(network);
                if (account == fileNames.end()) {
                    written = false;
                    continue;
                }
                if (made == 0)
                    made = list.AddMetaContact(group, number++, U(meta.name), U(login), account->second);
                else
                    list.AddMetaSubContact(made, U(login), account->second);
            }
        }
        // The language is chosen, so the program starts into its contact
        // list rather than asking for one.
        Core::g_database->SetString(PreferencesGuid, U("Lang"), U(language));
        if (!metaContactsShown)
            Core::g_database->SetByte(PreferencesGuid, U("CLMeta"), 0);
        // The sockets service keeps its settings and writes them as it ends.
        if (proxyType != 0) {
            Sockets::ConnectionSettings connection;
            Core::g_socketsManager->GetSettings(connection);
            connection.proxyType = proxyType;
            connection.proxyHost = U(proxyHost);
            connection.proxyPort = proxyPort;
            Core::g_socketsManager->SetSettings(connection);
        }
        if (!versionServerHost.empty()) {
            Core::g_database->SetString(ServicesManagerGuid, U("VerCheckHost"), U(versionServerHost));
            Core::g_database->SetDword(ServicesManagerGuid, U("VerCheckPort"), versionServerPort);
        }
        // The contact list writes the meta-contacts as it goes.
        Core::DestroyServices(manager);
    }
    CYolPath::SetDataDir(previousData);
    CYolPath::SetProgramDir(previousProgram);
    return written;
}
