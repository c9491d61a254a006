/*
 * Moves one XMPP account's settings between XmppAccountSettings fields and the protocols manager's
 * per-account values, and checks the login text a user types. The manager-taking Load and Save
 * wrap the manager in a ManagerStorage and call the storage-taking versions, which do the work.
 * Load fills every value the store lacks with the kind's default and sets `loaded`, and Save does
 * nothing until that has happened. A hashed password is stored as 32 bytes: each hash byte becomes
 * two lowercase hex digits, each digit scrambled with its position.
 */
#include "XmppAccountSettings.h"

#include "CProtocolsManager.h"
#include "JabberProtocolInfo.h"
#include "YolGuids.h"
#include "ValueNames.h"

namespace {

// Value names in the account's store; renaming one makes Load miss the value saved under the old
// name and fall back to its default.
constexpr const char16_t* kLoginKey = ValueName::SrvLogName;
constexpr const char16_t* kHashedKey = u"SrvLogHashed";
constexpr const char16_t* kPasswordKey = u"SrvLogPass";
constexpr const char16_t* kMailHashKey = u"Mail password hash";
constexpr const char16_t* kPortKey = u"SrvConPort";
constexpr const char16_t* kResourceKey = u"Account resource";
constexpr const char16_t* kPriorityKey = u"Account priority";
constexpr const char16_t* kSslKey = u"SrvSpecBool1";
constexpr const char16_t* kCompressionKey = u"Compression";
constexpr const char16_t* kProxyEnabledKey = u"SrvSetsProxyEnabled";
constexpr const char16_t* kProxyKey = u"SrvSetsBytestreamProxy";
constexpr const char16_t* kKeepAliveKey = u"KeepAlive";
constexpr const char16_t* kManualHostKey = u"SrvSpecBool2";
constexpr const char16_t* kHostKey = u"SrvSpecString2";
constexpr const char16_t* kHostPortKey = u"SrvSpecDword2";
constexpr const char16_t* kEmailNotifyKey = u"EmailNotify";
constexpr const char16_t* kHideEmailKey = u"HideEmailBtn";
constexpr const char16_t* kClientIconsKey = u"Accnt_ShowclientsIcons";
constexpr const char16_t* kAccountTypeKey = u"SrvSpecDword5";
constexpr const char16_t* kBaseAccountKey = u"BaseAcc";
constexpr const char16_t* kProtoNameKey = u"SrvProtoName";
constexpr const char16_t* kEnabledKey = u"SrvEnabled";
constexpr const char16_t* kSavePasswordKey = u"SrvLogSave";
constexpr const char16_t* kSpecDword7Key = u"SrvSpecDword7";

// Used whenever the stored resource is missing or empty.
constexpr const char16_t* kDefaultResource = u"Yol PDA";
// Default for both the server port and the host port; JabberKindGoogleTalk takes kSslPort instead,
// along with SSL switched on.
constexpr unsigned int kPlainPort = 5222;
constexpr unsigned int kSslPort = 5223;
constexpr unsigned int kSpecDword7 = 9;

// The account type the storage server keeps per kind; 0 writes none.
constexpr unsigned int kAccountTypes[kJabberKindCount] = {14005, 14001, 14004, 14002, 14003, 14001};

// The protocols manager's values of one account.
class ManagerStorage final : public XmppSettingsStorage {
public:
    // Keeps a reference to the manager, so it must not outlive it; every call forwards with the
    // stored account id.
    ManagerStorage(Protocols::CProtocolsManager& manager, unsigned int account) : manager(manager), account(account) {}

    bool GetString(const CYolString& key, CYolString& value, bool isProtected) override {
        return manager.GetAccountString(account, key, value, isProtected);
    }
    bool GetBlob(const CYolString& key, void* buffer, unsigned int& size) override {
        return manager.GetAccountBlob(account, key, buffer, size);
    }
    bool GetDword(const CYolString& key, unsigned int& value) override {
        return manager.GetAccountDword(account, key, value);
    }
    bool GetByte(const CYolString& key, unsigned char& value) override {
        return manager.GetAccountByte(account, key, value);
    }
    void SetString(const CYolString& key, const CYolString& value, bool isProtected) override {
        manager.SetAccountString(account, key, value, isProtected);
    }
    void SetBlob(const CYolString& key, const void* data, unsigned int size) override {
        manager.SetAccountBlob(account, key, data, size);
    }
    void SetDword(const CYolString& key, unsigned int value) override { manager.SetAccountDword(account, key, value); }
    void SetByte(const CYolString& key, unsigned char value) override { manager.SetAccountByte(account, key, value); }

private:
    Protocols::CProtocolsManager& manager;
    unsigned int account;
};

// A null services manager or a missing protocols service gives null, and the manager-taking Load
// and Save then touch nothing.
Protocols::CProtocolsManager* ProtocolsManager(Services::CServicesManager* manager) {
    return manager != nullptr
               ? static_cast<Protocols::CProtocolsManager*>(manager->GetService(ProtocolsManagerGuid))
               : nullptr;
}

// Save indexes kAccountTypes by kind, so anything outside 0-5 is read as plain XMPP first.
int KnownKind(int kind) {
    return kind >= 0 && kind < kJabberKindCount ? kind : JabberKindXmpp;
}

// A missing value gives `fallback`; any non-zero byte reads as true.
bool ReadFlag(XmppSettingsStorage& storage, const char16_t* key, bool fallback) {
    unsigned char value = 0;
    return storage.GetByte(key, value) ? value != 0 : fallback;
}

// Accepts both letter cases; -1 makes UnscramblePasswordHash refuse the blob.
int HexDigit(unsigned char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The same sum undoes itself: (-(-b - i - 2) - i - 2) = b.
unsigned char Scramble(unsigned char value, unsigned int position) {
    // Arithmetic is modulo 256. Example: '3' (51) at position 0 gives 0 - 51 - 2 = -53, stored as
    // 203; 203 gives 0 - 203 - 2 = -205, which is 51 again.
    return static_cast<unsigned char>(0u - value - position - 2u);
}

// Trims only spaces and tabs from both ends; blanks alone become empty.
CYolString WithoutSurroundingSpaces(const CYolString& text) {
    int first = 0, end = text.Length();
    while (first < end && (text.At(first) == u' ' || text.At(first) == u'\t'))
        ++first;
    while (end > first && (text.At(end - 1) == u' ' || text.At(end - 1) == u'\t'))
        --end;
    return text.Substring(first, end - first);
}

// Case-insensitive; the parameters are copies, so lowering them leaves the caller's strings alone.
bool SameServer(CYolString a, CYolString b) {
    a.ToLower();
    b.ToLower();
    return a == b;
}

// Carries only the refusal and whether the Server field rather than the Account field is at fault.
LoginFields Refused(LoginFieldsRefusal why, bool inServer) {
    LoginFields refused;
    refused.refusal = why;
    refused.inServer = inServer;
    return refused;
}

}  // namespace

LoginFields ReadLoginFields(const CYolString& accountText, const CYolString& serverText) {
    const CYolString at(u"@");
    const CYolString account = WithoutSurroundingSpaces(accountText);
    LoginFields read;
    read.server = WithoutSurroundingSpaces(serverText);
    read.userName = account;
    const int split = account.Find(0, at);
    if (split >= 0) {
        read.userName = account.Substring(0, split);
        const CYolString named = account.Substring(split + 1, account.Length() - split - 1);
        if (named.Find(0, at) >= 0)
            return Refused(LoginFieldsRefusal::StrayAt, false);
        // "alice@" is the name alone, its server in Server.
        if (!named.IsEmpty()) {
            if (!read.server.IsEmpty() && !SameServer(read.server, named))
                return Refused(LoginFieldsRefusal::OtherServer, true);
            read.server = named;
        }
    }
    if (read.userName.IsEmpty())
        return Refused(LoginFieldsRefusal::NoName, false);
    if (read.server.Find(0, at) >= 0)
        return Refused(LoginFieldsRefusal::StrayAt, true);
    if (read.server.IsEmpty())
        return Refused(LoginFieldsRefusal::NoServer, true);
    return read;
}

// Byte i goes to positions 2i and 2i+1, high nibble first. Example: 0x3A becomes '3' scrambled
// with 0 and 'a' scrambled with 1.
void ScramblePasswordHash(const uint8_t hash[16], uint8_t blob[32]) {
    static const char digits[] = "0123456789abcdef";
    for (unsigned int i = 0; i < 16; ++i) {
        blob[2 * i] = Scramble(static_cast<unsigned char>(digits[hash[i] >> 4]), 2 * i);
        blob[2 * i + 1] = Scramble(static_cast<unsigned char>(digits[hash[i] & 0x0F]), 2 * i + 1);
    }
}

// Decodes into a local buffer first, so a byte that does not unscramble to a hex digit answers
// false and leaves `hash` as it was.
bool UnscramblePasswordHash(const uint8_t blob[32], uint8_t hash[16]) {
    uint8_t decoded[16];
    for (unsigned int i = 0; i < 16; ++i) {
        int high = HexDigit(Scramble(blob[2 * i], 2 * i));
        int low = HexDigit(Scramble(blob[2 * i + 1], 2 * i + 1));
        if (high < 0 || low < 0)
            return false;
        decoded[i] = static_cast<uint8_t>(high << 4 | low);
    }
    for (unsigned int i = 0; i < 16; ++i)
        hash[i] = decoded[i];
    return true;
}

void XmppAccountSettings::Load(Services::CServicesManager* manager, unsigned int accountId, int kind) {
    if (Protocols::CProtocolsManager* protocols = ProtocolsManager(manager)) {
        ManagerStorage storage(*protocols, accountId);
        Load(storage, kind);
    }
}

void XmppAccountSettings::Save(Services::CServicesManager* manager, unsigned int accountId, int kind) const {
    if (Protocols::CProtocolsManager* protocols = ProtocolsManager(manager)) {
        ManagerStorage storage(*protocols, accountId);
        Save(storage, kind);
    }
}

// The login splits at its first "@"; without a stored login the name and server keep what they
// held.
void XmppAccountSettings::Load(XmppSettingsStorage& storage, int kind) {
    kind = KnownKind(kind);
    const JabberFlavour& flavour = GetJabberFlavour(kind);
    const unsigned int defaultPort = kind == JabberKindGoogleTalk ? kSslPort : kPlainPort;

    CYolString login;
    if (storage.GetString(kLoginKey, login, false)) {
        const int at = login.Find(0, CYolString(u"@"));
        if (at >= 0) {
            userName = login.Substring(0, at);
            server = login.Substring(at + 1, login.Length() - at - 1);
        } else if (!login.IsEmpty()) {
            userName = login;
        }
    }

    unsigned char hashed = 0;
    // A missing or zero flag means a plain protected string under kPasswordKey, empty when absent;
    // otherwise the same key holds the blob, and a blob of another size or one that fails to
    // decode leaves passwordHash unchanged.
    if (!storage.GetByte(kHashedKey, hashed) || hashed == 0) {
        passwordHashed = 0;
        CYolString stored;
        password = storage.GetString(kPasswordKey, stored, true) ? stored : CYolString();
    } else {
        passwordHashed = 1;
        uint8_t blob[32];
        unsigned int size = sizeof blob;
        if (storage.GetBlob(kPasswordKey, blob, size) && size == sizeof blob)
            UnscramblePasswordHash(blob, passwordHash);
    }

    uint8_t mailHash[sizeof mailPasswordHash];
    unsigned int mailSize = sizeof mailHash;
    // Copied only when the stored blob fills the field exactly.
    if (storage.GetBlob(kMailHashKey, mailHash, mailSize) && mailSize == sizeof mailHash)
        for (unsigned int i = 0; i < sizeof mailHash; ++i)
            mailPasswordHash[i] = mailHash[i];

    // Runs after the login so only a server the login did not give is defaulted; plain XMPP has no
    // domain and may stay empty.
    if (server.IsEmpty() && flavour.domains[0] != nullptr)
        server = flavour.domains[0];

    unsigned int number = 0;
    port = storage.GetDword(kPortKey, number) ? number : defaultPort;
    CYolString text;
    resource = storage.GetString(kResourceKey, text, false) && !text.IsEmpty() ? text : CYolString(kDefaultResource);
    unsigned char byte = 0;
    // Read back signed: a stored 255 gives priority -1.
    priority = storage.GetByte(kPriorityKey, byte) ? static_cast<int8_t>(byte) : int8_t{0};
    useSsl = ReadFlag(storage, kSslKey, kind == JabberKindGoogleTalk);
    compression = ReadFlag(storage, kCompressionKey, false);
    fileTransferProxyEnabled = ReadFlag(storage, kProxyEnabledKey, kind == JabberKindYol);
    text = CYolString();
    // A stored proxy wins even when empty; only a missing value takes the flavour's proxy, which
    // only kind 0 has.
    if (storage.GetString(kProxyKey, text, false))
        fileTransferProxy = text;
    else
        fileTransferProxy = flavour.fileTransferProxy != nullptr ? CYolString(flavour.fileTransferProxy) : CYolString();
    keepAlive = ReadFlag(storage, kKeepAliveKey, true);

    // The own service is always reached at its own host.
    manualHost = kind == JabberKindYol || ReadFlag(storage, kManualHostKey, flavour.connectionHost != nullptr);

    text = CYolString();
    // Unlike the proxy, an empty stored host is skipped for the flavour's connection host, or the
    // server when the flavour has none.
    if (storage.GetString(kHostKey, text, false) && !text.IsEmpty())
        host = text;
    else
        host = flavour.connectionHost != nullptr ? CYolString(flavour.connectionHost) : server;

    number = 0;
    // A stored 0 counts as missing.
    hostPort = storage.GetDword(kHostPortKey, number) && number != 0 ? number : defaultPort;

    emailNotify = ReadFlag(storage, kEmailNotifyKey, true);
    // Stored as a hide flag, so it is inverted on reading and again on writing.
    showEmailButton = !ReadFlag(storage, kHideEmailKey, false);
    showClientIcons = ReadFlag(storage, kClientIconsKey, true);
    // Save checks this, so an object never loaded cannot overwrite the store with blank fields.
    loaded = true;
}

void XmppAccountSettings::Save(XmppSettingsStorage& storage, int kind) const {
    if (!loaded)
        return;
    kind = KnownKind(kind);

    CYolString login = userName;
    login += u"@";
    login += server;
    storage.SetString(kLoginKey, login, false);
    storage.SetByte(kHashedKey, passwordHashed != 0 ? 1 : 0);
    // Mirrors Load: the scrambled blob under kPasswordKey when hashed, a protected string
    // otherwise.
    if (passwordHashed != 0) {
        uint8_t blob[32];
        ScramblePasswordHash(passwordHash, blob);
        storage.SetBlob(kPasswordKey, blob, sizeof blob);
    } else {
        storage.SetString(kPasswordKey, password, true);
    }
    storage.SetBlob(kMailHashKey, mailPasswordHash, sizeof mailPasswordHash);

    storage.SetDword(kPortKey, port);
    storage.SetString(kResourceKey, resource, false);
    storage.SetByte(kPriorityKey, static_cast<unsigned char>(priority));
    storage.SetByte(kSslKey, useSsl ? 1 : 0);
    storage.SetByte(kCompressionKey, compression ? 1 : 0);
    storage.SetByte(kProxyEnabledKey, fileTransferProxyEnabled ? 1 : 0);
    storage.SetString(kProxyKey, fileTransferProxy, false);
    storage.SetByte(kKeepAliveKey, keepAlive ? 1 : 0);
    storage.SetByte(kManualHostKey, manualHost ? 1 : 0);
    storage.SetString(kHostKey, host, false);
    storage.SetDword(kHostPortKey, hostPort);
    storage.SetByte(kEmailNotifyKey, emailNotify ? 1 : 0);
    storage.SetByte(kHideEmailKey, showEmailButton ? 0 : 1);
    storage.SetByte(kClientIconsKey, showClientIcons ? 1 : 0);

    // The base account's type is the storage server's own business.
    unsigned char baseAccount = 0;
    // Only a kind 0 account whose base-account byte is non-zero skips the type; every other
    // account writes kAccountTypes[kind], e.g. 14001 for plain XMPP.
    const bool isBase = kind == JabberKindYol && storage.GetByte(kBaseAccountKey, baseAccount) && baseAccount != 0;
    if (!isBase)
        storage.SetDword(kAccountTypeKey, kAccountTypes[kind]);

    // These four values are written the same on every save, whatever was stored before.
    storage.SetString(kProtoNameKey, CYolString(), false);
    storage.SetByte(kEnabledKey, 1);
    storage.SetByte(kSavePasswordKey, 1);
    storage.SetDword(kSpecDword7Key, kSpecDword7);
}

// No user name gives no login even with a server set; an empty server gives "name@".
CYolString XmppAccountSettings::Login() const {
    if (userName.IsEmpty())
        return {};
    CYolString login = userName;
    login += u"@";
    login += server;
    return login;
}
