// One pass over a stanza's children, each matched against the table of its
// kind.

#include "XmppStanzas.h"

#include "JabberNamespaces.h"

#include <string_view>

namespace {

// One row of a part table: a child is that part when both its local name and its own xmlns
// attribute match the row.
struct PartRow {
    std::string_view name;
    std::string_view xmlns;
};

// In MessagePart order.
constexpr PartRow kMessageParts[] = {
    {"x", JabberNs::YolGotAccount},   {"data", JabberNs::Ibb},          {"event", JabberNs::PubsubEvent},
    {"addresses", JabberNs::Address}, {"active", JabberNs::ChatStates}, {"request", JabberNs::Receipts},
    {"received", JabberNs::Receipts}, {"delay", JabberNs::DelayedDelivery}, {"x", JabberNs::Delay},
};
// The assertion ties each table's length to its enum, so a part added to one without the other
// fails to compile instead of shifting every slot's index.
static_assert(std::size(kMessageParts) == static_cast<size_t>(MessagePart::Count));

// In PresencePart order.
constexpr PartRow kPresenceParts[] = {
    {"c", JabberNs::Caps},
    {"x", JabberNs::YolStatus},
    {"x", kXStatusNs},
    {"x", JabberNs::YolMailNotify},
};
// PresencePart values index both kPresenceParts and the parts array, so this table must stay in
// the enum's order.
static_assert(std::size(kPresenceParts) == static_cast<size_t>(PresencePart::Count));

// Files the child into the first empty slot whose row it matches.
template <size_t N>
void FileChild(const XmlNode& child, const PartRow (&rows)[N], std::array<const XmlNode*, N>& slots) {
    // No two rows share both name and namespace, so a child matches at most one row; when that
    // slot already holds an earlier child, the new one is passed over and the first stays.
    for (size_t i = 0; i < N; ++i)
        if (slots[i] == nullptr && child.Name() == rows[i].name && child.IsInNs(rows[i].xmlns)) {
            slots[i] = &child;
            return;
        }
}

// Keeps the first child of a given name; later ones with the same name are ignored.
void KeepFirst(const XmlNode*& slot, const XmlNode& child) {
    if (slot == nullptr)
        slot = &child;
}

}  // namespace

// Each field points at the attribute value inside the element, or is null when that attribute is
// absent.
StanzaHead::StanzaHead(const XmlNode& node)
    : from(node.GetAttr("from")), to(node.GetAttr("to")), type(node.GetAttr("type")), id(node.GetAttr("id")) {}

// A function-local static stands in for a missing node, so the returned reference stays valid for
// any caller.
const CYolString& TextOf(const XmlNode* node) {
    static const CYolString empty;
    return node != nullptr ? node->Text() : empty;
}

MessageStanza::MessageStanza(const XmlNode& node) : node(node), head(node) {
    for (int i = 0; i < node.ChildCount(); ++i) {
        const XmlNode& child = node.ChildAt(i);
        const std::string& name = child.Name();
        // body, subject, thread and error are matched by name alone, in any namespace, and a child
        // with one of these names never reaches the part tables.
        if (name == "body")
            KeepFirst(body, child);
        else if (name == "subject")
            KeepFirst(subject, child);
        else if (name == "thread")
            KeepFirst(thread, child);
        else if (name == "error")
            KeepFirst(error, child);
        else
            FileChild(child, kMessageParts, parts);
    }
}

PresenceStanza::PresenceStanza(const XmlNode& node) : node(node), head(node) {
    for (int i = 0; i < node.ChildCount(); ++i) {
        const XmlNode& child = node.ChildAt(i);
        const std::string& name = child.Name();
        if (name == "show")
            KeepFirst(show, child);
        else if (name == "status")
            KeepFirst(status, child);
        else if (name == "priority")
            KeepFirst(priority, child);
        // Some clients send the capabilities with a prefix of their own.
        else if (name == "caps:c" && child.GetAttr("xmlns:caps") != nullptr &&
                 *child.GetAttr("xmlns:caps") == CYolString::FromUtf8(JabberNs::Caps))
            KeepFirst(parts[static_cast<size_t>(PresencePart::Caps)], child);
        else
            FileChild(child, kPresenceParts, parts);
    }
}

// The payload is the first child whatever its name; PayloadIn is the form that checks name and
// namespace.
IqStanza::IqStanza(const XmlNode& node) : node(node), head(node), payload(node.GetFirstChild()) {}

const XmlNode* IqStanza::PayloadIn(std::string_view name, std::string_view xmlns) const {
    return payload != nullptr && payload->Name() == name && payload->IsInNs(xmlns) ? payload : nullptr;
}
