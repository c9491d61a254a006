#include "ServerStoreChanges.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

namespace ServerStoreChanges {

namespace {

bool AllowedInXml(char16_t c) {
    if (c < 0x20)
        return c == u'\t' || c == u'\n' || c == u'\r';
    return c != 0xFFFE && c != 0xFFFF;
}

// True when the text goes into an attribute as it stands, as most names do:
// nothing to escape, nothing to leave out. One look at each unit; a whole
// list signed on brings several such texts per contact.
bool Plain(std::u16string_view text) {
    for (char16_t c : text)
        if (c < 0x20 || c == u'&' || c == u'<' || c == u'>' || c == u'"' || c == u'\'' || c >= 0xFFFE)
            return false;
    return true;
}

std::u16string_view View(const CYolString& text) {
    return std::u16string_view(text.c_str(), static_cast<size_t>(text.Length()));
}

// Builds one element attribute by attribute, on the stack: the finished text
// is then the element's only block. A whole list signed on brings two
// elements for every contact.
class Element {
public:
    Element() { Raw(u"<change"); }

    // Attribute names are literals: their lengths are known where they are
    // written rather than counted out at every element.
    template <size_t N>
    Element& Text(const char16_t (&name)[N], const CYolString& value) {
        return Attribute({name, N - 1}, View(EscapeAttribute(value)));
    }
    // Positions and ids go out in unsigned decimal; 64 bits so that a
    // position of 0xFFFFFFFF plus one does not wrap to 0.
    template <size_t N>
    Element& Number(const char16_t (&name)[N], uint64_t value) {
        char16_t digits[20];
        char16_t* first = std::end(digits);
        do {
            *--first = static_cast<char16_t>(u'0' + value % 10);
            value /= 10;
        } while (value != 0);
        return Attribute({name, N - 1},
                         std::u16string_view(first, static_cast<size_t>(std::end(digits) - first)));
    }
    template <size_t N>
    Element& Command(const char16_t (&command)[N]) {
        return Attribute(u"command", {command, N - 1});
    }

    CYolString Done() {
        Raw(u"/>");
        const char16_t* units = spill.empty() ? local : spill.data();
        return CYolString(units, static_cast<int>(length));
    }

private:
    // The attribute written in one piece.
    Element& Attribute(std::u16string_view name, std::u16string_view value) {
        char16_t* out = Room(name.size() + value.size() + 4);
        *out++ = u' ';
        out = std::copy(name.begin(), name.end(), out);
        *out++ = u'=';
        *out++ = u'"';
        out = std::copy(value.begin(), value.end(), out);
        *out = u'"';
        return *this;
    }

    void Raw(std::u16string_view text) { std::copy(text.begin(), text.end(), Room(text.size())); }

    // `n` more units at the end; an element past the room on the stack (a
    // very long name) moves to the heap for the rest of its writing.
    char16_t* Room(size_t n) {
        const size_t at = length;
        length += n;
        if (spill.empty() && length <= kLocal)
            return local + at;
        if (spill.empty())
            spill.assign(local, at);
        spill.resize(length);
        return spill.data() + at;
    }

    static constexpr size_t kLocal = 256;
    char16_t local[kLocal];
    size_t length = 0;
    std::u16string spill;
};

}  // namespace

CYolString EscapeAttribute(const CYolString& text) {
    if (Plain(View(text)))
        return text;
    CYolString escaped = CYolString::XmlEncode(text);
    const char16_t* units = escaped.c_str();
    const int n = escaped.Length();
    bool plain = true;
    for (int i = 0; i < n && plain; ++i)
        plain = units[i] >= 0x20 && AllowedInXml(units[i]);
    if (plain)
        return escaped;
    std::u16string out;
    out.reserve(static_cast<size_t>(n) + 8);
    for (int i = 0; i < n; ++i) {
        char16_t c = units[i];
        if (!AllowedInXml(c))
            continue;
        if (c == u'\t')
            out += u"&#9;";
        else if (c == u'\n')
            out += u"&#10;";
        else if (c == u'\r')
            out += u"&#13;";
        else
            out += c;
    }
    return CYolString(out.data(), static_cast<int>(out.size()));
}

CYolString GroupAdded(const CYolString& groupName, const CYolString& afterGroup) {
    Element e;
    e.Text(u"groupname", groupName).Command(u"groupadded");
    if (!afterGroup.IsEmpty())
        e.Text(u"aftergroup", afterGroup);
    return e.Done();
}

CYolString GroupRenamed(const CYolString& oldName, const CYolString& newName) {
    return Element().Text(u"oldname", oldName).Text(u"newname", newName).Command(u"grouprenamed").Done();
}

CYolString GroupDeleted(const CYolString& groupName) {
    return Element().Text(u"groupname", groupName).Command(u"groupdeleted").Done();
}

CYolString MetaAdded(unsigned int metaId, const CYolString& metaGroup, const CYolString& metaName) {
    // "metadded" is the server's spelling of the command.
    return Element()
        .Number(u"metaid", metaId)
        .Text(u"metagroup", metaGroup)
        .Text(u"metaname", metaName)
        .Command(u"metadded")
        .Done();
}

CYolString MetaRenamed(unsigned int metaId, const CYolString& newName) {
    return Element().Number(u"metaid", metaId).Text(u"newname", newName).Command(u"metarenamed").Done();
}

CYolString MetaMoved(unsigned int metaId, const CYolString& newGroupName) {
    return Element().Number(u"metaid", metaId).Text(u"newgroupname", newGroupName).Command(u"metamoved").Done();
}

CYolString MetaDeleted(unsigned int metaId) {
    return Element().Number(u"metaid", metaId).Command(u"metadeleted").Done();
}

CYolString SubAdded(unsigned int metaId, const CYolString& metaGroup, unsigned int subPosition,
                    const CYolString& subName, const CYolString& protoName) {
    return Element()
        .Number(u"metaid", metaId)
        .Text(u"metagroup", metaGroup)
        .Number(u"subid", uint64_t(subPosition) + 1)
        .Text(u"subname", subName)
        .Text(u"protoname", protoName)
        .Command(u"subadded")
        .Done();
}

CYolString SubMoved(unsigned int metaId, unsigned int subPosition, unsigned int newPosition,
                    const CYolString& subName, const CYolString& protoName) {
    return Element()
        .Number(u"metaid", metaId)
        .Number(u"subid", uint64_t(subPosition) + 1)
        .Number(u"newsubpos", uint64_t(newPosition) + 1)
        .Text(u"subname", subName)
        .Text(u"protoname", protoName)
        .Command(u"moved")
        .Done();
}

CYolString SubDeleted(unsigned int metaId, unsigned int subPosition, const CYolString& subName,
                      const CYolString& protoName) {
    return Element()
        .Number(u"metaid", metaId)
        .Number(u"subid", uint64_t(subPosition) + 1)
        .Text(u"subname", subName)
        .Text(u"protoname", protoName)
        .Command(u"deleted")
        .Done();
}

CYolString Document(const CYolString& element) {
    return CYolString(u"<changes>") + element + u"</changes>";
}

CYolString Document(const CYolArray<CYolString>& elements) {
    if (elements.Count() == 0)
        return CYolString();
    std::u16string text = u"<changes>";
    for (const CYolString& e : elements)
        text.append(e.c_str(), static_cast<size_t>(e.Length()));
    text += u"</changes>";
    return CYolString(text.data(), static_cast<int>(text.size()));
}

std::vector<unsigned char> DocumentBytes(const CYolString* first, int count) {
    if (count <= 0)
        return {};
    static constexpr std::string_view kOpen = "<changes>", kClose = "</changes>";
    size_t size = kOpen.size() + kClose.size();
    for (int i = 0; i < count; ++i)
        size += first[i].Utf8Length();
    std::vector<unsigned char> bytes(size);
    char* out = reinterpret_cast<char*>(bytes.data());
    out = std::copy(kOpen.begin(), kOpen.end(), out);
    for (int i = 0; i < count; ++i)
        out += first[i].WriteUtf8(out);
    std::copy(kClose.begin(), kClose.end(), out);
    return bytes;
}

}  // namespace ServerStoreChanges
