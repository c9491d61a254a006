/*
 * Turns a stream error element into the sentence shown to the user, and picks out a resource
 * conflict. Sentence takes the first child that counts as a condition, maps its local name through
 * the condition table to a string id, asks the caller's text function for that sentence, then
 * passes it to WithServerText, which appends the server's trimmed text child. IsConflict uses the
 * same condition test, so a prefixed or unqualified conflict child counts and a text child never
 * does.
 */
#include "XmppStreamError.h"

#include "JabberStrings.h"
#include "XmlNode.h"

#include <string>
#include <string_view>

namespace XmppStreamError {

namespace {

// Pairs a condition's element name with the string id of its sentence; names are compared exactly,
// so case matters.
struct Condition {
    std::string_view name;
    int stringId;
};

// The stream error conditions of RFC 6120 (and the older name of
// not-well-formed that RFC 3920 servers still send).
constexpr Condition kConditions[] = {
    {"bad-format", JabberStrStreamBadFormat},
    {"bad-namespace-prefix", JabberStrStreamBadNamespacePrefix},
    {"conflict", JabberStrStreamConflict},
    {"connection-timeout", JabberStrStreamConnectionTimeout},
    {"host-gone", JabberStrStreamHostGone},
    {"host-unknown", JabberStrStreamHostUnknown},
    {"improper-addressing", JabberStrStreamImproperAddressing},
    {"internal-server-error", JabberStrStreamInternalServerError},
    {"invalid-from", JabberStrStreamInvalidFrom},
    {"invalid-namespace", JabberStrStreamInvalidNamespace},
    {"invalid-xml", JabberStrStreamInvalidXml},
    {"not-authorized", JabberStrStreamNotAuthorized},
    {"not-well-formed", JabberStrStreamNotWellFormed},
    {"xml-not-well-formed", JabberStrStreamNotWellFormed},
    {"policy-violation", JabberStrStreamPolicyViolation},
    {"remote-connection-failed", JabberStrStreamRemoteConnectionFailed},
    {"reset", JabberStrStreamReset},
    {"resource-constraint", JabberStrStreamResourceConstraint},
    {"restricted-xml", JabberStrStreamRestrictedXml},
    {"see-other-host", JabberStrStreamSeeOtherHost},
    {"system-shutdown", JabberStrStreamSystemShutdown},
    {"undefined-condition", JabberStrStreamUndefinedCondition},
    {"unsupported-encoding", JabberStrStreamUnsupportedEncoding},
    {"unsupported-feature", JabberStrStreamUnsupportedFeature},
    {"unsupported-stanza-type", JabberStrStreamUnsupportedStanzaType},
    {"unsupported-version", JabberStrStreamUnsupportedVersion},
};

// The condition is the error's one child besides its text (and besides an
// element of the server's own namespace, which only details it); servers
// write the children with or without a prefix.
std::string_view LocalName(const XmlNode& node) {
    // Drops everything up to and including the first colon, so "stream:text" and "text" both give
    // "text"; a name without a colon comes back whole.
    std::string_view name = node.Name();
    const size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

constexpr std::string_view kConditionsNs = "urn:ietf:params:xml:ns:xmpp-streams";

bool IsText(const XmlNode& child) { return LocalName(child) == "text"; }

bool IsCondition(const XmlNode& child) {
    // A child with no xmlns attribute counts; one that declares xmlns counts only when IsInNs
    // places it in the streams namespace, so a detail element of another namespace is passed over.
    return !IsText(child) && (child.GetAttr("xmlns") == nullptr || child.IsInNs(kConditionsNs));
}

}  // namespace

// Linear scan; not-well-formed and xml-not-well-formed give the same id. An empty name, which
// Sentence passes when no condition child was found, matches nothing and falls back to
// undefined-condition.
int ConditionStringId(std::string_view condition) {
    for (const Condition& known : kConditions)
        if (known.name == condition)
            return known.stringId;
    return JabberStrStreamUndefinedCondition;
}

CYolString Sentence(const XmlNode& error, const std::function<CYolString(int)>& text) {
    std::string_view condition;
    for (int i = 0; i < error.ChildCount(); ++i) {
        const XmlNode& child = error.ChildAt(i);
        // Once condition is non-empty it is kept, so only the first condition child words the
        // sentence and later ones are ignored.
        if (condition.empty() && IsCondition(child))
            condition = LocalName(child);
    }
    return WithServerText(text(ConditionStringId(condition)), error);
}

CYolString WithServerText(CYolString sentence, const XmlNode& error) {
    std::string said;
    // Each text child overwrites said, so with several the last one wins.
    for (int i = 0; i < error.ChildCount(); ++i)
        if (IsText(error.ChildAt(i)))
            said = error.ChildAt(i).Text().ToUtf8();
    // Trims spaces, tabs and line ends at both ends; empty or all-blank text leaves first at npos
    // and the sentence unchanged. For "  Bye\n": first is 2, the last kept index is 4, so
    // substr(2, 3) gives "Bye".
    const size_t first = said.find_first_not_of(" \t\r\n");
    if (first != std::string::npos) {
        sentence += u": ";
        sentence += CYolString::FromUtf8(said.substr(first, said.find_last_not_of(" \t\r\n") + 1 - first));
    }
    return sentence;
}

// Unlike Sentence, this checks every condition child, not only the first.
bool IsConflict(const XmlNode& error) {
    for (int i = 0; i < error.ChildCount(); ++i)
        if (IsCondition(error.ChildAt(i)) && LocalName(error.ChildAt(i)) == "conflict")
            return true;
    return false;
}

}  // namespace XmppStreamError
