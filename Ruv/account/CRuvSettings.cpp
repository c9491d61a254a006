/*
 * Reads and writes an account's settings by key through the protocols manager's per-account store.
 * Load fills a CRuvSettings from the store, using the fallbacks in kFlags for missing flags, and
 * marks it loaded. Save skips an unloaded object. Otherwise it writes the login, the scrambled hex
 * digest and the flags, seeds the server and port only when they are absent, and rewrites the
 * fixed bytes. The connection accessors read their key on every call and answer a default when the
 * store is missing, the read fails or the value is out of range.
 */
#include "CRuvSettings.h"

#include "CProtocolsManager.h"
#include "YolHex.h"

namespace {

constexpr const char16_t* kPassword = u"SrvLogPass";

// Ties a store key to a bool member and the value used when the key cannot be read, so that Load
// and Save walk the same table.
struct FlagKey {
    const char16_t* key;
    bool CRuvSettings::*field;
    bool fallback;
};

constexpr FlagKey kFlags[] = {
    {u"Show standard icon", &CRuvSettings::showStandardIcon, false},
    {u"Show priv status in statusbar", &CRuvSettings::showPrivStatusInStatusbar, true},
    {u"Show clients icons", &CRuvSettings::showClientsIcons, true},
    {u"Typing notification", &CRuvSettings::typingNotification, true},
    {u"XStatusAutoRequest", &CRuvSettings::xStatusAutoRequest, true},
};

// Reads 32 characters as 16 hex pairs, high digit first, and fails on any non-hex character. For
// example, "1F" at the start gives out[0] = 1 << 4 | 15 = 31. The caller passes exactly 32
// characters, because the index reaches 2 * 15 + 1 = 31.
bool DigestFromText(const std::string& text, std::array<uint8_t, 16>& out) {
    for (size_t i = 0; i < out.size(); ++i) {
        int high = YolHexDigitValue(static_cast<unsigned char>(text[2 * i]));
        int low = YolHexDigitValue(static_cast<unsigned char>(text[2 * i + 1]));
        if (high < 0 || low < 0)
            return false;
        out[i] = static_cast<uint8_t>(high << 4 | low);
    }
    return true;
}

}  // namespace

// Each byte at position i becomes the complement of the byte plus i + 1, kept to 8 bits. For
// example, 0x41 at i = 0 gives ~0x42 = 0xBD.
std::string ScramblePasswordText(std::string bytes) {
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(~(static_cast<uint8_t>(bytes[i]) + i + 1));
    return bytes;
}

void CRuvSettingsStore::Load(CRuvSettings& settings) const {
    if (!manager)
        return;
    settings.login = CYolString();
    manager->GetAccountString(accountId, CYolString(u"SrvLogName"), settings.login, false);
    char stored[32];
    unsigned int size = sizeof(stored);
    // The digest is cleared before the read, so a missing or wrongly sized blob leaves no stale
    // digest behind.
    settings.passwordDigest = {};
    // The blob must be exactly 32 bytes, the hex text of a 16-byte digest. Any other size leaves
    // the digest zeroed.
    if (manager->GetAccountBlob(accountId, CYolString(kPassword), stored, size) && size == sizeof(stored)) {
        std::string text = ScramblePasswordText(std::string(stored, sizeof(stored)));
        // A blob that is not hex text leaves no usable password.
        if (!DigestFromText(text, settings.passwordDigest))
            settings.passwordDigest = {};
    }
    for (const FlagKey& flag : kFlags) {
        bool value = flag.fallback;
        // A failed read answers the fallback, even if the store wrote into value.
        if (!manager->GetAccountBool(accountId, CYolString(flag.key), value))
            value = flag.fallback;
        settings.*flag.field = value;
    }
    // Save checks this flag, so only settings that went through Load are ever written back.
    settings.loaded = true;
}

void CRuvSettingsStore::Save(const CRuvSettings& settings) const {
    // An object that was never loaded is not saved, so its built-in defaults cannot overwrite
    // stored values.
    if (!manager || !settings.loaded)
        return;
    manager->SetAccountString(accountId, CYolString(u"SrvLogName"), settings.login, false);
    // Writes uppercase hex, two characters per byte with the high nibble first, giving the 32
    // characters that Load reads back through DigestFromText.
    static const char* digits = "0123456789ABCDEF";
    std::string text;
    for (uint8_t byte : settings.passwordDigest) {
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 15]);
    }
    std::string blob = ScramblePasswordText(text);
    manager->SetAccountBlob(accountId, CYolString(kPassword), blob.data(), static_cast<unsigned int>(blob.size()));
    for (const FlagKey& flag : kFlags)
        manager->SetAccountBool(accountId, CYolString(flag.key), settings.*flag.field);
    // The server and port are written only when absent, so values stored through SetServer or
    // SetPort survive a save.
    CYolString server;
    if (!manager->GetAccountString(accountId, CYolString(u"SrvConServer"), server, false))
        manager->SetAccountString(accountId, CYolString(u"SrvConServer"), CYolString(CRuvSettings::kDefaultServer), false);
    unsigned int port = 0;
    if (!manager->GetAccountDword(accountId, CYolString(u"SrvConPort"), port))
        manager->SetAccountDword(accountId, CYolString(u"SrvConPort"), CRuvSettings::kDefaultPort);
    // The protocol name is stored empty, and the fixed bytes are rewritten on every save whatever
    // was stored before.
    manager->SetAccountString(accountId, CYolString(u"SrvProtoName"), CYolString(), false);
    const struct {
        const char16_t* key;
        unsigned char value;
    } fixed[] = {{u"SrvEnabled", 1}, {u"SrvLogSave", 1}, {u"SrvLogSecure", 0}, {u"SrvLogMobile", 0}, {u"SrvLogHashed", 0}};
    for (const auto& entry : fixed)
        manager->SetAccountByte(accountId, CYolString(entry.key), entry.value);
}

CYolString CRuvSettingsStore::GetServer() const {
    CYolString host;
    // A missing store, a failed read or an empty host all answer the default server.
    if (!manager || !manager->GetAccountString(accountId, CYolString(u"SrvConServer"), host, false) || host.IsEmpty())
        return CYolString(CRuvSettings::kDefaultServer);
    return host;
}

void CRuvSettingsStore::SetServer(const CYolString& host) const {
    if (manager)
        manager->SetAccountString(accountId, CYolString(u"SrvConServer"), host, false);
}

unsigned int CRuvSettingsStore::GetPort() const {
    unsigned int port = 0;
    // A port outside 1..65535 counts as unset, so a stored 70000 answers 5190.
    if (!manager || !manager->GetAccountDword(accountId, CYolString(u"SrvConPort"), port) || port == 0 || port > 65535)
        return CRuvSettings::kDefaultPort;
    return port;
}

void CRuvSettingsStore::SetPort(unsigned int port) const {
    if (manager)
        manager->SetAccountDword(accountId, CYolString(u"SrvConPort"), port);
}

CYolString CRuvSettingsStore::GetTransferProxy(const CYolString& ownServer) const {
    CYolString host;
    // With no proxy stored, the caller's own server is used, while the port falls back to the
    // network's port.
    if (!manager || !manager->GetAccountString(accountId, CYolString(u"SrvFTProxy"), host, false) || host.IsEmpty())
        return ownServer;
    return host;
}

unsigned int CRuvSettingsStore::GetTransferProxyPort() const {
    unsigned int port = 0;
    if (!manager || !manager->GetAccountDword(accountId, CYolString(u"SrvFTProxyPort"), port) || port == 0 ||
        port > 65535)
        return CRuvSettings::kDefaultPort;
    return port;
}

unsigned char CRuvSettingsStore::GetByte(const char16_t* key, unsigned char fallback) const {
    unsigned char value = fallback;
    // A failed read answers the fallback, even if value was touched.
    if (!manager || !manager->GetAccountByte(accountId, CYolString(key), value))
        return fallback;
    return value;
}

void CRuvSettingsStore::SetByte(const char16_t* key, unsigned char value) const {
    if (manager)
        manager->SetAccountByte(accountId, CYolString(key), value);
}

namespace {

constexpr const char16_t* kListCacheKey = u"CL data";
// No list the server keeps comes near this.
constexpr unsigned int kListCacheLimit = 16u << 20;

}  // namespace

std::string CRuvSettingsStore::GetListCache() const {
    unsigned int size = 0;
    // The size is checked before anything is read. A size of zero, or one above 16u << 20 =
    // 16777216 bytes, gives an empty cache without reading the blob.
    if (!manager || !manager->GetAccountValueSize(accountId, CYolString(kListCacheKey), size) || size == 0 ||
        size > kListCacheLimit)
        return {};
    std::string bytes(size, '\0');
    // A failed blob read gives an empty cache rather than a partly filled buffer.
    if (!manager->GetAccountBlob(accountId, CYolString(kListCacheKey), bytes.data(), size))
        return {};
    bytes.resize(std::min<size_t>(size, bytes.size()));
    return bytes;
}

void CRuvSettingsStore::SetListCache(const std::string& bytes) const {
    if (manager)
        manager->SetAccountBlob(accountId, CYolString(kListCacheKey), bytes.data(),
                                static_cast<unsigned int>(bytes.size()));
}
