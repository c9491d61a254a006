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

Element& Element::Escaped(std::u16string_view name, const CYolString& value) {
    if (Plain(View(value)))
        return Attribute(name, View(value));
    return Attribute(name, View(EscapeAttribute(value)));
}

Element& Element::Decimal(std::u16string_view name, uint64_t value) {
    char16_t digits[20];
    char16_t* first = std::end(digits);
    do {
        *--first = static_cast<char16_t>(u'0' + value % 10);
        value /= 10;
    } while (value != 0);
    return Attribute(name, std::u16string_view(first, static_cast<size_t>(std::end(digits) - first)));
}

Element& Element::Attribute(std::u16string_view name, std::u16string_view value) {
    char16_t* out = Room(name.size() + value.size() + 4);
    *out++ = u' ';
    out = std::copy(name.begin(), name.end(), out);
    *out++ = u'=';
    *out++ = u'"';
    out = std::copy(value.begin(), value.end(), out);
    *out = u'"';
    return *this;
}

Element& Element::Close() {
    Raw(u"/>");
    return *this;
}

void Element::Raw(std::u16string_view text) { std::copy(text.begin(), text.end(), Room(text.size())); }

char16_t* Element::Room(size_t n) {
    const size_t at = length;
    length += n;
    if (spill.empty() && length <= kLocal)
        return local + at;
    if (spill.empty())
        spill.assign(local, at);
    spill.resize(length);
    return spill.data() + at;
}

CYolString Element::ToText() const {
    const std::u16string_view units = Units();
    return CYolString(units.data(), static_cast<int>(units.size()));
}

Element& GroupAdded(Element& e, const CYolString& groupName, const CYolString& afterGroup) {
    e.Text(u"groupname", groupName).Command(u"groupadded");
    if (!afterGroup.IsEmpty())
        e.Text(u"aftergroup", afterGroup);
    return e.Close();
}

Element& GroupRenamed(Element& e, const CYolString& oldName, const CYolString& newName) {
    return e.Text(u"oldname", oldName).Text(u"newname", newName).Command(u"grouprenamed").Close();
}

Element& GroupDeleted(Element& e, const CYolString& groupName) {
    return e.Text(u"groupname", groupName).Command(u"groupdeleted").Close();
}

Element& MetaAdded(Element& e, unsigned int metaId, const CYolString& metaGroup, const CYolString& metaName) {
    // "metadded" is the server's spelling of the command.
    return e.Number(u"metaid", metaId)
        .Text(u"metagroup", metaGroup)
        .Text(u"metaname", metaName)
        .Command(u"metadded")
        .Close();
}

Element& MetaRenamed(Element& e, unsigned int metaId, const CYolString& newName) {
    return e.Number(u"metaid", metaId).Text(u"newname", newName).Command(u"metarenamed").Close();
}

Element& MetaMoved(Element& e, unsigned int metaId, const CYolString& newGroupName) {
    return e.Number(u"metaid", metaId).Text(u"newgroupname", newGroupName).Command(u"metamoved").Close();
}

Element& MetaDeleted(Element& e, unsigned int metaId) {
    return e.Number(u"metaid", metaId).Command(u"metadeleted").Close();
}

Element& SubAdded(Element& e, unsigned int metaId, const CYolString& metaGroup, unsigned int subPosition,
                  const CYolString& subName, const CYolString& protoName) {
    return e.Number(u"metaid", metaId)
        .Text(u"metagroup", metaGroup)
        .Number(u"subid", uint64_t(subPosition) + 1)
        .Text(u"subname", subName)
        .Text(u"protoname", protoName)
        .Command(u"subadded")
        .Close();
}

Element& SubMoved(Element& e, unsigned int metaId, unsigned int subPosition, unsigned int newPosition,
                  const CYolString& subName, const CYolString& protoName) {
    return e.Number(u"metaid", metaId)
        .Number(u"subid", uint64_t(subPosition) + 1)
        .Number(u"newsubpos", uint64_t(newPosition) + 1)
        .Text(u"subname", subName)
        .Text(u"protoname", protoName)
        .Command(u"moved")
        .Close();
}

Element& SubDeleted(Element& e, unsigned int metaId, unsigned int subPosition, const CYolString& subName,
                    const CYolString& protoName) {
    return e.Number(u"metaid", metaId)
        .Number(u"subid", uint64_t(subPosition) + 1)
        .Text(u"subname", subName)
        .Text(u"protoname", protoName)
        .Command(u"deleted")
        .Close();
}

// The text forms: the same element, answered as a text of its own.

CYolString GroupAdded(const CYolString& groupName, const CYolString& afterGroup) {
    Element e;
    return GroupAdded(e, groupName, afterGroup).ToText();
}

CYolString GroupRenamed(const CYolString& oldName, const CYolString& newName) {
    Element e;
    return GroupRenamed(e, oldName, newName).ToText();
}

CYolString GroupDeleted(const CYolString& groupName) {
    Element e;
    return GroupDeleted(e, groupName).ToText();
}

CYolString MetaAdded(unsigned int metaId, const CYolString& metaGroup, const CYolString& metaName) {
    Element e;
    return MetaAdded(e, metaId, metaGroup, metaName).ToText();
}

CYolString MetaRenamed(unsigned int metaId, const CYolString& newName) {
    Element e;
    return MetaRenamed(e, metaId, newName).ToText();
}

CYolString MetaMoved(unsigned int metaId, const CYolString& newGroupName) {
    Element e;
    return MetaMoved(e, metaId, newGroupName).ToText();
}

CYolString MetaDeleted(unsigned int metaId) {
    Element e;
    return MetaDeleted(e, metaId).ToText();
}

CYolString SubAdded(unsigned int metaId, const CYolString& metaGroup, unsigned int subPosition,
                    const CYolString& subName, const CYolString& protoName) {
    Element e;
    return SubAdded(e, metaId, metaGroup, subPosition, subName, protoName).ToText();
}

CYolString SubMoved(unsigned int metaId, unsigned int subPosition, unsigned int newPosition,
                    const CYolString& subName, const CYolString& protoName) {
    Element e;
    return SubMoved(e, metaId, subPosition, newPosition, subName, protoName).ToText();
}

CYolString SubDeleted(unsigned int metaId, unsigned int subPosition, const CYolString& subName,
                      const CYolString& protoName) {
    Element e;
    return SubDeleted(e, metaId, subPosition, subName, protoName).ToText();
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

void Utf8Document::Add(const Element& element) {
    static constexpr std::string_view kOpen = "<changes>";
    const std::u16string_view units = element.Units();
    // Room for the longest form of the element; the room doubles when it
    // runs out, so a whole list's batch is copied a few times in all rather
    // than at every element, and it is not cleared before it is written.
    const size_t room = kOpen.size() + 3 * units.size();
    if (bytes.size() - length < room)
        bytes.resize(std::max(length + room, 2 * bytes.size()));
    char* out = reinterpret_cast<char*>(bytes.data());
    if (length == 0)
        length = static_cast<size_t>(std::copy(kOpen.begin(), kOpen.end(), out) - out);
    length += CYolString::WriteUtf8(units.data(), units.size(), out + length);
}

std::vector<unsigned char> Utf8Document::Take() {
    static constexpr std::string_view kClose = "</changes>";
    std::vector<unsigned char> document;
    if (length == 0)
        return document;
    bytes.resize(length);
    bytes.insert(bytes.end(), kClose.begin(), kClose.end());
    document.swap(bytes);
    length = 0;
    return document;
}

}  // namespace ServerStoreChanges
