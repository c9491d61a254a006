/*
 * Records the prefix bindings of the stream header, then resolves each top-level element's prefix
 * against the element's own xmlns attributes first and those records second, splitting its
 * qualified name at the first colon into namespace and local name.
 */
#include "XmppStreamScope.h"

namespace {

// The attribute that declares `prefix`: "xmlns" or "xmlns:<prefix>".
bool Declares(std::string_view attribute, std::string_view prefix) {
    if (prefix.empty())
        return attribute == "xmlns";
    // 6 is the length of "xmlns:"; for prefix "stream" only an attribute of exactly 12 characters
    // spelling "xmlns:stream" matches.
    return attribute.size() == 6 + prefix.size() && attribute.substr(0, 6) == "xmlns:" && attribute.substr(6) == prefix;
}

}  // namespace

XmppExpandedName XmppStreamScope::OpenStream(const XmlNode& header) {
    declared.clear();
    for (int i = 0; i < header.AttrCount(); ++i) {
        const XmlAttr& attribute = header.AttrAt(i);
        std::string_view name = attribute.name;
        // The default namespace is stored under the empty prefix; a bare "xmlns:" with no name
        // after it binds nothing and is skipped.
        if (name == "xmlns")
            declared[""] = attribute.value.ToUtf8();
        else if (name.substr(0, 6) == "xmlns:" && name.size() > 6)
            declared[std::string(name.substr(6))] = attribute.value.ToUtf8();
    }
    return NameOf(header);
}

XmppExpandedName XmppStreamScope::NameOf(const XmlNode& element) const {
    const std::string& qualified = element.Name();
    const size_t colon = qualified.find(':');
    const std::string_view prefix =
        colon == std::string::npos ? std::string_view() : std::string_view(qualified).substr(0, colon);
    // Example: "stream:features" gives prefix "stream" and local name "features"; "message" has no
    // colon, so its default namespace is looked up under the empty prefix.
    return {Lookup(element, prefix), colon == std::string::npos ? qualified : qualified.substr(colon + 1)};
}

std::string XmppStreamScope::Lookup(const XmlNode& element, std::string_view prefix) const {
    for (int i = 0; i < element.AttrCount(); ++i)
        if (Declares(element.AttrAt(i).name, prefix))
            return element.AttrAt(i).value.ToUtf8();
    const auto found = declared.find(prefix);
    return found == declared.end() ? std::string() : found->second;
}
