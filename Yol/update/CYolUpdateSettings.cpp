/*
 * Reads where the version check and the download go, and what they keep between runs, from the
 * database's dword and string settings under ServicesManagerGuid. Each stored value replaces a
 * default only when it passes its check. It also tracks the package file on disk and decides
 * whether today's check is still due.
 */
#include "CYolUpdateSettings.h"

#include "CYolDatabase.h"
#include "CYolPath.h"
#include "CYolTimeZone.h"
#include "UpdateReply.h"
#include "YolGuids.h"

#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <string_view>

namespace UI {

namespace {

std::string WithVersion(std::string path, unsigned int version) {
    // Only the first "%d" is replaced: "/pda/yolpda%d.cab" with version 312 becomes
    // "/pda/yolpda312.cab"; a path without it is left unchanged.
    const size_t mark = path.find("%d");
    if (mark != path.npos)
        path.replace(mark, 2, std::to_string(version));
    return path;
}

// Names that stand for no server: the domains kept for examples and the
// one kept for names that must never resolve.
constexpr std::string_view kNoServerDomains[] = {"example", "invalid", "example.com", "example.net", "example.org"};

bool UnderDomain(std::string_view host, std::string_view domain) {
    if (host == domain)
        return true;
    // For a match, the suffix must start right after a dot: "a.example.com" is under
    // "example.com", but "myexample.com" is not. The size check keeps the index of that dot in
    // range.
    return host.size() > domain.size() && host.substr(host.size() - domain.size()) == domain &&
           host[host.size() - domain.size() - 1] == '.';
}

}  // namespace

TUpdateServer CYolUpdateSettings::Server(const char16_t* hostKey, const char16_t* portKey, const char16_t* pathKey,
                                         const char* defaultPath) const {
    // Starting from the defaults means each key replaces only its own part; a stored port of 0 or
    // above 65535 keeps port 80.
    TUpdateServer server{std::string(), kDefaultPort, defaultPath};
    if (db == nullptr)
        return server;
    CYolString text;
    if (db->GetString(ServicesManagerGuid, CYolString(hostKey), text) && NamesAServer(text.ToUtf8()))
        server.host = text.ToUtf8();
    unsigned long port = 0;
    if (db->GetDword(ServicesManagerGuid, CYolString(portKey), port) && port > 0 && port <= 65535)
        server.port = static_cast<unsigned int>(port);
    if (db->GetString(ServicesManagerGuid, CYolString(pathKey), text) && UpdateWire::IsRequestPath(text.ToUtf8()))
        server.path = text.ToUtf8();
    return server;
}

TUpdateServer CYolUpdateSettings::VersionServer() const {
    return Server(u"VerCheckHost", u"VerCheckPort", u"VerCheckPath", kDefaultCheckPath);
}

TUpdateServer CYolUpdateSettings::DownloadServer(unsigned int version) const {
    TUpdateServer server = Server(u"UpdateHost", u"UpdatePort", u"UpdatePath", kDefaultUpdatePath);
    // Only the host and port fall back to the version server; the download path stays the download
    // path.
    if (!server.IsSet()) {
        const TUpdateServer versions = VersionServer();
        server.host = versions.host;
        server.port = versions.port;
    }
    server.path = WithVersion(server.path, version);
    return server;
}

unsigned long CYolUpdateSettings::Get(const char16_t* key) const {
    unsigned long value = 0;
    // An absent key and a stored 0 both give 0; Has tells them apart.
    if (db == nullptr || !db->GetDword(ServicesManagerGuid, CYolString(key), value))
        return 0;
    return value;
}

bool CYolUpdateSettings::Has(const char16_t* key) const {
    unsigned long value = 0;
    return db != nullptr && db->GetDword(ServicesManagerGuid, CYolString(key), value);
}

void CYolUpdateSettings::Set(const char16_t* key, unsigned long value) const {
    if (db != nullptr)
        db->SetDword(ServicesManagerGuid, CYolString(key), value);
}

bool CYolUpdateSettings::IsUpdateReady(unsigned int version) const {
    if (!Has(kNewVersionKey) || !Has(kNewCabSizeKey) || Get(kNewVersionKey) < version)
        return false;
    const int64_t size = FileSize(CabPath());
    // A missing file gives -1 and an empty one 0, and neither counts. Otherwise the size must
    // equal the stored announced size.
    return size >= 0 && uint64_t(size) == Get(kNewCabSizeKey) && size > 0;
}

bool CYolUpdateSettings::IsCheckDue(int64_t now) const {
    // An absent time reads as 0 and so is always due. A check at 23:00 yesterday is earlier than
    // today's midnight, so a check is due again.
    return int64_t(Get(kVerCheckTimeKey)) < LocalMidnight(now);
}

void CYolUpdateSettings::ForgetPackage() const {
    ::unlink(CYolPath::ToNative(CabPath()).c_str());
    Set(kNewVersionKey, 0);
    Set(kNewCabSizeKey, 0);
}

CYolString CYolUpdateSettings::CabPath() { return CYolPath::Path({CYolString(u"yolpda.cab")}); }

int64_t CYolUpdateSettings::FileSize(const CYolString& path) {
    struct stat st {};
    // A directory or any other non-regular file counts as missing.
    if (::stat(CYolPath::ToNative(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return int64_t(st.st_size);
}

bool CYolUpdateSettings::NamesAServer(const std::string& host) {
    if (!UpdateWire::IsRequestHost(host))
        return false;
    CYolString lowered = CYolString::FromUtf8(host);
    // Lowercasing and dropping a trailing dot make "EXAMPLE.COM." match "example.com".
    lowered.ToLower();
    std::string name = lowered.ToUtf8();
    if (name.back() == '.')
        name.pop_back();
    for (std::string_view domain : kNoServerDomains)
        if (UnderDomain(name, domain))
            return false;
    // A host that was only "." is empty at this point and names no server.
    return !name.empty();
}

int64_t CYolUpdateSettings::LocalMidnight(int64_t now) {
    std::tm local{};
    CYolTimeZone::LocalFields(now, local);
    local.tm_hour = local.tm_min = local.tm_sec = 0;
    // Daylight saving is worked out for midnight itself instead of being copied from `now`.
    local.tm_isdst = -1;
    return int64_t(CYolTimeZone::FromLocalFields(local));
}

}  // namespace UI
