/*
 * Turns recorded changes into the "<change .../>" elements and "<changes>" documents sent to the
 * storage server. Every element comes from WriteElement, which walks the kElements row for the
 * change's kind and has a Writer append each attribute as UTF-8. Text makes one element into a
 * CYolString, and Utf8Document writes a whole Changes list into one byte vector. A Writer trims
 * its vector only when it is destroyed, so both let it go out of scope before the bytes are used.
 * Attribute texts go out as they stand when Plain finds nothing to escape, and otherwise through
 * EscapeAttribute.
 */
#include "ServerStoreChanges.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

namespace ServerStoreChanges {

namespace {

// Tab, line feed and carriage return are the only units below 0x20 it allows; every other unit up
// to U+FFFD passes, surrogates included.
bool AllowedInXml(char16_t c) {
    if (c < 0x20)
        return c == u'\t' || c == u'\n' || c == u'\r';
    return c != 0xFFFE && c != 0xFFFF;
}

// True when the text goes into an attribute as it stands, as most names do:
// nothing to escape, nothing to leave out. One look at each unit; a whole
// list signed on brings several such texts per contact.
bool Plain(std::u16string_view text) {
    // Stricter than AllowedInXml: tab, line feed and carriage return also count as not plain,
    // since they must be written as references.
    for (char16_t c : text)
        if (c < 0x20 || c == u'&' || c == u'<' || c == u'>' || c == u'"' || c == u'\'' || c >= 0xFFFE)
            return false;
    return true;
}

std::u16string_view View(const CYolString& text) {
    return std::u16string_view(text.c_str(), static_cast<size_t>(text.Length()));
}

}  // namespace

// Escapes through XmlEncode first, and rebuilds the text only if the result still holds a unit
// below 0x20 or U+FFFE/U+FFFF. The rebuild drops units XML cannot hold and writes tab, line feed
// and carriage return as references, so an encoded "a\x01b\tc" comes out as "ab&#9;c".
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
    // The extra 8 covers two references without reallocating, since each one turns one unit into
    // at most five.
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

namespace {

// Writes elements in UTF-8 at the end of `bytes`, whose room grows by
// doubling: a whole list's document is copied a few times in all rather
// than at every element, and it is not cleared before it is written.
class Writer {
public:
    explicit Writer(std::vector<unsigned char>& bytes) : bytes(bytes), length(bytes.size()) {}
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    // Cuts the room back to what was written.
    ~Writer() { bytes.resize(length); }

    template <size_t N>
    void Raw(const char (&text)[N]) {
        // N - 1 leaves out the literal's terminating NUL.
        Ascii({text, N - 1});
    }
    // Positions and ids go out in unsigned decimal; 64 bits so that a
    // position of 0xFFFFFFFF plus one does not wrap to 0.
    void Number(std::string_view name, uint64_t value) {
        // Twenty digits hold the largest 64-bit value. They are filled from the end: 305 gives
        // '5', '0', '3', leaving first at '3'. The do loop writes "0" for zero.
        char digits[20];
        char* first = std::end(digits);
        do {
            *--first = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        Open(name);
        Ascii({first, static_cast<size_t>(std::end(digits) - first)});
        Ascii("\"");
    }
    void Text(std::string_view name, const CYolString& value) {
        Open(name);
        // Plain is checked first, so most names are written straight from their own units with no
        // escaped copy.
        if (Plain(View(value)))
            Units(View(value));
        else
            Units(View(EscapeAttribute(value)));
        Ascii("\"");
    }
    void Command(std::string_view command) {
        Open("command");
        Ascii(command);
        Ascii("\"");
    }

private:
    // Writes ` name="`, the name plus three bytes: "metaid" takes 9.
    void Open(std::string_view name) {
        char* out = Room(name.size() + 3);
        *out++ = ' ';
        out = std::copy(name.begin(), name.end(), out);
        *out++ = '=';
        *out = '"';
        length += name.size() + 3;
    }
    void Ascii(std::string_view text) {
        std::copy(text.begin(), text.end(), Room(text.size()));
        length += text.size();
    }
    void Units(std::u16string_view units) {
        // Three bytes per UTF-16 unit is the most UTF-8 needs: a unit of the basic plane takes up
        // to 3 bytes, and a surrogate pair takes 4 bytes for its two units.
        length += CYolString::WriteUtf8(units.data(), units.size(), Room(3 * units.size()));
    }
    char* Room(size_t n) {
        // For example, size 64, length 60 and n 9 leave only 4 bytes of room, so the vector grows
        // to max(69, 128) = 128. An empty vector grows to exactly length + n.
        if (bytes.size() - length < n)
            bytes.resize(std::max(length + n, 2 * bytes.size()));
        return reinterpret_cast<char*>(bytes.data()) + length;
    }

    std::vector<unsigned char>& bytes;  // the room; the writing is the first `length`
    // Counts the bytes written; everything past it in bytes is scratch room that the destructor
    // cuts away.
    size_t length;
};

// Where an attribute's value comes from. Positions are written one-based.
enum class From : unsigned char { End, MetaId, Position, NewPosition, First, Second, Third, SecondIfAny, Command };

struct Attribute {
    std::string_view name;  // the command itself for From::Command
    From from;
};

// Each kind's attributes in the server's order, by Change::Kind.
// "metadded" is the server's spelling of the command.
constexpr Attribute kElements[][7] = {
    {{"groupname", From::First}, {"groupadded", From::Command}, {"aftergroup", From::SecondIfAny}},
    {{"oldname", From::First}, {"newname", From::Second}, {"grouprenamed", From::Command}},
    {{"groupname", From::First}, {"groupdeleted", From::Command}},
    {{"metaid", From::MetaId}, {"metagroup", From::First}, {"metaname", From::Second}, {"metadded", From::Command}},
    {{"metaid", From::MetaId}, {"newname", From::First}, {"metarenamed", From::Command}},
    {{"metaid", From::MetaId}, {"newgroupname", From::First}, {"metamoved", From::Command}},
    {{"metaid", From::MetaId}, {"metadeleted", From::Command}},
    {{"metaid", From::MetaId},
     {"metagroup", From::First},
     {"subid", From::Position},
     {"subname", From::Second},
     {"protoname", From::Third},
     {"subadded", From::Command}},
    {{"metaid", From::MetaId},
     {"subid", From::Position},
     {"newsubpos", From::NewPosition},
     {"subname", From::First},
     {"protoname", From::Second},
     {"moved", From::Command}},
    {{"metaid", From::MetaId},
     {"subid", From::Position},
     {"subname", From::First},
     {"protoname", From::Second},
     {"deleted", From::Command}},
};
// Rows shorter than seven are filled with value-initialized Attributes whose from is From::End,
// the enum's first value, and that is where WriteElement stops. The assert ties the number of rows
// to the list of kinds.
static_assert(std::size(kElements) == static_cast<size_t>(Change::Kind::SubDeleted) + 1);

// MetaDeleted with id 7 gives `<change metaid="7" command="metadeleted"/>`. The closing after the
// loop serves a row that fills all seven slots.
void WriteElement(Writer& w, const Change& c) {
    w.Raw("<change");
    for (const Attribute& a : kElements[static_cast<size_t>(c.kind)]) {
        switch (a.from) {
        case From::End:
            w.Raw("/>");
            return;
        case From::MetaId:
            w.Number(a.name, c.metaId);
            break;
        case From::Position:
            w.Number(a.name, uint64_t(c.position) + 1);
            break;
        case From::NewPosition:
            w.Number(a.name, uint64_t(c.newPosition) + 1);
            break;
        case From::First:
            w.Text(a.name, c.first);
            break;
        case From::Second:
            w.Text(a.name, c.second);
            break;
        case From::Third:
            w.Text(a.name, c.third);
            break;
        case From::SecondIfAny:
            // The aftergroup attribute is left out entirely when its text is empty.
            if (!c.second.IsEmpty())
                w.Text(a.name, c.second);
            break;
        case From::Command:
            w.Command(a.name);
            break;
        }
    }
    w.Raw("/>");
}

}  // namespace

CYolString Text(const Change& change) {
    std::vector<unsigned char> bytes;
    {
        Writer w(bytes);
        WriteElement(w, change);
    }
    return CYolString::FromUtf8({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

// Each wrapper builds the Change and renders it through Text, so its element matches the one
// Utf8Document writes for the same change.
CYolString GroupAdded(const CYolString& groupName, const CYolString& afterGroup) {
    return Text(Change::GroupAdded(groupName, afterGroup));
}

CYolString GroupRenamed(const CYolString& oldName, const CYolString& newName) {
    return Text(Change::GroupRenamed(oldName, newName));
}

CYolString GroupDeleted(const CYolString& groupName) { return Text(Change::GroupDeleted(groupName)); }

CYolString MetaAdded(unsigned int metaId, const CYolString& metaGroup, const CYolString& metaName) {
    return Text(Change::MetaAdded(metaId, metaGroup, metaName));
}

CYolString MetaRenamed(unsigned int metaId, const CYolString& newName) {
    return Text(Change::MetaRenamed(metaId, newName));
}

CYolString MetaMoved(unsigned int metaId, const CYolString& newGroupName) {
    return Text(Change::MetaMoved(metaId, newGroupName));
}

CYolString MetaDeleted(unsigned int metaId) { return Text(Change::MetaDeleted(metaId)); }

CYolString SubAdded(unsigned int metaId, const CYolString& metaGroup, unsigned int subPosition,
                    const CYolString& subName, const CYolString& protoName) {
    return Text(Change::SubAdded(metaId, metaGroup, subPosition, subName, protoName));
}

CYolString SubMoved(unsigned int metaId, unsigned int subPosition, unsigned int newPosition,
                    const CYolString& subName, const CYolString& protoName) {
    return Text(Change::SubMoved(metaId, subPosition, newPosition, subName, protoName));
}

CYolString SubDeleted(unsigned int metaId, unsigned int subPosition, const CYolString& subName,
                      const CYolString& protoName) {
    return Text(Change::SubDeleted(metaId, subPosition, subName, protoName));
}

CYolString Document(const CYolString& element) {
    // No emptiness check here: an empty element gives "<changes></changes>", unlike the list
    // overload.
    return CYolString(u"<changes>") + element + u"</changes>";
}

CYolString Document(const CYolArray<CYolString>& elements) {
    if (elements.Count() == 0)
        return CYolString();
    std::u16string text = u"<changes>";
    // The elements are joined as they stand, with no escaping of their own.
    for (const CYolString& e : elements)
        text.append(e.c_str(), static_cast<size_t>(e.Length()));
    text += u"</changes>";
    return CYolString(text.data(), static_cast<int>(text.size()));
}

std::vector<unsigned char> Utf8Document(const Changes& changes) {
    std::vector<unsigned char> bytes;
    // No changes give no bytes at all, not an empty document; otherwise one Writer runs over every
    // change in order.
    if (changes.empty())
        return bytes;
    // Room for the usual element's length at once.
    bytes.reserve(64 * changes.size() + 32);
    {
        Writer w(bytes);
        w.Raw("<changes>");
        for (const Change& change : changes)
            WriteElement(w, change);
        w.Raw("</changes>");
    }
    return bytes;
}

}  // namespace ServerStoreChanges
