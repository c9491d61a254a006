#pragma once
// XmppStreamScope: the namespaces in force at the top of an XML stream, and
// the expanded name (namespace, local name) of the stream header and of
// each top-level element. Elements are routed by that name alone, never by
// a prefix as written: "stream:features" is the features element only when
// "stream" is bound to the streams namespace, and a server may bind any
// prefix to it. An element's own declarations come first, then those of the
// stream header. Plain values; runs on the account's thread.

#include "XmlNode.h"

#include <map>
#include <string>
#include <string_view>

struct XmppExpandedName {
    std::string ns;
    std::string local;

    bool Is(std::string_view wantedNs, std::string_view wantedLocal) const {
        return ns == wantedNs && local == wantedLocal;
    }
};

class XmppStreamScope {
public:
    // A new stream: its header's declarations replace the old ones. Answers
    // the header's own expanded name.
    XmppExpandedName OpenStream(const XmlNode& header);
    // The expanded name of a top-level element of the open stream. A prefix
    // bound nowhere leaves the namespace empty, which names nothing routed.
    XmppExpandedName NameOf(const XmlNode& element) const;

private:
    // Prefix ("" for the default namespace) -> namespace, as `element`
    // declares it, else as the stream header did.
    std::string Lookup(const XmlNode& element, std::string_view prefix) const;

    std::map<std::string, std::string, std::less<>> declared;
};
