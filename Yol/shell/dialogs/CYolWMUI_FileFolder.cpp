/*
 * Keeps a browser's current folder as a path relative to a real, absolute root, and answers every
 * file-system question with stat, lstat, opendir and realpath. The constructor fixes m_root once.
 * After that, StartAt, Enter, Up and CutToLevel change only m_folder, and every test that a path
 * stays inside the root goes through Within on a realpath result. Probe is the shared test that a
 * folder exists, is a directory, resolves inside the root and can be opened; StartAt and List fall
 * back to "/" when it reports EMissing. The static helpers format names, sizes and dates without
 * touching any state.
 */
#include "CYolWMUI_FileFolder.h"

#include "CYolTimeZone.h"
#include "FileHelpers.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <string>

namespace UI {

namespace {

// The relative form of the root folder, and the separator appended after each level name.
const CYolString kSlash(u"/");

std::string RealPath(const std::string& path)
{
    // realpath with a null buffer returns a malloc'd string, which the unique_ptr frees. A path
    // that cannot be resolved gives null, so callers get an empty string, which Within rejects.
    std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : std::string();
}

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

bool IsHidden(const CYolString& name)
{
    // Length is checked first so the first code unit is read only from a non-empty string.
    return name.Length() > 0 && name.c_str()[0] == u'.';
}

// A name the disk gives that does not survive the trip through UTF-16 could
// not be opened again by the path we would build from it.
bool RoundTrips(const char* bytes, CYolString& name)
{
    name = CYolString::FromUtf8(bytes);
    // A name is kept only when re-encoding it gives exactly the bytes readdir returned.
    return name.ToUtf8() == bytes;
}

char16_t Fold(char16_t c)
{
    // Only ASCII letters fold ('A' + 32 is 'a'); every other code unit must match exactly.
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

bool EndsWithIgnoringCase(const CYolString& text, const CYolString& end)
{
    // For "notes.TXT" (9 units) and ".txt" (4), the offset is 5, so the last four units are
    // compared; a shorter text gives a negative offset and false.
    const int offset = text.Length() - end.Length();
    if (offset < 0)
        return false;
    for (int i = 0; i < end.Length(); ++i)
        if (Fold(text.c_str()[offset + i]) != Fold(end.c_str()[i]))
            return false;
    return true;
}

} // namespace

CYolWMUI_FileFolder::CYolWMUI_FileFolder(const CYolString& root) : m_folder(kSlash)
{
    // The root is resolved before it is stored so that Within can compare it byte for byte with
    // other realpath results.
    std::string real = RealPath(root.ToUtf8());
    if (real.empty())
        real = "/";
    // Drops a trailing slash except on "/" itself, so "/home/u/" and "/home/u" give the same root.
    if (real.size() > 1 && real.back() == '/')
        real.pop_back();
    // The file-system root is stored as an empty string, so m_root + m_folder gives "/a/b/" rather
    // than "//a/b/".
    m_root = CYolString::FromUtf8(real == "/" ? std::string() : real);
}

bool CYolWMUI_FileFolder::Within(const std::string& real) const
{
    const std::string root = m_root.ToUtf8();
    // A bare prefix match would accept "/home/user2" for the root "/home/user"; requiring the next
    // byte to be '/' keeps siblings out. With an empty root, every non-empty absolute path passes.
    return !real.empty() && real.compare(0, root.size(), root) == 0 &&
           (real.size() == root.size() || real[root.size()] == '/');
}

CYolString CYolWMUI_FileFolder::AbsoluteFolder() const
{
    return m_root + m_folder;
}

CYolWMUI_FileFolder::TResult CYolWMUI_FileFolder::Probe(const CYolString& folder) const
{
    const std::string path = (m_root + folder).ToUtf8();
    struct stat info;
    // stat follows links, so a link to a directory passes the first two tests; the realpath test
    // then rejects it when its target lies outside the root. Every failure here, permission
    // included, counts as EMissing.
    if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || !Within(RealPath(path)))
        return EMissing;
    // A failure at this point means the folder exists but cannot be listed. The DIR is closed when
    // dir leaves scope.
    std::unique_ptr<DIR, DirCloser> dir(opendir(path.c_str()));
    return dir ? EOk : EUnreadable;
}

void CYolWMUI_FileFolder::StartAt(const CYolString& path)
{
    // The reset comes first so that each early return leaves the browser at the root.
    m_folder = kSlash;
    const std::string absolute = path.ToUtf8();
    // Everything up to the last slash is the folder: for "/home/u/a.txt" that is "/home/u/". A
    // path with no slash keeps the root.
    const std::string::size_type slash = absolute.rfind('/');
    if (slash == std::string::npos)
        return;
    const std::string real = RealPath(absolute.substr(0, slash + 1));
    if (!Within(real))
        return;
    // Within guarantees that real begins with the root, so cutting off the root's length leaves
    // the relative part. Root "/home/u" and real "/home/u/docs" give "/docs", stored as "/docs/".
    // A real path equal to the root gives "" and then "/".
    const std::string relative = real.substr(m_root.ToUtf8().size());
    m_folder = CYolString::FromUtf8(relative.empty() || relative.back() != '/' ? relative + "/" : relative);
    // An unreadable folder is kept; only a missing one falls back.
    if (Probe(m_folder) == EMissing)
        m_folder = kSlash;
}

CYolArray<CYolString> CYolWMUI_FileFolder::Levels() const
{
    CYolArray<CYolString> levels;
    // Starting at 1 skips the leading slash, and each later slash closes a name: "/a/b/" yields
    // "a" and "b", and "/" yields nothing.
    int start = 1;
    for (int i = 1; i < m_folder.Length(); ++i) {
        if (m_folder.c_str()[i] == u'/') {
            levels.Add(m_folder.Substring(start, i - start));
            start = i + 1;
        }
    }
    return levels;
}

void CYolWMUI_FileFolder::CutToLevel(int levels)
{
    const CYolArray<CYolString> names = Levels();
    CYolString folder = kSlash;
    // A count above the number of levels keeps the whole path, and 0 or less gives "/".
    for (int i = 0; i < levels && i < names.Count(); ++i)
        folder = folder + names[i] + kSlash;
    m_folder = folder;
}

bool CYolWMUI_FileFolder::Up()
{
    const int levels = Levels().Count();
    if (levels == 0)
        return false;
    CutToLevel(levels - 1);
    return true;
}

CYolWMUI_FileFolder::TResult CYolWMUI_FileFolder::Enter(const CYolString& name)
{
    // A name holding a separator, or "." or "..", could reach something other than a child folder.
    // It is refused before any disk access, as if missing.
    if (!IsPlainName(name))
        return EMissing;
    const CYolString folder = m_folder + name + kSlash;
    const TResult result = Probe(folder);
    // On EUnreadable the browser stays where it was.
    if (result == EOk)
        m_folder = folder;
    return result;
}

CYolWMUI_FileFolder::TResult CYolWMUI_FileFolder::List(const CYolString& pattern, bool showHidden,
                                                      CYolArray<TEntry>& folders, CYolArray<TEntry>& files)
{
    folders.Clear();
    files.Clear();
    // An unreadable current folder is kept here and then fails at opendir below.
    if (Probe(m_folder) == EMissing)
        m_folder = kSlash;
    const std::string base = AbsoluteFolder().ToUtf8();
    std::unique_ptr<DIR, DirCloser> dir(opendir(base.c_str()));
    if (!dir)
        return errno == ENOENT ? EMissing : EUnreadable;
    const CYolString mask = pattern.IsEmpty() ? CYolString(u"*") : pattern;
    // The maps order entries by their UTF-16 names and drop duplicate keys, so no separate sort is
    // needed.
    std::map<std::u16string, TEntry> folderSet;
    std::map<std::u16string, TEntry> fileSet;
    while (const dirent* entry = readdir(dir.get())) {
        TEntry item;
        if (!RoundTrips(entry->d_name, item.name) || !IsPlainName(item.name) ||
            (IsHidden(item.name) && !showHidden))
            continue;
        const std::string path = base + entry->d_name;
        struct stat info;
        // stat follows links, so a dangling link, or an entry removed since readdir, is skipped.
        if (stat(path.c_str(), &info) != 0)
            continue;
        struct stat link;
        // Only a symbolic link is tested against the root; any other entry lies inside the current
        // folder already.
        if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode) && !Within(RealPath(path)))
            continue;
        item.folder = S_ISDIR(info.st_mode);
        item.modified = static_cast<std::int64_t>(info.st_mtime);
        // Folders ignore the pattern and keep size 0.
        if (item.folder) {
            folderSet.emplace(item.name.c_str(), item);
        } else if (MatchesMask(item.name.c_str(), mask.c_str())) {
            item.size = static_cast<std::uint64_t>(info.st_size);
            fileSet.emplace(item.name.c_str(), item);
        }
    }
    for (auto& [key, item] : folderSet)
        folders.Add(item);
    for (auto& [key, item] : fileSet)
        files.Add(item);
    return EOk;
}

CYolString CYolWMUI_FileFolder::PathOf(const CYolString& name) const
{
    return IsPlainName(name) ? AbsoluteFolder() + name : CYolString();
}

CYolString CYolWMUI_FileFolder::FileToOpen(const CYolString& typed) const
{
    const std::string text = typed.ToUtf8();
    std::string path;
    // Absolute and "~/" paths skip the root test and may name any readable file; only a plain name
    // is confined.
    if (!text.empty() && text[0] == '/') {
        path = text;
    } else if (text.rfind("~/", 0) == 0) {
        const char* home = std::getenv("HOME");
        if (home == nullptr || *home == 0)
            return CYolString();
        // substr(1) keeps the slash: HOME "/home/u" with "~/a.txt" gives "/home/u/a.txt".
        path = std::string(home) + text.substr(1);
    } else {
        // A name here, never one that reaches out of the root by a link.
        if (!IsPlainName(typed))
            return CYolString();
        path = PathOf(typed).ToUtf8();
        if (!Within(RealPath(path)))
            return CYolString();
    }
    struct stat info;
    // stat follows links, so a link to a regular file counts. The file must also be readable by
    // this process now.
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || access(path.c_str(), R_OK) != 0)
        return CYolString();
    return CYolString::FromUtf8(path);
}

bool CYolWMUI_FileFolder::IsPlainName(const CYolString& name)
{
    if (name.IsEmpty() || name == CYolString(u".") || name == CYolString(u".."))
        return false;
    for (int i = 0; i < name.Length(); ++i) {
        const char16_t c = name.c_str()[i];
        // A NUL is refused as well, since it would cut the path short in the C calls.
        if (c == u'/' || c == u'\\' || c == 0)
            return false;
    }
    return true;
}

CYolString CYolWMUI_FileFolder::FormatSize(std::uint64_t size)
{
    char text[64];
    // Both bounds are inclusive: 1024 prints "1024", 1536 gives "1.50K", 1048576 gives "1024.00K"
    // and 3145728 gives "3.00M".
    if (size <= 1024)
        std::snprintf(text, sizeof text, "%d", static_cast<int>(size));
    else if (size <= 1048576)
        std::snprintf(text, sizeof text, "%.2fK", static_cast<double>(static_cast<float>(size) / 1024.0f));
    else
        std::snprintf(text, sizeof text, "%.2fM", static_cast<double>(static_cast<float>(size) / 1048576.0f));
    return CYolString::FromUtf8(text);
}

CYolString CYolWMUI_FileFolder::FormatDate(std::int64_t unixTime)
{
    std::tm local{};
    CYolTimeZone::LocalFields(unixTime, local);
    char text[64];
    // tm_year counts from 1900 and tm_mon from 0, hence the additions.
    std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min);
    return CYolString::FromUtf8(text);
}

CYolString CYolWMUI_FileFolder::WithExtension(const CYolString& name, const CYolString& filter)
{
    if (filter.Length() < 2)
        return name;
    // Dropping the first character turns "*.txt" into ".txt".
    const CYolString extension = filter.Substring(1, filter.Length() - 1);
    // "*.*" gives ".*", which holds '*', so the name is left as typed.
    if (extension.Find(0, CYolString(u"*")) >= 0 || extension.Find(0, CYolString(u"?")) >= 0)
        return name;
    // "notes" becomes "notes.txt", while "Notes.TXT" stays as typed.
    return EndsWithIgnoringCase(name, extension) ? name : name + extension;
}

} // namespace UI
