/*
 * Works out where the program's plug-ins, shipped packs and user data live, and builds paths under
 * them. The program and share folders come from the running executable's location on the first
 * call that finds them unset, unless SetProgramDir set them first. The data folder falls back to
 * the program folder until SetDataDir gives one. All three live in one process-wide state behind a
 * mutex. ResolveCaseInsensitive maps a path onto the names actually on disk, so a folder written
 * in another case is still found.
 */
#include "CYolPath.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <mutex>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// program and share are always set together; an empty data means DataDir answers the program
// folder.
struct AppDirState {
    std::mutex lock;
    CYolString program;
    CYolString share;
    CYolString data;
};

// Never destroyed: plug-ins look up their folders on account threads that
// may still run while the process exits.
AppDirState& State() {
    static AppDirState& state = *new AppDirState;
    return state;
}

// Reads the /proc/self/exe link. A result that fills the buffer may be cut short, so the buffer
// doubles from 256 bytes and gives up, answering empty, at 64 KiB. It also answers empty when
// readlink fails.
std::string ExecutableFile() {
    std::vector<char> buffer(256);
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return std::string();
        if (static_cast<size_t>(n) < buffer.size())
            return std::string(buffer.data(), static_cast<size_t>(n));
        // The link may have been cut short: try again with room to spare.
        if (buffer.size() >= (1u << 16))
            return std::string();
        buffer.resize(buffer.size() * 2);
    }
}

// Keeps the trailing slash: "/usr/bin/yol" gives "/usr/bin/". A path with no slash, empty
// included, comes back whole.
std::string ExecutableFolder() {
    std::string exe = ExecutableFile();
    size_t slash = exe.rfind('/');
    return slash == std::string::npos ? exe : exe.substr(0, slash + 1);
}

bool IsFolder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A build keeps everything beside the program; an installed program in
// <prefix>/bin/ has its plug-ins in <prefix>/lib/yol/ and its packs in
// <prefix>/share/yol/.
void FindProgramFolders(AppDirState& state) {
    const std::string exe = ExecutableFolder();
    std::string program = exe;
    std::string share = exe;
    // The installed layout is taken only when no Protos folder sits beside the program but one
    // exists in ../lib/yol/. realpath drops the "../" from the stored folders, with the raw prefix
    // used when it fails; the root "/" gets no second slash.
    if (!exe.empty() && !IsFolder(exe + "Protos") && IsFolder(exe + "../lib/yol/Protos")) {
        const std::string prefix = exe + "../";
        char* real = realpath(prefix.c_str(), nullptr);
        const std::string base = real ? std::string(real) + (std::string(real) == "/" ? "" : "/") : prefix;
        free(real);
        program = base + "lib/yol/";
        share = base + "share/yol/";
    }
    state.program = CYolPath::FromNative(program);
    state.share = CYolPath::FromNative(share);
}

bool IsSeparator(char16_t c) {
    return c == u'/' || c == u'\\';
}

int LastSeparator(const CYolString& path) {
    for (int i = path.Length() - 1; i >= 0; --i)
        if (IsSeparator(path.At(i)))
            return i;
    return -1;
}

// Lengths must match first, then each unit is compared after lowering.
bool SameIgnoringCase(const CYolString& a, const CYolString& b) {
    if (a.Length() != b.Length())
        return false;
    for (int i = 0; i < a.Length(); ++i)
        if (CYolString::ToLowerChar(a.At(i)) != CYolString::ToLowerChar(b.At(i)))
            return false;
    return true;
}

// lstat, so a dangling symbolic link still counts as present.
bool Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// The entry of `folder` whose name equals `name` ignoring case; the first in
// byte order when several do, so the choice does not depend on the order in
// which the file system happens to list them.
bool FindIgnoringCase(const std::string& folder, const std::string& name, std::string& found) {
    // An empty folder means the current one. Names that do not decode as UTF-8 come back empty
    // from FromNative and are skipped.
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return false;
    CYolString wanted = CYolPath::FromNative(name);
    std::vector<std::string> matches;
    while (dirent* entry = readdir(dir)) {
        std::string candidate = entry->d_name;
        if (candidate == "." || candidate == "..")
            continue;
        CYolString wide = CYolPath::FromNative(candidate);
        if (!wide.IsEmpty() && SameIgnoringCase(wide, wanted))
            matches.push_back(candidate);
    }
    closedir(dir);
    if (matches.empty())
        return false;
    found = *std::min_element(matches.begin(), matches.end());
    return true;
}

// Empty stays empty, so clearing the data folder makes DataDir fall back to the program folder.
CYolString WithSlash(const CYolString& folder) {
    CYolString value = folder;
    if (!value.IsEmpty() && !IsSeparator(value.At(value.Length() - 1)))
        value += CYolPath::Sep();
    return value;
}

} // namespace

CYolString CYolPath::AppDir() {
    AppDirState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    // When the executable cannot be found the folders stay empty and the search runs again on the
    // next call.
    if (state.program.IsEmpty())
        FindProgramFolders(state);
    return state.program;
}

CYolString CYolPath::ShareDir() {
    AppDirState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.program.IsEmpty())
        FindProgramFolders(state);
    return state.share;
}

CYolString CYolPath::DataDir() {
    AppDirState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (!state.data.IsEmpty())
        return state.data;
    if (state.program.IsEmpty())
        FindProgramFolders(state);
    return state.program;
}

// Clearing data afterwards makes DataDir follow the new program folder.
void CYolPath::SetAppDir(const CYolString& folder) {
    SetProgramDir(folder);
    SetDataDir(CYolString());
}

void CYolPath::SetProgramDir(const CYolString& folder) {
    const CYolString value = WithSlash(folder);
    AppDirState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.program = value;
    state.share = value;
}

void CYolPath::SetDataDir(const CYolString& folder) {
    const CYolString value = WithSlash(folder);
    AppDirState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.data = value;
}

CYolString CYolPath::ExecutablePath() {
    return FromNative(ExecutableFile());
}

CYolString CYolPath::ExecutableDir() {
    return FromNative(ExecutableFolder());
}

namespace {

// Language packs are libraries and sit with the plug-ins; the other packs
// are data the program ships.
CYolString ProgramPackRoot(const char16_t* kind) {
    return std::u16string(kind) == CYolPath::LangsDir() ? CYolPath::AppDir() : CYolPath::ShareDir();
}

} // namespace

CYolString CYolPath::PackDir(const char16_t* kind, const CYolString& name) {
    CYolString own;
    // Only a single plain name is looked up in the data folder. The data copy wins when a folder
    // of that name exists there in any case; otherwise the program-side path is built without
    // checking it exists.
    const bool plain = !name.IsEmpty() && name != u"." && name != u".." && name.Find(0, u"/") < 0 &&
                       name.Find(0, u"\\") < 0;
    if (plain && ResolveCaseInsensitive(DataDir() + kind + name, own) && IsFolder(ToNative(own)))
        return WithSlash(own);
    return ProgramPackRoot(kind) + kind + name + Sep();
}

CYolArray<CYolString> CYolPath::PackRoots(const char16_t* kind) {
    CYolArray<CYolString> roots;
    const CYolString data = DataDir();
    const CYolString share = ProgramPackRoot(kind);
    roots.Add(data + kind);
    // The data root comes first; the program root is added only when it differs, so one folder is
    // never listed twice.
    if (share != data)
        roots.Add(share + kind);
    return roots;
}

CYolString CYolPath::GetProtosDir() {
    return AppDir() + ProtosDir();
}

CYolString CYolPath::GetHistDir() {
    return DataDir() + HistDir();
}

CYolString CYolPath::GetLangsDir() {
    return AppDir() + LangsDir();
}

CYolString CYolPath::GetProtoDir(const char16_t* name, int length) {
    return GetProtoDir(CYolString(name, length));
}

CYolString CYolPath::GetProtoDir(const CYolString& name) {
    return AppDir() + ProtosDir() + name + Sep();
}

// The parts end at a null pointer. A result that does not fit with its terminating 0 gives 0 and
// an empty out: with capacity 10, a 10-unit path fails and a 9-unit one fits.
int CYolPath::Path(char16_t* out, int capacity, ...) {
    if (!out || capacity <= 0)
        return 0;
    CYolString text = DataDir();
    va_list args;
    va_start(args, capacity);
    while (const char16_t* part = va_arg(args, const char16_t*))
        text += part;
    va_end(args);
    int length = text.Length();
    if (length >= capacity) {
        out[0] = 0;
        return 0;
    }
    std::copy(text.c_str(), text.c_str() + length, out);
    out[length] = 0;
    return length;
}

CYolString CYolPath::Path(std::initializer_list<CYolString> parts) {
    CYolString text = DataDir();
    for (const CYolString& part : parts)
        text += part;
    return text;
}

CYolString CYolPath::ExtractFileNameFromPath(const CYolString& path) {
    int last = LastSeparator(path);
    // With no separator the whole path is the name.
    return last < 0 ? path : path.Substring(last + 1, path.Length() - last - 1);
}

CYolString CYolPath::ExtractFilePath(const CYolString& path) {
    int last = LastSeparator(path);
    // The folder keeps its trailing separator; a path without one has no folder part.
    return last < 0 ? CYolString() : path.Substring(0, last + 1);
}

CYolString CYolPath::ToSlashes(const CYolString& path) {
    std::u16string units = path.ToU16();
    std::replace(units.begin(), units.end(), u'\\', u'/');
    return CYolString(units.c_str(), static_cast<int>(units.size()));
}

// Answers the path unchanged when it exists as written. Otherwise it walks the components, keeping
// each one that exists and replacing any other with its case-insensitive match. It fails on an
// empty or unconvertible path, on a component with no match, and on a "." or ".." that does not
// exist as written.
bool CYolPath::ResolveCaseInsensitive(const CYolString& path, CYolString& resolved) {
    std::string native = ToNative(path);
    if (native.empty())
        return false;
    if (Exists(native)) {
        resolved = path;
        return true;
    }

    std::string slashed = ToNative(ToSlashes(path));
    // native was not empty, so slashed has a first unit to test.
    std::string current = slashed[0] == '/' ? "/" : "";
    size_t pos = 0;
    bool first = true;
    while (pos < slashed.size()) {
        size_t end = slashed.find('/', pos);
        if (end == std::string::npos)
            end = slashed.size();
        std::string component = slashed.substr(pos, end - pos);
        pos = end + 1;
        if (component.empty())
            continue;
        // The root "/" already ends in a slash, so no second one is added.
        if (!first && current.back() != '/')
            current += '/';
        first = false;
        if (Exists(current + component)) {
            current += component;
            continue;
        }
        std::string found;
        if (component == "." || component == ".." || !FindIgnoringCase(current, component, found))
            return false;
        current += found;
    }
    if (current.empty())
        return false;
    // A trailing slash in the input survives the walk, which drops empty components.
    if (slashed.back() == '/' && current.back() != '/')
        current += '/';
    resolved = FromNative(current);
    return true;
}

std::string CYolPath::ToNative(const CYolString& path) {
    return path.ToUtf8();
}

// Bytes that do not survive the UTF-8 round trip give empty text, which callers here treat as a
// failure.
CYolString CYolPath::FromNative(const std::string& path) {
    CYolString wide = CYolString::FromUtf8(path);
    if (wide.ToUtf8() != path)
        return CYolString();
    return wide;
}
