#pragma once
// The change documents that keep the meta-contact list on the storage server
// in step with the local one. A document is "<changes>", one or more change
// elements back to back, then "</changes>"; an element is "<change" with its
// attributes (` name="value"`) and "/>".
//
// Every text that goes into an attribute is escaped here, the account key
// ("protoname") included: names come from the user and from the networks, and
// one stray quote would spoil the whole document on the server. Characters
// that an XML document cannot hold at all (NUL and the other C0 controls but
// tab, line feed and carriage return, and U+FFFE/U+FFFF) are left out;
// tab, line feed and carriage return are written as character references so
// that the server's parser does not fold them into blanks.
//
// Positions of sub-contacts are given zero-based and written one-based.

#include "CYolArray.h"
#include "CYolString.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ServerStoreChanges {

// One element in the writing, attribute by attribute, on the stack: a whole
// list signed on brings two elements for every contact, and the finished
// text is then either one block of its own (Done) or bytes added to a
// document (Utf8Document::Add) without any block of its own.
class Element {
public:
    Element() { Raw(u"<change"); }
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;

    // Attribute names are literals: their lengths are known where they are
    // written rather than counted out at every element.
    template <size_t N>
    Element& Text(const char16_t (&name)[N], const CYolString& value) {
        return Escaped({name, N - 1}, value);
    }
    // Positions and ids go out in unsigned decimal; 64 bits so that a
    // position of 0xFFFFFFFF plus one does not wrap to 0.
    template <size_t N>
    Element& Number(const char16_t (&name)[N], uint64_t value) {
        return Decimal({name, N - 1}, value);
    }
    template <size_t N>
    Element& Command(const char16_t (&command)[N]) {
        return Attribute(u"command", {command, N - 1});
    }
    // Closes the element; nothing is added afterwards.
    Element& Close();

    // The closed element's units, and as a text of its own.
    std::u16string_view Units() const { return {spill.empty() ? local : spill.data(), length}; }
    CYolString ToText() const;

private:
    Element& Escaped(std::u16string_view name, const CYolString& value);
    Element& Decimal(std::u16string_view name, uint64_t value);
    // The attribute written in one piece.
    Element& Attribute(std::u16string_view name, std::u16string_view value);
    void Raw(std::u16string_view text);
    // `n` more units at the end; an element past the room on the stack (a
    // very long name) moves to the heap for the rest of its writing.
    char16_t* Room(size_t n);

    static constexpr size_t kLocal = 256;
    char16_t local[kLocal];
    size_t length = 0;
    std::u16string spill;
};

// The builders write their change into a fresh element, attributes in the
// server's order, and close it; the forms without an element answer it as a
// text.
Element& GroupAdded(Element& e, const CYolString& groupName, const CYolString& afterGroup);
Element& GroupRenamed(Element& e, const CYolString& oldName, const CYolString& newName);
Element& GroupDeleted(Element& e, const CYolString& groupName);
Element& MetaAdded(Element& e, unsigned int metaId, const CYolString& metaGroup, const CYolString& metaName);
Element& MetaRenamed(Element& e, unsigned int metaId, const CYolString& newName);
Element& MetaMoved(Element& e, unsigned int metaId, const CYolString& newGroupName);
Element& MetaDeleted(Element& e, unsigned int metaId);
Element& SubAdded(Element& e, unsigned int metaId, const CYolString& metaGroup, unsigned int subPosition,
                  const CYolString& subName, const CYolString& protoName);
Element& SubMoved(Element& e, unsigned int metaId, unsigned int subPosition, unsigned int newPosition,
                  const CYolString& subName, const CYolString& protoName);
Element& SubDeleted(Element& e, unsigned int metaId, unsigned int subPosition, const CYolString& subName,
                    const CYolString& protoName);

CYolString GroupAdded(const CYolString& groupName, const CYolString& afterGroup);
CYolString GroupRenamed(const CYolString& oldName, const CYolString& newName);
CYolString GroupDeleted(const CYolString& groupName);
CYolString MetaAdded(unsigned int metaId, const CYolString& metaGroup, const CYolString& metaName);
CYolString MetaRenamed(unsigned int metaId, const CYolString& newName);
CYolString MetaMoved(unsigned int metaId, const CYolString& newGroupName);
CYolString MetaDeleted(unsigned int metaId);
CYolString SubAdded(unsigned int metaId, const CYolString& metaGroup, unsigned int subPosition,
                    const CYolString& subName, const CYolString& protoName);
CYolString SubMoved(unsigned int metaId, unsigned int subPosition, unsigned int newPosition,
                    const CYolString& subName, const CYolString& protoName);
CYolString SubDeleted(unsigned int metaId, unsigned int subPosition, const CYolString& subName,
                      const CYolString& protoName);

// One element wrapped as a document of its own.
CYolString Document(const CYolString& element);
// The elements in order as one document; empty when there are none.
CYolString Document(const CYolArray<CYolString>& elements);

// A document written in UTF-8 as its elements come: the UTF-8 bytes of
// Document for the same elements. A whole list's batch runs to megabytes;
// written this way it is never held as texts first and converted after.
class Utf8Document {
public:
    void Add(const Element& element);
    bool Empty() const { return length == 0; }
    // The document's bytes (none when no element came); the writer is empty
    // afterwards.
    std::vector<unsigned char> Take();

private:
    std::vector<unsigned char> bytes;  // the room; the document is the first `length`
    size_t length = 0;
};

// The attribute-value form of a text: escaped as described above.
CYolString EscapeAttribute(const CYolString& text);

}  // namespace ServerStoreChanges
