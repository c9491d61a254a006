// Client recognition: the "clients.ini" reader and the plug-in's icon table.

#include "CPluginStatic.h"
#include "CYolFile.h"
#include "CYolPath.h"
#include "JabberCaps.h"

#include <algorithm>
#include <vector>

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// [begin, end) without the blanks at either side.
void Trim(const char16_t* text, int& begin, int& end) {
    // Narrows the range in place; an all-blank range ends with begin == end, which callers treat
    // as empty.
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
}

// The field a key names: a key that begins one of the names (ignoring case)
// counts as that name, tried in this order.
CYolString* FieldForKey(ClientIconInfo& info, const char16_t* key, int length) {
    struct Field {
        const char16_t* name;
        int length;
        CYolString ClientIconInfo::* member;
    };
    static constexpr Field fields[] = {
        {u"node", 4, &ClientIconInfo::node},
        {u"pic", 3, &ClientIconInfo::pic},
        {u"ver", 3, &ClientIconInfo::ver},
        {u"name", 4, &ClientIconInfo::name},
    };
    // A key matches a name only if the key is no longer than the name and equals the name's first
    // characters. Example: "n" and "no" give node, "na" fails node and gives name, and "nodes"
    // gives nothing. An empty key would match node, so Line rejects empty keys before calling
    // this.
    for (const Field& field : fields)
        if (length <= field.length && CYolString::Comparei(key, field.name, length) == 0)
            return &(info.*field.member);
    return nullptr;
}

class ClientsIniReader {
public:
    // Only the first kClientsIniMaxBytes characters are read. The reader keeps a pointer into
    // text, so text must outlive Read.
    explicit ClientsIniReader(const CYolString& text)
        : text(text.c_str()), length(std::min<int>(text.Length(), static_cast<int>(kClientsIniMaxBytes))) {}

    std::vector<ClientIconInfo> Read() {
        // A line ends at CR or LF, so CRLF leaves an empty line between them, which Line skips.
        // Reading stops once 1024 entries are kept; EndSection then closes whatever section is
        // still open.
        for (int pos = 0; pos < length && entries.size() < kClientsIniMaxEntries;) {
            int end = pos;
            while (end < length && text[end] != u'\r' && text[end] != u'\n')
                ++end;
            Line(pos, end);
            pos = end + 1;
        }
        EndSection();
        return std::move(entries);
    }

private:
    // Trimming comes before the comment and header tests, so an indented ";" or "[" still counts.
    // Any line starting with "[" opens a section, whatever follows. Lines before the first header
    // are dropped.
    void Line(int begin, int end) {
        Trim(text, begin, end);
        if (begin == end || text[begin] == u';')
            return;
        if (text[begin] == u'[') {
            EndSection();
            inSection = true;
            return;
        }
        if (!inSection)
            return;
        // The split is at the first "=", so a value may itself contain "=".
        int equals = begin;
        while (equals < end && text[equals] != u'=')
            ++equals;
        if (equals == end)
            return;
        int keyEnd = equals;
        int valueBegin = equals + 1;
        int valueEnd = end;
        Trim(text, begin, keyEnd);
        Trim(text, valueBegin, valueEnd);
        // A value longer than 256 characters after trimming is skipped, leaving any earlier value
        // for that key in place. A valid repeated key overwrites the earlier value.
        if (keyEnd == begin || valueEnd == valueBegin || valueEnd - valueBegin > kClientsIniMaxValue)
            return;
        if (CYolString* field = FieldForKey(current, text + begin, keyEnd - begin))
            *field = CYolString(text + valueBegin, valueEnd - valueBegin);
    }

    // Runs on each header and once after the last line, so the final section is not lost. The
    // section is kept only with a node and while room remains; current is reset either way.
    void EndSection() {
        if (inSection && !current.node.IsEmpty() && entries.size() < kClientsIniMaxEntries)
            entries.push_back(std::move(current));
        current = ClientIconInfo();
        inSection = false;
    }

    const char16_t* text;
    int length;
    bool inSection = false;
    ClientIconInfo current;
    std::vector<ClientIconInfo> entries;
};

}  // namespace

std::vector<ClientIconInfo> ParseClientsIni(const CYolString& text) { return ClientsIniReader(text).Read(); }

// Example: pattern "a*c" against "abc". "a" matches, then "*" sets star = 1 and starText = 1. "c"
// fails against "b", so the star takes "b" and the match retries at text index 2, where "c"
// matches. The pattern is used up, so the result is true.
bool MatchCapsVer(const CYolString& pattern, const CYolString& text) {
    const char16_t* p = pattern.c_str();
    const char16_t* t = text.c_str();
    const int pn = pattern.Length();
    const int tn = text.Length();
    int pi = 0;
    int ti = 0;
    // Where the last "*" stood and how much text it has taken so far: on a
    // mismatch the star takes one character more, so no branch is revisited.
    int star = -1;
    int starText = 0;
    while (ti < tn) {
        if (pi < pn && p[pi] == u'*') {
            star = pi++;
            starText = ti;
        } else if (pi < pn &&
                   (p[pi] == u'?' || CYolString::ToLowerChar(p[pi]) == CYolString::ToLowerChar(t[ti]))) {
            ++pi;
            ++ti;
        } else if (star >= 0) {
            pi = star + 1;
            ti = ++starText;
        } else {
            return false;
        }
    }
    // Trailing stars match empty text. So an empty text matches only a pattern made entirely of
    // stars, including an empty pattern.
    while (pi < pn && p[pi] == u'*')
        ++pi;
    return pi == pn;
}

// ---- CClientIconTable -----------------------------------------------------

CClientIconTable& CClientIconTable::Instance() {
    static CPluginStatic<CClientIconTable> table;
    return *table;
}

void CClientIconTable::Join(const CYolString& path, const Images& images) {
    CYolCriticalSection::Guard guard(lock);
    // members counts every Join, whether or not the read succeeds, so each Leave pairs with a
    // Join. A missing or empty file leaves the table empty until the last Leave and a later first
    // Join.
    if (members++ > 0)
        return;
    std::vector<unsigned char> bytes;
    if (!CYolFile::ReadAllBytes(path, bytes, static_cast<int64_t>(kClientsIniMaxBytes)) || bytes.empty())
        return;
    const char* data = reinterpret_cast<const char*>(bytes.data());
    const int size = static_cast<int>(bytes.size());
    // A file saved by an editor as UTF-8 says so with its byte-order mark;
    // otherwise it is text in the default code page.
    const bool utf8 = size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF;
    LoadText(utf8 ? CYolString(data + 3, size - 3, YOL_CP_UTF8) : CYolString(data, size, YOL_CP_1251), images);
}

void CClientIconTable::Leave(const Images& images) {
    CYolCriticalSection::Guard guard(lock);
    // A Leave with no members is ignored, so an extra Leave cannot push the count below zero.
    if (members == 0 || --members > 0)
        return;
    Clear(images);
}

void CClientIconTable::LoadText(const CYolString& text, const Images& images) {
    CYolCriticalSection::Guard guard(lock);
    // Never replaces entries whose images may already be registered. imageId stays -1 when an
    // entry has no pic or no registerImage is given.
    if (!entries.empty())
        return;
    entries = ParseClientsIni(text);
    for (ClientIconInfo& entry : entries)
        if (!entry.pic.IsEmpty() && images.registerImage)
            entry.imageId = images.registerImage(CYolString(CYolPath::ClientsDir()) + entry.pic);
}

void CClientIconTable::Clear(const Images& images) {
    CYolCriticalSection::Guard guard(lock);
    // Only ids other than -1 are released, but the entries are cleared even without releaseImage.
    for (const ClientIconInfo& entry : entries)
        if (entry.imageId != -1 && images.releaseImage)
            images.releaseImage(entry.imageId);
    entries.clear();
}

bool CClientIconTable::Find(const CYolString& node, const CYolString& ver, ClientIconInfo& out) const {
    // A node-only query still matches entries whose ver is empty or matches empty text, such as
    // "*". The first match in file order wins, so specific vers must come before catch-alls.
    if (node.IsEmpty() && ver.IsEmpty())
        return false;
    CYolCriticalSection::Guard guard(lock);
    for (const ClientIconInfo& entry : entries) {
        if (CYolString::Comparei(entry.node.c_str(), node.c_str(), -1) != 0)
            continue;
        if (entry.ver.IsEmpty() || MatchCapsVer(entry.ver, ver)) {
            out = entry;
            return true;
        }
    }
    return false;
}

size_t CClientIconTable::Count() const {
    CYolCriticalSection::Guard guard(lock);
    return entries.size();
}

CYolString ClientsIniPath() { return CYolPath::GetProtoDir(u"Jabber") + u"clients.ini"; }
